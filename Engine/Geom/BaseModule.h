#pragma once
#include <vector>

#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::geom {

// The module of the geometry templates and mesh classes: the template manager, the particle system template, the
// tree and simple geometry templates, the simple geometry, the standard and animated mesh templates, the mesh
// renderer, the height map and the skeleton collision mesh. Its init makes the pools of the standard, animated and
// skeleton collision meshes and the two of the particle systems, and registers its command list; its shutdown
// releases the pools.
class BaseModule : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;
    bool init() override;
    bool shutdown() override;

protected:
    ~BaseModule() override = default;
};

}  // namespace kesk::orn2::geom
