#pragma once
#include <cstdint>

#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd {
struct PlayerInput;
}

namespace kesk::vd::ai {

class IPIControlInfo;

// How a soldier bot moves as a human soldier does: it turns its view by the mouse law, walks by the throttle and
// changes pose by the crouch and lie inputs. Every write goes through the input record's mask.

// One walking step towards a world direction: the view turns towards it, and the soldier walks at `speed` (as a
// share of its control template's throttle sensitivity, full beyond it) only while the direction lies ahead within
// 31.5 degrees of the view; otherwise it stands and turns, and *turning says so. A zero direction walks on along the
// view. Answers true.
bool moveInfantery(const orn2::Vec3& direction, PlayerInput& input, const orn2::Mat4& transform,
                   const orn2::Mat4& view, IPIControlInfo* controlInfo, bool* turning, float speed);

// Zeroes the groups asked for (steering: yaw, pitch, roll, throttle and the two look axes, with which a soldier
// steers; look: the two look axes; buttons: fire, alternative fire, the first three menu selections, use,
// reload), never crouch or lie. Answers true.
bool resetInfanteryControls(PlayerInput& input, bool steering, bool look, bool buttons);

// One step of a pose change (1 standing, 2 crouching, 3 lying): the crouch input, then the lie input, pressed to
// go from one pose to another and released once they match; crouch stands up from crouching, lie from lying. An
// unknown pose comes from the world: a warning, nothing written, false.
bool changeInfanteryPose(PlayerInput& input, int32_t currentPose, int32_t wantedPose);

}  // namespace kesk::vd::ai
