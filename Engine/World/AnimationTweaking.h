#pragma once

namespace kesk::orn2::world {

// "Debug.animationTweakingEnabled" sets it; off at program start. While it is set the soldier's pose reads the
// animation-tweaking keys first, to change its animations' speeds.
inline bool animationTweakingEnabled = false;

}  // namespace kesk::orn2::world
