#pragma once

namespace kesk::orn2::world {

// "Debug.animationTweakingEnabled" sets it; off at program start. Seam: the soldier's frame update, when it comes,
// reads the animation-tweaking keys first while it is set, to change its animations' speeds.
inline bool animationTweakingEnabled = false;

}  // namespace kesk::orn2::world
