#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Kits/Kit.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Weapons/FireArms.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/ClientConnection/ConnectionType.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PacketPump.h"
#include "Game/Ghosts/GhostManager.h"
#include "MeasurementProcess.h"
#include "VDMainNewRend/Setup.h"
#include "support/GameTestClient.h"
#include "support/NetTestClient.h"
#include "support/ReplicaFireArms.h"
#include "support/SampleVehicles.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

// The sample level hosted in this process as the server hosts it, with test clients joined over loopback and
// crates made while it runs: the main thread's work per frame, the bytes each client is sent and how long a join
// takes, against the same frame with no clients. And a full server of soldiers: clients that spawn with the sample
// kit at their team's base, walk and fire, against the same number walking and a quarter as many. And the level with
// its vehicles standing against the level without them.
namespace hostedlevelbench {
namespace {

using namespace kesk;
using Clock = std::chrono::steady_clock;
using Events = std::vector<std::unique_ptr<vd::GameEvent>>;

constexpr double c_frameSeconds = 1.0 / 60.0;
constexpr float c_tickLength = 1.0f / 30.0f;
constexpr double c_clientPacketSeconds = 0.05;
// The most players a server takes.
constexpr int c_maxPlayers = 64;
// What a join takes before the world's creations: the greeting, challenge and answer.
constexpr double c_greetingSeconds = 0.3;
// Crates made per frame while clients are joined: a joined client's queue drains about 150 creations a second (the
// 250 bytes of events each of its 20 packets a second takes), so at 300 a second 5,000 leave at most about 2,500
// waiting, well below the limit.
constexpr int c_cratesPerFrame = 5;
constexpr int c_measuredFrames = 300;
const orn2::Vec3 c_cameras(512.0f, 30.0f, 512.0f);

double threadSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The sample rifle's magazines, which its replica on a client reads by.
constexpr int32_t c_magSize = 30;
constexpr int32_t c_numOfMag = 4;
// A soldier walks in a circle; a firing one holds fire this share of each second, at a phase of its own.
constexpr float c_walkTurn = 0.15f;
constexpr double c_fireShare = 0.6;
// The most a spawn may take to reach the replicas of every client that has it in its scope.
constexpr double c_replicaDeadline = 2.0;

using Results = measurementprocess::Results;

struct Client {
    std::unique_ptr<vdtest::GameTestClient> test;
    Clock::time_point nextSend;
    // A soldier's: whether it walks or fires, and its phase of each second.
    bool soldier = false;
    bool firing = false;
    double phase = 0.0;
};

kesk::vd::PlayerInput soldierInput(bool fire) {
    kesk::vd::PlayerInput input;
    input.setPresent(orn2::io::c_PIThrottle, true);
    input.m_values[orn2::io::c_PIThrottle] = 1.0f;
    input.setPresent(orn2::io::c_PIYaw, true);
    input.m_values[orn2::io::c_PIYaw] = c_walkTurn;
    input.setPresent(orn2::io::c_PIFire, true);
    input.m_values[orn2::io::c_PIFire] = fire ? 1.0f : 0.0f;
    return input;
}

// The server's player of a client, and the network ids of its soldier and of the rifle it carries (0 for none).
orn2::world::IPlayer* playerOf(vdtest::GameTestClient& client) {
    return orn2::world::playerManager ? orn2::world::playerManager->getPlayer(client.connection().getConnectionId())
                                      : nullptr;
}
uint16_t rifleIdOf(orn2::world::IObject* object) {
    orn2::world::IObject* first = object ? object->getFirstChild() : nullptr;
    for (orn2::world::IObject* child = first; child; child = child->m_nextSibling) {
        if (child->m_template && child->m_template->getClassId() == orn2::world::CID_HandFireArmsTemplate)
            if (uint16_t id = orn2::world::networkIdOf(child)) return id;
        if (uint16_t id = rifleIdOf(child)) return id;
    }
    return 0;
}
// Whether the client's replica of the network id has read a state.
bool replicaHolds(vdtest::GameTestClient& client, uint16_t networkId) {
    orn2::world::INetworkable* held = networkId ? client.ghostOf(networkId) : nullptr;
    return held && orn2::world::networkableBaseOf(held)->getRingCount() > 0;
}

// The sample level in a temporary installation, hosted by the set-up's own start-up and network start. Its
// frames are stepped here at 60 a second, the clients read and answered between them. The set-up takes the
// process for itself (its start-up runs once, into the process's class manager and globals), so each measurement
// runs it in a process of its own.
class HostedLevel {
public:
    HostedLevel() = default;
    HostedLevel(const HostedLevel&) = delete;
    HostedLevel& operator=(const HostedLevel&) = delete;

    const std::filesystem::path& root() const { return m_install.root(); }
    double loadSeconds() const { return m_loadSeconds; }
    vd::GameServer& game() { return *m_setup->getGameServer(); }

    // Crates made through the game, as a script makes them: on a grid over the level, or all of them in a corner
    // no camera sees. With clients joined they are made a few per frame.
    void placeCrates(int count, bool spread) {
        const int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))));
        const float spacing = 824.0f / static_cast<float>(side);
        for (int i = 0; i < count; ++i) {
            const orn2::Vec3 at = spread ? orn2::Vec3(100.0f + spacing * static_cast<float>(i % side), 20.0f,
                                                      100.0f + spacing * static_cast<float>(i / side))
                                         : orn2::Vec3(1000.0f, 20.0f, 1000.0f);
            game().spawnObjectAt("movable_crate", at, orn2::Vec3());
            if (!m_clients.empty() && i % c_cratesPerFrame == c_cratesPerFrame - 1) frame();
        }
        settle();
    }
    bool joinClients(int count) {
        for (int i = 0; i < count; ++i) {
            auto client = joinOne("bench" + std::to_string(m_clients.size()), static_cast<uint8_t>(1 + i % 2));
            if (!client) return false;
            m_clients.push_back({std::move(client), Clock::now()});
        }
        settle();
        return true;
    }
    // N clients joined as soldiers, half of each team, that ask to spawn at their team's base with the sample kit;
    // once spawned each takes its rifle in hand, walks in a circle and, with `firing`, fires. Until every spawn is
    // seen, the time it takes a soldier and its rifle to reach the replicas of each client that has it within its
    // view is taken (from when both stand in the world); and the most ghosts any client holds is counted.
    bool spawnSoldiers(int count, bool firing, Results& out) {
        for (int i = 0; i < count; ++i) {
            const uint8_t team = static_cast<uint8_t>(1 + i % 2);
            auto client = joinOne("soldier" + std::to_string(m_clients.size()), team, nullptr, true);
            if (!client) return false;
            m_clients.push_back({std::move(client), Clock::now()});
            m_clients.back().phase = static_cast<double>(i) / count;
            m_clients.back().firing = firing;
        }
        settle();
        for (size_t i = 0; i < m_clients.size(); ++i) {
            kesk::vd::SetTeamEvent setTeam;
            setTeam.m_team = static_cast<uint8_t>(1 + i % 2);
            kesk::vd::SpawnRequestEvent request;
            request.m_spawnGroup = setTeam.m_team;
            request.m_kit = static_cast<uint8_t>(kesk::vd::KTAssault);
            kesk::vd::GameEventManager& events = m_clients[i].test->connection().getGameEventManager();
            if (!kesk::vd::sendGameEvent(events, setTeam) || !kesk::vd::sendGameEvent(events, request)) return false;
            m_clients[i].test->sendPacket();
        }
        struct Spawned {
            Clock::time_point at;
            uint16_t soldier = 0;
            uint16_t rifle = 0;
            orn2::Vec3 position;
        };
        std::vector<Spawned> spawned(m_clients.size());
        // Per pair (client, player): 0 not yet in view, 1 in view and waiting, 2 seen.
        std::vector<int> pairs(m_clients.size() * m_clients.size(), 0);
        std::vector<Clock::time_point> inViewSince(pairs.size());
        double latest = 0.0;
        int late = 0;
        int seen = 0;
        size_t spawnedCount = 0;
        const float range = m_setup->getViewDistance();
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(90);
        while (Clock::now() < deadline) {
            frame();
            countGhosts(out);
            const Clock::time_point now = Clock::now();
            for (size_t i = 0; i < m_clients.size(); ++i) {
                if (spawned[i].soldier != 0) continue;
                orn2::world::IPlayer* player = playerOf(*m_clients[i].test);
                orn2::world::IObject* vehicle = player ? player->getVehicle() : nullptr;
                if (!vehicle || !vehicle->m_template ||
                    vehicle->m_template->getClassId() != orn2::world::CID_VDSoldierTemplate)
                    continue;
                const uint16_t rifle = rifleIdOf(vehicle);
                if (rifle == 0) continue;
                spawned[i] = {now, orn2::world::networkIdOf(vehicle), rifle, vehicle->getPosition()};
                ++spawnedCount;
                m_clients[i].soldier = true;
                kesk::vd::PlayerInput select;
                select.setPresent(orn2::io::c_PIMenuSelect3, true);
                select.m_values[orn2::io::c_PIMenuSelect3] = 1.0f;
                m_clients[i].test->tapInput(select);
            }
            bool waiting = spawnedCount < m_clients.size();
            for (size_t c = 0; c < m_clients.size(); ++c) {
                for (size_t p = 0; p < m_clients.size(); ++p) {
                    int& pair = pairs[c * m_clients.size() + p];
                    if (c == p || pair == 2 || spawned[c].soldier == 0 || spawned[p].soldier == 0) continue;
                    if (pair == 0) {
                        if (orn2::distance(spawned[c].position, spawned[p].position) > range) continue;
                        pair = 1;
                        inViewSince[c * m_clients.size() + p] = std::max(spawned[c].at, spawned[p].at);
                    }
                    vdtest::GameTestClient& client = *m_clients[c].test;
                    if (!replicaHolds(client, spawned[p].soldier) || !replicaHolds(client, spawned[p].rifle)) {
                        waiting = true;
                        continue;
                    }
                    pair = 2;
                    ++seen;
                    const double took =
                        std::chrono::duration<double>(now - inViewSince[c * m_clients.size() + p]).count();
                    latest = std::max(latest, took);
                    late += took > c_replicaDeadline;
                }
            }
            if (!waiting) break;
        }
        int missing = 0;
        for (int pair : pairs) missing += pair == 1;
        out["spawned"] = static_cast<double>(spawnedCount);
        out["replica_pairs"] = seen + missing;
        out["replica_latest_s"] = latest;
        out["replica_late_or_missing"] = late + missing;
        return spawnedCount == m_clients.size();
    }
    // The most ghosts a client's ghost manager holds, kept in `out`.
    void countGhosts(Results& out) {
        double most = out["ghosts_max"];
        for (const auto& [id, connection] : game().getPacketPump()->getConnections())
            if (auto* ghosts = dynamic_cast<kesk::vd::GhostManager*>(&connection->getGhostManager()))
                most = std::max(most, static_cast<double>(ghosts->getGhostCount()));
        out["ghosts_max"] = most;
    }
    void dropClients() {
        for (Client& client : m_clients) client.test->transport().sendDisconnect(0);
        m_clients.clear();
        for (int i = 0; i < 10; ++i) frame();
    }
    size_t clientCount() const { return m_clients.size(); }
    bool anyDropped() const {
        for (const Client& client : m_clients)
            if (client.test->transport().countOfType(vdtest::NetTestClient::c_disconnect) > 0) return true;
        return m_dropped;
    }

    // One frame at the frame rate: the game's update, with a simulation tick every other frame, and the world's
    // frame step. Answers the main thread's CPU seconds of that work.
    double frame() {
        while (Clock::now() < m_nextFrame) {
            pumpClients(nullptr);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(c_frameSeconds));
        m_nextFrame = std::max(m_nextFrame + period, Clock::now());
        const int32_t ticks = (m_frames++ % 2 == 0) ? 1 : 0;
        const double start = threadSeconds();
        game().update(ticks, c_tickLength);
        if (orn2::world::objectManager) orn2::world::objectManager->frameUpdateObjects(static_cast<float>(c_frameSeconds));
        const double work = threadSeconds() - start;
        pumpClients(nullptr);
        return work;
    }

    // Frames until nothing waits on any connection: no queued event, no held burst, no list in flight.
    void settle() {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < deadline) {
            bool idle = true;
            for (const auto& [id, connection] : game().getPacketPump()->getConnections()) {
                const vd::GameEventManager& events = connection->getGameEventManager();
                if (events.getQueuedCount() > 0 || events.hasHeldBurst() || events.getListsInFlight() > 0) idle = false;
            }
            if (idle) return;
            frame();
        }
    }

    uint64_t takeReceivedBytes() {
        const uint64_t bytes = m_receivedBytes;
        m_receivedBytes = 0;
        return bytes;
    }

    // A fresh client's connect and join into the world as it stands, the others served meanwhile; seconds, or a
    // negative value when it failed.
    double timeFreshJoin(double& creationBytes) {
        // A full server takes the fresh client in place of one that leaves.
        if (m_clients.size() >= size_t(c_maxPlayers)) {
            m_clients.back().test->transport().sendDisconnect(0);
            m_clients.pop_back();
            for (int i = 0; i < 10; ++i) frame();
        }
        const Clock::time_point start = Clock::now();
        Events received;
        auto fresh = joinOne("fresh", 1, &received);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!fresh) return -1.0;
        creationBytes = vdtest::GameTestClient::creationBytes(received);
        fresh->transport().sendDisconnect(0);
        fresh.reset();
        for (int i = 0; i < 10; ++i) frame();
        return seconds;
    }

    // `autoexec` adds lines to the administrator's start-up script.
    bool start(const std::string& autoexec = "") {
        const uint16_t port = vdtest::freeLoopbackUdpPort();
        if (port == 0) return false;
        m_port = port;
        const std::string settings = "mods/vd2740/settings/serversettings.con";
        m_install.write(settings, m_install.read(settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                      std::to_string(port) + "\ngame.serverInternet 0\ngame.serverMaxPlayers " +
                                      std::to_string(c_maxPlayers) +
                                      "\ngame.serverGameStartDelay 0\ngame.serverSoldierFriendlyFire 0\n");
        const std::string at = std::to_string(int(c_cameras.x)) + "/" + std::to_string(int(c_cameras.y)) + "/" +
                               std::to_string(int(c_cameras.z));
        m_install.write("mods/vd2740/settings/serverautoexec.con",
                        "game.setBeforeSpawnCameraPosition 1 " + at + "\ngame.setBeforeSpawnCameraPosition 2 " + at +
                            "\ngame.spawnWaves 0\ngame.spawnDelay 1\ngame.setKit 1 KTAssault sample_assault\n"
                            "game.setKit 2 KTAssault sample_assault\n" + autoexec);
        std::filesystem::current_path(root());
        const Clock::time_point loading = Clock::now();
        m_setup = std::make_unique<vd::Setup>();
        if (!m_setup->applyCommandLineOptions("+dedicated 1") || !m_setup->init() || !m_setup->startGame())
            return false;
        m_loadSeconds = std::chrono::duration<double>(Clock::now() - loading).count();
        // A view of 100 m: a few hundred of the crates spread over the level are in each client's scope.
        m_setup->setViewDistance(100.0f);
        m_nextFrame = Clock::now();
        for (int i = 0; i < 30; ++i) frame();
        return m_setup->getGameServer() && m_setup->getGameServer()->getPacketPump();
    }

private:
    std::unique_ptr<vdtest::GameTestClient> joinOne(const std::string& name, uint8_t team, Events* told = nullptr,
                                                    bool armed = false) {
        auto client = std::make_unique<vdtest::GameTestClient>();
        vdtest::GameTestClient* joining = client.get();
        // While it waits, the server's frames go on and the joined clients are served.
        client->setPump([this, joining] {
            if (Clock::now() >= m_nextFrame) frame();
            pumpClients(joining);
        });
        if (!client->open(m_port) ||
            client->connect({}) != vdtest::NetTestClient::ConnectOutcome::Accepted)
            return nullptr;
        vdtest::GameTestClient::JoinRequest request;
        request.name = name;
        request.team = team;
        if (armed) {
            // In the order the server first announces an object of each template: a soldier, its rifle's reserve of
            // rounds (not held here), its kit, whose rifle replicates under the id that follows the kit's.
            request.runTimeClasses = {orn2::world::VDSoldierNetworkableTraits::c_classId, 0,
                                      orn2::world::CID_KitNetworkable};
            request.runTimeTree = [joining](uint32_t classId, uint16_t networkId) -> orn2::world::IObject* {
                if (classId != orn2::world::CID_KitNetworkable) return nullptr;
                joining->holdGhostTree(static_cast<uint16_t>(networkId + 1), [] {
                    auto* rifle = new vdtest::ReplicaFireArms(c_magSize, c_numOfMag);
                    vdtest::GameTestClient::attachReplica(rifle, orn2::world::CID_FireArmsNetworkable);
                    return static_cast<orn2::world::IObject*>(rifle);
                });
                return nullptr;
            };
        }
        Events received;
        if (!client->join(request, received, std::chrono::seconds(120))) return nullptr;
        countBytes(*client);
        if (told) *told = std::move(received);
        return client;
    }

    void countBytes(vdtest::GameTestClient& client) {
        auto& log = client.transport().log();
        for (const vdtest::NetDatagram& datagram : log) {
            m_receivedBytes += datagram.bytes.size();
            if (datagram.type() == vdtest::NetTestClient::c_disconnect) m_dropped = true;
        }
        log.clear();
    }

    // Every joined client reads what came and, at its rate, answers with a packet of its own.
    void pumpClients(vdtest::GameTestClient* except) {
        const Clock::time_point now = Clock::now();
        for (Client& client : m_clients) {
            if (client.test.get() == except) continue;
            client.test->poll();
            client.test->takeEvents(m_scratch);
            m_scratch.clear();
            countBytes(*client.test);
            if (now >= client.nextSend) {
                if (client.soldier) {
                    const double second = std::fmod(std::chrono::duration<double>(now.time_since_epoch()).count() +
                                                        client.phase,
                                                    1.0);
                    client.test->holdInput(soldierInput(client.firing && second < c_fireShare));
                    client.test->sampleInput();
                }
                client.test->sendPacket();
                // A packet with nothing in it is not sent, and the ping carries the acknowledgements instead.
                client.test->transport().sendPing(static_cast<uint32_t>(now.time_since_epoch().count()));
                client.nextSend = now + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(c_clientPacketSeconds));
            }
        }
    }

    vdtest::Installation m_install;
    std::unique_ptr<vd::Setup> m_setup;
    // From the set-up's start to hosting the level.
    double m_loadSeconds = 0.0;
    uint16_t m_port = 0;
    std::vector<Client> m_clients;
    Events m_scratch;
    Clock::time_point m_nextFrame;
    uint64_t m_frames = 0;
    uint64_t m_receivedBytes = 0;
    bool m_dropped = false;
};

struct Measured {
    double frameSeconds = 0.0;
    double wallSeconds = 0.0;
};

Measured measureFrames(HostedLevel& level, int frames) {
    Measured m;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < frames; ++i) m.frameSeconds += level.frame();
    m.frameSeconds /= frames;
    m.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    return m;
}

// The vehicles standing, and how many of them have their bodies asleep.
struct VehicleRest {
    int standing = 0;
    int resting = 0;
};
VehicleRest vehicleRest() {
    VehicleRest rest;
    if (!orn2::world::objectManager) return rest;
    for (const auto& [id, object] : orn2::world::objectManager->getPlayerControlObjects()) {
        if (!object || object->m_parent || !object->m_physicsNode) continue;
        auto* node = orn2::queryAs<orn2::world::IPhysicsNode>(object->m_physicsNode, orn2::world::IID_IPhysicsNode);
        if (!node) continue;
        ++rest.standing;
        if (node->isSleeping()) ++rest.resting;
    }
    return rest;
}

// A vehicle made by its spawner drops onto its wheels and rests only after its body's hundred quiet ticks: the frames
// until every one rests (at most 30 s of them), so that the frames measured are those of vehicles at rest. False when
// one is still awake then.
bool settleVehicles(HostedLevel& level, Results& out) {
    constexpr int c_mostSettleFrames = 1800;
    int frames = 0;
    for (VehicleRest rest = vehicleRest(); rest.resting < rest.standing; rest = vehicleRest()) {
        if (frames == c_mostSettleFrames) return false;
        level.frame();
        ++frames;
    }
    out["settle_frames"] = frames;
    return true;
}

// N clients joined into the level with M crates spread over it: the main thread's work per frame, the bytes each
// client is sent a second and a fresh client's join time; then the same frame once the clients have gone.
bool measureServed(HostedLevel& level, int clients, int crates, Results& out) {
    if (!level.joinClients(clients)) return false;
    level.placeCrates(crates, true);
    if (!settleVehicles(level, out)) return false;
    // The first states of the ghosts in view go out before the frames measured.
    for (int i = 0; i < 60; ++i) level.frame();
    level.takeReceivedBytes();
    const Measured served = measureFrames(level, c_measuredFrames);
    const VehicleRest rest = vehicleRest();
    out["vehicles"] = rest.standing;
    out["vehicles_resting"] = rest.resting;
    out["bytes_per_client_s"] =
        clients > 0 ? static_cast<double>(level.takeReceivedBytes()) / clients / served.wallSeconds : 0.0;
    double creationBytes = 0.0;
    out["join_s"] = level.timeFreshJoin(creationBytes);
    // What the creations' bytes take at the fresh client's rate (a LAN client's 20 packets of 640 bytes a second),
    // and the join against it once the greeting's 0.3 s are taken off: at most 1.2 is the aim.
    const vd::ConnectionTypeSettings& lan = vd::connectionTypeTable[vd::CTLanT1];
    out["join_at_rate_s"] = creationBytes / (lan.updateRate() * lan.packetSizeLimit());
    if (crates > 0) out["join_over_rate"] = (out["join_s"] - c_greetingSeconds) / out["join_at_rate_s"];
    out["dropped"] = level.anyDropped() ? 1.0 : 0.0;
    level.dropClients();
    const Measured alone = measureFrames(level, c_measuredFrames);
    out["frame_us"] = served.frameSeconds * 1e6;
    out["frame_us_no_clients"] = alone.frameSeconds * 1e6;
    return out["join_s"] >= 0.0;
}

// N soldiers spawned over the two bases, walking or firing: the main thread's work per frame once all stand, and how
// the spawns reached the clients and how many ghosts they held.
bool measureSoldiers(HostedLevel& level, int soldiers, bool firing, Results& out) {
    if (!level.spawnSoldiers(soldiers, firing, out)) return false;
    for (int i = 0; i < 60; ++i) level.frame();
    level.takeReceivedBytes();
    Measured m;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < c_measuredFrames; ++i) {
        m.frameSeconds += level.frame();
        level.countGhosts(out);
    }
    m.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    out["frame_us"] = m.frameSeconds / c_measuredFrames * 1e6;
    out["bytes_per_client_s"] = static_cast<double>(level.takeReceivedBytes()) / soldiers / m.wallSeconds;
    out["dropped"] = level.anyDropped() ? 1.0 : 0.0;
    return true;
}

// One client joined, and M crates standing where nobody sees them: the frame against the same frame without them.
bool measureStill(HostedLevel& level, int crates, Results& out) {
    if (!level.joinClients(1)) return false;
    const Measured none = measureFrames(level, c_measuredFrames);
    level.placeCrates(crates, false);
    const Measured still = measureFrames(level, c_measuredFrames);
    out["frame_us"] = still.frameSeconds * 1e6;
    out["frame_us_no_crates"] = none.frameSeconds * 1e6;
    out["ratio"] = still.frameSeconds / none.frameSeconds;
    return !level.anyDropped();
}

// The process of one measurement: started by the benchmarks below with these variables, it runs the one
// benchmark registered here and writes its results as "name value" lines.
constexpr const char* c_resultsVariable = "VD_HOSTED_LEVEL_RESULTS";
constexpr const char* c_measurementVariable = "VD_HOSTED_LEVEL_MEASUREMENT";
constexpr const char* c_childName = "BM_HostedLevelMeasurement";

void BM_HostedLevelMeasurement(benchmark::State& state) {
    const char* resultsPath = std::getenv(c_resultsVariable);
    const char* measurement = std::getenv(c_measurementVariable);
    std::istringstream words(measurement ? measurement : "");
    std::string kind;
    int clients = 0;
    int crates = 0;
    words >> kind >> clients >> crates;
    for (auto _ : state) {
        HostedLevel level;
        Results results;
        // "vehicles" is "served" with the sample level's four vehicles standing where the level places them; every
        // other measurement switches them off. Either way the round starts needing no players, so the joins restart
        // nothing.
        const bool started = level.start(kind == "vehicles" ? std::string("game.setMinNrOfPlayers 0\n")
                                                            : vdtest::withoutTheSampleLevelsVehiclesBut());
        results["load_s"] = level.loadSeconds();
        // For soldiers the second number is whether they fire.
        const bool ok = started && (kind == "still"      ? measureStill(level, crates, results)
                                    : kind == "soldiers" ? measureSoldiers(level, clients, crates != 0, results)
                                                         : measureServed(level, clients, crates, results));
        measurementprocess::writeResults(resultsPath, results, ok);
        // The process was the level's: it ends here, its installation with it, without the set-up's shutdown.
        std::filesystem::current_path("/");
        std::error_code ignored;
        std::filesystem::remove_all(level.root(), ignored);
        std::_Exit(0);
    }
}
const bool g_measurementRegistered = [] {
    if (!std::getenv(c_resultsVariable)) return false;
    benchmark::RegisterBenchmark(c_childName, &BM_HostedLevelMeasurement)->Iterations(1);
    return true;
}();

// Runs one measurement in a process of its own and answers its results; empty when it failed.
Results runMeasurement(const std::string& measurement) {
    return measurementprocess::runMeasurement(c_childName, c_resultsVariable, c_measurementVariable, measurement);
}

void report(benchmark::State& state, const Results& results, const char* timed) {
    if (results.empty()) {
        state.SkipWithError("the measurement failed");
        return;
    }
    state.SetIterationTime(results.at(timed) * 1e-6);
    for (const auto& [name, value] : results)
        if (name != "ok") state.counters[name] = value;
}

// N clients (the first argument) joined into the level with M crates (the second) spread over it.
void BM_HostedSampleLevel(benchmark::State& state) {
    const std::string measurement =
        "served " + std::to_string(state.range(0)) + " " + std::to_string(state.range(1));
    for (auto _ : state) report(state, runMeasurement(measurement), "frame_us");
}
BENCHMARK(BM_HostedSampleLevel)
    ->ArgsProduct({{1, 8, 32, 64}, {0, 1000, 5000}})
    ->ArgNames({"clients", "crates"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A full server of soldiers: 64 that walk and fire 60% of the time against 64 that walk (aim: within 1.3x), and 64
// walking against 16 (aim: within 4.5x, about linear in players), each measured in a process of its own in this run;
// with how long the spawns took to reach the replicas of the clients that see them (aim: within 2 s) and the most
// ghosts a client held (aim: at most 512).
void BM_HostedSampleLevelSoldiers(benchmark::State& state) {
    for (auto _ : state) {
        const Results walking16 = runMeasurement("soldiers 16 0");
        const Results walking64 = runMeasurement("soldiers 64 0");
        const Results firing64 = runMeasurement("soldiers 64 1");
        if (walking16.empty() || walking64.empty() || firing64.empty()) {
            state.SkipWithError("a measurement failed");
            return;
        }
        state.SetIterationTime(firing64.at("frame_us") * 1e-6);
        state.counters["frame_us_16_walking"] = walking16.at("frame_us");
        state.counters["frame_us_64_walking"] = walking64.at("frame_us");
        state.counters["frame_us_64_firing"] = firing64.at("frame_us");
        state.counters["firing_over_walking"] = firing64.at("frame_us") / walking64.at("frame_us");
        state.counters["walking_64_over_16"] = walking64.at("frame_us") / walking16.at("frame_us");
        for (const char* name : {"ghosts_max", "replica_latest_s", "replica_late_or_missing", "replica_pairs",
                                 "bytes_per_client_s", "dropped"})
            state.counters[std::string(name) + "_64_firing"] = firing64.at(name);
        state.counters["ghosts_max_64_walking"] = walking64.at("ghosts_max");
    }
}
BENCHMARK(BM_HostedSampleLevelSoldiers)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The sample level with its four vehicles standing (each spawner's vehicle made by the first frames, the frames
// measured once every one rests) against the level without them, each in a process of its own in this run, 8 clients
// joined: the load from the set-up's start to hosting (aim: within 2x) and the main thread's frame (aim: within 1.1x).
void BM_HostedSampleLevelVehicles(benchmark::State& state) {
    for (auto _ : state) {
        const Results none = runMeasurement("served 8 0");
        const Results vehicles = runMeasurement("vehicles 8 0");
        if (none.empty() || vehicles.empty()) {
            state.SkipWithError("a measurement failed");
            return;
        }
        state.SetIterationTime(vehicles.at("frame_us") * 1e-6);
        state.counters["load_s"] = vehicles.at("load_s");
        state.counters["load_s_no_vehicles"] = none.at("load_s");
        state.counters["load_ratio"] = vehicles.at("load_s") / none.at("load_s");
        state.counters["frame_us"] = vehicles.at("frame_us");
        state.counters["frame_us_no_vehicles"] = none.at("frame_us");
        state.counters["frame_ratio"] = vehicles.at("frame_us") / none.at("frame_us");
        state.counters["dropped"] = vehicles.at("dropped");
        state.counters["vehicles"] = vehicles.at("vehicles");
        state.counters["vehicles_resting"] = vehicles.at("vehicles_resting");
        state.counters["settle_frames"] = vehicles.at("settle_frames");
    }
}
BENCHMARK(BM_HostedSampleLevelVehicles)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A frame with one client joined and 3,000 crates standing where nobody sees them, against the same frame with
// none: what still objects cost the main thread.
void BM_HostedFrameWithStillCrates(benchmark::State& state) {
    const std::string measurement = "still 1 " + std::to_string(state.range(0));
    for (auto _ : state) report(state, runMeasurement(measurement), "frame_us");
}
BENCHMARK(BM_HostedFrameWithStillCrates)->Arg(3000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hostedlevelbench
