// Bots drive a car and a tank across the AI sample level through their move entries alone: each tick the entry
// steers by the ground steering and writes the bot's inputs, and a kinematic vehicle that could go 30 moves by
// those inputs until the entry finishes the move within its arrival radius of the goal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AIPlanInterpreter/EntryGround.h"
#include "AI/AITemplate.h"
#include "AI/AITemplateManager.h"
#include "AI/AITemplatePlugIn.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Game/GameServer/GameServer.h"
#include "HostedAISampleLevel.h"
#include "support/KinematicTank.h"
#include "support/MoveLeg.h"
#include "support/PlanBot.h"

namespace surfacedriveleveltest {
namespace {

using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
namespace io = kesk::orn2::io;

constexpr float c_tick = 0.1f;
constexpr int c_maxTicks = 1500;
constexpr float c_topSpeed = 30.0f;
constexpr float c_arrival = 5.0f;
constexpr int32_t c_side = 1;

void makeKind(const std::string& name) {
    aiTemplateManager->create(name);
    AITemplate& kind = *aiTemplateManager->findTemplate(name);
    kind.addPlugIn(std::make_shared<AITemplatePhysical>());
    auto mobile = std::make_shared<AITemplateMobile>();
    mobile->m_maxSpeed = c_topSpeed;
    kind.addPlugIn(mobile);
    auto controls = std::make_shared<AITemplateControlInfo>();
    controls->m_driveTurnControl.id = io::c_PIYaw;
    controls->m_driveThrottleControl.id = io::c_PIThrottle;
    kind.addPlugIn(controls);
}

// Drives from team 1's spawn area over the hills to a goal ahead and to the right; false with the reason told.
bool drives(BAPEntry& entry, const std::string& kind, std::ostream& failures) {
    makeKind(kind);
    testsupport::KinematicTank vehicle(Vec3(200, 0, 200), 1.5f, c_topSpeed, 1.0f, 4.0f);
    AIMain::getInstance()->attachAIData(&vehicle, kind);
    AIObject* object = aiObjectOf(&vehicle);
    if (!object) {
        failures << kind << ": no AI object\n";
        return false;
    }
    object->setSide(c_side);
    testsupport::PlanBot bot;
    bot.handle = object->getInformationHandle(c_side);
    bot.arrived = true;  // the goal is the path's one point
    testsupport::MoveLeg<BAPAMoveTo> move;
    move.ends(new BAPConFalse, c_topSpeed);
    move.s.waypoint = Vec2(620.0f, 560.0f);
    move.s.radius = c_arrival;

    int tick = 0;
    bool ok = true, finished = false;
    for (; tick < c_maxTicks && !finished; ++tick) {
        ok = true;
        finished = false;
        entry.execute(&move, &bot, &ok, &finished);
        if (!ok) break;
        vehicle.step(bot.input(), io::c_PIYaw, io::c_PIThrottle, c_tick);
    }
    const Vec3& at = vehicle.getPosition();
    const float left = std::hypot(move.s.waypoint.x - at.x, move.s.waypoint.y - at.z);
    std::cerr << kind << ": " << (finished ? "finished" : "not finished") << " after " << tick << " ticks at "
              << at.x << "/" << at.z << ", " << left << " from the goal\n";
    if (!ok) failures << kind << ": a step failed\n";
    if (!finished) failures << kind << ": not finished\n";
    if (finished && left >= c_arrival) failures << kind << ": finished " << left << " from the goal\n";
    if (finished && bot.value(io::c_PIThrottle) != 0.0f) failures << kind << ": the throttle was not let go\n";
    return ok && finished && left < c_arrival;
}

bool checkACarAndATankDriveToTheirGoal(kesk::vd::GameServer&) {
    std::ostringstream failures;
    EntryCarMoveTo car;
    EntryTankMoveTo tank;
    const bool carDrove = drives(car, "carAI", failures);
    const bool tankDrove = drives(tank, "tankAI", failures);
    std::cerr << failures.str();
    return carDrove && tankDrove;
}

TEST(SurfaceDriveLevelTest, ACarAndATankDriveToTheirGoalOverTheSampleLevelThroughTheirMoveEntries) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkACarAndATankDriveToTheirGoal, "game.autoSpawnBots 0\n"),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace surfacedriveleveltest
