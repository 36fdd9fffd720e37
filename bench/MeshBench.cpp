#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Engine/Geom/BaseModule.h"
#include "Engine/Geom/CollisionModule.h"
#include "Engine/Geom/Mesh/StandardMesh.h"
#include "Engine/Geom/StandardMeshRenderer.h"
#include "MallocCount.h"
#include "support/MeshFileBytes.h"
#include "support/RestoreGlobal.h"
#include "support/ScopedFileManager.h"
#include "support/ScopedModules.h"
#include "support/TempDir.h"

namespace meshbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;
namespace sm = vdtest::sm;
using vdtest::Bytes;

constexpr uint32_t c_meshes = 4096;
// 50 blocks of 32768 vertices of 32 bytes and 16384 indices: 50 MB of render data.
constexpr uint32_t c_heavyBlocks = 50;

// A crate file of two box collision lods, once with one lod and no render data, once with 50 MB of it. Written
// once for the process.
struct MeshFiles {
    MeshFiles() {
        const Bytes collision = sm::collision({sm::boxEntry(1.0f), sm::boxEntry(2.0f)});
        const Bytes empty = sm::head(9).append(collision).append(sm::emptyLods(1)).u32(0).u32(0);
        dir.write("standardmesh/empty.sm", std::string(empty.data().begin(), empty.data().end()));
        std::vector<sm::Block> blocks(c_heavyBlocks, sm::Block{32, 32768, 16384});
        const Bytes heavy = sm::head(9).append(collision).u32(1).append(sm::lod(blocks)).u32(0).u32(0);
        heavyBytes = heavy.size();
        dir.write("standardmesh/heavy.sm", std::string(heavy.data().begin(), heavy.data().end()));
        // The same 50 block headers with no data behind them: what the blocks cost apart from their bytes.
        std::vector<sm::Block> bare(c_heavyBlocks, sm::Block{32, 0, 0});
        const Bytes headers = sm::head(9).append(collision).u32(1).append(sm::lod(bare)).u32(0).u32(0);
        dir.write("standardmesh/headers.sm", std::string(headers.data().begin(), headers.data().end()));
        // And with a tenth of the heavy data: as many steps over bytes, each past the read buffer, as the heavy
        // file takes, so the two differ only in how many bytes are stepped over.
        std::vector<sm::Block> tenth(c_heavyBlocks, sm::Block{32, 3277, 1638});
        const Bytes light = sm::head(9).append(collision).u32(1).append(sm::lod(tenth)).u32(0).u32(0);
        lightBytes = light.size();
        dir.write("standardmesh/light.sm", std::string(light.data().begin(), light.data().end()));
    }

    vdtest::TempDir dir;
    size_t heavyBytes = 0;
    size_t lightBytes = 0;
};

const MeshFiles& meshFiles() {
    static const MeshFiles files;
    return files;
}

// The geometry and collision classes, the mesh pools, the renderer and the loaded crate, for one run: the globals
// they take are put back at its end, whatever runs next.
struct Scene {
    Scene() {
        renderer = static_cast<IStandardMeshRenderer*>(
            classManager->createInstance(CID_StandardMeshRenderer, IID_IStandardMeshRenderer, 0));
        standardMeshRenderer = renderer;
        crate = make("empty");
        if (!crate->load(false)) crate.reset();
    }
    ~Scene() {
        crate.reset();
        if (renderer) renderer->release();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    static RefPtr<StandardMeshTemplate> make(const std::string& file) {
        auto t = RefPtr<StandardMeshTemplate>::adopt(static_cast<StandardMeshTemplate*>(
            static_cast<IStandardMeshTemplate*>(createObject<StandardMeshTemplate>(IID_IStandardMeshTemplate, 0))));
        t->setName(file);
        t->setFile(file);
        return t;
    }

    const MeshFiles& files = meshFiles();
    vdtest::ScopedWorkingFolder folder{files.dir.path()};
    vdtest::ScopedFileManager fileManager;
    vdtest::ScopedModules modules{{new BaseModule(), new CollisionModule()}};
    vdtest::RestoreGlobal<IStandardMeshRenderer*> keepRenderer{standardMeshRenderer};
    IStandardMeshRenderer* renderer = nullptr;
    RefPtr<StandardMeshTemplate> crate;
};

// Opening and reading a mesh file on a fresh template: with no render data, with 50 MB of it stepped over, with
// the same 50 blocks holding none, and with them holding 5 MB.
void BM_MeshFileLoad(benchmark::State& state) {
    Scene s;
    const char* const files[] = {"empty", "heavy", "headers", "light"};
    const std::string file = files[state.range(0)];
    for (auto _ : state) {
        RefPtr<StandardMeshTemplate> t = Scene::make(file);
        if (!t->load(false)) {
            state.SkipWithError("the mesh file did not load");
            return;
        }
        benchmark::DoNotOptimize(t->getLods());
    }
    const size_t bytes = state.range(0) == 1 ? s.files.heavyBytes : state.range(0) == 3 ? s.files.lightBytes : 0;
    state.counters["renderMB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_MeshFileLoad)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// 4,096 meshes made from a loaded template and released, newest first, once the pool block exists.
void BM_MeshCreateRelease4096(benchmark::State& state) {
    Scene s;
    if (!s.crate) {
        state.SkipWithError("the crate did not load");
        return;
    }
    std::vector<IGeometry*> meshes(c_meshes, nullptr);
    const auto cycle = [&] {
        for (IGeometry*& m : meshes) m = s.crate->createGeometry();
        for (auto it = meshes.rbegin(); it != meshes.rend(); ++it) (*it)->release();
    };
    cycle();
    const bool counting = startCountingAllocations();
    for (auto _ : state) cycle();
    g_countAllocations = false;
    state.counters["allocations"] = counting ? double(g_allocations) : -1.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * c_meshes);
}
BENCHMARK(BM_MeshCreateRelease4096)->Unit(benchmark::kMicrosecond);

// A fall onto the crate, through the mesh (forwarded to its collision lod) and against the collision mesh itself.
template <bool Forwarded>
void BM_MeshCollide(benchmark::State& state) {
    Scene s;
    if (!s.crate) {
        state.SkipWithError("the crate did not load");
        return;
    }
    auto mesh = RefPtr<IGeometry>::adopt(s.crate->createGeometry());
    IVectorCollider* collider = Forwarded ? queryAs<IVectorCollider>(mesh.get(), IID_IVectorCollider)
                                          : s.crate->getColliders()[0].get();
    const Mat4 at = Mat4::identity();
    int hits = 0;
    for (auto _ : state) {
        Vec3 normal, contact;
        float approach = 0, depth = 0, travel = 0;
        uint32_t material = 0;
        hits += collider->collide(false, at, {0.5f, 10, 0.25f}, {0, -20, 0}, normal, contact, approach, depth, travel,
                                  &material);
        benchmark::DoNotOptimize(contact);
    }
    if (hits != int(state.iterations())) state.SkipWithError("the fall missed the crate");
}
BENCHMARK_TEMPLATE(BM_MeshCollide, true);
BENCHMARK_TEMPLATE(BM_MeshCollide, false);

}  // namespace
}  // namespace meshbench
