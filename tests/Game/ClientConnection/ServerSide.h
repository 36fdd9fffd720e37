/*
 * Each call of frame() empties the network server's receive queue into per-connection clients,
 * passes on delivery results and, at most every 5 ms, lets each connection build a packet and
 * sends what is not empty. A client is created when its connection is reported and stays in the
 * map afterwards. Events read from its payloads gather in its list for the test to inspect. A
 * refused step marks the client as failed, but later frames go on serving it.
 */
#pragma once
// The game server's part of the traffic, as its frame drives each client connection over a real network server:
// received payloads read by the managers named in their header, delivery results fed to the connection in
// sending order, and at each send one packet handed to the transport (again while its send buffer is full).
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "Engine/Io/Net/NetServer.h"
#include "Engine/Io/Net/SocketManager.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/Connection/GameEventManager.h"
#include "support/GameTestClient.h"

namespace vdtest {

class ServerSide {
public:
    // Held through a unique_ptr in the map, so the player address given to the connection stays
    // the same when the client is moved in.
    struct Client {
        std::unique_ptr<kesk::vd::ClientConnection> connection;
        TestPlayer player;
        std::vector<std::unique_ptr<kesk::vd::GameEvent>> events;
        // Sticky: nothing here clears it, so one check at the end of a test covers all earlier
        // frames.
        bool failed = false;
    };

    ServerSide() {
        if (!kesk::network::socketManager) kesk::network::socketManager = kesk::network::createSocketManager();
        m_server = new kesk::orn2::io::NetServer();
        m_server->setBuildNumber(1600);
        // start() can refuse a candidate port, so up to ten are tried. If none works, m_port stays
        // 0, and port() tells the test so.
        for (int attempt = 0; attempt < 10 && m_port == 0; ++attempt) {
            const uint16_t candidate = freeLoopbackUdpPort();
            if (m_server->start("127.0.0.1", candidate, false) == kesk::orn2::io::PROk) m_port = candidate;
        }
    }
    ~ServerSide() {
        // Members are destroyed only after this body, so without the clear the connections would
        // outlive this release of the server.
        m_clients.clear();
        m_server->release();
    }

    uint16_t port() const { return m_port; }
    kesk::orn2::io::NetServer& server() { return *m_server; }
    Client* find(int32_t id) {
        auto it = m_clients.find(id);
        return it == m_clients.end() ? nullptr : it->second.get();
    }

    void frame() {
        using namespace kesk::orn2::io;
        int32_t id = -1;
        m_server->receive(id);
        uint8_t buffer[c_maxDatagramSize];
        for (;;) {
            uint32_t n = 0;
            const PacketResult r = m_server->takeReceived(id, buffer, n);
            if (r == PRNoPacket) break;
            if (r == PRNewConnection) {
                auto client = std::make_unique<Client>();
                client->connection = std::make_unique<kesk::vd::ClientConnection>();
                client->connection->setConnectionId(id);
                client->connection->setChallenge(nullptr);
                client->player.setRemote(true);
                client->connection->setPlayer(&client->player);
                m_clients[id] = std::move(client);
            } else if (r == PROk) {
                if (Client* c = find(id)) read(*c, buffer, n);
            }
        }
        for (auto& [cid, c] : m_clients) {
            uint32_t rtt = 0;
            if (m_server->getRoundTripTime(cid, rtt)) c->connection->setTransportRoundTripTime(int32_t(rtt));
            bool delivered = false;
            while (m_server->popDeliveryResult(cid, delivered)) {
                if (!c->connection->processAck(delivered)) c->failed = true;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        // Only sending is paced; receiving and delivery results above run on every call.
        if (now < m_nextSend) return;
        // Counted from now, not from the missed deadline, so a late frame causes no burst: sending
        // at 12 ms when 5 was due sets 17, not 10.
        m_nextSend = now + std::chrono::milliseconds(5);
        for (auto& [cid, c] : m_clients) {
            kesk::vd::ClientConnection& connection = *c->connection;
            if (!connection.sendPacket()) c->failed = true;
            if (connection.getSendStream().getSizeInBytes() == 0) continue;
            const PacketResult sent = m_server->sendBitStream(cid, connection.getSendStream(), 0);
            // A full send buffer is no failure; any other result clears the blocked state again.
            connection.setSendBlocked(sent == PRSendBufferOverflow);
            if (sent != PROk && sent != PRSendBufferOverflow) c->failed = true;
            m_server->flush(cid);
        }
    }

private:
    static void read(Client& c, const uint8_t* bytes, uint32_t n) {
        kesk::vd::ClientConnection& connection = *c.connection;
        if (!connection.loadReceivedPayload(bytes, n)) {
            c.failed = true;
            return;
        }
        connection.readPacketHeader();
        const uint32_t mask = connection.getLastReceivedHeader().m_managerMask;
        // The managers read in index order from one shared stream: mask 5 (binary 101) runs
        // managers 0 and 2. After a refused read the start of the next part is unknown, hence the
        // return.
        for (uint32_t i = 0; i < connection.getStreamManagerCount(); ++i) {
            if (((mask >> i) & 1u) == 0) continue;
            if (!connection.getStreamManager(int32_t(i))->readPacket(connection.getReceiveStream())) {
                c.failed = true;
                return;
            }
            if (i == 1) {
                while (kesk::vd::GameEvent* e = connection.getGameEventManager().popReceivedEvent()) {
                    e->onTransfer(0, connection.getConnectionId());
                    c.events.emplace_back(e);
                }
            }
        }
    }

    kesk::orn2::io::NetServer* m_server = nullptr;
    uint16_t m_port = 0;
    std::map<int32_t, std::unique_ptr<Client>> m_clients;
    std::chrono::steady_clock::time_point m_nextSend{};
};

}  // namespace vdtest
