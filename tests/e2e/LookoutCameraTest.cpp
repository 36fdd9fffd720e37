#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/World/Networkable/RotationalBundleNetworkable.h"
#include "Engine/World/Networkable/SimpleObjectNetworkable.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/LookoutReplica.h"
#include "support/NetTestClient.h"

// The sample level's lookout: a mast whose view camera keeps turning by its template's continuous yaw. A client
// that joins holds the mast with its camera as the level makes them and sees the camera's yaw change from ghost to
// ghost through its rotational-bundle networkable.
namespace lookoutcameratest {
namespace {

using namespace std::chrono_literals;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
namespace world = kesk::orn2::world;

class LookoutCameraTest : public vdtest::HostedServerTest {};

TEST_F(LookoutCameraTest, AJoinedClientSeesTheLevelsCameraTurn) {
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());

    // Declared before the client, which destroys the replica with itself.
    vdtest::LookoutReplica lookout;
    vdtest::GameTestClient client;
    ASSERT_TRUE(client.open(gamePort));
    ASSERT_EQ(client.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.err();
    vdtest::GameTestClient::JoinRequest request;
    // The level's order: its two crates, then the lookout.
    request.levelGhosts.push_back(world::SimpleObjectNetworkableTraits::c_classId);
    request.levelGhosts.push_back(world::SimpleObjectNetworkableTraits::c_classId);
    request.levelGhosts.push_back(vdtest::GameTestClient::LevelGhost([&] { return lookout.make(); }));
    Events received;
    ASSERT_TRUE(client.join(request, received)) << server.err();
    ASSERT_EQ(client.levelGhostIds().size(), 3u);
    ASSERT_NE(client.levelGhostIds()[2], 0) << "the client holds the lookout";
    ASSERT_NE(lookout.turning, nullptr);

    // Each read of a ghost update takes the next entry of the camera's ring; the entry it has now may be the one
    // its replica started with.
    std::vector<float> yaws;
    uint32_t lastRead = lookout.turning->getNewestIndex();
    const auto sixReads = [&] {
        const uint32_t newest = lookout.turning->getNewestIndex();
        if (newest != lastRead) {
            lastRead = newest;
            yaws.push_back(lookout.turning->getRingEntry(newest)->rotation.x);
        }
        return yaws.size() >= 6;
    };
    EXPECT_TRUE(client.runUntil(sixReads, 10s)) << server.err();
    EXPECT_FALSE(client.readFailed()) << server.err();
    for (size_t i = 1; i < yaws.size(); ++i) {
        SCOPED_TRACE(i);
        // 45 degrees a second, across the seam at half a turn: a small step forward each time.
        const float step = std::remainder(yaws[i] - yaws[i - 1], 360.0f);
        EXPECT_GT(step, 0.0f) << yaws[i - 1] << " then " << yaws[i];
        EXPECT_LT(step, 30.0f) << yaws[i - 1] << " then " << yaws[i];
    }
    EXPECT_TRUE(server.running()) << server.err();
}

}  // namespace
}  // namespace lookoutcameratest
