#pragma once
#include <vector>

#include "Engine/Core/ModuleBase.h"
#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::orn2::world {

// The module of the vehicle part templates: the engine and the spring with their type names, the engine type
// constants and the template commands. The floating bundle, wing and landing gear come with their own classes.
// Its init registers the type names with the object-template manager, which must exist by then.
class ObjTemplVehicleModule : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;
    bool init() override;
    bool shutdown() override;

protected:
    ~ObjTemplVehicleModule() override = default;
};

// The module's commands, in build order.
ConsoleObjectList& objTemplVehicleConsoleObjects();

}  // namespace kesk::orn2::world
