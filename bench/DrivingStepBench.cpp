// One driving act step of 64 tank bots through the tank's move entry (its record, the ground steering towards a
// point ahead, and the drive law with its reads of 42 terrain normals along the paths of both tracks), against a
// bare loop of the same 42 normal reads per bot on the same rolling terrain, the two timed in alternating batches
// of one run. "step_ns" and "bare_ns" are the time per bot, "ratio" the one over the other, "allocs_per_step" the
// heap allocations one bot's step made.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIPlanInterpreter/EntryGround.h"
#include "AI/AITemplatePlugIn.h"
#include "AllocationCount.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "support/GroundMoveWorld.h"
#include "support/MoveLeg.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"
#include "support/TestTerrain.h"

namespace drivingstepbench {
namespace {

using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
namespace io = kesk::orn2::io;

constexpr int c_bots = 64;
// Both tracks' paths of 20 ahead, read at 21 points each.
constexpr int c_normalsPerStep = 42;

// Gentle waves across the ground, so the law's bends are not all zero.
struct RollingTerrain final : testsupport::TestTerrain {
    Vec3& getNormal(float x, float z, Vec3& out) override {
        const float sx = 0.2f * std::sin(0.1f * x), sz = 0.2f * std::cos(0.07f * z);
        const float inv = 1.0f / std::sqrt(1.0f + sx * sx + sz * sz);
        out = Vec3(sx * inv, inv, sz * inv);
        return out;
    }
};

struct DrivingBot {
    testsupport::PlanBot bot;
    testsupport::MoveLeg<BAPAMoveTo> move;
};

void BM_DrivingStep(benchmark::State& state) {
    RollingTerrain ground;
    vdtest::RestoreGlobal<kesk::orn2::geom::ITerrain*> keepTerrain{kesk::orn2::geom::terrain, &ground};
    testsupport::GroundMoveWorld g;
    AITemplate& kind = g.kind("tankAI", false);
    auto mobile = std::make_shared<AITemplateMobile>();
    mobile->m_vehicleNumber = testsupport::GroundMoveWorld::c_walker;
    mobile->m_maxSpeed = 10.0f;
    kind.addPlugIn(mobile);
    auto controls = std::make_shared<AITemplateControlInfo>();
    controls->m_driveTurnControl.id = io::c_PIYaw;
    controls->m_driveThrottleControl.id = io::c_PIThrottle;
    kind.addPlugIn(controls);

    std::vector<std::unique_ptr<DrivingBot>> bots;
    for (int i = 0; i < c_bots; ++i) {
        const float x = 20.5f + 3.0f * float(i % 16), z = 20.5f + 40.0f * float(i / 16);
        testsupport::GroundBody& tank = g.body("tankAI", Vec3(x, 0.0f, z), 1.0f);
        tank.setVelocity(Vec3(0.0f, 0.0f, 5.0f));
        auto made = std::make_unique<DrivingBot>();
        made->bot.handle = g.handle(tank);
        made->move.ends(new BAPConFalse, 10.0f);
        made->move.s.waypoint = Vec2(x + 1.0f, z + 30.0f);  // ahead, within the fine limit
        bots.push_back(std::move(made));
    }
    EntryTankMoveTo entry;
    const auto step = [&](DrivingBot& b) {
        bool ok = true, finished = false;
        entry.execute(&b.move, &b.bot, &ok, &finished);
        return ok && !finished;
    };
    for (auto& b : bots) {
        if (!step(*b) || b->bot.value(io::c_PIThrottle) == 0.0f) {
            state.SkipWithError("a bot did not drive");
            return;
        }
    }
    volatile float sink = 0.0f;
    double stepSeconds = 0.0, bareSeconds = 0.0;
    uint64_t steps = 0, allocations = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const uint64_t before = processAllocationCount();
        const Clock::time_point a = Clock::now();
        for (auto& b : bots) step(*b);
        const Clock::time_point bTime = Clock::now();
        allocations += processAllocationCount() - before;
        for (int i = 0; i < c_bots; ++i) {
            const float x = 20.5f + 3.0f * float(i % 16), z = 20.5f + 40.0f * float(i / 16);
            Vec3 normal;
            for (int n = 0; n < c_normalsPerStep; ++n) {
                kesk::orn2::geom::terrain->getNormal(x + float(n & 1), z + float(n), normal);
                sink = sink + normal.y;
            }
        }
        const Clock::time_point c = Clock::now();
        stepSeconds += std::chrono::duration<double>(bTime - a).count();
        bareSeconds += std::chrono::duration<double>(c - bTime).count();
        steps += c_bots;
    }
    state.counters["step_ns"] = stepSeconds / double(steps) * 1e9;
    state.counters["bare_ns"] = bareSeconds / double(steps) * 1e9;
    state.counters["ratio"] = stepSeconds / bareSeconds;
    state.counters["allocs_per_step"] = double(allocations) / double(steps);
    if (allocations > 0) state.SkipWithError("a driving step allocated");
}
BENCHMARK(BM_DrivingStep);

}  // namespace
}  // namespace drivingstepbench
