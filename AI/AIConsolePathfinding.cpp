// The AI console's path-finding commands: each reaches the service while it exists, and checks the vehicle or map
// index it is given first.
#include <cstdint>
#include <string>
#include <vector>

#include "AI/AIConsole.h"
#include "AI/AIMain.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "Engine/Core/Vec2.h"

namespace kesk::vd::ai {

namespace aiconsolepathfinding {
namespace {

// The service's setup, but only with its queries beside it.
IAIPathfindingSetup* setup() { return aiPathfinding ? aiPathfindingSetup : nullptr; }

// An index below the vehicle count whose vehicle has a search type.
bool isValidVehicle(uint32_t vehicle) {
    // The order matters: both service pointers are tested before the count is read, and the index
    // is checked before the vehicle is asked about. After a true answer callers use either pointer
    // without testing it again.
    return aiPathfinding && aiPathfindingSetup && vehicle < aiPathfinding->getNVehicles() &&
           aiPathfinding->isVehicleUsed(int32_t(vehicle));
}

// Shares the checks between the two map-name queries; the member pointer selects which one is
// finally asked. No service gives an empty text, which callers can tell from the two error texts.
std::string vehicleText(int32_t vehicle, std::string (IAIPathfinding::*name)(int32_t) const) {
    if (!aiPathfinding) return std::string();
    // A negative id turns into a large unsigned number, so -1 gets this answer too.
    if (uint32_t(vehicle) >= aiPathfinding->getNVehicles()) return "Invalid vehicle id";
    if (!aiPathfinding->isVehicleUsed(vehicle)) return "Vehicle is not used";
    return (aiPathfinding->*name)(vehicle);
}

}  // namespace
}  // namespace aiconsolepathfinding

// A service that isn't there and a service with no resources both read as 0.
int32_t AIConsole::getNumAStarResources() const {
    return aiPathfinding ? int32_t(aiPathfinding->getNumAStarResources()) : 0;
}

void AIConsole::setNumAStarResources(int32_t count) {
    if (aiPathfindingSetup) aiPathfindingSetup->setNumAStarResources(uint32_t(count));
}

// The three counts fall back to 0, so a loop bounded by one of them does nothing without the
// service.
int32_t AIConsole::getNSearchMaps() const { return aiPathfinding ? int32_t(aiPathfinding->getNSearchMaps()) : 0; }
int32_t AIConsole::getNSearchTypes() const { return aiPathfinding ? int32_t(aiPathfinding->getNSearchTypes()) : 0; }
int32_t AIConsole::getNVehicles() const { return aiPathfinding ? int32_t(aiPathfinding->getNVehicles()) : 0; }

// Does not use vehicleText because an unused vehicle still has a name to show: here it only gains
// a suffix, while the map names are replaced by an error text.
std::string AIConsole::getVehicleName(int32_t vehicle) const {
    if (!aiPathfinding) return std::string();
    if (uint32_t(vehicle) >= aiPathfinding->getNVehicles()) return "Invalid vehicle id";
    return aiPathfinding->getVehicleName(vehicle) + (aiPathfinding->isVehicleUsed(vehicle) ? "" : " (Not used)");
}

std::string AIConsole::getVehicleLocalMapName(int32_t vehicle) const {
    return aiconsolepathfinding::vehicleText(vehicle, &IAIPathfinding::getVehicleLocalMapName);
}

std::string AIConsole::getVehicleStrategicMapName(int32_t vehicle) const {
    return aiconsolepathfinding::vehicleText(vehicle, &IAIPathfinding::getVehicleStrategicMapName);
}

bool AIConsole::addSearchType(const std::string& name, int32_t searchMap, int32_t level) {
    IAIPathfindingSetup* service = aiconsolepathfinding::setup();
    // A non-null setup also guarantees the query pointer read here. With three maps, 0 to 2 pass,
    // as does -1 by its own test; -2 becomes 4294967294 and is refused.
    if (!service || (searchMap != -1 && uint32_t(searchMap) >= aiPathfinding->getNSearchMaps())) return false;
    // A level of -1 reaches the service as 4294967295, the unsigned form of "not given".
    return service->addSearchType(name, searchMap, uint32_t(level));
}

void AIConsole::addSearchMap(const std::string& name, bool waterMap, float waterDepth, float maxSlopeDegrees,
                             float brush, float sliceHeightA, float sliceHeightB, bool objectFlag, int32_t firstLevel,
                             int32_t lastLevel) {
    // The maps need the AI main object as well as the setup; without either the request is dropped
    // without a report. The level bounds go on as unsigned values and are not compared here.
    if (AIMain::getInstance() && aiPathfindingSetup)
        aiPathfindingSetup->addSearchMap(name, waterMap, waterDepth, maxSlopeDegrees, brush, sliceHeightA,
                                         sliceHeightB, objectFlag, uint32_t(firstLevel), uint32_t(lastLevel));
}

void AIConsole::clearMaps() {
    if (aiPathfindingSetup) aiPathfindingSetup->clearMaps();
}

// The commands for all maps take no index, so the setup pointer is the only thing to test; the
// query side is not needed.
void AIConsole::createAllMaps() {
    if (aiPathfindingSetup) aiPathfindingSetup->createAllMaps();
}
void AIConsole::createAllSearchMaps() {
    if (aiPathfindingSetup) aiPathfindingSetup->createAllSearchMaps();
}
void AIConsole::createAllSearchTypes() {
    if (aiPathfindingSetup) aiPathfindingSetup->createAllSearchTypes();
}
// isValidVehicle has already tested the setup pointer, which is why it is used here without a
// check. The same holds for the other per-vehicle commands.
void AIConsole::createMaps(uint32_t vehicle) {
    if (aiconsolepathfinding::isValidVehicle(vehicle)) aiPathfindingSetup->createMaps(int32_t(vehicle));
}
// One vehicle is handled per call, hence the service's singular name behind the plural command.
void AIConsole::createSearchMaps(uint32_t vehicle) {
    if (aiconsolepathfinding::isValidVehicle(vehicle)) aiPathfindingSetup->createSearchMap(int32_t(vehicle));
}
void AIConsole::createSearchTypes(uint32_t vehicle) {
    if (aiconsolepathfinding::isValidVehicle(vehicle)) aiPathfindingSetup->createSearchType(int32_t(vehicle));
}
void AIConsole::validateMaps() {
    if (aiPathfindingSetup) aiPathfindingSetup->validateMaps();
}
void AIConsole::loadMaps() {
    if (aiPathfindingSetup) aiPathfindingSetup->loadMaps();
}
void AIConsole::loadSearchMaps() {
    if (aiPathfindingSetup) aiPathfindingSetup->loadSearchMaps();
}
void AIConsole::loadSearchTypes() {
    if (aiPathfindingSetup) aiPathfindingSetup->loadSearchTypes();
}

// Only the vehicle is checked; the smoothing value goes on as given, unlike the level in
// setSmoothingLevel.
void AIConsole::setSmoothing(uint32_t vehicle, uint32_t smoothing) {
    if (aiconsolepathfinding::isValidVehicle(vehicle)) aiPathfindingSetup->setSmoothing(int32_t(vehicle), smoothing);
}
// An invalid vehicle also reads as 0, so a 0 alone does not show that the vehicle exists.
uint32_t AIConsole::getSmoothing(uint32_t vehicle) const {
    return aiconsolepathfinding::isValidVehicle(vehicle) ? aiPathfinding->getSmoothing(int32_t(vehicle)) : 0;
}
void AIConsole::setSmoothingLevel(uint32_t vehicle, uint32_t level) {
    if (!aiconsolepathfinding::isValidVehicle(vehicle)) return;
    const int32_t v = int32_t(vehicle);
    // Both ends are included: for a vehicle at level 2 whose last level is 5, levels 2 to 5 are
    // passed on, while 1 and 6 are ignored without a report.
    if (level >= aiPathfinding->getVehicleLevel(v) && level <= aiPathfinding->getVehicleMaxLevel(v))
        aiPathfindingSetup->setSmoothingLevel(v, level);
}
uint32_t AIConsole::getSmoothingLevel(uint32_t vehicle) const {
    return aiconsolepathfinding::isValidVehicle(vehicle) ? aiPathfinding->getSmoothingLevel(int32_t(vehicle)) : 0;
}
// The cost list is handed over whole, and its length is not compared with the vehicle's levels
// here.
void AIConsole::setLocalLevelCost(uint32_t vehicle, const std::vector<uint32_t>& costs) {
    if (aiconsolepathfinding::isValidVehicle(vehicle)) aiPathfindingSetup->setLocalLevelCost(int32_t(vehicle), costs);
}
void AIConsole::setMapSpawnPoints(int32_t searchMap, const std::vector<orn2::Vec2>& points) {
    // There is no exception for -1 as in addSearchType: spawn points need a real map, so every
    // negative index fails the unsigned comparison.
    if (aiconsolepathfinding::setup() && uint32_t(searchMap) < aiPathfinding->getNSearchMaps())
        aiPathfindingSetup->setMapSpawnPoints(uint32_t(searchMap), points);
}

}  // namespace kesk::vd::ai
