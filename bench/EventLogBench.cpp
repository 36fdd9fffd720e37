// Events written to the XML event log per second, plain (each line its own write to the file) and compressed
// (through the level-9 zlib stream), beside the floors of the same bytes written or deflated with nothing built,
// and a busy round's log as a share of its time. One event is what a score costs the log: the event line with the
// player's id and position, two parameters and the closing line.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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

// Runs `body` on a writer inside an open round of a log of its own, plain or compressed by the benchmark's
// argument, with a set-up that holds that setting.
template <typename Body>
void inOpenRound(benchmark::State& state, const std::string& name, Body body) {
    const bool compressed = state.range(0) != 0;
    EventLogEnv& env = eventLogEnv();
    orn2::io::IFileManager* savedManager = orn2::io::fileManager;
    vd::Setup* savedSetup = vd::setup;
    orn2::io::fileManager = env.manager;
    {
        auto server = std::make_unique<vd::Setup>();
        server->serverSettings().eventLogCompression = compressed;
        vd::EventLogWriter writer;
        if (!writer.open(env.dir.str() + "/" + name + (compressed ? ".zxml" : ".xml"))) {
            state.SkipWithError("the log file cannot be opened");
        } else {
            writer.beginLog();
            writer.beginRound();
            body(writer);
            writer.endLog();
        }
    }
    vd::setup = savedSetup;
    orn2::io::fileManager = savedManager;
}

// Score events of players moving about the level: each names the next of 64 players at a place of its own, so
// the compressed stream meets the variety of a real round, not one event over and over.
struct ScoreEventSource {
    uint32_t value = 2463534242u;
    int32_t id = 0;

    void writeNext(vd::EventLogWriter& writer) {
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
};

void BM_EventLogScoreEvents(benchmark::State& state) {
    inOpenRound(state, "ev", [&](vd::EventLogWriter& writer) {
        ScoreEventSource source;
        for (auto _ : state) source.writeNext(writer);
    });
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_EventLogScoreEvents)->ArgName("compressed")->Arg(0)->Arg(1);

// The lines of the first score events of the source as the writer writes them, each a write of its own; the
// floors go round them, so they handle the bytes the writer handles.
constexpr int32_t c_floorEvents = 4096;
using EventLines = std::vector<std::vector<std::string>>;

EventLines scoreEventLines() {
    EventLogEnv& env = eventLogEnv();
    orn2::io::IFileManager* savedManager = orn2::io::fileManager;
    orn2::io::fileManager = env.manager;
    const std::string path = env.dir.str() + "/events.xml";
    {
        vd::EventLogWriter writer;
        if (writer.open(path)) {
            ScoreEventSource source;
            for (int32_t i = 0; i < c_floorEvents; ++i) source.writeNext(writer);
        }
    }
    orn2::io::fileManager = savedManager;
    // The file manager puts every name on the disk in lower case, the temporary folder's too.
    std::string onDisk = path;
    for (char& c : onDisk) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::ifstream in(onDisk, std::ios::binary);
    EventLines events;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("<vd:event ", 0) == 0) events.emplace_back();
        if (!events.empty()) events.back().push_back(line + "\n");
    }
    return events;
}

// The floor of the plain log: the same bytes, one write(2) per line, with nothing built.
void BM_EventLogBytesPlainWrite(benchmark::State& state) {
    const EventLines events = scoreEventLines();
    const std::string path = eventLogEnv().dir.str() + "/floor.xml";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || events.empty()) {
        state.SkipWithError("no file or no event");
        if (fd >= 0) ::close(fd);
        return;
    }
    size_t next = 0;
    for (auto _ : state) {
        for (const std::string& line : events[next]) benchmark::DoNotOptimize(::write(fd, line.data(), line.size()));
        next = (next + 1) % events.size();
    }
    ::close(fd);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_EventLogBytesPlainWrite);

// The floor of the compressed log: the same bytes through a level-9 deflater and its output to the file.
void BM_EventLogBytesDeflate9(benchmark::State& state) {
    const EventLines events = scoreEventLines();
    const std::string path = eventLogEnv().dir.str() + "/floor.zxml";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    z_stream z{};
    if (fd < 0 || events.empty() || deflateInit(&z, 9) != Z_OK) {
        state.SkipWithError("no file, no event or no deflater");
        if (fd >= 0) ::close(fd);
        return;
    }
    unsigned char out[1024];
    size_t next = 0;
    for (auto _ : state) {
        for (const std::string& line : events[next]) {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(line.data()));
            z.avail_in = static_cast<uInt>(line.size());
            do {
                z.next_out = out;
                z.avail_out = sizeof(out);
                deflate(&z, Z_NO_FLUSH);
                if (z.avail_out < sizeof(out)) benchmark::DoNotOptimize(::write(fd, out, sizeof(out) - z.avail_out));
            } while (z.avail_out == 0 || z.avail_in > 0);
        }
        next = (next + 1) % events.size();
    }
    deflateEnd(&z);
    ::close(fd);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_EventLogBytesDeflate9);

// One second of a busy 64-player round's log: every player has two entries a second, each as long as a score's,
// so each second's frames together write 128 events.
// "share_of_second" is the part of that second the log takes, which is also its share of each frame.
void BM_EventLogBusyRoundSecond(benchmark::State& state) {
    constexpr int32_t c_players = 64;
    constexpr int32_t c_eventsPerPlayer = 2;
    inOpenRound(state, "busy", [&](vd::EventLogWriter& writer) {
        for (auto _ : state) {
            for (int32_t i = 0; i < c_players * c_eventsPerPlayer; ++i) {
                const vd::EventLogPlayer player{i % c_players,
                                                orn2::Vec3(static_cast<float>(i) * 7.25f, 37.25f, -12.5f)};
                writer.beginEvent("scoreEvent", &player);
                writer.addStringParam("score_type", "Kill");
                writer.addIntParam("victim_id", (i + 1) % c_players);
                writer.addStringParam("weapon", "(none)");
                writer.endEvent();
            }
        }
    });
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * c_players * c_eventsPerPlayer);
    state.counters["share_of_second"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EventLogBusyRoundSecond)->ArgName("compressed")->Arg(0)->Arg(1);

}  // namespace
}  // namespace eventlogbench
