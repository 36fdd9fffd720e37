#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2 {

// The module of the math helpers.
// Nothing of it is built yet: it offers no classes and its init does nothing.
class MathModule : public ::kesk::orn2::ModuleBase {
protected:
    ~MathModule() override = default;
};

}  // namespace kesk::orn2
