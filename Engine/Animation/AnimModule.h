#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::animationTools {

// The module of the animation.
// Nothing of it is built yet: it offers no classes and its init does nothing.
class AnimModule : public ::kesk::orn2::ModuleBase {
protected:
    ~AnimModule() override = default;
};

}  // namespace kesk::orn2::animationTools
