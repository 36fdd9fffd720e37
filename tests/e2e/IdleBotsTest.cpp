// Idle bots on the running server's AI sample level: the level's AI script makes the soldiers' AI template, which
// the level's soldier template names, and configures idle as the soldiers' only behaviour, with the interpreter
// kinds its loop runs. A bot whose player the administrator's script gives a spawn group spawns there (the event
// log's spawn record) and takes up its soldier there: a joined client sees that soldier stand where it landed, and
// the server ends cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "Engine/Core/Vec3.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "support/BotSoldiers.h"
#include "support/EventLogFiles.h"
#include "support/GameTestClient.h"
#include "support/ListedServerTest.h"
#include "support/SampleLevelStates.h"
#include "support/SampleVehicles.h"

namespace idlebotstest {
namespace {

using namespace std::chrono_literals;
namespace world = kesk::orn2::world;

class IdleBotsTest : public vdtest::ListedServerTest {
protected:
    // Where the client's replica of a soldier last put it; nothing before its first state.
    static bool soldierPosition(vdtest::GameTestClient& client, uint16_t id, kesk::orn2::Vec3& at) {
        auto* soldier = dynamic_cast<world::VDSoldierNetworkable*>(client.ghostOf(id));
        const world::VDSoldierRecord* newest = soldier ? soldier->getRingEntry(soldier->getNewestIndex()) : nullptr;
        if (!newest || soldier->getRingCount() == 0) return false;
        at = newest->position;
        return true;
    }
};

TEST_F(IdleBotsTest, ABotSpawnedAtItsGroupTakesUpItsSoldierWithTheLevelsIdle) {
    install.write("mods/vd2740/settings/maplist.con",
                  "game.addLevel ai_sample GPM_CQ vd2740\ngame.setCurrentLevel ai_sample GPM_CQ vd2740\n");
    addSettings("game.serverGameStartDelay 0\ngame.serverEventLogging 1\ngame.serverEventLogCompression 0\n");
    // Before the bot spawns: its weights for idle and for the move to its waypoints are the level's set's, and it
    // has no behaviours yet. The level's base vehicles are off: a bot on foot beside one would walk to it.
    install.write(c_autoexec,
                  std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
                  "game.createUnspawnedAIPlayer bob 1\n"
                  "Player.spawnGroup 1\n"
                  "AI.addUnspawnedBot bob 1 default Basic\n"
                  "AI.getBehaviourInfo 0 0 -> v_info\n"
                  "aiSettings.getBehaviour 0 -> v_name\n"
                  "AI.getBehaviourInfo 1 0 -> v_moveInfo\n"
                  "aiSettings.getBehaviour 1 -> v_moveName\n"
                  "echo < v_info > , v_name , < v_moveInfo > , v_moveName -> v_answers\n"
                  "game.serverName v_answers\n"
                  "game.saveServerSettings\n");
    // On a terminal, where the host types "quit".
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    ASSERT_NO_FATAL_FAILURE(awaitListing());
    EXPECT_NE(install.read(c_settings).find("game.serverName \"<0 0.05>,Idle,<0 2>,MoveTo\"\n"), std::string::npos)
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

    // A client that joins now is told of the bot's soldier and follows it: once down on the ground it stays put.
    // It joins the bot's team, whose soldiers are in its scope wherever they stand (team 2's base lies some 870 m
    // off, beyond the view distance).
    // The soldier's replica reads its animation states by the sample level's state machine, which this one keeps.
    vdtest::SampleLevelStates states;
    vdtest::GameTestClient client;
    Events heard;
    vdtest::GameTestClient::JoinRequest request;
    request.name = "Watcher";
    request.team = 1;
    ASSERT_GE(join(client, request, heard), 0) << server.out();
    const uint16_t soldier = vdtest::soldierOfBot(heard, "bob");
    ASSERT_NE(soldier, 0) << "the bot's soldier is its player's own object";
    kesk::orn2::Vec3 at;
    // Held as the client makes a soldier it is told of: the bots' cameras come first among the run-time objects,
    // in an order the fill decides.
    ASSERT_EQ(client.holdGhostOfClass(soldier, world::VDSoldierNetworkableTraits::c_classId, true), soldier);
    ASSERT_TRUE(client.runUntil([&] { return soldierPosition(client, soldier, at); }, 10s)) << server.out();
    client.runUntil([] { return false; }, 2s);
    ASSERT_TRUE(soldierPosition(client, soldier, at));
    const kesk::orn2::Vec3 landed = at;
    // At one of group 1's two points, 200/38/200 and 210/38/200, down on the ground below.
    EXPECT_NEAR(landed.x, std::abs(landed.x - 200.0f) < std::abs(landed.x - 210.0f) ? 200.0f : 210.0f, 1.0f);
    EXPECT_NEAR(landed.z, 200.0f, 1.0f);
    EXPECT_LT(landed.y, 38.0f);
    float drift = 0.0f;
    client.runUntil(
        [&] {
            if (soldierPosition(client, soldier, at))
                drift = std::max({drift, std::abs(at.x - landed.x), std::abs(at.y - landed.y),
                                  std::abs(at.z - landed.z)});
            return false;
        },
        10s);
    EXPECT_LT(drift, 0.05f) << "the idle bot's soldier stands still";
    EXPECT_FALSE(client.readFailed());
    client.transport().sendDisconnect(0);

    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(60s)) << server.out();
    EXPECT_EQ(server.exitCode(), 1) << server.out();
    EXPECT_EQ(server.out().find("LeakSanitizer"), std::string::npos) << server.out();
}

}  // namespace
}  // namespace idlebotstest
