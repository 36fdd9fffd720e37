#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/ModuleBase.h"
#include "Engine/Io/Console/ConsoleObject.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/GameTemplateCommands.h"

namespace kesk::orn2::world {

// The module of the game's own template classes: soldiers, kits, weapons, vehicles, flags, control points and
// objectives. Its init registers the commands (GameTemplateCommands.h), the type names "ObjectTemplate.create"
// takes and the "c_" constants the template scripts use; the template manager must exist by then for the type
// names.
// Its first step makes the pool every projectile comes from (1,024 projectiles a block); the pool lives on with
// the process.
class ObjTemplVDModule : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;
    bool init() override;
    bool shutdown() override;

protected:
    ~ObjTemplVDModule() override = default;
};

}  // namespace kesk::orn2::world
