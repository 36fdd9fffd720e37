/*
 * Binds console commands to the running program. Static objects at the end of the file put
 * themselves into one shared list while the program starts, and `registerGameCommands` later hands
 * that list to the console registry. Most commands carry a hook that looks up their target at the
 * time of the call and gives null while it does not exist; the others work on globals or static
 * functions and need no hook. Small adapter classes stand between the console and the game server
 * or set-up where a signature or an answer does not fit.
 */
#include "VDMainNewRend/GameCommands.h"

#include <cstdint>
#include <limits>
#include <string>

#include "Engine/Core/Vec3.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/World/AnimationTweaking.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/ObjectTreeSearch.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Ghosts/GhostManager.h"
#include "VDMainNewRend/GameRuleCommands.h"
#include "VDMainNewRend/ClientSettings.h"
#include "VDMainNewRend/ServerSettings.h"
#include "VDMainNewRend/Setup.h"

namespace kesk::vd {

// Set only through its setter command here, while the two flags below are bound to the console
// directly as fields.
bool useFrustumGrid = false;
bool enableConFileCache = true;
bool useAutoPingAdjust = true;

// A local static is built on the first call, so the list is ready for the first command object
// that adds itself, whatever the order in which source files are initialised. It also outlives the
// call, as the commands and the registry share it by reference.
orn2::ConsoleObjectList& gameCommands() {
    static orn2::ConsoleObjectList list;
    return list;
}

bool registerGameCommands() { return orn2::consoleRegistry.registerConsoleObjects(gameCommands()); }

// Makes the soldier of player 255 play a hand sign with the given text. It gives up silently when
// there is no set-up, no local player id, no such player or nothing that he controls. The last
// parameter is accepted but not used.
void debugSpeak(int32_t sign, const std::string& text, const std::string&) {
    if (!setup || setup->getClientSettings().getLocalPlayerIds().empty()) return;
    orn2::world::IPlayer* player = orn2::world::playerManager ? orn2::world::playerManager->getPlayer(255) : nullptr;
    orn2::world::IObject* vehicle = player ? player->getVehicle() : nullptr;
    if (!vehicle) return;
    // A player on foot controls the soldier object itself, so its own template has the soldier
    // class id. In any other case the soldier is looked for among the objects below the controlled
    // one.
    const bool onFoot = vehicle->m_template && vehicle->m_template->getClassId() == orn2::world::CID_VDSoldierTemplate;
    orn2::world::IObject* soldier =
        onFoot ? vehicle
               : orn2::world::findDescendantByClassId(vehicle->getFirstChild(), orn2::world::CID_VDSoldierTemplate,
                                                      std::numeric_limits<uint32_t>::max());
    // The search may find no soldier, for instance in a vehicle without one below it, so the sign
    // is played only when a game soldier comes back.
    if (orn2::world::IGameSoldier* signing = orn2::world::gameSoldierOf(soldier)) signing->playHandSign(sign, text);
}

namespace gamecommands {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleField;
using orn2::ConsoleMethod;
using orn2::ConsoleProperty;
using orn2::ConsoleTypes;

// The hooks: each command is found only while what it reaches exists.
Setup* currentSetup() { return setup; }
// The settings are a part of the set-up, so their address may be taken only after the set-up is
// known to exist.
ClientSettings* clientSettings() { return setup ? &setup->getClientSettings() : nullptr; }
// Gives the server as its base `Game`, which is the type that commands bound to `Game` members
// need.
Game* currentGame() { return runningGameServer(); }

// The votes belong to the server. Asking for them anew at each call keeps a command from holding a
// pointer into a server that has since been replaced.
Votes* runningVotes() {
    GameServer* server = runningGameServer();
    return server ? &server->getVotes() : nullptr;
}

// Works as `runningVotes` does, for the server's combat part.
Combat* runningCombat() {
    GameServer* server = runningGameServer();
    return server ? &server->getCombat() : nullptr;
}

orn2::io::NetworkManager* currentNetworkManager() { return orn2::io::networkManager; }

// The game's operations as the console calls them: answers the commands do not give are dropped, the local
// player stands for the machine's own, and the U32 teams of the name lists become the game's numbers (anything
// but 1 and 2 is ignored there).
class GameOperations {
public:
    // The object holds no state; it only gives the member commands something to be called on. Its
    // null answer without a server is what lets the methods below use `server()` unchecked, so
    // they must be reached through this hook.
    static GameOperations* active() {
        static GameOperations operations;
        return runningGameServer() ? &operations : nullptr;
    }
    // A player renames itself through its client's own request; the console's rename only answers.
    bool changePlayerName(const std::string&) { return true; }
    // The command takes no player id, so -1 is passed in its place.
    void suicide() { server()->suicide(-1); }
    void spawnPlayer(int32_t playerId) { server()->spawnPlayer(playerId); }
    void killPlayer(int32_t playerId) { server()->killPlayer(playerId); }
    void spawnTemplateName(int32_t playerId, const std::string& templateName) {
        server()->spawnTemplateName(playerId, templateName);
    }
    void setKit(int32_t team, KitType kit, const std::string& templateName) {
        server()->setKit(team, kit, templateName);
    }
    void createAIPlayer(const std::string& name, int32_t team, KitType kit, const orn2::Vec3& position) {
        server()->createAIPlayer(name, team, kit, position);
    }
    // The cast keeps 1 and 2 as they are, and a huge value turns negative: 4294967295 arrives as
    // -1 and is ignored like other unknown teams.
    void addFirstNameOnTeam(uint32_t team, const std::string& name) {
        server()->addFirstNameOnTeam(static_cast<int32_t>(team), name);
    }
    void addSecondNameOnTeam(uint32_t team, const std::string& name) {
        server()->addSecondNameOnTeam(static_cast<int32_t>(team), name);
    }
    // A name in use is one the player manager finds, in any letter case.
    std::string getRandomNameForTeam(uint32_t team) {
        // The lambda copies this pointer and tests it: without a player manager no name counts as
        // in use, so the first candidate tested is accepted.
        orn2::world::IPlayerManager* players = orn2::world::playerManager;
        return server()->getRandomNameForTeam(static_cast<int32_t>(team), [players](const std::string& name) {
            return players && players->findPlayerByName(name) != nullptr;
        });
    }
    void setTeam(int32_t team) { server()->setTeam(team); }

private:
    // Looked up on every call and not stored, since the one `GameOperations` object outlives any
    // single server.
    static GameServer* server() { return runningGameServer(); }
};

// The set-up's operations that answer what the commands do not give.
class SetupCalls {
public:
    // The same pattern as `GameOperations::active`: a null answer without a set-up is what allows
    // `reconnect` to use the pointer unchecked.
    static SetupCalls* active() {
        static SetupCalls operations;
        return setup ? &operations : nullptr;
    }
    void reconnect() { setup->reconnect(); }
};

// A free function around a global flag makes the command a method that takes the new value; it
// offers no way to read the flag back.
void setAnimationTweakingEnabled(bool on) { orn2::world::animationTweakingEnabled = on; }
void setUseFrustumGrid(bool on) { useFrustumGrid = on; }
// A client shows its version; the server has nothing to show it on.
void showVersion() {}
uint32_t getNumDeltasPerBaseLine() { return static_cast<uint32_t>(GhostManager::getNumDeltasPerBaseLine()); }
// Counts beyond the ghost manager's signed range would read as negative, a full state every time.
void setNumDeltasPerBaseLine(uint32_t count) {
    // The largest signed value is the cap: 12 passes unchanged, while 3000000000 becomes
    // 2147483647 where a plain cast would make it negative.
    const uint32_t most = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
    GhostManager::setNumDeltasPerBaseLine(static_cast<int32_t>(count < most ? count : most));
}

using G = GameServer;
using C = ClientSettings;
using Ops = GameOperations;

// Must stay above the command objects: statics in one source file are initialised from top to
// bottom, and each command below uses this reference in its constructor.
orn2::ConsoleObjectList& list = gameCommands();

// A command's own line does not name its category; only its place after a category object ties it
// to one. Moving a command past another category line would therefore change its group and access
// level.
ConsoleCategory s_debug("Debug", orn2::c_fullAccess);
ConsoleMethod<&setAnimationTweakingEnabled> s_animationTweakingEnabled(list, "animationTweakingEnabled");
ConsoleMethod<&setUseFrustumGrid> s_useFrustumGrid(list, "useFrustumGrid");
ConsoleMethod<&debugSpeak> s_speak(list, "speak");
ConsoleMethod<&Game::setDebugFreeCameraEnter> s_setDebugFreeCameraEnter(list, "setDebugFreeCameraEnter", &currentGame);

// "Game" is declared twice with different access. The commands from here to the next category are
// open to end users, so a new command belongs here only if an ordinary player may run it.
ConsoleCategory s_endUser("Game", orn2::c_endUserAccess);
ConsoleMethod<&Setup::sayAll> s_sayAll(list, "sayAll", &currentSetup);
ConsoleMethod<&Game::listMaps> s_listMaps(list, "listMaps", &currentGame);
ConsoleMethod<&Votes::voteMap> s_voteMap(list, "voteMap", &runningVotes);
ConsoleMethod<&Votes::voteKickPlayer> s_voteKickPlayer(list, "voteKickPlayer", &runningVotes);
ConsoleMethod<&Votes::voteKickTeamPlayer> s_voteKickTeamPlayer(list, "voteKickTeamPlayer", &runningVotes);
ConsoleMethod<&Combat::TKForgive> s_TKForgive(list, "TKForgive", &runningCombat);
ConsoleMethod<&Combat::TKPunish> s_TKPunish(list, "TKPunish", &runningCombat);
ConsoleMethod<&Ops::changePlayerName> s_changePlayerName(list, "changePlayerName", &Ops::active);
ConsoleProperty<&orn2::io::NetworkManager::getDumpNetworkDebugStats, &orn2::io::NetworkManager::setDumpNetworkDebugStats>
    s_dumpNetworkDebugStats(list, "dumpNetworkDebugStats", &currentNetworkManager);
ConsoleProperty<&C::getUseHud, &C::setUseHud> s_useHud(list, "useHud", &clientSettings);
// Rule commands name a `GameRules` member directly, and `GameRuleCommands::active` supplies the
// object at the time of the call.
RuleProperty<&GameRules::gameModeTest> s_gameModeTest(list, "gameModeTest", &GameRuleCommands::active);
ConsoleMethod<&Ops::suicide> s_suicide(list, "suicide", &Ops::active);

// Type names for the console, with the result's first and then the parameters' in order; a null
// entry names none. For `setKit(team, kit, templateName)` the second parameter is thus "KitType".
constexpr ConsoleTypes c_kitTypes{nullptr, {nullptr, "KitType"}};
// Follows `createAIPlayer(name, team, kit, position)`: the third entry belongs to the kit and the
// fourth to the position. A change in the parameter order must be made here too.
constexpr ConsoleTypes c_botTypes{nullptr, {nullptr, nullptr, "KitType", "kesk::orn2::Pos3"}};
constexpr ConsoleTypes c_teamAndName{nullptr, {"U32"}};
// Only the first entry is filled, which is the slot of the value itself, as the two time
// properties below need it.
constexpr ConsoleTypes c_u32{"U32"};

// From here on the "Game" commands need full access; these include the ones that spawn, kill,
// change kits and alter rules.
ConsoleCategory s_full("Game", orn2::c_fullAccess);
ConsoleMethod<&showVersion> s_showVersion(list, "showVersion");
ConsoleMethod<&C::joinServer> s_joinServer(list, "joinServer", &clientSettings);
ConsoleMethod<&Setup::hostServer> s_hostServer(list, "hostServer", &currentSetup);
ConsoleMethod<&C::continueCampaign> s_continueCampaign(list, "continueCampaign", &clientSettings);
ConsoleMethod<&C::setContinueSkirmish> s_continueSkirmish(list, "continueSkirmish", &clientSettings);
ConsoleMethod<&C::setInterfaceToOpen> s_goToInterface(list, "goToInterface", &clientSettings);
ConsoleProperty<&C::getTeam, &C::setTeam> s_team(list, "team", &clientSettings);
ConsoleProperty<&C::getMenuMain, &C::setMenuMain> s_menuMain(list, "menuMain", &clientSettings);
ConsoleProperty<&C::getMenuInGame, &C::setMenuInGame> s_menuInGame(list, "menuInGame", &clientSettings);
ConsoleProperty<&C::getMenuMap, &C::setMenuMap> s_menuMap(list, "menuMap", &clientSettings);
ConsoleMethod<&Ops::spawnPlayer> s_spawnPlayer(list, "spawnPlayer", &Ops::active);
ConsoleMethod<&Ops::killPlayer> s_killPlayer(list, "killPlayer", &Ops::active);
ConsoleMethod<&Ops::spawnTemplateName> s_spawnTemplateName(list, "spawnTemplateName", &Ops::active);
ConsoleMethod<&Game::setTeamSkin> s_setTeamSkin(list, "setTeamSkin", &currentGame);
ConsoleMethod<&Ops::setKit> s_setKit(list, "setKit", c_kitTypes, &Ops::active);
// Without a position the bot waits at the origin.
ConsoleMethod<&Ops::createAIPlayer> s_createAIPlayer(list, "createAIPlayer", c_botTypes, &Ops::active, orn2::Vec3());
ConsoleMethod<&SetupCalls::reconnect> s_reconnect(list, "reconnect", &SetupCalls::active);
RuleProperty<&GameRules::debugDamage> s_debugDamage(list, "debugDamage", &GameRuleCommands::active);
ConsoleMethod<&Combat::clearDebugLines> s_clearDebugLines(list, "clearDebugLines", &runningCombat);
RuleProperty<&GameRules::drawDebug> s_drawDebug(list, "drawDebug", &GameRuleCommands::active);
// Bound as a setter only, unlike the neighbouring rules, which are properties and can also be
// read.
RuleSetter<&GameRules::godMode> s_setGodMode(list, "setGodMode", &GameRuleCommands::active);
// Needs no hook because both functions reach static members of `GhostManager`, so the value can be
// set before a server runs.
ConsoleProperty<&getNumDeltasPerBaseLine, &setNumDeltasPerBaseLine> s_numDeltasPerBaseLine(list, "numDeltasPerBaseLine");
ConsoleMethod<&Ops::addFirstNameOnTeam> s_addFirstNameOnTeam(list, "addFirstNameOnTeam", c_teamAndName, &Ops::active);
ConsoleMethod<&Ops::addSecondNameOnTeam> s_addSecondNameOnTeam(list, "addSecondNameOnTeam", c_teamAndName,
                                                               &Ops::active);
// Shares the type list of the two commands above; its single parameter is the team, which matches
// the "U32" in the first place.
ConsoleMethod<&Ops::getRandomNameForTeam> s_getRandomNameForTeam(list, "getRandomNameForTeam", c_teamAndName,
                                                                 &Ops::active);
ConsoleProperty<&Game::getRandomNames, &Game::setRandomNames> s_randomNames(list, "randomNames", &currentGame);
RuleProperty<&GameRules::autoSpawnBots> s_autoSpawnBots(list, "autoSpawnBots", &GameRuleCommands::active);
ConsoleMethod<&Ops::setTeam> s_setTeam(list, "setTeam", &Ops::active);
ConsoleProperty<&orn2::io::NetworkManager::getInterpolationTime, &orn2::io::NetworkManager::setInterpolationTime>
    s_interpolationTime(list, "interpolationTime", c_u32, &currentNetworkManager);
ConsoleProperty<&orn2::io::NetworkManager::getExtrapolationTime, &orn2::io::NetworkManager::setExtrapolationTime>
    s_extrapolationTime(list, "extrapolationTime", c_u32, &currentNetworkManager);
ConsoleProperty<&C::getShowAIStats, &C::setShowAIStats> s_showAIStats(list, "showAIStats", &clientSettings);
// The hook is made from the server's getter for this part, so no separate lookup function like
// `runningVotes` is needed.
ConsoleProperty<&ConnectionBandwidth::getConnectionType, &ConnectionBandwidth::setConnectionType> s_connectionType(
    list, "connectionType", &runningPart<&GameServer::getConnectionBandwidth>);
ConsoleProperty<&NetworkFigures::getPacketDropRatio, &NetworkFigures::setPacketDropRatio> s_packetDropRatio(
    list, "packetDropRatio", &runningNetworkFigures);
// Binds the variable itself, with no getter or setter between. It is a global that exists for the
// whole run, so there is no hook either.
ConsoleField<&useAutoPingAdjust> s_useAutoPingAdjust(list, "useAutoPingAdjust");
ConsoleProperty<&Game::getSpawnAtCameraPosition, &Game::setSpawnAtCameraPosition> s_spawnAtCameraPosition(
    list, "spawnAtCameraPosition", &currentGame);
ConsoleField<&enableConFileCache> s_enableConFileCache(list, "enableConFileCache");

ConsoleCategory s_console("Console", orn2::c_fullAccess);
ConsoleProperty<&C::getDebugOutputOnlyToFile, &C::setDebugOutputOnlyToFile> s_debugOutputOnlyToFile(
    list, "debugOutputOnlyToFile", &clientSettings);

// The movie path has separate set and get commands, both on the set-up, where most other settings
// use one property for both directions.
ConsoleCategory s_menu("Menu", orn2::c_fullAccess);
ConsoleMethod<&Setup::setIntroMoviePath> s_setIntroMoviePath(list, "setIntroMoviePath", &currentSetup);
ConsoleMethod<&Setup::getIntroMoviePath> s_getIntroMoviePath(list, "getIntroMoviePath", &currentSetup);

}  // namespace
}  // namespace gamecommands

}  // namespace kesk::vd
