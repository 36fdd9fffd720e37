#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/CompositeObject.h"
#include "Engine/World/Weapons/FireArms.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/ReplicaFireArms.h"
#include "Game/GameEvents/ObjectEvents.h"

// Cannons placed by a script and the shells they name, as the server runs them and a client that joins holds them.
namespace projectilesandfirearmstest {
namespace {

using namespace std::chrono_literals;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;

namespace world = kesk::orn2::world;

// A client's weapon of the cannons' template (magSize 30, numOfMag 3).
using ReplicaCannon = vdtest::ReplicaFireArms;

class ProjectilesAndFireArmsTest : public vdtest::HostedServerTest {};

// The start-up script makes two cannons and their shells and places the cannons, one loaded and one that starts
// unloaded: making them pre-caches the shell (a projectile out of the projectile pool, made and killed) and gives
// each its fire-arms networkable. A client that joins holds both with the rounds and magazines their template gives
// them (three magazines of 30 rounds; 0 rounds in the current magazine of the unloaded one), and the server runs on.
TEST_F(ProjectilesAndFireArmsTest, PlacedCannonsReachAJoinedClientWithTheirRoundsAndMagazines) {
    install.write(c_autoexec,
                  "NetworkableInfo.createNewInfo CannonInfo\n"
                  "NetworkableInfo.setBasePriority -1\n"
                  "ObjectTemplate.create Projectile range_shell\n"
                  "ObjectTemplate.timeToLive CRD_NONE/4/0/0\n"
                  "ObjectTemplate.damageType 1\n"
                  "ObjectTemplate.hasCollisionEffect 1\n"
                  "ObjectTemplate.create FireArms range_cannon\n"
                  "ObjectTemplate.networkableInfo CannonInfo\n"
                  "ObjectTemplate.projectileTemplate range_shell\n"
                  "ObjectTemplate.numOfMag 3\n"
                  "ObjectTemplate.magSize 30\n"
                  "ObjectTemplate.create FireArms range_cold_cannon\n"
                  "ObjectTemplate.networkableInfo CannonInfo\n"
                  "ObjectTemplate.projectileTemplate range_shell\n"
                  "ObjectTemplate.numOfMag 3\n"
                  "ObjectTemplate.magSize 30\n"
                  "ObjectTemplate.startUnloaded 1\n"
                  "game.spawnObjectAt range_cannon 500/20/520 0/0/0\n"
                  "game.spawnObjectAt range_cold_cannon 505/20/520 0/0/0\n"
                  "ObjectTemplate.active range_shell\n"
                  "ObjectTemplate.templateHasBeenUsed -> v_used\n"
                  "if v_used == 1\n"
                  "admin.voteMapMajority 0.42\n"
                  "endIf\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    // The remote console answers once the server hosts, and so once the script has run.
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    EXPECT_EQ(ask("admin.voteMapMajority"), "0.42") << "the shell was pre-cached";
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());

    vdtest::GameTestClient client;
    ASSERT_TRUE(client.open(gamePort));
    ASSERT_EQ(client.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.err();
    vdtest::GameTestClient::JoinRequest request;
    Events received;
    std::vector<ReplicaCannon*> cannons;
    request.whileLoading = [&] {
        for (const kesk::vd::CreateObjectEvent* created : vdtest::GameTestClient::objectsCreated(received)) {
            if (created->m_networkId < kesk::orn2::io::NetworkManager::c_firstAutomaticId || cannons.size() == 2)
                continue;
            client.holdGhostTree(created->m_networkId, [&]() -> world::IObject* {
                cannons.push_back(new ReplicaCannon(30, 3));
                vdtest::GameTestClient::attachReplica(cannons.back(), world::CID_FireArmsNetworkable);
                return cannons.back();
            });
        }
    };
    ASSERT_TRUE(client.join(request, received)) << server.err();
    ASSERT_EQ(cannons.size(), 2u) << server.err();
    const auto loaded = [&] { return cannons[0]->magazines.size() == 3 && !cannons[1]->magazines.empty(); };
    EXPECT_TRUE(client.runUntil(loaded, 10s)) << server.err();
    EXPECT_FALSE(client.readFailed()) << server.err();
    EXPECT_EQ(cannons[0]->magazines, (std::vector<int32_t>{30, 30, 30}));
    EXPECT_EQ(cannons[1]->getFirstMagazineRounds(), 0) << "started unloaded";
    // Half a second of ticks later the client is still in and the server reported nothing of its pools.
    (void)client.runUntil([] { return false; }, 500ms);
    EXPECT_EQ(client.transport().countOfType(vdtest::NetTestClient::c_disconnect), 0u) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
    EXPECT_EQ(server.err().find("mem err"), std::string::npos) << server.err();
}

}  // namespace
}  // namespace projectilesandfirearmstest
