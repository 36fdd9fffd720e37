// The fire plans' trees from warm pools. BM_FirePlanBuild/0: a soldier's whole plan for a choice that closes in
// toward a firing position and fires three rounds (the decision, its rebuild and the tree); /1: a gunner's fire
// tree for a target in sight. Each build is interleaved in batches with the same builder's call for a bot whose
// plan is kept, in the same run: "build_ns" and "kept_ns" per call, their "ratio", and "heap_calls" per build (the
// soldier's shot counter's evaluate statement alone comes from the heap).
// BM_GuidedPlanBuild: a guided launcher's tree rebuilt from warm pools, /0 firing at a target in range, /1 driving
// closer to one beyond it: "build_ns" and "heap_calls" per build (-1 where the build cannot count them).
#include <benchmark/benchmark.h>

#include <chrono>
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
#include "AI/BBPFireInfantery.h"
#include "AI/BBPFireGuided.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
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
    testsupport::AIWorld world;
    AISettings settings;
    settings.setMaxNBots(1);
    AITemplate& kind = world.kind("shooter", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile,
                                              AIObjectPlugInType::Armament});
    kind.addPlugIn(testsupport::numberedControls());
    auto* motion = static_cast<AITemplateMobile*>(kind.getPlugIn(AIObjectPlugInType::Mobile));
    motion->m_maxSpeed = 5.0f;
    motion->m_isTurnable = true;
    world.kind("crate", {AIObjectPlugInType::Physical});
    AIObject* own = testsupport::AIWorld::ai(world.place("shooter", Vec3(0, 0, 0), 1));
    AIObject* crate = testsupport::AIWorld::ai(world.place("crate", Vec3(0, 0, 30), 2));
    const uint32_t target = crate->getInformationHandle(1);

    testsupport::NeutralWeapon rifle;
    rifle.weaponTemplate.m_minRange = 10.0f;
    rifle.weaponTemplate.m_maxRange = 300.0f;
    rifle.weaponTemplate.m_weaponActivate.id = 20;
    rifle.weaponTemplate.m_weaponFire.id = 8;
    rifle.weaponTemplate.setStrength(CSTInfantry, 10);
    rifle.ammo = 60;
    rifle.magazines = {30, 30};
    world.info(own, 1)->getArmament()->getSource().setWeapons({&rifle});

    AIPlayerRef player;
    testsupport::PlanBot bot;
    bot.handle = own->getInformationHandle(1);
    bot.playerRef = &player;
    bot.seenHandle = target;
    bot.seen.handle = target;
    bot.seen.worldPoint = Vec3(0, 0, 30);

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
