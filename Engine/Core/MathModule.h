#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2 {

// The module of the math helpers. They are plain functions and types (Vec3.h, Mat4.h), so it offers no classes
// and its init does nothing.
class MathModule : public ::kesk::orn2::ModuleBase {
protected:
    ~MathModule() override = default;
};

}  // namespace kesk::orn2
