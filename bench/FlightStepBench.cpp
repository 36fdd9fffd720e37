// One flight act step of 32 bots, each flying its aircraft towards a far point through the plane move entry (the
// end condition, the flight law and the clearance probe of eleven terrain samples along the next 100), on a
// 1024-sample hill terrain, against a bare loop that reads the same terrain heights at the same points; the two
// are timed in alternating batches of one run. "step_ns" and "bare_ns" are the time per bot, "ratio" the one over
// the other, "allocs_per_step" the heap allocations of a step (none).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIPlanInterpreter/EntryPlane.h"
#include "AllocationCount.h"
#include "Engine/Geom/TerrainHolder.h"
#include "bench/HillsTerrain.h"
#include "support/AircraftWorld.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"

namespace flightstepbench {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

constexpr int c_bots = 32;
constexpr int c_probeSamples = 11;
constexpr float c_speed = 40.0f;

benchhills::TerrainWorld& terrain() {
    static benchhills::TerrainWorld w;
    return w;
}

void BM_FlightStep(benchmark::State& state) {
    benchhills::TerrainWorld& hills = terrain();
    const benchhills::TerrainWorld::Use use(hills);
    testsupport::AircraftWorld a;
    kesk::orn2::geom::ITerrain* ground = hills.ground.get();
    const vdtest::RestoreGlobal<kesk::orn2::geom::ITerrain*> keepTerrain{kesk::orn2::geom::terrain, ground};

    struct Flyer {
        std::unique_ptr<testsupport::PlanBot> bot;
        std::unique_ptr<BAPAMoveTo3d> move;
        Vec3 at;
    };
    std::vector<Flyer> flyers;
    for (int i = 0; i < c_bots; ++i) {
        const Vec3 at(200.0f + 100.0f * float(i % 8), 3000.0f, 200.0f + 100.0f * float(i / 8));
        testsupport::GroundBody& plane = a.g.body("planeAI", at, 1.0f);
        plane.setVelocity(Vec3(0.0f, 0.0f, c_speed));
        Flyer flyer{std::make_unique<testsupport::PlanBot>(), nullptr, at};
        flyer.bot->handle = a.g.handle(plane);
        flyer.bot->airborne = true;
        flyer.move = std::make_unique<BAPAMoveTo3d>(flyer.bot.get(), Vec3(at.x + 2000.0f, 3000.0f, at.z + 1500.0f),
                                                   60.0f, 40.0f, new BAPConFalse, 0, 0, 100.0f, -1);
        flyers.push_back(std::move(flyer));
    }
    EntryPlaneMoveTo entry;
    const auto step = [&] {
        for (Flyer& f : flyers) {
            bool ok = true, finished = false;
            entry.execute(f.move.get(), f.bot.get(), &ok, &finished);
            benchmark::DoNotOptimize(ok);
        }
    };
    step();
    for (const Flyer& f : flyers)
        if (f.bot->value(kesk::orn2::io::c_PIThrottle) != 1.0f) {
            state.SkipWithError("a bot was not flown");
            return;
        }
    volatile float sink = 0.0f;
    double stepSeconds = 0.0, bareSeconds = 0.0;
    uint64_t steps = 0, allocations = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const uint64_t before = processAllocationCount();
        const Clock::time_point t0 = Clock::now();
        step();
        const Clock::time_point t1 = Clock::now();
        allocations += processAllocationCount() - before;
        // The probe's points: the position and each tenth of the 100 ahead along the flight.
        for (const Flyer& f : flyers)
            for (int i = 0; i < c_probeSamples; ++i)
                sink = sink + ground->getHeight(f.at.x, f.at.z + 10.0f * float(i));
        const Clock::time_point t2 = Clock::now();
        stepSeconds += std::chrono::duration<double>(t1 - t0).count();
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
        steps += c_bots;
    }
    state.counters["step_ns"] = stepSeconds / double(steps) * 1e9;
    state.counters["bare_ns"] = bareSeconds / double(steps) * 1e9;
    state.counters["ratio"] = stepSeconds / bareSeconds;
    state.counters["allocs_per_step"] = double(allocations) / double(steps);
    if (allocations > 0) state.SkipWithError("a flight step allocated");
}
BENCHMARK(BM_FlightStep);

}  // namespace
}  // namespace flightstepbench
