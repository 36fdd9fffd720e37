/*
 * Flies a plane one step further towards a moving or fixed target: the course goes to the
 * statement's fly point, while the target decides the throttle. For an airborne target the
 * throttle follows its speed and distance; for any other it stays at full. The statement carries
 * the last own speed and transform over to the next step.
 */
#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIBotActionPlan/BAPMoveSupport.h"
#include "AI/AIPlanInterpreter/ControlFunctions.h"
#include "AI/AIPlanInterpreter/EntryPlane.h"
#include "AI/AIPlanInterpreter/PlaneControl.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputMap.h"

namespace kesk::vd::ai {

bool EntryPlaneMoveToObject::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryPlaneMoveToObject", 69);
    auto* move = planeentry::statementOf<BAPAMoveTo3dObject>(statement);
    if (!move) return planeentry::fail(ok, finished);
    // There is no return after the end condition, so a step that meets it still goes on to steer
    // the plane.
    planeentry::applyEndCondition(move->getEndCondition(), bot, ok, finished);
    Information* info = planeentry::ownRecord(bot);
    const IPIMobile* mobile = info ? info->getMobile() : nullptr;
    if (!mobile) return planeentry::fail(ok, finished);
    const orn2::Vec3 position = info->getPosition();
    const float ownSpeed = mobile->getSpeed();
    const Information* target = bapmove::resolve(move->getTargetHandle());
    if (!target) return planeentry::fail(ok, finished);

    PlayerInput* input = bot->getPlayerInput();
    float throttle = 1.0f;
    if (target->hasType(ITAir)) {
        constexpr uint32_t throttleInput = orn2::io::c_PIThrottle;
        throttle = input && input->isInputSet(throttleInput) ? input->m_values[throttleInput] : 0.0f;
        const float d2 = orn2::distanceSquared(position, target->getPosition());
        const float follow = move->getFollowDistance();
        const IPIMobile* targetMobile = target->getMobile();
        const float targetSpeed = targetMobile ? targetMobile->getSpeed() : move->getStandbySpeed();
        // Squared distances avoid a root. With a follow distance of 100, up to 100 away the plane
        // holds the target's speed, and beyond 200 it goes to full throttle.
        if (follow * follow >= d2)
            regulateValue(targetSpeed, ownSpeed, move->m_previousSpeed, throttle, -1.0f, 1.0f, 1.0f);
        else if ((2.0f * follow) * (2.0f * follow) >= d2)
            regulateValue(d2 * targetSpeed / follow, ownSpeed, move->m_previousSpeed, throttle, -1.0f, 1.0f, 1.0f);
        else
            throttle = 1.0f;
        // Stored only after the regulators have taken the previous step's speed, which they need
        // beside the current one.
        move->m_previousSpeed = ownSpeed;
    }
    *ok = flyToPosition(bot, info, *move->getFlyPoint(), throttle, move->getMinimumAltitude(), input);
    move->m_recorded.record(info->getTransform());
    return true;
}

}  // namespace kesk::vd::ai
