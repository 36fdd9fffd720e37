/*
 * Turns a bot's gun or view towards a target or direction, one step per call. Both aim entries
 * begin with the same solve, which takes the current weapon's muzzle and ballistics and yields a
 * unit direction; one then regulates the control axes named by the vehicle's template, the other
 * moves the view by mouse. The look entry needs no weapon and takes its direction from its
 * statement. The remaining errors are left on the statement, where the key entry reads them back
 * in its next step.
 */
#include "AI/AIPlanInterpreter/EntryTurret.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "AI/AIBotActionPlan/BAPAAimAt.h"
#include "AI/AIBotActionPlan/BAPALook.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPMoveSupport.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlanInterpreter/ControlFunctions.h"
#include "AI/AIPlanInterpreter/MouseControl.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/ShotFeedback.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"
#include "Engine/Io/Input/PlayerInput.h"

namespace kesk::vd::ai {

using orn2::Mat4;
using orn2::Vec3;

namespace entryturret {
namespace {

constexpr float c_pi = 3.1415927f;
constexpr float c_halfPi = 1.5707964f;
// The precision handed to the ballistic solve.
constexpr float c_precision = 0.5f;

// What an aim step works on once its start has passed.
struct Aim {
    BAPAAimAt* statement = nullptr;
    IPIControlInfo* control = nullptr;
    PlayerInput* input = nullptr;
    Mat4 muzzle;
    Vec3 direction;
};

// Ends the step either way and sets the horizontal error to pi, the largest a heading can have, so
// no small error from an earlier step outlives the aim. The statement is null when its type did
// not match.
bool endAim(BAPAAimAt* statement, bool* ok, bool* finished, bool succeeded) {
    *ok = succeeded;
    *finished = true;
    if (statement) statement->m_horizontalError = c_pi;
    return false;
}

// The aim entries' common start: the end condition, the bot's record and what it needs, the solve. False when the
// step is over, with ok and finished written.
bool startAim(BAPStatement* statement, Bot* bot, bool* ok, bool* finished, Aim& aim) {
    aim.statement = dynamic_cast<BAPAAimAt*>(statement);
    if (!aim.statement) return endAim(nullptr, ok, finished, false);
    // An end condition that holds is a success, and no input is touched.
    if (BAPCondition* end = aim.statement->getEndCondition(); end && end->evaluate(bot))
        return endAim(aim.statement, ok, finished, true);
    *finished = false;
    Information* info = bot ? bapmove::resolve(bot->getAIHandle()) : nullptr;
    aim.input = bot ? bot->getPlayerInput() : nullptr;
    if (!info || !aim.input) return endAim(aim.statement, ok, finished, false);
    // A gun with nothing current, or no controls, has nothing to turn.
    IPIArmament* armament = info->getArmament();
    Weapon* weapon = armament ? armament->getWeapon(armament->getCurrentWeaponIndex()) : nullptr;
    aim.control = controlInfoOf(*info);
    if (!weapon || !aim.control) return endAim(aim.statement, ok, finished, false);
    // A copy, so the solve and the angles taken later in the step use the same muzzle pose.
    aim.muzzle = *weapon->getMuzzleTransform();
    const Vec3 shooterVelocity = BAPAAimAt::motionOf(info, bot);
    const WeaponTemplate& kind = weapon->getTemplate();
    // The solve accounts for the shooter's motion, drag, projectile speed and gravity; when it
    // succeeds its direction is used as it stands.
    if (aim.statement->computeAimDirection(aim.muzzle, *weapon->getMuzzleOffset(), shooterVelocity,
                                           weapon->isMuzzleOffsetScaled(), *weapon->getMuzzleOffsetScale(),
                                           aim.direction, c_precision, kind.m_drag, weapon->getProjectileSpeed(),
                                           weapon->getGravityModifier(), kind.m_indirect, bot))
        return true;
    // With no ballistic solution the gun points along the plain vector from the muzzle to the
    // target; only when that is missing too does the aim fail.
    if (!aim.statement->getTargetVector(aim.muzzle.row(3), aim.direction))
        return endAim(aim.statement, ok, finished, false);
    // The angles below take acos of a dot product, which is an angle only for unit vectors.
    aim.direction.normalize();
    return true;
}

// An input that is not set counts as 0, whatever value its slot still holds.
float current(const PlayerInput& input, uint32_t index) { return input.isInputSet(index) ? input.m_values[index] : 0.0f; }

float angleFrom(const Vec3& direction, const Vec3& axis) {
    // Zero when the direction is square to the axis, negative towards it: 60 degrees from the axis
    // gives 1.047 - 1.571 = -0.524.
    return std::acos(std::clamp(orn2::dot(direction, axis), -1.0f, 1.0f)) - c_halfPi;
}

}  // namespace
}  // namespace entryturret

namespace etu = entryturret;

bool EntryKeyTurretAimAt::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryKeyTurretAimAt", 66);
    etu::Aim aim;
    if (!etu::startAim(statement, bot, ok, finished, aim)) return true;
    const float vertical = etu::angleFrom(aim.direction, aim.muzzle.row(1));
    float horizontal = etu::angleFrom(aim.direction, aim.muzzle.row(0));
    // Unfolds directions behind the muzzle, which the side axis alone cannot tell from those in
    // front. A target 100 degrees to the right first reads as -80 and becomes -180 + 80 = -100.
    if (orn2::dot(aim.direction, aim.muzzle.row(2)) < 0.0f)
        horizontal = horizontal >= 0.0f ? etu::c_pi - horizontal : -etu::c_pi - horizontal;
    // The template decides which inputs move the gun, so the same code serves vehicles with
    // different controls.
    const AITemplateControlInfo& controls = aim.control->getSource().getTemplate();
    const auto vi = static_cast<uint32_t>(controls.m_aimVerticalControl.id);
    const auto hi = static_cast<uint32_t>(controls.m_aimHorizontalControl.id);
    float v = etu::current(*aim.input, vi);
    float h = etu::current(*aim.input, hi);
    BAPAAimAt& s = *aim.statement;
    // The second argument is the change of the error since the last step, which lets the regulator
    // react to how fast the gun is closing in.
    regulateAngle(vertical, vertical - s.m_verticalError, v, controls.m_pitchSensitivity, controls.m_pitchLookAhead,
                  controls.m_pitchScale);
    regulateAngle(horizontal, horizontal - s.m_horizontalError, h, controls.m_rollSensitivity,
                  controls.m_rollLookAhead, controls.m_rollScale);
    setAxisInput(*aim.input, vi, v);
    setAxisInput(*aim.input, hi, h);
    // Stored after both regulators have run; written earlier, the change would come out as 0.
    s.m_verticalError = vertical;
    s.m_horizontalError = horizontal;
    *ok = true;
    return true;
}

bool EntryMouseTurretAimAt::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryMouseTurretAimAt", 73);
    etu::Aim aim;
    if (!etu::startAim(statement, bot, ok, finished, aim)) return true;
    Vec3 aimPoint;
    // Without an aim point the muzzle position stands in, so a followed shot does not get an unset
    // point.
    if (!aim.statement->getAimPoint(aimPoint)) aimPoint = aim.muzzle.row(3);
    // The collision handler measures the followed shot against this point.
    if (ShotFeedback* record = bot->getShotRecord(); record && record->following) record->trackingPoint = aimPoint;
    *ok = true;
    float vertical = 0.0f, horizontal = 0.0f;
    // Here the error is measured from the bot's view, not from the muzzle as in the key entry, and
    // with a tolerance of 0.
    mouseControl(aim.direction, viewOf(*bot), vertical, horizontal, 0.0f, aim.control, *aim.input);
    aim.statement->m_verticalError = vertical;
    aim.statement->m_horizontalError = horizontal;
    return true;
}

bool EntryMouseTurretLookAt::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryMouseTurretLookAt", 67);
    auto* look = dynamic_cast<BAPALook*>(statement);
    if (!look) {
        *ok = false;
        *finished = true;
        return true;
    }
    // Set before any check that can leave, so a step that ends or fails early reads as looking the
    // wrong way; only a full step replaces it.
    look->m_lookError = etu::c_pi;
    if (BAPCondition* end = look->getEndCondition(); end && end->evaluate(bot)) {
        *ok = true;
        *finished = true;
        return true;
    }
    *finished = false;
    Information* info = bot ? bapmove::resolve(bot->getAIHandle()) : nullptr;
    PlayerInput* input = bot ? bot->getPlayerInput() : nullptr;
    IPIControlInfo* control = info ? controlInfoOf(*info) : nullptr;
    // Control is null whenever the record is, so this covers a missing bot, record, input or
    // control plug-in.
    if (!info || !input || !control) {
        *ok = false;
        *finished = true;
        return true;
    }
    Vec3 direction = look->getDirection(ok);
    // A missing direction fails this step but leaves finished false, unlike the failures above.
    if (!*ok) return true;
    direction.normalize();
    *ok = true;
    const Mat4& view = viewOf(*bot);
    float vertical = 0.0f, horizontal = 0.0f;
    mouseControl(direction, view, vertical, horizontal, look->getLookTolerance(), control, *input);
    look->m_lookError = horizontal;
    // Keeps the view's forward axis beside the error that was measured against that view.
    look->m_viewForward = view.row(2);
    return true;
}

}  // namespace kesk::vd::ai
