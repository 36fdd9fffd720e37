#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::geom {

// The module of the basic geometry classes.
// Nothing of it is built yet: it offers no classes and its init does nothing.
class BaseModule : public ::kesk::orn2::ModuleBase {
protected:
    ~BaseModule() override = default;
};

}  // namespace kesk::orn2::geom
