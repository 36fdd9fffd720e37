#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "Engine/World/BundleTemplate.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/MaterialManager.h"
#include "Engine/World/Physics/PhysicsEngine.h"
#include "Engine/World/Physics/PhysicsGripFlags.h"
#include "Engine/World/Physics/PhysicsSpring.h"
#include "Engine/World/Physics/ResponsePhysics.h"
#include "Engine/World/SimpleObjectTemplate.h"
#include "Engine/World/VehicleParts/Engine.h"
#include "Engine/World/VehicleParts/Spring.h"
#include "MallocCount.h"
#include "support/BoxCollisionMesh.h"
#include "support/VehicleWorld.h"

namespace contactresolutionbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;
using testsupport::BoxCollisionMesh;

constexpr double c_tickSeconds = 1.0 / 30.0;
constexpr int c_vehicles = 100;
constexpr int c_soldiers = 64;
constexpr int c_vertices = 50;
constexpr float c_wheelRadius = 0.4f;

IPhysicsNode* nodeOf(IObject* object) { return queryAs<IPhysicsNode>(object->m_physicsNode, IID_IPhysicsNode); }

// Soldiers are told apart by their template's class.
class SoldierBodyTemplate final : public SimpleObjectTemplate {
public:
    SoldierBodyTemplate() {
        setPhysicsFlag(mobilePhysics, true);
        setPhysicsFlag(collisionPhysics, true);
    }
    uint32_t getClassId() override { return CID_VDSoldierTemplate; }
};

// 50 vertices round a wheel's rim, on both of its sides.
std::vector<geom::CollisionVertex> rim() {
    std::vector<geom::CollisionVertex> out;
    for (int i = 0; i < c_vertices; ++i) {
        const float a = 6.2831853f * float(i / 2) / float(c_vertices / 2);
        out.push_back({i % 2 ? 0.2f : -0.2f, -c_wheelRadius * std::cos(a), c_wheelRadius * std::sin(a), 0});
    }
    return out;
}

// 50 vertices spread over a hull's box.
std::vector<geom::CollisionVertex> hullPoints(const Vec3& h) {
    std::vector<geom::CollisionVertex> out = BoxCollisionMesh::corners(h);
    for (int i = 0; out.size() < size_t(c_vertices); ++i)
        out.push_back({h.x * (float(i % 7) / 3.0f - 1.0f), i % 2 ? h.y : -h.y, h.z * (float(i / 7 % 6) / 2.5f - 1.0f), 0});
    return out;
}

// A parking lot of cars on four wheel springs each, parked 6 apart, and a squad of soldier-class bodies standing
// apart from them, settled on the flat test terrain.
struct ParkingLot {
    ParkingLot() : world(1024) {
        // The server's own material table, with the ground's material as a script declares it.
        ground = static_cast<MaterialManager*>(
            static_cast<IMaterialManager*>(MaterialManager::create(IID_IMaterialManager, 0)));
        ground->selectMaterial(0);
        materialManager = ground;
        auto* motor = dynamic_cast<EngineTemplate*>(world.templates->createTemplateByTypeName("Engine", "motor"));
        motor->setEngineType(c_ETCar);
        motor->m_maxSpeed = Vec3();
        world.mountWheels(motor);
        auto* hull = dynamic_cast<BundleTemplate*>(world.templates->createTemplateByTypeName("Bundle", "hull"));
        hull->setPhysicsFlag(mobilePhysics, true);
        hull->setPhysicsFlag(collisionPhysics, true);
        hull->addTemplate("motor");

        hullShape.levels[0] = hullPoints(hullShape.half);
        wheelShape.levels[0] = rim();
        soldierShape.levels[0] = BoxCollisionMesh::corners(soldierShape.half);
        for (int i = 0; i < c_vehicles; ++i) {
            IObject* car = world.place("hull", Vec3(float(i % 10) * 6.0f, 10.7f, float(i / 10) * 6.0f));
            car->m_geometry = interfaceOf<geom::IGeometry>(&hullShape);
            for (IObject* part = car->getFirstChild()->getFirstChild(); part; part = part->m_nextSibling) {
                part->m_geometry = interfaceOf<geom::IGeometry>(&wheelShape);
                wheels.push_back(part);
            }
            responsephysics::responseOf(car)->setDirtyNextToCheck();
            cars.push_back(car);
        }
        soldierTemplate->setName("soldier");
        for (int i = 0; i < c_soldiers; ++i) {
            IObject* soldier = soldierTemplate->createObject();
            soldier->init();
            soldier->setPosition(Vec3(100.0f + float(i % 8) * 3.0f, 10.9f, float(i / 8) * 3.0f));
            soldier->m_geometry = interfaceOf<geom::IGeometry>(&soldierShape);
            nodeOf(soldier)->setMass(80.0f);
        }
        for (int i = 0; i < 200; ++i) tick();
    }
    ~ParkingLot() {
        world.objects->removeAllObjects();
        world.objects->deleteKilledObjects();
        soldierTemplate->release();
        materialManager = &world.materials;
        ground->release();
    }

    void setAsleep(bool asleep) {
        for (IObject* car : cars) {
            if (asleep)
                nodeOf(car)->sleep();
            else
                nodeOf(car)->wakeUp();
        }
    }
    // One tick, the collision pass timed apart; its seconds.
    double tick() {
        world.objects->updateObjects(VehicleWorldTick, 0, 3);
        world.nodes->update(VehicleWorldTick, nullptr);
        world.responses->setDirty();
        const auto start = std::chrono::steady_clock::now();
        world.objects->updateCullers();
        world.responses->beginFrame();
        world.responses->update(VehicleWorldTick);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        world.responses->setDirty();
        return seconds;
    }

    static constexpr float VehicleWorldTick = testsupport::VehicleWorld::c_tick;
    testsupport::VehicleWorld world;
    BoxCollisionMesh hullShape{Vec3(1.2f, 0.4f, 2.2f)};
    BoxCollisionMesh wheelShape{Vec3(0.2f, c_wheelRadius, c_wheelRadius)};
    BoxCollisionMesh soldierShape{Vec3(0.3f, 0.9f, 0.3f)};
    SoldierBodyTemplate* soldierTemplate = new SoldierBodyTemplate();
    MaterialManager* ground = nullptr;
    std::vector<IObject*> cars;
    std::vector<IObject*> wheels;
};

// The collision pass of a tick over the parked cars, awake, and the soldiers, against the 33.3 ms of a tick; the
// heap allocations of whole ticks after the warm-up are counted as well.
void restingScene(benchmark::State& state, bool asleep) {
    ParkingLot lot;
    double passing = 0.0;
    for (auto _ : state) {
        lot.setAsleep(asleep);
        const double seconds = lot.tick();
        passing += seconds;
        state.SetIterationTime(seconds);
    }
    const double perTick = passing / double(state.iterations());
    state.counters["pass_us"] = perTick * 1e6;
    state.counters["share_of_tick_pct"] = 100.0 * perTick / c_tickSeconds;
    if (!startCountingAllocations()) {
        state.SkipWithError("the malloc hook sees no allocations");
        return;
    }
    for (int i = 0; i < 30; ++i) {
        lot.setAsleep(asleep);
        lot.tick();
    }
    g_countAllocations = false;
    state.counters["allocations_per_tick"] = double(g_allocations) / 30.0;
    if (g_allocations != 0) state.SkipWithError("the tick allocated");
}

void BM_RestingVehiclesCollisionPass(benchmark::State& state) { restingScene(state, false); }
BENCHMARK(BM_RestingVehiclesCollisionPass)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SleepingVehiclesCollisionPass(benchmark::State& state) { restingScene(state, true); }
BENCHMARK(BM_SleepingVehiclesCollisionPass)->UseManualTime()->Unit(benchmark::kMicrosecond);

// What a resting wheel gathers in a tick: four contacts under it, sliding slowly along its axis.
void gather(ResponsePhysics* response) {
    for (float x : {-0.15f, -0.05f, 0.05f, 0.15f})
        response->addContact(Vec3(x, -c_wheelRadius, 0.0f), Vec3(0.0f, -0.05f, 0.02f), Vec3(0.0f, 1.0f, 0.0f), 0.0f,
                             0, 0);
}

// The resolution step alone over the parked cars' wheels: each wheel's contacts applied and its friction, drive,
// load and roll worked out.
void BM_ResolutionStep(benchmark::State& state) {
    ParkingLot lot;
    std::vector<ResponsePhysics*> responses;
    std::vector<IPhysicsNode*> nodes;
    for (IObject* w : lot.wheels) {
        responses.push_back(static_cast<ResponsePhysics*>(responsephysics::responseOf(w)));
        nodes.push_back(nodeOf(w));
    }
    lot.setAsleep(false);
    for (auto _ : state) {
        for (size_t i = 0; i < responses.size(); ++i) {
            gather(responses[i]);
            // The contact tests have worked out where each wheel is by now.
            benchmark::DoNotOptimize(nodes[i]->getPosition());
        }
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < responses.size(); ++i) {
            responses[i]->applyContacts(nodes[i]);
            responses[i]->applyFriction(nodes[i]);
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(responses.size()));
}
BENCHMARK(BM_ResolutionStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same arithmetic on plain arrays: the wheel's push out along the normal, the limits, the sliding speed, the
// engine's drive and shifting, the clamp with the sticking bit, the engine's load with its two curve reads, the
// turn of the wheel about its axle (the same matrix turn) with its place in the world worked out again, and the
// averaged friction on the hull, with nothing looked up.
struct Wheels {
    explicit Wheels(size_t n)
        : push(n), rootPush(n), normal(n, Vec3(0, 1, 0)), speed(n), point(n), forward(n, Vec3(0, 0, 1)), place(n),
          rootPlace(n, Vec3(0, 0.5f, 0)), turn(n), absolute(n), mount(n), angle(n), grip(n), hullAcceleration(n),
          hullFriction(n),
          hullFrictionTurn(n), hullWeight(n), load(n), loadCount(n), sleep(n, 100) {
        for (Mat4& m : turn) m = Mat4::identity();
        for (Mat4& m : mount) m = Mat4::identity();
        for (int i = 0; i < 101; ++i) curve[i] = 0.7f + 0.003f * float(i);
    }
    float curveAt(float percent) const {
        const int i = int(percent);
        const float t = percent - float(i);
        return i >= 100 ? curve[100] : (1.0f - t) * curve[i] + t * curve[i + 1];
    }
    std::vector<Vec3> push, rootPush, normal, speed, point, forward, place, rootPlace;
    // The wheel's transform on the engine, in the world, and the engine's in the world.
    std::vector<Mat4> turn, absolute, mount;
    std::vector<float> angle;
    std::vector<uint8_t> grip;
    std::vector<Vec3> hullAcceleration, hullFriction, hullFrictionTurn;
    std::vector<float> hullWeight, load, loadCount;
    std::vector<int32_t> sleep;
    float curve[101];
};

void bareResolution(Wheels& w, size_t i, float throttle, float gravity) {
    const float rate = 30.0f;
    const Vec3 n = w.normal[i];
    const float s = std::fmin(std::fmax(dot(w.push[i], n) - dot(w.rootPush[i], n), 0.0f), 1.0f);
    if (s != 0.0f) w.place[i] = add(w.place[i], scale(n, s));
    w.push[i] = w.rootPush[i] = Vec3();

    const float g = 9.82f / rate;
    const float hold = 2.25f * g * n.y, slide = 1.5f * g * n.y;
    Vec3 v = w.speed[i];
    v.y += gravity / rate;
    const float nn = lengthSquared(n);
    const Vec3 vt = sub(v, scale(n, dot(v, n) / nn));
    const Vec3 f = w.forward[i];
    w.hullAcceleration[i] = add(w.hullAcceleration[i], scale(vt, -0.01f));
    const float gear = 35.0f / w.curveAt(100.0f);
    const float drive = gear * throttle;
    Vec3 target = add(scale(f, drive), scale(f, 0.0f * dot(vt, f) / lengthSquared(f)));
    target = sub(target, scale(n, dot(target, n) / nn));
    Vec3 dv = sub(target, vt);
    w.angle[i] += dot(f, target) / c_wheelRadius;
    if (w.angle[i] > 360.0f) w.angle[i] -= 360.0f;
    w.turn[i].rotateAboutOwnX(w.angle[i]);
    // Where the turned wheel now stands in the world, as its place is worked out again.
    w.absolute[i] = w.turn[i] * w.mount[i];
    const float change = lengthSquared(dv);
    if (w.grip[i] & 0x80) {
        if (change > hold * hold) {
            dv = scale(dv, hold / std::sqrt(change));
            w.grip[i] &= 0x7F;
            if (lengthSquared(dv) > slide * slide) dv = scale(dv, slide / std::sqrt(lengthSquared(dv)));
        }
    } else if (change > slide * slide) {
        dv = scale(dv, slide / std::sqrt(change));
    } else {
        w.grip[i] |= 0x80;
    }
    const float torque = w.curveAt(100.0f * std::fmin(std::fabs(throttle), 1.0f)) * 60.0f;
    const float x = std::fmin(std::fmax(dot(dv, f) * gear / torque, -1.0f), 1.0f);
    w.load[i] = (w.load[i] * w.loadCount[i] + x) * 0.99f / (w.loadCount[i] + 1.0f);
    w.loadCount[i] += 1.0f;
    const Vec3 at = sub(add(w.place[i], w.point[i]), w.rootPlace[i]);
    const Vec3 friction = scale(dv, rate);
    const float weight = w.hullWeight[i], share = 1.0f / (weight + 1.0f);
    w.hullFriction[i] = scale(add(scale(w.hullFriction[i], weight), friction), share);
    w.hullFrictionTurn[i] = scale(add(scale(w.hullFrictionTurn[i], weight), cross(at, friction)), share);
    w.hullWeight[i] = weight + 1.0f;
    Vec3 moving = w.speed[i];
    if (lengthSquared(moving) > 0.1f && w.sleep[i] >= 0) w.sleep[i] = 100;
    w.speed[i] = w.point[i] = w.normal[i] = Vec3();
}

void BM_ResolutionBareLoop(benchmark::State& state) {
    const size_t n = size_t(c_vehicles) * 4;
    Wheels w(n);
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) {
            w.normal[i] = Vec3(0, 1, 0);
            w.speed[i] = Vec3(0.0f, -0.05f, 0.02f);
            w.point[i] = Vec3(0.0f, -c_wheelRadius, 0.0f);
            w.hullWeight[i] = 0.0f;
        }
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < n; ++i) bareResolution(w, i, 0.0f, -14.73f);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    benchmark::DoNotOptimize(w.hullFriction.data());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_ResolutionBareLoop)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace contactresolutionbench
