/*
 * Times two pairs of rival methods on equal input: two segment-against-triangle tests over the
 * same 10,000 triangles, and a look-up of names through the geometry template manager against one
 * in a hash map. Each benchmark builds its input before its timed loop, from a fixed seed or plain
 * arithmetic, so both sides of a pair work on identical data. Inside the loop the results are
 * added up and handed to the benchmark library, which keeps the optimiser from dropping the calls.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/Core/IModule.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Geom/Collision/CollisionPrimitives.h"
#include "Engine/Geom/GeometryTemplateManager.h"
#include "bench/BenchSequence.h"

namespace geometrybench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;
using benchsequence::Sequence;

constexpr size_t c_triangles = 10000;

struct TriangleCase {
    Vec3 a, b, c, n, start, end;
};

// Triangles of about a metre near the ground, their normals facing every way, and one downward segment per
// triangle through its box: about half of the segments hit.
std::vector<TriangleCase> triangles() {
    // The constant seed makes every call return the same triangles, which the comparison of the
    // two tests rests on. Adding or reordering a draw below changes all the cases after it.
    Sequence r(12345);
    std::vector<TriangleCase> out;
    out.reserve(c_triangles);
    for (size_t i = 0; i < c_triangles; ++i) {
        TriangleCase t;
        t.a = Vec3(r.next(0, 1), r.next(-0.3f, 0.3f), r.next(0, 1));
        t.b = Vec3(t.a.x + r.next(0.2f, 1), r.next(-0.3f, 0.3f), t.a.z + r.next(-0.5f, 0.5f));
        t.c = Vec3(t.a.x + r.next(-0.5f, 0.5f), r.next(-0.3f, 0.3f), t.a.z + r.next(0.2f, 1));
        const Vec3 e1(t.b.x - t.a.x, t.b.y - t.a.y, t.b.z - t.a.z);
        const Vec3 e2(t.c.x - t.a.x, t.c.y - t.a.y, t.c.z - t.a.z);
        // The order e2, e1 turns the normal of a flat case upwards: e1 = (1, 0, 0) and e2 = (0, 0,
        // 1) give (0, 1, 0).
        t.n = cross(e2, e1);
        t.n.normalize();
        t.start = Vec3(t.a.x + r.next(-0.2f, 1), 2.0f, t.a.z + r.next(-0.2f, 1));
        // The corners lie between -0.3 and 0.3 in height, so going from 2 to -2 takes the segment
        // through that whole band.
        t.end = Vec3(t.start.x + r.next(-0.2f, 0.2f), -2.0f, t.start.z + r.next(-0.2f, 0.2f));
        out.push_back(t);
    }
    return out;
}

// The edge test in two coordinates against the barycentric ray test on the same triangles and movements.
void BM_SegmentTriangleIntersect(benchmark::State& state) {
    const std::vector<TriangleCase> cases = triangles();
    for (auto _ : state) {
        int hits = 0;
        for (const TriangleCase& t : cases) {
            Vec3 hit;
            float endPlane, travel;
            // The normal comes ready-made from the case, so its cost is not part of this timing.
            hits += segmentTriangleIntersect(t.a, t.b, t.c, t.n, t.start, t.end, hit, endPlane, travel, false);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(c_triangles));
}
BENCHMARK(BM_SegmentTriangleIntersect);

void BM_RayTriangleIntersect(benchmark::State& state) {
    const std::vector<TriangleCase> cases = triangles();
    for (auto _ : state) {
        int hits = 0;
        for (const TriangleCase& t : cases) {
            // The second element is the movement itself, not normalised, so it keeps the segment's
            // length. Building the pair is inside the timed loop and counts towards this test.
            const Vec3 ray[2] = {t.start, Vec3(t.end.x - t.start.x, t.end.y - t.start.y, t.end.z - t.start.z)};
            float at, u, v;
            hits += rayTriangleIntersect(t.a, t.b, t.c, ray, at, u, v);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(c_triangles));
}
BENCHMARK(BM_RayTriangleIntersect);

constexpr size_t c_names = 2000;
constexpr size_t c_lookups = 10000;

class BenchTemplate final : public IGeometryTemplate {
    VD_IMPLEMENT_REFCOUNT

public:
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IPersist || iid == IID_IGeometryTemplate
                   ? interfaceOf<IGeometryTemplate>(this)
                   : nullptr;
    }
    uint32_t getClassId() override { return 0; }
    void setName(const std::string& name) override { m_name = name; }
    const std::string& getName() const override { return m_name; }
    IGeometry* createGeometry() override { return nullptr; }

private:
    // Being private, it rules out a template on the stack or a delete from outside; holders let go
    // through release().
    ~BenchTemplate() override = default;
    std::string m_name;
};

// Names as level scripts write them, and the look-ups in another letter case, as object templates name them.
std::vector<std::string> templateNames() {
    std::vector<std::string> names;
    // 7919 shares no factor with 100000, so the 2,000 numbers are all different, and they come out
    // of order: 12 gives 95028, 13 gives 2947.
    for (size_t i = 0; i < c_names; ++i) names.push_back("Level_Bunker_" + std::to_string(i * 7919 % 100000));
    return names;
}

std::vector<std::string> lookups(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    // A step of 7 shares no factor with 2,000, so the look-ups jump about the list yet ask for
    // each name five times.
    for (size_t i = 0; i < c_lookups; ++i) out.push_back(toLowerCase(names[i * 7 % c_names]));
    return out;
}

void BM_GetTemplate(benchmark::State& state) {
    auto* manager = static_cast<IGeometryTemplateManager*>(
        createObject<GeometryTemplateManager>(IID_IGeometryTemplateManager, 0));
    const std::vector<std::string> names = templateNames();
    for (const std::string& name : names) {
        auto* t = new BenchTemplate();
        manager->addTemplate(t, name);
        // The loop gives up its own reference once the template is added, so t must not be used
        // after this.
        t->release();
    }
    const std::vector<std::string> asked = lookups(names);
    for (auto _ : state) {
        size_t found = 0;
        for (const std::string& name : asked) found += manager->getTemplate(name) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(c_lookups));
    manager->release();
}
BENCHMARK(BM_GetTemplate);

// The alternative: a hash map of lower-cased names, each look-up lower-casing its word first.
void BM_LowerCaseHashMapLookup(benchmark::State& state) {
    std::unordered_map<std::string, int> map;
    const std::vector<std::string> names = templateNames();
    for (size_t i = 0; i < names.size(); ++i) map.emplace(toLowerCase(names[i]), int(i));
    const std::vector<std::string> asked = lookups(names);
    for (auto _ : state) {
        size_t found = 0;
        // The words are lower case already; converting them again charges each look-up with the
        // work that a name in unknown case would need.
        for (const std::string& name : asked) found += map.count(toLowerCase(name));
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(c_lookups));
}
BENCHMARK(BM_LowerCaseHashMapLookup);

}  // namespace
}  // namespace geometrybench
