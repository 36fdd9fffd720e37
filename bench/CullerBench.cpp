/*
 * Times sphere queries through the object grid against a plain scan, the culler refresh after
 * objects move, and the building of each culler on its own. The first three benchmarks work on a
 * GridWorld, which puts its own class and object managers in the globals and gives the old ones
 * back when it is destroyed. Fixed random seeds give the grid query and the scan the same balls
 * and the same centres, so their figures can be set side by side.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/ModuleBase.h"
#include "Engine/World/BinTreeCuller.h"
#include "Engine/World/GridFakes.h"
#include "Engine/World/ObjectManager.h"
#include "Engine/World/QuadTreeCuller.h"

namespace cullerbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

using worldtest::Ball;

// Ties the two culler class ids to their real creation functions, so a lookup by id in the class
// manager finds them.
struct CullerClasses : ModuleBase {
    void getClasses(std::vector<ClassInfo>& classes) override {
        classes.push_back({CID_QuadTreeCuller, "kesk.orn2.world.Culler.QuadTreeCuller", createQuadTreeCuller});
        classes.push_back({CID_BinTreeCuller, "kesk.orn2.world.Culler.BinTreeCuller", createBinTreeCuller});
    }
};

// A world of 2,048 units with the real cullers: static objects placed before the first culler update (so in the
// bin tree), moving ones in the quad tree.
struct GridWorld {
    // The old globals are saved in the initialiser list, before the body overwrites them. The
    // class manager and its cullers are in place before the object manager and its grid are made.
    GridWorld(int statics, int movers) : previousClasses(classManager), previousObjects(objectManager) {
        classManager = static_cast<IClassManager*>(new ClassManager());
        auto* module = new CullerClasses();
        classManager->registerModule(module);
        module->release();
        manager = new ObjectManager();
        objectManager = manager;
        manager->initGrid(Vec2(0, 0), Vec2(2048, 2048), 7, Vec3());
        std::mt19937 random(1);
        // Centres stay 10 units inside the edges and radii stay below 8, so no ball reaches over
        // the side of the world.
        std::uniform_real_distribution<float> xz(10.0f, 2038.0f);
        std::uniform_real_distribution<float> y(1.0f, 40.0f);
        std::uniform_real_distribution<float> r(0.5f, 8.0f);
        for (int i = 0; i < statics + movers; ++i) {
            auto* ball = new Ball(Vec3(xz(random), y(random), xz(random)), r(random));
            ball->setFlags(hasCollision | visible | (i >= statics ? ownPhysicsNode : 0u), 0);
            ball->setFlags(inGrid, 0);
            if (i < statics) manager->queueCullerUpdate(ball);
            (i < statics ? staticBalls : movingBalls).push_back(ball);
        }
        // The first update runs here, during setup, so its cost stays out of the timed loops.
        manager->updateCullers();
    }
    // Undoes the constructor in reverse: the object manager goes while the class manager is still
    // installed.
    ~GridWorld() {
        manager->release();
        objectManager = previousObjects;
        classManager->release();
        classManager = previousClasses;
    }

    IClassManager* previousClasses;
    IObjectManager* previousObjects;
    ObjectManager* manager;
    std::vector<Ball*> staticBalls;
    std::vector<Ball*> movingBalls;
};

std::vector<Vec3> queryCentres(int count) {
    std::mt19937 random(2);
    std::uniform_real_distribution<float> xz(0.0f, 2048.0f);
    std::vector<Vec3> centres;
    // Balls lie between heights 1 and 40, at most 20 from this height, so a radius of 50 reaches
    // every height near the centre.
    for (int i = 0; i < count; ++i) centres.emplace_back(xz(random), 20.0f, xz(random));
    return centres;
}

void reportPerQuery(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations());
    // The rate divides by the elapsed seconds and the inversion turns that into time per query:
    // 1,000,000 queries in 0.5 s give 0.001 / 0.5 = 0.002, inverted 500 ns.
    state.counters["ns_per_query"] =
        benchmark::Counter(double(state.iterations()) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A radius-50 sphere over 10,000 static and 1,000 moving objects, through the grid.
void BM_SphereQueryThroughTheGrid(benchmark::State& state) {
    GridWorld world(10000, 1000);
    const std::vector<Vec3> centres = queryCentres(1024);
    std::vector<IObject*> out;
    size_t i = 0;
    size_t found = 0;
    for (auto _ : state) {
        // The mask wraps the index because the count of centres, 1024, is a power of two; query
        // 1024 uses centre 0 again.
        world.manager->getObjectsInRadius(centres[i++ & 1023], 50.0f, out, nullptr);
        found += out.size();
    }
    benchmark::DoNotOptimize(found);
    state.counters["found_per_query"] = double(found) / double(state.iterations());
    reportPerQuery(state);
}
BENCHMARK(BM_SphereQueryThroughTheGrid);

// The same query as a scan of every object, for comparison.
void BM_SphereQueryByScan(benchmark::State& state) {
    GridWorld world(10000, 1000);
    std::vector<IObject*> all(world.staticBalls.begin(), world.staticBalls.end());
    all.insert(all.end(), world.movingBalls.begin(), world.movingBalls.end());
    const std::vector<Vec3> centres = queryCentres(1024);
    std::vector<IObject*> out;
    size_t i = 0;
    size_t found = 0;
    for (auto _ : state) {
        const Vec3& c = centres[i++ & 1023];
        out.clear();
        for (IObject* o : all) {
            // A ball counts when it overlaps the sphere, not only when its centre is inside: one
            // of radius 8 is found up to, but not at, a distance of 58.
            const float reach = o->getRadius() + 50.0f;
            if (distanceSquared(c, o->getTransform().row(3)) < reach * reach) out.push_back(o);
        }
        found += out.size();
    }
    benchmark::DoNotOptimize(found);
    state.counters["found_per_query"] = double(found) / double(state.iterations());
    reportPerQuery(state);
}
BENCHMARK(BM_SphereQueryByScan);

// One simulation step's culler refresh with 1,000 moving objects, each moved 2 units.
void BM_UpdateCullersWithMovingObjects(benchmark::State& state) {
    GridWorld world(10000, 1000);
    float step = 2.0f;
    for (auto _ : state) {
        for (Ball* ball : world.movingBalls) {
            Vec3 p = ball->getPosition();
            p.x += step;
            ball->place(p);
        }
        // Turning the step round brings each ball back every second pass, so none drifts out of
        // the world however many iterations run.
        step = -step;
        world.manager->updateCullers();
    }
    // The factor is the number of moving balls and must follow the second argument of the world
    // above.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_UpdateCullersWithMovingObjects)->Unit(benchmark::kMicrosecond);

// Balancing a bin tree of N leaves; the time per leaf should grow slowly with N.
void BM_BinTreeBuild(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    worldtest::Balls balls;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> xz(0.0f, 4096.0f);
    for (int i = 0; i < count; ++i) balls.make(Vec3(xz(random), 5.0f, xz(random)), 2.0f);
    for (auto _ : state) {
        // Creating, filling and releasing the tree are kept off the clock; only build() is timed.
        // Each iteration needs a fresh tree, filled with the same balls.
        state.PauseTiming();
        auto* tree = static_cast<BinTreeCuller*>(createBinTreeCuller(IID_ICuller, 0));
        for (Ball* ball : balls.all()) tree->insert(ball->getPosition(), 2.0f, ball);
        state.ResumeTiming();
        tree->build();
        state.PauseTiming();
        state.counters["height"] = tree->root()->height;
        tree->release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ns_per_leaf"] = benchmark::Counter(double(state.iterations()) * count * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BinTreeBuild)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The cells one quad tree makes for a world of the given size, as initGrid sizes it.
void BM_QuadTreeCellMemory(benchmark::State& state) {
    const float size = static_cast<float>(state.range(0));
    // Half the size, capped at 1000, plus half the diagonal: 2048 gives 1000 + 1448 = 2448, and
    // 16384 gives 1000 + 11585 = 12585.
    const float extent = std::min(0.5f * size, 1000.0f) + 0.5f * std::sqrt(2.0f * size * size);
    for (auto _ : state) {
        auto* tree = static_cast<ICuller*>(createQuadTreeCuller(IID_ICuller, 0));
        tree->init(Vec3(0.5f * size, 0.0f, 0.5f * size), 0.25f * size, 32.0f, extent);
        tree->release();
    }
    // Worked out from the extent and the 32 passed to init above; change them together or the
    // counters describe another tree.
    const uint64_t cells = QuadTreeCuller::cellCountFor(extent, 32.0f);
    state.counters["cells"] = double(cells);
    state.counters["cell_bytes"] = double(cells * QuadTreeCuller::cellBytes());
}
BENCHMARK(BM_QuadTreeCellMemory)->Arg(2048)->Arg(16384)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cullerbench
