// A bot's sight on ground shaped as the sample level's: its rolling hills over 1,024 world units from a 64-sample
// height map (the build's map, computed here as the build computes it), sampled in cells of 16.
// BM_BotSenseStep: one sense step of a bot facing 200 enemy crates in its near shell, nearest first, every
// candidate processed; "per_candidate" is the step's time over the candidates (seconds), "lines_per_target" the line
// tests a target took on average and "most_lines" the most one took (at most 10).
// BM_SixtyFourBotsCoverTheirCandidates: 64 bots, each facing 200 enemy crates, served by the bot manager on the
// bots' budget of a 30 Hz tick (1/30 x 0.2 x 0.95 s), whose sensing pass gets 0.216 of it (0.6 left by the action
// pass, 0.4 of that by decisions and paths, 0.9 of that for sight and memory); "frames" is how many frames pass
// until every bot has processed each candidate of its first cycle once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AIPlayerRef.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotMain.h"
#include "AI/BotManager.h"
#include "AI/VDEnvironment.h"
#include "Engine/Geom/TerrainHolder.h"
#include "support/AIWorld.h"
#include "support/BoxCollisionMesh.h"
#include "support/RestoreGlobal.h"
#include "support/SensingWorld.h"
#include "support/TestTerrain.h"

namespace botsensingbench {
namespace {

using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using kesk::vd::ai::AIObjectPlugInType;
using kesk::vd::ai::BotMain;

constexpr double c_tickBudget = 1.0 / 30.0 * 0.2 * 0.95;
constexpr int c_crates = 200;

// The sample level's ground: its height map's samples, 0.6 / 256 of a unit each, between them linear.
class RollingGround final : public testsupport::TestTerrain {
public:
    RollingGround() {
        const double pi = 3.14159265358979323846;
        for (int z = 0; z < c_side; ++z)
            for (int x = 0; x < c_side; ++x) {
                const double u = 2.0 * pi * x / c_side, v = 2.0 * pi * z / c_side;
                const double h = 14000.0 + 5000.0 * std::sin(u) * std::cos(v) + 2000.0 * std::sin(3.0 * u + 2.0 * v);
                m_samples[z * c_side + x] = float(std::lround(h)) * 0.6f / 256.0f;
            }
    }
    float getHeight(float x, float z) override {
        const float fx = std::clamp(x / c_cell, 0.0f, float(c_side - 1)), fz = std::clamp(z / c_cell, 0.0f, float(c_side - 1));
        const int x0 = std::min(int(fx), c_side - 2), z0 = std::min(int(fz), c_side - 2);
        const float tx = fx - float(x0), tz = fz - float(z0);
        const auto at = [&](int i, int j) { return m_samples[j * c_side + i]; };
        return (at(x0, z0) * (1 - tx) + at(x0 + 1, z0) * tx) * (1 - tz) +
               (at(x0, z0 + 1) * (1 - tx) + at(x0 + 1, z0 + 1) * tx) * tz;
    }
    float getHeightAbove(const Vec3& p) override { return p.y - getHeight(p.x, p.z); }
    float getCellSize() override { return c_cell; }

private:
    static constexpr int c_side = 64;
    static constexpr float c_cell = 16.0f;
    float m_samples[c_side * c_side];
};

// The world on that ground, crates of side 2 and bots of side 1 standing 1.5 above it.
struct Scene {
    Scene() {
        world.kind("crate", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit}, {"hasCollisionPhysics 1"});
        world.kind("body", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile, AIObjectPlugInType::Unit});
        manager = dynamic_cast<kesk::vd::ai::BotManager*>(kesk::vd::ai::botManager);
    }
    Vec3 ground(float x, float z) { return Vec3(x, ground_.getHeight(x, z) + 1.5f, z); }
    IObject* place(const char* kind, const Vec3& at, int32_t side) {
        IObject* object = world.place(kind, at, side);
        object->m_geometry = kesk::orn2::interfaceOf<kesk::orn2::geom::IGeometry>(&shapes.emplace_back(Vec3(0.5f, 0.5f, 0.5f)));
        object->setFlags(kesk::orn2::world::radiusChanged, 0);
        return object;
    }
    // 200 crates in a field 10 wide and 20 deep, 2 and 1.9 apart, from 12 to 48 ahead of the point (along +z):
    // all of them in the near shell of a bot there.
    void crateField(float x, float z) {
        for (int i = 0; i < c_crates; ++i)
            place("crate", ground(x - 9.0f + 2.0f * float(i % 10), z + 12.0f + 1.9f * float(i / 10)), 2);
    }
    BotMain& bot(const Vec3& at) {
        IObject* body = place("body", at, 1);
        Mat4 m = Mat4::identity();
        m.setRow(3, at);
        body->setTransform(m);
        players.push_back(std::make_unique<botsenses::SensingPlayer>(int32_t(players.size()), body));
        auto* ref = new kesk::vd::ai::AIPlayerRef(players.back().get());
        ref->setViewDistance(100.0f);
        auto* made = new BotMain(ref, manager->getBotCount(), nullptr, 1.0f, 0, 0.5f, nullptr, nullptr,
                                 new kesk::vd::ai::BehaviourRecord, nullptr, 1, nullptr, nullptr);
        made->setAIHandle(testsupport::AIWorld::ai(body)->getInformationHandle(1));
        manager->enterBot(std::unique_ptr<kesk::vd::ai::Bot>(made), true);
        return *made;
    }

    std::deque<testsupport::BoxCollisionMesh> shapes;
    testsupport::AIWorld world;
    RollingGround ground_;
    vdtest::RestoreGlobal<kesk::orn2::geom::ITerrain*> keepGround{kesk::orn2::geom::terrain, &ground_};
    testsupport::FakeAIClock unusedClock;
    botsenses::SenseEnvironment lines{unusedClock, *kesk::vd::ai::vdEnvironment};
    std::vector<std::unique_ptr<botsenses::SensingPlayer>> players;
    kesk::vd::ai::BotManager* manager = nullptr;
};

void BM_BotSenseStep(benchmark::State& state) {
    Scene scene;
    scene.crateField(500.0f, 300.0f);
    BotMain& bot = scene.bot(scene.ground(500.0f, 300.0f));
    scene.world.world.objects->updateCullers();
    scene.manager->action(0.0);
    size_t candidates = 0, lines = 0, most = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bot.resetAfterDeath();
        scene.lines.lines.clear();
        state.ResumeTiming();
        double budget = 1.0;
        bot.sense(&budget);
        state.PauseTiming();
        candidates += bot.getSensingCandidates().size();
        lines += scene.lines.lines.size();
        std::map<const void*, size_t> byTarget;
        for (const auto& line : scene.lines.lines) ++byTarget[line.exclude[1]];
        for (const auto& [target, count] : byTarget) most = std::max(most, count);
        state.ResumeTiming();
    }
    state.counters["candidates"] = double(candidates) / double(state.iterations());
    state.counters["per_candidate"] = benchmark::Counter(double(candidates), benchmark::Counter::kIsRate |
                                                                                benchmark::Counter::kInvert);
    state.counters["lines_per_target"] = candidates ? double(lines) / double(candidates) : 0.0;
    state.counters["most_lines"] = double(most);
}
BENCHMARK(BM_BotSenseStep)->Unit(benchmark::kMicrosecond);

void BM_SixtyFourBotsCoverTheirCandidates(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        std::vector<BotMain*> bots;
        for (int i = 0; i < 64; ++i) {
            const float x = 100.0f + 100.0f * float(i % 8), z = 100.0f + 100.0f * float(i / 8);
            scene->crateField(x, z);
            bots.push_back(&scene->bot(scene->ground(x, z)));
        }
        scene->world.world.objects->updateCullers();
        state.ResumeTiming();
        // A bot is through its first cycle once the cycle ends or a later one has begun.
        std::vector<bool> done(bots.size(), false);
        const auto covered = [&] {
            for (size_t i = 0; i < bots.size(); ++i)
                done[i] = done[i] || bots[i]->getSensingPhase() == 3 || bots[i]->getSensingShell() != 0;
            return std::all_of(done.begin(), done.end(), [](bool d) { return d; });
        };
        int frames = 0;
        for (; frames < 10000 && !covered(); ++frames) scene->manager->action(c_tickBudget);
        state.counters["frames"] = double(frames);
        state.counters["ticks_s"] = double(frames) / 30.0;
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SixtyFourBotsCoverTheirCandidates)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace botsensingbench
