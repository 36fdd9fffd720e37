// What a take-cover decision costs.
// BM_InformationGridQuery: one query of radius 75 of side 1's grid of non-unit informations, with a predicate
// that resolves and accepts each entry, among 5,000 crates spread over the sample AI level's 1,024 × 1,024 (cells
// of 32); the centre walks the map. BM_InformationScanQuery: the same query answered by walking every living AI
// object, as the environment's radius query did before the grids. "found" is the handles per query.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "AI/AISettings.h"
#include "AI/IAIInformationGrid.h"
#include "AI/Information.h"
#include "AI/VDEnvironment.h"
#include "support/AIWorld.h"
#include "support/RestoreGlobal.h"

namespace takecoverbench {
namespace {

using kesk::orn2::Vec3;
using kesk::vd::ai::AIObjectPlugInType;
using kesk::vd::ai::Information;

constexpr int c_informations = 5000;
constexpr float c_radius = 75.0f;

class AcceptAll final : public kesk::vd::ai::IAIInformationGridPredicate {
public:
    bool accept(Information&) override { return true; }
};

// 5,000 crates of side 2 over the sample AI level's ground plane.
struct Crates {
    Crates() {
        settings.setNSides(2);
        settings.setWorldMapSize(1024, 1024);
        world.kind("crate", {AIObjectPlugInType::Physical});
        std::mt19937 random(5000);
        std::uniform_real_distribution<float> along(0.0f, 1024.0f);
        for (int i = 0; i < c_informations; ++i) world.place("crate", Vec3(along(random), 12.0f, along(random)), 2);
        world.world.objects->updateCullers();
        for (int i = 0; i < 64; ++i) centres.push_back(Vec3(along(random), 0.0f, along(random)));
    }

    vdtest::RestoreGlobal<kesk::vd::ai::IAISettings*> keepSettings{kesk::vd::ai::aiSettings};
    vdtest::RestoreGlobal<kesk::vd::ai::IAISettingsModifier*> keepModifier{kesk::vd::ai::aiSettingsModifier};
    kesk::vd::ai::AISettings settings;
    testsupport::AIWorld world;
    std::vector<Vec3> centres;
};

template <typename Query>
void runQueries(benchmark::State& state, const Query& query) {
    Crates crates;
    AcceptAll all;
    std::vector<uint32_t> out;
    out.reserve(c_informations);
    size_t next = 0, found = 0, queries = 0;
    for (auto _ : state) {
        const Vec3& at = crates.centres[next++ % crates.centres.size()];
        out.clear();
        query(out, at, all);
        benchmark::DoNotOptimize(out.data());
        found += out.size();
        ++queries;
    }
    state.counters["found"] = queries ? double(found) / double(queries) : 0.0;
}

void BM_InformationGridQuery(benchmark::State& state) {
    runQueries(state, [](std::vector<uint32_t>& out, const Vec3& at, AcceptAll& all) {
        kesk::vd::ai::vdEnvironment->getInformationGrid(1, false)->collect(at.x, at.z, c_radius, out, &all);
    });
}
BENCHMARK(BM_InformationGridQuery);

void BM_InformationScanQuery(benchmark::State& state) {
    runQueries(state, [](std::vector<uint32_t>& out, const Vec3& at, AcceptAll& all) {
        kesk::vd::ai::vdEnvironment->collectInformationInRadius(out, at, c_radius, 1, all);
    });
}
BENCHMARK(BM_InformationScanQuery);

}  // namespace
}  // namespace takecoverbench
