#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "NetServerFixture.h"

namespace netserverhandshaketest {
namespace {

using namespace kesk::orn2::io;

using nettest::NetServerFixture;
using Client = vdtest::NetTestClient;
using Outcome = Client::ConnectOutcome;

class NetServerHandshakeTest : public NetServerFixture {
protected:
    // The client's connect outcome and, for a refusal, its reason (0 when accepted).
    uint32_t refusalFor(Client& c, const Client::ConnectRequest& r) {
        const Outcome o = c.connect(r);
        EXPECT_NE(o, Outcome::NoAnswer);
        return o == Outcome::Refused ? c.refusalReason() : 0;
    }
    uint32_t refusalFor(const Client::ConnectRequest& r) { return refusalFor(newClient(), r); }
    void drop(int32_t id) {
        EXPECT_EQ(server->disconnect(id, PRDisconnect, ""), PROk);
        pump();
    }
};

TEST_F(NetServerHandshakeTest, IdsGoInOrderAndTheLastFreedIsReusedFirst) {
    clock.advance(1234);
    Client& a = newClient();
    a.sendRaw(Client::connectRequest(request()));
    const auto accept = a.waitForType(Client::c_accept, c_wait);
    ASSERT_TRUE(accept);
    ASSERT_EQ(accept->bytes.size(), 13u);
    EXPECT_EQ(accept->bytes[0], 0);  // the server's own id
    EXPECT_EQ(accept->bytes[8], 0);  // the id it assigns
    EXPECT_EQ(accept->u32(9), 1234u);
    EXPECT_EQ(accept->bytes[1] | accept->bytes[3] | accept->bytes[4] | accept->bytes[5] | accept->bytes[6], 0);
    EXPECT_TRUE(takeAll().empty());  // the game hears of a client only once it acknowledges

    Client& b = connectedClient();
    EXPECT_EQ(b.connectionId(), 1);
    // The acknowledgement of a's accept.
    a.sendRaw(Client::Bytes{0, 0, 0x40, 0, 0, 0, 0, 0});
    ASSERT_TRUE(waitForTaken(0, PRNewConnection));
    EXPECT_EQ(server->getConnectionCount(), 2u);

    ASSERT_EQ(server->disconnect(0, 21, "bye"), PROk);
    EXPECT_EQ(server->disconnect(0, 21, "bye"), PRFailed);
    EXPECT_EQ(server->getConnectionCount(), 2u);  // until the next update
    ASSERT_TRUE(a.waitUntil([&] { return a.countOfType(Client::c_disconnect) == 3; }, c_wait));
    for (const vdtest::NetDatagram& d : a.log()) {
        if (d.type() != Client::c_disconnect) continue;
        ASSERT_EQ(d.bytes.size(), 524u);
        EXPECT_EQ(d.u32(8), 21u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.bytes.data() + 12)), "bye");
        EXPECT_EQ(d.bytes[523], 0);
    }
    EXPECT_EQ(server->getConnectionCount(), 1u);
    EXPECT_EQ(connectedClient().connectionId(), 0);
    EXPECT_EQ(connectedClient().connectionId(), 2);
}

TEST_F(NetServerHandshakeTest, AcceptIsRepeatedUntilAcknowledged) {
    Client& a = newClient();
    a.sendRaw(Client::connectRequest(request()));
    ASSERT_TRUE(a.waitForType(Client::c_accept, c_wait));

    // A well-formed datagram from the connecting peer: it missed the accept.
    a.sendPing(5);
    auto again = a.waitForType(Client::c_accept, c_wait);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->bytes[8], 0);
    // A repeated request from the same address and port: the same id.
    a.sendRaw(Client::connectRequest(request()));
    again = a.waitForType(Client::c_accept, c_wait);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->bytes[8], 0);
    EXPECT_EQ(server->getConnectionCount(), 1u);

    const Client::Bytes ackDatagram{0, 0, 0x40, 0, 0, 0, 0, 0};
    a.sendRaw(ackDatagram);
    ASSERT_TRUE(waitForTaken(0, PRNewConnection));
    a.sendRaw(ackDatagram);  // connected already: ignored
    ASSERT_TRUE(a.sync());
    for (nettest::Taken& t : takeAll()) taken.push_back(t);
    EXPECT_EQ(codesFor(0), (std::vector<PacketResult>{PRNewConnection}));
    EXPECT_EQ(a.countOfType(Client::c_accept), 0u);
}

TEST_F(NetServerHandshakeTest, RefusalReasons) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        Client::ConnectRequest request;
        uint32_t reason;  // 0: accepted
    };
    auto withVersion = [](uint32_t version, uint32_t build, const std::string& password = "") {
        Client::ConnectRequest r = request(password);
        r.protocolVersion = version;
        r.buildNumber = build;
        return r;
    };
    const std::vector<Case> cases = {
        {"wrong password", [&] { server->setPassword("secret"); }, request("nope"), 17},
        {"right password", [&] { server->setPassword("secret"); }, request("secret"), 0},
        {"password is not a prefix match", [&] { server->setPassword("secret"); }, request("secret2"), 17},
        {"no password takes any text", [&] { server->setPassword(""); }, request("anything"), 0},
        {"older protocol", [] {}, withVersion(0x1001, 1600), 23},
        {"newer protocol", [] {}, withVersion(0x1003, 1600), 24},
        {"older build", [] {}, withVersion(0x1002, 1599), 23},
        {"newer build", [] {}, withVersion(0x1002, 1601), 24},
        {"newer protocol, older build", [] {}, withVersion(0x1003, 1599), 24},
        {"older protocol, newer build", [] {}, withVersion(0x1001, 1601), 23},
        {"password checked before version", [&] { server->setPassword("s"); }, withVersion(0x1001, 1600, "x"), 17},
    };
    for (const Case& k : cases) {
        server->setPassword("");
        k.setup();
        Client& c = newClient();
        const uint32_t reason = refusalFor(c, k.request);
        EXPECT_EQ(reason, k.reason) << k.name;
        if (reason == 0) {
            drop(c.connectionId());
        } else {
            EXPECT_EQ(server->getConnectionCount(), 0u) << k.name;
        }
    }
}

TEST_F(NetServerHandshakeTest, RefusalDatagramLayout) {
    server->setPassword("secret");
    Client& c = newClient();
    c.sendRaw(Client::connectRequest(request("wrong")));
    const auto refusal = c.waitForType(Client::c_refusal, c_wait);
    ASSERT_TRUE(refusal);
    Client::Bytes expected(16, 0);
    expected[2] = 0x30;
    expected[8] = 17;
    EXPECT_EQ(refusal->bytes, expected);
}

TEST_F(NetServerHandshakeTest, FullServerCountsConnectingAndConnectedPeers) {
    server->setMaxConnections(2);
    connectedClient();
    Client& connecting = newClient();
    connecting.sendRaw(Client::connectRequest(request()));
    ASSERT_TRUE(connecting.waitForType(Client::c_accept, c_wait));
    EXPECT_EQ(refusalFor(request()), 2u);
    server->setMaxConnections(257);  // above the limit: ignored
    EXPECT_EQ(server->getMaxConnections(), 2u);
}

// A connect request's source may be forged: one address is answered for four accepts not yet acknowledged at a
// time, any port; further requests of it go unanswered until one of them is acknowledged or times out. Other
// addresses are answered as before.
TEST_F(NetServerHandshakeTest, AnAddressIsAnsweredForFourUnacknowledgedAcceptsAtATime) {
    for (int i = 0; i < 4; ++i) {
        Client& c = newClient();
        c.sendRaw(Client::connectRequest(request()));
        ASSERT_TRUE(c.waitForType(Client::c_accept, c_wait)) << i;
    }
    Client& fifth = newClient();
    EXPECT_EQ(fifth.connect(request(), std::chrono::milliseconds(300)), Outcome::NoAnswer);
    EXPECT_EQ(server->getConnectionCount(), 4u);
    Client other;
    ASSERT_TRUE(other.open(port, 0, 0x7F000002));
    other.setPump([this] { pump(); });
    EXPECT_EQ(other.connect(request()), Outcome::Accepted) << "127.0.0.2";
    // The first acknowledges its accept: a place of the address is free.
    clients.front()->sendRaw(Client::Bytes{0, 0, 0x40, 0, 0, 0, 0, 0});
    ASSERT_TRUE(waitForTaken(0, PRNewConnection));
    EXPECT_EQ(fifth.connect(request()), Outcome::Accepted);
    Client& sixth = newClient();
    sixth.sendRaw(Client::connectRequest(request()));
    ASSERT_TRUE(sixth.waitForType(Client::c_accept, c_wait)) << "the fourth waiting";
    Client& seventh = newClient();
    EXPECT_EQ(seventh.connect(request(), std::chrono::milliseconds(300)), Outcome::NoAnswer);
    // The four left unacknowledged time out, and the address is answered again.
    clock.advance(5001);
    pump();
    EXPECT_EQ(seventh.connect(request()), Outcome::Accepted);
}

TEST_F(NetServerHandshakeTest, ReservedSlotsKeepTheirPlaceForTheReservedPassword) {
    server->setMaxConnections(3);
    server->setPassword("pw");
    server->setReservedSlots("vip", 1);
    EXPECT_EQ(refusalFor(request("wrong")), 30u);
    EXPECT_EQ(refusalFor(request("pw")), 0u);
    EXPECT_EQ(refusalFor(request("pw")), 0u);
    EXPECT_EQ(refusalFor(request("pw")), 30u);  // only the reserved slot is left
    Client& vip = newClient();
    EXPECT_EQ(refusalFor(vip, request("vip")), 0u);
    EXPECT_EQ(refusalFor(request("vip")), 2u);  // no reserved slot free and no other room

    // Dropping the reserved client frees its slot for the reserved password only.
    drop(vip.connectionId());
    EXPECT_EQ(refusalFor(request("pw")), 30u);
    EXPECT_EQ(refusalFor(request("vip")), 0u);
}

TEST_F(NetServerHandshakeTest, RefusedRequestTakesNoReservedSlot) {
    server->setMaxConnections(1);
    server->setPassword("pw");
    server->setReservedSlots("vip", 1);
    Client& first = newClient();
    EXPECT_EQ(refusalFor(first, request("vip")), 0u);
    EXPECT_EQ(refusalFor(request("vip")), 2u);
    drop(first.connectionId());
    // The one slot is still the reserved one: the refused request above did not use it up.
    EXPECT_EQ(refusalFor(request("pw")), 30u);
    EXPECT_EQ(refusalFor(request("vip")), 0u);
}

TEST_F(NetServerHandshakeTest, ConnectKeyHoldsSlotsForThreeMinutes) {
    server->setMaxConnections(4);
    ASSERT_TRUE(server->setConnectKey("ab", 3));
    Client::ConnectRequest keyed = request();
    keyed.key = {'a', 'b', 0, 0};
    Client::ConnectRequest other = request();
    other.key = {'a', 'b', 'c', 0};

    EXPECT_EQ(refusalFor(other), 0u);  // 3 held + 1 < 4
    EXPECT_EQ(refusalFor(other), 2u);
    EXPECT_EQ(refusalFor(keyed), 0u);  // takes a held slot
    EXPECT_EQ(refusalFor(other), 2u);  // 2 held + 2 connections

    clock.advance(180001);
    pump();
    EXPECT_EQ(refusalFor(other), 0u);
}

TEST_F(NetServerHandshakeTest, RefusedRequestTakesNoReconnectSlot) {
    server->setMaxConnections(1);
    ASSERT_TRUE(server->setConnectKey("ab", 2));
    Client::ConnectRequest keyed = request();
    keyed.key = {'a', 'b', 0, 0};
    Client::ConnectRequest other = request();
    Client& first = newClient();
    EXPECT_EQ(refusalFor(first, keyed), 0u);
    EXPECT_EQ(refusalFor(keyed), 2u);  // full
    drop(first.connectionId());
    EXPECT_EQ(refusalFor(other), 2u);  // the second held slot is still held
    EXPECT_EQ(refusalFor(keyed), 0u);
}

TEST_F(NetServerHandshakeTest, ConnectedPeerThatConnectsAgainStartsAfresh) {
    Client& a = connectedClient();
    ASSERT_EQ(a.connectionId(), 0);
    a.sendData({'o', 'l', 'd'});
    ASSERT_TRUE(waitForTaken(0, PROk));

    ASSERT_EQ(a.connect(request()), Outcome::Accepted);
    ASSERT_EQ(a.connectionId(), 1);
    ASSERT_TRUE(waitForTaken(1, PRNewConnection));
    EXPECT_EQ(codesFor(0), (std::vector<PacketResult>{PROk, PRDisconnect}));

    // Clean sequences: the new connection's first datagram is sequence 1 again.
    taken.clear();
    a.sendData({'n', 'e', 'w'});
    ASSERT_TRUE(waitForTaken(1, PROk));
    EXPECT_EQ(taken.back().payload, (std::vector<uint8_t>{'n', 'e', 'w'}));

    // Until the game drops the old id, what it still sends there stays off the wire; the drop itself is not told
    // to the peer, now on its new connection.
    const Client::Bytes stale{'s'};
    EXPECT_EQ(server->send(0, stale.data(), 1, 0), PROk);
    EXPECT_EQ(server->flush(0), PROk);
    EXPECT_EQ(server->disconnect(0, PRDisconnect, ""), PROk);
    ASSERT_TRUE(a.sync());
    EXPECT_EQ(a.countOfType(Client::c_disconnect), 0u);
    EXPECT_EQ(a.countOfType(Client::c_data), 0u);
    pump();
    EXPECT_EQ(server->getConnectionCount(), 1u);
    taken.clear();
    a.sendData({'2'});
    ASSERT_TRUE(waitForTaken(1, PROk));
}

TEST_F(NetServerHandshakeTest, AddressBanRefusesEveryPortOfTheAddress) {
    // The entry's text names another port; only its resolved address counts.
    ASSERT_TRUE(server->addAddressToBanList("1.0.0.127:1", "perm"));
    EXPECT_EQ(refusalFor(request()), 22u);
    EXPECT_EQ(refusalFor(request()), 22u);
    EXPECT_FALSE(server->removeAddressFromBanList("1.0.0.127:2"));
    ASSERT_TRUE(server->removeAddressFromBanList("1.0.0.127:1"));
    EXPECT_EQ(refusalFor(request()), 0u);
}

TEST_F(NetServerHandshakeTest, TimedBanLapsesWithExpireBans) {
    ASSERT_TRUE(server->addAddressToBanList("1.0.0.127:0", "10"));
    EXPECT_EQ(refusalFor(request()), 22u);
    clock.advance(10000);
    server->expireBans();
    std::vector<std::string> lines;
    server->getBanList(lines, true);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(refusalFor(request()), 0u);
}

// A timed ban refuses nobody once its time has come, even while the expiry has yet to reach it, and so does one
// read back from the saved list with an expiry in the past.
TEST_F(NetServerHandshakeTest, ARunOutBanRefusesNobodyBeforeItExpires) {
    ASSERT_TRUE(server->addAddressToBanList("1.0.0.127:0", "2"));
    ASSERT_TRUE(server->addKeyToBanList("playerkey", "2"));
    EXPECT_EQ(refusalFor(request()), 22u);
    EXPECT_TRUE(server->isKeyBanned("playerkey"));
    clock.advance(8000);
    EXPECT_EQ(refusalFor(request()), 0u);
    EXPECT_FALSE(server->isKeyBanned("playerkey"));
    std::vector<std::string> lines;
    server->getBanList(lines, false);
    EXPECT_EQ(lines.size(), 2u) << "still listed until the expiry reaches it";

    server->clearBanList();
    ASSERT_TRUE(server->addAddressToBanList("1.0.0.127:0", ":1"));
    EXPECT_EQ(refusalFor(request()), 0u);
}

TEST_F(NetServerHandshakeTest, PasswordsAreNeverLogged) {
    nettest::LogCapture log;
    server->setPassword("s3cretPW");
    server->setReservedSlots("r3servedPW", 1);
    server->setConnectKey("k3y", 1);
    refusalFor(request("guessedPW"));
    refusalFor(request("s3cretPW"));
    refusalFor(request("r3servedPW"));
    for (const char* secret : {"s3cretPW", "r3servedPW", "k3y", "guessedPW"})
        EXPECT_FALSE(log.contains(secret)) << secret;
}

}  // namespace
}  // namespace netserverhandshaketest
