// The spawn choice of a side once its tables have grown: 4 spawn groups of the side among 50 areas (the object of
// most influence found by a walk over them), one draw per choice with its pending spawn. "choice_ns" is the time
// of one `chooseSpawnGroup`, "allocs_per_choice" the heap allocations of one (none: the candidate and group
// tables keep their room, and the pending counts exist once each group was chosen).
//
// Still to come here: the whole strategic step (object pass, choice, distribution) with 64 bots against the bots'
// own decision pass.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "AI/AISettings.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/IAIEnvironment.h"
#include "AI/SAI.h"
#include "AllocationCount.h"
#include "Engine/Core/RandomGenerator.h"
#include "support/NullAIEnvironment.h"

namespace strategicstepbench {
namespace {

using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

constexpr int c_areas = 50;
constexpr int c_groups = 4;

// The side's groups at the first four areas' centres; every other question answers nothing.
class GroupsEnvironment final : public testsupport::NullAIEnvironment {
public:
    void getSpawnGroupsOfSide(int32_t side, std::vector<int32_t>& out) override {
        out.clear();
        if (side == 1)
            for (int32_t g = 1; g <= c_groups; ++g) out.push_back(g);
    }
    bool canSideSpawnAt(int32_t side, int32_t group) override { return side == 1 && group >= 1 && group <= c_groups; }
    Vec3 getSpawnGroupPosition(int32_t group) override { return Vec3(float(group - 1) * 100.0f + 10.0f, 0, 10.0f); }
};

void BM_ChooseSpawnGroup(benchmark::State& state) {
    const kesk::orn2::RandomGenerator keptRandom = kesk::orn2::globalRandom;
    IAIEnvironment* const keptEnvironment = aiEnvironment;
    AIStrategicObjectManager* const keptAreas = aiStrategicObjectManager;
    {
        AISettings settings;
        GroupsEnvironment environment;
        aiEnvironment = &environment;
        AIStrategicObjectManager areas;
        for (int i = 0; i < c_areas; ++i) {
            const float x = float(i) * 100.0f;
            areas.createArea("area" + std::to_string(i), Vec2(x, 0), Vec2(x + 10.0f, 10.0f), 1.0f + float(i % 7), "");
        }
        SAI sai(1, 32, 32, 0, 0, 4096, 4096);
        // Every group chosen once: its pending count exists from then on.
        for (int i = 0; i < 64; ++i) sai.chooseSpawnGroup();
        uint64_t choices = 0, allocations = 0;
        int64_t sink = 0;
        std::chrono::nanoseconds spent{0};
        for (auto _ : state) {
            const uint64_t before = processAllocationCount();
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < 100; ++i) sink += sai.chooseSpawnGroup();
            spent += std::chrono::steady_clock::now() - start;
            allocations += processAllocationCount() - before;
            choices += 100;
        }
        benchmark::DoNotOptimize(sink);
        state.counters["choice_ns"] = double(spent.count()) / double(choices ? choices : 1);
        state.counters["allocs_per_choice"] = double(allocations) / double(choices ? choices : 1);
        if (allocations != 0) state.SkipWithError("the spawn choice allocates once its tables have grown");
    }
    aiEnvironment = keptEnvironment;
    aiStrategicObjectManager = keptAreas;
    kesk::orn2::globalRandom = keptRandom;
}
BENCHMARK(BM_ChooseSpawnGroup);

}  // namespace
}  // namespace strategicstepbench
