#pragma once
// A control entry for the tests' aim statements, standing in for the soldiers' aiming entries until those are
// registered: each step solves the statement from the muzzle of the bot's current weapon (its first when none is
// current) with the weapon's ballistics, turns the soldier toward the solution with its horizontal look input as a
// client would (support/Aiming.h) and pitches its eye, and the muzzle with it, toward the solution's pitch with the
// vertical one. Failed when the bot has no own information or weapon, or neither a solution nor a target.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "AI/AIBotActionPlan/BAPAAimAt.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIHandleTable.h"
#include "AI/AIPlanInterpreter/ControlFunctions.h"
#include "AI/AIPlanInterpreter/PlanInterpreter.h"
#include "AI/Bot.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "support/Aiming.h"

namespace testsupport {

class AimEntry final : public kesk::vd::ai::BAPEntry {
public:
    bool execute(kesk::vd::ai::BAPStatement* statement, kesk::vd::ai::Bot* bot, bool* ok, bool* finished) override {
        using namespace kesk::vd::ai;
        using kesk::orn2::Vec3;
        auto& aim = static_cast<BAPAAimAt&>(*statement);
        ++steps;
        *ok = true;
        *finished = false;
        if (BAPCondition* end = aim.getEndCondition(); end && end->evaluate(bot)) {
            *finished = true;
            return true;
        }
        Information* own = aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
        IPIArmament* armament = own ? own->getArmament() : nullptr;
        Weapon* weapon = armament ? armament->getWeapon(armament->getCurrentWeaponIndex()) : nullptr;
        if (!weapon && armament) weapon = armament->getWeapon(0);
        kesk::vd::PlayerInput* input = bot->getPlayerInput();
        if (!weapon || !input) {
            ++unarmed;
            *ok = false;
            *finished = true;
            return true;
        }
        const kesk::orn2::Mat4 muzzle = *weapon->getMuzzleTransform();
        Vec3 direction;
        const WeaponTemplate& ballistics = weapon->getTemplate();
        if (aim.computeAimDirection(muzzle, *weapon->getMuzzleOffset(), BAPAAimAt::motionOf(own, bot),
                                    weapon->isMuzzleOffsetScaled(), *weapon->getMuzzleOffsetScale(), direction, 0.5f,
                                    ballistics.m_drag, weapon->getProjectileSpeed(), weapon->getGravityModifier(),
                                    ballistics.m_indirect, bot)) {
            ++solved;
        } else if (!aim.getTargetVector(muzzle.row(3), direction)) {
            *ok = false;
            *finished = true;
            return true;
        }
        const kesk::orn2::Mat4& facing = own->getTransform();
        const Vec3 toward = kesk::orn2::add(facing.row(3), kesk::orn2::scale(direction, 40.0f));
        lastYaw = vdtest::yawToward(facing, toward);
        // Turned to within 0.1 degree: 0.5 would leave a shot a third of a metre aside at 40.
        const kesk::vd::PlayerInput look = vdtest::lookToward(facing, toward, kesk::vd::PlayerInput(), 0.1f, 3.0f);
        // A third of the error a tick alone trails a crossing target by three ticks of its motion (0.9 degree at
        // 40 for a soldier's 6 a second); the solution's own turn since the last step, held a tick, keeps up.
        const float time = kesk::vd::ai::aiTimer ? kesk::vd::ai::aiTimer->getTime() : 0.0f;
        float follow = 0.0f;
        if (m_hasLast && time > m_lastTime && time - m_lastTime < 0.5f) {
            const float turned =
                lastYaw - vdtest::yawToward(facing, kesk::orn2::add(facing.row(3), kesk::orn2::scale(m_last, 40.0f)));
            follow = turned * (c_tick / (time - m_lastTime)) / vdtest::c_degreesPerLookUnit;
        }
        m_last = direction;
        m_lastTime = time;
        m_hasLast = true;
        setInput(*input, kesk::orn2::io::c_PIMouseLookX, look.m_values[kesk::orn2::io::c_PIMouseLookX] + follow);
        // The vertical axis lowers the look pitch by its value a tick, in units of 2.5 degrees, down positive:
        // the muzzle's pitch is the eye's.
        const float wanted = std::asin(std::clamp(direction.y, -1.0f, 1.0f)) * c_degrees;
        const float now = std::asin(std::clamp(muzzle.row(2).y, -1.0f, 1.0f)) * c_degrees;
        lastPitch = wanted - now;
        setInput(*input, kesk::orn2::io::c_PIMouseLookY, std::clamp(lastPitch / (c_pitchUnit * 3.0f), -2.0f, 2.0f));
        return true;
    }
    kesk::vd::ai::BAPStatementType getType() const override { return kesk::vd::ai::BAPSTAimAt; }

    // Steps taken, steps without a weapon, steps with an aim solution, and the yaw and pitch still to turn at the
    // last step (degrees).
    int steps = 0;
    int unarmed = 0;
    int solved = 0;
    float lastYaw = 0.0f;
    float lastPitch = 0.0f;

private:
    static constexpr float c_degrees = 57.29578f;
    static constexpr float c_pitchUnit = 2.5f;
    static constexpr float c_tick = 1.0f / 30.0f;
    // The direction of the last step's aim and its AI time.
    kesk::orn2::Vec3 m_last;
    float m_lastTime = 0.0f;
    bool m_hasLast = false;
};

}  // namespace testsupport
