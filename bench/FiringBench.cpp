#include <benchmark/benchmark.h>

#include <algorithm>
#include <list>
#include <vector>

#include "Engine/Object/IObjectManager.h"
#include "Engine/World/ObjTemplVDModule.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Weapons/FireArms.h"
#include "Engine/World/Weapons/FireArmsTemplate.h"
#include "Engine/World/Weapons/Projectile.h"
#include "Engine/World/Weapons/ProjectileTemplate.h"
#include "MallocCount.h"
#include "support/NeutralSimpleObjectGame.h"
#include "support/VehicleWorld.h"

namespace firingbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

constexpr float c_tickSeconds = 1.0f / 30.0f;
constexpr int c_shots = 10000;
constexpr int32_t c_magazine = 1000000;
constexpr uint32_t c_noCategory = 12345;

IPhysicsNode* nodeOf(IObject* object) { return queryAs<IPhysicsNode>(object->m_physicsNode, IID_IPhysicsNode); }

// A networkable in name only: the reserve's projectiles rest between their flights.
class RestingMark final : public IBase {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t) override { return nullptr; }
};

// The networked game as a weapon sees the server: it makes the reserve as the server does (objects of the template,
// initialised, each with a networkable) and tells an input tick that moves on with every shot.
class ReserveGame final : public testsupport::NeutralSimpleObjectGame {
public:
    ReserveGame() { simpleObjectGame = this; }
    ~ReserveGame() override { simpleObjectGame = nullptr; }
    bool isNetworked() override { return true; }
    std::vector<IObject*> createMultipleObjects(IObjectTemplate* t, int32_t count) override {
        std::vector<IObject*> made;
        for (int32_t i = 0; i < count; ++i) {
            IObject* object = t->createObject();
            if (!object) continue;
            object->m_networkable = &mark;
            object->init();
            made.push_back(object);
        }
        return made;
    }
    int32_t getInputTick() override { return tick; }

    int32_t tick = 0;
    RestingMark mark;
};

// A gun at rate 10 firing networked bullets with a spread, so every shot draws its deviation, over the vehicle
// world's flat ground; its reserve of 17 (1.5 s flights, reload 1 s) is made up front.
struct Range {
    Range() : world(1024) {
        auto* module = new ObjTemplVDModule();
        classManager->registerModule(module);
        module->init();
        m_module = module;
        auto* bullet = dynamic_cast<ProjectileTemplate*>(world.templates->createTemplateByTypeName("Projectile", "bullet"));
        bullet->setNetworkableInfo("BulletInfo");
        bullet->m_timeToLive = RandomDistribution{CRD_NONE, 1.5f, 0.0f, false};
        auto* t = dynamic_cast<FireArmsTemplate*>(world.templates->createTemplateByTypeName("FireArms", "gun"));
        t->m_projectileTemplate = "bullet";
        t->m_roundOfFire = 10.0f;
        // One large magazine, topped up between shots: every shot launches, and no cap cuts the reserve.
        t->m_numOfMag = -1;
        t->m_magSize = c_magazine;
        t->m_velocity = 300.0f;
        t->m_minDev = 0.2f;
        gun = dynamic_cast<FireArms*>(t->createObject());
        gun->init();
        Mat4 at = Mat4::identity();
        at.setRow(3, Vec3(0.0f, 20.0f, 0.0f));
        gun->setTransform(at);
        // The warm-up: the ring turned twice, so the message queue's and the maps' nodes exist.
        for (int i = 0; i < 40; ++i) shoot();
    }
    ~Range() {
        gun->destroy();
        world.objects->removeAllObjects();
        world.objects->deleteKilledObjects();
        m_module->shutdown();
        m_module->release();
    }
    // One shot and the end of its interval, then the object manager's message step of a tick (no object of the bench
    // is in its update category): it purges the recycled projectile's cancelled time-out and delivers those due.
    void shoot() {
        int32_t& rounds = gun->getCurrentMagazine();
        if (rounds < 2) rounds = c_magazine;
        ++game.tick;
        gun->fire(nullptr);
        gun->update(0.1f, 3);
        world.objects->updateObjects(0.1f, c_noCategory, 3);
    }

    testsupport::VehicleWorld world;
    ReserveGame game;
    FireArms* gun = nullptr;
    ObjTemplVDModule* m_module = nullptr;
};

// 10,000 shots through the reserve ring (each takes the next projectile, recycles and relaunches it with its frame,
// velocity and spread), per shot.
void BM_ShotsThroughTheReserveRing(benchmark::State& state) {
    Range range;
    for (auto _ : state) {
        for (int i = 0; i < c_shots; ++i) range.shoot();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_shots);
    state.counters["reserve"] = double(range.gun->getReserve().getHeldCount());
    int64_t launched = 0;
    for (IObject* o : range.gun->getReserve().held()) launched += static_cast<Projectile*>(o)->getActivationSerial();
    state.counters["launched"] = double(launched);
    if (launched < int64_t(state.iterations()) * c_shots) {
        state.SkipWithError("a shot launched nothing");
        return;
    }
}
BENCHMARK(BM_ShotsThroughTheReserveRing)->Unit(benchmark::kMicrosecond);

// The heap allocations of 1,000 shots after the warm-up (the limit is none).
void BM_ShotAllocationsAfterWarmUp(benchmark::State& state) {
    Range range;
    for (auto _ : state) range.shoot();
    if (!startCountingAllocations()) {
        state.SkipWithError("the malloc hook sees no allocations");
        return;
    }
    for (int i = 0; i < 1000; ++i) range.shoot();
    g_countAllocations = false;
    state.counters["allocations_per_shot"] = double(g_allocations) / 1000.0;
    if (g_allocations != 0) state.SkipWithError("a shot allocated");
}
BENCHMARK(BM_ShotAllocationsAfterWarmUp)->Iterations(1);

// What the shot is weighed against: one physics update of the same projectile in flight, 10,000 times.
void BM_ProjectileNodeUpdate(benchmark::State& state) {
    Range range;
    range.shoot();
    IObject* flying = range.gun->getReserve().lastTaken();
    IPhysicsNode* node = nodeOf(flying);
    for (auto _ : state) {
        for (int i = 0; i < c_shots; ++i) {
            node->setPosition(Vec3(0.0f, 20.0f, 0.0f));
            node->setVelocity(Vec3(0.0f, 0.0f, 300.0f));
            node->update(c_tickSeconds);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_shots);
}
BENCHMARK(BM_ProjectileNodeUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace firingbench
