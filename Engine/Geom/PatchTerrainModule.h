#pragma once
#include <vector>

#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::geom {

// The module of the patch terrain: the terrain template class and the terrain commands.
class PatchTerrainModule : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;
    bool init() override;
    bool shutdown() override;

protected:
    ~PatchTerrainModule() override = default;
};

}  // namespace kesk::orn2::geom
