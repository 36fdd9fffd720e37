#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::world {

// The module of the effect templates.
// Nothing of it is built yet: it offers no classes and its init does nothing.
class ObjTemplFxModule : public ::kesk::orn2::ModuleBase {
protected:
    ~ObjTemplFxModule() override = default;
};

}  // namespace kesk::orn2::world
