#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::world {

// The module of the engine's players and player manager.
// Nothing of it is built yet: it offers no classes and its init does nothing.
class PlayerModule : public ::kesk::orn2::ModuleBase {
protected:
    ~PlayerModule() override = default;
};

}  // namespace kesk::orn2::world
