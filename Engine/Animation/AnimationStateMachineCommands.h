#pragma once
#include <string>

#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::orn2::animationTools {

class AnimationStateMachine;

// The 42 "AnimationStateMachine.*" commands in their fixed order, registered by the animation module's init.
// "init" is always available; the others while a machine exists, and the state commands while it has a state.
ConsoleObjectList& animationStateMachineCommands();

// The tweak scripts that set the entries' speeds again.
inline constexpr const char* c_1pTweakScript = "Animations/1pAnimationsTweaking.con";
inline constexpr const char* c_3pTweakScript = "Animations/3pAnimationsTweaking.con";
inline constexpr const char* c_miscTweakScript = "Animations/MiscAnimationsTweaking.con";

// A speed of exactly this value leaves its entry as it is.
constexpr float c_keepAnimationSpeed = 4711.0f;

// A copy of the active state named with every oldText of its name replaced by newText, its state names and its
// animations' file names rewritten likewise (the file of a single entry with text1p unless the new name begins
// with "ub_"). Nothing happens when the name does not change or is taken; a copy that gets none of its
// animations is dropped again. The source stays the active state.
void copyState(AnimationStateMachine& machine, const std::string& newText, const std::string& oldText,
               const std::string& text3p, float speed3p, const std::string& text1p, float speed1p);
// copyState with newText for both file texts and the source's own entry speeds.
void copyState2(AnimationStateMachine& machine, const std::string& newText, const std::string& oldText);
// Entry 0's and entry 1's speed of the state of that name (without case), each unless it is 4711.0.
void setAnimationSpeeds(AnimationStateMachine& machine, const std::string& stateName, float speed0, float speed1);
// Writes the three tweak scripts through the file manager; a script that does not open is skipped.
void writeAnimationSpeedChanges(const AnimationStateMachine& machine);
// Opens the file for writing, creating it when it is missing but never emptying it, and lets the machine save
// into it, which writes nothing. The path is checked as every path from a console line: relative, without "..".
void saveAll(const AnimationStateMachine& machine, const std::string& fileName);

}  // namespace kesk::orn2::animationTools
