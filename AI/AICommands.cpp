// The "AI.*" commands: the AI's life cycle and time shares, the bots (counts, adding, deactivating, updating and
// killing them, orders, waypoints and movement for one bot), the strategic AIs, the debug display's switches, the
// camera that follows a bot, the path-finding maps, search maps, search types and vehicles, the bot queries and
// the placements with their spawn. Each command is found only while its target exists: "AI.reset" and "AI.kill"
// always; the AI console's from start-up until "AI.kill"; the time shares, the strategic AIs, the switches and
// "AI.deactivateBot" with the AI main object, the counts and the sight switch with the bot manager, the
// path-finding set-up's commands with the service (all three after "AI.init"); the bot queries from the AI's
// first start-up on; the placements always.
#include <string>

#include "AI/AIConsole.h"
#include "AI/AIMain.h"
#include "AI/AIPathfindingConsoleValues.h"
#include "AI/BotInfo.h"
#include "AI/BotPlacements.h"
#include "AI/IBotManager.h"
#include "AI/Module.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"

namespace kesk::vd::ai {

namespace aicommands {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleMethod;
using orn2::ConsoleProperty;
using orn2::ConsoleTypes;
using S = IAIPathfindingSetup;

// Bound ahead of the bindings because their constructors take it. Objects of one source file are
// built from top to bottom, so moving this reference below the first binding would hand over a
// reference that is not yet set. It refers to the group aiCommandGroup gives for ACGAI; no list is
// owned here.
orn2::ConsoleObjectList& list = aiCommandGroup(ACGAI);

// The bindings get these finders as functions, not as pointer values. They are built during static
// start-up, when the console, the bot manager and the others may not exist yet. Calling a finder
// later reads the global as it stands at that moment, so a target that appears, goes or is
// replaced needs no new registration.
AIConsole* console() { return aiConsole; }
IBotManager* bots() { return botManager; }
BotInfo* info() { return botInfo; }
// Gives the address of an object, where its neighbours return a pointer that may be null. It can
// therefore never be null, and the placement commands do not depend on a running AI.
BotPlacements* placements() { return &botPlacements; }
// Path finding has two separate globals behind two interfaces. The map, water, brush, rendering
// and debug level commands go to the set-up through this finder, while queries() serves
// checkStrategicPositionForAll. A new command takes the finder whose interface declares its
// method.
S* setup() { return aiPathfindingSetup; }
IAIPathfinding* queries() { return aiPathfinding; }

// Always found, whatever of the AI exists.
std::string killAI() {
    // Looked up afresh on each call, since the module may have come or gone since the last one.
    // With no module running the fixed text is the answer, so a script that kills the AI twice
    // still gets a reply the second time.
    Module* module = Module::running();
    // The reply is a string of its own, so nothing here touches the module once kill() has run.
    return module ? module->kill() : std::string("AI shut down.");
}
std::string resetAI() {
    // Both of these commands are bound as free functions without a finder, so no target can be
    // missing for them. The null test here does the work that a finder does for the other
    // commands.
    Module* module = Module::running();
    return module ? module->reset() : std::string("AI reseted.");
}

// Type texts the declarations spell their own way.
constexpr ConsoleTypes c_cameraVector{"orn2::Vec3", {}};
// A table holds the text of the result first, then one text per argument in order; nullptr leaves
// that position without a spelling of its own. This one spells only the result. The texts are
// plain strings, so the compiler does not notice when a method's signature changes and its table
// stays behind.
constexpr ConsoleTypes c_counts{"orn2::uint", {}};
// Position decides which argument a text belongs to: the three leading nullptr pass over the first
// three, so "orn2::Pos3" lands on the fourth, fifth and sixth. Adding or dropping an argument
// ahead of them in either patrol method means shifting the entries here as well.
constexpr ConsoleTypes c_patrolTypes{nullptr, {nullptr, nullptr, nullptr, "orn2::Pos3", "orn2::Pos3", "orn2::Pos3"}};
constexpr ConsoleTypes c_moveToTypes{nullptr, {nullptr, "orn2::Pos3", nullptr}};
// Four nullptr stand ahead of "orn2::Pos3", which makes it the text of the fifth argument. In
// c_moveToTypes the position is the second argument, so the two tables cannot stand in for each
// other.
constexpr ConsoleTypes c_flyToTypes{nullptr, {nullptr, nullptr, nullptr, nullptr, "orn2::Pos3"}};
// Serves the getters of the values kept per index, which need the index alone. The setters use
// c_mapValue, whose second entry is nullptr because the value itself needs no special text.
constexpr ConsoleTypes c_mapIndex{nullptr, {"orn2::uint"}};
constexpr ConsoleTypes c_mapValue{nullptr, {"orn2::uint", nullptr}};
// The vehicle tables spell "unsigned int" where the map and bot tables spell "orn2::uint". Merging
// tables that look alike would change the type text some commands declare.
constexpr ConsoleTypes c_vehicle{nullptr, {"unsigned int"}};
constexpr ConsoleTypes c_vehicleValue{nullptr, {"unsigned int", "unsigned int"}};
constexpr ConsoleTypes c_vehicleGet{"unsigned int", {"unsigned int"}};
constexpr ConsoleTypes c_vehicleCosts{nullptr, {"unsigned int", nullptr}};
constexpr ConsoleTypes c_debugLevel{"orn2::uint", {}};
constexpr ConsoleTypes c_botId{nullptr, {"orn2::uint"}};
// Spelled without the namespace, unlike c_cameraVector, which says "orn2::Vec3" for its result.
// The two are not interchangeable as texts.
constexpr ConsoleTypes c_botVec3{"Vec3", {"orn2::uint"}};
constexpr ConsoleTypes c_botKit{"KitType", {"orn2::uint"}};
constexpr ConsoleTypes c_behaviourAndBot{nullptr, {"orn2::uint", "orn2::uint"}};
constexpr ConsoleTypes c_heat{"Vec2", {"orn2::uint", nullptr}};
// Of the six entries only the second and third are spelled out, and they differ: "orn2::Pos3"
// comes first, then "orn2::Vec3". Keep that order in step with the arguments of addPlacement.
constexpr ConsoleTypes c_placement{nullptr, {nullptr, "orn2::Pos3", "orn2::Vec3", nullptr, nullptr, nullptr}};

// The bindings that follow give only the part of a command's name after the dot: "init" is what a
// script writes as "AI.init".
ConsoleCategory s_ai("AI", orn2::c_fullAccess);
// The target is the console and not the AI main object, because init is what creates that object.
// Bound to AIMain::getInstance, the command could not be found at the time it is needed.
ConsoleMethod<&AIConsole::init> s_init(list, "init", &console);
ConsoleMethod<&resetAI> s_reset(list, "reset");
ConsoleMethod<&killAI> s_kill(list, "kill");
ConsoleMethod<&AIConsole::debug> s_debug(list, "debug", &console);
// A property joins a getter and a setter under one name, so reading and writing use the same
// command. AIMain::getInstance serves directly as the finder, without a wrapper like those above.
ConsoleProperty<&AIMain::getAISystemQuotient, &AIMain::setAISystemQuotient> s_aiSystemQuotient(
    list, "aiSystemQuotient", &AIMain::getInstance);
ConsoleMethod<&AIMain::setAISystemComponentsQuotient> s_setAISystemComponentsQuotient(
    list, "setAISystemComponentsQuotient", ConsoleTypes{nullptr, {"orn2::uint", "orn2::uint"}}, &AIMain::getInstance);
ConsoleMethod<&AIMain::getBotManagerQuotient> s_getBotManagerQuotient(list, "getBotManagerQuotient",
                                                                      &AIMain::getInstance);
ConsoleMethod<&AIMain::getSAIQuotient> s_getSAIQuotient(list, "getSAIQuotient", &AIMain::getInstance);
ConsoleProperty<&AIMain::getBotStatisticUpdateSpeed, &AIMain::setBotStatisticUpdateSpeed> s_botStatisticUpdateSpeed(
    list, "botStatisticUpdateSpeed", &AIMain::getInstance);
ConsoleMethod<&IBotManager::getBotCount> s_getBotCount(list, "getBotCount", c_counts, &bots);
ConsoleMethod<&IBotManager::getNumberOfActiveBots> s_getNumberOfActiveBots(list, "getNumberOfActiveBots", c_counts,
                                                                           &bots);
ConsoleMethod<&IBotManager::getNumberOfDeactivedBots> s_getNumberOfDeactivedBots(list, "getNumberOfDeactivedBots",
                                                                                 c_counts, &bots);
ConsoleMethod<&AIConsole::addBot> s_addBot(list, "addBot", &console);
ConsoleMethod<&AIConsole::addUnspawnedBot> s_addUnspawnedBot(list, "addUnspawnedBot", &console);
// The string and the method's name are independent: a script writes "deactivateBot" and
// deactivateBotOfPlayer runs. Renaming the method costs nothing outside the code, while changing
// the string breaks the scripts that use it.
ConsoleMethod<&AIMain::deactivateBotOfPlayer> s_deactivateBot(list, "deactivateBot", &AIMain::getInstance);
ConsoleMethod<&AIConsole::updateBot> s_updateBot(list, "updateBot", &console);
ConsoleMethod<&AIConsole::killBotId> s_killBotId(list, "killBotId", &console);
ConsoleMethod<&AIConsole::killBotName> s_killBotName(list, "killBotName", &console);
ConsoleMethod<&AIConsole::killAllBots> s_killAllBots(list, "killAllBots", &console);
ConsoleMethod<&AIConsole::botGiveOrder> s_botGiveOrder(list, "botGiveOrder", &console);
// A pointer to member carries no default arguments, so the binding cannot learn them from the
// method's declaration. The Vec3 behind the finder has to be written here, and a changed default
// in the header does not reach this line by itself.
ConsoleMethod<&AIConsole::botSetWaypoints_Patrol> s_botSetWaypointsPatrol(list, "botSetWaypoints_Patrol",
                                                                          c_patrolTypes, &console, orn2::Vec3());
ConsoleMethod<&AIConsole::botSetWaypoints_Patrol3d> s_botSetWaypointsPatrol3d(list, "botSetWaypoints_Patrol3d",
                                                                              c_patrolTypes, &console, orn2::Vec3());
ConsoleMethod<&AIConsole::botMoveTo> s_botMoveTo(list, "botMoveTo", c_moveToTypes, &console);
ConsoleMethod<&AIConsole::botFlyTo> s_botFlyTo(list, "botFlyTo", c_flyToTypes, &console);
ConsoleMethod<&AIMain::createSAI> s_createSAI(list, "createSAI", &AIMain::getInstance);
ConsoleProperty<&AIMain::isSaiEnabled, &AIMain::setSaiEnabled> s_saiEnable(list, "saiEnable", &AIMain::getInstance);
ConsoleProperty<&AIMain::getSaiMapXDimension, &AIMain::setSaiMapXDimension> s_saiMapXDimension(
    list, "saiMapXDimension", &AIMain::getInstance);
ConsoleProperty<&AIMain::getSaiMapYDimension, &AIMain::setSaiMapYDimension> s_saiMapYDimension(
    list, "saiMapYDimension", &AIMain::getInstance);
// Goes through the console, so it is found as soon as the console exists; createSAI above needs
// the AI main object.
ConsoleMethod<&AIConsole::addSAIStrategy> s_addSAIStrategy(list, "addSAIStrategy", &console);
ConsoleProperty<&AIMain::getRenderSide, &AIMain::setRenderSide> s_renderSide(list, "renderSide", &AIMain::getInstance);
ConsoleProperty<&AIMain::getSnoopBot, &AIMain::setSnoopBot> s_snoopBot(list, "snoopBot", &AIMain::getInstance);
ConsoleProperty<&AIMain::isValidateDataStructuresEnabled, &AIMain::setValidateDataStructuresEnabled>
    s_validateDataStructuresEnabled(list, "validateDataStructuresEnabled", &AIMain::getInstance);
ConsoleProperty<&AIMain::isShowBotUrgencies, &AIMain::setShowBotUrgencies> s_showBotUrgencies(
    list, "showBotUrgencies", &AIMain::getInstance);
ConsoleProperty<&AIMain::isShowBotSpawnCoord, &AIMain::setShowBotSpawnCoord> s_showBotSpawnCoord(
    list, "showBotSpawnCoord", &AIMain::getInstance);
ConsoleProperty<&AIMain::isShowStrategies, &AIMain::setShowStrategies> s_showStrategies(list, "showStrategies",
                                                                                        &AIMain::getInstance);
ConsoleProperty<&AIMain::isShowSAIStats, &AIMain::setShowSAIStats> s_showSAIStats(list, "showSAIStats",
                                                                                  &AIMain::getInstance);
ConsoleProperty<&AIMain::isShowBotStats, &AIMain::setShowBotStats> s_showBotStats(list, "showBotStats",
                                                                                  &AIMain::getInstance);
// This switch is a member of the bot manager, so its finder is bots(), although the show switches
// around it belong to the AI main object.
ConsoleProperty<&IBotManager::isShowBotSense, &IBotManager::setShowBotSense> s_showBotSense(list, "showBotSense",
                                                                                        &bots);
ConsoleProperty<&AIMain::isShowStrategicAreas, &AIMain::setShowStrategicAreas> s_showStrategicAreas(
    list, "showStrategicAreas", &AIMain::getInstance);
ConsoleMethod<&AIMain::showAll> s_showAll(list, "showAll", &AIMain::getInstance);
ConsoleMethod<&AIMain::showStrategic> s_showStrategic(list, "showStrategic", &AIMain::getInstance);
ConsoleMethod<&AIMain::showBot> s_showBot(list, "showBot", &AIMain::getInstance);
ConsoleMethod<&AIConsole::getRendCameraPosition> s_getRendCameraPosition(list, "getRendCameraPosition",
                                                                         c_cameraVector, &console);
ConsoleMethod<&AIConsole::getRendCameraRotation> s_getRendCameraRotation(list, "getRendCameraRotation",
                                                                         c_cameraVector, &console);
ConsoleProperty<&AIMain::isAttachCamera, &AIMain::setAttachCamera> s_attachCamera(list, "attachCamera",
                                                                                  &AIMain::getInstance);
ConsoleMethod<&AIMain::attachCameraCycle> s_attachCameraCycle(list, "attachCameraCycle", &AIMain::getInstance);
// Sits on the console and not on the path-finding set-up, so a script can reach it before
// "AI.init" has brought that service up.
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
// Values kept per index are a pair of methods and not one property, since the getter needs an
// argument too. The setter takes the index and the value, the getter the index alone; water depth,
// cut-off depth and brush follow the same pattern.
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
// As with the patrol commands, the numbers behind the finder belong to this registration, because
// the member pointer does not bring any along. Keep them in step with the declaration: -1 and -1
// here, 0 and 2 for addSearchMap.
ConsoleMethod<&AIConsole::addSearchType> s_addSearchType(list, "addSearchType", &console, -1, -1);
ConsoleMethod<&AIConsole::addSearchMap> s_addSearchMap(list, "addSearchMap", &console, 0, 2);
ConsoleMethod<&AIConsole::clearMaps> s_clearMaps(list, "clearMaps", &console);
ConsoleMethod<&AIConsole::createAllMaps> s_createAllMaps(list, "createAllMaps", &console);
ConsoleMethod<&AIConsole::createAllSearchMaps> s_createAllSearchMaps(list, "createAllSearchMaps", &console);
ConsoleMethod<&AIConsole::createAllSearchTypes> s_createAllSearchTypes(list, "createAllSearchTypes", &console);
// The forms for one vehicle name it by number and so need c_vehicle; the "All" forms above are
// registered without a type table.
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
// The queries are found through info() and not through bots(). That a query is found therefore
// does not tell that a bot manager exists.
ConsoleMethod<&BotInfo::getAllBots> s_getAllBots(list, "getAllBots", &info);
ConsoleMethod<&BotInfo::getBotPosition> s_getBotPosition(list, "getBotPosition", c_botVec3, &info);
ConsoleMethod<&BotInfo::getBotGoalPosition> s_getBotGoalPosition(list, "getBotGoalPosition", c_botVec3, &info);
ConsoleMethod<&BotInfo::getBotSide> s_getBotSide(list, "getBotSide", c_botId, &info);
ConsoleMethod<&BotInfo::getBotVitals> s_getBotVitals(list, "getBotVitals", c_botId, &info);
ConsoleMethod<&BotInfo::getBotVehicle> s_getBotVehicle(list, "getBotVehicle", c_botId, &info);
ConsoleMethod<&BotInfo::getBotKit> s_getBotKit(list, "getBotKit", c_botKit, &info);
ConsoleMethod<&BotInfo::getBotBehaviourList> s_getBotBehaviourList(list, "getBotBehaviourList", &info);
// Both arguments carry the same type text, so a swapped pair cannot be told from a right one by
// type.
ConsoleMethod<&BotInfo::getBehaviourInfo> s_getBehaviourInfo(list, "getBehaviourInfo", c_behaviourAndBot, &info);
ConsoleMethod<&BotInfo::getActiveBehaviour> s_getActiveBehaviour(list, "getActiveBehaviour", c_botId, &info);
ConsoleMethod<&BotInfo::getStrategyHeat> s_getStrategyHeat(list, "getStrategyHeat", c_heat, &info);
ConsoleMethod<&BotInfo::listSAIStrategies> s_listSAIStrategies(list, "listSAIStrategies", &info);
ConsoleMethod<&BotInfo::getActiveStrategy> s_getActiveStrategy(list, "getActiveStrategy", &info);
ConsoleMethod<&BotPlacements::addPlacement> s_addPlacement(list, "addPlacement", c_placement, &placements);
ConsoleMethod<&BotPlacements::spawnBot> s_spawnBot(list, "spawnBot", &placements);

}  // namespace
}  // namespace aicommands

}  // namespace kesk::vd::ai
