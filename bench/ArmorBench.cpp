/*
 * Times armour updates and material damage lookups, each beside a plain loop over the same data.
 * Both armour runs build the same world of 2000 owners; the update run adds a fake server, an
 * untimed first update and an allocation count. Both material runs spread 256 materials over 64
 * groups by the same formulas and walk the same index sequence, so the lookup itself is what
 * differs.
 */
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Engine/World/ArmorFakes.h"
#include "Engine/World/MaterialManager.h"
#include "MallocCount.h"

namespace armorbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

constexpr int c_owners = 2000;

// Armoured owners on a server with water, ground and a damage-level table, in a steady state: hit points stay on
// one level, so no effect starts.
struct ArmouredWorld {
    ArmouredWorld() {
        ground.water = 0.0f;
        ground.ground = 0.0f;
        table[50] = std::make_unique<ArmorDamageLevel>();
        for (int i = 0; i < c_owners; ++i) {
            auto* owner = new worldtest::LoggingObject(&ownerTemplate, "o", &log);
            owner->m_id = static_cast<ObjectId>(i + 1);
            owner->m_physicsNode = &node;
            // Rows of 50 along x, with heights cycling from 5 to 11, above the water and ground at
            // 0. Owner 123 gets x = 23, y = 5 + 4 = 9, z = 2.
            owner->setPosition(Vec3(float(i % 50), 5.0f + float(i % 7), float(i / 50)));
            auto* armor = new Armor(&table);
            armor->setOwner(owner);
            armor->setMaxHitPoints(100);
            armor->setHitPoints(40);
            armor->setDamageFromWater(true);
            armor->setWaterDamageDelay(3);
            armor->setHpLostWhileUpSideDown(0.5f);
            armor->setLastAttacker(i % 3 == 0 ? i : -1);
            owners.push_back(owner);
            armours.push_back(armor);
        }
        // One armour in five starts with the next owner as a recent collider; the last pair is
        // 1995 and 1996.
        for (int i = 0; i < c_owners; i += 5) armours[size_t(i)]->addRecentCollider(owners[size_t((i + 1) % c_owners)]);
    }
    // The node is one member shared by all owners, so each owner lets go of it before its release.
    ~ArmouredWorld() {
        for (Armor* a : armours) a->release();
        for (IObject* o : owners) {
            o->m_physicsNode = nullptr;
            o->release();
        }
    }

    // Declared first, so it exists before the constructor body makes the armours and is destroyed
    // after the destructor body has released them.
    worldtest::ScopedArmorPool pool;
    worldtest::FakeGround ground;
    worldtest::SleepyPhysicsNode node;
    worldtest::IdTemplate ownerTemplate{"tank", 37999, 1};
    ArmorDamageLevelTable table;
    std::vector<std::string> log;
    std::vector<worldtest::LoggingObject*> owners;
    std::vector<Armor*> armours;
};

// The server is there, but the fake game server takes no damage back: levels stay.
struct QuietServer final : testsupport::LayeredSimpleObjectGame {
    bool hasServerPart() override { return true; }
    bool damageObject(IObject*, float, int32_t, int32_t, int32_t, const Vec3&, int32_t, bool, bool) override {
        return true;
    }
};

void BM_ArmorUpdate(benchmark::State& state) {
    ArmouredWorld world;
    QuietServer server;
    for (Armor* a : world.armours) a->update(0.01f);  // warm-up: the level is chosen
    if (!startCountingAllocations()) {
        state.SkipWithError("the malloc hook sees no allocations");
        return;
    }
    for (auto _ : state) {
        for (Armor* a : world.armours) {
            a->markCollision();
            benchmark::DoNotOptimize(a->update(1.0f / 30.0f));
        }
    }
    // Counting stops before the counters are filled, because adding to that map allocates. The
    // figure is the total of the whole loop, not per update.
    g_countAllocations = false;
    state.counters["allocations"] = double(g_allocations);
    state.counters["owners"] = c_owners;
    state.SetItemsProcessed(int64_t(state.iterations()) * c_owners);
}
BENCHMARK(BM_ArmorUpdate);

// The floor: the same owners' fields that an update reads, summed.
void BM_ArmorUpdateBaseline(benchmark::State& state) {
    ArmouredWorld world;
    for (auto _ : state) {
        float sum = 0.0f;
        for (Armor* a : world.armours) {
            IObject* owner = a->getOwner();
            const Vec3& p = owner->getPosition();
            sum += p.y + a->getHitPoints() + a->getCriticalDamage() + a->getWaterDamageTimer() +
                   a->getHighestPointSinceContact() + float(owner->m_template->getClassId());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_owners);
}
BENCHMARK(BM_ArmorUpdateBaseline);

constexpr uint32_t c_materials = 256;
constexpr uint32_t c_groups = 64;

void BM_MaterialDamageMod(benchmark::State& state) {
    auto* manager = static_cast<IMaterialManager*>(MaterialManager::create(IID_IMaterialManager, 0));
    for (uint32_t m = 0; m < c_materials; ++m) {
        manager->selectMaterial(m);
        manager->getCurrentMaterial()->attackGroup = int32_t(m % c_groups);
        // Seven shares no factor with 64, so 64 consecutive materials cover each defence group
        // once. Material 61 lands in 427 % 64 = 43.
        manager->getCurrentMaterial()->defenceGroup = int32_t((m * 7) % c_groups);
    }
    for (uint32_t a = 0; a < c_groups; ++a)
        for (uint32_t d = 0; d < c_groups; ++d) manager->getOrCreateCell(a, d)->damageFactor = float(a + d) / 128.0f;
    uint32_t i = 0;
    for (auto _ : state) {
        // The second index steps by 31, an odd number, so 256 lookups use each material once on
        // either side before the pattern repeats. At i = 10 the pair is 10 and 317 % 256 = 61.
        // Unsigned wrap of i keeps the sequence unbroken, since 256 divides 2^32.
        benchmark::DoNotOptimize(manager->getDamageMod(i % c_materials, (i * 31 + 7) % c_materials));
        ++i;
    }
    manager->release();
}
BENCHMARK(BM_MaterialDamageMod);

// The floor: material groups and factors in flat arrays.
void BM_MaterialDamageModFlatArray(benchmark::State& state) {
    std::vector<uint32_t> attack(c_materials), defence(c_materials);
    std::vector<float> factors(c_groups * c_groups);
    for (uint32_t m = 0; m < c_materials; ++m) {
        attack[m] = m % c_groups;
        defence[m] = (m * 7) % c_groups;
    }
    for (uint32_t a = 0; a < c_groups; ++a)
        for (uint32_t d = 0; d < c_groups; ++d) factors[a * c_groups + d] = float(a + d) / 128.0f;
    uint32_t i = 0;
    for (auto _ : state) {
        const uint32_t a = i % c_materials, d = (i * 31 + 7) % c_materials;
        // Attack group picks the row, defence group the column: at i = 10 the index is 10 * 64 +
        // 43 = 683, which holds 53 / 128.
        benchmark::DoNotOptimize(factors[attack[a] * c_groups + defence[d]]);
        ++i;
    }
}
BENCHMARK(BM_MaterialDamageModFlatArray);

}  // namespace
}  // namespace armorbench
