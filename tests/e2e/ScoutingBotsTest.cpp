// Scouting bots on the running server: the AI sample level gives its soldiers the scout behaviour beside idle, with
// the interpreter kinds its plan runs (the parallel block, the scout mark, the look by the mouse law and the sense
// statement), and weighs idle below it. A bot added on foot and left alone looks around: a client of its team sees
// its soldier's heading take four directions 45 degrees or more apart within 30 s while it stays in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/Vec3.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "support/BotSoldiers.h"
#include "support/EventLogFiles.h"
#include "support/GameTestClient.h"
#include "support/ListedServerTest.h"
#include "support/SampleLevelStates.h"
#include "support/SampleVehicles.h"

namespace scoutingbotstest {
namespace {

using namespace std::chrono_literals;
namespace world = kesk::orn2::world;

constexpr float c_pi = 3.14159265f;

class ScoutingBotsTest : public vdtest::ListedServerTest {
protected:
    // The newest state of the client's replica of the soldier; null before its first.
    static const world::VDSoldierRecord* newest(vdtest::GameTestClient& client, uint16_t id) {
        auto* soldier = dynamic_cast<world::VDSoldierNetworkable*>(client.ghostOf(id));
        if (!soldier || soldier->getRingCount() == 0) return nullptr;
        return soldier->getRingEntry(soldier->getNewestIndex());
    }
    // The ground heading of the rotation's forward axis, in radians.
    static float heading(const kesk::orn2::Quat& q) {
        const float fx = 2.0f * (q.x * q.z + q.w * q.y);
        const float fz = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
        return std::atan2(fx, fz);
    }
    static float apart(float a, float b) {
        const float d = std::fabs(std::remainder(a - b, 2.0f * c_pi));
        return d;
    }
};

TEST_F(ScoutingBotsTest, ABotLeftAloneOnFootTurnsItsViewThroughTheSectors) {
    install.write("mods/vd2740/settings/maplist.con",
                  "game.addLevel ai_sample GPM_CQ vd2740\ngame.setCurrentLevel ai_sample GPM_CQ vd2740\n");
    addSettings("game.serverGameStartDelay 0\n");
    // The level's base vehicles are off: a bot on foot beside one would take it rather than look around.
    install.write(c_autoexec,
                  std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
                  "game.autoSpawnBots 0\n"
                  "AI.saiEnable 0\n"
                  "game.setKit 1 KTAssault sample_assault\n"
                  "game.createAIPlayer Scout 1 KTAssault 200/40/200\nPlayer.spawnGroup 1\n"
                  "AI.addUnspawnedBot Scout 1 default Basic\n");
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    ASSERT_NO_FATAL_FAILURE(awaitListing());

    vdtest::SampleLevelStates states;
    vdtest::GameTestClient client;
    Events heard;
    vdtest::GameTestClient::JoinRequest request;
    request.name = "Watcher";
    request.team = 1;
    ASSERT_GE(join(client, request, heard), 0) << server.out();
    uint16_t soldier = 0;
    ASSERT_TRUE(client.runUntil(
        [&] {
            client.takeEvents(heard);
            soldier = vdtest::soldierOfBot(heard, "Scout");
            return soldier != 0;
        },
        20s))
        << server.out();
    ASSERT_EQ(client.holdGhostOfClass(soldier, world::VDSoldierNetworkableTraits::c_classId, true), soldier);
    ASSERT_TRUE(client.runUntil([&] { return newest(client, soldier) != nullptr; }, 10s)) << server.out();
    // Down on the ground first.
    client.runUntil([] { return false; }, 2s);
    const kesk::orn2::Vec3 landed = newest(client, soldier)->position;

    std::vector<float> headings;
    float drift = 0.0f;
    client.runUntil(
        [&] {
            const world::VDSoldierRecord* state = newest(client, soldier);
            if (!state) return false;
            drift = std::max(drift, std::hypot(state->position.x - landed.x, state->position.z - landed.z));
            const float h = heading(state->rotation);
            if (std::all_of(headings.begin(), headings.end(), [&](float seen) { return apart(seen, h) >= c_pi / 4; }))
                headings.push_back(h);
            return headings.size() >= 4;
        },
        30s);
    EXPECT_GE(headings.size(), 4u) << server.out();
    EXPECT_LT(drift, 1.0f) << "the scout stays where it stands";
    EXPECT_FALSE(client.readFailed());
    client.transport().sendDisconnect(0);
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(60s)) << server.out();
    EXPECT_EQ(server.out().find("LeakSanitizer"), std::string::npos) << server.out();
}

}  // namespace
}  // namespace scoutingbotstest
