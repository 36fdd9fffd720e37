// A soldier in the running game, as a joined client holds it: one that a script places above the ground comes down
// onto it and stays there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <deque>
#include <utility>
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

// The sample soldier, a body the ground holds, sent to every client; one placed 6 above the sample level's ground
// at 500/500.
const char* const c_script =
    "NetworkableInfo.createNewInfo DropInfo\n"
    "NetworkableInfo.setBasePriority -1\n"
    "ObjectTemplate.active USSoldier\n"
    "ObjectTemplate.networkableInfo DropInfo\n"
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

    // Heights as the ghost shows them, each new one once.
    std::vector<float> heights;
    const auto sample = [&] {
        // The ring's first entry holds nothing yet.
        if (const world::VDSoldierRecord* at = soldier->getRingEntry(soldier->getNewestIndex()))
            if (at->position.y != 0.0f && (heights.empty() || heights.back() != at->position.y))
                heights.push_back(at->position.y);
    };
    // Down from 40 and at rest: within a hundredth of where it was half a second ago.
    std::deque<std::pair<std::chrono::steady_clock::time_point, float>> seen;
    const auto resting = [&] {
        sample();
        if (heights.empty()) return false;
        const auto now = std::chrono::steady_clock::now();
        seen.emplace_back(now, heights.back());
        // The oldest entry kept is the newest of those at least half a second old.
        while (seen.size() > 1 && now - seen[1].first >= 500ms) seen.pop_front();
        return now - seen.front().first >= 500ms && heights.back() < 39.0f &&
               std::fabs(heights.back() - seen.front().second) < 0.01f;
    };
    ASSERT_TRUE(joined.runUntil(resting, 10s))
        << heights.size() << " heights, the last " << (heights.empty() ? 0.0f : heights.back()) << server.err();
    const float rest = heights.back();
    joined.runUntil([&] { return sample(), false; }, 1s);
    EXPECT_FALSE(joined.readFailed()) << server.err();
    EXPECT_LT(rest, 40.0f - 5.0f) << "it came down";
    EXPECT_GT(*std::min_element(heights.begin(), heights.end()), rest - 0.3f) << "onto the ground, not through it";
    EXPECT_NEAR(heights.back(), rest, 0.1f) << "and stays";
    EXPECT_TRUE(server.running()) << server.err();
}

}  // namespace
}  // namespace soldiermotiontest
