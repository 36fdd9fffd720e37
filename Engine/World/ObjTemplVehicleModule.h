#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::world {

// The module of the vehicle part templates.
// Nothing of it is built yet: it offers no classes and its init does nothing.
class ObjTemplVehicleModule : public ::kesk::orn2::ModuleBase {
protected:
    ~ObjTemplVehicleModule() override = default;
};

}  // namespace kesk::orn2::world
