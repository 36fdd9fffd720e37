#pragma once
#include <vector>

#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::geom {

// The module of the collision meshes: the simple, grid and portal mesh classes. Its init and shutdown do nothing.
class CollisionModule : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;

protected:
    ~CollisionModule() override = default;
};

}  // namespace kesk::orn2::geom
