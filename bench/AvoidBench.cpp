// What one full update of the avoid behaviour costs for a jeep bot driving at 10 among 50 moving objects within
// its look-ahead's reach of 23 (2 s × 10 + 3), 7 to 20 from it, against a bare loop over the same 50 that only
// predicts each closed-form contact from positions and velocities already at hand. BM_AvoidUpdate/0 has every
// object moving at up to 20 on each axis; BM_AvoidUpdate/5 has five of them parked in the bot's way, each handed
// over with its slow neighbours. "allocs" is the heap allocations per update once the lists have grown (0 is
// the aim), "obstacles" the potential obstacles handed over in all.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <list>
#include <memory>
#include <random>
#include <vector>

#include "AI/AvoidWorld.h"
#include "AI/BBAvoid.h"
#include "AI/BBPAvoidCollision.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AllocationCount.h"
#include "support/FakeBot.h"

namespace avoidbench {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

constexpr int c_objects = 50;

struct Traffic : vdtest::AvoidWorld {
    explicit Traffic(int parked) {
        bot.handle = own(Vec3(10, 0, 0));
        bot.side = c_side;
        std::mt19937 random(50);
        std::uniform_real_distribution<float> distance(7.0f, 20.0f);
        std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
        std::uniform_real_distribution<float> speed(-20.0f, 20.0f);
        std::uniform_real_distribution<float> across(-3.0f, 3.0f);
        for (int i = 0; i < c_objects; ++i) {
            const float r = distance(random), a = angle(random);
            Vec3 at(100 + r * std::cos(a), 12, 100 + r * std::sin(a));
            Vec3 velocity(speed(random), 0, speed(random));
            // The parked ones stand ahead, within a radius sum of the bot's line.
            if (i < parked) at = Vec3(110 + 2.0f * float(i), 12, 100 + across(random)), velocity = Vec3();
            handles.push_back(handle(place("car", at, velocity)));
        }
        builder = new BBPAvoidCollision2d(2);
        behaviour = std::make_unique<BBAvoid>(2, 0, builder, std::list<unsigned char>{}, nullptr, nullptr);
    }

    testsupport::FakeAIClock clock;
    testsupport::FakeBot bot{clock, 0};
    BBPAvoidCollision2d* builder = nullptr;
    std::unique_ptr<BBAvoid> behaviour;
    std::vector<uint32_t> handles;
};

void BM_AvoidUpdate(benchmark::State& state) {
    Traffic traffic(int(state.range(0)));
    traffic.behaviour->updateUrge(&traffic.bot, true, 1.0f);
    uint64_t allocations = 0, updates = 0;
    for (auto _ : state) {
        const uint64_t before = processAllocationCount();
        benchmark::DoNotOptimize(traffic.behaviour->updateUrge(&traffic.bot, true, 1.0f));
        allocations += processAllocationCount() - before;
        ++updates;
    }
    state.counters["allocs"] = updates ? double(allocations) / double(updates) : 0.0;
    state.counters["obstacles"] = double(traffic.bot.potentialObstacles.size());
}
BENCHMARK(BM_AvoidUpdate)->Arg(0)->Arg(5);

void BM_AvoidContactLoop(benchmark::State& state) {
    Traffic traffic(0);
    Information* own = traffic.w.table.resolve(traffic.bot.handle);
    std::vector<Vec3> rel, relVel;
    for (uint32_t handle : traffic.handles) {
        Information* other = traffic.w.table.resolve(handle);
        rel.push_back(kesk::orn2::sub(other->getPosition(), own->getPosition()));
        relVel.push_back(kesk::orn2::sub(other->getMobile()->getVelocity(), own->getMobile()->getVelocity()));
    }
    ContactPrediction contact;
    for (auto _ : state) {
        float sum = 0.0f;
        for (size_t i = 0; i < rel.size(); ++i) {
            predictContact(rel[i], relVel[i], 2.0f, 6.0f, contact);
            sum += contact.time;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_AvoidContactLoop);

}  // namespace
}  // namespace avoidbench
