// Idle bots on the running server's AI sample level: the level's AI script makes the soldiers' AI template, which
// the level's soldier template names, and configures idle as the soldiers' only behaviour, with the interpreter
// kinds its loop runs. A bot whose player the administrator's script gives a spawn group spawns there (the event
// log's spawn record) and takes up its soldier there, and the server ends cleanly.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/EventLogFiles.h"
#include "support/ListedServerTest.h"

namespace idlebotstest {
namespace {

using namespace std::chrono_literals;

class IdleBotsTest : public vdtest::ListedServerTest {};

TEST_F(IdleBotsTest, ABotSpawnedAtItsGroupTakesUpItsSoldierWithTheLevelsIdle) {
    install.write("mods/vd2740/settings/maplist.con",
                  "game.addLevel ai_sample GPM_CQ vd2740\ngame.setCurrentLevel ai_sample GPM_CQ vd2740\n");
    addSettings("game.serverGameStartDelay 0\ngame.serverEventLogging 1\ngame.serverEventLogCompression 0\n");
    // Before the bot spawns: its weight for idle is the level's set's, and it has no behaviours yet.
    install.write(c_autoexec,
                  "game.createUnspawnedAIPlayer bob 1\n"
                  "Player.spawnGroup 1\n"
                  "AI.addUnspawnedBot bob 1 default Basic\n"
                  "AI.getBehaviourInfo 0 0 -> v_info\n"
                  "aiSettings.getBehaviour 0 -> v_name\n"
                  "echo < v_info > , v_name -> v_answers\n"
                  "game.serverName v_answers\n"
                  "game.saveServerSettings\n");
    // On a terminal, where the host types "quit".
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    ASSERT_NO_FATAL_FAILURE(awaitListing());
    EXPECT_NE(install.read(c_settings).find("game.serverName \"<0 1>,Idle\"\n"), std::string::npos)
        << install.read(c_settings);

    const std::string spawn = "<vd:event name=\"spawnEvent\"";
    const auto logged = [&] {
        const std::filesystem::path file = vdtest::eventLogOf(install.root());
        return !file.empty() && vdtest::fileBytes(file).find(spawn) != std::string::npos;
    };
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline && server.running() && !logged())
        std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(logged()) << server.out();
    // A few seconds of the bot idling in its soldier.
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(server.running());

    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(60s)) << server.out();
    EXPECT_EQ(server.exitCode(), 1) << server.out();
    EXPECT_EQ(server.out().find("LeakSanitizer"), std::string::npos) << server.out();
}

}  // namespace
}  // namespace idlebotstest
