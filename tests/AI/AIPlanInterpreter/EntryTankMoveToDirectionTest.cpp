// The tank's entry along a direction, for a tank of radius 1 at (100.5, 100.5) facing +z (its side +x) with a top
// speed of 10 on a walker map of levels 0 to 2, open until the test blocks cells near it, at an AI frame of 0.01:
// which points it passes by how open the ground is and its speed, where it aims, the turn mode's hysteresis, the
// facing command, the steering memory and the fixed inputs it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveToObject.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIPlanInterpreter/EntryGround.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/IAITimer.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "support/FakeBot.h"
#include "support/GroundMoveWorld.h"
#include "support/MoveLeg.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"

namespace entrytankmovetodirectiontest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
namespace io = kesk::orn2::io;

constexpr float c_degrees = 0.017453292f;
const Vec2 c_at(100.5f, 100.5f);

// Points given relative to the tank.
class Track final : public testsupport::DirectionTrack {
public:
    Track(const std::vector<Vec2>& offsets, BAPCondition* end, BAPCondition* follow = nullptr, Vec3 direction = Vec3())
        : DirectionTrack(placed(offsets), end, follow, direction, 10.0f) {}

private:
    static std::vector<Vec2> placed(const std::vector<Vec2>& offsets) {
        std::vector<Vec2> points;
        for (const Vec2& offset : offsets) points.emplace_back(c_at.x + offset.x, c_at.y + offset.y);
        return points;
    }
};

Vec2 bearing(float degreesRight, float distance) {
    return Vec2(std::sin(degreesRight * c_degrees) * distance, std::cos(degreesRight * c_degrees) * distance);
}

// The tank's world; a case that blocks cells takes a fresh one.
struct Rig {
    Rig() {
        AITemplate& kind = g.kind("tankAI", false);
        auto mobile = std::make_shared<AITemplateMobile>();
        mobile->m_vehicleNumber = testsupport::GroundMoveWorld::c_walker;
        mobile->m_maxSpeed = 10.0f;
        kind.addPlugIn(mobile);
        tank = &g.body("tankAI", Vec3(c_at.x, 0.0f, c_at.y), 1.0f);
        bot.handle = g.handle(*tank);
    }
    // Level 0 about the tank: a blocked cell in its cell of level 1; level 1: one in its cell of level 2 only.
    void ground(int openness) {
        if (openness == 0) g.block(101, 101);
        if (openness == 1) g.block(103, 103);
    }

    testsupport::GroundMoveWorld g;
    testsupport::GroundBody* tank = nullptr;
    testsupport::PlanBot bot;
};

class EntryTankMoveToDirectionTest : public ::testing::Test {
protected:
    EntryTankMoveToDirectionTest() { clock.frameTime = 0.01f; }
    void fresh() {
        r.reset();
        r = std::make_unique<Rig>();
    }
    struct Step {
        bool ok, finished;
    };
    Step run(Track& track) {
        Step step{true, false};
        EXPECT_TRUE(entry.execute(&track, &r->bot, &step.ok, &step.finished));
        return step;
    }
    float yaw() const { return r->bot.value(io::c_PIYaw); }
    float throttle() const { return r->bot.value(io::c_PIThrottle); }
    // A step after one that left the tank's heading in the statement, from a yaw of 0: the yaw then shows the
    // command (0.57 times it in radians, at this frame, for an error beyond 4 degrees).
    float settledYaw(Track& track) {
        run(track);
        r->bot.input().m_values[io::c_PIYaw] = 0.0f;
        run(track);
        return yaw();
    }

    testsupport::FakeAIClock clock;
    vdtest::RestoreGlobal<IAITimer*> keepClock{aiTimer, &clock};
    std::unique_ptr<Rig> r = std::make_unique<Rig>();
    EntryTankMoveToDirection entry;
};

TEST_F(EntryTankMoveToDirectionTest, APointIsPassedWithinAReachByHowOpenTheGroundIsAndInTheOpenByTheSpeed) {
    struct Case {
        const char* name;
        int ground;  // 0 cramped, 1 half open, 2 open
        float speed, distance;
        bool passed;
    };
    const Case cases[] = {
        {"open at 4: within 10", 2, 4.0f, 9.9f, true},
        {"open at 4: not at 10.1", 2, 4.0f, 10.1f, false},
        {"cramped: within 4", 0, 4.0f, 3.9f, true},
        {"cramped: not at 4.1", 0, 4.0f, 4.1f, false},
        {"half open: within 5", 1, 0.0f, 4.9f, true},
        {"half open: not at 5.1", 1, 0.0f, 5.1f, false},
        {"open and standing: never", 2, 0.0f, 0.5f, false},
        {"open and backing: never", 2, -2.0f, 0.5f, false},
    };
    for (const Case& c : cases) {
        fresh();
        r->ground(c.ground);
        r->tank->setVelocity(Vec3(0.0f, 0.0f, c.speed));
        Track track({Vec2(0.0f, c.distance), Vec2(0.0f, 30.0f), Vec2(0.0f, 60.0f)}, new BAPConFalse);
        const Step step = run(track);
        EXPECT_TRUE(step.ok) << c.name;
        EXPECT_FALSE(step.finished) << c.name;
        EXPECT_EQ(track.advances, c.passed ? 1 : 0) << c.name;
    }
}

TEST_F(EntryTankMoveToDirectionTest, TheAimLooksPastTheCurrentPointByTheSpeedInOpenAndHalfOpenGround) {
    struct Case {
        const char* name;
        int ground;
        float speed;
        float factor;  // how far past the point the aim looks, per unit of speed; 0 for the point itself
    };
    const Case cases[] = {
        {"open at 4", 2, 4.0f, 4.5f},
        {"half open at 7", 1, 7.0f, 2.5f},
        {"half open at 4 falls short of the point", 1, 4.0f, 0.0f},
        {"cramped at 4 aims at the point", 0, 4.0f, 0.0f},
        {"open and standing aims at the point", 2, 0.0f, 0.0f},
    };
    // The point lies a little left, the next one far off to the right.
    const Vec2 d1(-2.0f, 12.0f), d2(40.0f, 12.0f);
    for (const Case& c : cases) {
        fresh();
        r->ground(c.ground);
        r->tank->setVelocity(Vec3(0.0f, 0.0f, c.speed));
        Track track({d1, d2, Vec2(80.0f, 12.0f)}, new BAPConFalse);
        const double dist1 = std::hypot(d1.x, d1.y), dist2 = std::hypot(d2.x, d2.y);
        const double k = std::max(0.0, c.factor * c.speed - dist1);
        const double ax = d1.x + d2.x / dist2 * k, ay = d1.y + d2.y / dist2 * k;
        const double error = std::acos(ax / std::hypot(ax, ay)) - 1.5707963267948966;
        EXPECT_NEAR(settledYaw(track), -0.57295776 * error, 1e-4) << c.name;
        EXPECT_EQ(track.advances, 0) << c.name;
        EXPECT_FALSE(track.turning) << c.name;
    }
}

TEST_F(EntryTankMoveToDirectionTest, TheTurnModeStartsPastFiftyDegreesOrWithThePointBehindAndEndsBelowTwenty) {
    struct Case {
        const char* name;
        bool turning;
        float degreesRight;
        bool turningAfter;
        bool throttles;  // a target speed above 0 moves the throttle from 0
    };
    const Case cases[] = {
        {"driving at 50 degrees drives on", false, 50.0f, false, true},
        {"driving at 50.1 turns, at the table's speed this step", false, 50.1f, true, true},
        {"driving with the point behind turns, at no speed", false, 170.0f, true, false},
        {"turning at 20 degrees turns on", true, 20.0f, true, false},
        {"turning at 19.9 drives again", true, 19.9f, false, false},
        {"turning with the point behind turns on", true, 180.0f, true, false},
    };
    for (const Case& c : cases) {
        r->bot.input().m_values[io::c_PIThrottle] = 0.0f;
        Track track({bearing(c.degreesRight, 30.0f), bearing(c.degreesRight, 60.0f), Vec2(0.0f, 90.0f)},
                    new BAPConFalse);
        track.turning = c.turning;
        const Step step = run(track);
        EXPECT_TRUE(step.ok) << c.name;
        EXPECT_EQ(track.turning, c.turningAfter) << c.name;
        if (c.throttles) {
            EXPECT_GT(throttle(), 0.0f) << c.name;
        } else {
            EXPECT_EQ(throttle(), 0.0f) << c.name;
        }
    }
}

TEST_F(EntryTankMoveToDirectionTest, FacingTurnsAtMostAQuarterTurnTowardsTheDirection) {
    struct Case {
        float degreesRight;
        float yaw;
    };
    // The command is 0.57 times the yaw; a direction behind the side is commanded a quarter turn of its side.
    const Case cases[] = {{80.0f, 0.8f}, {100.0f, 0.9f}, {-80.0f, -0.8f}, {-100.0f, -0.9f}, {30.0f, 0.3f}};
    for (const Case& c : cases) {
        const Vec2 toward = bearing(c.degreesRight, 1.0f);
        Track track({Vec2(0.0f, 30.0f), Vec2(0.0f, 60.0f)}, new BAPConFalse, new BAPConTrue,
                    Vec3(toward.x, 0.0f, toward.y));
        r->bot.input().m_values[io::c_PIThrottle] = 0.0f;
        EXPECT_NEAR(settledYaw(track), c.yaw, 1e-4f) << c.degreesRight;
        EXPECT_EQ(throttle(), 0.0f) << c.degreesRight;
        EXPECT_EQ(track.advances, 0) << c.degreesRight;
    }
}

TEST_F(EntryTankMoveToDirectionTest, TheFirstStepSeesAQuarterTurnOfHeadingChangeAndTheStepRecordsHeadingAndSpeed) {
    r->tank->setVelocity(Vec3(0.0f, 0.0f, -2.0f));
    Track track({Vec2(0.0f, 30.0f), Vec2(0.0f, 60.0f)}, new BAPConFalse);
    run(track);
    EXPECT_EQ(yaw(), -1.0f) << "the heading seems to have turned by a quarter turn in the frame";
    EXPECT_EQ(track.getSteeringHeading().x, 0.0f);
    EXPECT_EQ(track.getSteeringHeading().y, 1.0f);
    EXPECT_EQ(track.getSteeringValue(), -2.0f) << "the speed signed by the motion along the forward axis";
    run(track);
    EXPECT_EQ(yaw(), -1.0f) << "straight ahead with no heading change holds the yaw";

    // A tank that does not take the yaw has it regulated from 0 and never written.
    testsupport::PlanBot narrow(~(uint64_t(1) << io::c_PIYaw));
    narrow.handle = r->bot.handle;
    narrow.input().m_values[io::c_PIYaw] = 0.5f;
    Track ahead({Vec2(0.0f, 30.0f), Vec2(0.0f, 60.0f)}, new BAPConFalse);
    bool ok = false, finished = true;
    EXPECT_TRUE(entry.execute(&ahead, &narrow, &ok, &finished));
    EXPECT_TRUE(ok);
    EXPECT_EQ(narrow.value(io::c_PIYaw), 0.5f);
    EXPECT_GT(narrow.value(io::c_PIThrottle), 0.0f);
}

TEST_F(EntryTankMoveToDirectionTest, OnlyTheEndConditionOrAnInvalidNextPointEndsIt) {
    testsupport::PlanBot stranger;
    struct Case {
        const char* name;
        std::vector<Vec2> points;
        bool ends;
        testsupport::PlanBot* who;
        bool ok, finished;
    };
    Case cases[] = {
        {"the end condition holds", {Vec2(0, 30), Vec2(0, 60)}, true, &stranger, true, true},
        {"no record", {Vec2(0, 30), Vec2(0, 60)}, false, &stranger, false, true},
        {"no point after the current one", {Vec2(0, 30)}, false, &r->bot, false, true},
        {"passing onto the last point", {Vec2(0, 3), Vec2(0, 30)}, false, &r->bot, false, true},
        {"a point and the next", {Vec2(0, 30), Vec2(0, 60)}, false, &r->bot, true, false},
    };
    for (Case& c : cases) {
        Track track(c.points, c.ends ? static_cast<BAPCondition*>(new BAPConTrue) : new BAPConFalse);
        r->tank->setVelocity(Vec3(0.0f, 0.0f, 4.0f));
        bool ok = !c.ok, finished = !c.finished;
        EXPECT_TRUE(entry.execute(&track, c.who, &ok, &finished)) << c.name;
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(finished, c.finished) << c.name;
    }
}

}  // namespace
}  // namespace entrytankmovetodirectiontest
