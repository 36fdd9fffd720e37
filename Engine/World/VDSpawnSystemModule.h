#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::vd {

// The module of the game's spawn points and spawn groups.
// Nothing of it is built yet: it offers no classes and its init does nothing.
class VDSpawnSystemModule : public ::kesk::orn2::ModuleBase {
protected:
    ~VDSpawnSystemModule() override = default;
};

}  // namespace kesk::vd
