#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/World/Weapons/FireArms.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "Game/GameEvents/ObjectEvents.h"

// A cannon placed by a script and the shells it names, as the server runs them and a client that joins holds them.
namespace projectilesandfirearmstest {
namespace {

using namespace std::chrono_literals;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;

class ProjectilesAndFireArmsTest : public vdtest::HostedServerTest {};

// The start-up script makes a cannon and its shells and places the cannon: making it pre-caches the shell (a
// projectile out of the projectile pool, made and killed) and gives it its fire-arms networkable. A client that
// joins is told to create it where it stands and holds a replica of it; the server runs on with both.
TEST_F(ProjectilesAndFireArmsTest, APlacedCannonIsHeldByAJoinedClientAndTheServerRunsOn) {
    install.write(c_autoexec,
                  "NetworkableInfo.createNewInfo CannonInfo\n"
                  "ObjectTemplate.create Projectile range_shell\n"
                  "ObjectTemplate.timeToLive CRD_NONE/4/0/0\n"
                  "ObjectTemplate.damageType 1\n"
                  "ObjectTemplate.hasCollisionEffect 1\n"
                  "ObjectTemplate.create FireArms range_cannon\n"
                  "ObjectTemplate.networkableInfo CannonInfo\n"
                  "ObjectTemplate.projectileTemplate range_shell\n"
                  "ObjectTemplate.numOfMag 3\n"
                  "ObjectTemplate.magSize 30\n"
                  "game.spawnObjectAt range_cannon 500/20/520 0/0/0 -> v_placed\n"
                  "if v_placed == 1\n"
                  "admin.votingTime 41\n"
                  "endIf\n"
                  "ObjectTemplate.active range_shell\n"
                  "ObjectTemplate.templateHasBeenUsed -> v_used\n"
                  "if v_used == 1\n"
                  "admin.voteMapMajority 0.42\n"
                  "endIf\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    // The remote console answers once the server hosts, and so once the script has run.
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());

    vdtest::GameTestClient client;
    ASSERT_TRUE(client.open(gamePort));
    ASSERT_EQ(client.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.err();
    vdtest::GameTestClient::JoinRequest request;
    request.runTimeClasses = {kesk::orn2::world::CID_FireArmsNetworkable};
    Events received;
    ASSERT_TRUE(client.join(request, received)) << server.err();
    EXPECT_EQ(ask("admin.votingTime"), "41") << "placed";
    EXPECT_EQ(ask("admin.voteMapMajority"), "0.42") << "the shell was pre-cached";
    std::vector<kesk::vd::CreateObjectEvent> placed;
    for (const kesk::vd::CreateObjectEvent* created : vdtest::GameTestClient::objectsCreated(received))
        if (created->m_networkId >= 512) placed.push_back(*created);
    ASSERT_EQ(placed.size(), 1u) << server.err();
    EXPECT_EQ(placed.front().m_position, kesk::orn2::Vec3(500, 20, 520));
    EXPECT_NE(client.ghostOf(placed.front().m_networkId), nullptr) << "held under the fire-arms networkable";
    // Half a second of ticks later the client is still in and the server reported nothing of its pools.
    (void)client.runUntil([] { return false; }, 500ms);
    EXPECT_EQ(client.transport().countOfType(vdtest::NetTestClient::c_disconnect), 0u) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
    EXPECT_EQ(server.err().find("mem err"), std::string::npos) << server.err();
}

}  // namespace
}  // namespace projectilesandfirearmstest
