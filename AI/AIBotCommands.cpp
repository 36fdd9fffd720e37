// The "AI" object's bot commands: counts, the switch that draws the bots' sight lines, adding bots for existing
// players, deactivating, updating and killing them, orders and waypoints for one bot, the bot queries, and the
// placements with their spawn. Each is found only while its target exists: the counts and the sight switch with
// the bot manager, "AI.deactivateBot" with the AI main object, the rest with the AI console, the queries
// from the AI's first start-up on, the placements always.
#include "AI/AIConsole.h"
#include "AI/AIMain.h"
#include "AI/BotInfo.h"
#include "AI/BotPlacements.h"
#include "AI/IBotManager.h"
#include "AI/Module.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"

namespace kesk::vd::ai {

namespace aibotcommands {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleMethod;
using orn2::ConsoleProperty;
using orn2::ConsoleTypes;

// Bound before the registrations below, since objects at namespace scope are built from top to
// bottom and each command takes this list in its constructor.
orn2::ConsoleObjectList& list = aiConsoleObjects();

// The commands receive the address of such a getter, not its result, so the global pointer is read
// when a command needs its target and may still be null while these objects are built.
AIConsole* console() { return aiConsole; }
IBotManager* bots() { return botManager; }
BotInfo* info() { return botInfo; }
// Gives the address of an object, not a pointer that may be null, which is why the placement
// commands have a target at all times.
BotPlacements* placements() { return &botPlacements; }

// In these tables the first entry names the result's type and the braces name the arguments' types
// by position; null stands where no name is given. A change to a bound method's parameters has to
// be carried over to its table.
constexpr ConsoleTypes c_counts{"orn2::uint", {}};
// Three unnamed arguments come first, then three positions. Both patrol commands share this table,
// so their parameter lists must keep the same layout.
constexpr ConsoleTypes c_patrolTypes{nullptr, {nullptr, nullptr, nullptr, "orn2::Pos3", "orn2::Pos3", "orn2::Pos3"}};
constexpr ConsoleTypes c_moveToTypes{nullptr, {nullptr, "orn2::Pos3", nullptr}};
// The position is the fifth argument here but the second in c_moveToTypes, so the two tables can't
// stand in for each other.
constexpr ConsoleTypes c_flyToTypes{nullptr, {nullptr, nullptr, nullptr, nullptr, "orn2::Pos3"}};
constexpr ConsoleTypes c_botId{nullptr, {"orn2::uint"}};
constexpr ConsoleTypes c_botVec3{"Vec3", {"orn2::uint"}};
constexpr ConsoleTypes c_botKit{"KitType", {"orn2::uint"}};
// Both arguments have the same type name, so the table gives no hint when a caller swaps them.
constexpr ConsoleTypes c_behaviourAndBot{nullptr, {"orn2::uint", "orn2::uint"}};
constexpr ConsoleTypes c_heat{"Vec2", {"orn2::uint", nullptr}};
// The second and third arguments are both vectors but carry different type names, a position and a
// plain vector.
constexpr ConsoleTypes c_placement{nullptr, {nullptr, "orn2::Pos3", "orn2::Vec3", nullptr, nullptr, nullptr}};

// Built before the commands that follow it, with full access for the whole "AI" category.
ConsoleCategory s_aiBots("AI", orn2::c_fullAccess);
// The method is fixed as a template argument, while the quoted string is the name used on the
// console. Renaming the C++ method therefore leaves the command's name as it was.
ConsoleMethod<&IBotManager::getBotCount> s_getBotCount(list, "getBotCount", c_counts, &bots);
ConsoleMethod<&IBotManager::getNumberOfActiveBots> s_getNumberOfActiveBots(list, "getNumberOfActiveBots", c_counts,
                                                                           &bots);
ConsoleMethod<&IBotManager::getNumberOfDeactivedBots> s_getNumberOfDeactivedBots(list, "getNumberOfDeactivedBots",
                                                                                 c_counts, &bots);
// One name covers reading and writing: the property pairs the getter with the setter on the same
// manager.
ConsoleProperty<&IBotManager::isShowBotSense, &IBotManager::setShowBotSense> s_showBotSense(list, "showBotSense",
                                                                                        &bots);
ConsoleMethod<&AIConsole::addBot> s_addBot(list, "addBot", &console);
ConsoleMethod<&AIConsole::addUnspawnedBot> s_addUnspawnedBot(list, "addUnspawnedBot", &console);
// The console name is shorter than the method's, and the target comes from AIMain::getInstance
// itself, not from one of the getters above.
ConsoleMethod<&AIMain::deactivateBotOfPlayer> s_deactivateBot(list, "deactivateBot", &AIMain::getInstance);
ConsoleMethod<&AIConsole::updateBot> s_updateBot(list, "updateBot", &console);
ConsoleMethod<&AIConsole::killBotId> s_killBotId(list, "killBotId", &console);
ConsoleMethod<&AIConsole::killBotName> s_killBotName(list, "killBotName", &console);
ConsoleMethod<&AIConsole::killAllBots> s_killAllBots(list, "killAllBots", &console);
ConsoleMethod<&AIConsole::botGiveOrder> s_botGiveOrder(list, "botGiveOrder", &console);
// The two patrol registrations are the only ones here that hand over a default-constructed vector
// after the target getter.
ConsoleMethod<&AIConsole::botSetWaypoints_Patrol> s_botSetWaypointsPatrol(list, "botSetWaypoints_Patrol",
                                                                          c_patrolTypes, &console, orn2::Vec3());
ConsoleMethod<&AIConsole::botSetWaypoints_Patrol3d> s_botSetWaypointsPatrol3d(list, "botSetWaypoints_Patrol3d",
                                                                              c_patrolTypes, &console, orn2::Vec3());
ConsoleMethod<&AIConsole::botMoveTo> s_botMoveTo(list, "botMoveTo", c_moveToTypes, &console);
ConsoleMethod<&AIConsole::botFlyTo> s_botFlyTo(list, "botFlyTo", c_flyToTypes, &console);

// From here to getActiveStrategy the target is the BotInfo object, so these queries depend on
// neither the console nor the bot manager being there.
ConsoleMethod<&BotInfo::getAllBots> s_getAllBots(list, "getAllBots", &info);
ConsoleMethod<&BotInfo::getBotPosition> s_getBotPosition(list, "getBotPosition", c_botVec3, &info);
ConsoleMethod<&BotInfo::getBotGoalPosition> s_getBotGoalPosition(list, "getBotGoalPosition", c_botVec3, &info);
ConsoleMethod<&BotInfo::getBotSide> s_getBotSide(list, "getBotSide", c_botId, &info);
ConsoleMethod<&BotInfo::getBotVitals> s_getBotVitals(list, "getBotVitals", c_botId, &info);
ConsoleMethod<&BotInfo::getBotVehicle> s_getBotVehicle(list, "getBotVehicle", c_botId, &info);
ConsoleMethod<&BotInfo::getBotKit> s_getBotKit(list, "getBotKit", c_botKit, &info);
ConsoleMethod<&BotInfo::getBotBehaviourList> s_getBotBehaviourList(list, "getBotBehaviourList", &info);
ConsoleMethod<&BotInfo::getBehaviourInfo> s_getBehaviourInfo(list, "getBehaviourInfo", c_behaviourAndBot, &info);
ConsoleMethod<&BotInfo::getActiveBehaviour> s_getActiveBehaviour(list, "getActiveBehaviour", c_botId, &info);
// Takes a bot number and one more argument, and gives a two-part vector, unlike the position
// queries with their "Vec3".
ConsoleMethod<&BotInfo::getStrategyHeat> s_getStrategyHeat(list, "getStrategyHeat", c_heat, &info);
ConsoleMethod<&BotInfo::listSAIStrategies> s_listSAIStrategies(list, "listSAIStrategies", &info);
ConsoleMethod<&BotInfo::getActiveStrategy> s_getActiveStrategy(list, "getActiveStrategy", &info);
// Placements are added and spawned through the same object, so spawnBot below works on what this
// command stored there.
ConsoleMethod<&BotPlacements::addPlacement> s_addPlacement(list, "addPlacement", c_placement, &placements);
ConsoleMethod<&BotPlacements::spawnBot> s_spawnBot(list, "spawnBot", &placements);

}  // namespace
}  // namespace aibotcommands

}  // namespace kesk::vd::ai
