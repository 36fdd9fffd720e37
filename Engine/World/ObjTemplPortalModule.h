#pragma once
#include <vector>

#include "Engine/Core/ModuleBase.h"
#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::orn2::world {

// The module of the portals and sectors: the portal manager's class and its "PortalManager" singleton, and the
// "Portal.*" commands.
class ObjTemplPortalModule : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;
    void getSingletons(std::vector<SingletonInfo>& singletons) override;
    bool init() override;
    bool shutdown() override;

protected:
    ~ObjTemplPortalModule() override = default;
};

// The "Portal.*" console commands, active while the portal manager exists.
ConsoleObjectList& portalConsoleObjects();

}  // namespace kesk::orn2::world
