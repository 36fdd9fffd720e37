#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AI/PathFinding/AIMapGeometry.h"
#include "AI/PathFinding/BitImage.h"
#include "AI/PathFinding/CellMap.h"
#include "AI/PathFinding/LevelMapSet.h"
#include "AI/PathFinding/MapBuildFakes.h"
#include "Engine/Core/IModule.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Geom/Terrain/HeightMap.h"
#include "Engine/Geom/Terrain/PatchTerrain.h"
#include "Engine/Geom/Terrain/PatchTerrainTemplate.h"
#include "Engine/Io/File/FileManager.h"
#include "Engine/World/RecordingObjectManager.h"
#include "bench/BenchSequence.h"
#include "bench/HillsHeightMap.h"
#include "support/RestoreGlobal.h"
#include "support/ScopedModules.h"
#include "support/TempDir.h"

namespace pathmapbuildbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;
using kesk::vd::ai::AIMapGeometry;
using kesk::vd::ai::BitImage;
using kesk::vd::ai::LevelMapSet;

constexpr int32_t c_sizeLog2 = 11;
constexpr int64_t c_cells = int64_t(1) << (2 * c_sizeLog2);
constexpr int c_objects = 1000;

using benchhills::hills;

// The patch terrain's answers; a cell's height (with its water) and each slope sample count as one sample.
class CountingTerrain final : public mapbuildfakes::MapTerrain {
public:
    explicit CountingTerrain(ITerrain* g) : ground(g) {}
    float getHeight(float x, float z) override {
        ++calls;
        return ground->getHeight(x, z);
    }
    float getWaterHeight(float x, float z) override { return ground->getWaterHeight(x, z); }
    int getMaterial(float x, float z) override { return ground->getMaterial(x, z); }
    float getSlope(float x, float z) override {
        ++calls;
        return ground->getSlope(x, z);
    }

    ITerrain* ground;
    int64_t calls = 0;
};

// A 2,048 world: a patch terrain of rolling hills (a 1,024-sample height map read through the real file manager)
// and 1,000 boxes of 1 to 8 across at fixed random places in the object table.
struct World {
    World() {
        dir.write("paths1024.raw", hills(1024));
        auto* unixFs = new io::UnixFileSystem();
        files = new io::FileManager();
        files->setFileSystem(unixFs);
        unixFs->release();
        vdtest::RestoreGlobal<io::IFileManager*> useFiles(io::fileManager, files);
        vdtest::ScopedWorkingFolder folder(dir.path());
        map = static_cast<HeightMap*>(static_cast<IHeightMap*>(createObject<HeightMap>(IID_IHeightMap, 0)));
        vdtest::RestoreGlobal<IHeightMap*> useMap(heightMap, map);
        t = RefPtr<PatchTerrainTemplate>::adopt(static_cast<PatchTerrainTemplate*>(
            static_cast<ITerrainTemplate*>(createObject<PatchTerrainTemplate>(IID_ITerrainTemplate, 0))));
        t->setFile("paths1024");
        t->setMaterialMap("none");
        t->setWorldSize(2048.0f);
        t->setWaterLevel(-1000.0f);
        // Slopes up to about 20°.
        t->setYScale(0.2f);
        IGeometry* g = t->createGeometry();
        if (!g) std::abort();
        ground = RefPtr<PatchTerrain>::adopt(static_cast<PatchTerrain*>(g));
        benchsequence::Sequence r(4242);
        for (int i = 0; i < c_objects; ++i) {
            const Vec3 half(r.next(0.5f, 4.0f), r.next(0.5f, 4.0f), r.next(0.5f, 4.0f));
            auto& mesh = meshes.emplace_back(std::make_unique<testsupport::BoxCollisionMesh>(half));
            mesh->faceLevels.push_back(testsupport::BoxCollisionMesh::faces());
            auto& object = placed.emplace_back(
                std::make_unique<mapbuildfakes::MapObject>(Vec3(r.next(0, 2048), 30.0f, r.next(0, 2048))));
            object->setGeometry(mesh.get());
            object->setTemplate(&crate);
            object->radius = mesh->getRadius();
        }
    }

    vdtest::TempDir dir;
    io::FileManager* files = nullptr;
    HeightMap* map = nullptr;
    RefPtr<PatchTerrainTemplate> t;
    RefPtr<PatchTerrain> ground;
    testsupport::PhysicsTemplateFake crate{"crate", 38000};
    std::vector<std::unique_ptr<testsupport::BoxCollisionMesh>> meshes;
    std::vector<std::unique_ptr<mapbuildfakes::MapObject>> placed;
};

World& world() {
    static World w;
    return w;
}

// The AI's grid of the world while it lives; the one before is put back.
struct GeometryOf2048 {
    GeometryOf2048() { AIMapGeometry::setDimensionsLog2(c_sizeLog2, 32, c_sizeLog2); }
    ~GeometryOf2048() { AIMapGeometry::setDimensionsLog2(x, y, z); }
    int32_t x = AIMapGeometry::sizeXLog2, y = AIMapGeometry::sizeYLog2, z = AIMapGeometry::sizeZLog2;
};

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Levels 0 to 2 of a land map with the default passes, a 3 × 3 brush and 64 spawn points on a grid. The argument
// is the steepest slope in degrees: 0 blocks every dry cell before the slope test (one terrain sample a cell), 30
// samples the slope 16 times more, and 10 stops sampling where the hills' steeper sides block early (and what no
// spawn point reaches is blocked too). Counters: the terrain samples per level-0 cell, the bytes the build holds
// at its peak (the 512 KiB blocked image and every level's tiles, all private while the levels are cleared), the
// growth of the process's peak resident size over the first build, and the share of level-0 cells blocked.
void BM_PathMapBuild(benchmark::State& state) {
    World& w = world();
    // The patch terrain reads its samples through the process's height map.
    vdtest::RestoreGlobal<IHeightMap*> useMap(heightMap, w.map);
    vdtest::ScopedModules modules{std::initializer_list<IModule*>{}};
    const GeometryOf2048 geometry;
    worldtest::RecordingObjectManager objects;
    for (size_t i = 0; i < w.placed.size(); ++i) objects.getCollidingObjects()[world::ObjectId(i + 1)] = w.placed[i].get();
    CountingTerrain terrain(w.ground.get());
    BitImage brush(3, 3);
    for (uint32_t j = 0; j < 3; ++j)
        for (uint32_t i = 0; i < 3; ++i) brush.set(i, j, true);
    const float heights[2] = {0.5f, 1.5f};
    std::vector<Vec2> spawns;
    for (float z = 128; z < 2048; z += 256)
        for (float x = 128; x < 2048; x += 256) spawns.emplace_back(x, z);
    LevelMapSet set("bench", &terrain, false, 1.0f, float(state.range(0)), 0, 2, c_sizeLog2, c_sizeLog2);
    const long before = peakResidentKiB();
    int64_t builds = 0;
    for (auto _ : state) {
        set.build(brush, spawns, heights, 2, 15, true);
        ++builds;
    }
    const long after = peakResidentKiB();
    double blocked = 0;
    for (int32_t z = 0; z < (1 << c_sizeLog2); ++z)
        for (int32_t x = 0; x < (1 << c_sizeLog2); ++x)
            blocked += set.getLevelMap(0)->getValue(kesk::vd::ai::MapPos{x, 0, z}) != 0;
    double tileBytes = 0;
    for (uint32_t level = 0; level <= 2; ++level) {
        const kesk::vd::ai::CellMap& map = *set.getLevelMap(level);
        tileBytes += double(map.getTilesX()) * map.getTilesZ() * map.getWordsPerTile() * 4.0;
    }
    state.SetItemsProcessed(state.iterations() * c_cells);
    state.counters["s_per_cell"] = benchmark::Counter(double(c_cells), benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
    state.counters["terrain_samples_per_cell"] = double(terrain.calls) / double(builds * c_cells);
    state.counters["peak_build_bytes"] = double(c_cells / 8) + tileBytes;
    state.counters["rss_growth_KiB"] = double(after - before);
    state.counters["blocked_share"] = blocked / double(c_cells);
    objects.getCollidingObjects().clear();
}
BENCHMARK(BM_PathMapBuild)->Arg(0)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace pathmapbuildbench
