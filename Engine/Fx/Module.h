#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::fx {

// The module of the effects.
// Nothing of it is built yet: it offers no classes and its init does nothing.
class Module : public ::kesk::orn2::ModuleBase {
protected:
    ~Module() override = default;
};

}  // namespace kesk::orn2::fx
