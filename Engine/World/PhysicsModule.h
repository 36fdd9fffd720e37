#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::world {

// The module of the basic physics.
// Nothing of it is built yet: it offers no classes and its init does nothing.
class PhysicsModule : public ::kesk::orn2::ModuleBase {
protected:
    ~PhysicsModule() override = default;
};

}  // namespace kesk::orn2::world
