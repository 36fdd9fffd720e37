#pragma once
#include <cstdint>

#include "Engine/Core/Vec2.h"

namespace kesk::vd {
struct PlayerInput;
}

namespace kesk::vd::ai {

// The one way a bot's plan writes its player's inputs: only inputs the controlled object takes are written, the
// value is not clamped. An index past the last input (a template's unset input holds the count) is reported as a
// warning and nothing is written.
void setInput(PlayerInput& input, uint32_t index, float value);
void setInput(PlayerInput& input, uint32_t index, bool pressed);
// The same for one axis of an aim or a look: an axis the template leaves unset ("PINone", a gun that only yaws) has
// no input to write, and no warning at every step.
void setAxisInput(PlayerInput& input, uint32_t index, float value);

// Ground-plane boxes, given by their least and greatest corners. Bounds count as inside.
bool isInsideBox(const orn2::Vec2& point, const orn2::Vec2& min, const orn2::Vec2& max);
// The overlap of two boxes; false when they are apart on an axis. Two boxes crossing like a plus sign give the
// segment where the narrower meets the other's edge.
bool intersectBoxes(const orn2::Vec2& aMin, const orn2::Vec2& aMax, const orn2::Vec2& bMin, const orn2::Vec2& bMax,
                    orn2::Vec2& outMin, orn2::Vec2& outMax);
// Where a ray from a point inside the box leaves it; false for a point outside or no edge in reach.
bool getBoxExitPoint(const orn2::Vec2& min, const orn2::Vec2& max, const orn2::Vec2& dir, const orn2::Vec2& point,
                     orn2::Vec2& out);

// Moves a control in [-1, 1] so that a measured value reaches its target, looking ahead by its rate of change
// over the AI frame; within the tolerance band it holds. A frame of no length leaves the control as it was.
void regulateValue(float target, float current, float previous, float& control, float gain, float lookAhead,
                   float tolerance);
// The same for an angle error in radians that should go to zero.
void regulateAngle(float error, float errorChange, float& control, float gain, float lookAhead, float tolerance);
// a - b, clamped to [-1, 1].
void clampDifference(float a, float b, float& out);

// +1, -1, or 0 for 0 (and NaN): the sign the control laws steer by.
constexpr float signOf(float value) { return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f); }

}  // namespace kesk::vd::ai
