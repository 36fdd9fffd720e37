// Bots on the running server's AI sample level, set up as an administrator does it, in the start-up script:
// a bot made of a player the script creates, a placement spawned through the mod's spawn script, and the game's
// bot fill up to the level's most bots; seen by a joined test client, over the remote console and in the event
// log.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Game/GameEvents/GamePlayEvents.h"
#include "support/EventLogFiles.h"
#include "support/GameTestClient.h"
#include "support/ListedServerTest.h"
#include "support/RemoteConsoleWire.h"

namespace botstest {
namespace {

using namespace std::chrono_literals;

class BotsTest : public vdtest::ListedServerTest {
protected:
    void SetUp() override {
        ListedServerTest::SetUp();
        if (HasFatalFailure()) return;
        install.write("mods/vd2740/settings/maplist.con",
                      "game.addLevel ai_sample GPM_CQ vd2740\ngame.setCurrentLevel ai_sample GPM_CQ vd2740\n");
        addSettings("game.serverGameStartDelay 0\ngame.serverGameTime 30\ngame.serverEventLogging 1\n"
                    "game.serverEventLogCompression 0\n");
    }
    std::vector<std::string> aiPlayersTold(const Events& events) {
        std::vector<std::string> names;
        for (const auto& e : events)
            if (e->getType() == kesk::vd::GECreatePlayer) {
                const auto& created = static_cast<const kesk::vd::CreatePlayerEvent&>(*e);
                if (created.m_isAI) names.push_back(created.getName());
            }
        return names;
    }
};

// The script's answers go into settings the server writes back. The spawn script records its arguments the same
// way and adds the bot the placement asks for; the game's fill then adds bots until the records reach the level's
// eight.
TEST_F(BotsTest, TheAdministratorsScriptAddsAndPlacesBotsAndTheFillCompletesThem) {
    // Named from the root; files are found by their lower-case names.
    install.write("ai/spawnbot.con",
                  "echo v_arg1 , v_arg2 , v_arg3 , v_arg4 -> v_placement\n"
                  "echo v_arg5 , v_arg6 , v_arg7 , < v_arg8 > -> v_rest\n"
                  "game.serverPassword v_placement\n"
                  "game.serverReservedPassword v_rest\n"
                  "game.createUnspawnedAIPlayer v_arg1 v_arg5\n"
                  "AI.addUnspawnedBot v_arg1 v_arg5 default Agg\n");
    install.write(c_autoexec,
                  "aiSettings.createBehaviourModifiers Agg\n"
                  "game.createUnspawnedAIPlayer bob 1\n"
                  "AI.addUnspawnedBot bob 1 default Agg -> v_added\n"
                  "AI.getAllBots -> v_bots\n"
                  "AI.addPlacement P1 10.5/0/-3 0/90/0 A4 2 A7\n"
                  "AI.spawnBot 2 -> v_first\n"
                  "AI.spawnBot 2 -> v_second\n"
                  "AI.getBotCount -> v_count\n"
                  "echo v_added , v_first , v_second , v_count , < v_bots > -> v_answers\n"
                  "game.serverName v_answers\n"
                  "game.saveServerSettings\n");
    // On a terminal, where the host types "quit".
    // On a terminal, where the host types "quit".
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    ASSERT_NO_FATAL_FAILURE(awaitListing());
    const std::string saved = install.read(c_settings);
    // The bot's index, the first spawn's answer, the second's, the bot count and the list (its line end cut).
    EXPECT_NE(saved.find("game.serverName \"0,1,0,2,<0 bob>\"\n"), std::string::npos) << saved << server.out();
    EXPECT_NE(saved.find("game.serverPassword \"P1,10.5/0/-3,0/90/0,A4\"\n"), std::string::npos) << saved;
    // The side, the bot count before the run, the placement's seventh text and the empty eighth.
    EXPECT_NE(saved.find("game.serverReservedPassword \"2,1,A7,<>\"\n"), std::string::npos) << saved;

    // The fill's bot players, like the script's, are told to every client that joins.
    std::string players;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline && server.running()) {
        players = allLines("game.listPlayers");
        if (occurrencesIn(players, " is an AI bot.") >= 8) break;
        std::this_thread::sleep_for(250ms);
    }
    EXPECT_EQ(occurrencesIn(players, " is an AI bot."), 8u) << players << server.out();
    // The spawn script left its first texts as the game's password.
    vdtest::GameTestClient client;
    Events received;
    vdtest::NetTestClient::ConnectRequest withPassword;
    withPassword.password = "P1,10.5/0/-3,0/90/0,A4";
    vdtest::GameTestClient::JoinRequest request;
    request.name = "Watcher";
    ASSERT_TRUE(client.open(gamePort));
    ASSERT_EQ(client.connect(withPassword), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.out();
    ASSERT_TRUE(client.join(request, received)) << server.out();
    const std::vector<std::string> bots = aiPlayersTold(received);
    EXPECT_EQ(bots.size(), 8u);
    EXPECT_NE(std::find(bots.begin(), bots.end(), "bob"), bots.end());
    EXPECT_EQ(std::find(bots.begin(), bots.end(), "P1"), bots.end()) << "the placed bot took a name of its team";
    // The records stopped the fill, many ticks on: it would otherwise fill every free place.
    EXPECT_EQ(occurrencesIn(allLines("game.listPlayers"), " is an AI bot."), 8u);

    client.transport().sendDisconnect(0);
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(60s)) << server.out();
    EXPECT_EQ(server.out().find("LeakSanitizer"), std::string::npos) << server.out();
    std::ifstream logFile(vdtest::eventLogOf(install.root()));
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    // The round's log opens with the server's name, which holds the script's answers; of the players only the
    // human was created through a connection.
    EXPECT_NE(log.find("<vd:setting name=\"server name\">0,1,0,2,&lt;0 bob&gt;</vd:setting>"), std::string::npos)
        << log;
    EXPECT_EQ(occurrencesIn(log, "<vd:event name=\"createPlayer\""), 1u) << log;
}

// The spawn script reads a placement's position and rotation as printf's general notation, six significant digits:
// large and small numbers alike, as the console writes vectors.
TEST_F(BotsTest, ThePlacementsNumbersReachTheSpawnScriptInGeneralNotation) {
    install.write("ai/spawnbot.con", "echo v_arg2 , v_arg3 -> v_where\ngame.serverPassword v_where\n");
    install.write(c_autoexec,
                  "AI.addPlacement P 1000000/0.5/-3 0/12345678/0.000125 a 1 b\n"
                  "AI.spawnBot 1\n"
                  "game.saveServerSettings\n");
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    ASSERT_NO_FATAL_FAILURE(awaitListing());
    const std::string saved = install.read(c_settings);
    EXPECT_NE(saved.find("game.serverPassword \"1e+06/0.5/-3,0/1.23457e+07/0.000125\"\n"), std::string::npos)
        << saved << server.out();
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(60s)) << server.out();
}

// The bot fill is the running game server's to switch off: the server settings script runs before there is one,
// so its "game.autoSpawnBots 0" is refused and changes nothing (the text log says where it belongs), while the
// administrator's start-up script, run once the level is loaded and before the first frame, turns the fill off for
// good. Many ticks on, a client that joins is told of no bot.
TEST_F(BotsTest, TheAdministratorsScriptTurnsTheBotFillOff) {
    addSettings("game.autoSpawnBots 0\n");
    install.write(c_autoexec,
                  "game.autoSpawnBots -> v_before\n"
                  "game.autoSpawnBots 0\n"
                  "game.autoSpawnBots -> v_after\n"
                  "echo v_before , v_after -> v_flags\n"
                  "game.serverName v_flags\n"
                  "game.saveServerSettings\n");
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    ASSERT_NO_FATAL_FAILURE(awaitListing());
    EXPECT_NE(install.read(c_settings).find("game.serverName \"1,0\"\n"), std::string::npos)
        << install.read(c_settings) << server.out();
    const std::string log = install.read("mods/vd2740/logs/vdlog_local.log");
    EXPECT_NE(log.find("game.autoSpawnBots in mods/VD2740/Settings/ServerSettings.con cannot act before the game "
                       "server runs: it belongs in settings/serverautoexec.con\n"),
              std::string::npos)
        << log;
    vdtest::GameTestClient client;
    Events received;
    ASSERT_GE(join(client, "Watcher", 1, received), 0) << server.out();
    EXPECT_TRUE(aiPlayersTold(received).empty());
    EXPECT_EQ(occurrencesIn(allLines("game.listPlayers"), " is an AI bot."), 0u);
    client.transport().sendDisconnect(0);
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(60s)) << server.out();
}

// A bot's player that the administrator's script gives a spawn group ("Player.spawnGroup" on the player it has
// just made) is spawned at that group by the round's spawn pass, as the game spawns any player: its soldier stands
// at its team's base, in the event log. A bot that dies waits for the strategic AI to choose its next group.
TEST_F(BotsTest, ABotWhosePlayerTheScriptGivesASpawnGroupSpawnsThere) {
    install.write(c_autoexec,
                  "aiSettings.createBehaviourModifiers Agg\n"
                  "game.createUnspawnedAIPlayer bob 1\n"
                  "Player.spawnGroup 1\n"
                  "AI.addUnspawnedBot bob 1 default Agg\n"
                  "game.createUnspawnedAIPlayer tom 2\n"
                  "AI.addUnspawnedBot tom 2 default Agg\n");
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    ASSERT_NO_FATAL_FAILURE(awaitListing());
    std::string players;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline && server.running()) {
        players = allLines("game.listPlayers");
        if (players.find(" - tom ") != std::string::npos) break;
        std::this_thread::sleep_for(250ms);
    }
    // The game's fill adds its own bots too, without a group of their own.
    ASSERT_NE(players.find(" - tom "), std::string::npos) << players << server.out();
    const size_t bobAt = players.find(" - bob");
    ASSERT_NE(bobAt, std::string::npos) << players;
    const std::string bobId = players.substr(players.rfind("Id:", bobAt) + 3, bobAt - players.rfind("Id:", bobAt) - 3);
    // The spawn pass runs every third tick of the playing round.
    const std::string spawn = "<vd:event name=\"spawnEvent\"";
    const auto logged = [&] {
        const std::filesystem::path file = vdtest::eventLogOf(install.root());
        return !file.empty() && vdtest::fileBytes(file).find(spawn) != std::string::npos;
    };
    const auto spawnDeadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < spawnDeadline && server.running() && !logged())
        std::this_thread::sleep_for(100ms);
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(60s)) << server.out() << server.err();
    EXPECT_EQ(server.out().find("LeakSanitizer"), std::string::npos) << server.out();
    const std::string log = vdtest::fileBytes(vdtest::eventLogOf(install.root()));
    // The other bots spawn at the groups their side's strategic AI chooses; bob spawns once, at the script's.
    const std::string bobParam = "<vd:param type=\"int\" name=\"player_id\">" + bobId + "</vd:param>";
    std::vector<std::string> bobSpawns;
    for (size_t at = log.find(spawn); at != std::string::npos; at = log.find(spawn, at + spawn.size())) {
        const std::string entry = log.substr(at, log.find("</vd:event>", at) - at);
        if (entry.find(bobParam) != std::string::npos) bobSpawns.push_back(entry);
    }
    ASSERT_EQ(bobSpawns.size(), 1u) << log << players;
    EXPECT_NE(bobSpawns.front().find("<vd:param type=\"int\" name=\"team\">1</vd:param>"), std::string::npos)
        << bobSpawns.front();
}

}  // namespace
}  // namespace botstest
