// The control points' capture update of one frame on a full server: 32 points and 64 players, against a plain loop
// over the same squared distances. The frames are steady: a third of the points have only their owners inside (kept),
// a third their owner and an enemy (kept: the template does not let an enemy close take the point), the rest
// nobody (neutral, the timers reset). "per_frame" is one frame of all 32 points.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/World/ArmorFakes.h"
#include "support/LayeredSimpleObjectGame.h"
#include "Engine/World/Objectives/ControlPoint.h"
#include "Engine/World/Objectives/ControlPointTemplate.h"
#include "Engine/World/PlayerManager.h"
#include "Engine/World/ScoreManager.h"
#include "Engine/World/TestGamePlayer.h"
#include "Engine/World/WorldFakes.h"

namespace controlpointbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

constexpr int c_points = 32;
constexpr int c_players = 64;
constexpr float c_frame = 1.0f / 60.0f;

class BenchPlayer final : public worldtest::TestGamePlayer {
public:
    using TestGamePlayer::TestGamePlayer;
    IObject* getVehicle() override { return vehicle; }
    IObject* vehicle = nullptr;
};

// The server is there and takes nothing back.
struct QuietServer final : testsupport::LayeredSimpleObjectGame {
    bool hasServerPart() override { return true; }
    bool damageObject(IObject*, float, int32_t, int32_t, int32_t, const Vec3&, int32_t, bool, bool) override {
        return true;
    }
};

struct Field {
    Field() : m_savedPlayers(playerManager), m_savedStatus(gameStatusSource) {
        playerManager = players;
        gameStatusSource = [] { return 1; };
        pointTemplate = static_cast<ControlPointTemplate*>(
            static_cast<IObjectTemplate*>(ControlPointTemplate::create(IID_IObjectTemplate, 0)));
        pointTemplate->m_loseControlWhenEnemyClose = false;
        for (int i = 0; i < c_points; ++i) {
            const Vec3 at(float(i % 8) * 100.0f, 10.0f, float(i / 8) * 100.0f);
            auto* point = static_cast<ControlPoint*>(pointTemplate->createObject());
            point->setPosition(at);
            centres.push_back(at);
            points.push_back(point);
        }
        for (int i = 0; i < c_players; ++i) {
            // Players 0-21 stand at points 0-21 and players 22-43 there too, from the other side; the rest stand
            // 40 away from points 22-31, outside every radius. Team 1 holds points 0-10 alone; at points 11-21
            // team 2's owner meets one of team 1.
            const bool placed = i < 44;
            const int point = placed ? i % 22 : 22 + i % 10;
            const float off = i < 22 ? 4.0f : placed ? -4.0f : 40.0f;
            const int32_t team = i < 33 ? 1 : placed ? 2 : 1 + i % 2;
            auto player = std::make_unique<BenchPlayer>(i + 1, "p" + std::to_string(i), team);
            auto* body = new worldtest::LoggingObject(&bodyTemplate, "body", &log);
            body->setPosition(Vec3(centres[size_t(point)].x + off, 12.0f, centres[size_t(point)].z));
            player->vehicle = body;
            bodies.push_back(body);
            players->addPlayer(player.get());
            roster.push_back(std::move(player));
        }
        for (int i = 0; i < c_points; ++i) points[size_t(i)]->changeTeam(i < 11 ? 1 : i < 22 ? 2 : 0);
    }
    ~Field() {
        for (auto& player : roster) players->removePlayer(player.get());
        for (ControlPoint* point : points) point->release();
        for (IObject* body : bodies) body->release();
        pointTemplate->release();
        players->release();
        gameStatusSource = m_savedStatus;
        playerManager = m_savedPlayers;
    }

    worldtest::ScopedObjectPool pool;
    QuietServer server;
    PlayerManager* players = new PlayerManager();
    ControlPointTemplate* pointTemplate = nullptr;
    worldtest::IdTemplate bodyTemplate{"body", 37999, 1};
    std::vector<std::string> log;
    std::vector<Vec3> centres;
    std::vector<ControlPoint*> points;
    std::vector<IObject*> bodies;
    std::vector<std::unique_ptr<BenchPlayer>> roster;

private:
    IPlayerManager* m_savedPlayers;
    GameStatusSource m_savedStatus;
};

void perFrame(benchmark::State& state) {
    state.counters["per_frame"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ControlPointCapture(benchmark::State& state) {
    Field field;
    for (auto _ : state)
        for (ControlPoint* point : field.points) point->updateCapture(c_frame);
    benchmark::DoNotOptimize(field.points.front()->getState());
    perFrame(state);
}
BENCHMARK(BM_ControlPointCapture);

// The same players' positions against the same centres, counted, through the same player list.
void BM_PlainDistanceLoop(benchmark::State& state) {
    Field field;
    const std::vector<IPlayer*>& listed = field.players->getPlayers();
    for (auto _ : state) {
        int32_t inside = 0;
        for (const Vec3& centre : field.centres)
            for (IPlayer* player : listed) {
                const Vec3& at = player->getVehicle()->getPosition();
                const float dx = at.x - centre.x, dy = at.y - centre.y, dz = at.z - centre.z;
                inside += dx * dx + dy * dy + dz * dz <= 100.0f;
            }
        benchmark::DoNotOptimize(inside);
    }
    perFrame(state);
}
BENCHMARK(BM_PlainDistanceLoop);

}  // namespace
}  // namespace controlpointbench
