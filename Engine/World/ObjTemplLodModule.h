#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::world {

// The module of the level-of-detail templates.
// Nothing of it is built yet: it offers no classes and its init does nothing.
class ObjTemplLodModule : public ::kesk::orn2::ModuleBase {
protected:
    ~ObjTemplLodModule() override = default;
};

}  // namespace kesk::orn2::world
