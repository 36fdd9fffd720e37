/*
 * Times three kinds of per-tick object work: the manager's update step, the posting of delayed
 * messages, and deriving transforms down a tree. The first two have a plain counterpart, a vector
 * walk and a multimap, to show what the manager costs beyond it. Runs that use real objects start
 * with a World, which supplies the global manager and the pools. The message runs draw their
 * delays from the same fixed seeds, so both queues receive the same values in the same order.
 */
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "Engine/World/CompositeObject.h"
#include "Engine/World/ObjectManager.h"
#include "Engine/World/TreeFakes.h"
#include "TickObject.h"
#include "support/RestoreGlobal.h"

namespace objectupdatebench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

constexpr int c_updatedObjects = 20000;
constexpr int c_queuedMessages = 10000;
// Posts between two clean-ups of the measured object's messages, so the queue stays near its size.
constexpr int c_postsPerRound = 1024;

using benchobjects::TickObject;

// The members are initialised before the constructor body and destroyed after the destructor body,
// so the pools are there before the manager is made and remain until it has been released.
struct World {
    World() {
        worldtest::registerFakeCullers();
        manager = new ObjectManager();
        objectManager = manager;
    }
    ~World() { manager->release(); }
    vdtest::RestoreGlobal<IObjectManager*> keepManager{objectManager};
    worldtest::ScopedObjectPool pool;
    worldtest::ScopedRelativeTransformPool transforms;
    ObjectManager* manager;
};

void perObject(benchmark::State& state, int objects) {
    state.SetItemsProcessed(state.iterations() * objects);
    // An inverted rate is time divided by value: 100 steps over 20000 objects in 0.2 s give 0.2 /
    // (100 * 20000 * 1e-9) = 100 ns.
    state.counters["ns_per_object"] = benchmark::Counter(double(state.iterations()) * objects * 1e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One simulation step over the update map: the walk in id order, purge, deletion and delivery.
void BM_UpdateObjects(benchmark::State& state) {
    World world;
    for (int i = 0; i < c_updatedObjects; ++i) (new TickObject())->setFlags(hasUpdate, 0);
    for (auto _ : state) world.manager->updateObjects(1.0f / 30.0f, 0, 3);
    perObject(state, c_updatedObjects);
}
BENCHMARK(BM_UpdateObjects);

// The floor: the same objects in a vector, one virtual call each.
void BM_VectorWalkOneVirtualCall(benchmark::State& state) {
    World world;
    std::vector<IObject*> objects;
    // The same class as in the update run, but without the hasUpdate flag, since the loop calls
    // update itself.
    for (int i = 0; i < c_updatedObjects; ++i) objects.push_back(new TickObject());
    for (auto _ : state)
        for (IObject* o : objects) o->update(1.0f / 30.0f, 3);
    perObject(state, c_updatedObjects);
}
BENCHMARK(BM_VectorWalkOneVirtualCall);

std::vector<float> delays(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    // No delay is below 1, and the message runs never advance the time by more than 0, so nothing
    // comes due while they last.
    std::uniform_real_distribution<float> within(1.0f, 2.0f);
    std::vector<float> out(count);
    for (float& d : out) d = within(random);
    return out;
}

// Posting into a queue of 10,000 messages that are not yet due.
void BM_PostMessage(benchmark::State& state) {
    World world;
    IObject* background = new TickObject();
    // A separate object from the background one, so that cancelling its messages leaves the 10000
    // others queued.
    IObject* measured = new TickObject();
    for (float d : delays(c_queuedMessages, 1)) world.manager->postMessage(background, 1, d);
    const std::vector<float> posted = delays(c_postsPerRound, 2);
    int i = 0;
    for (auto _ : state) {
        world.manager->postMessage(measured, 2, posted[i]);
        // The queue swings between 10000 and 11024 messages, so the cost of a post is measured at
        // a nearly constant size.
        if (++i == c_postsPerRound) {
            state.PauseTiming();
            world.manager->cancelMessages(measured);
            // The step of 0 lets the manager do its clean-up after the cancellation without
            // bringing any background message closer to delivery.
            world.manager->updateObjects(0.0f, 0, 3);
            i = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostMessage);

// The alternative: a multimap keyed by (due, sequence), which keeps equal due times in posting order.
void BM_PostIntoMultimapByDueAndSequence(benchmark::State& state) {
    struct Message {
        IObject* object;
        uint32_t message;
    };
    std::multimap<std::pair<float, uint64_t>, Message> queue;
    uint64_t sequence = 0;
    IObject* const background = nullptr;
    // A made-up address that is only compared, never followed; it just has to differ from the null
    // of the background messages.
    IObject* const measured = reinterpret_cast<IObject*>(uintptr_t{8});
    for (float d : delays(c_queuedMessages, 1)) queue.emplace(std::pair(d, sequence++), Message{background, 1});
    const std::vector<float> posted = delays(c_postsPerRound, 2);
    int i = 0;
    for (auto _ : state) {
        queue.emplace(std::pair(posted[i], sequence++), Message{measured, 2});
        if (++i == c_postsPerRound) {
            state.PauseTiming();
            // This visits the whole queue, which would swamp the cost of the posts if it were
            // timed.
            std::erase_if(queue, [measured](const auto& entry) { return entry.second.object == measured; });
            i = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostIntoMultimapByDueAndSequence);

// The leaf of a five-level tree asked for its transform after its root moved: every level is derived again.
void BM_GetTransformOfAFiveLevelTreeAfterMovingItsRoot(benchmark::State& state) {
    World world;
    // Declared before the levels, which hold a pointer to it, so it is destroyed after them.
    std::vector<std::string> log;
    std::vector<std::unique_ptr<worldtest::Part>> levels;
    for (int i = 0; i < 5; ++i) {
        levels.push_back(std::make_unique<worldtest::Part>("level" + std::to_string(i), &log));
        if (i > 0) {
            levels[i - 1]->object->addChild(levels[i]->object);
            Mat4 offset = Mat4::identity();
            offset.setRotationY(15.0f);
            // Row 3 holds the translation. It is written after the rotation, so each level below
            // the root is both turned and shifted against its parent.
            offset.m[3][2] = 1.0f;
            levels[i]->object->setRelativeTransform(offset);
        }
    }
    IObject* top = levels.front()->object;
    IObject* leaf = levels.back()->object;
    float x = 0.0f;
    for (auto _ : state) {
        // A new position every time, so the leaf cannot answer with the transform of the iteration
        // before.
        x += 0.01f;
        top->setPosition({x, 0.0f, 0.0f});
        benchmark::DoNotOptimize(leaf->getTransform().m[3][0]);
    }
    state.SetItemsProcessed(state.iterations());
    // The tree is taken down from its root while the World's manager and pools still exist.
    top->destroy();
}
BENCHMARK(BM_GetTransformOfAFiveLevelTreeAfterMovingItsRoot);

}  // namespace
}  // namespace objectupdatebench
