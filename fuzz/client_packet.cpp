// Client packets as the game server reads them: each received payload goes into a connection's receive stream,
// its header names the managers whose parts follow, and each named manager reads its part. The connection then
// answers with a packet of its own, so state left by a bad payload is used again.
//
// Input: records of a 16-bit little-endian length and that many payload bytes, a few packets of one client.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Game/ClientConnection/ClientConnection.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/Connection/StreamManager.h"
#include "Game/GameEvents/GameEvent.h"
#include "fuzz/FuzzSupport.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"

namespace {

using kesk::vd::ClientConnection;

void readPayload(ClientConnection& connection, const std::string& payload) {
    if (!connection.loadReceivedPayload(payload.data(), uint32_t(payload.size()))) return;
    if (!connection.readPacketHeader()) return;
    const uint32_t mask = connection.getLastReceivedHeader().m_managerMask;
    for (uint32_t i = 0; i < connection.getStreamManagerCount(); ++i) {
        if (((mask >> i) & 1u) == 0) continue;
        if (!connection.getStreamManager(int32_t(i))->readPacket(connection.getReceiveStream())) return;
        while (kesk::vd::GameEvent* event = connection.getGameEventManager().popReceivedEvent()) {
            event->onTransfer(0, connection.getConnectionId());
            delete event;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vdfuzz::installLogSinks();
    if (!vdtest::bringUpGameEventSystem()) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vdtest::TestPlayer player;
    player.setRemote(true);
    ClientConnection connection;
    connection.setConnectionId(1);
    connection.setChallenge(nullptr);
    connection.setPlayer(&player);
    vdfuzz::Reader input(data, size);
    for (int packet = 0; packet < 16 && !input.empty(); ++packet) {
        const uint16_t length = input.word16();
        readPayload(connection, input.bytes(length));
        // What the transport says of the server's own packets alternates, so acknowledgements meet both.
        if (connection.getPacketsInFlight() > 0) connection.processAck(packet % 3 != 0);
        connection.sendPacket();
    }
    connection.setPlayer(nullptr);
    return 0;
}
