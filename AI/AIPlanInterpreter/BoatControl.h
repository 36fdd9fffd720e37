#pragma once
#include <cstdint>

#include "Engine/Core/Vec2.h"

namespace kesk::vd {
struct PlayerInput;
}

namespace kesk::vd::ai {

class BAPAMoveTo;
class Bot;
class Information;

// How a bot drives a boat on the rudder (input 0) and the throttle (input 3). A boat has no brakes and turns only
// while it moves: a sharp turn is taken at the present speed at full rudder, it stops by reverse throttle, and its
// speed is capped by the turn and by how much open water the vehicle's map shows about it.

// The shared ground steering's command towards the direction, driven by the boat's law; false where the steering
// cannot decide (a record without mobile or physical plug-in).
bool steerAndDriveBoat(Bot* bot, Information* boat, orn2::Vec2 direction, BAPAMoveTo* statement, PlayerInput* input,
                       float speedLimit);

// Turns (no drive direction, or a heading error past 30 degrees outside a steering manoeuvre): pointing at the
// target it brakes to rest, else it turns at full rudder at its speed, slowing above 3. Drives otherwise: the
// throttle by the capped speed against the speed of the last drive step, the rudder by the sine of the error on a
// log curve, damped by the yaw rate. Answers true.
bool driveBoat(Information* boat, const orn2::Vec2* direction, float driveDirection, float headingError,
               BAPAMoveTo* statement, float speedLimit, PlayerInput* input, float motionDirection);

// Zeroes the groups asked for; the steering group brakes the boat with reverse throttle, and *stopped tells
// whether it is at rest (true when steering is not asked for, or the bot's record does not resolve). Answers true.
bool resetBoatControls(Bot* bot, bool steering, bool look, bool buttons, bool* stopped);

namespace boatcontrol {

// The free-block level about the boat and its vehicle's smallest; with `checkPassable`, a place the map does not
// pass counts as the smallest.
void waterLevels(const Information& boat, bool checkPassable, int32_t& level, int32_t& own);
// The share of the top speed a boat may run at by its heading error and the open water about it.
float speedFactor(float error, int32_t level, int32_t own);

}  // namespace boatcontrol

}  // namespace kesk::vd::ai
