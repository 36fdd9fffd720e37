#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/World/Networkable/FreeCameraNetworkable.h"
#include "Engine/World/Networkable/SimpleObjectNetworkable.h"
#include "Engine/World/ScoreManager.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/LookoutReplica.h"
#include "support/NetTestClient.h"
#include "support/ReplicaControlPoint.h"

// The replicated world of the sample level as a client that joins holds it: the level's own objects, the score
// manager and the client's spectator camera, each decoded into the networkable of its class.
namespace levelghoststest {
namespace {

using namespace std::chrono_literals;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
using kesk::orn2::Vec3;
using kesk::orn2::world::NetworkableBase;

// The sample level's static objects place its two replicating crates here, in this order.
const Vec3 c_cratePlacements[] = {Vec3(480, 34.7f, 500), Vec3(520, 34.4f, 500)};

uint32_t ringCountOf(kesk::orn2::world::INetworkable* networkable) {
    return networkable ? static_cast<NetworkableBase*>(networkable)->getRingCount() : 0;
}

class LevelGhostsTest : public vdtest::HostedServerTest {};

// The client decodes the crates where the level placed them, under the ids the level's order gives them after the
// score manager's, and the score manager's state; its own camera is its control object, and the server's events
// keep reaching it after that.
TEST_F(LevelGhostsTest, AJoinedClientHoldsTheLevelsObjectsTheScoresAndItsCamera) {
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());

    vdtest::GameTestClient client;
    ASSERT_TRUE(client.open(gamePort));
    ASSERT_EQ(client.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.err();
    vdtest::GameTestClient::JoinRequest request;
    for (size_t i = 0; i < std::size(c_cratePlacements); ++i)
        request.levelGhosts.push_back(kesk::orn2::world::SimpleObjectNetworkableTraits::c_classId);
    Events received;
    ASSERT_TRUE(client.join(request, received)) << server.err();

    uint16_t scoreId = 0;
    uint16_t cameraId = 0;
    for (const auto& e : received) {
        if (e->getType() == kesk::vd::GEDatabaseComplete)
            scoreId = static_cast<const kesk::vd::DataBaseCompleteEvent&>(*e).m_scoreManagerId;
        if (e->getType() == kesk::vd::GECreatePlayer && !static_cast<const kesk::vd::CreatePlayerEvent&>(*e).m_remote)
            cameraId = static_cast<const kesk::vd::CreatePlayerEvent&>(*e).m_vehicleNetworkId;
    }
    ASSERT_NE(scoreId, 0) << "the score manager replicates";
    ASSERT_NE(cameraId, 0);
    const std::vector<uint16_t> crates = client.levelGhostIds();
    ASSERT_EQ(crates.size(), std::size(c_cratePlacements));
    EXPECT_GT(crates.front(), scoreId) << "the level's objects follow the managers";

    const auto allDecoded = [&] {
        for (uint16_t id : crates)
            if (ringCountOf(client.ghostOf(id)) == 0) return false;
        return ringCountOf(client.ghostOf(scoreId)) > 0 && client.ghosts().getControlNetworkId() == cameraId;
    };
    EXPECT_TRUE(client.runUntil(allDecoded, 10s)) << server.err();
    EXPECT_FALSE(client.readFailed()) << server.err();

    EXPECT_NE(dynamic_cast<kesk::orn2::world::ScoreManager*>(client.ghostOf(scoreId)), nullptr);
    EXPECT_NE(dynamic_cast<kesk::orn2::world::FreeCameraNetworkable*>(client.ghostOf(cameraId)), nullptr)
        << "the camera is held as the free camera it is";
    for (size_t i = 0; i < crates.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(dynamic_cast<kesk::orn2::world::SimpleObjectNetworkable*>(client.ghostOf(crates[i])), nullptr);
        kesk::orn2::world::IObject* crate = client.ghostObject(crates[i]);
        ASSERT_NE(crate, nullptr);
        const Vec3 at = crate->getTransform().row(3);
        EXPECT_NEAR(at.x, c_cratePlacements[i].x, 0.01f);
        EXPECT_NEAR(at.y, c_cratePlacements[i].y, 0.01f);
        EXPECT_NEAR(at.z, c_cratePlacements[i].z, 0.01f);
        EXPECT_NEAR(crate->getTransform().m[2][2], 1.0f, 1e-3f) << "placed unturned";
    }

    // The server's events still reach the client after its ghosts: a second client's player and camera, which it
    // then holds as the free camera its template makes.
    vdtest::GameTestClient second;
    ASSERT_TRUE(second.open(gamePort));
    ASSERT_EQ(second.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.err();
    second.setPump([&] { client.sendPacket(), client.poll(); });
    request.name = "second";
    Events theirs;
    ASSERT_TRUE(second.join(request, theirs)) << server.err();
    uint16_t secondCamera = 0;
    EXPECT_TRUE(client.runUntil(
        [&] {
            client.takeEvents(received);
            for (const auto& e : received)
                if (e->getType() == kesk::vd::GECreatePlayer) {
                    const auto& p = static_cast<const kesk::vd::CreatePlayerEvent&>(*e);
                    if (p.getName() == "second") secondCamera = p.m_vehicleNetworkId;
                }
            return secondCamera != 0;
        },
        10s))
        << server.err();
    EXPECT_NE(dynamic_cast<kesk::orn2::world::FreeCameraNetworkable*>(client.ghostOf(secondCamera)), nullptr);
    EXPECT_EQ(second.levelGhostIds(), crates) << "every client numbers the level alike";
    EXPECT_FALSE(client.readFailed());
    EXPECT_EQ(client.transport().countOfType(vdtest::NetTestClient::c_disconnect), 0u) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

// The level as it ships tells a joined client who holds each of its control points: after its crates, lookout and
// signpost, the bases' points show teams 1 and 2, held, and the middle one no owner, not held.
TEST_F(LevelGhostsTest, AJoinedClientIsToldWhoHoldsEachControlPoint) {
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());

    vdtest::LookoutReplica lookout;
    std::vector<vdtest::ReplicaControlPoint*> points;
    vdtest::GameTestClient::JoinRequest request;
    request.levelGhosts.push_back(kesk::orn2::world::SimpleObjectNetworkableTraits::c_classId);
    request.levelGhosts.push_back(kesk::orn2::world::SimpleObjectNetworkableTraits::c_classId);
    request.levelGhosts.push_back(vdtest::GameTestClient::LevelGhost([&] { return lookout.make(); }));
    request.levelGhosts.push_back(kesk::orn2::world::SimpleObjectNetworkableTraits::c_classId);
    for (int i = 0; i < 3; ++i) request.levelGhosts.push_back(vdtest::replicaPointGhost(points));
    vdtest::GameTestClient client;
    Events received;
    ASSERT_GE(join(client, request, received), 0) << server.err();
    ASSERT_EQ(points.size(), 3u);
    for (size_t i = 4; i < client.levelGhostIds().size(); ++i) EXPECT_NE(client.levelGhostIds()[i], 0) << i;
    const auto told = [&] {
        return points[0]->team == 1 && points[0]->held && points[1]->team == 2 && points[1]->held &&
               points[2]->team == 0 && !points[2]->held;
    };
    EXPECT_TRUE(client.runUntil(told, 10s))
        << "the points show teams " << points[0]->team << ", " << points[1]->team << " and " << points[2]->team
        << "\n" << server.err();
    EXPECT_FALSE(client.readFailed()) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

}  // namespace
}  // namespace levelghoststest
