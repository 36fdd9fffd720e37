#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::world {

// The module of the game's own object templates.
// Nothing of it is built yet: it offers no classes and its init does nothing.
class ObjTemplVDModule : public ::kesk::orn2::ModuleBase {
protected:
    ~ObjTemplVDModule() override = default;
};

}  // namespace kesk::orn2::world
