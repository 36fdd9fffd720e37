/*
 * Replans the way onto the line from the aircraft's present place in each step. The plan yields a
 * unit vector and a heading error; the size of that error picks one of three ways to steer, unless
 * low clearance ahead overrides them all. The resulting yaw, pitch and roll errors go through the
 * regulator together with the change since the last step. The phase and the last attitude live in
 * the statement, so the attitude may be replaced only after those changes are computed.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIPlanInterpreter/ControlFunctions.h"
#include "AI/AIPlanInterpreter/EntryPlane.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Io/Input/PlayerInput.h"

namespace kesk::vd::ai {

namespace entryplanemovetodirection {
namespace {

using orn2::Vec2;
using orn2::Vec3;

constexpr float c_halfPi = 1.5707964f;
constexpr float c_pi = 3.1415927f;
constexpr float c_twoPi = 6.2831855f;
constexpr float c_turnRadius = 80.0f;
// The circles count as met within this distance of their centres.
constexpr float c_circlesMet = c_turnRadius * 0.075f;
constexpr float c_tangentCapture = 0.18325958f;
// The heading error bands of 5 and 12.5 degrees, and the climb of 25.
constexpr float c_fineBand = 0.08726646f;
constexpr float c_coarseBand = 0.21816616f;
constexpr float c_climbPitch = 0.43633232f;
// The fixed flight inputs: yaw, pitch, roll, throttle.
constexpr uint32_t c_axes[3] = {0, 1, 2};
constexpr uint32_t c_throttle = 3;

float clampUnit(float v) { return std::clamp(v, -1.0f, 1.0f); }
// Rounding can push a dot product of unit vectors past 1; unclamped, acos would return NaN and
// carry it into the flight inputs.
float safeAcos(float v) { return std::acos(clampUnit(v)); }
float safeAsin(float v) { return std::asin(clampUnit(v)); }
float clampAngle(float v) { return std::clamp(v, -1000.0f, 1000.0f); }
float dot(const Vec2& a, const Vec2& b) { return a.x * b.x + a.y * b.y; }

// The point to head for now, as a unit vector, and the heading error to it; writes the phase.
struct Course {
    Vec3 v;
    float e;
};
Course plan(BAPAMoveTo3dDirection& line, const Vec3& at, const Vec3& wanted, const Vec2& sideA) {
    Vec2 sideB(line.getDirection().z, -line.getDirection().x);
    sideB.normalize();
    const Vec2 c1(at.x + c_turnRadius * sideA.x, at.z + c_turnRadius * sideA.y);
    const Vec2 c2(wanted.x + c_turnRadius * sideB.x, wanted.z + c_turnRadius * sideB.y);
    const Vec2 dc(c2.x - c1.x, c2.y - c1.y);
    const float d = std::sqrt(dot(dc, dc));
    const float fromOrigin = orn2::length(at);
    // Along the own side, raised by the height still to make.
    const Vec3 aside(sideA.x, fromOrigin > 0.0f ? (wanted.y - at.y) / fromOrigin : 0.0f, sideA.y);
    // The course while the turn is still going on: a quarter turn of error lies beyond the coarse
    // band, so the step banks and pulls.
    Course course{aside, c_halfPi};
    if (d < c_circlesMet) {
        // On the line's circle already: no heading to correct.
        line.m_phase = 2;
        course.e = 0.0f;
    } else {
        float a1 = safeAcos(std::fabs(dc.y) / d);
        if (dc.x < 0.0f) a1 = c_twoPi - a1;
        float a2 = safeAcos(sideA.y);
        if (sideA.x < 0.0f) a2 = c_twoPi - a2;
        // Both angles run from 0 to a full turn, so the difference is folded to the shorter way
        // round: 6.1 and 0.1 differ by 6.0, which becomes 0.283.
        float da = std::fabs(a1 - a2);
        if (da > c_pi) da = c_twoPi - da;
        // Phase 1 latches: once the angle has come within the capture limit, a later growth of it
        // does not send the aircraft back to turning.
        if (line.m_phase == 1 || da < c_tangentCapture) {
            const Vec3 tangent(c2.x - c_turnRadius * std::sin(clampAngle(a1)), wanted.y,
                               c2.y - c_turnRadius * std::cos(clampAngle(a1)));
            course.v = orn2::sub(tangent, at);
            Vec2 g(course.v.x, course.v.z);
            g.normalize();
            // Zero when the point is straight ahead, negative when it lies to the right: 0.1 to
            // the right gives acos(0.0998) - 1.571 = -0.1.
            course.e = safeAcos(dot(g, sideA)) - c_halfPi;
            course.v.normalize();
            line.m_phase = 1;
        }
    }
    course.v.normalize();
    return course;
}

}  // namespace
}  // namespace entryplanemovetodirection

namespace pmd = entryplanemovetodirection;

bool EntryPlaneMoveToDirection::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    using orn2::Vec2;
    using orn2::Vec3;
    writeBreadcrumb("AIPlanInterpreter/EntryPlaneMoveToDirection", 70);
    auto* line = planeentry::statementOf<BAPAMoveTo3dDirection>(statement);
    if (!line) return planeentry::fail(ok, finished);
    line->resolveStart(bot);
    planeentry::applyEndCondition(line->getEndCondition(), bot, ok, finished);
    PlayerInput* input = bot ? bot->getPlayerInput() : nullptr;
    float axes[3] = {0.0f, 0.0f, 0.0f};
    // An input that is not set counts as 0 here and is not written back at the end.
    for (int i = 0; i < 3; ++i)
        if (input && input->isInputSet(pmd::c_axes[i])) axes[i] = input->m_values[pmd::c_axes[i]];
    Information* info = planeentry::ownRecord(bot);
    const IPIMobile* mobile = info ? info->getMobile() : nullptr;
    if (!mobile) return planeentry::fail(ok, finished);

    const orn2::Mat4& transform = info->getTransform();
    const Vec3 R = transform.row(0), U = transform.row(1), F = transform.row(2);
    const Vec3 at = info->getPosition();
    const float clearance = info->getPathClearance(orn2::scale(mobile->getVelocity(), 10.0f));
    line->m_lastClearance = clearance;
    const float altitude = line->getAltitude();
    const float shortfall = altitude - clearance;
    Vec3 wanted = line->getStart();
    // Raises the goal by the clearance that is lacking: at height 300 with 100 wanted and 60
    // found, it becomes at least 340, even if the line starts at 320.
    wanted.y = std::max(wanted.y, at.y + shortfall);
    // The ground direction square to the heading; its second component is world z. A heading along
    // +z gives (1, 0), the aircraft's right when upright.
    Vec2 sideA(F.z, -F.x);
    sideA.normalize();
    const pmd::Course course = pmd::plan(*line, at, wanted, sideA);
    const Vec3& v = course.v;
    float e = course.e;

    // Positive with the right wing up: R.y of 0.5 gives 0.524. Level wings give 0, so the bank
    // itself serves as the error to remove.
    const float bank = -(pmd::safeAcos(R.y) - pmd::c_halfPi);
    const float pitch = pmd::safeAsin(F.y);
    const RecordedAttitude& before = line->m_recorded;
    // The last forward axis seen from the present right axis shows the turn made since: 0.1 to the
    // right gives +0.1.
    const float headingChange = pmd::safeAcos(orn2::dot(before.forward, R)) - pmd::c_halfPi;
    const float pitchChange = pmd::safeAcos(orn2::dot(before.forward, U)) - pmd::c_halfPi;
    const float bankChange = bank - -(pmd::safeAcos(before.right.y) - pmd::c_halfPi);

    float pitchError, bankError;
    // A tenth of the wanted altitude may be lacking before turning stops: with 100 wanted, a
    // clearance of 90 still turns and 89 climbs.
    if (shortfall <= 0.1f * altitude) {
        const float a = std::fabs(e);
        if (a < pmd::c_fineBand) {
            // Small errors are squared, so they are corrected far more gently.
            pitchError = -std::min((1.0f - std::cos(pmd::clampAngle(std::fabs(bank)))) * 1.2f * pmd::c_halfPi +
                                       (pmd::c_climbPitch - pitch),
                                   std::atan(v.y / std::fabs(v.z)) - std::atan(F.y / std::fabs(F.z)));
            // Squaring loses the sign, so it is put back: a bank of -0.05 becomes -0.0025.
            bankError = bank * bank * signOf(bank);
            e = e * e * signOf(e);
        } else if (a < pmd::c_coarseBand) {
            // A negative error asks for nose up, so the larger value limits the pull to what the
            // climb angle allows. The 1.0001 keeps the divisor above zero when the sine reaches 1.
            pitchError = std::max((pitch - pmd::c_climbPitch) / (1.0001f - std::sin(pmd::clampAngle(bank))),
                                  pmd::safeAcos(orn2::dot(v, U)) - pmd::c_halfPi);
            // Settles on a slight bank into the turn: with v·R at 0.2 the two terms cancel at a
            // bank of about -0.022, right wing down.
            bankError = 0.9f * bank - 0.1f * (pmd::safeAcos(orn2::dot(v, R)) - pmd::c_halfPi);
        } else {
            // Turned by banking and pulling, not by the rudder.
            e = 0.0f;
            pitchError = -pmd::c_halfPi;
            bankError = 0.9f * std::atan(orn2::dot(R, v)) / std::fabs(orn2::dot(U, v)) + 0.1f * bank;
        }
    } else {
        // Too low ahead: no turning, the nose towards the climb angle, the harder the steeper the bank.
        e = 0.0f;
        pitchError = (pitch - pmd::c_climbPitch) / (1.0001f - std::sin(pmd::clampAngle(bank)));
        bankError = bank;
    }
    regulateAngle(e, headingChange, axes[0], 1.0f, 1.0f, 1.5f);
    regulateAngle(pitchError, pitchChange, axes[1], -1.0f, 1.0f, 1.5f);
    regulateAngle(bankError, bankChange, axes[2], -0.5f, 1.0f, 1.5f);
    if (input) {
        for (int i = 0; i < 3; ++i)
            if (input->isInputSet(pmd::c_axes[i])) input->m_values[pmd::c_axes[i]] = axes[i];
        if (input->isInputSet(pmd::c_throttle)) input->m_values[pmd::c_throttle] = 1.0f;
    }
    *ok = true;
    line->m_recorded.record(transform);
    return true;
}

}  // namespace kesk::vd::ai
