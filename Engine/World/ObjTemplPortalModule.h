#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::world {

// The module of the portals and sectors.
// Nothing of it is built yet: it offers no classes and its init does nothing.
class ObjTemplPortalModule : public ::kesk::orn2::ModuleBase {
protected:
    ~ObjTemplPortalModule() override = default;
};

}  // namespace kesk::orn2::world
