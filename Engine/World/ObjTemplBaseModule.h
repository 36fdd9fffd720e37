#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::world {

// The module of the basic object templates.
// Nothing of it is built yet: it offers no classes and its init does nothing.
class ObjTemplBaseModule : public ::kesk::orn2::ModuleBase {
protected:
    ~ObjTemplBaseModule() override = default;
};

}  // namespace kesk::orn2::world
