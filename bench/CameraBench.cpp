#include <benchmark/benchmark.h>

#include <vector>

#include "AllocationCount.h"
#include "BenchTemplates.h"
#include "Engine/Geom/IGeometry.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/Camera.h"
#include "Engine/World/FreeCamera.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/ObjectPool.h"
#include "Engine/World/Physics/PhysicsPools.h"
#include "Engine/World/Physics/StaticPhysicsNode.h"
#include "support/GeometryFake.h"
#include "support/TestTerrain.h"

namespace camerabench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

// A full server's human players, each seated in a vehicle whose camera the tick asks for its view.
constexpr int c_players = 64;
constexpr float c_tick = 1.0f / 30.0f;

using benchtemplates::make;
using benchtemplates::Templates;

MemoryPool* pool(uint32_t elementSize) { return benchtemplates::pool(elementSize, 4 * c_players + 8); }

// The hull's size: the chase views keep 1.2 times this back.
class Hull final : public testsupport::GeometryFake<> {
public:
    Hull() { radius = 4.0f; }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == geom::IID_IGeometry ? this : nullptr;
    }
};

// 64 vehicles spread over the level, each with its camera 2 above and 1 behind its centre, and 64 spectator
// cameras; built once and kept for the process with pools of its own.
struct Yard {
    Yard() {
        Open open(*this);
        camera = make<CameraTemplate>(templates, "Cam");
        hull = make<BundleTemplate>(templates, "Hull");
        hull->setChildPosition(Vec3(0.0f, 2.0f, -1.0f), hull->addTemplate("Cam"));
        spectator = make<FreeCameraTemplate>(templates, "MultiPlayerFreeCamera");
        for (int i = 0; i < c_players; ++i) {
            IObject* vehicle = hull->createObject();
            vehicle->init();
            vehicle->setComponent(IID_IGeometryComponent, &shape);
            Mat4 at = Mat4::identity();
            at.setRotationY(float(i * 37 % 360));
            at.setRow(3, Vec3(float(i % 8) * 100.0f, 20.0f, float(i / 8) * 100.0f));
            vehicle->setTransform(at);
            auto* seated = static_cast<Camera*>(vehicle->getFirstChild());
            // A human player drives: the outside views follow it.
            seated->setTraceRecording(true);
            cameras.push_back(seated);
            IObject* free = spectator->createObject();
            free->init();
            free->setTransform(at);
            freeCameras.push_back(static_cast<FreeCamera*>(free));
        }
    }

    // The yard's pools, templates and ground in place of whatever the other benchmarks installed, while it lives.
    struct Open {
        explicit Open(Yard& y)
            : objects(objectPool), transforms(relativeTransformPool), nodes(staticPhysicsNodePool),
              manager(objectTemplateManager), ground(geom::terrain), world(objectManager) {
            objectPool = y.objects;
            relativeTransformPool = y.transforms;
            staticPhysicsNodePool = y.nodes;
            objectTemplateManager = &y.templates;
            geom::terrain = &y.flat;
            objectManager = nullptr;
        }
        ~Open() {
            objectPool = objects;
            relativeTransformPool = transforms;
            staticPhysicsNodePool = nodes;
            objectTemplateManager = manager;
            geom::terrain = ground;
            objectManager = world;
        }
        IAllocator* objects;
        IAllocator* transforms;
        IAllocator* nodes;
        IObjectTemplateManager* manager;
        geom::ITerrain* ground;
        IObjectManager* world;
    };

    IAllocator* objects = pool(c_objectPoolElementSize);
    IAllocator* transforms = pool(sizeof(Mat4));
    IAllocator* nodes = pool(sizeof(StaticPhysicsNode));
    Templates templates;
    testsupport::TestTerrain flat;
    Hull shape;
    CameraTemplate* camera = nullptr;
    BundleTemplate* hull = nullptr;
    FreeCameraTemplate* spectator = nullptr;
    std::vector<Camera*> cameras;
    std::vector<FreeCamera*> freeCameras;
};

Yard& yard() {
    static Yard* made = new Yard();
    return *made;
}

// One tick's views of every seated player's camera in the mode.
void cameraViews(benchmark::State& state, int32_t mode) {
    Yard& y = yard();
    Yard::Open open(y);
    for (Camera* c : y.cameras)
        if (!c->setViewMode(mode, 0, false)) state.SkipWithError("the template refused the mode");
    Mat4 out;
    // The first tick of a mode clears and seeds the fly-by's trace, and every camera's step moves the shared clock:
    // after 500 ticks each trace has taken its second point once and holds the room it keeps from then on.
    for (int tick = 0; tick < 500; ++tick)
        for (Camera* c : y.cameras) c->updateCamera(c_tick, out);
    const uint64_t allocationsBefore = processAllocationCount();
    for (auto _ : state) {
        for (Camera* c : y.cameras) c->updateCamera(c_tick, out);
        benchmark::DoNotOptimize(out.m[3][1]);
    }
    if (processAllocationCount() != allocationsBefore) state.SkipWithError("a tick allocated from the heap");
    state.counters["players"] = c_players;
    state.SetItemsProcessed(int64_t(state.iterations()) * c_players);
}

void BM_CameraChaseViews(benchmark::State& state) { cameraViews(state, CVMChase); }
BENCHMARK(BM_CameraChaseViews)->Unit(benchmark::kMicrosecond);

void BM_CameraFlyByViews(benchmark::State& state) { cameraViews(state, CVMFlyBy); }
BENCHMARK(BM_CameraFlyByViews)->Unit(benchmark::kMicrosecond);

// The same players' spectator cameras, whose view is their own transform.
void BM_FreeCameraViews(benchmark::State& state) {
    Yard& y = yard();
    Yard::Open open(y);
    Mat4 out;
    for (auto _ : state) {
        for (FreeCamera* c : y.freeCameras) c->updateCamera(c_tick, out);
        benchmark::DoNotOptimize(out.m[3][1]);
    }
    state.counters["players"] = c_players;
    state.SetItemsProcessed(int64_t(state.iterations()) * c_players);
}
BENCHMARK(BM_FreeCameraViews)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace camerabench
