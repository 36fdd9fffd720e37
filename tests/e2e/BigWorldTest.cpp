#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Networkable/SimpleObjectNetworkable.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/SampleVehicles.h"

// The sample level with many objects made while it runs: a client that joins is told of every one of them at its
// own rate, nobody is dropped for the size of the world, and the objects beside a client's camera reach it.
namespace bigworldtest {
namespace {

using namespace std::chrono_literals;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
using kesk::orn2::Vec3;

// More than the 4,096 events a client may have waiting.
constexpr int c_crates = 5000;

std::string spawnLines(int count, const std::string& at) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += "game.spawnObjectAt movable_crate " + at + " 0/0/0\n";
    return lines;
}

std::vector<uint16_t> runTimeObjects(const Events& received) {
    return vdtest::GameTestClient::runTimeObjectIds(received);
}

class BigWorldTest : public vdtest::HostedServerTest {};

// 5,000 crates (far from every camera): the joining client is told of every one of them, in the order the client
// joined before was told, while that client is served on, and neither is dropped. (How long the join takes against
// what its bytes take at the client's rate is measured by the hosted-level benchmark, not here.)
TEST_F(BigWorldTest, AFreshClientJoinsAWorldOf5000ObjectsAndNobodyIsDropped) {
    // The level's own vehicles off: the crates are all the objects made while it runs.
    install.write(c_autoexec, vdtest::withoutTheSampleLevelsVehiclesBut() + spawnLines(c_crates, "900/20/900"));
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());

    vdtest::GameTestClient first;
    ASSERT_TRUE(first.open(gamePort));
    ASSERT_EQ(first.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.err();
    Events theirs;
    ASSERT_TRUE(first.join({}, theirs, 60s)) << server.err();
    EXPECT_EQ(runTimeObjects(theirs).size(), size_t(c_crates));

    vdtest::GameTestClient fresh;
    ASSERT_TRUE(fresh.open(gamePort));
    fresh.setPump([&] { first.sendPacket(), first.poll(); });
    ASSERT_EQ(fresh.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.err();
    vdtest::GameTestClient::JoinRequest request;
    request.name = "fresh";
    Events received;
    // Far more than the join takes at the client's rate (about 12 s), so a loaded machine does not fail it.
    ASSERT_TRUE(fresh.join(request, received, 120s)) << server.err();

    const std::vector<uint16_t> crates = runTimeObjects(received);
    ASSERT_EQ(crates.size(), size_t(c_crates)) << server.err();
    EXPECT_EQ(crates, runTimeObjects(theirs)) << "the same objects, in the same order";

    first.runUntil([] { return false; }, 500ms);
    EXPECT_EQ(first.transport().countOfType(vdtest::NetTestClient::c_disconnect), 0u) << server.err();
    EXPECT_EQ(fresh.transport().countOfType(vdtest::NetTestClient::c_disconnect), 0u) << server.err();
    EXPECT_EQ(server.err().find("too many game events waiting"), std::string::npos) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

// Crates placed right beside where a team's cameras stand: a client of that team holds them as its ghosts,
// decoded where they were placed, as soon as it holds a replica of each object it was told of.
TEST_F(BigWorldTest, TheCratesBesideAClientsCameraAreItsGhosts) {
    const Vec3 placements[] = {Vec3(505, 20, 490), Vec3(495, 20, 490), Vec3(500, 25, 470)};
    std::string script =
        vdtest::withoutTheSampleLevelsVehiclesBut() + "game.setBeforeSpawnCameraPosition 1 500/30/480\n";
    for (const Vec3& at : placements)
        script += "game.spawnObjectAt movable_crate " + std::to_string(int(at.x)) + "/" + std::to_string(int(at.y)) +
                  "/" + std::to_string(int(at.z)) + " 0/0/0\n";
    install.write(c_autoexec, script);
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());

    vdtest::GameTestClient client;
    ASSERT_TRUE(client.open(gamePort));
    ASSERT_EQ(client.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.err();
    Events received;
    vdtest::GameTestClient::JoinRequest request;
    // What a client makes of each object it is told to create, before it says it has loaded the world.
    request.whileLoading = [&] {
        for (uint16_t id : runTimeObjects(received))
            client.holdGhostOfClass(id, kesk::orn2::world::SimpleObjectNetworkableTraits::c_classId, true);
    };
    ASSERT_TRUE(client.join(request, received)) << server.err();
    const std::vector<uint16_t> crates = runTimeObjects(received);
    ASSERT_EQ(crates.size(), std::size(placements));

    const auto decoded = [&] {
        for (uint16_t id : crates) {
            auto* held = static_cast<kesk::orn2::world::NetworkableBase*>(client.ghostOf(id));
            if (!held || held->getRingCount() == 0) return false;
        }
        return true;
    };
    EXPECT_TRUE(client.runUntil(decoded, 10s)) << server.err();
    EXPECT_FALSE(client.readFailed());
    for (size_t i = 0; i < crates.size(); ++i) {
        SCOPED_TRACE(i);
        kesk::orn2::world::IObject* crate = client.ghostObject(crates[i]);
        ASSERT_NE(crate, nullptr);
        const Vec3 at = crate->getTransform().row(3);
        EXPECT_NEAR(at.x, placements[i].x, 0.01f);
        EXPECT_NEAR(at.y, placements[i].y, 0.01f);
        EXPECT_NEAR(at.z, placements[i].z, 0.01f);
    }
    EXPECT_TRUE(server.running()) << server.err();
}

}  // namespace
}  // namespace bigworldtest
