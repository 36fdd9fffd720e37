#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "Engine/World/BundleTemplate.h"
#include "Engine/World/Physics/PhysicsFloatingBundle.h"
#include "Engine/World/Physics/PhysicsWing.h"
#include "Engine/World/VehicleParts/Engine.h"
#include "Engine/World/VehicleParts/FloatingBundle.h"
#include "Engine/World/VehicleParts/Wing.h"
#include "MallocCount.h"
#include "support/BoxCollisionMesh.h"
#include "support/VehicleWorld.h"

namespace waterandairbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;
using testsupport::BoxCollisionMesh;

constexpr int c_craft = 100;
constexpr float c_water = 15.0f;

IPhysicsNode* nodeOf(IObject* object) { return queryAs<IPhysicsNode>(object->m_physicsNode, IID_IPhysicsNode); }

// 100 aircraft (a hull, one thrust engine, four wings) flying level at 60 along z high above the flat test terrain,
// and 100 boats (a hull on four floats) afloat on its water, each made from real templates and set going.
struct Fleet {
    Fleet() : world(2048) {
        world.terrain.waterLevel = c_water;
        auto* jet = dynamic_cast<EngineTemplate*>(world.templates->createTemplateByTypeName("Engine", "jet"));
        jet->setEngineType(c_ETRocket);
        jet->m_maxSpeed = Vec3();
        auto* wing = dynamic_cast<WingTemplate*>(world.templates->createTemplateByTypeName("Wing", "wing"));
        wing->setPitchOffset(5.0f);
        auto* plane = dynamic_cast<BundleTemplate*>(world.templates->createTemplateByTypeName("Bundle", "plane"));
        plane->setPhysicsFlag(mobilePhysics, true);
        plane->m_mass = 1000.0f;
        plane->addTemplate("jet");
        for (const Vec3& at : {Vec3(-2, 0, 0.5f), Vec3(2, 0, 0.5f), Vec3(-1, 0, -2), Vec3(1, 0, -2)})
            plane->setChildPosition(at, plane->addTemplate("wing"));
        world.templates->createTemplateByTypeName("FloatingBundle", "float");
        auto* boat = dynamic_cast<BundleTemplate*>(world.templates->createTemplateByTypeName("Bundle", "boat"));
        boat->setPhysicsFlag(mobilePhysics, true);
        boat->m_mass = 1000.0f;
        boat->m_drag = 0.5f;
        for (const Vec3& at : {Vec3(-1, -0.5f, 2), Vec3(1, -0.5f, 2), Vec3(-1, -0.5f, -2), Vec3(1, -0.5f, -2)})
            boat->setChildPosition(at, boat->addTemplate("float"));

        for (int i = 0; i < c_craft; ++i) {
            IObject* p = world.place("plane", Vec3(float(i % 10) * 20.0f, 300.0f, float(i / 10) * 20.0f));
            p->m_geometry = interfaceOf<geom::IGeometry>(&shape);
            nodeOf(p)->setVelocity(Vec3(0, 0, 60));
            for (IObject* part = p->getFirstChild(); part; part = part->m_nextSibling)
                if (auto* w = dynamic_cast<Wing*>(part)) wings.push_back(w->getWingNode());
            IObject* b = world.place("boat", Vec3(300.0f + float(i % 10) * 10.0f, c_water + 1.25f,
                                                  float(i / 10) * 10.0f));
            b->m_geometry = interfaceOf<geom::IGeometry>(&shape);
            nodeOf(b)->setVelocity(Vec3(0, 0.3f, 0));
            for (IObject* part = b->getFirstChild(); part; part = part->m_nextSibling)
                if (auto* f = dynamic_cast<FloatingBundle*>(part)) floats.push_back(f->getFloatNode());
        }
        // The wings take their frames from their parts' first updates.
        world.tick();
    }
    ~Fleet() {
        world.objects->removeAllObjects();
        world.objects->deleteKilledObjects();
    }

    testsupport::VehicleWorld world;
    BoxCollisionMesh shape{Vec3(1, 0.5f, 2)};
    std::vector<PhysicsWing*> wings;
    std::vector<PhysicsFloatingBundle*> floats;
};

// The same arithmetic on plain arrays: each wing's lift from its speed and axis, limited, handed on as a force
// along the axis; each float's submersion, blended lift, damping and buoyancy.
struct BareFleet {
    explicit BareFleet(const Fleet& fleet) {
        for (PhysicsWing* w : fleet.wings) {
            velocity.push_back(Vec3(0, 0, 60));
            axis.push_back(w->m_wingFrame.row(1));
        }
        for (PhysicsFloatingBundle* f : fleet.floats) height.push_back(f->getPosition().y);
        force.resize(axis.size());
        lift.resize(height.size());
    }
    void step() {
        const float coefficient = 1.1f * 14.73f / 9.82f;
        for (size_t i = 0; i < axis.size(); ++i) {
            const Vec3 v = velocity[i];
            const float s = length(v);
            const float c = s > 0.0f ? dot(v, axis[i]) / s : 0.0f;
            const float a = std::asin(std::fmax(-1.0f, std::fmin(1.0f, c))) * 57.295776f;
            const float f = a >= 0.0f && a < 45.0f ? a * (45.0f - a) / 506.25f
                                                   : (a < 0.0f && a > -45.0f ? a * (a + 45.0f) / 506.25f : 0.0f);
            float l = s * s * (0.75f * f + 0.25f * c) * coefficient * 0.0025f * (1.0f - 300.0f / 1000.0f);
            l = std::fmax(-200.0f, std::fmin(200.0f, l));
            force[i] = scale(axis[i], -l);
        }
        for (size_t i = 0; i < height.size(); ++i) {
            float s = height[i] - 1.0f - c_water;
            if (s >= 0.0f) continue;
            const float blend = std::fmax(0.0f, std::fmin(1.0f, -s));
            s = std::fmax(s, -1.0f);
            const float buoyancy = -14.73f * (-s * (blend * 10.0f + (1.0f - blend) * 10.0f)) / -9.82f;
            lift[i] = 0.5f * ((1.0f - s) + 25.0f * s) * 100.0f * 2.0f * 4.0f / 1000.0f * 0.3f + buoyancy;
        }
        benchmark::DoNotOptimize(force.data());
        benchmark::DoNotOptimize(lift.data());
    }
    std::vector<Vec3> velocity, axis, force;
    std::vector<float> height, lift;
};

double secondsOf(auto&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The node steps of one tick, 400 wings and 400 floats, timed against the bare loop; after the warm-up the heap
// allocations of the parts' updates and node steps, and of whole ticks.
void BM_WingAndFloatNodeSteps(benchmark::State& state) {
    Fleet fleet;
    BareFleet bare(fleet);
    const float dt = testsupport::VehicleWorld::c_tick;
    double nodes = 0.0, plain = 0.0;
    for (auto _ : state) {
        const double seconds = secondsOf([&] {
            for (PhysicsWing* w : fleet.wings) w->update(dt);
            for (PhysicsFloatingBundle* f : fleet.floats) f->update(dt);
        });
        plain += secondsOf([&] { bare.step(); });
        nodes += seconds;
        state.SetIterationTime(seconds);
    }
    const double n = double(state.iterations());
    state.counters["nodes_us"] = nodes / n * 1e6;
    state.counters["bare_us"] = plain / n * 1e6;
    state.counters["ratio"] = nodes / plain;
    for (int i = 0; i < 30; ++i) fleet.world.tick();
    if (!startCountingAllocations()) {
        state.SkipWithError("the malloc hook sees no allocations");
        return;
    }
    // The parts' own share of a tick: their updates and the integration of every node.
    for (int i = 0; i < 30; ++i) {
        fleet.world.objects->updateObjects(dt, 0, 3);
        fleet.world.nodes->update(dt, nullptr);
    }
    g_countAllocations = false;
    const uint64_t parts = g_allocations;
    state.counters["allocations_per_tick"] = double(parts) / 30.0;
    // Whole ticks, the collision pass with it: the planes keep flying into cells of the object grid they have not
    // been in before.
    startCountingAllocations();
    for (int i = 0; i < 30; ++i) fleet.world.tick();
    g_countAllocations = false;
    state.counters["whole_tick_allocations_per_tick"] = double(g_allocations) / 30.0;
    if (parts != 0) state.SkipWithError("the parts' steps allocated");
}
BENCHMARK(BM_WingAndFloatNodeSteps)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace waterandairbench
