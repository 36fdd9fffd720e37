/*
 * Compares the access masks of the registered console commands with two hand-kept lists: the
 * module's table, and the commands known to lie beyond it. The table is first folded into a map
 * with lower-case keys, then six command lists are walked. A command found in the map has its mask
 * compared and its key noted; one that is not found is collected with its mask. The two
 * collections are compared at the end, so a command that was added, dropped or given another level
 * makes the test fail until the lists here say the same.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Engine/Core/StringUtils.h"
#include "Engine/Io/Console/ConsoleObject.h"
#include "Game/Players/VDPlayerCommands.h"
#include "VDMainNewRend/GameCommands.h"
#include "VDMainNewRend/GameSettings.h"
#include "VDMainNewRend/SetupCommands.h"
#include "VDMainNewRend/SetupModCommands.h"
#include "VDMainNewRend/SetupOperations.h"

// The access level of every command the main game module offers: end user (1: the remote console and the
// remote admin password reach it), full (2: scripts and the server's own console) and archived scripts only (4).
namespace kesk::vd::commandaccesstest {
namespace {

// One mask holds for the whole group, so giving a command another level means moving its name to a
// group with that mask. A category may have several groups: "Game" has three, with masks 1, 4 and
// 2.
struct AccessGroup {
    // Compared as a whole number, not bit by bit: a command registered with 3 would match neither
    // a group of 1 nor one of 2.
    int32_t mask;
    // The names keep their mixed spelling, such as "Debug.speak" beside
    // "debug.setDebugFreeCameraEnter"; case is folded when the map is built. The pointers refer to
    // string literals, which last as long as the program, so nothing here owns or frees them.
    std::vector<const char*> commands;
};

// The module's whole command table, by category in declaration order.
const std::vector<AccessGroup> c_accessTable = {
    // Category "Debug", access mask 2.
    {2,
     {"Debug.animationTweakingEnabled", "Debug.useFrustumGrid", "Debug.speak", "debug.setDebugFreeCameraEnter"}},
    // Category "Game", access mask 1.
    {1,
     {"game.sayAll", "game.listPlayers", "game.listMaps", "game.voteMap", "game.voteKickPlayer",
      "game.voteKickTeamPlayer", "game.TKForgive", "game.TKPunish", "game.changePlayerName",
      "game.dumpNetworkDebugStats", "game.debugCallbackDisabled", "game.useHud", "game.gameModeTest",
      "game.suicide", "game.setRemoteConsoleCurrentLine", "game.showPorts"}},
    // Category "Game", access mask 4.
    {4,
     {"game.viewDistance"}},
    // Category "Game", access mask 2.
    {2,
     {"Game.showVersion", "game.setBeforeSpawnCameraPosition", "game.joinServer", "game.hostServer",
      "game.continueCampaign", "game.continueSkirmish", "game.goToInterface", "game.addLevel", "game.addModPath",
      "game.settingsPath", "game.customGameName", "game.customGameVersion", "game.customGameUrl",
      "game.customGameInfo", "game.addModServerInfoIcon", "game.setRentAServerUrl", "game.dedicatedServer",
      "game.gameMode", "game.useMenu", "game.gameLevelPath", "game.team", "game.menuMain", "game.menuInGame",
      "game.menuMap", "game.aiPathfindingDebuggingActive", "game.aiSensingDebuggingActive", "game.worldBorderFog",
      "game.createBillboards", "game.gamePlayMode", "game.serverName", "game.serverDedicated",
      "game.serverGameTime", "game.serverMaxPlayers", "game.serverScoreLimit", "game.serverInternet",
      "game.serverNumberOfRounds", "game.serverSpawnTime", "game.serverSpawnDelay", "game.serverGameStartDelay",
      "game.serverGameRoundStartDelay", "game.serverSoldierFriendlyFire", "game.serverVehicleFriendlyFire",
      "game.serverTicketRatio", "game.serverAlliedTeamRatio", "game.serverAxisTeamRatio", "game.serverCoopAiSkill",
      "game.serverCoopCpu", "game.serverPassword", "game.serverReservedPassword", "game.serverNumReservedSlots",
      "game.setServerWelcomeMessage", "game.getServerWelcomeMessage", "game.serverAutoBalanceTeams",
      "game.serverNameTagDistance", "game.serverNameTagDistanceScope", "game.serverBandwidthChokeLimit",
      "game.serverMaxAllowedConnectionType", "game.serverAllowNoseCam", "game.serverFreeCamera",
      "game.serverExternalViews", "game.serverKickBack", "game.serverKickBackOnSplash",
      "game.serverSoldierFriendlyFireOnSplash", "game.serverVehicleFriendlyFireOnSplash", "game.serverIP",
      "game.serverPort", "game.serverHitIndication", "game.serverTKPunishMode", "game.serverCrossHairCenterPoint",
      "game.serverDeathCameraType", "game.serverContentCheck", "game.serverEventLogging",
      "game.serverEventLogCompression", "game.serverOfficialStatsReporting", "game.serverUnpureMods",
      "game.objectiveAttackerTicketsMod", "game.gameSpyLANPort", "game.gameSpyPort", "game.ASEPort",
      "game.saveServerSettings", "game.addLanguageRunTimeDirectory", "game.setNameTagDistance",
      "game.getNameTagDistance", "game.intensityScale", "game.mouseLook", "game.maxNrOfPlayers", "game.spawnPlayer",
      "game.killPlayer", "game.spawnTemplateName", "game.setTeamSkin", "game.setKit", "game.writePrecache",
      "game.getGameLevelPath", "game.setUseActiveCombatArea", "game.setActiveCombatArea", "game.createLocalPlayer",
      "game.createAIPlayer", "game.createUnspawnedAIPlayer", "game.restartVd2740exe", "game.setCampaignScores",
      "game.setCampaignDifficulty", "game.connectToServer", "game.reconnect", "game.startServer",
      "game.spawnObjectAt", "game.spawnObject", "game.getStatsGatheringEnabled", "game.setStatsGatheringEnabled",
      "game.setTicketLostPerMin", "game.setNumberOfTickets", "game.spawnPlayers", "game.damageForBeingOutSideWorld",
      "game.spawnWaves", "game.spawnDelay", "game.debugDamage", "game.forcePlayerToTeam", "game.setTeamRatio",
      "game.setNumberOfTicketPerPlayer", "game.setCurrentNumberOfTickets", "game.clearDebugLines", "game.drawDebug",
      "game.assultTeam", "game.setMaxNameTagDistance", "game.setGodMode", "game.setMinorVictory",
      "game.setMajorVictory", "Game.numDeltasPerBaseLine", "game.setCurrentLevel", "game.exitAtRestart",
      "game.restartServer", "game.setMissionNr", "game.addFirstNameOnTeam", "game.addSecondNameOnTeam",
      "game.getRandomNameForTeam", "game.randomNames", "game.autoSpawnBots", "game.materialToGiveDamage",
      "game.setTeam", "game.interpolationTime", "game.extrapolationTime", "game.showAIStats", "game.isAiLevel",
      "game.disconnect", "game.connectionType", "game.packetDropRatio", "game.showNetworkInfo",
      "Game.useAutoPingAdjust", "game.spawnAtCameraPosition", "Game.enableConFileCache", "game.autoBalanceTeam",
      "game.delayBeforeStartingGame", "game.roundDelayBeforeStartingGame", "game.soldierFFRatio",
      "game.vehicleFFRatio", "game.soldierFFRatioOnSplash", "game.vehicleFFRatioOnSplash", "game.kickBack",
      "game.kickBackOnSplash", "game.timeLimit", "game.scoreLimit", "game.restartMap", "game.runNextLevel",
      "game.setNextLevel", "game.timeBeforeRestartMap", "game.nrOfRounds", "game.setMinNrOfPlayers",
      "game.ticketRatio", "game.timeToNextWave", "game.spawnWaveTime"}},
    // Category "Admin", access mask 1.
    {1,
     {"admin.toggleGamePause", "admin.spawnDelayPenaltyForTK", "admin.nrOfTKToKick", "admin.banPlayerOnTKKick",
      "admin.TKPunishMode", "admin.getRemoteConsoleEnabled", "admin.enableRemoteConsole",
      "admin.disableRemoteConsole", "admin.enableConsoleInfoServer", "admin.disableConsoleInfoServer",
      "admin.maxAllowedConnectionType", "admin.enableRemoteAdmin", "admin.disableRemoteAdmin",
      "admin.voteMapMajority", "admin.voteKickPlayerMajority", "admin.voteKickTeamPlayerMajority",
      "admin.enableMapVote", "admin.enableKickPlayerVote", "admin.enableKickTeamPlayerVote", "admin.votingTime",
      "admin.kickPlayer", "admin.kickPlayerByName", "admin.banPlayer", "admin.changeMap",
      "admin.addAddressToBanList", "admin.removeAddressFromBanList", "admin.listBannedAddresses",
      "admin.clearBanList", "admin.banPlayerKey", "admin.addKeyToBanList", "admin.removeKeyFromBanList",
      "admin.listBannedKeys", "admin.tagPlayerId", "admin.bandwidthChokeLimit", "admin.allowNoseCam",
      "admin.externalViews", "admin.crossHairCenterPoint", "admin.setTicketRatio", "admin.autoBalanceTeam",
      "admin.delayBeforeStartingGame", "admin.roundDelayBeforeStartingGame", "admin.serverMessage",
      "admin.soldierFFRatio", "admin.vehicleFFRatio", "admin.soldierFFRatioOnSplash",
      "admin.vehicleFFRatioOnSplash", "admin.kickBack", "admin.kickBackOnSplash", "admin.timeLimit",
      "admin.scoreLimit", "admin.restartMap", "admin.runNextLevel", "admin.setNextLevel",
      "admin.timeBeforeRestartMap", "admin.setNrOfRounds", "admin.timeToNextWave", "admin.spawnWaveTime"}},
    // Category "Console", access mask 2.
    {2,
     {"console.engineSpeed", "console.worldsize", "console.debugOutputOnlyToFile"}},
    // Category "Player", access mask 2.
    {2,
     {"player.isAlive", "player.team", "player.spawnGroup", "player.kit", "player.vehicleHp", "player.debugStats"}},
    // Category "Menu", access mask 2.
    {2,
     {"menu.setIntroMoviePath", "menu.getIntroMoviePath"}},
};

// Commands the module registers beyond the table, each with its level: the list services' masters and key, and
// what each client may ask of the server, set by the start-up scripts or a full admin only.
const std::map<std::string, int32_t> c_beyondTheTable = {
    {"game.gamespymasterserver", orn2::c_fullAccess},      {"game.asemasterserver", orn2::c_fullAccess},
    {"game.asesecondarymasterserver", orn2::c_fullAccess}, {"game.asefallbackmasteraddress", orn2::c_fullAccess},
    {"game.gamespysecretkey", orn2::c_fullAccess},         {"game.clientchatrate", orn2::c_fullAccess},
    {"game.clientjointimeout", orn2::c_fullAccess},        {"game.clientmaxjoiningperaddress", orn2::c_fullAccess},
    {"game.clientradiorate", orn2::c_fullAccess},          {"game.clientrenamerate", orn2::c_fullAccess},
    {"game.clientteamchangerate", orn2::c_fullAccess},     {"game.clienttotaluploadquota", orn2::c_fullAccess},
    {"game.clientuploadquota", orn2::c_fullAccess},        {"game.clientvoterate", orn2::c_fullAccess},
    {"game.clientkitchangerate", orn2::c_fullAccess},      {"game.clientspawnrequestrate", orn2::c_fullAccess},
    {"game.clientsuiciderate", orn2::c_fullAccess},        {"game.clientuserate", orn2::c_fullAccess},
    {"game.clientseatchangerate", orn2::c_fullAccess},     {"game.clientkitpickuprate", orn2::c_fullAccess},
};

// Builds the key under which a registered command is looked up: object name, dot, method name, in
// lower case. "Game" and "showVersion" give "game.showversion". The keys of c_beyondTheTable are
// compared with this result without being folded themselves, so they have to be written in lower
// case; one capital letter there would make an entry that never matches.
std::string keyOf(const orn2::ConsoleObject& command) {
    return orn2::toLowerCase(std::string(command.getObjectName()) + "." + command.getMethodName());
}

// The check runs both ways: registered commands must be listed, and listed commands must be
// registered. Looking in one direction only would let a command vanish, or a new one appear,
// without notice.
TEST(CommandAccessTest, EveryCommandOfTheModuleHasTheLevelOfItsTable) {
    std::map<std::string, int32_t> table;
    // emplace leaves an existing entry alone and reports false, so a name listed twice fails here,
    // even if the two spellings differ only in case or the groups have different masks. The first
    // mask stays in the map and is the one used below.
    for (const AccessGroup& group : c_accessTable)
        for (const char* command : group.commands)
            EXPECT_TRUE(table.emplace(orn2::toLowerCase(command), group.mask).second) << "twice: " << command;
    // Guards the table itself. If a command were taken out of both the module and the table, the
    // other comparisons would still agree; only this count would tell. It has to be changed
    // together with the table.
    EXPECT_EQ(table.size(), 258u);

    // Only the lists named here are looked at, so a further list of commands must be added to this
    // array to be checked. The order matters only for a key outside the table that is registered
    // more than once.
    const orn2::ConsoleObjectList* lists[] = {&setupFrameCommands(), &gameSettingsCommands(), &setupModCommands(),
                                              &setupOperationCommands(), &vdPlayerCommands(), &gameCommands()};
    // A set, so a command registered twice counts once when sizes are compared at the end, while
    // its mask is still checked at both registrations.
    std::set<std::string> checked;
    // Unlisted commands are gathered first and compared in one go, so a failure shows the whole
    // difference and not just the first stray name.
    std::map<std::string, int32_t> beyond;
    for (const orn2::ConsoleObjectList* list : lists) {
        for (const orn2::ConsoleObject* command : *list) {
            const std::string key = keyOf(*command);
            const auto listed = table.find(key);
            // For example, "game.sayall" is found with mask 1 and goes on to the comparison, while
            // "game.gamespymasterserver" is not in the table and is set aside with its mask.
            if (listed == table.end()) {
                // If the same key comes up again, the later mask replaces the earlier one, and the
                // last is what gets compared.
                beyond[key] = command->getAccessMask();
                // The lookup gave end() here, which must not be dereferenced by the comparison
                // below.
                continue;
            }
            // EXPECT lets the loop go on, so one run names each listed command whose level is
            // wrong.
            EXPECT_EQ(command->getAccessMask(), listed->second) << key;
            // Noted even when the mask was wrong, so a wrong level is not also counted as a
            // missing command.
            checked.insert(key);
        }
    }
    // Map equality needs the same keys with the same masks on both sides. An unlisted new command
    // adds an entry to beyond, a dropped one leaves an entry too few, and a changed level differs
    // in its value.
    EXPECT_EQ(beyond, c_beyondTheTable);
    // Every command of the table is registered.
    EXPECT_EQ(checked.size(), table.size());
}

}  // namespace
}  // namespace kesk::vd::commandaccesstest
