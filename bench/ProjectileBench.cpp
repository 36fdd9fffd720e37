#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "Engine/World/Armor.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/IArmor.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/ResponsePhysics.h"
#include "Engine/World/Weapons/Projectile.h"
#include "Engine/World/Weapons/ProjectileTemplate.h"
#include "MallocCount.h"
#include "support/BoxCollisionMesh.h"
#include "support/VehicleWorld.h"

namespace projectilebench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;
using testsupport::BoxCollisionMesh;

constexpr double c_tickSeconds = 1.0 / 30.0;
constexpr int c_vehicles = 100;
constexpr float c_muzzleSpeed = 300.0f;

IPhysicsNode* nodeOf(IObject* object) { return queryAs<IPhysicsNode>(object->m_physicsNode, IID_IPhysicsNode); }

// Where vehicle i rests: a 10 by 10 lot over the whole world, 90 apart.
Vec3 vehicleAt(int i) { return Vec3(-450.0f + float(i % 10) * 90.0f, 10.5f, -450.0f + float(i / 10) * 90.0f); }
// Where bullet i starts and how it flies: spread over the world 30 apart, as a battle's fire is, low enough that a
// row of them sweeps along each row of vehicles, and fanned out a little.
Vec3 startOf(int i) { return Vec3(-473.0f + float(i % 32) * 30.0f, 10.8f, -500.0f + float(i / 32) * 30.0f); }
Vec3 velocityOf(int i) { return Vec3(c_muzzleSpeed * 0.02f * float(i % 3 - 1), -0.5f, c_muzzleSpeed); }

// 100 resting boxes on the flat test terrain, and bullets that never end: their contacts are reported and passed
// by, so every tick sweeps all of them.
struct Range {
    explicit Range(int bullets, float fuseRadius = -1.0f) : world(2048) {
        createProjectilePool();
        auto* crate = dynamic_cast<BundleTemplate*>(world.templates->createTemplateByTypeName("Bundle", "crate"));
        crate->setPhysicsFlag(mobilePhysics, true);
        crate->setPhysicsFlag(collisionPhysics, true);
        for (int i = 0; i < c_vehicles; ++i) {
            IObject* box = world.place("crate", vehicleAt(i));
            box->m_geometry = interfaceOf<geom::IGeometry>(&boxShape);
            nodeOf(box)->setMass(3000.0f);
            fitArmor(box);
            responsephysics::responseOf(box)->setDirtyNextToCheck();
            vehicles.push_back(box);
        }
        bullet = static_cast<ProjectileTemplate*>(
            static_cast<IObjectTemplate*>(ProjectileTemplate::create(IID_IObjectTemplate, 0)));
        bullet->setName("bullet");
        bullet->m_timeToLive = RandomDistribution{CRD_NONE, 1.0e6f, 0.0f, false};
        bullet->m_dieAfterColl = false;
        bullet->m_explodeNearEnemyDistance = fuseRadius;
        for (int i = 0; i < bullets; ++i) {
            auto* p = static_cast<Projectile*>(bullet->createObject());
            p->init();
            p->activate();
            projectiles.push_back(p);
        }
        // The warm-up: a relaunch after each number of ticks the benchmarks run between two, so the cells have
        // held every crowd of bullets a relaunch makes.
        for (int flown = 1; flown <= 6; ++flown) {
            relaunch();
            for (int i = 0; i < flown; ++i) world.tick();
        }
    }
    ~Range() {
        world.objects->removeAllObjects();
        world.objects->deleteKilledObjects();
        bullet->release();
    }
    // The fuse weighs only targets with armour.
    static void fitArmor(IObject* box) {
        auto* armor = new Armor(nullptr);
        armor->setMaxHitPoints(100.0f);
        armor->setHitPoints(100.0f);
        box->setComponent(IID_IArmor, armor);
        armor->release();
    }

    // Every bullet back at its start, outside the timing.
    void relaunch() {
        for (size_t i = 0; i < projectiles.size(); ++i) {
            projectiles[i]->setPosition(startOf(int(i)));
            nodeOf(projectiles[i])->setVelocity(velocityOf(int(i)));
        }
        for (IObject* box : vehicles) nodeOf(box)->sleep();
    }
    // One simulation tick of the world; its seconds.
    double tick() {
        const auto start = std::chrono::steady_clock::now();
        world.tick();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    testsupport::VehicleWorld world;
    BoxCollisionMesh boxShape{Vec3(1.2f, 0.5f, 2.2f)};
    ProjectileTemplate* bullet = nullptr;
    std::vector<IObject*> vehicles;
    std::vector<Projectile*> projectiles;
};

// A tick with 1,000 bullets in flight over the resting lot (their point sweeps against the terrain and the boxes
// near them), as a share of the 33.3 ms tick; then the heap allocations of whole ticks after the warm-up.
void BM_ThousandBulletsInFlight(benchmark::State& state) {
    Range range(1000);
    double total = 0.0;
    int ticks = 0;
    for (auto _ : state) {
        if (++ticks % 6 == 0) range.relaunch();
        const double seconds = range.tick();
        total += seconds;
        state.SetIterationTime(seconds);
    }
    const double perTick = total / double(state.iterations());
    state.counters["tick_us"] = perTick * 1e6;
    state.counters["share_of_tick_pct"] = 100.0 * perTick / c_tickSeconds;
    range.relaunch();
    if (!startCountingAllocations()) {
        state.SkipWithError("the malloc hook sees no allocations");
        return;
    }
    for (int i = 0; i < 5; ++i) range.tick();
    g_countAllocations = false;
    state.counters["allocations_per_tick"] = double(g_allocations) / 5.0;
    if (g_allocations != 0) state.SkipWithError("the tick allocated");
}
BENCHMARK(BM_ThousandBulletsInFlight)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same flight on plain arrays, nothing looked up: gravity, the step, the ground test and a crossing test of
// each segment against the boxes of the three nearest rows of the lot.
void BM_ThousandBulletsBareLoop(benchmark::State& state) {
    constexpr int n = 1000;
    std::vector<Vec3> position(n), velocity(n);
    std::vector<int> hits(n);
    std::vector<Vec3> boxes;
    for (int i = 0; i < c_vehicles; ++i) boxes.push_back(vehicleAt(i));
    const Vec3 half(1.2f, 0.5f, 2.2f);
    const float dt = float(c_tickSeconds);
    int ticks = 0;
    for (auto _ : state) {
        if (ticks++ % 6 == 0)
            for (int i = 0; i < n; ++i) {
                position[i] = startOf(i);
                velocity[i] = velocityOf(i);
            }
        for (int i = 0; i < n; ++i) {
            velocity[i].y -= 9.81f * dt;
            const Vec3 from = position[i];
            const Vec3 to = add(from, scale(velocity[i], dt));
            position[i] = to;
            if (to.y <= 10.0f && from.y > 10.0f) ++hits[i];
            const int row = std::clamp(int((to.z + 450.0f) / 90.0f + 0.5f), 0, 9);
            for (int r = std::max(row - 1, 0); r <= std::min(row + 1, 9); ++r)
                for (int c = 0; c < 10; ++c) {
                    const Vec3& b = boxes[size_t(r * 10 + c)];
                    const bool inside = std::fabs(to.x - b.x) <= half.x && std::fabs(to.y - b.y) <= half.y &&
                                        std::min(from.z, to.z) <= b.z + half.z &&
                                        std::max(from.z, to.z) >= b.z - half.z;
                    hits[i] += inside ? 1 : 0;
                }
        }
        benchmark::DoNotOptimize(hits.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ThousandBulletsBareLoop)->Unit(benchmark::kMicrosecond);

// The proximity fuses of 200 bullets in flight over the resting lot: each update queries the grid around the
// bullet and weighs the vehicles it finds (at rest, so none sets a fuse off).
void BM_TwoHundredFuseQueries(benchmark::State& state) {
    Range range(200, 8.0f);
    range.relaunch();
    for (auto _ : state) {
        for (Projectile* p : range.projectiles) p->update(float(c_tickSeconds), 3);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 200);
    int ended = 0;
    for (Projectile* p : range.projectiles) ended += p->hasEnded() ? 1 : 0;
    state.counters["fuses_gone_off"] = ended;
}
BENCHMARK(BM_TwoHundredFuseQueries)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace projectilebench
