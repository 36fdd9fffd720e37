// One infantry act step of 64 soldier bots: the interpreter hands each bot's move to the soldier's move entry,
// which reads its record, takes its waypoint ahead and walks by the infantry control (the view's mouse law and the
// throttle), against a bare loop of the same 64 shared ground-steering calls towards the same points, the two timed
// in alternating batches of one run. "step_ns" and "bare_ns" are the time per bot, "ratio" the one over the other,
// "allocs_per_step" the heap allocations one bot's step made.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPMoveSupport.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/AIPlanInterpreter/EntryInfantery.h"
#include "AI/AIPlanInterpreter/GroundSteering.h"
#include "AI/AITemplatePlugIn.h"
#include "AllocationCount.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "support/GroundMoveWorld.h"
#include "support/MoveLeg.h"
#include "support/PlanBot.h"
#include "support/SoldierControls.h"

namespace infantrystepbench {
namespace {

using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
namespace io = kesk::orn2::io;

constexpr int c_bots = 64;

struct WalkingBot {
    testsupport::PlanBot bot;
    testsupport::MoveLeg<BAPAMoveTo> move;
    // The bare loop's own statement, so that its steering memory does not reach the step's.
    testsupport::MoveLeg<BAPAMoveTo> steered;
    Vec2 at;
};

void BM_InfantryStep(benchmark::State& state) {
    testsupport::GroundMoveWorld g;
    AITemplate& kind = g.kind("soldierAI", true);
    static_cast<AITemplateMobile&>(*kind.getPlugIn(AIObjectPlugInType::Mobile)).m_maxSpeed = 5.0f;
    auto controls = testsupport::mouseLookControls(4.0f);
    kind.addPlugIn(controls);

    std::vector<std::unique_ptr<WalkingBot>> bots;
    for (int i = 0; i < c_bots; ++i) {
        const float x = 20.5f + 3.0f * float(i % 16), z = 20.5f + 40.0f * float(i / 16);
        testsupport::GroundBody& soldier = g.body("soldierAI", Vec3(x, 0.0f, z));
        soldier.setVelocity(Vec3(0.0f, 0.0f, 3.0f));
        auto made = std::make_unique<WalkingBot>();
        made->bot.handle = g.handle(soldier);
        made->move.ends(new BAPConFalse, 5.0f);
        made->move.s.waypoint = Vec2(x + 2.0f, z + 30.0f);  // ahead, within the walking cone
        made->steered.ends(new BAPConFalse, 5.0f);
        made->steered.s.waypoint = made->move.s.waypoint;
        made->at = Vec2(x, z);
        bots.push_back(std::move(made));
    }
    EntryInfanteryMoveTo entry;
    BAPInterpreter interpreter;
    interpreter.addEntry(&entry);
    const auto step = [&](WalkingBot& b) {
        bool ok = true, finished = false;
        interpreter.execute(&b.move, &b.bot, &ok, &finished);
        return ok && !finished;
    };
    for (auto& b : bots) {
        if (!step(*b) || b->bot.value(io::c_PIThrottle) != 1.0f) {
            state.SkipWithError("a bot did not walk");
            return;
        }
    }
    volatile float sink = 0.0f;
    double stepSeconds = 0.0, bareSeconds = 0.0;
    uint64_t steps = 0, allocations = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        // The test bot records each pose asked of it; kept at its capacity, the record allocates nothing.
        for (auto& b : bots) b->bot.poses.clear();
        const uint64_t before = processAllocationCount();
        const Clock::time_point a = Clock::now();
        for (auto& b : bots) step(*b);
        const Clock::time_point bTime = Clock::now();
        allocations += processAllocationCount() - before;
        for (auto& b : bots) {
            Information* info = bapmove::resolve(b->bot.handle);
            Vec2 direction(b->move.s.waypoint.x - b->at.x, b->move.s.waypoint.y - b->at.y);
            direction.normalize();
            float drive = 0.0f, heading = 0.0f, motion = 0.0f;
            steerGround(&b->bot, info, &direction, &b->steered, &drive, &heading, &motion);
            sink = sink + heading;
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
    if (allocations > 0) state.SkipWithError("an infantry step allocated");
}
BENCHMARK(BM_InfantryStep);

}  // namespace
}  // namespace infantrystepbench
