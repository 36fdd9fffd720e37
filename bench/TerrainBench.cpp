/*
 * Times terrain height and normal lookups, segment collision and height map loading, pairing each
 * with a plainer reference that does comparable work by hand. The benchmarks share one lazily
 * built world and hold a World::Use on it from before their timed loop until they return. Query
 * inputs come from a generator with a fixed seed and are prepared before timing starts, so both
 * halves of a pair see the same points or segments.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>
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
#include "bench/BenchSequence.h"
#include "bench/HillsHeightMap.h"
#include "bench/HillsTerrain.h"
#include "support/RestoreGlobal.h"
#include "support/TempDir.h"

namespace terrainbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;
using benchsequence::Sequence;

using benchhills::hills;

using World = benchhills::TerrainWorld;

// The static local is built on the first call and kept until the program ends. The library may run
// a benchmark function several times to settle its iteration count, and those runs reuse this
// world.
World& world() {
    static World w;
    return w;
}

// Must stay a power of two: the loops wrap their index with & (c_positions - 1), so index 4096
// masked with 4095 returns to 0.
constexpr int c_positions = 4096;

std::vector<std::pair<float, float>> positions() {
    Sequence r(777);
    std::vector<std::pair<float, float>> out;
    for (int i = 0; i < c_positions; ++i) out.emplace_back(r.next(0, 4096), r.next(0, 4096));
    return out;
}

void BM_TerrainHeightAndNormal(benchmark::State& state) {
    World& w = world();
    const World::Use use(w);
    const auto where = positions();
    ITerrain* ground = w.ground.get();
    size_t i = 0;
    for (auto _ : state) {
        const auto& [x, z] = where[i++ & (c_positions - 1)];
        Vec3 n;
        benchmark::DoNotOptimize(ground->getHeight(x, z));
        benchmark::DoNotOptimize(ground->getNormal(x, z, n));
    }
    // One item is a height and a normal together, here and in the reference, so the two rates
    // compare directly.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TerrainHeightAndNormal);

// The reference: a bilinear height and a central-difference normal read straight from the array.
void BM_BilinearHeightAndNormal(benchmark::State& state) {
    World& w = world();
    const World::Use use(w);
    const auto where = positions();
    const uint16_t* s = w.samples.data();
    // Masking wraps both axes over 1024 samples, so the neighbour reads below stay in range at the
    // edges: column 1024 reads column 0, and column -1 reads 1023.
    const auto at = [s](int x, int z) { return static_cast<float>(s[((z & 1023) << 10) + (x & 1023)]); };
    const float scale = 0.6f / 256.0f;
    size_t i = 0;
    for (auto _ : state) {
        const auto& [x, z] = where[i++ & (c_positions - 1)];
        // Samples lie 4 units apart: x = 10 gives gx = 2.5, so ix = 2 and u = 0.5. Positions are
        // never negative, so the casts below round down.
        const float gx = x * 0.25f;
        const float gz = z * 0.25f;
        const int ix = static_cast<int>(gx);
        const int iz = static_cast<int>(gz);
        const float u = gx - ix;
        const float v = gz - iz;
        const float h = (at(ix, iz) * (1 - u) + at(ix + 1, iz) * u) * (1 - v) +
                        (at(ix, iz + 1) * (1 - u) + at(ix + 1, iz + 1) * u) * v;
        // The outer samples are two cells, or 8 units, apart, hence the 8 as the vertical part
        // before normalizing. The slope is taken at the cell's corner sample, not blended with u
        // and v.
        Vec3 n((at(ix - 1, iz) - at(ix + 1, iz)) * scale, 8.0f, (at(ix, iz - 1) - at(ix, iz + 1)) * scale);
        n.normalize();
        benchmark::DoNotOptimize(h * scale);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BilinearHeightAndNormal);

struct Segment {
    Vec3 start, movement;
};

// 1,000 segments of 100 m in every horizontal direction, dropping from above the hills into the ground.
std::vector<Segment> segments() {
    Sequence r(777);
    std::vector<Segment> out;
    for (int i = 0; i < 1000; ++i) {
        const float angle = r.next(0, 6.2831853f);
        const float drop = r.next(20, 60);
        // Keeps the whole segment 100 long whatever its drop: a drop of 60 leaves 80 across.
        const float across = std::sqrt(100.0f * 100.0f - drop * drop);
        // With at most about 98 across, the 200 margin keeps both ends of the segment inside the 0
        // to 4096 map.
        const Vec3 start(r.next(200, 3800), r.next(60, 90), r.next(200, 3800));
        out.push_back({start, Vec3(std::cos(angle) * across, -drop, std::sin(angle) * across)});
    }
    return out;
}

void BM_TerrainCollide(benchmark::State& state) {
    World& w = world();
    const World::Use use(w);
    const auto list = segments();
    auto* collider = queryAs<IVectorCollider>(static_cast<ITerrain*>(w.ground.get()), IID_IVectorCollider);
    const Mat4 at;
    int hits = 0;
    for (auto _ : state) {
        // One iteration runs the whole list, so the item count below is multiplied by its size.
        for (const Segment& s : list) {
            Vec3 n, c;
            float dot = 0, depth = 0, travel = 0;
            hits += collider->collide(false, at, s.start, s.movement, n, c, dot, depth, travel, nullptr);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}
BENCHMARK(BM_TerrainCollide);

// The reference: every cell of each segment's bounding rectangle through the same cell test, nearest hit kept.
void BM_CollideEveryCellOfTheBox(benchmark::State& state) {
    World& w = world();
    const World::Use use(w);
    const auto list = segments();
    const float scale = 0.6f / 256.0f;
    int hits = 0;
    for (auto _ : state) {
        for (const Segment& s : list) {
            // Moves the segment into grid space, with x and z in cells and y in raw sample units:
            // a height of 60 becomes 25600.
            const Vec3 start(s.start.x * 0.25f, s.start.y / scale, s.start.z * 0.25f);
            const Vec3 move(s.movement.x * 0.25f, s.movement.y / scale, s.movement.z * 0.25f);
            // The movement can be negative on either axis, so the lower and upper cells come from
            // min and max of both ends.
            const int x0 = static_cast<int>(std::floor(std::min(start.x, start.x + move.x)));
            const int x1 = static_cast<int>(std::floor(std::max(start.x, start.x + move.x)));
            const int z0 = static_cast<int>(std::floor(std::min(start.z, start.z + move.z)));
            const int z1 = static_cast<int>(std::floor(std::max(start.z, start.z + move.z)));
            float nearest = 1e30f;
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) {
                    Vec3 hit;
                    // Cells are visited row by row, not along the segment, so the first hit need
                    // not be the nearest and the loop cannot stop early. Stretching the axes
                    // unevenly does not change the order of points along one line, so grid space
                    // distances suffice.
                    if (w.map->intersectCell(x, z, start, move, hit))
                        nearest = std::min(nearest, distanceSquared(start, hit));
                }
            // A value still at 1e30 means no cell was hit; a segment adds at most one.
            hits += nearest < 1e30f;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}
BENCHMARK(BM_CollideEveryCellOfTheBox);

// An 8 MiB 16-bit map of side 2048, loaded into a height map of its own.
void BM_HeightMapLoad8MiB(benchmark::State& state) {
    const World::Use use(world());
    auto* map = static_cast<HeightMap*>(static_cast<IHeightMap*>(createObject<HeightMap>(IID_IHeightMap, 0)));
    const std::string name = "bench2048";
    // The same map object is loaded again on each pass, so creating and releasing it stays outside
    // the timing.
    for (auto _ : state) benchmark::DoNotOptimize(map->load(name));
    static_cast<IHeightMap*>(map)->release();
    // 2048 × 2048 samples of 2 bytes are 8 MiB.
    state.SetBytesProcessed(state.iterations() * 8 * 1024 * 1024);
}
BENCHMARK(BM_HeightMapLoad8MiB)->Unit(benchmark::kMillisecond);

// The reference: the same file read whole into one buffer through the same file manager.
void BM_RawRead8MiB(benchmark::State& state) {
    const World::Use use(world());
    const std::string path = "bench2048.raw";
    std::vector<uint8_t> buffer(8 * 1024 * 1024);
    for (auto _ : state) {
        // Opened anew on each pass, so opening and closing count towards the time, while the
        // buffer is allocated once beforehand.
        io::StreamHolder file(path, io::FDOpenExisting, io::FARead, 0);
        benchmark::DoNotOptimize(file.read(buffer.data(), static_cast<uint32_t>(buffer.size())));
    }
    state.SetBytesProcessed(state.iterations() * 8 * 1024 * 1024);
}
BENCHMARK(BM_RawRead8MiB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace terrainbench
