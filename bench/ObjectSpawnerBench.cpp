// The object spawners' frame update with their vehicles in play: 100 spawners of two slots, each with the vehicle it
// made, half of them standing at their spawner (the clock stands) and half driven away (the clock runs, on a delay
// long enough never to come due), against a bare loop over the same slot look-ups, wreck tests and distances.
// "per_frame" is one frame of all 100 spawners, "frame_share" that time as a share of a 30 Hz frame, and
// "allocs_per_frame" the heap allocations of a frame after the warm-up (a frame that allocates is an error).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "Engine/Core/ModuleBase.h"
#include "Engine/World/IArmor.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/Vehicles/ObjectSpawner.h"
#include "Engine/World/Vehicles/ObjectSpawnerTemplate.h"
#include "support/VehicleWorld.h"

namespace objectspawnerbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

constexpr int c_spawners = 100;
constexpr double c_frameSeconds = 1.0 / 30.0;
constexpr float c_frame = 1.0f / 30.0f;

// The server part: it places what a spawner makes.
class PlacingGame final : public ISimpleObjectGame {
public:
    PlacingGame() : m_saved(simpleObjectGame) { simpleObjectGame = this; }
    ~PlacingGame() override { simpleObjectGame = m_saved; }
    PlacingGame(const PlacingGame&) = delete;
    PlacingGame& operator=(const PlacingGame&) = delete;

    bool isAiLevel() override { return false; }
    bool isNetworked() override { return true; }
    void destroyObject(IObject* object) override { object->kill(); }
    void handleCollision(IObject*, IObject*, const Vec3&, const Vec3&, const Vec3&, int32_t, int32_t) override {}
    void handleProjectileCollision(IObject*, IObject*, const Vec3&, const Vec3&, const Vec3&, int32_t,
                                   int32_t) override {}
    bool enterVehicle(IPlayer*, IBase*, bool, bool) override { return false; }
    bool exitVehicle(IPlayer*, bool) override { return false; }
    void handleScoreEvent(IPlayer*, ScoreEventType, IPlayer*, int32_t, int32_t) override {}
    void setGameStatus(int32_t) override {}
    float getObjectiveTicketFactor() override { return 1.0f; }
    int32_t getMaxNrOfPlayers() override { return 32; }
    IObject* createObjectAt(IObjectTemplate* objectTemplate, const Vec3& at, const Vec3&) override {
        IObject* object = objectTemplate->createObject();
        if (!object) return nullptr;
        object->init();
        object->setPosition(at);
        made.push_back(object);
        return object;
    }

    std::vector<IObject*> made;

private:
    ISimpleObjectGame* m_saved;
};

struct SpawnerClass final : ModuleBase {
    void getClasses(std::vector<ClassInfo>& classes) override {
        classes.push_back({CID_ObjectSpawnerTemplate, "bench.ObjectSpawner", &ObjectSpawnerTemplate::create});
    }
};

struct Field {
    Field() : world(512) {
        auto* module = new SpawnerClass();
        classManager->registerModule(module);
        module->release();
        world.templates->registerTemplateType(CID_ObjectSpawnerTemplate, "ObjectSpawner");
        world.run("ObjectTemplate.create Bundle jeep\nObjectTemplate.hasMobilePhysics 1\n"
                  "ObjectTemplate.hasCollisionPhysics 1\nObjectTemplate.hasArmor 1\n");
        auto* t = static_cast<ObjectSpawnerTemplate*>(
            world.templates->createTemplateByTypeName("ObjectSpawner", "jeep_spawner"));
        t->setObjectTemplate(SpawnerTeam{0}, "jeep");
        t->m_maxNrOfObjectSpawned = 2;
        t->setSpawnDelay(1.0e9f);
        for (int i = 0; i < c_spawners; ++i) {
            auto* spawner = static_cast<ObjectSpawner*>(t->createObject());
            spawner->init();
            spawner->setPosition(Vec3(float(i % 10) * 40.0f - 200.0f, 10.0f, float(i / 10) * 40.0f - 200.0f));
            spawner->frameUpdate(c_frame);
            spawners.push_back(spawner);
        }
        // Every other vehicle drives 20 away.
        for (size_t i = 0; i < game.made.size(); i += 2)
            game.made[i]->setPosition(add(worldPositionOf(spawners[i]), Vec3(20.0f, 0.0f, 0.0f)));
        for (ObjectSpawner* spawner : spawners) spawner->frameUpdate(c_frame);
    }

    testsupport::VehicleWorld world;
    PlacingGame game;
    std::vector<ObjectSpawner*> spawners;
};

void perFrame(benchmark::State& state, uint64_t allocations) {
    state.counters["per_frame"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["frame_share"] = benchmark::Counter(double(state.iterations()) * c_frameSeconds,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
    if (allocations > 0) state.SkipWithError("a frame allocated");
}

void BM_ObjectSpawnerFrames(benchmark::State& state) {
    Field field;
    for (int warmUp = 0; warmUp < 10; ++warmUp)
        for (ObjectSpawner* spawner : field.spawners) spawner->frameUpdate(c_frame);
    const uint64_t before = processAllocationCount();
    for (auto _ : state)
        for (ObjectSpawner* spawner : field.spawners) spawner->frameUpdate(c_frame);
    perFrame(state, processAllocationCount() - before);
    benchmark::DoNotOptimize(field.spawners.front()->getRespawnTimer());
}
BENCHMARK(BM_ObjectSpawnerFrames);

// The same look-ups of each slot's object and of the last made through the object manager, the same armour tests
// and distances between the object and the spawner, in a plain loop over copies of the ids.
void BM_PlainSlotAndDistanceLoop(benchmark::State& state) {
    Field field;
    struct Record {
        std::vector<int32_t> slots;
        int32_t last;
        IObject* spawner;
        float timer;
    };
    std::vector<Record> records;
    for (ObjectSpawner* spawner : field.spawners)
        records.push_back({spawner->getSpawnedIds(), spawner->getSpawnedObjectId(), spawner, 1.0e9f});
    // As every world object reaches it.
    IObjectManager* const& objects = objectManager;
    const auto wrecked = [](IObject* object) {
        auto* armor = static_cast<IArmor*>(object->getComponent(IID_IArmor, IID_IArmor));
        return armor && armor->isDestroyed();
    };
    const uint64_t before = processAllocationCount();
    for (auto _ : state)
        for (Record& r : records) {
            bool emptySeen = false;
            for (int32_t& slot : r.slots) {
                if (slot != -1) {
                    IObject* object = objects->getCollidingObjectById(static_cast<ObjectId>(slot));
                    if (!object || wrecked(object)) slot = -1;
                    continue;
                }
                if (emptySeen) continue;
                emptySeen = true;
                IObject* last = r.last < 0 ? nullptr : objects->getCollidingObjectById(static_cast<ObjectId>(r.last));
                const Vec3 at = last ? worldPositionOf(last) : Vec3();
                const Vec3 centre = worldPositionOf(r.spawner);
                const float dx = at.x - centre.x, dy = at.y - centre.y, dz = at.z - centre.z;
                if (!last || wrecked(last) || std::sqrt(dx * dx + dy * dy + dz * dz) > 5.0f) r.timer -= c_frame;
            }
        }
    perFrame(state, processAllocationCount() - before);
    benchmark::DoNotOptimize(records.front().timer);
}
BENCHMARK(BM_PlainSlotAndDistanceLoop);

}  // namespace
}  // namespace objectspawnerbench
