#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class Aimer;
class Bot;
class Information;
class Weapon;
struct MemoryEntry;

// What the conditions and wrappers of a plan read of the world, each looked up anew at every use: plans keep
// handles, never pointers.
//
// A bot's sensing record of an object is its memory entry: `localPoint` is the aim point seen on the object,
// `worldPoint` where that point was when sensed, and `lost` says the line to it was blocked at the last re-test.
namespace planworld {

// The AI game time; 0 before the AI runs.
float now();
// Null for a handle that no longer resolves or while there is no handle table.
Information* resolve(uint32_t handle);
// The bot's side's information about what the bot controls; null for none.
Information* ownInformation(Bot* bot);
// The weapon in use of the information's armament; null without one.
Weapon* currentWeapon(Information* information);
// The bot's sensing record of the handle; null when it senses none.
MemoryEntry* sensed(Bot* bot, uint32_t handle);
// The velocity of the primary object above (or at) the information's object, from the bot's side's information
// about it; zero when that has no Mobile plug-in.
orn2::Vec3 primaryVelocity(Information* information, Bot* bot);
// Someone sits in the vehicle of the primary object above the handle's object, or of one of its parts; false for
// a handle that does not resolve.
bool isVehicleTaken(uint32_t handle);
// The physics' gravity along y; 0 without the AI's environment.
float gravity();

// The valid-aiming direction: the weapon's ballistics given to the aimer, the target's aim point (the point the
// bot sensed on it while the line to it is clear, its position otherwise) relative to the muzzle, the relative
// motion of the two primary objects, and the solve for a shot 0.1 s ahead. `dir` is the solver's output (its
// value when the solve fails is the solver's).
bool solveAimAt(Aimer& aimer, Bot* bot, Information& shooter, Weapon& weapon, Information& target,
                uint32_t targetHandle, orn2::Vec3& dir);

}  // namespace planworld
}  // namespace kesk::vd::ai
