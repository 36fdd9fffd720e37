// The "AI" object's path-finding commands: search maps, search types and vehicles, loading and building the maps,
// the per-map and per-vehicle values, the build's passes, the search resources and the regions of a position. Those of the AI console are
// found while it exists and do nothing without the service; the others reach the service's set-up directly and are
// found only while it exists (after "AI.init").
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "AI/AIConsole.h"
#include "AI/Module.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/PathFinding/MapPos.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"

namespace kesk::vd::ai::aipathfindingcommands {
namespace {

// Numbers joined by one separator character each, up to the end of the word or a blank: "1/2/3", "1,2,3".
template <typename Element, typename ReadOne>
bool readList(std::string_view text, std::vector<Element>& out, ReadOne readOne) {
    out.clear();
    const std::string word(text);
    const char* at = word.c_str();
    while (*at && *at != ' ' && *at != '\t') {
        Element value{};
        const char* next = readOne(at, value);
        if (next == at) return false;
        out.push_back(value);
        at = next;
        if (!*at || *at == ' ' || *at == '\t') break;
        ++at;
    }
    return true;
}

const char* readUnsigned(const char* at, uint32_t& value) {
    char* end = nullptr;
    value = uint32_t(std::strtoul(at, &end, 10));
    return end;
}

const char* readFloat(const char* at, float& value) {
    char* end = nullptr;
    value = std::strtof(at, &end);
    return end;
}

// A float truncated toward zero, held to what 32 bits hold; no number is 0.
int32_t truncated(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483520.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return int32_t(value);
}

// "x/y/z": up to three floats, one separator character after each but the last; the parts missing are 0.
bool readMapPos(std::string_view text, MapPos& value) {
    std::vector<float> parts;
    if (!readList(text, parts, &readFloat) || parts.empty()) return false;
    parts.resize(3, 0.0f);
    value = MapPos{truncated(parts[0]), truncated(parts[1]), truncated(parts[2])};
    return true;
}

const char* readPair(const char* at, orn2::Vec2& value) {
    const char* next = readFloat(at, value.x);
    if (next == at || !*next) return at;
    const char* second = readFloat(next + 1, value.y);
    return second == next + 1 ? at : second;
}

}  // namespace
}  // namespace kesk::vd::ai::aipathfindingcommands

namespace kesk::orn2 {

template <>
struct ConsoleTypeName<std::vector<uint32_t>> {
    static constexpr const char* value = "std::vector<orn2::uint>";
};
template <>
struct ConsoleValueIo<std::vector<uint32_t>> {
    static bool read(std::string_view text, std::vector<uint32_t>& value) {
        return vd::ai::aipathfindingcommands::readList(text, value, &vd::ai::aipathfindingcommands::readUnsigned);
    }
    static void write(std::string&, const std::vector<uint32_t>&) {}
};
template <>
struct ConsoleTypeName<vd::ai::MapPos> {
    static constexpr const char* value = "ai::MapPos";
};
template <>
struct ConsoleValueIo<vd::ai::MapPos> {
    static bool read(std::string_view text, vd::ai::MapPos& value) {
        return vd::ai::aipathfindingcommands::readMapPos(text, value);
    }
    static void write(std::string&, const vd::ai::MapPos&) {}
};
template <>
struct ConsoleTypeName<std::vector<Vec2>> {
    static constexpr const char* value = "std::list<Vec2>";
};
template <>
struct ConsoleValueIo<std::vector<Vec2>> {
    static bool read(std::string_view text, std::vector<Vec2>& value) {
        return vd::ai::aipathfindingcommands::readList(text, value, &vd::ai::aipathfindingcommands::readPair);
    }
    static void write(std::string&, const std::vector<Vec2>&) {}
};

}  // namespace kesk::orn2

namespace kesk::vd::ai {

namespace aipathfindingcommands {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleMethod;
using orn2::ConsoleProperty;
using orn2::ConsoleTypes;
using S = IAIPathfindingSetup;

orn2::ConsoleObjectList& list = aiConsoleObjects();

AIConsole* console() { return aiConsole; }
S* setup() { return aiPathfindingSetup; }
IAIPathfinding* queries() { return aiPathfinding; }

constexpr ConsoleTypes c_mapIndex{nullptr, {"orn2::uint"}};
constexpr ConsoleTypes c_mapValue{nullptr, {"orn2::uint", nullptr}};
constexpr ConsoleTypes c_vehicle{nullptr, {"unsigned int"}};
constexpr ConsoleTypes c_vehicleValue{nullptr, {"unsigned int", "unsigned int"}};
constexpr ConsoleTypes c_vehicleGet{"unsigned int", {"unsigned int"}};
constexpr ConsoleTypes c_vehicleCosts{nullptr, {"unsigned int", nullptr}};
constexpr ConsoleTypes c_debugLevel{"orn2::uint", {}};

ConsoleCategory s_aiPathfinding("AI", orn2::c_fullAccess);
ConsoleProperty<&AIConsole::getNumAStarResources, &AIConsole::setNumAStarResources> s_numAStarResources(
    list, "numAStarResources", &console);
ConsoleMethod<&AIConsole::getNSearchMaps> s_getNSearchMaps(list, "getNSearchMaps", &console);
ConsoleMethod<&AIConsole::getNSearchTypes> s_getNSearchTypes(list, "getNSearchTypes", &console);
ConsoleMethod<&AIConsole::getNVehicles> s_getNVehicles(list, "getNVehicles", &console);
ConsoleMethod<&IAIPathfinding::checkStrategicPositionForAll> s_checkStrategicPositionForAll(
    list, "checkStrategicPositionForAll", &queries);
ConsoleProperty<&S::isAIMeshRendering, &S::setAIMeshRendering> s_aiMeshRendering(list, "aiMeshRendering", &setup);
ConsoleProperty<&S::isMapLandscapeRendering, &S::setMapLandscapeRendering> s_mapLandscapeRendering(
    list, "mapLandscapeRendering", &setup);
ConsoleProperty<&S::isMapFloodingRendering, &S::setMapFloodingRendering> s_mapFloodingRendering(
    list, "mapFloodingRendering", &setup);
ConsoleProperty<&S::isMapObjectsRendering, &S::setMapObjectsRendering> s_mapObjectsRendering(
    list, "mapObjectsRendering", &setup);
ConsoleProperty<&S::isMapTriRemovalRendering, &S::setMapTriRemovalRendering> s_mapTriRemovalRendering(
    list, "mapTriRemovalRendering", &setup);
ConsoleProperty<&S::isMapObjectLocalRendering, &S::setMapObjectLocalRendering> s_mapObjectLocalRendering(
    list, "mapObjectLocalRendering", &setup);
ConsoleMethod<&S::setSearchMapMaxSlope> s_setSearchMapMaxSlope(list, "setSearchMapMaxSlope", c_mapValue, &setup);
ConsoleMethod<&S::getSearchMapMaxSlope> s_getSearchMapMaxSlope(list, "getSearchMapMaxSlope", c_mapIndex, &setup);
ConsoleMethod<&S::setWaterDepth> s_setWaterDepth(list, "setWaterDepth", c_mapValue, &setup);
ConsoleMethod<&S::getWaterDepth> s_getWaterDepth(list, "getWaterDepth", c_mapIndex, &setup);
ConsoleMethod<&S::setWaterCutOffDepth> s_setWaterCutOffDepth(list, "setWaterCutOffDepth", c_mapValue, &setup);
ConsoleMethod<&S::getWaterCutOffDepth> s_getWaterCutOffDepth(list, "getWaterCutOffDepth", c_mapIndex, &setup);
ConsoleMethod<&S::setBrush> s_setBrush(list, "setBrush", c_mapValue, &setup);
ConsoleMethod<&S::getBrush> s_getBrush(list, "getBrush", c_mapIndex, &setup);
ConsoleMethod<&S::compileAIMeshes> s_compileAIMeshes(list, "compileAIMeshes", &setup);
ConsoleProperty<&S::getPathfindingDebugLevel, &S::setPathfindingDebugLevel> s_pathfindingDebugLevel(
    list, "pathfindingDebugLevel", c_debugLevel, &setup);
ConsoleMethod<&AIConsole::getVehicleName> s_getVehicleName(list, "getVehicleName", &console);
ConsoleMethod<&AIConsole::getVehicleLocalMapName> s_getVehicleLocalMapName(list, "getVehicleLocalMapName", &console);
ConsoleMethod<&AIConsole::getVehicleStrategicMapName> s_getVehicleStrategicMapName(list, "getVehicleStrategicMapName",
                                                                                   &console);
ConsoleMethod<&AIConsole::addSearchType> s_addSearchType(list, "addSearchType", &console, -1, -1);
ConsoleMethod<&AIConsole::addSearchMap> s_addSearchMap(list, "addSearchMap", &console, 0, 2);
ConsoleMethod<&AIConsole::clearMaps> s_clearMaps(list, "clearMaps", &console);
ConsoleMethod<&AIConsole::createAllMaps> s_createAllMaps(list, "createAllMaps", &console);
ConsoleMethod<&AIConsole::createAllSearchMaps> s_createAllSearchMaps(list, "createAllSearchMaps", &console);
ConsoleMethod<&AIConsole::createAllSearchTypes> s_createAllSearchTypes(list, "createAllSearchTypes", &console);
ConsoleMethod<&AIConsole::createMaps> s_createMaps(list, "createMaps", c_vehicle, &console);
ConsoleMethod<&AIConsole::createSearchMaps> s_createSearchMaps(list, "createSearchMaps", c_vehicle, &console);
ConsoleMethod<&AIConsole::createSearchTypes> s_createSearchTypes(list, "createSearchTypes", c_vehicle, &console);
ConsoleMethod<&AIConsole::validateMaps> s_validateMaps(list, "validateMaps", &console);
ConsoleMethod<&AIConsole::loadMaps> s_loadMaps(list, "loadMaps", &console);
ConsoleMethod<&AIConsole::loadSearchMaps> s_loadSearchMaps(list, "loadSearchMaps", &console);
ConsoleMethod<&AIConsole::loadSearchTypes> s_loadSearchTypes(list, "loadSearchTypes", &console);
ConsoleMethod<&AIConsole::setSmoothing> s_setSmoothing(list, "setSmoothing", c_vehicleValue, &console);
ConsoleMethod<&AIConsole::getSmoothing> s_getSmoothing(list, "getSmoothing", c_vehicleGet, &console);
ConsoleMethod<&AIConsole::setSmoothingLevel> s_setSmoothingLevel(list, "setSmoothingLevel", c_vehicleValue, &console);
ConsoleMethod<&AIConsole::getSmoothingLevel> s_getSmoothingLevel(list, "getSmoothingLevel", c_vehicleGet, &console);
ConsoleMethod<&AIConsole::setLocalLevelCost> s_setLocalLevelCost(list, "setLocalLevelCost", c_vehicleCosts, &console);
ConsoleMethod<&AIConsole::setMapSpawnPoints> s_setMapSpawnPoints(list, "setMapSpawnPoints", &console);

}  // namespace
}  // namespace aipathfindingcommands

}  // namespace kesk::vd::ai
