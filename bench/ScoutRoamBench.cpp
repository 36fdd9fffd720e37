// BM_ScoutRoamDecisionStep: one decision step of a tank bot with the idle, scout and roam behaviours (a manned
// enemy of its side's knowledge 60 m away, a fire event from the south, the AI clock moving 0.1 s a step) against
// the same step of a tank bot with the idle behaviour alone, interleaved in batches in one run: "idle_ns" and
// "scout_roam_ns" per step, their "ratio", and "heap_calls_per_step" of the scout-and-roam steps once their pools
// and lists are warm (none: the scout's danger objects are its own, reused slots).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "MallocCount.h"
#include "AI/AIFireEvent.h"
#include "AI/AIPlayerRef.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBIdle.h"
#include "AI/BBPIdle.h"
#include "AI/BBPRoam.h"
#include "AI/BBPScout.h"
#include "AI/BBRoam.h"
#include "AI/BBScout.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotMain.h"
#include "AI/IAITimer.h"
#include "AI/VDEnvironment.h"
#include "Engine/World/PositionFake.h"
#include "support/AIWorld.h"
#include "support/FakeBot.h"
#include "support/RestoreGlobal.h"
#include "SeatedBot.h"

namespace scoutroambench {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

constexpr uint32_t c_behaviours = 3;
constexpr int c_batch = 64;

using benchplayers::SeatedBot;

// A tank kind of the vehicle type, with what the scout's plan reads.
void tankKind(testsupport::AIWorld& world, const char* name, int32_t vehicleType) {
    AITemplate& kind = world.kind(name, {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
    auto* unit = static_cast<AITemplateUnit*>(kind.getPlugIn(AIObjectPlugInType::Unit));
    unit->m_equipmentType = vehicleType;
    unit->m_battleStrength[CSTInfantry] = 1;
    kind.m_basicTemp = 1.0f;
    kind.addPlugIn(std::make_shared<AITemplateMobile>());
    kind.addPlugIn(std::make_shared<AITemplateControlInfo>());
}

void BM_ScoutRoamDecisionStep(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    testsupport::AIWorld world;
    testsupport::FakeAIClock clock;
    vdtest::RestoreGlobal<IAITimer*> keepTimer{aiTimer, &clock};
    AISettings settings;
    settings.setMaxNBots(2);
    BotMain::setBehaviourCount(uint8_t(c_behaviours));
    tankKind(world, "idleTank", 0);
    tankKind(world, "scoutTank", 1);
    for (const int32_t type : {0, 1})
        settings.setVehicleBehaviour(type, 0, new BBIdle(0, 0, new BBPIdle2d(0), nullptr, nullptr));
    settings.setVehicleBehaviour(1, 1, new BBScout(1, 0, new BBPScout(1), {}, nullptr, nullptr));
    settings.setVehicleBehaviour(1, 2, new BBRoam(2, 0, new BBPRoam2d(2), {}, nullptr, nullptr));

    worldtest::FakePosition* enemy = world.controlObject("enemyTank", "scoutTankAI");
    enemy->setPosition(Vec3(160, 12, 100));
    enemy->occupied = true;
    aiObjectOf(enemy)->setSide(2);
    vdEnvironment->objectMoved(*aiObjectOf(enemy));

    std::vector<float> weights(c_behaviours, 1.0f);
    BotOrder order{weights.data(), 255};
    SeatedBot idle(c_behaviours), scout(c_behaviours);
    uint32_t row = 0;
    for (auto [b, kind] : {std::pair{&idle, "idleTank"}, std::pair{&scout, "scoutTank"}}) {
        b->player->vehicle = world.place(kind, Vec3(100, 12, 100), 1);
        b->bot = std::make_unique<BotMain>(new AIPlayerRef(b->player.get()), row++, nullptr, 1.0f, 0, 0.5f, &order,
                                           nullptr, new BehaviourRecord, nullptr, 1, &b->merger, b->children.data());
        b->bot->updateVehicle(nullptr);
        b->bot->setupBehaviours();
    }
    const std::vector<float> values(6, 1.0f);
    scout.bot->addFireEvent(AIFireEvent::create(Vec3(100, 12, 40), Vec3(100, 12, 100), values.data(), 6, true, 0.0f,
                                                0.1f),
                            77u);

    double budget = 1.0;
    auto step = [&](SeatedBot& b) {
        clock.time += 0.1f;
        benchmark::DoNotOptimize(b.bot->makeDecision(&budget));
    };
    for (int warmUp = 0; warmUp < 200; ++warmUp) {
        step(idle);
        step(scout);
    }
    double idleNs = 0.0, scoutNs = 0.0;
    uint64_t steps = 0, heapCalls = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int i = 0; i < c_batch; ++i) step(idle);
        auto middle = Clock::now();
        const bool counting = startCountingAllocations();
        for (int i = 0; i < c_batch; ++i) step(scout);
        g_countAllocations = false;
        auto end = Clock::now();
        if (counting) heapCalls += g_allocations;
        idleNs += std::chrono::duration<double, std::nano>(middle - start).count();
        scoutNs += std::chrono::duration<double, std::nano>(end - middle).count();
        steps += c_batch;
    }
    state.counters["idle_ns"] = idleNs / double(steps);
    state.counters["scout_roam_ns"] = scoutNs / double(steps);
    state.counters["ratio"] = idleNs > 0.0 ? scoutNs / idleNs : 0.0;
    state.counters["heap_calls_per_step"] = double(heapCalls) / double(steps);
    if (!scout.bot->hasPlan()) state.SkipWithError("the scouting bot has no plan");
    idle.bot.reset();
    scout.bot.reset();
    world.world.objects->removePlayerControlObject(enemy);
    enemy->destroy();
    BotMain::setBehaviourCount(0);
}
BENCHMARK(BM_ScoutRoamDecisionStep);

}  // namespace
}  // namespace scoutroambench
