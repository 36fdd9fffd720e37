#pragma once
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Engine/Core/IModule.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Core/StreamHolder.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Geom/Terrain/HeightMap.h"
#include "Engine/Geom/Terrain/PatchTerrain.h"
#include "Engine/Geom/Terrain/PatchTerrainTemplate.h"
#include "Engine/Io/File/FileManager.h"
#include "bench/HillsHeightMap.h"
#include "support/RestoreGlobal.h"
#include "support/TempDir.h"

namespace benchhills {

namespace orn = kesk::orn2;

// A 1024-sample map over a world of 4096 (cells of 4), loaded through the real file manager from a temporary
// folder (beside a 2048-sample one); the same samples kept as a plain array for the reference lookups. Its file
// manager, height map and folder are the process's while it is made and while a run uses it (`Use`).
struct TerrainWorld {
    struct Use {
        explicit Use(TerrainWorld& w)
            : files(orn::io::fileManager, w.files), map(orn::geom::heightMap, w.map), folder(w.dir.path()) {}
        vdtest::RestoreGlobal<orn::io::IFileManager*> files;
        vdtest::RestoreGlobal<orn::geom::IHeightMap*> map;
        // The file manager takes names relative to the working folder.
        vdtest::ScopedWorkingFolder folder;
    };

    TerrainWorld() {
        using namespace orn::geom;
        dir.write("bench1024.raw", hills(1024));
        dir.write("bench2048.raw", hills(2048));
        auto* unixFs = new orn::io::UnixFileSystem();
        files = new orn::io::FileManager();
        files->setFileSystem(unixFs);
        unixFs->release();
        map = static_cast<HeightMap*>(static_cast<IHeightMap*>(orn::createObject<HeightMap>(IID_IHeightMap, 0)));
        const Use use(*this);
        t = orn::RefPtr<PatchTerrainTemplate>::adopt(static_cast<PatchTerrainTemplate*>(
            static_cast<ITerrainTemplate*>(orn::createObject<PatchTerrainTemplate>(IID_ITerrainTemplate, 0))));
        t->setFile("bench1024");
        t->setMaterialMap("none");
        IGeometry* g = t->createGeometry();
        if (!g) std::abort();
        ground = orn::RefPtr<PatchTerrain>::adopt(static_cast<PatchTerrain*>(g));
        const uint16_t* s = map->getSamples();
        samples.assign(s, s + 1024 * 1024);
    }

    vdtest::TempDir dir;
    orn::io::FileManager* files = nullptr;
    orn::geom::HeightMap* map = nullptr;
    orn::RefPtr<orn::geom::PatchTerrainTemplate> t;
    orn::RefPtr<orn::geom::PatchTerrain> ground;
    std::vector<uint16_t> samples;
};

}  // namespace benchhills
