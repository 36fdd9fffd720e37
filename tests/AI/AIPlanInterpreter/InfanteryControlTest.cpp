// The infantry control for a soldier at (100.5, 100.5) whose view looks along +z (right +x), its template turning the
// view on the two mouse-look axes (roll sign -1, so a turn right is a positive look value) with a throttle
// sensitivity of 4: when it walks and when it stands and turns, its throttle, the input groups it lets go of and
// the pose presses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>

#include "AI/AIPlanInterpreter/InfanteryControl.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "support/GroundMoveWorld.h"
#include "support/LogCapture.h"
#include "support/SoldierControls.h"

namespace infanterycontroltest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
namespace io = kesk::orn2::io;

constexpr float c_degrees = 0.017453292f;
constexpr float c_sentinel = 7.0f;

// The angle is measured from +z towards +x, so 0 gives (0, 0, 1) and 90 gives about (1, 0, 0);
// negative degrees lie to the left.
Vec3 bearing(float degreesRight) { return Vec3(std::sin(degreesRight * c_degrees), 0.0f, std::cos(degreesRight * c_degrees)); }

// The tests call the control functions directly on one PlayerInput. Each sets the mask of inputs
// the soldier takes and fills all values with the sentinel through fill, then makes the call and
// reads which values changed, so a test that calls twice has to fill again in between.
class InfanteryControlTest : public ::testing::Test {
protected:
    InfanteryControlTest() {
        g.kind("soldierAI", true).addPlugIn(controls);
        soldier = &g.body("soldierAI", Vec3(100.5f, 0.0f, 100.5f));
        fill(~uint64_t(0));
    }
    // Bit i of the mask says that the soldier takes input i. The values are filled whatever the
    // mask says, so a write to an input not taken shows up too.
    void fill(uint64_t mask) {
        input.m_presentMask = mask;
        for (float& value : input.m_values) value = c_sentinel;
    }
    // The cast is unchecked, so the plug-in type asked for has to match the class it is cast to.
    IPIControlInfo* control() {
        return static_cast<IPIControlInfo*>(g.info(*soldier)->getPlugIn(InformationPlugInType::ControlInfo));
    }
    struct Walk {
        bool turning;
        float throttle, look;
    };
    // The soldier's transform is passed for both matrices, so body and view face the same way. The
    // turning flag starts as false; the throttle test starts it as true, and together they show
    // that the function sets it both ways.
    Walk walk(const Vec3& direction, float speed) {
        fill(~uint64_t(0));
        Walk w{false, 0.0f, 0.0f};
        EXPECT_TRUE(moveInfantery(direction, input, soldier->transform, soldier->transform, control(), &w.turning,
                                  speed));
        w.throttle = input.m_values[io::c_PIThrottle];
        w.look = input.m_values[io::c_PIMouseLookX];
        return w;
    }

    testsupport::GroundMoveWorld g;
    std::shared_ptr<AITemplateControlInfo> controls = testsupport::mouseLookControls(4.0f);
    testsupport::GroundBody* soldier = nullptr;
    kesk::vd::PlayerInput input;
};

TEST_F(InfanteryControlTest, ASoldierWalksOnlyTowardsADirectionAheadWithin31AndAHalfDegreesAndTurnsOtherwise) {
    struct Case {
        const char* name;
        Vec3 direction;
        float speed;
        bool turning;
        float throttle;
        int lookSign;  // the turn of the view: +1 right, -1 left, 0 none
    };
    // The throttle is the speed over the sensitivity of 4, held to at most 1: 2 / 4 = 0.5, 4 / 4 =
    // 1, and 5 / 4 is cut to 1. A soldier who stands and turns gets 0 whatever the speed. The
    // vector (0, 3, 0) has no part on the ground, so it counts as no direction and the view is not
    // turned.
    const Case cases[] = {
        {"40 degrees right: stands and turns", bearing(40.0f), 5.0f, true, 0.0f, 1},
        {"30 degrees right: full throttle", bearing(30.0f), 5.0f, false, 1.0f, 1},
        {"30 degrees left: full throttle", bearing(-30.0f), 5.0f, false, 1.0f, -1},
        {"at 2, below the sensitivity of 4: half throttle", bearing(10.0f), 2.0f, false, 0.5f, 1},
        {"at 4, the sensitivity: full throttle", bearing(10.0f), 4.0f, false, 1.0f, 1},
        {"behind on the left: stands and turns", bearing(-170.0f), 5.0f, true, 0.0f, -1},
        {"no direction: walks on along the view", Vec3(0, 3, 0), 5.0f, false, 1.0f, 0},
    };
    for (const Case& c : cases) {
        const Walk w = walk(c.direction, c.speed);
        EXPECT_EQ(w.turning, c.turning) << c.name;
        EXPECT_FLOAT_EQ(w.throttle, c.throttle) << c.name;
        // Only the sign of the look value is checked, so the table does not fix how fast the view
        // turns.
        EXPECT_EQ(w.look > 0.0f ? 1 : w.look < 0.0f ? -1 : 0, c.lookSign) << c.name;
    }
    // Straight behind the view gives the mouse law no side to turn to.
    const Walk behind = walk(Vec3(0, 0, -1), 5.0f);
    // The look value is left out of the checks here, as no side is expected.
    EXPECT_TRUE(behind.turning);
    EXPECT_EQ(behind.throttle, 0.0f);
}

TEST_F(InfanteryControlTest, TheThrottleIsWrittenOnlyWhereTheSoldierTakesIt) {
    // The shift is made in 64 bits because the mask is that wide; all inputs but the throttle stay
    // present.
    fill(~(uint64_t(1) << io::c_PIThrottle));
    bool turning = true;
    moveInfantery(bearing(10.0f), input, soldier->transform, soldier->transform, control(), &turning, 2.0f);
    EXPECT_EQ(input.m_values[io::c_PIThrottle], c_sentinel);
    // The decision to walk is still reported when the throttle cannot be written.
    EXPECT_FALSE(turning);
}

TEST_F(InfanteryControlTest, TheResetLetsGoOfTheGroupsAskedForAndNeverOfCrouchOrLie) {
    // The steering group also holds the two look axes, so asking for steering alone lets go of the
    // view as well.
    const std::set<uint32_t> steering{io::c_PIYaw,      io::c_PIPitch,     io::c_PIRoll,
                                      io::c_PIThrottle, io::c_PIMouseLookX, io::c_PIMouseLookY};
    const std::set<uint32_t> look{io::c_PIMouseLookX, io::c_PIMouseLookY};
    const std::set<uint32_t> buttons{io::c_PIFire,        io::c_PIAltFire,     io::c_PIMenuSelect1, io::c_PIMenuSelect2,
                                     io::c_PIMenuSelect3, io::c_PIUse,         io::c_PIReload};
    struct Case {
        bool steering, look, buttons;
        const std::set<uint32_t>* cleared;
    };
    for (const Case& c : {Case{true, false, false, &steering}, Case{false, true, false, &look},
                          Case{false, false, true, &buttons}}) {
        fill(~uint64_t(0));
        EXPECT_TRUE(resetInfanteryControls(input, c.steering, c.look, c.buttons));
        // Going over all inputs also proves that nothing outside the group is touched, crouch and
        // lie included.
        for (uint32_t index = 0; index < kesk::vd::c_playerInputCount; ++index)
            EXPECT_EQ(input.m_values[index], c.cleared->count(index) ? 0.0f : c_sentinel)
                << index << " with " << c.steering << c.look << c.buttons;
    }
    // All three groups are asked for at once, so the look axis keeps its value only because its
    // bit is missing from the mask.
    fill(~(uint64_t(1) << io::c_PIMouseLookY));
    resetInfanteryControls(input, true, true, true);
    EXPECT_EQ(input.m_values[io::c_PIMouseLookY], c_sentinel) << "an input the soldier does not take";
    EXPECT_EQ(input.m_values[io::c_PICrouch], c_sentinel);
    EXPECT_EQ(input.m_values[io::c_PILie], c_sentinel);
}

TEST_F(InfanteryControlTest, APoseChangePressesCrouchOrLieFromTheCurrentPoseAndAnUnknownPoseWritesNothing) {
    struct Case {
        int32_t current, wanted;
        float crouch, lie;
    };
    // Poses run from 1 to 3. Going to 2 presses crouch and going to 3 presses lie, while going
    // back to 1 presses the button of the pose being left: 2 to 1 is crouch, 3 to 1 is lie. An
    // unchanged pose presses neither.
    const Case cases[] = {
        {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 0, 1}, {2, 1, 1, 0}, {2, 2, 0, 0},
        {2, 3, 0, 1}, {3, 1, 0, 1}, {3, 2, 1, 0}, {3, 3, 0, 0},
    };
    for (const Case& c : cases) {
        // With the sentinel in place, an expected 0 means that the button was let go by a write
        // and not merely left alone.
        fill(~uint64_t(0));
        EXPECT_TRUE(changeInfanteryPose(input, c.current, c.wanted));
        EXPECT_EQ(input.m_values[io::c_PICrouch], c.crouch) << c.current << " to " << c.wanted;
        EXPECT_EQ(input.m_values[io::c_PILie], c.lie) << c.current << " to " << c.wanted;
    }
    // The pairs put a value outside 1 to 3 on either side, since the current pose is checked as
    // well as the wanted one.
    for (const auto& [current, wanted] : {std::pair{0, 2}, std::pair{2, 4}, std::pair{-1, 1}}) {
        fill(~uint64_t(0));
        // The capture is made anew for each pair, so the check below demands exactly one warning
        // per call.
        vdtest::LogCapture log({kesk::orn2::c_DTWarning, kesk::orn2::c_DTError});
        EXPECT_FALSE(changeInfanteryPose(input, current, wanted));
        EXPECT_EQ(input.m_values[io::c_PICrouch], c_sentinel);
        EXPECT_EQ(input.m_values[io::c_PILie], c_sentinel);
        EXPECT_EQ(log.texts(kesk::orn2::c_DTWarning), std::vector<std::string>{"Internal error, unknown pose."});
        EXPECT_EQ(log.count(kesk::orn2::c_DTError), 0u);
    }
}

}  // namespace
}  // namespace infanterycontroltest
