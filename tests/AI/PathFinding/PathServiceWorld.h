#pragma once
// What the path-finding service needs around it to declare, build and walk its maps: a 256 world of one-unit
// cells, no modules, a working folder of the test with the file manager over it, a flat fake terrain the test may
// change, and no object manager. Declared before the service, it outlives it.
#include <initializer_list>

#include "AI/PathFinding/MapBuildFakes.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Object/IObjectManager.h"
#include "support/RestoreGlobal.h"
#include "support/ScopedFileManager.h"
#include "support/ScopedMapGeometry.h"
#include "support/ScopedModules.h"
#include "support/TempDir.h"

namespace mapbuildfakes {

struct PathServiceWorld {
    vdtest::ScopedMapGeometry geometry{8};
    vdtest::ScopedModules modules{std::initializer_list<kesk::orn2::IModule*>{}};
    vdtest::TempDir dir;
    vdtest::ScopedWorkingFolder working{dir.path()};
    vdtest::ScopedFileManager files;
    MapTerrain terrain;
    vdtest::RestoreGlobal<kesk::orn2::geom::ITerrain*> terrainHolder{kesk::orn2::geom::terrain, &terrain};
    vdtest::RestoreGlobal<kesk::orn2::world::IObjectManager*> objects{kesk::orn2::world::objectManager, nullptr};
};

}  // namespace mapbuildfakes
