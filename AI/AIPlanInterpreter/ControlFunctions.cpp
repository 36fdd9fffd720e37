/*
 * Writes a bot's inputs and holds the small geometry and control laws that its driving code builds
 * on. Each input write ends in one helper, which checks the index and asks the player's input
 * record whether the controlled object takes that input. The box functions work on plain corner
 * points. The two regulators are incremental: they nudge a control that the caller carries over
 * from the last step, scaled by the AI frame time, so the caller must also keep the previous
 * measurement.
 */
#include "AI/AIPlanInterpreter/ControlFunctions.h"

#include <algorithm>
#include <cmath>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/IAITimer.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputMap.h"

namespace kesk::vd::ai {

namespace controlfunctions {
namespace {

constexpr const char* c_unit = "AIPlanInterpreter/ControlFunctions";

// Without a timer the frame counts as zero long, which makes both regulators return without
// touching their control.
float frameTime() { return aiTimer ? aiTimer->getFrameTime() : 0.0f; }

bool write(PlayerInput& input, uint32_t index, float value, const char* report) {
    if (index >= c_playerInputCount) {
        // Template data reaches here; a warning, never a report that ends the server.
        VD_LOG(orn2::c_DTWarning) << report << index << ". Max is: " << c_playerInputCount;
        return false;
    }
    // An index in range that the controlled object does not take is dropped without a warning, and
    // the answer is still true.
    if (input.isInputSet(index)) input.m_values[index] = value;
    return true;
}

// One axis of `intersectBoxes`: false when apart, else the overlap.
bool overlap(float a0, float a1, float b0, float b1, float& out0, float& out1) {
    // Ranges that only touch still overlap: 0..4 and 4..9 give 4..4.
    if (a1 < b0 || b1 < a0) return false;
    out0 = std::max(a0, b0);
    out1 = std::min(a1, b1);
    return true;
}

}  // namespace
}  // namespace controlfunctions

using namespace controlfunctions;

void setInput(PlayerInput& input, uint32_t index, float value) { write(input, index, value, "1 setInput out of range: "); }

void setInput(PlayerInput& input, uint32_t index, bool pressed) {
    write(input, index, pressed ? 1.0f : 0.0f, "2 setInput out of range: ");
}

void setAxisInput(PlayerInput& input, uint32_t index, float value) {
    if (index != orn2::io::c_PINone) setInput(input, index, value);
}

bool isInsideBox(const orn2::Vec2& point, const orn2::Vec2& min, const orn2::Vec2& max) {
    writeBreadcrumb(c_unit, 762);
    return min.x <= point.x && min.y <= point.y && point.x <= max.x && point.y <= max.y;
}

bool intersectBoxes(const orn2::Vec2& aMin, const orn2::Vec2& aMax, const orn2::Vec2& bMin, const orn2::Vec2& bMax,
                    orn2::Vec2& outMin, orn2::Vec2& outMax) {
    writeBreadcrumb(c_unit, 515);
    // x first; a box inside the other on an axis collapses the other axis onto an edge of the outer box.
    for (float orn2::Vec2::*axis : {&orn2::Vec2::x, &orn2::Vec2::y}) {
        float orn2::Vec2::*other = axis == &orn2::Vec2::x ? &orn2::Vec2::y : &orn2::Vec2::x;
        const float a0 = aMin.*axis, a1 = aMax.*axis, b0 = bMin.*axis, b1 = bMax.*axis;
        if (!overlap(a0, a1, b0, b1, outMin.*axis, outMax.*axis)) return false;
        // Here a lies within b on this axis. With a spanning x 4..6, y 0..10 and b spanning x
        // 0..10, y 4..6, x gives 4..6 and y collapses to 6, since b's upper bound 6 is below a's
        // 10: the segment (4,6) to (6,6). A zero-width a on b's lower bound is left to the plain
        // overlap.
        if (b0 <= a0 && a1 < b1 && a1 != b0) {
            outMin.*other = outMax.*other = bMax.*other < aMax.*other ? bMax.*other : bMin.*other;
            return true;
        }
        if (a0 < b0 && b1 < a1 && a0 != b1) {
            outMin.*other = outMax.*other = aMax.*other < bMax.*other ? aMax.*other : aMin.*other;
            return true;
        }
    }
    return true;
}

bool getBoxExitPoint(const orn2::Vec2& min, const orn2::Vec2& max, const orn2::Vec2& dir, const orn2::Vec2& point,
                     orn2::Vec2& out) {
    if (!(min.x <= point.x && point.x <= max.x && min.y <= point.y && point.y <= max.y)) return false;
    const float w = max.x - min.x;
    const float h = max.y - min.y;
    if (w == 0.0f || h == 0.0f) {
        out = point;
        return true;
    }
    // dir.y * x - dir.x * y + c is zero on the ray's line, so its value at a corner tells where
    // the line cuts the edges meeting there. For the box (0,0) to (10,10), point (5,5) and dir
    // (1,2): c = -5, fMax = 5, t = 5 / (2 * 10) = 0.25, and the exit is (7.5, 10).
    const float c = -(dir.y * point.x - dir.x * point.y);
    const float fMin = dir.y * min.x - dir.x * min.y + c;
    const float fMax = dir.y * max.x - dir.x * max.y + c;
    auto inRange = [](float t) { return t >= 0.0f && t <= 1.0f; };
    if (dir.y > 0.0f) {
        const float t = fMax / (dir.y * w);
        if (inRange(t)) {
            out = orn2::Vec2(max.x - t * w, max.y);
            return true;
        }
    } else {
        // A dir.y of zero also comes here: the division gives an infinity or NaN, inRange refuses
        // both, and the side edges decide.
        const float t = -fMin / (dir.y * w);
        if (inRange(t)) {
            out = orn2::Vec2(min.x + t * w, min.y);
            return true;
        }
    }
    if (dir.x > 0.0f) {
        const float t = fMax / (-dir.x * h);
        if (inRange(t)) {
            out = orn2::Vec2(max.x, max.y - t * h);
            return true;
        }
    } else if (dir.x < 0.0f) {
        const float t = -fMin / (-dir.x * h);
        if (inRange(t)) {
            out = orn2::Vec2(min.x, min.y + t * h);
            return true;
        }
    }
    return false;
}

void regulateValue(float target, float current, float previous, float& control, float gain, float lookAhead,
                   float tolerance) {
    writeBreadcrumb(c_unit, 134);
    const float dt = frameTime();
    if (dt == 0.0f) return;
    const float rate = (current - previous) / dt;
    // The error is taken where the value will be after lookAhead at its present rate. Target 10,
    // current 8, previous 7.95, frame 0.1, lookAhead 0.5 and tolerance 1 give rate 0.5, a
    // predicted 8.5 and error 1.5. That is 15 percent off, so k is 1 and a gain of -1 raises the
    // control by 0.15.
    const float error = target - (current + lookAhead * rate);
    const float s = signOf(error);
    const float e = std::fabs(error);
    const float rel = target != 0.0f ? e / std::fabs(target) : e;
    float k;
    // A value heading for the target is still trimmed gently inside the innermost band; one at
    // rest, moving away or about to overshoot is left alone there.
    if (s * rate > 0.0f) {
        k = rel < 0.01f * tolerance ? 0.02f : rel < 0.05f * tolerance ? 0.27f : rel < 0.1f * tolerance ? 0.55f : 1.0f;
    } else {
        if (rel < 0.01f * tolerance) return;
        k = rel < 0.05f * tolerance ? 0.02f : rel < 0.1f * tolerance ? 0.27f : rel < 0.4f * tolerance ? 0.55f : 1.0f;
    }
    control = std::clamp(control - s * gain * dt * e * k, -1.0f, 1.0f);
}

void regulateAngle(float error, float errorChange, float& control, float gain, float lookAhead, float tolerance) {
    writeBreadcrumb(c_unit, 299);
    const float dt = frameTime();
    if (dt == 0.0f) return;
    constexpr float halfDegree = 0.008726646f;
    constexpr float oneDegree = 0.017453292f;
    constexpr float twoDegrees = 0.034906585f;
    constexpr float fourDegrees = 0.06981317f;
    const float rate = errorChange / dt;
    const float ahead = error + lookAhead * rate;
    const float s = signOf(ahead);
    const float e = std::fabs(ahead);
    float k;
    // True while the predicted error grows away from zero. Each k is 57.295776, the degrees in a
    // radian, times a weight: 0.5 to 1.5 here, 0.01 to 1 when the error is closing. Growing
    // through 3 degrees at tolerance 1 and gain 1, the control moves by 3 * 1.5 = 4.5 per second.
    if (s * rate > 0.0f) {
        k = e < oneDegree * tolerance ? 28.647888f : e >= twoDegrees * tolerance ? 85.943665f : 57.295776f;
    } else {
        if (e < halfDegree * tolerance) return;
        k = e < oneDegree * tolerance     ? 0.57295775f
            : e < twoDegrees * tolerance  ? 11.459155f
            : e < fourDegrees * tolerance ? 45.83662f
                                          : 57.295776f;
    }
    control = std::clamp(control - s * gain * dt * e * k, -1.0f, 1.0f);
}

void clampDifference(float a, float b, float& out) { out = std::clamp(a - b, -1.0f, 1.0f); }

}  // namespace kesk::vd::ai
