// Spawning on the sample level as a joined client sees it: the spawn at its team's group once the round plays, its
// soldier followed as its own object at one of the group's points, the suicide and its death, the spawn after the
// countdown, and a second client refused another team's group.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "Engine/Io/File/System.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/Players/VDPlayer.h"
#include "support/EventLogFiles.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/ListedServerTest.h"
#include "support/SpawnRequests.h"
#include "support/NetTestClient.h"
#include "support/SampleLevelStates.h"
#include "support/ServerProcess.h"

namespace spawningtest {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;

using vdtest::askToSpawn;
using vdtest::awaitScores;
using vdtest::c_scoreDeath;
using vdtest::c_scoreSpawned;
using vdtest::scoresOf;

class SpawningTest : public vdtest::ListedServerTest {
protected:
    void SetUp() override {
        ListedServerTest::SetUp();
        if (HasFatalFailure()) return;
        addSettings("game.serverEventLogging 1\ngame.serverEventLogCompression 0\ngame.serverGameStartDelay 0\n");
        // A player waits three seconds to spawn, not for the next wave.
        install.write(c_autoexec, "game.spawnWaves 0\ngame.spawnDelay 3\n");
    }
    // Where the client's replica of a soldier last put it; nothing before its first state.
    static bool soldierPosition(vdtest::GameTestClient& client, uint16_t id, kesk::orn2::Vec3& at) {
        auto* soldier = dynamic_cast<kesk::orn2::world::VDSoldierNetworkable*>(client.ghostOf(id));
        const kesk::orn2::world::VDSoldierRecord* newest =
            soldier ? soldier->getRingEntry(soldier->getNewestIndex()) : nullptr;
        if (!newest || soldier->getRingCount() == 0) return false;
        at = newest->position;
        return true;
    }
    // The client reads its soldier's state for a while: it appears on one of group 1's two points (200/38/200 and
    // 210/38/200), drops onto the ground below (near 36 there) and stays, within `drift` of its point across. Under
    // load the first state a client reads may already be some ticks old, so the point is the nearer of the two.
    static void expectAtGroupOne(vdtest::GameTestClient& client, uint16_t id, float drift = 0.05f) {
        kesk::orn2::Vec3 at;
        ASSERT_TRUE(client.runUntil([&] { return soldierPosition(client, id, at); }, 10s)) << "no state of " << id;
        const float x = std::fabs(at.x - 200.0f) < std::fabs(at.x - 210.0f) ? 200.0f : 210.0f;
        EXPECT_NEAR(at.x, x, drift);
        EXPECT_NEAR(at.z, 200.0f, drift);
        EXPECT_GT(at.y, 36.5f) << "at the point, not below the ground";
        float lowest = at.y;
        client.runUntil([&] { return soldierPosition(client, id, at), lowest = std::min(lowest, at.y), false; }, 2s);
        const kesk::orn2::Vec3 settled = at;
        client.runUntil([] { return false; }, 500ms);
        ASSERT_TRUE(soldierPosition(client, id, at));
        EXPECT_FALSE(client.readFailed()) << "every ghost part read while it follows its soldier";
        EXPECT_LT(at.y, 38.0f) << "it came down";
        EXPECT_GT(lowest, 35.8f) << "onto the ground, not through it";
        EXPECT_NEAR(at.y, settled.y, 0.01f) << "and stays";
        EXPECT_NEAR(at.x, x, drift);
        EXPECT_NEAR(at.z, 200.0f, drift);
    }
    // The network ids the client was told the player's own object is, in order.
    static std::vector<uint16_t> defaults(const Events& received, int32_t id) {
        std::vector<uint16_t> ids;
        for (const auto& e : received)
            if (e->getType() == kesk::vd::GESetDefaultVehicle) {
                const auto& set = static_cast<const kesk::vd::SetDefaultVehicleEvent&>(*e);
                if (set.m_playerId == id) ids.push_back(set.m_networkId);
            }
        return ids;
    }
};

TEST_F(SpawningTest, AClientSpawnsAtItsGroupDiesByItsOwnHandAndSpawnsAgain) {
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    awaitListing();
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;

    vdtest::GameTestClient client;
    Events heard;
    const int32_t id = join(client, "Spawner", 1, heard);
    ASSERT_GE(id, 0) << server.out();
    const size_t before = defaults(heard, id).size();
    askToSpawn(client, 1, 1);
    ASSERT_TRUE(awaitScores(client, heard, c_scoreSpawned, id, 1)) << server.out();
    const std::vector<uint16_t> owned = defaults(heard, id);
    ASSERT_EQ(owned.size(), before + 1) << "the soldier is its own object now";
    const uint16_t soldier = owned.back();
    EXPECT_NE(soldier, 0);
    // Its own soldier is the object the server's ghost parts lead with: the client holds it as it is told of it.
    EXPECT_EQ(client.ownSoldierId(), soldier);
    expectAtGroupOne(client, soldier);

    vdtest::sendNow(client, kesk::vd::SuicideEvent());
    ASSERT_TRUE(client.runUntil(
        [&] {
            client.takeEvents(heard);
            return scoresOf(heard, c_scoreDeath, id) == 1 && defaults(heard, id).size() == before + 2;
        },
        20s))
        << server.out();
    uint16_t camera = 0;
    for (const auto& e : heard)
        if (e->getType() == kesk::vd::GECreatePlayer) {
            const auto& created = static_cast<const kesk::vd::CreatePlayerEvent&>(*e);
            if (created.m_playerId == id) camera = created.m_vehicleNetworkId;
        }
    EXPECT_NE(camera, 0);
    EXPECT_EQ(defaults(heard, id).back(), camera) << "back in its camera";
    bool exited = false;
    for (const auto& e : heard)
        exited = exited || (e->getType() == kesk::vd::GEExitVehicle &&
                            static_cast<const kesk::vd::ExitVehicleEvent&>(*e).m_playerId == id);
    EXPECT_TRUE(exited);

    askToSpawn(client, 1, 1);
    ASSERT_TRUE(awaitScores(client, heard, c_scoreSpawned, id, 2)) << "spawned again after the countdown\n"
                                                                   << server.out();
    EXPECT_NE(client.ownSoldierId(), soldier) << "a new soldier";
    // The first soldier's body still lies where it fell: a new soldier that drops onto it at the same point is
    // pushed off it a little, by how much depends on the ticks a loaded server drops.
    expectAtGroupOne(client, client.ownSoldierId(), 1.0f);

    // A client of team 2 asking for team 1's group is refused once its countdown is over, and its choice is
    // forgotten: its player's replicated group goes from 1 back to 0.
    vdtest::GameTestClient other;
    Events otherHeard;
    client.setPump({});
    other.setPump([&] { client.sendPacket(), client.poll(), client.takeEvents(heard); });
    const int32_t otherId = join(other, "Intruder", 2, otherHeard);
    ASSERT_GE(otherId, 0) << server.out();
    uint16_t playerGhost = 0;
    for (const auto& e : otherHeard)
        if (e->getType() == kesk::vd::GECreatePlayer) {
            const auto& created = static_cast<const kesk::vd::CreatePlayerEvent&>(*e);
            if (created.m_playerId == otherId) playerGhost = created.m_playerNetworkId;
        }
    ASSERT_NE(playerGhost, 0);
    auto replica = kesk::orn2::RefPtr<kesk::vd::VDPlayer>::adopt(new kesk::vd::VDPlayer());
    ASSERT_TRUE(replica->init(nullptr));
    ASSERT_TRUE(other.holdGhost(playerGhost, replica.get()));
    askToSpawn(other, 2, 1);
    const auto replicatedGroup = [&] { return replica->getNewestRecord().spawnGroup; };
    EXPECT_TRUE(other.runUntil([&] { return replicatedGroup() == 1; }, 10s)) << "chosen while its countdown runs";
    EXPECT_TRUE(other.runUntil([&] { return replicatedGroup() == 0; }, 10s)) << "forgotten at the refusal";
    other.takeEvents(otherHeard);
    EXPECT_EQ(scoresOf(otherHeard, c_scoreSpawned, otherId), 0u);

    client.transport().sendDisconnect(0);
    other.transport().sendDisconnect(0);
    other.setPump({});
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(30s)) << server.out();
    const fs::path log = vdtest::eventLogOf(install.root());
    ASSERT_FALSE(log.empty());
    const std::string text = vdtest::fileBytes(log);
    const std::string spawn = "<vd:event name=\"spawnEvent\"";
    const size_t first = text.find(spawn);
    ASSERT_NE(first, std::string::npos) << text;
    const std::string entry = text.substr(first, text.find("</vd:event>", first) - first);
    EXPECT_NE(entry.find("<vd:param type=\"int\" name=\"player_id\">" + std::to_string(id) + "</vd:param>"),
              std::string::npos)
        << entry;
    EXPECT_NE(entry.find("<vd:param type=\"int\" name=\"team\">1</vd:param>"), std::string::npos) << entry;
    EXPECT_NE(text.find(spawn, first + spawn.size()), std::string::npos) << "the second spawn is logged too";
}

// Under the shipped spawn waves (a window of 5 seconds every 25, a new player waiting for the next window after the
// one under way) a client that asks for its group spawns with a wave, not after the three seconds of the spawn delay
// alone, at one of the group's points.
TEST_F(SpawningTest, UnderTheShippedSpawnWavesAClientSpawnsWithTheNextWave) {
    install.write(c_autoexec, "");
    ASSERT_TRUE(server.start(install.root(), {}));
    awaitListing();
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;

    vdtest::GameTestClient client;
    Events heard;
    const int32_t id = join(client, "Waiter", 1, heard);
    ASSERT_GE(id, 0) << server.err();
    const auto joined = std::chrono::steady_clock::now();
    askToSpawn(client, 1, 1);
    ASSERT_TRUE(awaitScores(client, heard, c_scoreSpawned, id, 1, 40s)) << server.err();
    const auto waited = std::chrono::steady_clock::now() - joined;
    // The server's clock runs behind the wall's on a loaded machine, never ahead of it.
    EXPECT_GE(waited, 4s) << "spawned before any wave";
    expectAtGroupOne(client, client.ownSoldierId());
    EXPECT_TRUE(server.running()) << server.err();
}

// A quit while a client is still joined and its soldier stands: the player goes while its soldier still exists (its
// death reads it), so the process ends by itself, not by a fault, and the open round's event log is closed.
TEST_F(SpawningTest, AQuitWithASoldierStandingEndsCleanlyAndClosesTheEventLog) {
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    awaitListing();
    if (HasFatalFailure()) return;
    vdtest::GameTestClient client;
    Events heard;
    const int32_t id = join(client, "Stayer", 1, heard);
    ASSERT_GE(id, 0) << server.out();
    askToSpawn(client, 1, 1);
    ASSERT_TRUE(awaitScores(client, heard, c_scoreSpawned, id, 1)) << server.out();

    server.writeStdin("quit\r");
    ASSERT_TRUE(client.runUntil([&] { return server.waitExit(0ms); }, 30s)) << server.out();
    EXPECT_EQ(server.termSignal(), 0) << server.err();
    EXPECT_NE(server.exitCode(), -1) << "it ended by itself";
    const fs::path log = vdtest::eventLogOf(install.root());
    ASSERT_FALSE(log.empty());
    const int status = std::system(("xmllint --noout '" + log.string() + "' 2>&1").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << vdtest::fileBytes(log);
}

}  // namespace
}  // namespace spawningtest
