#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AI/AIDebugRenderer.h"
#include "AI/AIMain.h"
#include "MallocCount.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IAIMain.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "MeasurementProcess.h"
#include "VDMainNewRend/FrameServices.h"
#include "VDMainNewRend/Setup.h"
#include "support/NetTestClient.h"
#include "support/ServerProcess.h"
#include "support/StagedLevel.h"

// The AI sample level hosted in this process in conquest, its teams filled with 64 bots and both sides' strategic
// AIs on, played for 3,000 ticks with nobody joined: the AI's part of each tick (`GameServer::updateAI`, the AI main
// object's frame) against its budget, the tick's length times the AI system quotient, at the mean and the 99th
// percentile (aims: at most 1.0 and 1.5); the heap calls of a tick, and of the AI's part, after the first 300 ticks
// (aim: 0); and the same number of ticks with the AI off, bots and all standing, so the AI's share of the whole tick
// reads as a ratio. The set-up takes the process for itself, so the level is played in a process of its own.
namespace airoundbench {
namespace {

using namespace kesk;
using Results = measurementprocess::Results;

constexpr float c_tickLength = 1.0f / 30.0f;
constexpr int c_bots = 64;
constexpr int c_ticks = 3000;
constexpr int c_settlingTicks = 300;
// A minute of game time for the round to start.
constexpr int c_startTicks = 1800;

double threadSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Installed as the AI's debug renderer: the AI main object's frame ends by updating it, which marks where the AI's
// part of the tick ended. What the AI draws is dropped, as the server's own renderer drops it.
class AIFrameEnd final : public vd::ai::IAIDebugRenderer {
public:
    AIFrameEnd() : m_previous(vd::ai::aiDebugRenderer) { vd::ai::aiDebugRenderer = this; }
    ~AIFrameEnd() override { vd::ai::aiDebugRenderer = m_previous; }
    AIFrameEnd(const AIFrameEnd&) = delete;
    AIFrameEnd& operator=(const AIFrameEnd&) = delete;

    void drawLine(const orn2::Vec3&, const orn2::Vec3&, uint32_t, float) override {}
    void drawSphere(const orn2::Vec3&, float, uint32_t, float) override {}
    void update() override {
        seconds = threadSeconds();
        allocations = g_allocations;
        ++frames;
    }

    double seconds = 0.0;
    uint64_t allocations = 0;
    int frames = 0;

private:
    vd::ai::IAIDebugRenderer* m_previous;
};

// What the game sees while the AI is off: no AI at all, as on a level without one.
class NoAI final : public orn2::world::IAIMain {
public:
    void objectMoved(orn2::IBase*) override {}
};

struct TickCosts {
    std::vector<double> tick;
    std::vector<double> ai;
    uint64_t tickAllocations = 0;
    uint64_t aiAllocations = 0;
    int ticksOutOfPlay = 0;
};

// The AI builds its per-bot tables (the behaviours', the plan builders', the strategic AI's units) for the bot
// capacity its level script set, before any later script runs: a capacity raised afterwards only adds bots that
// get no urgency, no plan and no unit. So the level is staged with the benchmark's count in its own script.
bool stageLevelFor(const vdtest::Installation& install, int bots) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::copy(VD_AI_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive, error);
    if (error) return false;
    const std::string script = "objects/ai/ai.con";
    const std::string key = "aiSettings.setMaxNBots ";
    const std::string text = install.read("stage/" + script);
    const size_t at = text.find(key);
    if (at == std::string::npos) return false;
    const size_t end = text.find('\n', at);
    if (!vdtest::editStaged(install, script, text.substr(at, end - at), key + std::to_string(bots))) return false;
    return vdtest::hostStagedLevel(install, "ai_sample");
}

// The world's step of a server frame, as the server's own frame services take it.
void worldFrame(float elapsed) {
    vd::SystemFrameServices services;
    services.updateObjects(elapsed);
}

// One tick per server frame, as the frame loop runs them at 30 a second: the game's update, then the world's step.
// With `end` the AI's part is taken from the tick's start to the end of its frame; the network's receive before
// it, with nobody joined, costs a few microseconds of it.
bool playTicks(vd::GameServer& game, int ticks, AIFrameEnd* end, TickCosts& costs) {
    costs.tick.reserve(static_cast<size_t>(ticks));
    costs.ai.reserve(static_cast<size_t>(ticks));
    for (int i = 0; i < ticks; ++i) {
        // Between rounds the game runs no AI frame; such ticks are counted, not taken as the AI's.
        const bool playing = game.getGameStatus() == vd::GameServer::c_statusPlaying;
        costs.ticksOutOfPlay += playing ? 0 : 1;
        const int framesBefore = end ? end->frames : 0;
        const uint64_t allocationsBefore = g_allocations;
        const double start = threadSeconds();
        game.update(1, c_tickLength);
        worldFrame(c_tickLength);
        const double finish = threadSeconds();
        const uint64_t allocationsAfter = g_allocations;
        costs.tick.push_back(finish - start);
        if (i >= c_settlingTicks) costs.tickAllocations += allocationsAfter - allocationsBefore;
        if (!end || !playing) continue;
        // The AI runs its frame in every tick of play.
        if (end->frames != framesBefore + 1) return false;
        costs.ai.push_back(end->seconds - start);
        if (i >= c_settlingTicks) costs.aiAllocations += end->allocations - allocationsBefore;
    }
    return true;
}

double mean(const std::vector<double>& values) {
    double sum = 0.0;
    for (double value : values) sum += value;
    return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

double percentile99(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

int32_t aliveBots() {
    int32_t alive = 0;
    for (orn2::world::IPlayer* listed : orn2::world::listPlayers())
        if (const vd::VDPlayer* player = vd::toVDPlayer(listed); player && player->isAi() && player->isAlive()) ++alive;
    return alive;
}

bool measureRound(const vdtest::Installation& install, Results& out) {
    const uint16_t port = vdtest::freeLoopbackUdpPort();
    if (port == 0) return false;
    if (!stageLevelFor(install, c_bots)) {
        std::cerr << "the level could not be staged\n";
        return false;
    }
    const std::string settings = "mods/vd2740/settings/serversettings.con";
    install.write(settings, install.read(settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                std::to_string(port) + "\ngame.serverInternet 0\ngame.serverMaxPlayers " +
                                std::to_string(c_bots) + "\ngame.serverGameStartDelay 0\n");
    std::filesystem::current_path(install.root());
    auto setup = std::make_unique<vd::Setup>();
    if (!setup->applyCommandLineOptions("+dedicated 1") || !setup->init() || !setup->startGame()) {
        std::cerr << "the level did not load\n";
        return false;
    }
    vd::GameServer* game = setup->getGameServer();
    vd::ai::AIMain* ai = vd::ai::AIMain::getInstance();
    if (!game || !ai || !ai->isInitialized()) {
        std::cerr << "the level loaded without its AI\n";
        return false;
    }

    // The game waits before its first round; the ticks of play are counted from its start.
    for (int i = 0; i < c_startTicks && game->getGameStatus() != vd::GameServer::c_statusPlaying; ++i) {
        game->update(1, c_tickLength);
        worldFrame(c_tickLength);
    }
    if (game->getGameStatus() != vd::GameServer::c_statusPlaying) {
        std::cerr << "the round did not start\n";
        return false;
    }
    if (!startCountingAllocations()) {
        std::cerr << "this build counts no heap calls\n";
        return false;
    }
    TickCosts on;
    {
        AIFrameEnd end;
        if (!playTicks(*game, c_ticks, &end, on)) {
            std::cerr << "a tick of play ran no AI frame\n";
            return false;
        }
    }
    out["bots"] = ai->getBotCount();
    out["ticks_out_of_play"] = on.ticksOutOfPlay;
    out["bots_alive"] = aliveBots();
    // The same ticks with the game's AI gone: the bots' soldiers stand where the round left them.
    TickCosts off;
    NoAI none;
    orn2::world::IAIMain* const running = orn2::world::aiMain;
    orn2::world::aiMain = &none;
    playTicks(*game, c_ticks, nullptr, off);
    orn2::world::aiMain = running;

    const double budget = static_cast<double>(c_tickLength) * ai->getAISystemQuotient();
    std::vector<double> overBudget;
    for (double seconds : on.ai) overBudget.push_back(seconds / budget);
    out["ai_over_budget_mean"] = mean(overBudget);
    out["ai_over_budget_p99"] = percentile99(overBudget);
    out["ai_us_mean"] = mean(on.ai) * 1e6;
    out["ai_us_p99"] = percentile99(on.ai) * 1e6;
    out["budget_us"] = budget * 1e6;
    out["tick_us_mean"] = mean(on.tick) * 1e6;
    out["tick_us_p99"] = percentile99(on.tick) * 1e6;
    out["tick_us_mean_ai_off"] = mean(off.tick) * 1e6;
    out["tick_over_ai_off"] = mean(on.tick) / mean(off.tick);
    out["ai_share_of_tick"] = mean(on.ai) / mean(on.tick);
    const double counted = static_cast<double>(c_ticks - c_settlingTicks);
    out["heap_calls_per_tick"] = static_cast<double>(on.tickAllocations) / counted;
    out["heap_calls_per_tick_ai"] = static_cast<double>(on.aiAllocations) / counted;
    out["heap_calls_per_tick_ai_off"] = static_cast<double>(off.tickAllocations) / counted;
    // The process's end takes the set-up and what it left in the process's globals.
    (void)setup.release();
    return out["bots"] == c_bots;
}

constexpr const char* c_resultsVariable = "VD_AI_ROUND_RESULTS";
constexpr const char* c_measurementVariable = "VD_AI_ROUND_MEASUREMENT";
constexpr const char* c_childName = "BM_AIRoundMeasurement";

void BM_AIRoundMeasurement(benchmark::State& state) {
    const char* resultsPath = std::getenv(c_resultsVariable);
    for (auto _ : state) {
        Results results;
        bool ok = false;
        {
            const vdtest::Installation install;
            ok = measureRound(install, results);
            measurementprocess::writeResults(resultsPath, results, ok);
            std::filesystem::current_path("/");
        }
        // The process was the level's: it ends here, without the set-up's shutdown.
        std::_Exit(0);
    }
}
const bool g_measurementRegistered = [] {
    if (!std::getenv(c_resultsVariable)) return false;
    benchmark::RegisterBenchmark(c_childName, &BM_AIRoundMeasurement)->Iterations(1);
    return true;
}();

void BM_AIRound(benchmark::State& state) {
    for (auto _ : state) {
        const Results results =
            measurementprocess::runMeasurement(c_childName, c_resultsVariable, c_measurementVariable, "round");
        if (results.empty()) {
            state.SkipWithError("the round did not play with its bots");
            return;
        }
        state.SetIterationTime(results.at("tick_us_mean") * 1e-6);
        for (const auto& [name, value] : results)
            if (name != "ok") state.counters[name] = value;
    }
}
BENCHMARK(BM_AIRound)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace airoundbench
