#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::geom {

// The module of the geometry core.
// Nothing of it is built yet: it offers no classes and its init does nothing.
class Module : public ::kesk::orn2::ModuleBase {
protected:
    ~Module() override = default;
};

}  // namespace kesk::orn2::geom
