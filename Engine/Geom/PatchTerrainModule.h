#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::geom {

// The module of the patch terrain.
// Nothing of it is built yet: it offers no classes and its init does nothing.
class PatchTerrainModule : public ::kesk::orn2::ModuleBase {
protected:
    ~PatchTerrainModule() override = default;
};

}  // namespace kesk::orn2::geom
