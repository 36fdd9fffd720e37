// A tank drives across the AI sample level's rolling hills by the land-vehicle drive law: a kinematic tank that
// could go 30 is steered each tick towards a point with the error a ground steering would give, and reaches it
// without going faster than the law's limit of 20 on open ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>

#include "AI/AIHandleTable.h"
#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AIPlanInterpreter/TankControl.h"
#include "AI/AITemplate.h"
#include "AI/AITemplateManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Game/GameServer/GameServer.h"
#include "HostedAISampleLevel.h"
#include "support/KinematicTank.h"

namespace tankdriveleveltest {
namespace {

using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
namespace io = kesk::orn2::io;

constexpr float c_tick = 0.1f;
constexpr int c_maxTicks = 1200;
constexpr float c_topSpeed = 30.0f;
constexpr float c_lawLimit = 20.0f;
constexpr float c_arrived = 5.0f;
constexpr int32_t c_side = 1;

// The signed angle from the forward axis to the wanted direction, positive to the right, as the ground steering
// gives it.
float headingError(const Vec2& forward, const Vec2& wanted) {
    const Vec2 right(forward.y, -forward.x);
    return std::atan2(wanted.x * right.x + wanted.y * right.y, wanted.x * forward.x + wanted.y * forward.y);
}

bool checkATankDrivesToAPointWithinTheLimit(kesk::vd::GameServer&) {
    std::ostringstream failures;
    aiTemplateManager->create("tankAI");
    AITemplate& kind = *aiTemplateManager->findTemplate("tankAI");
    kind.addPlugIn(std::make_shared<AITemplatePhysical>());
    auto mobile = std::make_shared<AITemplateMobile>();
    mobile->m_maxSpeed = c_topSpeed;
    kind.addPlugIn(mobile);
    auto controls = std::make_shared<AITemplateControlInfo>();
    controls->m_driveTurnControl.id = io::c_PIYaw;
    controls->m_driveThrottleControl.id = io::c_PIThrottle;
    kind.addPlugIn(controls);

    // From team 1's spawn area across the hills, starting square to the goal's bearing.
    const Vec2 goal(620.0f, 560.0f);
    testsupport::KinematicTank tank(Vec3(200, 0, 200), 1.5f, c_topSpeed, 1.0f, 4.0f);
    AIMain::getInstance()->attachAIData(&tank, "tankAI");
    AIObject* object = aiObjectOf(&tank);
    if (!object) {
        std::cerr << "the tank has no AI object\n";
        return false;
    }
    object->setSide(c_side);
    Information* info = aiHandleTable->resolve(object->getInformationHandle(c_side));
    auto* physical = info ? dynamic_cast<IPIPhysical*>(info->getPlugIn(InformationPlugInType::Physical)) : nullptr;
    auto* moving = info ? dynamic_cast<IPIMobile*>(info->getPlugIn(InformationPlugInType::Mobile)) : nullptr;
    auto* control = info ? dynamic_cast<IPIControlInfo*>(info->getPlugIn(InformationPlugInType::ControlInfo)) : nullptr;
    if (!physical || !moving || !control) {
        std::cerr << "the tank's record lacks a plug-in\n";
        return false;
    }
    kesk::vd::PlayerInput input;
    input.setPresent(io::c_PIYaw, true);
    input.setPresent(io::c_PIThrottle, true);

    float fastest = 0.0f, lowest = 1e9f, highest = -1e9f;
    int tick = 0;
    bool arrived = false;
    for (; tick < c_maxTicks && !arrived; ++tick) {
        const Vec3 at = info->getPosition();
        Vec2 wanted(goal.x - at.x, goal.y - at.z);
        if (std::hypot(wanted.x, wanted.y) < c_arrived) {
            arrived = true;
            break;
        }
        wanted.normalize();
        const Vec3 forward3 = info->getForward();
        const Vec2 forward(forward3.x, forward3.z);
        const float motion = tank.speed() > 0.0f ? 1.0f : (tank.speed() < 0.0f ? -1.0f : 0.0f);
        driveTank(*info, *control, *moving, *physical, input, wanted, mobile->m_maxSpeed, 1.0f,
                  headingError(forward, wanted), motion, 30.0f);
        tank.step(input, io::c_PIYaw, io::c_PIThrottle, c_tick);
        fastest = std::max(fastest, moving->getSpeed());
        lowest = std::min(lowest, at.y);
        highest = std::max(highest, at.y);
    }
    resetVehicleControls(input, true, false, false);
    const Vec3 end = info->getPosition();
    const float straight = std::hypot(goal.x - 200.0f, goal.y - 200.0f) - c_arrived;
    if (!arrived)
        failures << "not arrived after " << tick << " ticks: at " << end.x << "/" << end.z << "\n";
    if (fastest > c_lawLimit) failures << "drove at " << fastest << ", past the law's limit\n";
    if (arrived && float(tick) * c_tick * c_lawLimit < straight) failures << "arrived too soon\n";
    // Most of the way at speed: it was not held back at a crawl.
    if (arrived && float(tick) * c_tick > 2.0f * straight / c_lawLimit) failures << "took " << tick << " ticks\n";
    if (highest - lowest < 5.0f) failures << "the way crossed no hills: " << lowest << " to " << highest << "\n";
    if (input.m_values[io::c_PIThrottle] != 0.0f) failures << "the throttle was not released at the end\n";
    std::cerr << "arrived after " << tick << " ticks (" << float(tick) * c_tick << " s), fastest " << fastest
              << ", heights " << lowest << " to " << highest << "\n";
    std::cerr << failures.str();
    return failures.str().empty();
}

TEST(TankDriveLevelTest, ATankDrivesToAPointOverTheSampleLevelsHillsWithinTheSpeedLimit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkATankDrivesToAPointWithinTheLimit, "game.autoSpawnBots 0\n"),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace tankdriveleveltest
