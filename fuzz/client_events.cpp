// A joined client's traffic after the join, through a game server that hosts on a loopback port with its network
// thread, as the server's frames take it: the packet pump reads each packet's parts, the dispatcher acts on every
// event (renames, team changes, votes, chat, radio, remote commands, spawn requests, kit changes, suicides, scout
// requests, verdicts, the join's steps again), the buttons of the player's actions act (use, seat keys, kit pick-up),
// and the budgets, the event queues and the upload quota hold. The world is the one a level gives the players: the
// spectator camera's template, the sample mod's map list, a round in play with spawn points of both teams' groups, a
// kit in both teams' kit tables and a two-seat jeep within reach of whoever asks to use one. Each input joins a fresh
// client, whose soldier stands at its group with its kit, and sends it away at its end, so one input leaves nothing of
// itself to the next.
//
// Input: records of a kind byte, a 16-bit little-endian length and that many bytes:
//   kind 0: game events as the wire carries them (a 7-bit type id, the fields), queued by the client and sent in
//           its packets as a real client sends them;
//   kind 1: a client packet (the manager mask and the parts) sent as it is, under the client's next sequence;
//   kind 2: the server runs as many frames as the first byte says (at most 64), each a twentieth of a second on;
//   kind 3: the client taps the buttons whose input ids the bytes name (each byte modulo the count of inputs), in
//           its next action, and the server runs a few frames;
//   any other kind is skipped.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/IClassManager.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Net/BitStream.h"
#include "Engine/Io/Net/ProtocolModule.h"
#include "Engine/Io/Net/SocketManager.h"
#include "Engine/World/ArmorFakes.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/GameEvent.h"
#include "Game/GameEvents/GameEventRegistry.h"
#include "Game/GameServer/FakeGameServerOwner.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PacketPump.h"
#include "Game/GameServer/PlayerWorld.h"
#include "Game/GameServer/SpawnWorld.h"
#include "Game/GameServer/VehicleFakes.h"
#include "fuzz/FuzzSupport.h"
#include "support/FakeClock.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/LoopbackHost.h"

namespace {

using namespace kesk;
using vdtest::GameTestClient;
using vdtest::NetTestClient;
using Events = std::vector<std::unique_ptr<vd::GameEvent>>;

constexpr std::chrono::milliseconds c_wait{3000};

// A jeep by the spawn points that the use button finds, its driver's seat free whatever the place.
struct ReachableJeep {
    ReachableJeep() { finder.free = &jeep.hull; }
    vdtest::VehicleTemplate vehicles{"jeep"};
    playertest::ClassTemplate soldiers{"jeep soldier", orn2::world::CID_VDSoldierTemplate};
    playertest::ClassTemplate seats{"seat", orn2::world::CID_SeatObjectTemplate};
    playertest::ClassTemplate parts{"part", 37999};
    vdtest::Jeep jeep{vehicles, soldiers, seats, parts, true, 2000};
    vdtest::FakeFinder finder;
};

struct Host {
    vdtest::FakeGameServerOwner owner;
    std::unique_ptr<vdtest::PlayerWorld> world;
    // The soldiers carry their hit points in it.
    worldtest::ScopedArmorPool armors;
    std::unique_ptr<vdtest::SpawnWorld> spawns;
    std::unique_ptr<ReachableJeep> vehicle;
    vd::GameServer* game = nullptr;
    uint16_t port = 0;
    double clock = 0.0;
};

Host* g_host = nullptr;

void frame() {
    g_host->clock += 0.05;
    vdtest::fakeclock::set(g_host->clock);
    g_host->game->update(1, 1.0f / 30.0f);
}

// The client queues what it reads; reading ends at the first bytes that are no event.
void queueEvents(GameTestClient& client, const std::string& bytes) {
    orn2::io::BitStream in{uint32_t(bytes.size())};
    in.setData(bytes.data(), uint32_t(bytes.size()));
    in.setMode(orn2::io::BitStream::ModeRead);
    while (in.getBitsLeft() >= vd::c_gameEventTypeBits) {
        vd::GameEventMaker* maker = vd::findGameEventMaker(int(in.readBits(vd::c_gameEventTypeBits)));
        vd::GameEvent* event = maker ? maker->create() : nullptr;
        auto* streamable = dynamic_cast<vd::StreamableEvent*>(event);
        if (!streamable || !streamable->read(in)) {
            delete event;
            return;
        }
        client.connection().getGameEventManager().queueEvent(event);
    }
}

// Frames with the client talking until what it queued has gone out, or a few seconds of the game have passed.
void sendQueued(GameTestClient& client) {
    vd::GameEventManager& events = client.connection().getGameEventManager();
    for (int i = 0; i < 60 && events.getQueuedCount() > 0; ++i) {
        client.sendPacket();
        client.poll();
        frame();
    }
}

// The client says goodbye and the server forgets it with its player.
void leave(GameTestClient& client, int32_t id) {
    client.transport().sendDisconnect(0);
    vd::PacketPump* pump = g_host->game->getPacketPump();
    for (int i = 0; i < 200 && pump && pump->findConnectionByPlayerId(id); ++i) {
        client.poll();
        frame();
    }
    if (pump && pump->findConnectionByPlayerId(id)) {
        std::fprintf(stderr, "client_events: the server kept the connection of a client that left\n");
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vdfuzz::installLogSinks();
    vdfuzz::enterScratchFolder();
    orn2::IModule* protocol = new orn2::io::ProtocolModule();
    orn2::classManager->registerModule(protocol);
    protocol->release();
    if (!vdtest::bringUpGameEventSystem()) __builtin_trap();
    if (!network::socketManager) network::socketManager = network::createSocketManager();
    vdtest::fakeclock::install();
    g_host = new Host();
    g_host->world = std::make_unique<vdtest::PlayerWorld>();
    g_host->owner.maps = {{"sample", vd::GPM_CQ, "vd2740"}, {"sample", vd::GPM_TDM, "vd2740"}};
    g_host->owner.eventLogOpen = false;
    vd::GameServer::frameTiming() = {};
    g_host->game = new vd::GameServer();
    g_host->game->setOwner(&g_host->owner);
    g_host->game->init();
    g_host->game->setMaxNrOfPlayers(16);
    g_host->game->enableRemoteAdmin("fuzz");
    g_host->spawns = std::make_unique<vdtest::SpawnWorld>(*g_host->world->templates);
    g_host->spawns->addPoint(1, orn2::Vec3(10.0f, 0.0f, 10.0f));
    g_host->spawns->addPoint(2, orn2::Vec3(20.0f, 0.0f, 10.0f));
    g_host->spawns->giveKits(*g_host->game);
    g_host->vehicle = std::make_unique<ReachableJeep>();
    g_host->game->setEnoughPlayers(true);
    g_host->game->setRule<&vd::GameRules::spawnWaves>(false);
    g_host->game->setGameStatus(vd::GameServer::c_statusPlaying);
    // Lines in chat reach the running game.
    vd::game = static_cast<vd::IGame*>(g_host->game);
    g_host->port = vdtest::hostOnLoopback(*g_host->game);
    if (g_host->port == 0) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GameTestClient client;
    client.setPump([&client] {
        client.sendPacket();
        frame();
    });
    if (!client.open(g_host->port) || client.connect({}, c_wait) != NetTestClient::ConnectOutcome::Accepted)
        __builtin_trap();
    const int32_t id = client.transport().connectionId();
    GameTestClient::JoinRequest request;
    request.name = "fuzzer";
    Events received;
    if (!client.join(request, received, c_wait)) __builtin_trap();

    // Its soldier stands at its group with the team's kit.
    vd::VDPlayer* player = vd::toVDPlayer(g_host->world->players->getPlayer(id));
    if (!player) __builtin_trap();
    player->setSpawnGroup(1);
    if (!g_host->game->performSpawn(player)) __builtin_trap();

    vdfuzz::Reader input(data, size);
    for (int record = 0; record < 32 && !input.empty(); ++record) {
        const uint8_t kind = input.byte();
        const std::string bytes = input.bytes(input.word16());
        if (kind == 0) {
            queueEvents(client, bytes);
            sendQueued(client);
        } else if (kind == 1) {
            client.transport().sendData(NetTestClient::Bytes(bytes.begin(), bytes.end()));
            frame();
        } else if (kind == 2) {
            const int frames = bytes.empty() ? 1 : 1 + uint8_t(bytes[0]) % 64;
            for (int i = 0; i < frames; ++i) client.poll(), frame();
        } else if (kind == 3) {
            vd::PlayerInput buttons;
            for (char b : bytes) {
                const uint32_t button = uint8_t(b) % vd::c_playerInputCount;
                buttons.setPresent(button, true);
                buttons.m_values[button] = 1.0f;
            }
            client.tapInput(buttons);
            for (int i = 0; i < 4; ++i) client.sendPacket(), client.poll(), frame();
        }
        if (!g_host->game->getPacketPump()->findConnectionByPlayerId(id)) break;
    }
    client.takeEvents(received);
    leave(client, id);
    // A kick vote the input wins alone bans its loopback address for the round, which the next input joins from.
    g_host->game->getBans().clearBanList();
    return 0;
}
