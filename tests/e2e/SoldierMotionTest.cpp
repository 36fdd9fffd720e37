// A soldier in the running game, as a joined client holds it: one that a script places above the ground comes down
// onto it and stays there; the one a client spawns walks as the client's input tells it.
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

#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/ListedServerTest.h"
#include "support/SpawnRequests.h"
#include "support/NetTestClient.h"
#include "support/SampleLevelStates.h"
#include "support/SampleVehicles.h"
#include "support/ServerProcess.h"

namespace soldiermotiontest {
namespace {

using namespace std::chrono_literals;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
namespace world = kesk::orn2::world;

// The sample soldier as it ships, a body the ground holds, placed 6 above the sample level's ground at 500/500;
// team 1's spectator camera waits beside it, so its client holds the soldier's ghost.
const char* const c_script =
    "game.setBeforeSpawnCameraPosition 1 500/38/495\n"
    "game.spawnObjectAt USSoldier 500/40/500 0/0/0\n";

class SoldierMotionTest : public vdtest::HostedServerTest {};

TEST_F(SoldierMotionTest, ASoldierPlacedAboveTheGroundComesDownAndStays) {
    // The level's vehicles off: they would be the first run-time objects, ahead of the classes the join lists.
    install.write(c_autoexec, vdtest::withoutTheSampleLevelsVehiclesBut() + c_script);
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

// Each state a client's replica of a soldier gets, once, in the order of the server's time.
struct SeenStates {
    explicit SeenStates(world::VDSoldierNetworkable& replica) : soldier(replica) {}
    // Every record that arrived since the last look, oldest first: on a loaded machine several packets may be
    // read between two looks, and the ring still holds them.
    void sample() {
        const uint32_t size = world::NetworkableBase::c_ringSize;
        const size_t before = states.size();
        for (uint32_t back = 0; back < soldier.getRingCount(); ++back) {
            const world::VDSoldierRecord* record = soldier.getRingEntry((soldier.getNewestIndex() + size - back) % size);
            if (before > 0 && record->timeStamp <= states[before - 1].timeStamp) break;
            states.push_back(*record);
        }
        std::reverse(states.begin() + static_cast<std::ptrdiff_t>(before), states.end());
    }

    world::VDSoldierNetworkable& soldier;
    std::vector<world::VDSoldierRecord> states;
};

class SoldierWalkingTest : public vdtest::ListedServerTest {
protected:
    void SetUp() override {
        ListedServerTest::SetUp();
        if (HasFatalFailure()) return;
        addSettings("game.serverGameStartDelay 0\n");
        install.write(c_autoexec, "game.spawnWaves 0\ngame.spawnDelay 1\n");
    }

    // Starts the server, joins the client as `name`, spawns it at group 1 and waits until its soldier has come
    // down from the point and rests on the ground (the slope it stands on leaves it a creep): the states its
    // client saw of it so far, or null when any of this failed.
    std::unique_ptr<SeenStates> spawnAtRest(vdtest::GameTestClient& client, const char* name, Events& heard) {
        EXPECT_TRUE(server.start(install.root(), {}));
        awaitListing();
        if (HasFailure()) return nullptr;
        const int32_t id = join(client, name, 1, heard);
        EXPECT_GE(id, 0) << server.err();
        if (id < 0) return nullptr;
        vdtest::askToSpawn(client, 1, 1);
        EXPECT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreSpawned, id, 1)) << server.err();
        auto* soldier = dynamic_cast<world::VDSoldierNetworkable*>(client.ghostOf(client.ownSoldierId()));
        EXPECT_NE(soldier, nullptr);
        if (!soldier) return nullptr;
        auto recorded = std::make_unique<SeenStates>(*soldier);
        const bool resting = client.runUntil(
            [&] {
                recorded->sample();
                const std::vector<world::VDSoldierRecord>& seen = recorded->states;
                return !seen.empty() && (seen.back().stateBits & 0x40) && planarSpeed(seen.back()) < 0.1f;
            },
            10s);
        EXPECT_TRUE(resting) << server.err();
        return resting ? std::move(recorded) : nullptr;
    }
    static float planarSpeed(const world::VDSoldierRecord& r) { return std::hypot(r.velocity.x, r.velocity.z); }
};

// A client's soldier is its control object: the client reads its full state, velocity and state word included, in
// every packet. Holding forward from rest on the ground near its spawn point, the soldier moves along its facing
// (+z), its speed ramping up over several ticks to 6 a second with the state word's forward and ground bits; with
// full strafe added it turns aside at no more than that speed.
TEST_F(SoldierWalkingTest, AClientHoldingForwardSeesItsSoldierWalk) {
    vdtest::SampleLevelStates states;
    vdtest::GameTestClient client;
    Events heard;
    const std::unique_ptr<SeenStates> recorded = spawnAtRest(client, "Walker", heard);
    ASSERT_NE(recorded, nullptr);
    std::vector<world::VDSoldierRecord>& seen = recorded->states;
    const auto sample = [&] { recorded->sample(); };
    const auto speed = planarSpeed;
    const world::VDSoldierRecord rest = seen.back();

    kesk::vd::PlayerInput input;
    input.setPresent(kesk::orn2::io::c_PIThrottle, true);
    input.m_values[kesk::orn2::io::c_PIThrottle] = 1.0f;
    client.holdInput(input);
    const size_t from = seen.size();
    ASSERT_TRUE(client.runUntil([&] { return sample(), seen.size() > from + 60; }, 20s)) << server.err();
    size_t moving = 0, full = 0;
    for (size_t i = from; i < seen.size() && full == 0; ++i) {
        if (moving == 0 && speed(seen[i]) > 0.1f) moving = i;
        if (speed(seen[i]) > 5.9f) full = i;
    }
    ASSERT_NE(moving, 0u);
    ASSERT_NE(full, 0u) << "never at full speed";
    size_t rising = 0;
    for (size_t i = moving; i < full; ++i) rising += speed(seen[i]) > (i > moving ? speed(seen[i - 1]) : 0.0f);
    EXPECT_GE(rising, 2u) << "the speed ramps up through states between rest and full";
    // Five ticks at least; time stamps are sums of float tick lengths, so five of them may come a little short.
    EXPECT_GE(seen[full].timeStamp - seen[moving].timeStamp, 5000.0f / 30.0f - 1.0f)
        << "over several ticks, not at once";
    float fastest = 0.0f;
    for (size_t i = from; i < seen.size(); ++i) fastest = std::max(fastest, speed(seen[i]));
    EXPECT_NEAR(fastest, 6.0f, 0.06f);
    // A tick whose action comes too late runs without input and slows the soldier for a moment, so on a loaded
    // machine single states after the ramp may fall short: most of them hold the speed, and the last that does is
    // where it walked to.
    const auto atFullSpeed = [&](const world::VDSoldierRecord& r) { return std::fabs(speed(r) - 6.0f) <= 0.06f; };
    const auto lastAtFullSpeed = [&](size_t first) {
        size_t held = 0, last = first;
        for (size_t i = first; i < seen.size(); ++i)
            if (atFullSpeed(seen[i])) ++held, last = i;
        EXPECT_GE(held * 4, (seen.size() - first) * 3) << "the speed is held once reached";
        return seen[last];
    };
    const world::VDSoldierRecord walked = lastAtFullSpeed(full);
    EXPECT_TRUE(atFullSpeed(walked));
    EXPECT_EQ(walked.stateBits & 0x41, 0x41u) << "moving, on the ground";
    EXPECT_GT(walked.position.z - rest.position.z, 5.0f) << "along its facing";
    EXPECT_NEAR(walked.position.x, rest.position.x, 0.2f);

    input.setPresent(kesk::orn2::io::c_PIYaw, true);
    input.m_values[kesk::orn2::io::c_PIYaw] = 1.0f;
    client.holdInput(input);
    const size_t strafing = seen.size();
    ASSERT_TRUE(client.runUntil([&] { return sample(), seen.size() > strafing + 60; }, 20s)) << server.err();
    fastest = 0.0f;
    for (size_t i = strafing; i < seen.size(); ++i) fastest = std::max(fastest, speed(seen[i]));
    EXPECT_LT(fastest, 6.0f * 1.01f) << "forward and full strafe together stay capped";
    const world::VDSoldierRecord aside = lastAtFullSpeed(strafing + 15);
    EXPECT_TRUE(atFullSpeed(aside));
    EXPECT_GT(std::fabs(aside.position.x - walked.position.x), 1.0f) << "aside";
    EXPECT_FALSE(client.readFailed());
    EXPECT_TRUE(server.running()) << server.err();
}

// Holding the crouch button (a bit of the packed action's buttons) with forward, the soldier goes down into the
// sample level's crouch and walks at the crouching speed of 2 a second; letting the button go stands it up and it
// walks at 6 again. The lower body's replicated state is one of the crouch's states meanwhile (the going down until
// its clip has played, then the crouch) and one of the standing ones after. A tick whose action comes too late
// runs without input, where the button counts as let go, so on a loaded machine a single state may show the soldier
// standing up for a tick: the checks take the states after the ramp as a whole and the way walked over their time.
TEST_F(SoldierWalkingTest, ACrouchingClientsSoldierWalksSlower) {
    vdtest::SampleLevelStates states;
    vdtest::GameTestClient client;
    Events heard;
    const std::unique_ptr<SeenStates> recorded = spawnAtRest(client, "Croucher", heard);
    ASSERT_NE(recorded, nullptr);
    std::vector<world::VDSoldierRecord>& seen = recorded->states;
    const auto sample = [&] { recorded->sample(); };
    const auto speed = planarSpeed;
    ASSERT_EQ(seen.back().lowerBodyState, states.index("Lb_Stand"));

    // Holds the input for 60 states and looks at those after the first 15 (the ramp): the share at the speed
    // and in one of the lower body's states, and the way walked a second.
    struct Held {
        float atSpeed = 0.0f;
        float inStates = 0.0f;
        float walked = 0.0f;
    };
    const auto hold = [&](const kesk::vd::PlayerInput& input, float expected, const char* first, const char* second) {
        client.holdInput(input);
        const size_t from = seen.size() + 15;
        Held held;
        if (!client.runUntil([&] { return sample(), seen.size() > from + 45; }, 20s)) return held;
        size_t atSpeed = 0, inStates = 0;
        for (size_t i = from; i < seen.size(); ++i) {
            atSpeed += std::fabs(speed(seen[i]) - expected) < 0.06f;
            const int32_t lower = seen[i].lowerBodyState;
            inStates += lower == states.index(first) || lower == states.index(second);
        }
        const auto n = static_cast<float>(seen.size() - from);
        held.atSpeed = static_cast<float>(atSpeed) / n;
        held.inStates = static_cast<float>(inStates) / n;
        const float seconds = (seen.back().timeStamp - seen[from].timeStamp) / 1000.0f;
        held.walked = (seen.back().position.z - seen[from].position.z) / seconds;
        return held;
    };
    kesk::vd::PlayerInput input;
    input.setPresent(kesk::orn2::io::c_PIThrottle, true);
    input.m_values[kesk::orn2::io::c_PIThrottle] = 1.0f;
    input.setPresent(kesk::orn2::io::c_PICrouch, true);
    input.m_values[kesk::orn2::io::c_PICrouch] = 1.0f;
    const size_t crouchFrom = seen.size();
    const Held crouched = hold(input, 2.0f, "Lb_StandToCrouch", "Lb_Crouch");
    EXPECT_GE(crouched.atSpeed, 0.8f) << "at the crouching speed";
    EXPECT_GE(crouched.inStates, 0.8f) << "down in the crouch";
    EXPECT_NEAR(crouched.walked, 2.0f, 0.3f);
    EXPECT_EQ(seen.back().stateBits & 0x41, 0x41u) << "moving, on the ground";
    // Not the last state alone: a tick run without input stands the soldier up and it goes down again.
    EXPECT_TRUE(std::any_of(seen.begin() + static_cast<std::ptrdiff_t>(crouchFrom), seen.end(),
                            [&](const world::VDSoldierRecord& r) { return r.lowerBodyState == states.index("Lb_Crouch"); }))
        << "the going down played through to the crouch";

    input.m_values[kesk::orn2::io::c_PICrouch] = 0.0f;
    const Held stood = hold(input, 6.0f, "Lb_CrouchToStand", "Lb_Stand");
    EXPECT_GE(stood.atSpeed, 0.8f) << "up again at the standing speed";
    EXPECT_GE(stood.inStates, 0.8f) << "standing";
    EXPECT_NEAR(stood.walked, 6.0f, 0.3f);
    EXPECT_FALSE(client.readFailed());
    EXPECT_TRUE(server.running()) << server.err();
}

// A press of the lie key (one tick of it, as a tap sends) lays the soldier down into the sample level's lying state
// and the next press stands him up again: the lower body's replicated state is the lying one between the two and a
// standing one after. A bot's take-cover plans lie down by the same key.
TEST_F(SoldierWalkingTest, TheLieKeyLaysAClientsSoldierDownAndTheNextPressStandsHimUp) {
    vdtest::SampleLevelStates states;
    vdtest::GameTestClient client;
    Events heard;
    const std::unique_ptr<SeenStates> recorded = spawnAtRest(client, "Lier", heard);
    ASSERT_NE(recorded, nullptr);
    std::vector<world::VDSoldierRecord>& seen = recorded->states;
    ASSERT_EQ(seen.back().lowerBodyState, states.index("Lb_Stand"));
    ASSERT_NE(states.index("Lb_Lie"), -1);

    kesk::vd::PlayerInput lie;
    lie.setPresent(kesk::orn2::io::c_PILie, true);
    lie.m_values[kesk::orn2::io::c_PILie] = 1.0f;
    const auto pressAndAwait = [&](const char* state) {
        client.tapInput(lie);
        return client.runUntil(
            [&] { return recorded->sample(), seen.back().lowerBodyState == states.index(state); }, 10s);
    };
    EXPECT_TRUE(pressAndAwait("Lb_Lie")) << "lower body state " << seen.back().lowerBodyState;
    // Lying stays without the key.
    const size_t down = seen.size();
    ASSERT_TRUE(client.runUntil([&] { return recorded->sample(), seen.size() > down + 30; }, 10s));
    EXPECT_TRUE(std::all_of(seen.begin() + static_cast<std::ptrdiff_t>(down), seen.end(),
                            [&](const world::VDSoldierRecord& r) { return r.lowerBodyState == states.index("Lb_Lie"); }))
        << "down until the next press";
    EXPECT_TRUE(pressAndAwait("Lb_Stand")) << "lower body state " << seen.back().lowerBodyState;
    EXPECT_FALSE(client.readFailed());
    EXPECT_TRUE(server.running()) << server.err();
}

// A second client of the walker's team holds the walker's soldier as it is told of it and gets it as ghost entries:
// they carry its position as it walks, and never its velocity, its two accelerations (mask bits 1, 9 and 10) or an
// explosion, so those stay as a fresh replica has them.
TEST_F(SoldierWalkingTest, ASecondClientSeesTheWalkerMoveInEntries) {
    ASSERT_TRUE(server.start(install.root(), {}));
    awaitListing();
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates animationStates;
    vdtest::GameTestClient walker, watcher;
    Events walkerHeard, watcherHeard;
    const int32_t id = join(walker, "Walker", 1, walkerHeard);
    ASSERT_GE(id, 0) << server.err();
    watcher.setPump([&] { walker.sendPacket(), walker.poll(), walker.takeEvents(walkerHeard); });
    ASSERT_GE(join(watcher, "Watcher", 1, watcherHeard), 0) << server.err();
    walker.setPump([&] { watcher.sendPacket(), watcher.poll(), watcher.takeEvents(watcherHeard); });
    vdtest::askToSpawn(walker, 1, 1);
    ASSERT_TRUE(vdtest::awaitScores(walker, walkerHeard, vdtest::c_scoreSpawned, id, 1)) << server.err();
    const uint16_t soldierId = walker.ownSoldierId();
    ASSERT_NE(soldierId, 0);
    ASSERT_TRUE(walker.runUntil([&] { return watcher.ghostOf(soldierId) != nullptr; }, 10s))
        << "the watcher was not told of the walker's soldier";
    auto* seen = dynamic_cast<world::VDSoldierNetworkable*>(watcher.ghostOf(soldierId));
    ASSERT_NE(seen, nullptr);

    SeenStates seenStates(*seen);
    std::vector<world::VDSoldierRecord>& states = seenStates.states;
    const auto sample = [&] { seenStates.sample(); };
    ASSERT_TRUE(walker.runUntil([&] { return sample(), !states.empty(); }, 10s)) << server.err();
    const kesk::orn2::Vec3 start = states.back().position;
    kesk::vd::PlayerInput forward;
    forward.setPresent(kesk::orn2::io::c_PIThrottle, true);
    forward.m_values[kesk::orn2::io::c_PIThrottle] = 1.0f;
    walker.holdInput(forward);
    ASSERT_TRUE(walker.runUntil([&] { return sample(), states.back().position.z - start.z > 5.0f; }, 20s))
        << "the watcher saw it get " << states.back().position.z - start.z << " along\n" << server.err();
    size_t distinct = 0;
    for (size_t i = 1; i < states.size(); ++i) distinct += states[i].position.z != states[i - 1].position.z;
    EXPECT_GE(distinct, 5u) << "its position arrives as it moves";
    const kesk::orn2::Vec3 none;
    for (const world::VDSoldierRecord& state : states) {
        EXPECT_EQ(state.velocity, none);
        EXPECT_EQ(state.acceleration, none);
        EXPECT_EQ(state.secondAcceleration, none);
        EXPECT_FALSE(state.explosionReaction);
        if (HasFailure()) break;
    }
    EXPECT_FALSE(watcher.readFailed()) << server.err();
    EXPECT_FALSE(walker.readFailed()) << server.err();
}

}  // namespace
}  // namespace soldiermotiontest
