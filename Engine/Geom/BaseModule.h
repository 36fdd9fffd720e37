#pragma once
#include <vector>

#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::geom {

// The module of the geometry templates and mesh classes. Its classes, and the memory pools of the pooled ones,
// join as each class is built; today it offers the template manager and the height map.
class BaseModule : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;

protected:
    ~BaseModule() override = default;
};

}  // namespace kesk::orn2::geom
