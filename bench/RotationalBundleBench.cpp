/*
 * Times one tick of 500 turrets on a hull against the same arithmetic over plain arrays. The
 * object side uses a yard built on first use and kept, so turret angles and speeds carry over
 * between runs. The yard brings its own pools and template manager, which have to be swapped into
 * the engine's globals around both building and updating. Both benchmarks count one turret tick as
 * an item, so their rates compare directly.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>

#include "AllocationCount.h"
#include "BenchTemplates.h"
#include "Engine/Core/MemoryPool.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/ObjectPool.h"
#include "Engine/World/ObjectTemplateManager.h"
#include "Engine/World/Physics/PhysicsPools.h"
#include "Engine/World/Physics/StaticPhysicsNode.h"
#include "Engine/World/RotationalBundle.h"

namespace rotationalbundlebench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

constexpr int c_parts = 500;
constexpr float c_tick = 1.0f / 30.0f;

using benchtemplates::make;
using benchtemplates::Templates;

// Eight elements more than the turrets, 508 in all, so the hull has room beside them.
MemoryPool* pool(uint32_t elementSize) { return benchtemplates::pool(elementSize, c_parts + 8); }

// A hull carrying 500 turrets that spin on yaw and follow their input on pitch within limits, built once and kept
// for the process with pools of its own.
struct Yard {
    Yard() {
        // Comes first so that the templates, the hull and its turrets are made with the yard's
        // pools and manager installed; the earlier globals return when the constructor ends.
        Open open(*this);
        turret = make<RotationalBundleTemplate>(templates, "Turret");
        // These settings and the pivot are repeated as plain numbers in the array benchmark;
        // change both together or the comparison no longer holds.
        turret->m_acceleration = Vec3(0.0f, 40.0f, 0.0f);
        turret->m_continousRotationSpeed = Vec3(90.0f, 0.0f, 0.0f);
        turret->m_maxSpeed = Vec3(1.0f, 30.0f, 0.0f);
        turret->m_minRotation = Vec3(0.0f, -10.0f, 0.0f);
        turret->m_maxRotation = Vec3(0.0f, 20.0f, 0.0f);
        turret->m_pivotPosition = Vec3(0.0f, 0.5f, 0.0f);
        hull = make<BundleTemplate>(templates, "Hull");
        for (int i = 0; i < c_parts; ++i) {
            const int32_t at = hull->addTemplate("Turret");
            // Rows of 20: turret 45 stands at x 5, z 2.
            hull->setChildPosition(Vec3(float(i % 20), 1.0f, float(i / 20)), at);
        }
        vehicle = hull->createObject();
        vehicle->init();
        int i = 0;
        // The inputs cycle through -1, 0 and 1, so a third of the turrets pitch one way, a third
        // the other and a third get no pitch input. The cast relies on the hull having only
        // turrets as children.
        for (IObject* p = vehicle->getFirstChild(); p; p = p->m_nextSibling)
            static_cast<RotationalBundle*>(p)->m_input.y = (i++ % 3) - 1.0f;
    }

    // The yard's pools and templates in place of whatever the other benchmarks installed, while it lives.
    struct Open {
        // Saves the four globals in the initializer list, before the body overwrites them. The
        // members named objects, transforms and nodes here hold those earlier values, not the
        // yard's pools of the same names.
        explicit Open(Yard& y)
            : objects(objectPool), transforms(relativeTransformPool), nodes(staticPhysicsNodePool),
              manager(objectTemplateManager) {
            objectPool = y.objects;
            relativeTransformPool = y.transforms;
            staticPhysicsNodePool = y.nodes;
            objectTemplateManager = &y.templates;
        }
        ~Open() {
            objectPool = objects;
            relativeTransformPool = transforms;
            staticPhysicsNodePool = nodes;
            objectTemplateManager = manager;
        }
        IAllocator* objects;
        IAllocator* transforms;
        IAllocator* nodes;
        IObjectTemplateManager* manager;
    };

    // The pools and templates are initialized before the constructor body runs, which is what lets
    // Open install them there.
    IAllocator* objects = pool(c_objectPoolElementSize);
    IAllocator* transforms = pool(sizeof(Mat4));
    IAllocator* nodes = pool(sizeof(StaticPhysicsNode));
    Templates templates;
    RotationalBundleTemplate* turret = nullptr;
    BundleTemplate* hull = nullptr;
    IObject* vehicle = nullptr;
};

Yard& yard() {
    // Never deleted, so no teardown runs at process exit.
    static Yard* made = new Yard();
    return *made;
}

void BM_RotationalBundleUpdate(benchmark::State& state) {
    Yard& y = yard();
    Yard::Open open(y);
    RotationalBundle* parts[c_parts];
    int n = 0;
    // Collected up front so that walking the sibling list is not timed; the bound on n keeps a
    // longer list from overrunning the array.
    for (IObject* p = y.vehicle->getFirstChild(); p && n < c_parts; p = p->m_nextSibling)
        parts[n++] = static_cast<RotationalBundle*>(p);
    // After this error the timed loop runs no iterations, so unfilled entries of parts are not
    // used.
    if (n != c_parts) state.SkipWithError("the hull did not get all its turrets");
    // Read right before and after the loop, so the yard's own allocations do not count; a single
    // one during the ticks fails the run.
    const uint64_t allocationsBefore = processAllocationCount();
    for (auto _ : state) {
        for (RotationalBundle* part : parts) part->update(c_tick, 0);
        benchmark::DoNotOptimize(parts[c_parts - 1]->m_forward);
    }
    const uint64_t allocations = processAllocationCount() - allocationsBefore;
    if (allocations != 0) state.SkipWithError("a tick allocated from the heap");
    state.counters["parts"] = c_parts;
    state.SetItemsProcessed(int64_t(state.iterations()) * c_parts);
}
BENCHMARK(BM_RotationalBundleUpdate)->Unit(benchmark::kMicrosecond);

// The floor: the same per-axis steps and the same three matrix products over plain arrays, without objects.
void BM_RotationalBundleUpdateArrays(benchmark::State& state) {
    // Static arrays start at zero and keep their values between calls. Only the pitch input is
    // set, so yaw moves by its continuous speed alone.
    static float angle[c_parts][3], speed[c_parts][3], input[c_parts][3];
    static Mat4 entry[c_parts], absolute[c_parts];
    const Mat4 parent = Mat4::identity();
    Mat4 pivot = Mat4::identity();
    pivot.m[3][1] = 0.5f;
    for (int i = 0; i < c_parts; ++i) {
        entry[i] = Mat4::identity();
        entry[i].m[3][0] = float(i % 20);
        input[i][1] = (i % 3) - 1.0f;
    }
    const float acc[3] = {0.0f, 40.0f, 0.0f}, cont[3] = {90.0f, 0.0f, 0.0f}, maxSpeed[3] = {1.0f, 30.0f, 0.0f};
    const float low[3] = {0.0f, -10.0f, 0.0f}, high[3] = {0.0f, 20.0f, 0.0f};
    for (auto _ : state) {
        for (int i = 0; i < c_parts; ++i) {
            bool moved = false;
            // Yaw and pitch only; the roll angle stays zero.
            for (int a = 0; a < 2; ++a) {
                const float before = angle[i][a];
                const float wanted = input[i][a] * maxSpeed[a];
                const float rate = acc[a] * c_tick;
                float& s = speed[i][a];
                // Moves the speed towards the wanted one by at most rate, without overshooting.
                // With input 1 on pitch, wanted is 30 and rate 40 / 30 = 1.33, so full speed comes
                // on the 23rd tick.
                s = wanted > s ? std::fmin(s + rate, wanted) : std::fmax(s - rate, wanted);
                float& x = angle[i][a];
                x += s * c_tick + cont[a] * c_tick;
                // Limits that are both zero mean a free axis, wrapped to half a turn either way:
                // yaw gains 3 degrees a tick, so 179 becomes 182 and then -178. Pitch is held
                // between -10 and 20 instead.
                if (low[a] == 0.0f && high[a] == 0.0f) {
                    if (x > 180.0f) x -= 360.0f;
                    if (x < -180.0f) x += 360.0f;
                } else {
                    x = std::fmin(std::fmax(x, low[a]), high[a]);
                }
                // The yaw step changes the angle every tick, so the matrices are rebuilt even for
                // a turret whose pitch rests at its limit.
                moved |= x != before;
            }
            if (moved) {
                Mat4 r = Mat4::identity();
                r.setYawPitchRoll(Vec3(angle[i][0], angle[i][1], angle[i][2]));
                // The identity parent is still multiplied in, to keep the count at three products.
                absolute[i] = pivot * r * entry[i] * parent;
            }
        }
        benchmark::DoNotOptimize(absolute[c_parts - 1].m[2][2]);
    }
    state.counters["parts"] = c_parts;
    state.SetItemsProcessed(int64_t(state.iterations()) * c_parts);
}
BENCHMARK(BM_RotationalBundleUpdateArrays)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rotationalbundlebench
