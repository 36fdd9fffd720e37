// The shared ground steering's cost per call, for a vehicle in its wide turn (one free-area query and one free
// distance past 20 obstacle circles beside its way ahead, as every driving bot runs it each act step), against a
// bare loop of the same 20 segment-to-circle tests on plain numbers, the two timed in alternating batches of one
// run. Range 0: the vehicle stays in its cell, whose free area the path-finding service keeps; range 1: it stands
// in another cell at every call (a new free area each time, as for several bots steering in turn). "steer_ns" and
// "bare_ns" are the time per call, "ratio" the one over the other, "allocs_per_call" the heap allocations a
// steering call made.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIPlanInterpreter/GroundSteering.h"
#include "AllocationCount.h"
#include "support/GroundMoveWorld.h"
#include "support/PlanBot.h"

namespace groundsteeringbench {
namespace {

using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

constexpr int c_obstacles = 20;
constexpr int c_batch = 256;

struct Circle {
    float x, z, r;
};

// The nearest entry into a circle along the unit direction, as the steering measures it.
float bareFreeDistance(const Circle* circles, int count, float x, float z, float ux, float uz, float length) {
    float best = length;
    for (int i = 0; i < count; ++i) {
        const float dx = x - circles[i].x, dz = z - circles[i].z;
        const float b = 2.0f * (dx * ux + dz * uz);
        const float disc = b * b - 4.0f * (dx * dx + dz * dz - circles[i].r * circles[i].r);
        if (!(disc > 0.0f)) continue;
        const float q = std::sqrt(disc);
        const float t0 = (-b - q) * 0.5f;
        if ((q - b) * 0.5f > 0.0f && t0 >= 0.0f && t0 < best) best = t0;
    }
    return best;
}

void BM_GroundSteering(benchmark::State& state) {
    testsupport::GroundMoveWorld g;
    g.kind("tankAI", true, testsupport::GroundMoveWorld::c_walker, 10.0f);
    testsupport::GroundBody& tank = g.body("tankAI", Vec3(100.5f, 0.0f, 100.5f), 1.5f);
    tank.setVelocity(Vec3(0.0f, 0.0f, 2.0f));
    testsupport::PlanBot bot;
    bot.handle = g.handle(tank);
    std::vector<Circle> circles;
    g.kind("rockAI", false);
    for (int i = 0; i < c_obstacles; ++i) {
        // Beside the way ahead, on both sides: each is tested, none is met.
        const Circle c{100.5f + (i % 2 ? 4.0f : -4.0f), 102.0f + 2.0f * float(i), 1.0f};
        circles.push_back(c);
        bot.obstacles.push_back(g.handle(g.body("rockAI", Vec3(c.x, 0.0f, c.z), c.r, 0)));
    }
    BAPAMoveToDirect move(&bot, Vec3(), 1.0f, 1.0f, new BAPConFalse, 0, 0, -1, false);
    Information* vehicle = g.info(tank);
    Vec2 behind(0.2f, -0.98f);
    behind.normalize();
    float drive = 0.0f, heading = 0.0f, motion = 0.0f;
    const bool newCell = state.range(0) != 0;
    int call = 0;
    const auto steer = [&] {
        if (newCell) tank.setPosition(Vec3((++call & 1) ? 101.5f : 100.5f, 0.0f, 100.5f));
        move.setSteeringMode(9);
        steerGround(&bot, vehicle, &behind, &move, &drive, &heading, &motion);
    };
    steer();
    if (move.getSteeringMode() != 9 || drive != 1.0f) {
        state.SkipWithError("the vehicle did not keep its wide turn");
        return;
    }
    volatile float sink = 0.0f;
    double steerSeconds = 0.0, bareSeconds = 0.0;
    uint64_t calls = 0, allocations = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const uint64_t before = processAllocationCount();
        const Clock::time_point a = Clock::now();
        for (int i = 0; i < c_batch; ++i) steer();
        const Clock::time_point b = Clock::now();
        allocations += processAllocationCount() - before;
        for (int i = 0; i < c_batch; ++i)
            sink = sink + bareFreeDistance(circles.data(), c_obstacles, 100.5f, 100.5f, 0.0f, 1.0f, 40.0f);
        const Clock::time_point c = Clock::now();
        steerSeconds += std::chrono::duration<double>(b - a).count();
        bareSeconds += std::chrono::duration<double>(c - b).count();
        calls += c_batch;
    }
    benchmark::DoNotOptimize(drive);
    state.counters["steer_ns"] = steerSeconds / double(calls) * 1e9;
    state.counters["bare_ns"] = bareSeconds / double(calls) * 1e9;
    state.counters["ratio"] = steerSeconds / bareSeconds;
    state.counters["allocs_per_call"] = double(allocations) / double(calls);
    if (allocations > 0) state.SkipWithError("a steering call allocated");
}
BENCHMARK(BM_GroundSteering)->Arg(0)->Arg(1);

}  // namespace
}  // namespace groundsteeringbench
