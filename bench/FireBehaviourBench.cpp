// The ground fire behaviour at run time. BM_FireFullUpdate: one full update of one bot with 8 weapons against 50
// remembered targets on the AI's view of a small world, interleaved in batches with a bare loop that reads the
// same 50 memory entries (resolves each handle, reads its position and sums its weapon tallies); "update_ns" and
// "bare_ns" per pass, their "ratio" (aimed within 10), "heap_calls" once every target has its time-stamp cell
// (none), and "purges_per_minute" of AI time at 0.1 s a pass (one). BM_AirFireFullUpdate: one full update of a
// fighter with 8 weapons against 30 remembered contacts and the 50 manned enemies around it (its target among
// them, so both passes run), beside a bare loop over the same 80 records computing distance and facing only; the
// same counters without the purges (aimed within 4, no heap calls).
// BM_LargeBoreFullUpdate: one full update of the large-bore fire for a tank bot with a cannon of reach 600 that
// remembers 100 manned enemy vehicles 50 to 500 away (which the nearby-enemy query of 850 finds again), among
// 5,000 crates on the sample AI level's ground plane, interleaved in batches with a bare loop over the same 100
// that resolves each, takes its distance and its strength against the tank; "update_ns", "bare_ns", their
// "ratio" (aimed within 4), "queries_per_update" of the information grids (one) and "heap_calls" after the first
// update (none).
#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "AI/BBFire3d.h"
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
#include "Engine/World/PositionFake.h"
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

// One benchmark's update passes timed in batches against the same number of bare passes, with the heap calls the
// updates make.
struct AgainstBare {
    explicit AgainstBare(int batchPasses = 64) : m_batch(batchPasses) {}

    template <typename Update, typename Bare>
    void batch(Update&& update, Bare&& bareFn) {
        using Clock = std::chrono::steady_clock;
        const bool counting = startCountingAllocations();
        const auto start = Clock::now();
        for (int i = 0; i < m_batch; ++i) update();
        const auto middle = Clock::now();
        g_countAllocations = false;
        if (counting) calls += g_allocations;
        for (int i = 0; i < m_batch; ++i) bareFn();
        const auto end = Clock::now();
        updateNs += std::chrono::duration<double, std::nano>(middle - start).count();
        bareNs += std::chrono::duration<double, std::nano>(end - middle).count();
        passes += uint64_t(m_batch);
    }
    void report(benchmark::State& state) const {
        state.counters["update_ns"] = updateNs / double(passes);
        state.counters["bare_ns"] = bareNs / double(passes);
        state.counters["ratio"] = bareNs > 0.0 ? updateNs / bareNs : 0.0;
        state.counters["heap_calls"] = double(calls);
        state.SetItemsProcessed(int64_t(passes));
    }

    const int m_batch;
    double updateNs = 0.0;
    double bareNs = 0.0;
    uint64_t passes = 0;
    uint64_t calls = 0;
};

// A bot of side 1 in the player's vehicle (whose AI object is `own`) with 8 weapons of strength 5 to 12 against
// infantry, reaching from `reach` on by 10 a slot, every other one of 30 rounds and the rest unlimited.
struct ArmedBot {
    ArmedBot(SeatedPlayer& player, AIObject& own, float reach)
        : weapons(c_weapons),
          bot(new AIPlayerRef(&player), 0, nullptr, 1.0f, 0, 0.5f, &order, nullptr, new BehaviourRecord, nullptr, 1,
              nullptr, nullptr) {
        std::vector<Weapon*> list;
        for (uint32_t i = 0; i < c_weapons; ++i) {
            weapons[i].weaponTemplate.setStrength(CSTInfantry, int32_t(5 + i));
            weapons[i].weaponTemplate.m_maxRange = reach + 10.0f * float(i);
            weapons[i].ammo = i % 2 ? -1 : 30;
            list.push_back(&weapons[i]);
        }
        own.getArmament()->setWeapons(list);
        bot.setAIHandle(own.getInformationHandle(1));
    }

    std::deque<testsupport::NeutralWeapon> weapons;
    std::vector<float> weights = std::vector<float>(1, 1.0f);
    BotOrder order{weights.data(), 255};
    BotMain bot;
};

void BM_FireFullUpdate(benchmark::State& state) {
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
    AIObject* own = testsupport::AIWorld::ai(player->vehicle);
    ArmedBot armed(*player, *own, 50.0f);
    BotMain& bot = armed.bot;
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

    AgainstBare timing;
    uint64_t purges = 0;
    const float startTime = clock.time;
    for (auto _ : state) {
        timing.batch(
            [&] {
                clock.time += 0.1f;
                const float lastPurge = behaviour.getLastPurgeTime();
                benchmark::DoNotOptimize(behaviour.updateUrge(&bot, true, 1.0f));
                if (behaviour.getLastPurgeTime() != lastPurge) ++purges;
            },
            [&] { benchmark::DoNotOptimize(bareRead(bot.getEnemyEntries(), world.table)); });
    }
    timing.report(state);
    const double minutes = double(clock.time - startTime) / 60.0;
    state.counters["purges_per_minute"] = minutes > 0.0 ? double(purges) / minutes : 0.0;
}
BENCHMARK(BM_FireFullUpdate);

// What the bare loop computes of each record: how far it is and how squarely ahead.
float bareBearing(const std::vector<uint32_t>& handles, const AIHandleTable& table, const Vec3& at,
                  const Vec3& forward) {
    float sum = 0.0f;
    for (const uint32_t handle : handles) {
        const Information* info = table.resolve(handle);
        if (!info) continue;
        const Vec3 offset = kesk::orn2::sub(info->getPosition(), at);
        const float dist = std::max(kesk::orn2::length(offset), 0.5f);
        sum += dist + kesk::orn2::dot(forward, kesk::orn2::scale(offset, 1.0f / dist));
    }
    return sum;
}

void BM_AirFireFullUpdate(benchmark::State& state) {
    constexpr uint32_t c_contacts = 30;
    constexpr uint32_t c_manned = 50;
    AISettings settings;
    settings.setMaxNBots(1);
    settings.setNSides(2);
    settings.setWorldMapSize(1024, 1024);
    testsupport::AIWorld world;
    testsupport::FakeAIClock clock;
    vdtest::RestoreGlobal<IAITimer*> keepTimer{aiTimer, &clock};
    AITemplate& fighter = world.kind("fighter", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile,
                                                 AIObjectPlugInType::Unit, AIObjectPlugInType::Armament});
    fighter.addType(ITAir);
    static_cast<AITemplateUnit*>(fighter.getPlugIn(AIObjectPlugInType::Unit))->m_battleStrength[CSTInfantry] = 10;
    // Contacts behind the fighter valued by their worth, manned enemies ahead valued as groups of a threat.
    AITemplate& bunker = world.kind("bunker", {AIObjectPlugInType::Physical});
    bunker.m_types = int32_t(1u << ITTargetTemperature);
    bunker.m_basicTemp = 1.0f;
    AITemplate& enemy = world.aiTemplate("enemyAI", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile,
                                                     AIObjectPlugInType::Unit});
    static_cast<AITemplateUnit*>(enemy.getPlugIn(AIObjectPlugInType::Unit))->m_battleStrength[CSTInfantry] = 10;
    enemy.m_basicTemp = 5.0f;

    RefPtr<SeatedPlayer> player = RefPtr<SeatedPlayer>::adopt(new SeatedPlayer());
    const Vec3 at(500.0f, 200.0f, 500.0f);
    player->vehicle = world.place("fighter", at, 1);
    AIObject* own = testsupport::AIWorld::ai(player->vehicle);
    ArmedBot armed(*player, *own, 150.0f);
    BotMain& bot = armed.bot;
    std::vector<uint32_t> records;
    for (uint32_t i = 0; i < c_contacts; ++i) {
        const float angle = 3.1415927f + (float(i) - 15.0f) * 0.05f;
        IObject* target = world.place(
            "bunker", Vec3(at.x + 100.0f * std::sin(angle), 200.0f, at.z + 100.0f * std::cos(angle)), 2);
        const uint32_t handle = testsupport::AIWorld::ai(target)->getInformationHandle(1);
        bot.reportSighting(handle, Vec3(), -1, world.info(testsupport::AIWorld::ai(target), 1));
        records.push_back(handle);
    }
    std::vector<worldtest::FakePosition*> manned;
    for (uint32_t i = 0; i < c_manned; ++i) {
        worldtest::FakePosition* vehicle = world.controlObject("enemy" + std::to_string(i), "enemyAI");
        if (!vehicle) break;
        const float angle = (float(i) - 25.0f) * 0.02f;
        vehicle->setPosition(Vec3(at.x + 120.0f * std::sin(angle), 200.0f, at.z + 120.0f * std::cos(angle)));
        vehicle->occupied = true;
        AIObject* object = testsupport::AIWorld::ai(vehicle);
        object->setSide(2);
        if (vdEnvironment) vdEnvironment->objectMoved(*object);
        records.push_back(object->getInformationHandle(1));
        manned.push_back(vehicle);
    }
    double none = 0.0;
    bot.updateMemory(&none);
    if (bot.getEnemyEntries().size() != c_contacts) state.SkipWithError("the bot does not remember every contact");
    for (MemoryEntry* entry : bot.getEnemyEntries())
        for (uint32_t i = 0; i < c_weapons; ++i) entry->fired[i] = float(i);

    auto* builder = new TakingFire;
    BBFire3d behaviour(0, 0, builder, {}, nullptr, nullptr);
    clock.time = 61.0f;
    for (int i = 0; i < 4; ++i) behaviour.updateUrge(&bot, true, 1.0f);
    if (!(behaviour.updateUrge(&bot, true, 1.0f) > 0.0f)) state.SkipWithError("the fighter has no target");
    if (bot.getMemoryEntry(uint32_t(behaviour.getTargetSlot(&bot))))
        state.SkipWithError("the fighter's target is a contact: the second pass would not run");
    const Information* self = world.info(own, 1);
    const Vec3 forward = self->getForward();

    AgainstBare timing;
    for (auto _ : state) {
        timing.batch(
            [&] {
                clock.time += 0.1f;
                benchmark::DoNotOptimize(behaviour.updateUrge(&bot, true, 1.0f));
            },
            [&] { benchmark::DoNotOptimize(bareBearing(records, world.table, at, forward)); });
    }
    timing.report(state);
    for (worldtest::FakePosition* vehicle : manned) {
        world.world.objects->removePlayerControlObject(vehicle);
        vehicle->destroy();
    }
}
BENCHMARK(BM_AirFireFullUpdate);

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
    AgainstBare timing(16);
    nearby.queries = 0;
    for (auto _ : state) {
        timing.batch([&] { benchmark::DoNotOptimize(behaviour.updateUrge(&bot, true, 1.0f)); },
                     [&] { benchmark::DoNotOptimize(bareEnemies(bot.enemies, world.table, ownAt, CSTInfantry)); });
    }
    timing.report(state);
    const uint64_t passes = timing.passes;
    state.counters["queries_per_update"] = passes ? double(nearby.queries) / double(passes) : 0.0;
    for (auto* vehicle : vehicles) {
        world.world.objects->removePlayerControlObject(vehicle);
        vehicle->destroy();
    }
}
BENCHMARK(BM_LargeBoreFullUpdate);

}  // namespace
}  // namespace firebehaviourbench
