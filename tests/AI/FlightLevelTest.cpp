// A bot flies over the AI sample level through the plane entries: a kinematic aircraft that its four flight
// inputs drive takes off from team 1's spawn area, climbs out on its heading until its air flag is refreshed,
// flies to a point to the side behind it and then rolls; and one flies out over the map's edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>

#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIHandleTable.h"
#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AIPlanInterpreter/EntryPlane.h"
#include "AI/AITemplate.h"
#include "AI/AITemplateManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Game/GameServer/GameServer.h"
#include "HostedAISampleLevel.h"
#include "support/AircraftWorld.h"
#include "support/FakeBot.h"
#include "support/KinematicAircraft.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"

namespace flightleveltest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
namespace io = kesk::orn2::io;

constexpr float c_tick = 0.1f;
constexpr int c_maxTicks = 3000;
constexpr int32_t c_side = 1;
constexpr float c_reached = 80.0f;

std::shared_ptr<AITemplateControlInfo3d> planeControls() {
    auto controls = testsupport::flightControls();
    controls->m_maxClimbAngle = 0.5f;
    controls->m_maxRollAngle = 0.8f;
    // The regulator's gains with the signs of these inputs, as the line flight fixes them: a negative pitch input
    // lifts the nose, a positive roll input drops the right wing.
    controls->m_pitchSensitivity = -1.0f;
    controls->m_rollSensitivity = -0.5f;
    controls->m_yawSensitivity = 1.0f;
    controls->m_pitchLookAhead = controls->m_rollLookAhead = controls->m_yawLookAhead = 0.3f;
    controls->m_pitchScale = controls->m_rollScale = controls->m_yawScale = 1.0f;
    return controls;
}

float heightAboveGround(const Vec3& at) { return at.y - kesk::orn2::geom::terrain->getHeight(at.x, at.z); }

// The aircraft's AI template, made once: physical, mobile (top speed 60) and the 3-D controls, of the air type.
void makeAircraftKind() {
    if (aiTemplateManager->findTemplate("planeAI")) return;
    aiTemplateManager->create("planeAI");
    AITemplate& kind = *aiTemplateManager->findTemplate("planeAI");
    kind.addPlugIn(std::make_shared<AITemplatePhysical>());
    auto mobile = std::make_shared<AITemplateMobile>();
    mobile->m_maxSpeed = 60.0f;
    kind.addPlugIn(mobile);
    kind.addPlugIn(planeControls());
    kind.m_types = int32_t(1u << ITAir);
}

// The aircraft's AI object of the side, flown by the bot; false, said why, when the AI makes no record of it.
bool pilot(testsupport::KinematicAircraft& plane, testsupport::PlanBot& bot) {
    makeAircraftKind();
    AIMain::getInstance()->attachAIData(&plane, "planeAI");
    AIObject* object = aiObjectOf(&plane);
    if (!object) {
        std::cerr << "the aircraft has no AI object\n";
        return false;
    }
    object->setSide(c_side);
    bot.handle = object->getInformationHandle(c_side);
    if (!aiHandleTable->resolve(bot.handle)) {
        std::cerr << "no record of the aircraft\n";
        return false;
    }
    return true;
}

bool checkABotTakesOffFliesToAPointAndRolls(kesk::vd::GameServer&) {
    std::ostringstream failures;
    testsupport::FakeAIClock clock;
    clock.frameTime = c_tick;
    vdtest::RestoreGlobal<IAITimer*> keepClock{aiTimer, &clock};
    testsupport::KinematicAircraft plane(Vec3(200, 0, 200), {});
    testsupport::PlanBot bot;
    if (!pilot(plane, bot)) return false;
    bot.airborne = false;

    // Behind and to the right of the take-off run, at 150.
    const Vec3 point(600, 150, 150);
    EntryPlaneMoveTo move;
    BAPAMoveTo3d flight(&bot, point, 60.0f, 40.0f, new BAPConFalse, 0, 0, 60.0f, -1);
    int tick = 0, refreshedAt = -1;
    float heightAtRefresh = 0.0f, lowestAirborne = 1e9f, nearest = 1e9f, highest = -1e9f;
    bool leftGround = false;
    for (; tick < c_maxTicks && nearest > c_reached; ++tick) {
        const bool takenOff = bot.airborne;
        bool ok = true, finished = false;
        move.execute(&flight, &bot, &ok, &finished);
        if (!ok) failures << "the move failed at tick " << tick << "\n";
        plane.step(bot.input(), c_tick);
        const Vec3 at = plane.getPosition();
        const Vec3 forward = plane.getTransform().row(2);
        if (!takenOff && std::fabs(forward.x) > 1e-4f && failures.str().empty())
            failures << "turned while taking off, at tick " << tick << "\n";
        if (!takenOff && bot.airborne) {
            refreshedAt = tick;
            heightAtRefresh = heightAboveGround(at);
        }
        leftGround = leftGround || !plane.onGround();
        if (bot.airborne) lowestAirborne = std::min(lowestAirborne, heightAboveGround(at));
        highest = std::max(highest, heightAboveGround(at));
        nearest = std::min(nearest, kesk::orn2::distance(at, point));
    }
    if (!leftGround) failures << "never left the ground\n";
    if (refreshedAt < 0) failures << "the air flag was never refreshed\n";
    else if (heightAtRefresh <= 50.0f) failures << "refreshed at " << heightAtRefresh << " above the ground\n";
    if (nearest > c_reached) failures << "came no nearer than " << nearest << " to the point\n";
    if (lowestAirborne < 20.0f) failures << "fell to " << lowestAirborne << " above the ground once airborne\n";
    std::cerr << "flag refreshed at tick " << refreshedAt << " at " << heightAtRefresh << " above the ground; "
              << "the point reached within " << nearest << " after " << tick << " ticks; lowest " << lowestAirborne
              << ", highest " << highest << "\n";

    // Then the roll of three quarters of a turn about the nose, until the aircraft is over on its back.
    EntryPlaneRoll rolling;
    BAPARoll3d roll(&bot, 1, 4.712389f, 60.0f, new BAPConFalse, 0, 0, 20.0f, -1);
    float lowestUp = 1.0f, lowestRoll = 1e9f;
    for (int t = 0; t < 300 && lowestUp > -0.5f; ++t) {
        bool ok = true, finished = false;
        rolling.execute(&roll, &bot, &ok, &finished);
        if (!ok) failures << "the roll failed at step " << t << "\n";
        plane.step(bot.input(), c_tick);
        lowestUp = std::min(lowestUp, plane.getTransform().m[1][1]);
        lowestRoll = std::min(lowestRoll, heightAboveGround(plane.getPosition()));
    }
    if (lowestUp > -0.5f) failures << "did not roll over: the up axis's y stayed above " << lowestUp << "\n";
    if (lowestRoll <= 20.0f) failures << "fell to " << lowestRoll << " above the ground rolling\n";
    std::cerr << "rolled with the up axis's y down to " << lowestUp << ", the angle left " << roll.m_rollAngle
              << ", lowest " << lowestRoll << "\n";
    std::cerr << failures.str();
    return failures.str().empty();
}

// Low over the middle of the map's far edge, nose out along +z, a bot flies to a point 1,500 beyond it. The law's
// clearance probe then asks the terrain for heights outside the map, which the terrain answers by repeating its
// map; the flight must go on over that answer without a failed step or a descent into it.
bool checkAFlightOverTheMapsEdgeTakesTheTerrainsAnswer(kesk::vd::GameServer&) {
    std::ostringstream failures;
    testsupport::FakeAIClock clock;
    clock.frameTime = c_tick;
    vdtest::RestoreGlobal<IAITimer*> keepClock{aiTimer, &clock};
    kesk::orn2::geom::ITerrain& ground = *kesk::orn2::geom::terrain;
    const float edge = ground.getWorldSizeZ(), middle = ground.getWorldSizeX() * 0.5f;
    const Vec3 start(middle, ground.getHeight(middle, edge - 100.0f) + 80.0f, edge - 100.0f);
    testsupport::KinematicAircraft plane(start, {});
    testsupport::PlanBot bot;
    if (!pilot(plane, bot)) return false;
    bot.airborne = true;
    EntryPlaneMoveTo move;
    BAPAMoveTo3d flight(&bot, Vec3(middle, 150, edge + 1500.0f), 60.0f, 40.0f, new BAPConFalse, 0, 0, 60.0f, -1);
    int beyond = 0;
    float lowestBeyond = 1e9f;
    for (int tick = 0; tick < 400; ++tick) {
        bool ok = true, finished = false;
        move.execute(&flight, &bot, &ok, &finished);
        if (!ok) failures << "the move failed at tick " << tick << "\n";
        plane.step(bot.input(), c_tick);
        const Vec3 at = plane.getPosition();
        if (at.z > edge) {
            ++beyond;
            lowestBeyond = std::min(lowestBeyond, heightAboveGround(at));
        }
    }
    if (beyond < 100) failures << "flew only " << beyond << " ticks beyond the edge\n";
    if (lowestBeyond < 20.0f) failures << "fell to " << lowestBeyond << " above the ground beyond the edge\n";
    std::cerr << beyond << " ticks beyond the edge at " << edge << ", lowest " << lowestBeyond << "\n"
              << failures.str();
    return failures.str().empty();
}

TEST(FlightLevelTest, ABotTakesOffFromTheSampleLevelFliesToAPointAndRolls) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkABotTakesOffFliesToAPointAndRolls, "game.autoSpawnBots 0\n"),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

TEST(FlightLevelTest, AFlightOverTheMapsEdgeTakesTheTerrainsAnswerThere) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        hostedaisamplelevel::hostAndCheck(&checkAFlightOverTheMapsEdgeTakesTheTerrainsAnswer, "game.autoSpawnBots 0\n"),
        ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace flightleveltest
