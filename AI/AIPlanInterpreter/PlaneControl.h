#pragma once
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd {
struct PlayerInput;
}

namespace kesk::vd::ai {

class Bot;
class IPIControlInfo;
class IPIMobile;
class Information;

// How a bot flies an aircraft through the throttle, pitch, roll and turn inputs its 3-D control-info template
// names. Pitch and turn are asked for in a level frame of the aircraft's heading and pitch and turned into the body
// frame by the bank, which follows the turn within the template's roll bound; the rotation rates damp every axis,
// a limit by speed keeps the nose from rising too far when slow, and the clearance ahead falling short of the
// wanted minimum pulls the nose up. Every output but the throttle passes a logarithmic response curve. Until the
// bot has taken off it climbs without turning. Each function fails, writing nothing, for an aircraft record without
// a mobile plug-in or without a 3-D control-info plug-in.

// One step towards a world point. Within 100 of it on the ground plane the wanted height blends up to the ground
// or water there plus the minimum altitude (and no lower than the aircraft flies now); while taking off the wanted
// height is 200.
bool flyToPosition(Bot* bot, Information* info, orn2::Vec3 target, float minimumThrottle, float minimumAltitude,
                   PlayerInput* input);
// One step along a world direction, diving allowed; while taking off the direction climbs at y 0.3333.
bool flyInDirection(Bot* bot, Information* info, orn2::Vec3 direction, float minimumThrottle, float minimumAltitude,
                    PlayerInput* input);
// The flight law, given how far the clearance ahead falls short of the minimum altitude.
bool steerPlane(orn2::Vec3 direction, PlayerInput* input, const orn2::Mat4& transform, float altitudeShortfall,
                float minimumAltitude, bool takingOff, IPIMobile* mobile, IPIControlInfo* controlInfo,
                float minimumThrottle, float speed, bool diveAllowed);

// One step of a roll about the forward axis that holds the heading: the pitch, roll and turn inputs are moved from
// their values by the angle regulator with the template's sensitivity, look-ahead and scale for each axis, the
// errors measured against the roll's reference vectors and, for their change, the previous step's right and up.
// `wrapped` tells that the measured roll passed a full turn in the roll's direction this step. With `recover` it
// levels the wings and climbs towards the template's climb angle at full throttle, without turning.
bool rollPlane(float rollTarget, PlayerInput* input, const orn2::Mat4& transform, bool recover,
               const orn2::Vec3& headingRef, const orn2::Vec3& quadrantRef, const orn2::Vec3& rollRef,
               const orn2::Vec3& previousRight, const orn2::Vec3& previousUp, IPIControlInfo* controlInfo,
               float throttle, bool direction, bool* wrapped);

// The ground vehicles' reset of input groups, except that the steering axes are kept while the aircraft flies:
// they are zeroed only before the bot has taken off and below a speed of 0.1 (an aircraft whose record or mobile
// plug-in cannot be had counts as at rest). Answers true.
bool resetPlaneControls(Bot* bot, Information* info, PlayerInput* input, bool steering, bool look, bool buttons);

}  // namespace kesk::vd::ai
