#pragma once
#include <vector>

#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::geom {

// The module of the geometry core: the null height map and null terrain classes, the geometry template manager,
// height map and mesh renderer singletons, and the template commands.
class Module : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;
    void getSingletons(std::vector<SingletonInfo>& singletons) override;
    bool init() override;
    bool shutdown() override;

protected:
    ~Module() override = default;
};

}  // namespace kesk::orn2::geom
