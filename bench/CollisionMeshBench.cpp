/*
 * Times moving segments against a generated ground mesh, once through the mesh's BSP tree and once
 * by trying every triangle, and times loading the mesh from its stream against a plain copy of the
 * same bytes. One Scene holds the mesh, its saved bytes, the segments and a second tree used only
 * for counting candidates, and all the benchmarks share it. The tree benchmark also checks its hit
 * count against the exhaustive search, so a wrong tree cannot pass as a fast one.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Engine/Geom/Collision/BspTree.h"
#include "Engine/Geom/Collision/CollisionPrimitives.h"
#include "Engine/Geom/Collision/SimpleCollisionMesh.h"
#include "Engine/Io/File/MemStream.h"
#include "bench/BenchSequence.h"

namespace collisionmeshbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;
using benchsequence::Sequence;

// Faces take uint16_t indices, so the side can grow to 255 at most: 256 x 256 vertices end at
// index 65,535.
constexpr int c_side = 159;  // quads a side: 2 x 159 x 159 = 50,562 triangles
constexpr float c_spacing = 2.0f;

// Heights stay between 4 and 16, so segments starting at y 2 to 18 begin at most 2 units outside
// the surface's range.
float groundHeight(int x, int z) { return 10.0f + 6.0f * std::sin(x * 0.11f) * std::cos(z * 0.07f); }

struct Segment {
    // movement is an offset from start, not the end point.
    Vec3 start, movement;
};

// Rolling ground of 50,562 triangles over 318 x 318 units, built with the mesh's own builder and saved to its
// stream; 10,000 segments of 1 unit in random directions through the space just around it; and the tree the
// mesh builds, built again apart so that its candidates can be counted.
struct Scene {
    Scene() {
        mesh = RefPtr<SimpleCollisionMesh>::adopt(new SimpleCollisionMesh());
        std::vector<Vec3> positions;
        for (int z = 0; z <= c_side; ++z)
            for (int x = 0; x <= c_side; ++x) {
                const Vec3 p(x * c_spacing, groundHeight(x, z), z * c_spacing);
                mesh->addVertex(p);
                positions.push_back(p);
            }
        std::vector<BspFace> records;
        // Gives each triangle to the mesh and to records in the same order, so the separate tree
        // is built from the same geometry.
        const auto face = [&](int a, int b, int c) {
            mesh->addFace(static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c), 1);
            BspFace r;
            r.vertex[0] = static_cast<uint32_t>(a);
            r.vertex[1] = static_cast<uint32_t>(b);
            r.vertex[2] = static_cast<uint32_t>(c);
            records.push_back(r);
        };
        const int row = c_side + 1;
        for (int z = 0; z < c_side; ++z)
            for (int x = 0; x < c_side; ++x) {
                // Vertices were added row by row, 160 to a row, so x 2, z 1 gives i = 162 and the
                // triangles 162, 163, 322 and 163, 323, 322.
                const int i = z * row + x;
                // Both facing up: (V2 - V1) x (V1 - V0) points along +y for this winding.
                face(i, i + 1, i + row);
                face(i + 1, i + row + 1, i + row);
            }
        // The separate tree takes its limits from the mesh's bounding box, so the mesh is finished
        // first.
        mesh->finish();
        tree.init(positions, records);
        tree.runBuildSchedule(positions, mesh->getBoundingBox().min, mesh->getBoundingBox().max);

        RefPtr<io::MemStream> out = RefPtr<io::MemStream>::adopt(new io::MemStream());
        mesh->save(static_cast<io::IMemStream&>(*out));
        bytes.assign(out->getData(), out->getData() + out->size());

        Sequence s(4242);
        const float extent = c_side * c_spacing;
        for (int i = 0; i < 10000; ++i) {
            Vec3 d(s.next(-1, 1), s.next(-1, 1), s.next(-1, 1));
            // A direction that cannot be normalized, such as a zero vector, becomes straight down,
            // which keeps the movement 1 unit long.
            if (d.normalize() != c_mathOk) d = Vec3(0, -1, 0);
            segments.push_back({{s.next(0, extent), s.next(2, 18), s.next(0, extent)}, d});
        }
    }

    RefPtr<SimpleCollisionMesh> mesh;
    BspTree tree;
    std::vector<uint8_t> bytes;
    std::vector<Segment> segments;
};

Scene& scene() {
    // Built on the first call, which each benchmark makes ahead of its timed loop, and kept until
    // the program ends.
    static Scene s;
    return s;
}

int collideThroughTree(Scene& w) {
    int hits = 0;
    // The identity transform leaves the mesh where it was built, in the same space as the
    // segments.
    const Mat4 at = Mat4::identity();
    for (const Segment& s : w.segments) {
        Vec3 n, c;
        float approach = 0, depth = 0, travel = 0;
        hits += w.mesh->collide(false, at, s.start, s.movement, n, c, approach, depth, travel, nullptr);
    }
    return hits;
}

// Every triangle against every segment, keeping the earliest crossing as the mesh does.
int collideEveryTriangle(Scene& w) {
    const CollisionVertex* v = w.mesh->getVertices();
    const auto at = [v](uint32_t i) { return Vec3(v[i].x, v[i].y, v[i].z); };
    const std::vector<BspFace>& faces = w.mesh->getTree().getFaces();
    int hits = 0;
    for (const Segment& s : w.segments) {
        const Vec3 end = add(s.start, s.movement);
        float best = 1e9f;
        bool hit = false;
        for (const BspFace& f : faces) {
            Vec3 point;
            float endPlane = 0, travel = 0;
            // travel is compared only once a crossing is reported, because && stops at a miss.
            if (segmentTriangleIntersect(at(f.vertex[0]), at(f.vertex[1]), at(f.vertex[2]), f.normal, s.start, end,
                                         point, endPlane, travel, false) &&
                travel < best) {
                best = travel;
                hit = true;
            }
        }
        // A segment counts once however many triangles it crosses, which keeps this total
        // comparable with that of collideThroughTree.
        hits += hit;
    }
    return hits;
}

void BM_SimpleMeshCollideThroughTree(benchmark::State& state) {
    Scene& w = scene();
    // The triangles a collision tests are the tree's candidates.
    std::vector<const BspFace*> found;
    // Counted outside the timed loop; found is emptied for each segment so that its size covers
    // that segment alone.
    size_t tested = 0;
    for (const Segment& s : w.segments) {
        found.clear();
        w.tree.query(found, s.start, add(s.start, s.movement));
        tested += found.size();
    }
    int hits = 0;
    for (auto _ : state) hits = collideThroughTree(w);
    // The last timed pass must reach the same total as the exhaustive search, or the program
    // aborts. Only the totals are compared, not the points or depths.
    if (hits != collideEveryTriangle(w)) std::abort();
    state.counters["hits"] = hits;
    state.counters["tests_per_segment"] = double(tested) / double(w.segments.size());
    state.counters["triangles"] = double(w.mesh->getFaceCount());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w.segments.size()));
}
BENCHMARK(BM_SimpleMeshCollideThroughTree)->Unit(benchmark::kMillisecond);

void BM_SimpleMeshCollideEveryTriangle(benchmark::State& state) {
    Scene& w = scene();
    int hits = 0;
    for (auto _ : state) hits = collideEveryTriangle(w);
    state.counters["hits"] = hits;
    state.counters["tests_per_segment"] = double(w.mesh->getFaceCount());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w.segments.size()));
}
BENCHMARK(BM_SimpleMeshCollideEveryTriangle)->Unit(benchmark::kMillisecond);

void BM_SimpleMeshLoad(benchmark::State& state) {
    Scene& w = scene();
    RefPtr<io::MemStream> in = RefPtr<io::MemStream>::adopt(new io::MemStream());
    in->write(w.bytes.data(), static_cast<uint32_t>(w.bytes.size()));
    for (auto _ : state) {
        // The stream is filled once and rewound before each load, since writing and reading both
        // move its position. Creating and destroying the mesh is part of the measured time.
        in->seek(io::SOBegin, 0);
        RefPtr<SimpleCollisionMesh> mesh = RefPtr<SimpleCollisionMesh>::adopt(new SimpleCollisionMesh());
        if (!mesh->load(static_cast<io::IMemStream&>(*in))) std::abort();
        benchmark::DoNotOptimize(mesh.get());
    }
    state.counters["stream_bytes"] = double(w.bytes.size());
    state.counters["tree_nodes"] = double(w.mesh->getTree().getNodeCount());
    state.counters["reference_total"] = double(w.mesh->getTree().getReferenceTotal());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(w.bytes.size()));
}
BENCHMARK(BM_SimpleMeshLoad)->Unit(benchmark::kMicrosecond);

void BM_SimpleMeshStreamMemcpy(benchmark::State& state) {
    Scene& w = scene();
    std::vector<uint8_t> copy(w.bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), w.bytes.data(), w.bytes.size());
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler treat the copied bytes as observed, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(w.bytes.size()));
}
BENCHMARK(BM_SimpleMeshStreamMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace collisionmeshbench
