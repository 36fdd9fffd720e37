// Events written to the XML event log per second, plain (each line its own write to the file) and compressed
// (through the level-9 zlib stream). One event is what a score costs the log: the event line with the player's id
// and position, two parameters and the closing line.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/File/FileManager.h"
#include "VDMainNewRend/EventLogWriter.h"
#include "VDMainNewRend/Setup.h"
#include "support/TempDir.h"

namespace eventlogbench {
namespace {

using namespace kesk;

// A temporary folder reached by absolute paths through a file manager of its own, installed only while a
// benchmark runs.
struct EventLogEnv {
    vdtest::TempDir dir;
    orn2::io::FileManager* manager = new orn2::io::FileManager();

    EventLogEnv() {
        orn2::io::UnixFileSystem* unixFs = new orn2::io::UnixFileSystem();
        manager->setFileSystem(unixFs);
        unixFs->release();
    }
};

EventLogEnv& eventLogEnv() {
    static EventLogEnv env;
    return env;
}

void BM_EventLogScoreEvents(benchmark::State& state) {
    const bool compressed = state.range(0) != 0;
    EventLogEnv& env = eventLogEnv();
    orn2::io::IFileManager* savedManager = orn2::io::fileManager;
    vd::Setup* savedSetup = vd::setup;
    orn2::io::fileManager = env.manager;
    {
        auto server = std::make_unique<vd::Setup>();
        server->serverSettings().eventLogCompression = compressed;
        vd::EventLogWriter writer;
        if (!writer.open(env.dir.str() + (compressed ? "/ev.zxml" : "/ev.xml"))) {
            state.SkipWithError("the log file cannot be opened");
        } else {
            writer.beginLog();
            writer.beginRound();
            uint32_t value = 2463534242u;
            int32_t id = 0;
            for (auto _ : state) {
                value ^= value << 13;
                value ^= value >> 17;
                value ^= value << 5;
                const vd::EventLogPlayer player{id, orn2::Vec3(static_cast<float>(value % 2048u) * 0.5f, 37.25f,
                                                               -static_cast<float>(value % 1000u) * 0.25f)};
                id = (id + 1) % 64;
                writer.beginEvent("scoreEvent", &player);
                writer.addStringParam("score_type", "Kill");
                writer.addIntParam("victim_id", static_cast<int32_t>(value % 64u));
                writer.endEvent();
            }
            writer.endLog();
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    }
    vd::setup = savedSetup;
    orn2::io::fileManager = savedManager;
}
BENCHMARK(BM_EventLogScoreEvents)->ArgName("compressed")->Arg(0)->Arg(1);

}  // namespace
}  // namespace eventlogbench
