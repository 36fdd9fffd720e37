#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::vd::ai {

// The module of the AI.
// Nothing of it is built yet: it offers no classes and its init does nothing.
class Module : public ::kesk::orn2::ModuleBase {
protected:
    ~Module() override = default;
};

}  // namespace kesk::vd::ai
