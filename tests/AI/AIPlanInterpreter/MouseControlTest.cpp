// The mouse law over a view looking along +z (right +x, up +y), for a template turning its view on the two mouse
// look axes with a pitch sign of +1 and a roll sign of -1: its response by direction, the dead zone, the full rate
// behind, the clamp and the horizontal limits of a mount, which turn the long way round or let go.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "AI/AIPlanInterpreter/MouseControl.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "support/GroundMoveWorld.h"
#include "support/LogCapture.h"
#include "support/SoldierControls.h"

namespace mousecontroltest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
namespace io = kesk::orn2::io;

constexpr float c_halfPi = 1.5707964f;
constexpr float c_sentinel = 7.0f;
constexpr float c_unset = 123.0f;

Vec3 bearing(float radiansRight) { return Vec3(std::sin(radiansRight), 0.0f, std::cos(radiansRight)); }

class MouseControlTest : public ::testing::Test {
protected:
    MouseControlTest() {
        g.kind("turretAI", false).addPlugIn(controls);
        turret = &g.body("turretAI", Vec3(100.5f, 0.0f, 100.5f));
        input.m_presentMask = ~uint64_t(0);
    }
    struct Result {
        float vertical, horizontal;  // the angle outputs
        float up, right;             // the look inputs written
    };
    Result run(const Vec3& direction, float deadZone = 0.0f) {
        input.m_values[io::c_PIMouseLookX] = c_sentinel;
        input.m_values[io::c_PIMouseLookY] = c_sentinel;
        Result r{c_unset, c_unset, 0.0f, 0.0f};
        auto* control = static_cast<IPIControlInfo*>(g.info(*turret)->getPlugIn(InformationPlugInType::ControlInfo));
        mouseControl(direction, Mat4::identity(), r.vertical, r.horizontal, deadZone, control, input);
        r.up = input.m_values[io::c_PIMouseLookY];
        r.right = input.m_values[io::c_PIMouseLookX];
        return r;
    }
    void limit(float minimum, float maximum) {
        controls->m_cameraRelativeMinRotation.x = minimum;
        controls->m_cameraRelativeMaxRotation.x = maximum;
    }

    testsupport::GroundMoveWorld g;
    std::shared_ptr<AITemplateControlInfo> controls = testsupport::mouseLookControls(0.0f);
    testsupport::GroundBody* turret = nullptr;
    kesk::vd::PlayerInput input;
};

TEST_F(MouseControlTest, TheLookInputsFollowTheDirectionThroughTheResponseCurve) {
    struct Case {
        const char* name;
        Vec3 direction;
        float deadZone;
        float vertical, horizontal;  // the angle outputs
        float up, right;             // the inputs
    };
    const Case cases[] = {
        {"straight ahead: inside a dead zone of 0", Vec3(0, 0, 1), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"a little right, inside a dead zone of 0.1", bearing(0.01f), 0.1f, 0.0f, -0.0374f, 0.0f, 0.0f},
        {"straight right: minus the roll sign times the roll scale", Vec3(1, 0, 0), 0.0f, 0.0f, -c_halfPi, 0.0f,
         1.0f},
        {"straight left", Vec3(-1, 0, 0), 0.0f, 0.0f, c_halfPi, 0.0f, -1.0f},
        {"straight up: minus the pitch sign times the pitch scale", Vec3(0, 1, 0), 0.0f, -c_halfPi, 0.0f, -1.0f,
         0.0f},
        {"slightly behind on the right: the full rate", bearing(3.0f), 0.0f, 0.0f, -c_halfPi, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const Result r = run(c.direction, c.deadZone);
        EXPECT_NEAR(r.vertical, c.vertical, 1e-3f) << c.name;
        EXPECT_NEAR(r.horizontal, c.horizontal, 1e-3f) << c.name;
        EXPECT_NEAR(r.up, c.up, 1e-5f) << c.name;
        EXPECT_NEAR(r.right, c.right, 1e-5f) << c.name;
    }
    // The same small offset ahead turns gently: the curve is well below its top there.
    const Result ahead = run(bearing(3.1415927f - 3.0f));
    EXPECT_GT(ahead.right, 0.0f);
    EXPECT_LT(ahead.right, 0.5f);
}

TEST_F(MouseControlTest, AScaleOfTenIsClampedToFour) {
    controls->m_rollScale = 10.0f;
    controls->m_pitchScale = 10.0f;
    EXPECT_EQ(run(Vec3(1, 0, 0)).right, 4.0f);
    EXPECT_EQ(run(Vec3(-1, 0, 0)).right, -4.0f);
    EXPECT_EQ(run(Vec3(0, 1, 0)).up, -4.0f);
}

TEST_F(MouseControlTest, AMountTurnsTheLongWayRoundToATargetPastALimitOrLetsGoWhenItIsOutOfRange) {
    struct Case {
        const char* name;
        float minimum, maximum, theta;
        bool released;
        float right;  // when not released
    };
    const Case cases[] = {
        {"[-1, 1] at 1.5: out of range", -1.0f, 1.0f, 1.5f, true, 0.0f},
        {"[-1, 4] at -2: out of range", -1.0f, 4.0f, -2.0f, true, 0.0f},
        {"[-1, 5] at -2: right round", -1.0f, 5.0f, -2.0f, false, 1.0f},
        {"[-5, 1] at 2: left round", -5.0f, 1.0f, 2.0f, false, -1.0f},
        {"[-1, 1] at 0.5: within, as without limits", -1.0f, 1.0f, 0.5f, false, 0.0f},
    };
    for (const Case& c : cases) {
        limit(c.minimum, c.maximum);
        const Result r = run(bearing(c.theta));
        if (c.released) {
            EXPECT_EQ(r.up, 0.0f) << c.name;
            EXPECT_EQ(r.right, 0.0f) << c.name;
            EXPECT_EQ(r.vertical, c_unset) << c.name;
            EXPECT_EQ(r.horizontal, c_unset) << c.name;
        } else if (c.right != 0.0f) {
            EXPECT_EQ(r.right, c.right) << c.name;
        } else {
            limit(-3.1415927f, 3.1415927f);
            const Result free = run(bearing(c.theta));
            EXPECT_EQ(r.right, free.right) << c.name;
            EXPECT_EQ(r.horizontal, free.horizontal) << c.name;
        }
    }
    // The mount's own turn counts: turned 0.8 to the right, a target at 0.5 more lies past the limit of 1.
    limit(-1.0f, 1.0f);
    turret->face(0.8f);
    EXPECT_EQ(run(bearing(0.5f)).right, 0.0f);
    EXPECT_EQ(run(bearing(0.5f)).horizontal, c_unset);
}

// An unset axis is no input at all: nothing written and, step after step, no warning of an input out of range. A
// view that only turns (the tank driver's, on the hull's yaw) still turns on its one axis.
TEST_F(MouseControlTest, ATemplateNamingNoLookInputsWritesNothing) {
    const vdtest::LogCapture log;
    controls->m_lookHorizontalControl.id = PlayerInputBinding::c_none;
    controls->m_lookVerticalControl.id = PlayerInputBinding::c_none;
    const Result r = run(Vec3(1, 0, 0));
    EXPECT_EQ(r.up, c_sentinel);
    EXPECT_EQ(r.right, c_sentinel);
    EXPECT_NEAR(r.horizontal, -c_halfPi, 1e-5f) << "the errors are still measured";
    controls->m_lookHorizontalControl.id = io::c_PIMouseLookX;
    const Result turning = run(Vec3(0.6f, 0.8f, 0.0f));
    EXPECT_EQ(turning.up, c_sentinel) << "the target above moves no input";
    EXPECT_GT(turning.right, 0.0f) << "a target to the right turns the view right";
    EXPECT_LT(turning.right, c_sentinel);
    EXPECT_TRUE(log.empty()) << log.texts().front();
}

}  // namespace
}  // namespace mousecontroltest
