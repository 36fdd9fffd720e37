// The soldier pose rules (threat over area over normal, the update interval, the water override), the random
// threat threshold, and the pose statement through its entry: asking for the pose while the request condition
// holds, finishing once the soldier has it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "AI/AIBotActionPlan/BAPASoldierPose.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIPlanInterpreter/EntryBookkeeping.h"
#include "Engine/Core/RandomGenerator.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "support/AIWorld.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"
#include "support/ScriptedStatement.h"

namespace bapasoldierposetest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;

// Tests poses in two layers: the component that turns threat, area value, time and water depth
// into a pose, and the statement that asks a bot for one given pose. The component keeps its last
// decision for the length of its interval, so a case can feed several calls to one object. The
// statement fails when run by itself; EntrySoldierPose compares its pose with that of the object
// behind the bot's handle, then either looks at the finish condition or asks for the pose. Poses
// are numbers here: 1 stands, 2 crouches and 3 lies.
constexpr float c_ground = 10.0f;

class BAPASoldierPoseTest : public ::testing::Test {
protected:
    // Counts the depth from c_ground, so it fits only while the terrain has that height. A depth
    // of -1 puts the level at 9, below the ground.
    void water(float depth) { w.world.terrain.waterLevel = c_ground + depth; }

    // Building a pose component draws from the global generator, so its state is put back after
    // the test.
    vdtest::RestoreGlobal<kesk::orn2::RandomGenerator> m_keepRandom{kesk::orn2::globalRandom};
    testsupport::AIWorld w;
};

// Both thresholds are strict: a threat of 1.0 is not above 1.0 and an area value of 0.5 is not
// below 0.5, so the bot stands. The interval's end is included: a decision made at time 0 still
// holds at 1.9, even in water 0.5 deep, and is replaced at 2.0.
TEST_F(BAPASoldierPoseTest, TheRulesDecideOncePerIntervalAndWaterOverridesThem) {
    w.world.terrain.height = c_ground;
    struct Call {
        float threat;
        float area;
        float time;
        float depth;  // of water over the ground; negative: none
        int32_t pose;
    };
    struct Case {
        const char* name;
        std::vector<Call> calls;
    };
    // Normal stand, threat lie above 1.0, area crouch where 0.5 exceeds the area value; interval 2.
    const Case cases[] = {
        {"the first call decides whatever the time", {{0.0f, 1.0f, -1e30f, -1.0f, 1}}},
        {"threat outranks area", {{1.5f, 0.0f, 0.0f, -1.0f, 3}}},
        {"area below its threshold", {{0.0f, 0.2f, 0.0f, -1.0f, 2}}},
        {"equal threat and area choose neither", {{1.0f, 0.5f, 0.0f, -1.0f, 1}}},
        {"within the interval unchanged", {{1.5f, 1.0f, 0.0f, -1.0f, 3}, {0.0f, 1.0f, 1.9f, 0.5f, 3}}},
        {"after the interval decided again", {{1.5f, 1.0f, 0.0f, -1.0f, 3}, {0.0f, 1.0f, 2.0f, -1.0f, 1}}},
        {"deep water stands", {{1.5f, 1.0f, 0.0f, 0.5f, 1}}},
        {"shallow water turns lying into crouching", {{1.5f, 1.0f, 0.0f, 0.3f, 2}}},
        {"exactly 0.4 is shallow", {{1.5f, 1.0f, 0.0f, 0.4f, 2}}},
        {"shallow water leaves crouching", {{0.0f, 0.2f, 0.0f, 0.3f, 2}}},
    };
    for (const Case& c : cases) {
        BAPAComponentSoldierPose pose(1, 3, 1.0f, 2, 0.5f, 2.0f);
        // The constructor has drawn a random threshold; a fixed one takes its place so that the
        // cases give the same result on each run.
        pose.setThreatThreshold(1.0f);
        // Before the first update the pose is the normal one.
        EXPECT_EQ(pose.getCurrentPose(), 1) << c.name;
        for (size_t i = 0; i < c.calls.size(); ++i) {
            const Call& call = c.calls[i];
            water(call.depth);
            EXPECT_EQ(pose.update(call.threat, call.area, call.time, Vec3(3, 0, 4)), call.pose)
                << c.name << " call " << i;
        }
    }
}

// With a base of 2 the threshold is 2 plus 10 times the draw. The area threshold is held between
// -1 and 1, so 4 becomes 1 and -7 becomes -1.
TEST_F(BAPASoldierPoseTest, TheThreatThresholdIsTheBaseScaledByOneDrawAndTheAreaThresholdClamped) {
    // Copied before the component is built, so it yields the very value that the constructor will
    // draw.
    kesk::orn2::RandomGenerator copy = kesk::orn2::globalRandom;
    const float r = copy.uniform();
    BAPAComponentSoldierPose pose(1, 3, 2.0f, 2, 4.0f, 5.0f);
    EXPECT_FLOAT_EQ(pose.getThreatThreshold(), 2.0f * 5.0f * r + 2.0f);
    EXPECT_EQ(kesk::orn2::globalRandom.state(), copy.state()) << "one draw";
    EXPECT_EQ(pose.getAreaThreshold(), 1.0f);
    // A base of 0 gives a threshold of 0 whatever is drawn, because the draw only scales the base.
    BAPAComponentSoldierPose low(1, 3, 0.0f, 2, -7.0f, 5.0f);
    EXPECT_EQ(low.getThreatThreshold(), 0.0f);
    EXPECT_EQ(low.getAreaThreshold(), -1.0f);
    // A threshold of 0: any threat at all.
    w.world.terrain.waterLevel = -100.0f;
    EXPECT_EQ(low.update(0.001f, 0.0f, 0.0f, Vec3()), 3);
}

TEST_F(BAPASoldierPoseTest, ThePoseStatementReservesTheLieAndCrouchInputsAndNeedsItsEntry) {
    BAPASoldierPose pose(2, new BAPConTrue, -1);
    EXPECT_EQ(pose.getResourceMask(), resourceBit(kesk::orn2::io::c_PILie) | resourceBit(kesk::orn2::io::c_PICrouch));
    EXPECT_EQ(pose.getType(), BAPSTSoldierPose);
    EXPECT_EQ(pose.getRequestCondition()->getParent(), &pose);
    testsupport::PlanBot bot;
    testsupport::PlanStep s;
    // Run without its entry the statement does no work: it answers false and reports itself failed
    // but finished.
    EXPECT_FALSE(pose.execute(&bot, &s.ok, &s.finished));
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(s.finished);
}

// The crate's pose stays 0, so a statement for 0 counts as taken and one for 2 does not. The
// finish condition matters only once the pose is taken: in the third case it holds, and still the
// statement is unfinished and goes on asking.
TEST_F(BAPASoldierPoseTest, TheEntryRequestsThePoseUntilTakenAndFailsWithoutInformation) {
    // A non-soldier object answers pose 0; a statement deciding 0 is "already in pose", any other is not.
    w.world.terrain.waterLevel = -100.0f;
    w.kind("crate", {AIObjectPlugInType::Physical});
    kesk::orn2::world::IObject* crate = w.place("crate", {}, 1);
    testsupport::PlanBot bot;
    // The entry reads the current pose through this handle; the stranger further down has none,
    // which is why it fails.
    bot.handle = testsupport::AIWorld::ai(crate)->getInformationHandle(1);
    EntrySoldierPose entry;
    EXPECT_EQ(entry.getType(), BAPSTSoldierPose);

    struct Case {
        const char* name;
        int32_t pose;
        bool request;
        bool finish;
        bool finished;
        std::vector<uint32_t> requests;
    };
    const Case cases[] = {
        {"in pose, finished at once", 0, true, true, true, {}},
        {"in pose, waits for its finish condition", 0, true, false, false, {}},
        {"asks while its request condition holds", 2, true, true, false, {2}},
        {"never asks without it", 2, false, true, false, {}},
    };
    for (const Case& c : cases) {
        // One bot serves all the cases, so requests recorded by an earlier one have to go.
        bot.poses.clear();
        BAPASoldierPose pose(c.pose, new testsupport::SwitchCondition(c.request),
                             new testsupport::SwitchCondition(c.finish), -1);
        testsupport::PlanStep s;
        EXPECT_TRUE(entry.execute(&pose, &bot, &s.ok, &s.finished)) << c.name;
        EXPECT_TRUE(s.ok) << c.name;
        EXPECT_EQ(s.finished, c.finished) << c.name;
        EXPECT_EQ(bot.poses, c.requests) << c.name;
    }

    testsupport::PlanBot stranger;
    BAPASoldierPose pose(1, new BAPConTrue, -1);
    testsupport::PlanStep s;
    EXPECT_FALSE(entry.execute(&pose, &stranger, &s.ok, &s.finished));
    EXPECT_FALSE(s.ok);
    // Unlike the statement run on its own, the entry reports this failure without finishing.
    EXPECT_FALSE(s.finished);
    EXPECT_TRUE(stranger.poses.empty());
}

}  // namespace
}  // namespace bapasoldierposetest
