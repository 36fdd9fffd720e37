/*
 * Times two calls of a playing tick, updatePlayerUpkeep and updateTicketRules, on a game server
 * filled once before the loop. The run swaps the globals classManager, scoreManager and
 * geom::terrain for its own objects and puts the old ones back at the end, so the order of
 * teardown matters. Each pass first tops up the tickets and queues explosions, then starts its own
 * clock, so step_us and share_of_tick_pct leave that preparation out.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Geom/Terrain/NullTerrain.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/ArmorFakes.h"
#include "Engine/World/ScoreManager.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Game/GamePlayMode.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PlayerWorld.h"
#include "Game/GameServer/RoundRuleFakes.h"

namespace playingstepbench {
namespace {

using namespace kesk;
using namespace kesk::orn2;
using namespace kesk::orn2::world;

constexpr int c_players = 64;
constexpr int c_controlPoints = 50;
constexpr float c_tickSeconds = 1.0f / 30.0f;

// A level's ground: 2 km square of one harmless material.
class Ground final : public geom::NullTerrain {
public:
    // Takes over the global for the object's lifetime, so nested grounds must end in reverse order
    // of creation.
    Ground() : m_saved(geom::terrain) { geom::terrain = this; }
    ~Ground() override { geom::terrain = m_saved; }
    // A copy would not install itself, yet its destructor would put the old terrain back while the
    // first ground was still in use.
    Ground(const Ground&) = delete;
    Ground& operator=(const Ground&) = delete;
    float getWorldSizeX() override { return 2048.0f; }
    float getWorldSizeZ() override { return 2048.0f; }
    int getMaterial(float, float) override { return 1; }

private:
    geom::ITerrain* m_saved;
};

// One playing tick's upkeep and ticket rules of a full conquest round: 64 players, half of them alive in armoured
// soldiers (a few outside the area) and half waiting for a spawn that is refused, so every pass visits them all; 50
// held control points; team 2 without spawn groups, so the bleed counts the living; a few queued explosions.
void BM_PlayingStep64Players50ControlPoints(benchmark::State& state) {
    IClassManager* saved = classManager;
    classManager = static_cast<IClassManager*>(new ClassManager());
    {
        auto players = std::make_unique<vdtest::PlayerWorld>();
        worldtest::ScopedArmorPool armorPool;
        Ground ground;
        vdtest::FakeSpawnGroups groups;
        groups.groups[1] = {1, 2};
        groups.changeable[2] = true;
        auto* scores = static_cast<ScoreManager*>(
            static_cast<IScoreManager*>(createObject<ScoreManager>(IID_IScoreManager, 0)));
        IScoreManager* savedScores = scoreManager;
        scoreManager = scores;

        playertest::ClassTemplate seatTemplate{"seat", 37999};
        std::vector<std::unique_ptr<vdtest::ArmouredSeat>> soldiers;
        std::vector<std::unique_ptr<vdtest::FakeControlPoint>> points;
        auto* game = new vd::GameServer();
        game->init();
        game->setMaxNrOfPlayers(c_players);
        game->setGameStatus(1);
        game->setGamePlayMode(vd::GPM_CQ);
        // Those waiting have reached the team-kill limit: each pass visits them all, and without a connection none
        // is kicked.
        game->setRule<&kesk::vd::GameRules::nrOfTKToKick>(1.0f);
        game->getCombat().setTicketLostPerMin(1, 10.0f);
        game->getCombat().setTicketLostPerMin(2, 10.0f);
        for (int i = 0; i < c_controlPoints; ++i) {
            points.push_back(std::make_unique<vdtest::FakeControlPoint>(&seatTemplate, 1 + i % 2, i % 5 != 0, 10, 10));
            players->objects->addControlPoint(points.back().get());
        }
        int made = 0;
        for (int i = 0; i < c_players; ++i) {
            vd::VDPlayer* player = game->createRemotePlayer("player", 1 + i % 2, i + 1, Vec3(), Vec3(), false);
            // A player that was not created is skipped, and the counters use the number really
            // made.
            if (!player) continue;
            ++made;
            player->setSpawnGroup(1);
            // Team and state go together: odd players are team 2 and wait, even ones are team 1
            // and get a soldier.
            if (i % 2) {
                player->setRespawnCountdown(0.0f);
                player->setTotalTeamKills(1);
                continue;
            }
            soldiers.push_back(std::make_unique<vdtest::ArmouredSeat>(&seatTemplate, "soldier", 1e9f));
            vdtest::ArmouredSeat& soldier = *soldiers.back();
            // Players 0, 8, ... 56 stand at x = -10, outside the area; the other soldiers stand
            // from x = 102 (player 2) to x = 162 (player 62).
            soldier.setPosition(Vec3(i % 8 == 0 ? -10.0f : 100.0f + i, 0.0f, 500.0f));
            player->setVehicle(&soldier, 0);
            player->setDefaultVehicle(&soldier);
            player->setAlive(true);
        }
        double ticking = 0.0;
        for (auto _ : state) {
            // Refilled every pass, so the tickets do not run down over however many iterations the
            // benchmark picks.
            scores->getTeamScore(1).setTickets(1000000);
            scores->getTeamScore(2).setTickets(1000000);
            for (size_t i = 0; i < 8 && i < soldiers.size(); ++i)
                game->getCombat().queueDeferredDamage(soldiers[i]->m_id, 0.0f, 1, 1, 3, Vec3());
            // The benchmark's own time covers the whole pass, refill and queueing included, so the
            // two calls are timed separately here.
            const auto start = std::chrono::steady_clock::now();
            game->updatePlayerUpkeep(c_tickSeconds);
            game->getCombat().updateTicketRules(c_tickSeconds);
            ticking += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        const double perTick = ticking / static_cast<double>(state.iterations());
        state.counters["players"] = made;
        state.counters["step_us"] = perTick * 1e6;
        // A step of 100 us in a tick of 1/30 s gives 0.3 percent.
        state.counters["share_of_tick_pct"] = 100.0 * perTick / c_tickSeconds;
        state.SetItemsProcessed(state.iterations() * made);
        // The game was given plain pointers to the soldiers, so it is released first, while they
        // and the score manager still exist.
        game->release();
        soldiers.clear();
        points.clear();
        // The global is switched back before the release, so it never points at a score manager
        // already let go.
        scoreManager = savedScores;
        scores->release();
    }
    // Comes after the inner scope has closed, so the objects made under this class manager's time
    // as the global are gone first.
    classManager->release();
    classManager = saved;
}
BENCHMARK(BM_PlayingStep64Players50ControlPoints)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace playingstepbench
