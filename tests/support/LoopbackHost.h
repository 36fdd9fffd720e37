#pragma once
// A game server hosting on a free loopback port, and test clients connected to it over the transport.
#include <cstdint>
#include <memory>
#include <vector>

#include "Game/GameServer/GameServer.h"
#include "support/GameTestClient.h"
#include "support/NetTestClient.h"

namespace vdtest {

// The port it hosts on; 0 when no free port took.
inline uint16_t hostOnLoopback(kesk::vd::GameServer& game) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        const uint16_t candidate = freeLoopbackUdpPort();
        if (game.startServer("127.0.0.1", candidate, "", 0)) return candidate;
    }
    return 0;
}

// Up to `count` clients, as many as connect one after the other.
inline void connectClients(uint16_t port, int count, std::vector<std::unique_ptr<GameTestClient>>& clients) {
    for (int i = 0; i < count && port != 0; ++i) {
        auto client = std::make_unique<GameTestClient>();
        if (!client->open(port) || client->connect({}) != NetTestClient::ConnectOutcome::Accepted) break;
        clients.push_back(std::move(client));
    }
}

}  // namespace vdtest
