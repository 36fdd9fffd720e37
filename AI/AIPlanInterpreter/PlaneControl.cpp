#include "AI/AIPlanInterpreter/PlaneControl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIDebugRenderer.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlanInterpreter/ControlFunctions.h"
#include "AI/AIPlanInterpreter/TankControl.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/VDEnvironment.h"
#include "Engine/Io/Input/PlayerInput.h"

namespace kesk::vd::ai {

namespace planecontrol {
namespace {

using orn2::Vec3;

constexpr const char* c_unit = "AIPlanInterpreter/PlaneControl";
constexpr float c_halfPi = 1.5707964f;
constexpr float c_pi = 3.1415927f;
constexpr float c_twoPi = 6.2831855f;
// The speed from which the nose may rise as far as the law allows.
constexpr float c_fullPitchSpeed = 43.0f;
constexpr float c_takeOffHeight = 200.0f;
constexpr float c_takeOffClimb = 0.3333f;
// Within this ground-plane distance of the point the wanted height blends towards the ground there.
constexpr float c_nearTargetSquared = 10000.0f;
constexpr float c_lookAhead = 100.0f;
constexpr float c_lineSeconds = 0.05f;

float unitClamp(float value) { return std::clamp(value, -1.0f, 1.0f); }
Vec3 row(const orn2::Mat4& m, int i) { return m.row(i); }

// The 3-D controls, or null when the aircraft's plug-in is missing or is not of the 3-D kind (sub-kind 1, a test
// that costs far less than a cast in a law run for every flying bot at every step).
const AITemplateControlInfo3d* controls3d(IPIControlInfo* control) {
    const AITemplateControlInfo* controls = control ? &control->getSource().getTemplate() : nullptr;
    return controls && controls->getSubType() == 1 ? static_cast<const AITemplateControlInfo3d*>(controls) : nullptr;
}

// The logarithmic response: 0 at 0, +-1 at +-1, steep near 0.
float responseCurve(float x) { return x >= 0.0f ? std::log10(9.0f * x + 1.0f) : -std::log10(1.0f - 9.0f * x); }

void writeBinding(PlayerInput& input, int32_t id, float value) { setInput(input, static_cast<uint32_t>(id), value); }
// What an input holds now; 0 for one the template leaves unset or the vehicle does not take.
float readBinding(const PlayerInput& input, int32_t id) {
    return input.isInputSet(static_cast<uint32_t>(id)) ? input.m_values[id] : 0.0f;
}

// Velocity per speed, times the length; the velocity as it is for an aircraft at rest.
Vec3 lookAhead(const Vec3& velocity, float speed, float length) {
    return orn2::scale(speed != 0.0f ? orn2::scale(velocity, 1.0f / speed) : velocity, length);
}

// The taken-off flag as it stood before this step; once high and fast enough the bot is asked to refresh it.
bool takenOffBefore(Bot& bot, const Information& info, const IPIMobile& mobile, float speed) {
    const bool flag = bot.getAirFlag();
    if (!flag && info.getAltitude() > 50.0f && speed / mobile.getSource().getTemplate().m_maxSpeed > 0.5f)
        bot.updateAirFlag();
    return flag;
}

float groundOrWater(float x, float z) {
    return vdEnvironment ? std::max(vdEnvironment->getHeight(x, z), vdEnvironment->getWaterHeight(x, z)) : 0.0f;
}

void drawRate(IAIDebugRenderer& renderer, const Vec3& from, const Vec3& axis, float rate, uint32_t colour) {
    renderer.drawLine(from, orn2::add(from, orn2::scale(axis, 50.0f * rate)), colour, c_lineSeconds);
}

// acos of a clamped product, less a right angle: the signed angle of a vector off the plane normal to the other.
float offRightAngle(const Vec3& a, const Vec3& b) { return std::acos(unitClamp(orn2::dot(a, b))) - c_halfPi; }

IPIControlInfo* controlOf(const Information& info) {
    return static_cast<IPIControlInfo*>(info.getPlugIn(InformationPlugInType::ControlInfo));
}

// The flight law's step that cannot run (no controls, mobile plug-in or input record): its breadcrumb, no input.
bool noLaw() {
    writeBreadcrumb(c_unit, 402);
    return false;
}

// The flight law on the aircraft's resolved controls; the flying functions resolve them once per step.
bool steer(const AITemplateControlInfo3d& controls, Vec3 direction, PlayerInput& input, const orn2::Mat4& transform,
           float altitudeShortfall, float minimumAltitude, bool takingOff, const IPIMobile& mobile,
           float minimumThrottle, float speed, bool diveAllowed) {
    writeBreadcrumb(c_unit, 402);
    const Vec3 R = row(transform, 0), U = row(transform, 1), F = row(transform, 2);
    const Vec3 position = row(transform, 3);
    Vec3 D = direction;
    D.normalize();
    Vec3 S = orn2::cross(Vec3(0.0f, 1.0f, 0.0f), F);
    S.normalize();
    const Vec3 H = orn2::cross(S, Vec3(0.0f, 1.0f, 0.0f));
    const Vec3 N = orn2::cross(F, S);
    const bool behind = orn2::dot(D, F) < 0.0f || orn2::dot(D, H) < 0.0f;

    const Vec3& w = mobile.getAngularVelocity();
    const float wS = orn2::dot(w, S), wN = orn2::dot(w, N), wF = orn2::dot(w, F);
    if (IAIDebugRenderer* renderer = aiDebugRenderer) {
        drawRate(*renderer, position, U, wS, 0xFFFF0000u);
        drawRate(*renderer, position, R, wN, 0xFF00FF00u);
        drawRate(*renderer, position, F, wF, 0xFF0000FFu);
    }

    const float cosBank = orn2::dot(N, U), sinBank = orn2::dot(N, R);
    // Written so that a minimum altitude of 0 gives full urgency for any shortfall rather than 0 / 0.
    const float t = altitudeShortfall > 0.0f ? std::clamp(altitudeShortfall / minimumAltitude, 0.0f, 1.0f) : 0.0f;
    const float s = std::clamp(speed / c_fullPitchSpeed, 0.0f, 1.0f);
    const float pitchLimit = std::min(
        std::max(((std::exp((1.0f - s) * 2.3025851f) - 1.0f) / 9.0f) * -0.833f + 0.333f, -1.0f),
        controls.m_maxClimbAngle);

    float climbBound;
    if (N.y <= 0.0f) climbBound = 1.0f;
    else if (F.y <= 0.0f) climbBound = pitchLimit / N.y;
    else if (pitchLimit < 0.0f) climbBound = (1.0f - N.y) * pitchLimit;
    else climbBound = N.y * pitchLimit;

    const float throttle = std::max(minimumThrottle, t);
    float pd = std::min(orn2::dot(D, N), climbBound) * (1.0f - t) + t;
    const float side = orn2::dot(D, S);
    const float turnDemand = takingOff ? 0.0f : (behind ? signOf(side) : side);
    if (diveAllowed && pd < 0.0f && orn2::dot(F, D) > 0.9f && turnDemand < 0.1f)
        pd = -std::clamp(std::max(std::log10(1.0f - 18.0f * pd), 0.3f), 0.0f, 1.0f);
    // Nose above what the speed carries: push it down the harder the further above.
    if (F.y > pitchLimit) pd = std::min(pd, -std::log10(9.0f * (F.y - pitchLimit) + 1.0f));

    const float pc = unitClamp(pd + unitClamp(wS));
    const float y = unitClamp(turnDemand - 0.1f * unitClamp(wN));
    const float pitchRaw = -(orn2::dot(U, S) * y + orn2::dot(U, N) * pc);
    const float turnRaw = orn2::dot(R, S) * y + orn2::dot(R, N) * pc;
    // Past a quarter bank the measure goes on towards +-2 through the inverted attitude instead of folding back.
    const float bank = cosBank >= 0.0f ? sinBank : 2.0f * signOf(sinBank) - sinBank;
    float bankDemand = y;
    if (pc >= 0.866f) bankDemand = y * (1.0f - pc) / 0.134f;
    bankDemand = std::min(std::max(bankDemand, -controls.m_maxRollAngle), controls.m_maxRollAngle);
    const float roll = unitClamp(0.5f * unitClamp(wF) + bankDemand + bank);

    writeBinding(input, controls.m_driveThrottleControl.id, throttle);
    writeBinding(input, controls.m_drivePitchControl.id, responseCurve(unitClamp(pitchRaw)));
    writeBinding(input, controls.m_driveRollControl.id, responseCurve(roll));
    writeBinding(input, controls.m_driveTurnControl.id, responseCurve(unitClamp(turnRaw)));
    return true;
}

}  // namespace
}  // namespace planecontrol

namespace plc = planecontrol;
using orn2::Vec3;

bool steerPlane(Vec3 direction, PlayerInput* input, const orn2::Mat4& transform, float altitudeShortfall,
                float minimumAltitude, bool takingOff, IPIMobile* mobile, IPIControlInfo* controlInfo,
                float minimumThrottle, float speed, bool diveAllowed) {
    const AITemplateControlInfo3d* controls = plc::controls3d(controlInfo);
    if (!controls || !mobile || !input) return plc::noLaw();
    return plc::steer(*controls, direction, *input, transform, altitudeShortfall, minimumAltitude, takingOff, *mobile,
                      minimumThrottle, speed, diveAllowed);
}

bool flyToPosition(Bot* bot, Information* info, Vec3 target, float minimumThrottle, float minimumAltitude,
                   PlayerInput* input) {
    IPIMobile* mobile = info ? info->getMobile() : nullptr;
    const AITemplateControlInfo3d* controls = mobile ? plc::controls3d(plc::controlOf(*info)) : nullptr;
    if (!bot || !controls) return false;
    const orn2::Mat4& transform = info->getTransform();
    const Vec3 at = plc::row(transform, 3);
    const float dx = target.x - at.x, dz = target.z - at.z;
    const float d2 = dx * dx + dz * dz;
    if (d2 < plc::c_nearTargetSquared) {
        // Near the point, no lower than the ground or water there plus the margin, nor than the aircraft flies.
        float wanted = std::max(plc::groundOrWater(target.x, target.z) + minimumAltitude, at.y);
        wanted = (target.y - wanted) * d2 * 0.0001f + wanted;
        if (target.y < wanted) target.y = wanted;
    }
    // The transform's own row: the record's position is read from the same transform.
    const Vec3& position = at;
    const Vec3 velocity = mobile->getVelocity();
    const float speed = orn2::length(velocity);
    const Vec3 ahead = plc::lookAhead(velocity, speed, plc::c_lookAhead);
    const bool takenOff = plc::takenOffBefore(*bot, *info, *mobile, speed);
    float clearance = info->getPathClearance(ahead);
    if (ahead.y < -50.0f) {
        // Diving steeper than 30 degrees: the ground ahead on the level counts too.
        Vec3 level(ahead.x, 0.0f, ahead.z);
        level.normalize();
        clearance = std::min(clearance, info->getPathClearance(orn2::scale(level, plc::c_lookAhead)));
    }
    if (!takenOff) target.y = plc::c_takeOffHeight;
    Vec3 toTarget = orn2::sub(target, position);
    const float distance = orn2::length(toTarget);
    const Vec3 direction = distance == 0.0f ? plc::row(transform, 2) : orn2::scale(toTarget, 1.0f / distance);
    if (!input) return plc::noLaw();
    return plc::steer(*controls, direction, *input, transform, minimumAltitude - clearance, minimumAltitude, !takenOff,
                      *mobile, minimumThrottle, speed, false);
}

bool flyInDirection(Bot* bot, Information* info, Vec3 direction, float minimumThrottle, float minimumAltitude,
                    PlayerInput* input) {
    IPIMobile* mobile = info ? info->getMobile() : nullptr;
    const AITemplateControlInfo3d* controls = mobile ? plc::controls3d(plc::controlOf(*info)) : nullptr;
    if (!bot || !controls) return false;
    const Vec3 velocity = mobile->getVelocity();
    const float speed = orn2::length(velocity);
    const Vec3 ahead = plc::lookAhead(velocity, speed, 50.0f);
    const float along = info->getPathClearance(ahead);
    const float level = info->getPathClearance(Vec3(ahead.x, 0.0f, ahead.z));
    const float shortfall = std::max(2.0f * (minimumAltitude - along), 2.0f * (minimumAltitude - level));
    const bool takenOff = plc::takenOffBefore(*bot, *info, *mobile, speed);
    if (!takenOff) direction.y = plc::c_takeOffClimb;
    if (!input) return plc::noLaw();
    return plc::steer(*controls, direction, *input, info->getTransform(), shortfall, minimumAltitude, !takenOff,
                      *mobile, minimumThrottle, speed, true);
}

bool rollPlane(float rollTarget, PlayerInput* input, const orn2::Mat4& transform, bool recover,
               const Vec3& headingRef, const Vec3& quadrantRef, const Vec3& rollRef, const Vec3& previousRight,
               const Vec3& previousUp, IPIControlInfo* controlInfo, float throttle, bool direction, bool* wrapped) {
    writeBreadcrumb(plc::c_unit, 694);
    const AITemplateControlInfo3d* controls = plc::controls3d(controlInfo);
    if (!controls || !input) return false;
    float turn = plc::readBinding(*input, controls->m_driveTurnControl.id);
    float pitch = plc::readBinding(*input, controls->m_drivePitchControl.id);
    float roll = plc::readBinding(*input, controls->m_driveRollControl.id);
    const Vec3 R = plc::row(transform, 0), U = plc::row(transform, 1), F = plc::row(transform, 2);
    const float pitchAngle = std::asin(plc::unitClamp(F.y));

    float pitchError, pitchChange, rollError, rollChange;
    if (!recover) {
        const float a = plc::offRightAngle(U, headingRef);
        const float a0 = plc::offRightAngle(previousUp, headingRef);
        pitchError = a * U.y;
        pitchChange = pitchError - previousUp.y * a0;
        const float turnError = (1.0f - U.y) * a;
        const float turnChange = turnError - (1.0f - previousUp.y) * a0;
        // The roll measured through a whole turn: the quadrant reference tells the second half from the first.
        float r = plc::offRightAngle(R, rollRef);
        if (orn2::dot(quadrantRef, R) < 0.0f) r = plc::c_twoPi - r;
        float r0 = plc::offRightAngle(previousRight, rollRef);
        if (orn2::dot(quadrantRef, previousRight) < 0.0f) r0 = plc::c_twoPi - r0;
        rollChange = r - r0;
        rollError = r - rollTarget;
        bool unwrapped = false;
        if (direction && rollChange < -plc::c_pi) {
            rollChange += plc::c_twoPi;
            unwrapped = true;
        } else if (!direction && rollChange > plc::c_pi) {
            rollChange = plc::c_twoPi - rollChange;
            unwrapped = true;
        }
        if (wrapped) *wrapped = unwrapped;
        regulateAngle(turnError, turnChange, turn, controls->m_yawSensitivity, controls->m_yawLookAhead,
                      controls->m_yawScale);
    } else {
        throttle = 1.0f;
        // Only the error drives the pull-up: there is no previous pitch error to take a change from.
        pitchError = -std::min((controls->m_maxClimbAngle - pitchAngle) / (1.00001f - std::fabs(R.y)), plc::c_halfPi);
        pitchChange = 0.0f;
        float q = std::acos(plc::unitClamp(R.y)) - plc::c_halfPi;
        if (U.y < 0.0f) q = signOf(q) * plc::c_pi - q;
        rollError = -q;
        rollChange = q;
        turn = 0.0f;
    }
    regulateAngle(pitchError, pitchChange, pitch, controls->m_pitchSensitivity, controls->m_pitchLookAhead,
                  controls->m_pitchScale);
    regulateAngle(rollError, rollChange, roll, controls->m_rollSensitivity, controls->m_rollLookAhead,
                  controls->m_rollScale);

    plc::writeBinding(*input, controls->m_driveThrottleControl.id, throttle);
    plc::writeBinding(*input, controls->m_drivePitchControl.id, pitch);
    plc::writeBinding(*input, controls->m_driveRollControl.id, roll);
    plc::writeBinding(*input, controls->m_driveTurnControl.id, turn);
    return true;
}

bool resetPlaneControls(Bot* bot, Information* info, PlayerInput* input, bool steering, bool look, bool buttons) {
    writeBreadcrumb(plc::c_unit, 836);
    if (!input) return true;
    const IPIMobile* mobile = info ? info->getMobile() : nullptr;
    const float speed = mobile ? mobile->getSpeed() : 0.0f;
    const bool stopped = !(bot && bot->getAirFlag()) && speed < 0.1f;
    return resetVehicleControls(*input, steering && stopped, look, buttons);
}

}  // namespace kesk::vd::ai
