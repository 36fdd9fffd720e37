// The supply depots' work steps on a full server: 20 depots and 64 living players, a third of them within reach
// of a depot, each depot with an ammunition entry due every step and health on, against a bare loop over the same
// team and distance tests. "per_step" is one work step of all 20 depots; "tick_share" that step as a share of the
// 1/30 s simulation tick; "allocs_per_step" the heap allocations a step makes after the first (warm-up) one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "Engine/World/ArmorFakes.h"
#include "Engine/World/PlayerManager.h"
#include "Engine/World/TestGamePlayer.h"
#include "Engine/World/Vehicles/SupplyDepot.h"
#include "Engine/World/WorldFakes.h"

namespace supplydepotbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

constexpr int c_depots = 20;
constexpr int c_players = 64;
constexpr float c_step = 16.0f / 30.0f;
constexpr double c_tick = 1.0 / 30.0;

class BenchPlayer final : public worldtest::TestGamePlayer {
public:
    using TestGamePlayer::TestGamePlayer;
    IObject* getDefaultVehicle() override { return body; }
    IObject* body = nullptr;
};

struct Field {
    Field() : m_savedPlayers(playerManager) {
        playerManager = players;
        depotTemplate = static_cast<SupplyDepotTemplate*>(
            static_cast<IObjectTemplate*>(SupplyDepotTemplate::create(IID_IObjectTemplate, 0)));
        depotTemplate->m_radius = 10.0f;
        depotTemplate->addAmmoType(1, -1, 10.0f, 0.0f);
        for (int i = 0; i < c_depots; ++i) {
            const Vec3 at(float(i % 5) * 100.0f, 10.0f, float(i / 5) * 100.0f);
            auto* depot = static_cast<SupplyDepot*>(depotTemplate->createObject());
            depot->setPosition(at);
            centres.push_back(at);
            depots.push_back(depot);
        }
        for (int i = 0; i < c_players; ++i) {
            // Every third player stands 4 from a depot; the others 40 away from one, beyond every reach.
            const Vec3& centre = centres[size_t(i % c_depots)];
            const float off = i % 3 == 0 ? 4.0f : 40.0f;
            auto player = std::make_unique<BenchPlayer>(i + 1, "p" + std::to_string(i), 1 + i % 2);
            player->alive = true;
            auto* body = new worldtest::LoggingObject(&bodyTemplate, "body", &log);
            body->setPosition(Vec3(centre.x + off, centre.y, centre.z));
            player->body = body;
            bodies.push_back(body);
            players->addPlayer(player.get());
            roster.push_back(std::move(player));
        }
    }
    ~Field() {
        for (auto& player : roster) players->removePlayer(player.get());
        for (SupplyDepot* depot : depots) depot->release();
        for (IObject* body : bodies) body->release();
        depotTemplate->release();
        players->release();
        playerManager = m_savedPlayers;
    }

    worldtest::ScopedObjectPool pool;
    PlayerManager* players = new PlayerManager();
    SupplyDepotTemplate* depotTemplate = nullptr;
    worldtest::IdTemplate bodyTemplate{"body", 37999, 1};
    std::vector<std::string> log;
    std::vector<Vec3> centres;
    std::vector<SupplyDepot*> depots;
    std::vector<IObject*> bodies;
    std::vector<std::unique_ptr<BenchPlayer>> roster;

private:
    IPlayerManager* m_savedPlayers;
};

void report(benchmark::State& state, double seconds, uint64_t allocations) {
    const double steps = double(state.iterations());
    state.counters["per_step"] = benchmark::Counter(steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["tick_share"] = seconds / steps / c_tick;
    state.counters["allocs_per_step"] = double(allocations) / steps;
}

void BM_SupplyDepotWorkSteps(benchmark::State& state) {
    Field field;
    for (SupplyDepot* depot : field.depots) depot->workStep(c_step);
    const uint64_t before = processAllocationCount();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (SupplyDepot* depot : field.depots) depot->workStep(c_step);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    const uint64_t allocations = processAllocationCount() - before;
    benchmark::DoNotOptimize(field.depots.front()->getAmmoClock(0));
    report(state, spent.count(), allocations);
    if (allocations > 0) state.SkipWithError("a work step allocated");
}
BENCHMARK(BM_SupplyDepotWorkSteps);

// The same walk with only the tests: each depot over the players, alive, team and distance within reach.
void BM_SupplyDepotBareLoop(benchmark::State& state) {
    Field field;
    uint64_t served = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (SupplyDepot* depot : field.depots) {
            const Vec3 at = depot->getPosition();
            for (IPlayer* player : field.players->getPlayers()) {
                IPlayerGameState* game = player->getGameState();
                IObject* body = game && game->isAlive() ? player->getDefaultVehicle() : nullptr;
                if (body && game->getTeam() != -1 && distance(at, body->getPosition()) <= 10.0f) ++served;
            }
        }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(served);
    report(state, spent.count(), 0);
}
BENCHMARK(BM_SupplyDepotBareLoop);

}  // namespace
}  // namespace supplydepotbench
