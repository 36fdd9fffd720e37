#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/ModuleBase.h"
#include "Engine/Io/Console/ConsoleObject.h"
#include "Engine/World/GameTemplateClassIds.h"

namespace kesk::orn2::world {

// The module of the game's own template classes: soldiers, kits, weapons, vehicles, flags, control points and
// objectives. Its init registers the commands, the type names "ObjectTemplate.create" takes and the "c_"
// constants the template scripts use; the template manager must exist by then for the type names.
class ObjTemplVDModule : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;
    bool init() override;
    bool shutdown() override;

protected:
    ~ObjTemplVDModule() override = default;
};

// The module's commands, in build order.
ConsoleObjectList& objTemplVDConsoleObjects();

}  // namespace kesk::orn2::world
