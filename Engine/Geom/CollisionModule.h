#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::geom {

// The module of the collision meshes.
// Nothing of it is built yet: it offers no classes and its init does nothing.
class CollisionModule : public ::kesk::orn2::ModuleBase {
protected:
    ~CollisionModule() override = default;
};

}  // namespace kesk::orn2::geom
