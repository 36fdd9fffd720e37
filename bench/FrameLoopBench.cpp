/*
 * Runs a server with an empty game for a fixed number of real seconds and reports how regular its
 * frames were. Each round builds a server around a tick-counting game, sets its rates and start
 * times, then calls its frame function until the monotonic clock passes the limit. The frame
 * clock's elapsed times are kept in a vector and reduced to mean, deviation and worst case
 * afterwards, so the statistics cost nothing inside the timed loop.
 */
#include <benchmark/benchmark.h>
#include <time.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Io/File/System.h"
#include "VDMainNewRend/Setup.h"
#include "Engine/Core/RefPtr.h"
#include "Game/GameServer/GameServer.h"

namespace frameloopbench {
namespace {

using namespace kesk::vd;

// A game with nothing to do: it only counts the ticks it is handed.
class IdleGame : public GameServer {
public:
    int64_t ticks = 0;
    int64_t updates = 0;
    void update(int32_t dueTicks, float) override {
        ticks += dueTicks;
        ++updates;
    }
};

double seconds(clockid_t clock) {
    timespec now;
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The idle dedicated server's frame loop on the real clock for a fixed time: how evenly the frames come, whether
// the tick count keeps up with the wall clock, and how much of one core the loop takes (busy wait included).
void BM_IdleFrameLoop(benchmark::State& state) {
    const double runSeconds = static_cast<double>(state.range(0));
    // The static flag keeps the system timer to one start per process, even if the benchmark
    // function is entered again.
    static bool timerStarted = false;
    if (!timerStarted) {
        kesk::orn2::io::initSystemTimer();
        timerStarted = true;
    }
    for (auto _ : state) {
        // The global is saved before a server is built and put back at the end of the round, just
        // before the local server is destroyed.
        Setup* const previous = setup;
        Setup server;
        IdleGame& game = *new IdleGame();
        game.setGameStatus(1);
        server.setGame(kesk::orn2::RefPtr<GameServer>::adopt(&game));
        server.getFrameClock().setFrameRate(2.0f * simulationRate);
        server.setTickLength();
        lastFrameStart = kesk::orn2::io::getSystemTime();
        lastTickTime = lastFrameStart;

        std::vector<double> periods;
        // At 5 seconds this reserves 350 entries, above the 300 frames due at 60 per second, so
        // growing the vector does not disturb the frames.
        periods.reserve(static_cast<size_t>(runSeconds * 70));
        const double wallStart = seconds(CLOCK_MONOTONIC);
        const double cpuStart = seconds(CLOCK_PROCESS_CPUTIME_ID);
        while (seconds(CLOCK_MONOTONIC) - wallStart < runSeconds) {
            server.frame();
            periods.push_back(server.getFrameClock().getFrameElapsed());
        }
        // The limit is checked only between frames, so the last one may run past it; the rates
        // divide by the time measured here, not by the time asked for.
        const double wall = seconds(CLOCK_MONOTONIC) - wallStart;
        // Process CPU time adds up all threads, so the share can exceed 1.
        const double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;

        double mean = 0.0;
        for (double p : periods) mean += p;
        mean /= static_cast<double>(periods.size());
        double variance = 0.0;
        double worst = 0.0;
        for (double p : periods) {
            variance += (p - mean) * (p - mean);
            worst = std::fmax(worst, std::fabs(p - mean));
        }
        variance /= static_cast<double>(periods.size());

        state.counters["frames"] = static_cast<double>(periods.size());
        state.counters["period_mean_ms"] = mean * 1e3;
        state.counters["period_sd_us"] = std::sqrt(variance) * 1e6;
        state.counters["period_worst_dev_us"] = worst * 1e3 * 1e3;
        state.counters["ticks"] = static_cast<double>(game.ticks);
        state.counters["ticks_at_30_per_wall_s"] = wall * simulationRate;
        state.counters["ticks_per_wall_s"] = static_cast<double>(game.ticks) / wall;
        state.counters["cpu_share_of_core"] = cpu / wall;
        state.counters["avg_fps"] = server.getAverageFps();
        state.counters["avg_load"] = server.getAverageLoad();
        setup = previous;
    }
}
BENCHMARK(BM_IdleFrameLoop)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace frameloopbench
