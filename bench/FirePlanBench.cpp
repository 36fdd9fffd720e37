// The fire plans' trees from warm pools. BM_FirePlanBuild/0: a soldier's whole plan for a choice that closes in
// toward a firing position and fires three rounds (the decision, its rebuild and the tree); /1: a gunner's fire
// tree for a target in sight. Each build is interleaved in batches with the same builder's call for a bot whose
// plan is kept, in the same run: "build_ns" and "kept_ns" per call, their "ratio", and "heap_calls" per build (the
// soldier's shot counter's evaluate statement alone comes from the heap).
// BM_GuidedPlanBuild: a guided launcher's tree rebuilt from warm pools, /0 firing at a target in range, /1 driving
// closer to one beyond it: "build_ns" and "heap_calls" per build (-1 where the build cannot count them).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "MallocCount.h"
#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPFire2d.h"
#include "AI/BBPFire2dDriver.h"
#include "AI/BBPFireInfantery.h"
#include "AI/BBPFireGuided.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/PathFinding/AIPathfinding.h"
#include "AI/PathFinding/CellMap.h"
#include "AI/PathFinding/PathServiceWorld.h"
#include "AI/PathFinding/Vehicle.h"
#include "Engine/Core/Vec2.h"
#include "RiflemanScene.h"
#include "support/AIWorld.h"
#include "support/NeutralWeapon.h"
#include "support/PlanBot.h"
#include "support/SoldierControls.h"

namespace fireplanbench {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

void BM_FirePlanBuild(benchmark::State& state) {
    constexpr int c_batch = 64;
    using Clock = std::chrono::steady_clock;
    const bool gunner = state.range(0) == 1;
    benchfire::RiflemanScene scene("shooter", 5.0f, true);
    testsupport::PlanBot& bot = scene.bot;
    const uint32_t target = scene.target;

    BBPFireInfantery soldiers(0);
    BBPFire2d gunners(0);
    PlanGenerator& builder = gunner ? static_cast<PlanGenerator&>(gunners) : soldiers;
    auto hand = [&] {
        if (gunner)
            gunners.setTarget(&bot, target, 0, false, false, false);
        else
            soldiers.setTarget(&bot, target, 0, false, false);
    };
    // The soldier's first decision fixes its choice; a build then stands for each rebuild of it.
    hand();
    BAPStatement* kept = builder.generatePlan(&bot);
    if (!kept) {
        state.SkipWithError("no plan was built");
        return;
    }
    bot.plan = kept;
    bot.running = true;
    InfanteryFireChoice choice = *soldiers.getChoice(&bot);

    double build = 0.0, keep = 0.0;
    uint64_t builds = 0, heapCalls = 0;
    bool same = true;
    for (auto _ : state) {
        const bool counting = startCountingAllocations();
        const auto start = Clock::now();
        for (int i = 0; i < c_batch; ++i) {
            BAPStatement* made = nullptr;
            if (gunner) {
                bot.running = false;
                made = builder.generatePlan(&bot);
                bot.running = true;
            } else {
                *soldiers.getChoice(&bot) = choice;
                made = soldiers.buildPlan(&bot, false);
            }
            bot.plan = made;
            benchmark::DoNotOptimize(made);
        }
        const auto middle = Clock::now();
        g_countAllocations = false;
        if (counting) heapCalls += g_allocations;
        kept = bot.plan;
        if (!gunner) *soldiers.getChoice(&bot) = choice;
        for (int i = 0; i < c_batch; ++i) {
            BAPStatement* handed = builder.generatePlan(&bot);
            same = same && handed == kept;
            benchmark::DoNotOptimize(handed);
        }
        const auto end = Clock::now();
        build += std::chrono::duration<double, std::nano>(middle - start).count();
        keep += std::chrono::duration<double, std::nano>(end - middle).count();
        builds += c_batch;
    }
    if (!same) state.SkipWithError("the kept plan was not handed back");
    state.counters["build_ns"] = build / double(builds);
    state.counters["kept_ns"] = keep / double(builds);
    state.counters["ratio"] = keep > 0.0 ? build / keep : 0.0;
    state.counters["heap_calls"] = double(heapCalls) / double(builds);
}
BENCHMARK(BM_FirePlanBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The driver's back-off search at its worst: a truck 10 m from a target of a gun of minimum range 10 finds no free
// line and tries all 13 (0, +15, -15, ... +90, -90 degrees, 25 m from the target), keeping its own ground point.
// /0: boxed in by its eight neighbour cells, each line ends at its first step (the search's own cost); /1: between
// two walls 3 m behind and 2 m ahead of it, the lines walk 5 to 20 cells before they meet one. Interleaved in
// batches with 13 bare validity tests of the same 13 candidate points in the same run: "search_ns" and "bare_ns"
// per search, their "ratio", and the "lines" tried per search.
void BM_DriverBackOffSearch(benchmark::State& state) {
    constexpr int c_batch = 64;
    constexpr int c_lines = 13;
    using Clock = std::chrono::steady_clock;
    using kesk::orn2::Vec2;
    mapbuildfakes::PathServiceWorld surroundings;
    AIPathfinding service;
    if (!service.addSearchMap("land", false, 1.0f, 30.0f, 0.0f, 1.0f, 3.0f, false, 0, 2)) {
        state.SkipWithError("no path map");
        return;
    }
    service.addSearchType("truck", 0, 0);
    CellMap* map = service.getVehicleTask(0)->getLevelMap(0);
    const auto block = [map](int32_t x, int32_t z) {
        map->makeTilesPrivate(MapPos{x, 0, z}, MapPos{x, 0, z});
        map->setValue(MapPos{x, 0, z}, 1);
    };
    if (state.range(0) == 0) {
        for (int32_t x = 99; x <= 101; ++x)
            for (int32_t z = 99; z <= 101; ++z)
                if (x != 100 || z != 100) block(x, z);
    } else {
        for (int32_t z = 60; z <= 140; ++z) block(97, z), block(102, z);
    }
    const Vec3 bot(100, 0, 100), target(110, 0, 100);
    Vec2 candidates[c_lines];
    float angle = 0.0f;
    for (Vec2& candidate : candidates) {
        const float c = std::cos(angle), s = std::sin(angle);
        candidate = Vec2(target.x - 25.0f * c, target.z - 25.0f * s);
        angle = -angle;
        if (angle >= 0.0f) angle += 0.2617994f;
    }

    double search = 0.0, bare = 0.0;
    uint64_t searches = 0, lines = 0, valid = 0;
    Vec3 point;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < c_batch; ++i) {
            lines += uint64_t(BBPFire2dDriver::backOffPoint(bot, target, 0, 10.0f, point));
            benchmark::DoNotOptimize(point);
        }
        const auto middle = Clock::now();
        for (int i = 0; i < c_batch; ++i) {
            for (const Vec2& candidate : candidates) valid += service.isPositionValid(0, candidate) ? 1 : 0;
            benchmark::DoNotOptimize(valid);
        }
        const auto end = Clock::now();
        search += std::chrono::duration<double, std::nano>(middle - start).count();
        bare += std::chrono::duration<double, std::nano>(end - middle).count();
        searches += c_batch;
    }
    if (point.x != bot.x || point.z != bot.z) state.SkipWithError("the walled-in truck did not keep its place");
    state.counters["search_ns"] = search / double(searches);
    state.counters["bare_ns"] = bare / double(searches);
    state.counters["ratio"] = bare > 0.0 ? search / bare : 0.0;
    state.counters["lines"] = double(lines) / double(searches);
}
BENCHMARK(BM_DriverBackOffSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
void BM_GuidedPlanBuild(benchmark::State& state) {
    constexpr int c_batch = 64;
    using Clock = std::chrono::steady_clock;
    testsupport::AIWorld world;
    AISettings settings;
    settings.setMaxNBots(1);
    AITemplate& kind = world.kind("launcher", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile,
                                               AIObjectPlugInType::Armament});
    kind.addPlugIn(testsupport::numberedControls());
    static_cast<AITemplateMobile*>(kind.getPlugIn(AIObjectPlugInType::Mobile))->m_maxSpeed = 10.0f;
    world.kind("crate", {AIObjectPlugInType::Physical});
    AIObject* own = testsupport::AIWorld::ai(world.place("launcher", Vec3(0, 0, 0), 1));
    const float distance = state.range(0) == 0 ? 200.0f : 600.0f;
    AIObject* crate = testsupport::AIWorld::ai(world.place("crate", Vec3(0, 0, distance), 2));
    const uint32_t target = crate->getInformationHandle(1);
    testsupport::NeutralWeapon launcher;
    launcher.weaponTemplate.m_maxRange = 400.0f;
    launcher.weaponTemplate.m_weaponActivate.id = 20;
    launcher.weaponTemplate.m_weaponFire.id = 8;
    launcher.weaponTemplate.setStrength(CSTInfantry, 10);
    launcher.ammo = 4;
    launcher.magazines = {1, 1, 1, 1};
    world.info(own, 1)->getArmament()->getSource().setWeapons({&launcher});
    testsupport::PlanBot bot;
    bot.handle = own->getInformationHandle(1);

    BBPFireGuided builder(0);
    builder.setTarget(&bot, target, 0, false, false);
    // The first build warms the pools; the builder deletes each plan as it builds the next.
    bot.plan = builder.generatePlan(&bot);
    if (!bot.plan) {
        state.SkipWithError("no plan was built");
        return;
    }
    double build = 0.0;
    uint64_t builds = 0, heapCalls = 0;
    bool counted = true;
    for (auto _ : state) {
        const bool counting = startCountingAllocations();
        counted = counted && counting;
        const auto start = Clock::now();
        for (int i = 0; i < c_batch; ++i) {
            bot.plan = builder.generatePlan(&bot);
            benchmark::DoNotOptimize(bot.plan);
        }
        const auto end = Clock::now();
        g_countAllocations = false;
        if (counting) heapCalls += g_allocations;
        build += std::chrono::duration<double, std::nano>(end - start).count();
        builds += c_batch;
    }
    if (!bot.plan) state.SkipWithError("a build gave no plan");
    state.counters["build_ns"] = build / double(builds);
    // -1: an instrumented build, whose allocator the count cannot see.
    state.counters["heap_calls"] = counted ? double(heapCalls) / double(builds) : -1.0;
}
BENCHMARK(BM_GuidedPlanBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fireplanbench
