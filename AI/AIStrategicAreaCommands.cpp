// The "AIStrategicArea.*" commands that make, select, link and flag the strategic areas, as the level's AI script
// describes them. Those whose precondition is the registry answer from start-up on (with no active area they
// answer their empty result: false, -1, the empty text or 0/0); those of the active area are found only while
// one is active. A side other than 1 or 2 changes nothing: it reads false, and "setStatus" answers Unknown.
#include "AI/AIConsoleValues.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/Module.h"
#include "AI/StrategicObjectTypes.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"

namespace kesk::vd::ai {

namespace strategicareacommands {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleMethod;
using orn2::ConsoleProperty;
using orn2::ConsoleTypes;

orn2::ConsoleObjectList& list = aiConsoleObjects();

AIStrategicObjectManager* registry() { return aiStrategicObjectManager; }
AIStrategicArea* activeArea() { return aiStrategicObjectManager ? aiStrategicObjectManager->getActiveArea() : nullptr; }
// The same area, for the fields every strategic object has.
AIStrategicObject* activeObject() { return activeArea(); }

// The commands whose console form is not one operation of the registry or the area.
struct AreaCommands {
    // What the side now holds: Unknown for a side without fields.
    StatusMap::Status setStatus(int32_t side, StatusMap::Status status) {
        activeArea()->setStatus(side, status);
        return activeArea()->getStatus(side);
    }
    std::string getObjectTypeFlagMapping() { return AIStrategicObjectManager::getObjectTypeFlagMapping(); }
};
AreaCommands s_commands;
AreaCommands* registryCommands() { return aiStrategicObjectManager ? &s_commands : nullptr; }
AreaCommands* areaCommands() { return activeArea() ? &s_commands : nullptr; }

constexpr ConsoleTypes c_createTypes{nullptr, {"std::string", "orn2::Pos2", "orn2::Pos2", "float", "std::string"}};
constexpr ConsoleTypes c_pos2Argument{nullptr, {"orn2::Pos2"}};
constexpr ConsoleTypes c_pos2Result{"orn2::Pos2", {}};

using R = AIStrategicObjectManager;
using A = AIStrategicArea;
using O = AIStrategicObject;
ConsoleCategory s_strategicArea("AIStrategicArea", orn2::c_fullAccess);
ConsoleMethod<&R::createArea> s_create(list, "create", c_createTypes, &registry, std::string());
ConsoleMethod<&R::setActiveArea> s_setActive(list, "setActive", &registry);
ConsoleMethod<&R::getActiveAreaName> s_getActive(list, "getActive", &registry);
ConsoleMethod<&R::addNeighbour> s_addNeighbour(list, "addNeighbour", &registry);
ConsoleMethod<&R::getNeighbours> s_getNeighbours(list, "getNeighbours", &registry);
ConsoleProperty<&R::getDrawVehicleSearchRadii, &R::setDrawVehicleSearchRadii> s_drawVehicleSearchRadi(
    list, "drawVehicleSearchRadi", &registry);
ConsoleMethod<&R::removeAllNeighbours> s_removeAllNeighbours(list, "removeAllNeighbours", &registry);
ConsoleMethod<&A::setPosition> s_setPosition(list, "setPosition", c_pos2Argument, &activeArea);
ConsoleMethod<&R::getPosition> s_getPosition(list, "getPosition", c_pos2Result, &registry);
ConsoleMethod<&A::setTopLeftCorner> s_setTopLeftCorner(list, "setTopLeftCorner", c_pos2Argument, &activeArea);
ConsoleMethod<&A::getTopLeftCorner> s_getTopLeftCorner(list, "getTopLeftCorner", c_pos2Result, &activeArea);
ConsoleMethod<&R::listAreas> s_list(list, "list", &registry);
ConsoleMethod<&R::addObjectTypeFlag> s_addObjectTypeFlag(list, "addObjectTypeFlag", &registry);
ConsoleMethod<&R::setObjectTypeFlags> s_setObjectTypeFlags(list, "setObjectTypeFlags", &registry);
ConsoleMethod<&R::getObjectTypeFlags> s_getObjectTypeFlags(list, "getObjectTypeFlags", &registry);
ConsoleMethod<&R::removeObjectTypeFlag> s_removeObjectTypeFlag(list, "removeObjectTypeFlag", &registry);
ConsoleMethod<&AreaCommands::setStatus> s_setStatus(list, "setStatus", &areaCommands);
ConsoleProperty<&O::getCategory, &O::setCategory> s_category(list, "category", &activeObject);
ConsoleProperty<&A::getVehicleSearchRadius, &A::setVehicleSearchRadius> s_vehicleSearchRadius(
    list, "vehicleSearchRadius", &activeArea);
ConsoleMethod<&O::setTakeable> s_setTakeable(list, "setTakeable", &activeObject);
ConsoleMethod<&O::isTakeable> s_isTakeable(list, "isTakeable", &activeObject);
ConsoleMethod<&R::removeAllObjectTypeFlags> s_removeAllObjectTypeFlags(list, "removeAllObjectTypeFlags",
                                                                       &registry);
ConsoleMethod<&AreaCommands::getObjectTypeFlagMapping> s_getObjectTypeFlagMapping(list, "getObjectTypeFlagMapping",
                                                                                  &registryCommands);

}  // namespace
}  // namespace strategicareacommands

}  // namespace kesk::vd::ai
