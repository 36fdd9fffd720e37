#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "Engine/World/GameTemplateEnums.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/NetTestClient.h"
#include "support/SampleLevelStates.h"
#include "support/ServerProcess.h"
#include "support/SpawnRequests.h"

// The real server on the sample level with 64 clients that spawn with the assault kit and kill themselves as soon
// as they stand, round after round of the respawn, for VD_CHURN_SECONDS (120 by default; 1800 for the half hour):
// the server process's resident memory, sampled every 10 s, over the last third of the run against the third
// before it. Resident memory that keeps growing there is held by something the churn leaves behind.
namespace spawnchurnbench {
namespace {

using namespace kesk;
using Clock = std::chrono::steady_clock;
using Events = std::vector<std::unique_ptr<vd::GameEvent>>;

constexpr double c_sampleSeconds = 10.0;
constexpr double c_clientPacketSeconds = 0.05;

// Whether the server dropped the client since the last look. The transport logs every datagram it takes, and a
// count walks the log: let go of it each look, or the clients' side slows down and grows over the run and the
// server is churned less and less.
bool droppedSinceLastLook(vdtest::NetTestClient& transport) {
    const bool dropped = transport.countOfType(vdtest::NetTestClient::c_disconnect) > 0;
    transport.log().clear();
    return dropped;
}

struct Churner {
    std::unique_ptr<vdtest::GameTestClient> client;
    int32_t id = -1;
    uint8_t team = 1;
    size_t spawnsSeen = 0;
    Events heard;
    Clock::time_point nextSend;
    Clock::time_point nextRequest;
};

double mean(const std::vector<double>& values, size_t from, size_t to) {
    if (to <= from) return 0.0;
    return std::accumulate(values.begin() + long(from), values.begin() + long(to), 0.0) / double(to - from);
}

void BM_SpawnAndDieChurn(benchmark::State& state) {
    const char* configured = std::getenv("VD_CHURN_SECONDS");
    const double seconds = configured ? std::max(30.0, std::atof(configured)) : 120.0;
    const char* clientsSet = std::getenv("VD_CHURN_CLIENTS");
    const int c_clients = clientsSet ? std::clamp(std::atoi(clientsSet), 1, 64) : 64;
    for (auto _ : state) {
        // The clients read their soldiers' animation states by the level's table.
        vdtest::SampleLevelStates states;
        vdtest::Installation install;
        const uint16_t port = vdtest::freeLoopbackUdpPort();
        const std::string settings = "mods/vd2740/settings/serversettings.con";
        // Loopback clients all come from one address, and 64 joins take longer than the join time-out allows.
        install.write(settings, install.read(settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                    std::to_string(port) +
                                    "\ngame.serverInternet 0\ngame.serverMaxPlayers 64\ngame.serverGameStartDelay "
                                    "0\ngame.serverEventLogging 1\ngame.serverEventLogCompression 0\n"
                                    // Every death costs a ticket: the round must outlast the run.
                                    "game.serverTicketRatio 10000\n");
        install.write("mods/vd2740/settings/default.con",
                      install.read("mods/vd2740/settings/default.con") +
                          "game.clientMaxJoiningPerAddress 0\ngame.clientJoinTimeOut 0\n");
        install.write("mods/vd2740/settings/serverautoexec.con",
                      "game.spawnWaves 0\ngame.spawnDelay 1\ngame.setKit 1 KTAssault sample_assault\n"
                      "game.setKit 2 KTAssault sample_assault\n");
        vdtest::ServerProcess server;
        if (!vdtest::bringUpGameEventSystem() || !server.start(install.root(), {})) {
            state.SkipWithError("the server did not start");
            return;
        }
        std::vector<Churner> churners(c_clients);
        uint64_t served = 0;
        const auto serve = [&](const vdtest::GameTestClient* except) {
            // What the server prints is read as it comes: a full pipe would stop it.
            if (++served % 64 == 0) server.waitForOutput("\n\x01", std::chrono::milliseconds(0));
            const Clock::time_point now = Clock::now();
            for (Churner& c : churners) {
                if (!c.client || c.client.get() == except || c.id < 0) continue;
                c.client->poll();
                c.client->takeEvents(c.heard);
                if (now >= c.nextSend) {
                    c.client->sendPacket();
                    // A packet with nothing in it is not sent: the ping carries the acknowledgements.
                    c.client->transport().sendPing(uint32_t(now.time_since_epoch().count()));
                    c.nextSend = now + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(c_clientPacketSeconds));
                }
            }
        };
        for (int i = 0; i < c_clients; ++i) {
            Churner& c = churners[size_t(i)];
            c.client = std::make_unique<vdtest::GameTestClient>();
            c.team = uint8_t(1 + i % 2);
            vdtest::GameTestClient* joining = c.client.get();
            c.client->setPump([&, joining] { serve(joining); });
            vdtest::GameTestClient::JoinRequest request;
            request.name = "churn" + std::to_string(i);
            request.team = c.team;
            Events received;
            // The first waits for the server to come up.
            bool accepted = false;
            if (c.client->open(port))
                for (int tries = 0; !accepted && tries < (i == 0 ? 60 : 1); ++tries)
                    accepted = c.client->connect({}) == vdtest::NetTestClient::ConnectOutcome::Accepted;
            if (!accepted || !c.client->join(request, received, std::chrono::seconds(120))) {
                state.SkipWithError("a client did not join");
                return;
            }
            c.id = c.client->transport().connectionId();
            c.nextSend = Clock::now();
            vdtest::askToSpawn(*c.client, c.team, c.team, vd::KTAssault);
        }

        std::vector<double> samples;
        size_t spawns = 0, dropped = 0;
        const Clock::time_point start = Clock::now();
        Clock::time_point nextSample = start;
        while (Clock::now() - start < std::chrono::duration<double>(seconds) && server.running()) {
            serve(nullptr);
            for (Churner& c : churners) {
                if (c.id < 0) continue;
                if (droppedSinceLastLook(c.client->transport())) {
                    ++dropped;
                    c.id = -1;
                    continue;
                }
                const size_t now = vdtest::scoresOf(c.heard, vdtest::c_scoreSpawned, c.id);
                spawns += now - c.spawnsSeen;
                c.spawnsSeen = now;
                // Once a second: death if standing, and the group asked for again (a spawn forgets it), so the next
                // spawn follows the respawn delay.
                if (Clock::now() >= c.nextRequest) {
                    c.nextRequest = Clock::now() + std::chrono::seconds(1);
                    vd::GameEventManager& events = c.client->connection().getGameEventManager();
                    sendGameEvent(events, vd::SuicideEvent());
                    vd::SpawnRequestEvent again;
                    again.m_spawnGroup = c.team;
                    again.m_kit = vd::KTAssault;
                    sendGameEvent(events, again);
                }
                // Only the spawn messages are counted; the rest of what was heard goes.
                std::erase_if(c.heard, [](const std::unique_ptr<vd::GameEvent>& e) {
                    return e->getType() != vd::GEScoreMsg;
                });
                if (c.heard.size() > 4096) c.heard.clear(), c.spawnsSeen = 0;
            }
            if (Clock::now() >= nextSample) {
                samples.push_back(vdtest::residentKb(server.pid()));
                std::fprintf(stderr, "churn %5.0f s: %zu spawns, resident %.0f kB\n",
                             std::chrono::duration<double>(Clock::now() - start).count(), spawns,
                             samples.back());
                nextSample +=
                    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(c_sampleSeconds));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const bool running = server.running();
        server.kill();
        if (!running) {
            state.SkipWithError(("the server ended: " + server.err()).c_str());
            return;
        }
        const size_t third = samples.size() / 3;
        state.counters["spawns"] = double(spawns);
        state.counters["dropped"] = double(dropped);
        state.counters["rss_first_kb"] = samples.empty() ? 0.0 : samples.front();
        state.counters["rss_before_kb"] = mean(samples, samples.size() - 2 * third, samples.size() - third);
        state.counters["rss_last_kb"] = mean(samples, samples.size() - third, samples.size());
        state.counters["last_over_before"] = state.counters["rss_last_kb"] / state.counters["rss_before_kb"];
    }
}
BENCHMARK(BM_SpawnAndDieChurn)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace spawnchurnbench
