// Which connections the game server keeps: the quotas of uploads, the cap of connections one address keeps waiting
// for their challenge and the join's time-out.
#include "Game/GameServer/ClientGate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "Game/ClientConnection/ClientConnection.h"
#include "Game/GameEvents/EventTestSupport.h"
#include "Game/GameServer/PumpedServer.h"
#include "support/GameTestClient.h"
#include "support/LogCapture.h"

namespace clientgatetest {
namespace {

using namespace kesk::vd;

using kesk::orn2::c_DTWarning;
using vdtest::GameTestClient;
using vdtest::NetTestClient;

constexpr std::chrono::milliseconds c_deadline{5000};

// Each transfer counts its announced size against the client's quota and against the quota of all clients of
// the process, which a client that leaves does not give back: the files it wrote stay.
TEST(ClientGateTest, UploadsStayWithinTheQuotaOfTheClientAndOfAll) {
    vdtest::PumpedServer unconnected;
    ClientGate gate;
    ClientLimits limits;
    limits.uploadQuota = 1000;
    limits.totalUploadQuota = 2500;
    gate.setLimits(limits);
    for (int32_t id : {1, 2, 3}) ASSERT_TRUE(gate.admitConnection(unconnected.pump(), id, 1, 0.0));
    vdtest::LogCapture log({c_DTWarning});
    EXPECT_TRUE(gate.reserveUpload(1, 600));
    EXPECT_TRUE(gate.reserveUpload(1, 400));
    EXPECT_FALSE(gate.reserveUpload(1, 1));
    EXPECT_FALSE(gate.reserveUpload(1, 5)) << "told once";
    EXPECT_EQ(gate.getUploaded(1), 1000u);
    EXPECT_TRUE(gate.reserveUpload(2, 1000));
    EXPECT_FALSE(gate.reserveUpload(3, 600)) << "2,600 bytes in all";
    EXPECT_TRUE(gate.reserveUpload(3, 500));
    EXPECT_EQ(gate.getTotalUploaded(), 2500u);
    EXPECT_EQ(log.count(c_DTWarning), 2u);
    EXPECT_TRUE(log.contains("Client 1: an upload of 1 bytes is beyond the upload quota and is refused"));
    ASSERT_TRUE(gate.admitConnection(unconnected.pump(), 1, 1, 5.0));
    EXPECT_EQ(gate.getUploaded(1), 0u);
    EXPECT_FALSE(gate.reserveUpload(1, 1)) << "the quota of all is spent";
    EXPECT_TRUE(gate.reserveUpload(1, 0));
    limits.uploadQuota = 0;
    limits.totalUploadQuota = 100000;
    gate.setLimits(limits);
    EXPECT_FALSE(gate.reserveUpload(2, 1)) << "a quota of 0 takes nothing";
}

// Connections that wait for their challenge, over a real transport: one address keeps at most its share waiting,
// and one that has not answered within the time-out is queued for a drop with the challenge's reason.
class ClientGateJoinTest : public ::testing::Test {
protected:
    void SetUp() override {
        vdtest::ensureGameEventSystem();
        ASSERT_NE(server.port(), 0);
    }
    // The server's connection of a new client from 127.0.0.1.
    ClientConnection* connectClient() {
        clients.push_back(std::make_unique<GameTestClient>());
        GameTestClient& c = *clients.back();
        c.setPump([this] { server.frame(); });
        if (!c.open(server.port()) || c.connect({}) != NetTestClient::ConnectOutcome::Accepted) return nullptr;
        const int32_t id = c.transport().connectionId();
        c.waitUntil([&] { return server.find(id) != nullptr; }, c_deadline);
        return server.find(id);
    }

    vdtest::PumpedServer server;
    std::vector<std::unique_ptr<GameTestClient>> clients;
    ClientGate gate;
};

TEST_F(ClientGateJoinTest, OneAddressKeepsItsShareOfConnectionsWaiting) {
    ClientLimits limits;
    limits.maxJoiningPerAddress = 2;
    gate.setLimits(limits);
    constexpr uint32_t c_address = 0x0100007F, c_other = 0x0200007F;
    std::vector<ClientConnection*> connections;
    for (int i = 0; i < 4; ++i) {
        connections.push_back(connectClient());
        ASSERT_NE(connections.back(), nullptr);
    }
    vdtest::LogCapture log({c_DTWarning});
    EXPECT_TRUE(gate.admitConnection(server.pump(), connections[0]->getConnectionId(), c_address, 0.0));
    EXPECT_TRUE(gate.admitConnection(server.pump(), connections[1]->getConnectionId(), c_address, 0.0));
    EXPECT_FALSE(gate.admitConnection(server.pump(), connections[2]->getConnectionId(), c_address, 0.0));
    EXPECT_TRUE(log.contains("its address has 2 connections waiting to join already, the client is dropped"));
    EXPECT_TRUE(gate.admitConnection(server.pump(), connections[3]->getConnectionId(), c_other, 0.0))
        << "another address";
    // One that has answered its challenge no longer waits, nor does one on its way out.
    connections[0]->setChallengePassed(true);
    EXPECT_TRUE(gate.admitConnection(server.pump(), connections[2]->getConnectionId(), c_address, 0.0));
    server.pump().queueDrop(connections[1]->getConnectionId(), 13);
    EXPECT_TRUE(gate.admitConnection(server.pump(), connections[3]->getConnectionId(), c_address, 0.0));
    EXPECT_FALSE(gate.admitConnection(server.pump(), connections[0]->getConnectionId(), c_address, 0.0))
        << "the connection taking the id waits again";
    limits.maxJoiningPerAddress = 0;
    gate.setLimits(limits);
    EXPECT_TRUE(gate.admitConnection(server.pump(), connections[0]->getConnectionId(), c_address, 0.0))
        << "0 lifts the cap";
}

TEST_F(ClientGateJoinTest, AConnectionThatDoesNotAnswerItsChallengeInTimeIsDropped) {
    ClientConnection* answering = connectClient();
    ClientConnection* silent = connectClient();
    ASSERT_NE(answering, nullptr);
    ASSERT_NE(silent, nullptr);
    const int32_t silentId = silent->getConnectionId(), answeringId = answering->getConnectionId();
    ASSERT_TRUE(gate.admitConnection(server.pump(), answeringId, 1, 50.0));
    ASSERT_TRUE(gate.admitConnection(server.pump(), silentId, 1, 50.0));
    answering->setChallengePassed(true);
    vdtest::LogCapture log({c_DTWarning});
    gate.dropUnansweredJoins(server.pump(), 60.0);
    EXPECT_FALSE(server.pump().isDropQueued(silentId)) << "10 seconds are not past yet";
    gate.dropUnansweredJoins(server.pump(), 60.5);
    EXPECT_TRUE(server.pump().isDropQueued(silentId));
    EXPECT_FALSE(server.pump().isDropQueued(answeringId));
    gate.dropUnansweredJoins(server.pump(), 61.0);
    EXPECT_EQ(log.count(c_DTWarning), 1u) << "queued once";
    EXPECT_TRUE(log.contains("no answer to the challenge within 10 seconds, the client is dropped"));
    server.frame();
    EXPECT_EQ(server.find(silentId), nullptr);
    const auto disconnect = clients[1]->transport().waitForType(NetTestClient::c_disconnect, c_deadline);
    ASSERT_TRUE(disconnect.has_value());
    EXPECT_EQ(disconnect->u32(8), 27u);

    ClientLimits limits;
    limits.joinTimeOut = 0.0f;
    gate.setLimits(limits);
    ClientConnection* late = connectClient();
    ASSERT_NE(late, nullptr);
    ASSERT_TRUE(gate.admitConnection(server.pump(), late->getConnectionId(), 1, 0.0));
    gate.dropUnansweredJoins(server.pump(), 1e6);
    EXPECT_FALSE(server.pump().isDropQueued(late->getConnectionId())) << "0 lifts the time-out";
}

}  // namespace
}  // namespace clientgatetest
