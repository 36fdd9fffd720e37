#pragma once
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd {
struct PlayerInput;
}

namespace kesk::vd::ai {

class Bot;
class IPIControlInfo;
class Information;

// Turns a view (rows right, up, forward) towards a unit world direction through the two look inputs of the
// control template behind `controlInfo`, as a mouse would: each axis's component goes through a log10 response and
// the S-shaped curve, times the template's pitch or roll sign and scale, clamped to +-4. Within the dead zone on
// both axes it lets go of both; a direction behind turns at the full rate. A mount whose horizontal turning is
// limited (the template's first camera-relative rotation limits) turns the long way round to a target past one
// limit, and lets go of both inputs, leaving the angle outputs as they were, when the target lies outside its
// range either way. The outputs are the two angle errors (radians) it worked from. Nothing without a plug-in.
void mouseControl(const orn2::Vec3& direction, const orn2::Mat4& view, float& verticalAngle, float& horizontalAngle,
                  float deadZone, IPIControlInfo* controlInfo, PlayerInput& input);

// What the mouse law works from for a bot: the control-info plug-in of its record (null without one), and its
// player's view (the identity without a player).
IPIControlInfo* controlInfoOf(const Information& info);
const orn2::Mat4& viewOf(const Bot& bot);

}  // namespace kesk::vd::ai
