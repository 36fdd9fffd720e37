#pragma once
// The AI sample level's path maps as the build shipped them (copied from the level's stage folder to a folder of
// its own, under the lower-case name the file manager asks for), loaded into a path-finding service declared as
// the level's AI script declares it: the soldiers' land map of levels 0 to 3 over the 1,024 world, one vehicle on
// level 0. The ground is left out: searches count no climb. The globals it sets are put back at its end.
#include <filesystem>
#include <initializer_list>
#include <memory>

#include "AI/PathFinding/AIPathfinding.h"
#include "Engine/Geom/TerrainHolder.h"
#include "support/RestoreGlobal.h"
#include "support/ScopedFileManager.h"
#include "support/ScopedMapGeometry.h"
#include "support/ScopedModules.h"
#include "support/TempDir.h"

namespace samplelevelpathmaps {

class SampleLevelPathMaps {
public:
    SampleLevelPathMaps() {
#ifdef VD_AI_SAMPLE_LEVEL_STAGE
        namespace fs = std::filesystem;
        std::error_code error;
        fs::create_directories(dir.path() / "pathfinding", error);
        for (const fs::directory_entry& entry :
             fs::directory_iterator(fs::path(VD_AI_SAMPLE_LEVEL_STAGE) / "Pathfinding", error))
            fs::copy_file(entry.path(), dir.path() / "pathfinding" / entry.path().filename(), error);
        service.addSearchMap("Soldier", false, 1.0f, 45.0f, 1.0f, 0.5f, 1.5f, true, 0, 3);
        service.addSearchType("Soldier", 0, 0);
        loaded = service.loadMaps();
#endif
    }

    // False when the build shipped no maps to load.
    bool loaded = false;
    vdtest::ScopedModules modules{std::initializer_list<kesk::orn2::IModule*>{}};
    vdtest::ScopedMapGeometry geometry{10};
    vdtest::RestoreGlobal<kesk::orn2::geom::ITerrain*> terrain{kesk::orn2::geom::terrain, nullptr};
    vdtest::TempDir dir;
    vdtest::ScopedWorkingFolder folder{dir.path()};
    vdtest::ScopedFileManager files;
    kesk::vd::ai::AIPathfinding service;
};

}  // namespace samplelevelpathmaps
