#pragma once

namespace kesk::orn2::world {

// While set, a soldier's frame update first reads the animation-tweaking keys, which change its animations'
// speeds; "Debug.animationTweakingEnabled" sets it. Off at program start.
inline bool animationTweakingEnabled = false;

}  // namespace kesk::orn2::world
