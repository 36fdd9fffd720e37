#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::animationTools {

// The module of the animation. It offers no classes; its init registers the "AnimationStateMachine.*" commands,
// makes the pools that skeletons and their bone arrays come from and defines the animation constants, and its
// shutdown frees the animation state machine and releases the pools (the commands stay registered).
class AnimModule : public ::kesk::orn2::ModuleBase {
public:
    bool init() override;
    bool shutdown() override;

protected:
    ~AnimModule() override = default;
};

}  // namespace kesk::orn2::animationTools
