#pragma once
// The game server's side of the traffic for tests: a network server on a free loopback port, without a thread of
// its own, driven by the game server's packet pump. The game events clients send are recorded as they are handed
// on.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "Engine/Io/Net/NetServer.h"
#include "Engine/Io/Net/SocketManager.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/ClientConnection/IClientEventHandler.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameServer/PacketPump.h"
#include "support/NetTestClient.h"

namespace vdtest {

class PumpedServer final : public kesk::vd::IClientEventHandler {
public:
    struct Received {
        int32_t connectionId;
        kesk::vd::GameEventType type;
        // The object of a destroy-object event, 0 for any other.
        uint16_t networkId;
    };

    PumpedServer() {
        if (!kesk::network::socketManager) kesk::network::socketManager = kesk::network::createSocketManager();
        m_server = new kesk::orn2::io::NetServer();
        m_server->setBuildNumber(1600);
        for (int attempt = 0; attempt < 10 && m_port == 0; ++attempt) {
            const uint16_t candidate = freeLoopbackUdpPort();
            if (m_server->start("127.0.0.1", candidate, false) == kesk::orn2::io::PROk) m_port = candidate;
        }
        m_pump = std::make_unique<kesk::vd::PacketPump>(*m_server);
        m_pump->setEventHandler(this);
    }
    ~PumpedServer() override {
        m_pump.reset();
        m_server->release();
    }

    uint16_t port() const { return m_port; }
    kesk::orn2::io::NetServer& server() { return *m_server; }
    kesk::vd::PacketPump& pump() { return *m_pump; }
    kesk::vd::ClientConnection* find(int32_t id) { return m_pump->findConnectionByPlayerId(id); }
    const std::vector<Received>& received() const { return m_received; }
    std::vector<uint16_t> destroyedIds(int32_t connectionId) const {
        std::vector<uint16_t> ids;
        for (const Received& r : m_received) {
            if (r.connectionId == connectionId && r.type == kesk::vd::GEDestroyObject) ids.push_back(r.networkId);
        }
        return ids;
    }

    // One frame of the game server: what arrived, the delivery results, and every 5 ms one packet per client.
    void frame() {
        m_pump->receiveNetwork();
        // A long frame: every connection is due whenever this frame sends.
        m_pump->syncTimeAndAcks(1.0f);
        const auto now = std::chrono::steady_clock::now();
        if (now < m_nextSend) return;
        m_nextSend = now + std::chrono::milliseconds(5);
        m_pump->sendToClients();
    }

    bool handleClientEvent(int32_t connectionId, kesk::vd::GameEvent* event) override {
        uint16_t networkId = 0;
        if (event->getType() == kesk::vd::GEDestroyObject)
            networkId = static_cast<const kesk::vd::DestroyObjectEvent&>(*event).m_networkId;
        m_received.push_back({connectionId, event->getType(), networkId});
        return true;
    }

private:
    kesk::orn2::io::NetServer* m_server = nullptr;
    uint16_t m_port = 0;
    std::unique_ptr<kesk::vd::PacketPump> m_pump;
    std::vector<Received> m_received;
    std::chrono::steady_clock::time_point m_nextSend{};
};

}  // namespace vdtest
