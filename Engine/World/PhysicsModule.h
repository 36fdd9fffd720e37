#pragma once
#include <vector>

#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::world {

// The module through which the physics classes enter the class registry. Its init makes the pools the physics
// nodes live in and names the grip flags for the scripts. The physics singletons are the world module's.
class PhysicsModule : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;
    bool init() override;

protected:
    ~PhysicsModule() override = default;
};

}  // namespace kesk::orn2::world
