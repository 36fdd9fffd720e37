#pragma once
#include <vector>

#include "Engine/Core/ModuleBase.h"
#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::orn2::world {

// The module of the world object classes: the object manager, the plain object classes, the engine's
// spawn-point manager, the object drawer, the priority calculator and the two cullers. Its init makes the pools
// every world object and every parent-relative transform live in.
class ObjectModule : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;
    bool init() override;
    bool shutdown() override;

protected:
    ~ObjectModule() override = default;
};

// "Terrain.refreshTerrainSampling".
ConsoleObjectList& objectModuleConsoleObjects();

}  // namespace kesk::orn2::world
