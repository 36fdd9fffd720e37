// A soldier in the running game, as a joined client holds it: one that a script places above the ground comes down
// onto it and stays there.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/World/Networkable/NetworkableKinds.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/SampleLevelStates.h"
#include "support/ServerProcess.h"

namespace soldiermotiontest {
namespace {

using namespace std::chrono_literals;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
namespace world = kesk::orn2::world;

// The sample soldier made a body: mobile, colliding, with the crate's box for the ground to hold, and sent to every
// client; one placed 12 above the sample level's ground at 500/500.
const char* const c_script =
    "NetworkableInfo.createNewInfo DropInfo\n"
    "NetworkableInfo.setBasePriority -1\n"
    "ObjectTemplate.active USSoldier\n"
    "ObjectTemplate.networkableInfo DropInfo\n"
    "ObjectTemplate.hasMobilePhysics 1\n"
    "ObjectTemplate.hasCollisionPhysics 1\n"
    "ObjectTemplate.geometry StandardMesh:crate\n"
    "game.spawnObjectAt USSoldier 500/40/500 0/0/0\n";

class SoldierMotionTest : public vdtest::HostedServerTest {};

TEST_F(SoldierMotionTest, ASoldierPlacedAboveTheGroundComesDownAndStays) {
    install.write(c_autoexec, c_script);
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    vdtest::SampleLevelStates states;

    vdtest::GameTestClient joined;
    ASSERT_TRUE(joined.open(gamePort));
    ASSERT_EQ(joined.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.err();
    vdtest::GameTestClient::JoinRequest request;
    request.runTimeClasses = {world::VDSoldierNetworkableTraits::c_classId};
    Events received;
    ASSERT_TRUE(joined.join(request, received)) << server.err();
    uint16_t id = 0;
    for (const kesk::vd::CreateObjectEvent* created : vdtest::GameTestClient::objectsCreated(received))
        if (created->m_networkId >= kesk::orn2::io::NetworkManager::c_firstAutomaticId) id = created->m_networkId;
    ASSERT_NE(id, 0) << server.err();
    auto* soldier = dynamic_cast<world::VDSoldierNetworkable*>(joined.ghostOf(id));
    ASSERT_NE(soldier, nullptr);

    // Heights as the ghost shows them, a sample per pass of the client.
    std::vector<float> heights;
    joined.runUntil(
        [&] {
            // The ring's first entry holds nothing yet.
            if (const world::VDSoldierRecord* at = soldier->getRingEntry(soldier->getNewestIndex()))
                if (at->position.y != 0.0f && (heights.empty() || heights.back() != at->position.y))
                    heights.push_back(at->position.y);
            return false;
        },
        5s);
    ASSERT_GT(heights.size(), 10u) << server.err();
    EXPECT_FALSE(joined.readFailed()) << server.err();
    const float lowest = *std::min_element(heights.begin(), heights.end());
    EXPECT_LT(heights.back(), 40.0f - 5.0f) << "it came down";
    EXPECT_GT(lowest, heights.back() - 0.3f) << "onto the ground, not through it";
    // Sampled only on a change: the last second of a body at rest adds no height far from where it lies.
    const size_t tail = heights.size() > 5 ? heights.size() - 5 : 0;
    for (size_t i = tail; i < heights.size(); ++i) EXPECT_NEAR(heights[i], heights.back(), 0.05f) << i;
    EXPECT_TRUE(server.running()) << server.err();
}

}  // namespace
}  // namespace soldiermotiontest
