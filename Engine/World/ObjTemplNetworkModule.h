#pragma once
#include <vector>

#include "Engine/Core/ModuleBase.h"
#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::orn2::world {

// The module of the networkables and networkable infos: their classes, the two pools and the
// "NetworkableInfo.*" and "Game.globalPredictionMode" commands.
class ObjTemplNetworkModule : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;
    bool init() override;
    bool shutdown() override;

protected:
    ~ObjTemplNetworkModule() override = default;
};

ConsoleObjectList& networkableConsoleObjects();

// "NetworkableInfo.enableSpringFix": on at start; the spring's read consults it.
extern bool enableSpringFix;

}  // namespace kesk::orn2::world
