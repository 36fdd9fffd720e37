#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::animationTools {

// The module of the animation. It offers no classes; its init makes the pools that skeletons and their bone
// arrays come from, and its shutdown releases them. The "AnimationStateMachine.*" commands and the animation
// constants join its init with the animation state machine.
class AnimModule : public ::kesk::orn2::ModuleBase {
public:
    bool init() override;
    bool shutdown() override;

protected:
    ~AnimModule() override = default;
};

}  // namespace kesk::orn2::animationTools
