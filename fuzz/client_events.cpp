// A joined client's traffic after the join, through a game server that hosts on a loopback port with its network
// thread, as the server's frames take it: the packet pump reads each packet's parts, the dispatcher acts on every
// event (renames, team changes, votes, chat, radio, remote commands, spawn requests, kits, verdicts), and the paces,
// the event queues and the upload quota hold. The world is the one a level gives the players: the spectator
// camera's template and the sample mod's map list. Each input joins a fresh client and sends it away at its end,
// so one input leaves nothing of itself to the next.
//
// Input: records of a kind byte, a 16-bit little-endian length and that many bytes:
//   kind 0: game events as the wire carries them (a 7-bit type id, the fields), queued by the client and sent in
//           its packets as a real client sends them;
//   kind 1: a client packet (the manager mask and the parts) sent as it is, under the client's next sequence;
//   kind 2: the server runs as many frames as the first byte says (at most 64), each a twentieth of a second on;
//   any other kind is skipped.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/IClassManager.h"
#include "Engine/Io/Net/BitStream.h"
#include "Engine/Io/Net/ProtocolModule.h"
#include "Engine/Io/Net/SocketManager.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/GameEvent.h"
#include "Game/GameEvents/GameEventRegistry.h"
#include "Game/GameServer/FakeGameServerOwner.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PacketPump.h"
#include "Game/GameServer/PlayerWorld.h"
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

struct Host {
    vdtest::FakeGameServerOwner owner;
    std::unique_ptr<vdtest::PlayerWorld> world;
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
        }
        if (!g_host->game->getPacketPump()->findConnectionByPlayerId(id)) break;
    }
    client.takeEvents(received);
    leave(client, id);
    // A kick vote the input wins alone bans its loopback address for the round, which the next input joins from.
    g_host->game->clearBanList();
    return 0;
}
