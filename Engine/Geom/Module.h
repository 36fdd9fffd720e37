#pragma once
#include <vector>

#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::geom {

// The module of the geometry core: the geometry template manager singleton and the template commands. The
// singletons of the height map and the mesh renderer join with their classes.
class Module : public ::kesk::orn2::ModuleBase {
public:
    void getSingletons(std::vector<SingletonInfo>& singletons) override;
    bool init() override;
    bool shutdown() override;

protected:
    ~Module() override = default;
};

}  // namespace kesk::orn2::geom
