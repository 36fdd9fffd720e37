#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/ModuleBase.h"
#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::vd {

// The module of the game's spawn points and spawn groups: the game spawn point template (the script type
// "SpawnPoint", in place of the engine's), the game's spawn point manager, and the "SpawnPointManager.*" and
// spawn point "ObjectTemplate.*" commands. Start-up installs the manager once every module is registered.
class VDSpawnSystemModule : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<orn2::ClassInfo>& classes) override;
    // Registers the commands and the type name; the object-template manager must exist by then.
    bool init() override;

protected:
    ~VDSpawnSystemModule() override = default;
};

// The module's commands, in build order: 13 on "SpawnPointManager", then 11 on "ObjectTemplate".
orn2::ConsoleObjectList& vdSpawnSystemConsoleObjects();

}  // namespace kesk::vd
