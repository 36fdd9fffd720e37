#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::world {

// The module of the networkables and networkable infos.
// Nothing of it is built yet: it offers no classes and its init does nothing.
class ObjTemplNetworkModule : public ::kesk::orn2::ModuleBase {
protected:
    ~ObjTemplNetworkModule() override = default;
};

}  // namespace kesk::orn2::world
