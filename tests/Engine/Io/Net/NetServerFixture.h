#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Io/Net/NetServer.h"
#include "Engine/Io/Net/SocketManager.h"
#include "NetFixtures.h"
#include "support/NetTestClient.h"

namespace nettest {

// What `takeReceived` handed over.
struct Taken {
    int32_t id;
    kesk::orn2::io::PacketResult code;
    std::vector<uint8_t> payload;
};

// A real server on a loopback port chosen at run time, without its thread: the clients' waits pump it, as the
// main thread's `receive` would. The transport clock is the fixture's, stepped by hand.
class NetServerFixture : public ::testing::Test {
protected:
    using Client = vdtest::NetTestClient;
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds c_wait{3000};

    void SetUp() override {
        if (!kesk::network::socketManager) kesk::network::socketManager = kesk::network::createSocketManager();
        server = new kesk::orn2::io::NetServer();
        configure(*server);
        for (int attempt = 0; attempt < 10 && port == 0; ++attempt) {
            const uint16_t candidate = vdtest::freeLoopbackUdpPort();
            if (server->start("127.0.0.1", candidate, withThread()) == kesk::orn2::io::PROk) port = candidate;
        }
        ASSERT_NE(port, 0) << "no loopback port for the server";
    }
    void TearDown() override {
        clients.clear();
        if (server) server->release();
    }

    // Settings applied before the start.
    virtual void configure(kesk::orn2::io::NetServer& s) { s.setBuildNumber(1600); }
    virtual bool withThread() const { return false; }

    void pump() {
        int32_t id = -1;
        server->receive(id);
    }

    Client& newClient() {
        clients.push_back(std::make_unique<Client>());
        Client& c = *clients.back();
        EXPECT_TRUE(c.open(port));
        if (!withThread()) c.setPump([this] { pump(); });
        return c;
    }

    static Client::ConnectRequest request(const std::string& password = std::string()) {
        Client::ConnectRequest r;
        r.buildNumber = 1600;
        r.password = password;
        return r;
    }

    // Everything the game would take now, in order.
    std::vector<Taken> takeAll() {
        std::vector<Taken> all;
        uint8_t buffer[1472];
        for (;;) {
            int32_t id = -1;
            uint32_t n = 0;
            const kesk::orn2::io::PacketResult r = server->takeReceived(id, buffer, n);
            if (r == kesk::orn2::io::PRNoPacket) break;
            Taken t{id, r, {}};
            if (r == kesk::orn2::io::PROk) t.payload.assign(buffer, buffer + n);
            all.push_back(std::move(t));
        }
        return all;
    }

    // Pumps until the game can take an entry with that code for that id; everything taken meanwhile is kept.
    bool waitForTaken(int32_t id, kesk::orn2::io::PacketResult code, std::chrono::milliseconds timeout = c_wait) {
        const auto deadline = Clock::now() + timeout;
        do {
            if (!withThread()) pump();
            for (Taken& t : takeAll()) taken.push_back(std::move(t));
            for (const Taken& t : taken)
                if (t.id == id && t.code == code) return true;
            if (!clients.empty()) clients.front()->waitUntil([] { return false; }, std::chrono::milliseconds(2));
        } while (Clock::now() < deadline);
        return false;
    }

    // A client through the whole handshake, with the game's PRNewConnection taken.
    Client& connectedClient(const std::string& password = std::string()) {
        Client& c = newClient();
        EXPECT_EQ(c.connect(request(password)), Client::ConnectOutcome::Accepted);
        EXPECT_TRUE(waitForTaken(c.connectionId(), kesk::orn2::io::PRNewConnection));
        taken.clear();
        return c;
    }

    std::vector<kesk::orn2::io::PacketResult> codesFor(int32_t id) const {
        std::vector<kesk::orn2::io::PacketResult> codes;
        for (const Taken& t : taken)
            if (t.id == id) codes.push_back(t.code);
        return codes;
    }

    FakeClock clock;
    kesk::orn2::io::NetServer* server = nullptr;
    uint16_t port = 0;
    std::vector<std::unique_ptr<Client>> clients;
    std::vector<Taken> taken;
};

}  // namespace nettest
