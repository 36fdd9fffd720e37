#pragma once
#include "Engine/Core/Vec2.h"

namespace kesk::vd {
struct PlayerInput;
}

namespace kesk::vd::ai {

class IPIControlInfo;
class IPIMobile;
class IPIPhysical;
class Information;

// How a bot drives a land vehicle through the steering and throttle axes its control-info template names. The
// car drives by the same law with a fixed fine limit.

// Zeroes the inputs of each group asked for (steering: yaw, roll, pitch, throttle; look: the two mouse-look axes;
// buttons: fire, alternative fire, the first three menu selections, crouch, lie, use, reload), each only where
// the input is taken. Answers true.
bool resetVehicleControls(PlayerInput& input, bool steering, bool look, bool buttons);

// One drive step towards a ground-plane direction, given the ground steering's drive direction (+1, -1, 0),
// signed heading error and the sign of the motion along the forward axis. While the vehicle rolls the other way
// or stands, the error is mirrored. A drive direction and an error within the fine limit (degrees, capped at 90)
// steer proportionally, damped by the yaw rate, at a speed limited by how the ground bends along the path of each
// side over the next 20 and by the roll rate; anything else turns at full lock and takes the turn at a ground
// speed of at most 2. Answers true.
bool driveTank(Information& vehicle, IPIControlInfo& control, IPIMobile& mobile, IPIPhysical& physical,
               PlayerInput& input, const orn2::Vec2& direction, float maxSpeed, float driveDirection,
               float headingError, float motionDirection, float fineSteeringLimit);

// The drive law of a car: that of the tank with a fine limit of 30 degrees, the fine steering written unclamped.
bool driveCar(Information& vehicle, IPIControlInfo& control, IPIMobile& mobile, IPIPhysical& physical,
              PlayerInput& input, const orn2::Vec2& direction, float maxSpeed, float driveDirection,
              float headingError, float motionDirection);

// One step of turning towards an angle at full lock, at full throttle (forwards or in reverse) until the ground
// speed passes 0.3 times the angle squared (at most 1), then 0.4. The tolerance is the caller's.
void turnTank(float angleError, float tolerance, bool forward, Information& vehicle, IPIMobile& mobile,
              IPIControlInfo& control, PlayerInput& input);

}  // namespace kesk::vd::ai
