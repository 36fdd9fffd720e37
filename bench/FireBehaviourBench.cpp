// The ground fire behaviour at run time. BM_FireFullUpdate: one full update of one bot with 8 weapons against 50
// remembered targets on the AI's view of a small world, interleaved in batches with a bare loop that reads the
// same 50 memory entries (resolves each handle, reads its position and sums its weapon tallies); "update_ns" and
// "bare_ns" per pass, their "ratio" (aimed within 10), "heap_calls" once every target has its time-stamp cell
// (none), and "purges_per_minute" of AI time at 0.1 s a pass (one).
// BM_LargeBoreFullUpdate: one full update of the large-bore fire for a tank bot with a cannon of reach 600 that
// remembers 100 manned enemy vehicles 50 to 500 away (which the nearby-enemy query of 850 finds again), among
// 5,000 crates on the sample AI level's ground plane, interleaved in batches with a bare loop over the same 100
// that resolves each, takes its distance and its strength against the tank; "update_ns", "bare_ns", their
// "ratio" (aimed within 4), "queries_per_update" of the information grids (one) and "heap_calls" after the first
// update (none).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "MallocCount.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBFire.h"
#include "AI/BBFireLargeBore.h"
#include "AI/BBPFire.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotMain.h"
#include "AI/IAITimer.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/VDEnvironment.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/World/Player.h"
#include "support/AIWorld.h"
#include "support/FakeBot.h"
#include "support/NeutralWeapon.h"
#include "support/NullAIEnvironment.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"
#include "SeatedPlayer.h"

namespace firebehaviourbench {
namespace {

using kesk::orn2::RefPtr;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using namespace kesk::vd::ai;

constexpr uint32_t c_targets = 50;
constexpr uint32_t c_weapons = 8;

using benchplayers::SeatedPlayer;

// A fire builder that takes the hand-over and builds nothing.
class TakingFire final : public BBPFire {
public:
    TakingFire() : BBPFire(0, "BBPFireInfantery") {}
    void setTarget(Bot* bot, uint32_t target, int32_t weaponIndex, bool, bool) override {
        store(bot, target, weaponIndex);
    }

protected:
    BAPStatement* build(Bot*) override { return nullptr; }
};

// What the bare loop reads of each entry: where the target is and what was fired at it.
float bareRead(const std::vector<MemoryEntry*>& entries, const AIHandleTable& table) {
    float sum = 0.0f;
    for (const MemoryEntry* entry : entries) {
        const Information* info = table.resolve(entry->handle);
        if (!info) continue;
        const Vec3 at = info->getPosition();
        sum += at.x + at.z;
        for (uint32_t i = 0; i < c_weapons; ++i) sum += entry->fired[i] - entry->hit[i];
    }
    return sum;
}

// The nanoseconds per pass of the update and of the bare loop, their ratio and the update's heap calls.
void interleavedCounters(benchmark::State& state, double update, double bare, uint64_t passes, uint64_t calls) {
    state.counters["update_ns"] = passes ? update / double(passes) : 0.0;
    state.counters["bare_ns"] = passes ? bare / double(passes) : 0.0;
    state.counters["ratio"] = bare > 0.0 ? update / bare : 0.0;
    state.counters["heap_calls"] = double(calls);
}

void BM_FireFullUpdate(benchmark::State& state) {
    constexpr int c_batch = 64;
    using Clock = std::chrono::steady_clock;
    testsupport::AIWorld world;
    testsupport::FakeAIClock clock;
    vdtest::RestoreGlobal<IAITimer*> keepTimer{aiTimer, &clock};
    AISettings settings;
    settings.setMaxNBots(1);
    AITemplate& gunner = world.kind("gunner", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile,
                                               AIObjectPlugInType::Unit, AIObjectPlugInType::Armament});
    static_cast<AITemplateUnit*>(gunner.getPlugIn(AIObjectPlugInType::Unit))->m_battleStrength[CSTInfantry] = 10;
    // Targets valued by their worth: no unit to walk, no seat to ask.
    AITemplate& bunker = world.kind("bunker", {AIObjectPlugInType::Physical});
    bunker.m_types = int32_t(1u << ITTargetTemperature);
    bunker.m_basicTemp = 5.0f;

    RefPtr<SeatedPlayer> player = RefPtr<SeatedPlayer>::adopt(new SeatedPlayer());
    player->vehicle = world.place("gunner", Vec3(500.0f, 0.0f, 500.0f), 1);
    std::deque<testsupport::NeutralWeapon> weapons(c_weapons);
    std::vector<Weapon*> list;
    for (uint32_t i = 0; i < c_weapons; ++i) {
        weapons[i].weaponTemplate.setStrength(CSTInfantry, int32_t(5 + i));
        weapons[i].weaponTemplate.m_maxRange = 50.0f + 10.0f * float(i);
        weapons[i].ammo = i % 2 ? -1 : 30;
        list.push_back(&weapons[i]);
    }
    AIObject* own = testsupport::AIWorld::ai(player->vehicle);
    own->getArmament()->setWeapons(list);
    std::vector<float> weights(1, 1.0f);
    BotOrder order{weights.data(), 255};
    BotMain bot(new AIPlayerRef(player.get()), 0, nullptr, 1.0f, 0, 0.5f, &order, nullptr, new BehaviourRecord,
                nullptr, 1, nullptr, nullptr);
    bot.setAIHandle(own->getInformationHandle(1));
    for (uint32_t i = 0; i < c_targets; ++i) {
        const float angle = float(i) * 0.1256637f;
        IObject* target = world.place("bunker", Vec3(500.0f + 60.0f * std::cos(angle), 0.0f,
                                                     500.0f + 60.0f * std::sin(angle)), 2);
        const uint32_t handle = testsupport::AIWorld::ai(target)->getInformationHandle(1);
        bot.reportSighting(handle, Vec3(), -1, world.info(testsupport::AIWorld::ai(target), 1));
    }
    double none = 0.0;
    bot.updateMemory(&none);
    if (bot.getEnemyEntries().size() != c_targets) state.SkipWithError("the bot does not remember every target");
    for (MemoryEntry* entry : bot.getEnemyEntries())
        for (uint32_t i = 0; i < c_weapons; ++i) entry->fired[i] = float(i);

    auto* builder = new TakingFire;
    BBFire behaviour(0, 0, builder, {}, nullptr, nullptr);
    // Warm: every target has its cell, and the first purge is behind.
    clock.time = 61.0f;
    for (int i = 0; i < 4; ++i) behaviour.updateUrge(&bot, true, 1.0f);
    if (!(behaviour.updateUrge(&bot, true, 1.0f) > 0.0f)) state.SkipWithError("the bot has no target");

    double update = 0.0;
    double bare = 0.0;
    uint64_t passes = 0;
    uint64_t calls = 0;
    uint64_t purges = 0;
    const float startTime = clock.time;
    for (auto _ : state) {
        const bool counting = startCountingAllocations();
        const auto start = Clock::now();
        for (int i = 0; i < c_batch; ++i) {
            clock.time += 0.1f;
            const float lastPurge = behaviour.getLastPurgeTime();
            benchmark::DoNotOptimize(behaviour.updateUrge(&bot, true, 1.0f));
            if (behaviour.getLastPurgeTime() != lastPurge) ++purges;
        }
        const auto middle = Clock::now();
        g_countAllocations = false;
        if (counting) calls += g_allocations;
        for (int i = 0; i < c_batch; ++i) benchmark::DoNotOptimize(bareRead(bot.getEnemyEntries(), world.table));
        const auto end = Clock::now();
        update += std::chrono::duration<double, std::nano>(middle - start).count();
        bare += std::chrono::duration<double, std::nano>(end - middle).count();
        passes += c_batch;
    }
    interleavedCounters(state, update, bare, passes, calls);
    const double minutes = double(clock.time - startTime) / 60.0;
    state.counters["purges_per_minute"] = minutes > 0.0 ? double(purges) / minutes : 0.0;
    state.SetItemsProcessed(int64_t(passes));
}
BENCHMARK(BM_FireFullUpdate);

// The world's nearby-enemy query, counted; every other question answered as by a world that sees nothing.
class CountedNearby final : public testsupport::NullAIEnvironment {
public:
    void getNearbyEnemyInformation(std::vector<uint32_t>& out, Bot* bot, float radius) override {
        ++queries;
        if (vdEnvironment) vdEnvironment->getNearbyEnemyInformation(out, bot, radius);
    }
    uint64_t queries = 0;
};

constexpr uint32_t c_enemies = 100;

// What the bare loop reads of each enemy: its distance from the tank and its strength against it.
float bareEnemies(const std::vector<MemoryEntry*>& entries, const AIHandleTable& table, const Vec3& own,
                  int32_t ownType) {
    float sum = 0.0f;
    for (const MemoryEntry* entry : entries) {
        const Information* info = table.resolve(entry->handle);
        const IPIUnit* unit = info ? info->getUnit() : nullptr;
        if (!unit) continue;
        sum += kesk::orn2::length(kesk::orn2::sub(info->getPosition(), own)) +
               float(unit->getSource().getTemplate().m_battleStrength[size_t(ownType)]);
    }
    return sum;
}

void BM_LargeBoreFullUpdate(benchmark::State& state) {
    constexpr int c_batch = 16;
    using Clock = std::chrono::steady_clock;
    vdtest::RestoreGlobal<IAISettings*> keepSettings{aiSettings};
    vdtest::RestoreGlobal<IAISettingsModifier*> keepModifier{aiSettingsModifier};
    AISettings settings;
    settings.setMaxNBots(4);
    settings.setNSides(2);
    settings.setWorldMapSize(1024, 1024);
    testsupport::AIWorld world;
    world.kind("crate", {AIObjectPlugInType::Physical});
    for (int i = 0; i < 5000; ++i)
        world.place("crate", Vec3(float((i * 37) % 1024), 12.0f, float((i * 101) % 1024)), 2);
    AITemplate& tank = world.kind("tank", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile,
                                           AIObjectPlugInType::Unit, AIObjectPlugInType::Armament});
    static_cast<AITemplateUnit*>(tank.getPlugIn(AIObjectPlugInType::Unit))->m_battleStrength[CSTInfantry] = 2;
    auto& enemyUnit = static_cast<AITemplateUnit&>(
        *world.aiTemplate("enemyAI", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit})
             .getPlugIn(AIObjectPlugInType::Unit));
    enemyUnit.m_battleStrength[CSTInfantry] = 1;

    const Vec3 at(512.0f, 12.0f, 512.0f);
    IObject* tankObject = world.place("tank", at, 1);
    AIObject* own = testsupport::AIWorld::ai(tankObject);
    testsupport::NeutralWeapon cannon;
    cannon.weaponTemplate.setStrength(CSTInfantry, 5);
    cannon.weaponTemplate.m_maxRange = 600.0f;
    cannon.ammo = -1;
    own->getArmament()->setWeapons({&cannon});
    testsupport::PlanBot bot;
    bot.handle = own->getInformationHandle(1);
    std::vector<worldtest::FakePosition*> vehicles;
    std::deque<MemoryEntry> entries;
    for (uint32_t i = 0; i < c_enemies; ++i) {
        const float angle = 0.37f * float(i), reach = 50.0f + 4.5f * float(i);
        auto* vehicle = world.controlObject("enemy" + std::to_string(i), "enemyAI");
        vehicle->setPosition(Vec3(at.x + reach * std::cos(angle), 12.0f, at.z + reach * std::sin(angle)));
        vehicle->occupied = true;
        testsupport::AIWorld::ai(vehicle)->setSide(2);
        vehicles.push_back(vehicle);
        MemoryEntry& entry = entries.emplace_back();
        entry.handle = testsupport::AIWorld::ai(vehicle)->getInformationHandle(1);
        entry.worldPoint = vehicle->getPosition();
        bot.enemies.push_back(&entry);
    }
    world.world.objects->updateCullers();
    CountedNearby nearby;
    vdtest::RestoreGlobal<IAIEnvironment*> keepEnvironment{aiEnvironment, &nearby};

    BBFireLargeBore behaviour(0, 0, new TakingFire, {}, nullptr, nullptr);
    std::vector<uint32_t> found;
    nearby.getNearbyEnemyInformation(found, &bot, BBFireLargeBore::c_nearbyRadius);
    if (found.size() != c_enemies) state.SkipWithError("the grids do not hold every manned enemy");
    if (!(behaviour.updateUrge(&bot, true, 1.0f) > 0.0f)) state.SkipWithError("the tank has no target");

    const Information* ownInfo = world.info(own, 1);
    const Vec3 ownAt = ownInfo ? ownInfo->getPosition() : at;
    double update = 0.0;
    double bare = 0.0;
    uint64_t passes = 0;
    uint64_t calls = 0;
    nearby.queries = 0;
    for (auto _ : state) {
        const bool counting = startCountingAllocations();
        const auto start = Clock::now();
        for (int i = 0; i < c_batch; ++i) benchmark::DoNotOptimize(behaviour.updateUrge(&bot, true, 1.0f));
        const auto middle = Clock::now();
        g_countAllocations = false;
        if (counting) calls += g_allocations;
        for (int i = 0; i < c_batch; ++i)
            benchmark::DoNotOptimize(bareEnemies(bot.enemies, world.table, ownAt, CSTInfantry));
        const auto end = Clock::now();
        update += std::chrono::duration<double, std::nano>(middle - start).count();
        bare += std::chrono::duration<double, std::nano>(end - middle).count();
        passes += c_batch;
    }
    interleavedCounters(state, update, bare, passes, calls);
    state.counters["queries_per_update"] = passes ? double(nearby.queries) / double(passes) : 0.0;
    state.SetItemsProcessed(int64_t(passes));
    for (auto* vehicle : vehicles) {
        world.world.objects->removePlayerControlObject(vehicle);
        vehicle->destroy();
    }
}
BENCHMARK(BM_LargeBoreFullUpdate);

}  // namespace
}  // namespace firebehaviourbench
