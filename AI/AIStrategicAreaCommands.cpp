// The "AIStrategicArea.*" commands that make, select, link, flag and save the strategic areas, as the level's AI
// script describes them. Those whose precondition is the registry answer from start-up on (with no active area they
// answer their empty result: false, -1, the empty text or 0/0); those of the active area are found only while
// one is active; the vehicle-type ones and the save need the AI console (until "AI.kill", again after "AI.reset"),
// and the vehicle-type ones do nothing while no area is active. A side other than 1 or 2 changes nothing: it reads
// false, 0 or the empty text, and "setStatus" answers Unknown.
#include "AI/AIConsole.h"
#include "AI/AIConsoleValues.h"
#include "AI/AIPlayerRef.h"
#include "AI/AIStrategicAreaWriter.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/IAISettings.h"
#include "AI/Module.h"
#include "AI/StrategicObjectTypes.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Game/GameServer/IAIGame.h"

namespace kesk::vd::ai {

namespace strategicareacommands {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleMethod;
using orn2::ConsoleProperty;
using orn2::ConsoleTypes;

// The group that the command objects below register in. It must stay above them, because objects
// of one source file are initialised in the order they are defined and their constructors receive
// this reference.
orn2::ConsoleObjectList& list = aiCommandGroup(ACGStrategicArea);

// Handed to the commands as a function, not as a pointer value, because the registry need not
// exist yet when these static objects are built.
AIStrategicObjectManager* registry() { return aiStrategicObjectManager; }
// Null both without a registry and without an active area, so the commands bound to it need no
// second check for the registry.
AIStrategicArea* activeArea() { return aiStrategicObjectManager ? aiStrategicObjectManager->getActiveArea() : nullptr; }
// The same area, for the fields every strategic object has.
AIStrategicObject* activeObject() { return activeArea(); }

// The commands whose console form is not one operation of the registry or the area.
struct AreaCommands {
    // What the side now holds: Unknown for a side without fields.
    StatusMap::Status setStatus(int32_t side, StatusMap::Status status) {
        // The active area is not checked here, since this command is bound through areaCommands,
        // which gives null when there is none. The same holds for the other methods of this struct
        // that use activeArea() directly.
        activeArea()->setStatus(side, status);
        // Read back from the area instead of returning the argument, so the reply shows what the
        // area really stored.
        return activeArea()->getStatus(side);
    }
    std::string getObjectTypeFlagMapping() { return AIStrategicObjectManager::getObjectTypeFlagMapping(); }
    // The reply is the argument itself; the registry is not asked for its state afterwards.
    bool enableDebug(bool on) {
        registry()->setDebugEnabled(on);
        return on;
    }
    // Uses the registry unchecked, which registryCommands allows by giving null while there is no
    // registry.
    void setAreaObjectiveRelation(const std::string& objective, float weight, const std::string& area) {
        registry()->setAreaObjectiveRelation(objective, weight, area);
    }
    // The reply text is not passed on.
    void attachLandingZone(const std::string& name) { activeArea()->attachLandingZone(name); }
    // The empty text for a side without fields.
    std::string getStatus(int32_t side) {
        // The side is tested before the area is asked, so that an invalid side is told apart from
        // a real Unknown status.
        return AIStrategicObject::isSide(side) ? statusName(activeArea()->getStatus(side)) : std::string();
    }
    int32_t getNumberOfPresentUnits(int32_t side) { return count(activeArea()->getNumberOfPresentUnits(side)); }
    int32_t getNumberOfAvailableAttackers(int32_t side) {
        return count(activeArea()->getNumberOfAvailableAttackers(side));
    }
    int32_t getNumberOfAvailableDefenders(int32_t side) {
        return count(activeArea()->getNumberOfAvailableDefenders(side));
    }
    int32_t getNumberOfAssignedUnits(int32_t side) { return count(activeArea()->getNumberOfAssignedUnits(side)); }

    // The vehicle type of that name in the active area's masks; an unknown name (-1) sets no bit.
    void addAllowedUnit(const std::string& vehicle) {
        // Here the area does need a check: consoleCommands asks for the console and the registry,
        // but not for an active area.
        if (AIStrategicArea* area = activeArea()) area->addAllowedUnit(vehicleType(vehicle));
    }
    void addExpelledUnit(const std::string& vehicle) {
        if (AIStrategicArea* area = activeArea()) area->addExpelledUnit(vehicleType(vehicle));
    }
    void addLandingZoneUnit(const std::string& vehicle) {
        if (AIStrategicArea* area = activeArea()) area->addLandingZoneUnit(vehicleType(vehicle));
    }
    // Into the folder of the level being played.
    bool saveAll() {
        // The level path is asked for on each call and not stored, so a save goes by the game's
        // answer at that moment.
        const IAIGame* game = aiGame();
        return saveStrategicAreas(game ? game->getGameLevelPath() : std::string());
    }

private:
    // The area counts in size_t, while the console methods answer int32_t; the counts of units go
    // through this one conversion.
    static int32_t count(size_t n) { return static_cast<int32_t>(n); }
    // Also gives -1 when there are no settings to look the name up in, so that case is handled
    // like an unknown name.
    static int32_t vehicleType(const std::string& name) { return aiSettings ? aiSettings->getVehicleType(name) : -1; }
};
// Holds no data, so one object can serve all commands. The three functions below return either its
// address or null, and differ only in the condition they test.
AreaCommands s_commands;
// For commands that need the registry but no active area.
AreaCommands* registryCommands() { return aiStrategicObjectManager ? &s_commands : nullptr; }
// For commands that work on the active area; it is what lets their methods use activeArea()
// without a check.
AreaCommands* areaCommands() { return activeArea() ? &s_commands : nullptr; }
// For the commands that need the AI console as well. An active area is not part of the condition,
// so the methods bound here test for it themselves.
AreaCommands* consoleCommands() { return aiConsole && aiStrategicObjectManager ? &s_commands : nullptr; }

// The first entry names the result type and the braces name the arguments in order. A null first
// entry leaves the result without a name of its own here, and empty braces do the same for the
// arguments.
constexpr ConsoleTypes c_createTypes{nullptr, {"std::string", "orn2::Pos2", "orn2::Pos2", "float", "std::string"}};
constexpr ConsoleTypes c_pos2Argument{nullptr, {"orn2::Pos2"}};
constexpr ConsoleTypes c_pos2Result{"orn2::Pos2", {}};
constexpr ConsoleTypes c_orderPositionTypes{nullptr, {"std::string", "orn2::Pos2"}};
constexpr ConsoleTypes c_statusResult{"StatusMap::Status", {}};

using R = AIStrategicObjectManager;
using A = AIStrategicArea;
using O = AIStrategicObject;
ConsoleCategory s_strategicArea("AIStrategicArea", orn2::c_fullAccess);
ConsoleMethod<&R::createArea> s_create(list, "create", c_createTypes, &registry, std::string());
// Chooses the area that all commands bound to activeArea, activeObject or areaCommands work on, so
// a script has to call it, with success, before those.
ConsoleMethod<&R::setActiveArea> s_setActive(list, "setActive", &registry);
ConsoleMethod<&R::getActiveAreaName> s_getActive(list, "getActive", &registry);
ConsoleMethod<&R::addNeighbour> s_addNeighbour(list, "addNeighbour", &registry);
ConsoleMethod<&R::getNeighbours> s_getNeighbours(list, "getNeighbours", &registry);
// The quoted text is the name the console knows, and it differs in spelling from the methods.
// Scripts have to use the quoted form.
ConsoleProperty<&R::getDrawVehicleSearchRadii, &R::setDrawVehicleSearchRadii> s_drawVehicleSearchRadi(
    list, "drawVehicleSearchRadi", &registry);
ConsoleMethod<&R::removeAllNeighbours> s_removeAllNeighbours(list, "removeAllNeighbours", &registry);
// Setting goes to the active area, while getPosition below is bound to the registry and can
// therefore be called with no area active.
ConsoleMethod<&A::setPosition> s_setPosition(list, "setPosition", c_pos2Argument, &activeArea);
ConsoleMethod<&R::getPosition> s_getPosition(list, "getPosition", c_pos2Result, &registry);
ConsoleMethod<&A::setTopLeftCorner> s_setTopLeftCorner(list, "setTopLeftCorner", c_pos2Argument, &activeArea);
ConsoleMethod<&A::getTopLeftCorner> s_getTopLeftCorner(list, "getTopLeftCorner", c_pos2Result, &activeArea);
ConsoleMethod<&R::listAreas> s_list(list, "list", &registry);
ConsoleMethod<&R::addObjectTypeFlag> s_addObjectTypeFlag(list, "addObjectTypeFlag", &registry);
ConsoleMethod<&R::setObjectTypeFlags> s_setObjectTypeFlags(list, "setObjectTypeFlags", &registry);
ConsoleMethod<&R::getObjectTypeFlags> s_getObjectTypeFlags(list, "getObjectTypeFlags", &registry);
ConsoleMethod<&R::removeObjectTypeFlag> s_removeObjectTypeFlag(list, "removeObjectTypeFlag", &registry);
// Bound to the wrapper and not to the area's own method, because the command has to answer with
// the resulting status.
ConsoleMethod<&AreaCommands::setStatus> s_setStatus(list, "setStatus", &areaCommands);
// Methods of the base class AIStrategicObject are bound through activeObject, which returns the
// same area as a base pointer to match the class in the member pointer.
ConsoleProperty<&O::getCategory, &O::setCategory> s_category(list, "category", &activeObject);
ConsoleProperty<&A::getVehicleSearchRadius, &A::setVehicleSearchRadius> s_vehicleSearchRadius(
    list, "vehicleSearchRadius", &activeArea);
ConsoleMethod<&O::setTakeable> s_setTakeable(list, "setTakeable", &activeObject);
ConsoleMethod<&O::isTakeable> s_isTakeable(list, "isTakeable", &activeObject);
ConsoleMethod<&R::removeAllObjectTypeFlags> s_removeAllObjectTypeFlags(list, "removeAllObjectTypeFlags",
                                                                       &registry);
ConsoleMethod<&AreaCommands::getObjectTypeFlagMapping> s_getObjectTypeFlagMapping(list, "getObjectTypeFlagMapping",
                                                                                  &registryCommands);
ConsoleMethod<&O::getBasicTemperature> s_getBasicTemperature(list, "getBasicTemperature", &activeObject);
ConsoleMethod<&O::setBasicTemperature> s_setBasicTemperature(list, "setBasicTemperature", &activeObject);
// Saves through the registry as a whole, so it needs no active area, only the console and the
// registry.
ConsoleMethod<&AreaCommands::saveAll> s_saveAll(list, "saveAll", &consoleCommands);
ConsoleMethod<&R::setOrderPosition> s_setOrderPosition(list, "setOrderPosition", c_orderPositionTypes, &registry);
ConsoleMethod<&R::listOrderPositions> s_listOrderPositions(list, "listOrderPositions", &registry);
ConsoleMethod<&O::setSide> s_setSide(list, "setSide", &activeObject);
ConsoleMethod<&O::getSide> s_getSide(list, "getSide", &activeObject);
ConsoleMethod<&AreaCommands::enableDebug> s_enableDebug(list, "enableDebug", &registryCommands);
// Takes a vehicle type by name, which the wrapper turns into a number; that is why it is not bound
// to the area directly.
ConsoleMethod<&AreaCommands::addAllowedUnit> s_addAllowedUnit(list, "addAllowedUnit", &consoleCommands);
ConsoleMethod<&AreaCommands::addExpelledUnit> s_addExpelledUnit(list, "addExpelledUnit", &consoleCommands);
// Unlike the vehicle-type commands around it, this one is bound straight to the object: it needs
// an active area but no AI console, and no name is looked up.
ConsoleMethod<&O::addAllowedVehicleGroup> s_addAllowedVehicleGroup(list, "addAllowedVehicleGroup", &activeObject);
ConsoleMethod<&AreaCommands::addLandingZoneUnit> s_addLandingZoneUnit(list, "addLandingZoneUnit", &consoleCommands);
// Goes through the wrapper so that the text the area returns is dropped and the command has no
// result.
ConsoleMethod<&AreaCommands::attachLandingZone> s_attachLandingZone(list, "attachLandingZone", &areaCommands);
ConsoleMethod<&A::listLandingZones> s_listLandingZones(list, "listLandingZones", &activeArea);
ConsoleMethod<&O::getTemperature> s_getTemperature(list, "getTemperature", &activeObject);
// The method returns plain text, and the result type is named here so that the console presents it
// as a status.
ConsoleMethod<&AreaCommands::getStatus> s_getStatus(list, "getStatus", c_statusResult, &areaCommands);
ConsoleMethod<&AreaCommands::getNumberOfPresentUnits> s_getNumberOfPresentUnits(list, "getNumberOfPresentUnits",
                                                                                &areaCommands);
ConsoleMethod<&AreaCommands::getNumberOfAvailableAttackers> s_getNumberOfAvailableAttackers(
    list, "getNumberOfAvailableAttackers", &areaCommands);
ConsoleMethod<&AreaCommands::getNumberOfAvailableDefenders> s_getNumberOfAvailableDefenders(
    list, "getNumberOfAvailableDefenders", &areaCommands);
ConsoleMethod<&AreaCommands::getNumberOfAssignedUnits> s_getNumberOfAssignedUnits(list, "getNumberOfAssignedUnits",
                                                                                  &areaCommands);
ConsoleMethod<&R::getCategoryName> s_getCategoryName(list, "getCategoryName", &registry);
ConsoleMethod<&R::getCategoryFromName> s_getCategoryFromName(list, "getCategoryFromName", &registry);
ConsoleMethod<&R::createNewCategory> s_createNewCategory(list, "createNewCategory", &registry);
ConsoleProperty<&A::getShowNeighbours, &A::setShowNeighbours> s_showNeighbours(list, "showNeighbours", &activeArea);
// Bound to the registry condition although it concerns an area, because the area is given by name
// as the last argument.
ConsoleMethod<&AreaCommands::setAreaObjectiveRelation> s_setAreaObjectiveRelation(list, "setAreaObjectiveRelation",
                                                                                  &registryCommands);

}  // namespace
}  // namespace strategicareacommands

}  // namespace kesk::vd::ai
