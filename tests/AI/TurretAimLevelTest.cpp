// A gunner bot on the hosted AI sample level turns its turret onto a point through the mouse aim entry, which an
// administrator gives the tank's vehicle type in place of the key entry the level's AI script ships for it. The turret is a
// kinematic stand-in that turns by the horizontal look input alone, its camera the turret itself, as the shipped
// tank's turret turns on the mouse's horizontal axis; it carries the level's tank AI with look controls and a gun
// of the shipped cannon's exit velocity. The turret ends facing the point, having turned the short way round, and
// lets go of the look input there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPAAimAt.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/AITemplate.h"
#include "AI/AITemplateManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotMain.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "HostedAISampleLevel.h"
#include "support/KinematicSoldier.h"
#include "support/NeutralWeapon.h"

namespace turretaimleveltest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
namespace io = kesk::orn2::io;

constexpr float c_tick = 0.1f;
constexpr int c_maxTicks = 600;
constexpr float c_turnRate = 1.0f;  // radians a second at full input
constexpr float c_cannonVelocity = 200.0f;
constexpr uint32_t c_side = 1;
constexpr float c_pi = 3.1415927f;
// How close the turret must come to the point's bearing, and how still the look input must then be.
constexpr float c_aligned = 0.0175f;
constexpr float c_released = 0.05f;

// The signed bearing of `to` from a turret at `from` facing `heading` (0 along +z), positive to the right.
float bearingError(const Vec3& from, float heading, const Vec3& to) {
    float error = std::atan2(to.x - from.x, to.z - from.z) - heading;
    while (error > c_pi) error -= 2.0f * c_pi;
    while (error < -c_pi) error += 2.0f * c_pi;
    return error;
}

bool checkTheGunnerTurnsItsTurretOntoThePoint(kesk::vd::GameServer& server) {
    std::ostringstream failures;
    std::string answer;
    kesk::orn2::io::mainConsole.executeString(
        "aiSettings.removeInterpreterEntry Tank KeyTurretAimAt 0\naiSettings.addInterpreterEntry Tank MouseTurretAimAt\n",
        answer, false, false, false, true, true);
    AITemplate* tankKind = aiTemplateManager ? aiTemplateManager->findTemplate("TankAI") : nullptr;
    auto* controls =
        tankKind ? dynamic_cast<AITemplateControlInfo*>(tankKind->getPlugIn(AIObjectPlugInType::ControlInfo)) : nullptr;
    if (!controls || !tankKind->getPlugIn(AIObjectPlugInType::Armament)) {
        std::cerr << "the level's tank AI has no controls or arms\n";
        return false;
    }
    // The gunner's look: a turn to the right is a positive horizontal look value.
    controls->m_lookHorizontalControl.id = io::c_PIMouseLookX;
    controls->m_lookVerticalControl.id = io::c_PIMouseLookY;
    controls->m_rollSensitivity = -1.0f;
    controls->m_rollScale = 1.0f;
    controls->m_pitchSensitivity = 1.0f;
    controls->m_pitchScale = 1.0f;

    const Vec3 at(300.0f, 30.0f, 300.0f);
    testsupport::KinematicSoldier turret(at, 0.0f, c_turnRate);
    AIMain::getInstance()->attachAIData(&turret, "TankAI");
    AIObject* object = aiObjectOf(&turret);
    if (!object || !object->getArmament()) {
        std::cerr << "the turret has no AI object with arms\n";
        return false;
    }
    object->setSide(int32_t(c_side));
    testsupport::NeutralWeapon cannon;
    cannon.weaponTemplate.m_exitVelocity = c_cannonVelocity;
    cannon.ready = true;
    const auto followTurret = [&] {
        cannon.muzzle = turret.getTransform();
        const Vec3 forward = turret.getTransform().row(2);
        cannon.muzzle.setRow(3, Vec3(at.x + forward.x, at.y + 1.5f, at.z + forward.z));
    };
    followTurret();
    object->getArmament()->setWeapons({&cannon});
    object->getArmament()->setActiveWeapon(0, object->getId());

    kesk::vd::VDPlayer* player = hostedaisamplelevel::seatedBotPlayer(server, "gunner", int32_t(c_side), turret);
    if (!player) return false;
    std::vector<float> weights(8, 1.0f);
    BotOrder order{weights.data(), 255};
    {
        BotMain bot(new AIPlayerRef(player), 0, nullptr, 1.0f, 0, 0.5f, &order, nullptr, new BehaviourRecord, nullptr,
                    c_side, nullptr, nullptr);
        bot.updateVehicle(nullptr);
        bot.setupBehaviours();
        if (!bot.getInterpreter()) failures << "the bot has no tanks' interpreter\n";
        kesk::vd::PlayerInput& input = *bot.getPlayerInput();
        for (uint32_t index : {io::c_PIMouseLookX, io::c_PIMouseLookY}) input.setPresent(index, true);
        // Behind and to the right, level with the muzzle: the short way round is a right turn of 2.2 radians.
        const Vec3 point(at.x + 150.0f * std::sin(2.2f), at.y + 1.5f, at.z + 150.0f * std::cos(2.2f));
        BAPVariable<Vec3> target{nullptr};
        target.value = point;
        BAPAAimAtPoint aim(&bot, &target, Vec3(), new BAPConFalse, 0, 0, -1, nullptr, nullptr);
        // The error the last step saw, before the turret turned.
        float lowestHeading = 0.0f, measured = 0.0f;
        int tick = 0, alignedAt = -1;
        for (; tick < c_maxTicks && failures.str().empty() && bot.getInterpreter(); ++tick) {
            bool ok = true, finished = false;
            if (!bot.getInterpreter()->execute(&aim, &bot, &ok, &finished))
                failures << "no entry ran the aim at tick " << tick << "\n";
            if (!ok || finished) failures << "the aim stopped at tick " << tick << ": ok " << ok << "\n";
            measured = bearingError(at, turret.heading(), point);
            turret.step(input, c_tick, io::c_PIMouseLookX);
            followTurret();
            lowestHeading = std::min(lowestHeading, turret.heading());
            const float error = bearingError(at, turret.heading(), point);
            if (alignedAt < 0 && std::fabs(error) < c_aligned) alignedAt = tick;
        }
        const float error = bearingError(at, turret.heading(), point);
        if (std::fabs(error) >= c_aligned)
            failures << "the turret faces " << error << " off the point after " << tick << " ticks\n";
        if (std::fabs(input.m_values[io::c_PIMouseLookX]) > c_released)
            failures << "the look input is still at " << input.m_values[io::c_PIMouseLookX] << " on the point\n";
        if (lowestHeading < -0.01f) failures << "the turret turned left, to " << lowestHeading << "\n";
        // The statement's error is the one the turret shows, with the sign of the law (right is negative).
        if (std::fabs(aim.m_horizontalError + measured) > 0.01f)
            failures << "the statement holds an error of " << aim.m_horizontalError << " for " << measured << "\n";
        // It cannot have come round faster than the turret turns.
        if (alignedAt >= 0 && float(alignedAt + 1) * c_tick * c_turnRate < 2.2f - c_aligned)
            failures << "aligned after only " << alignedAt << " ticks\n";
        std::cerr << "aligned after " << alignedAt << " ticks, " << error << " off at the end\n";
    }
    std::cerr << failures.str();
    return failures.str().empty();
}

TEST(TurretAimLevelTest, AGunnerBotTurnsItsTurretOntoAPointThroughTheMouseAimEntry) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkTheGunnerTurnsItsTurretOntoThePoint, "game.autoSpawnBots 0\n"),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace turretaimleveltest
