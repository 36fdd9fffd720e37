/*
 * Runs UDP sockets against each other on the loopback interface and checks address text, binding,
 * waiting, sending and simulated loss. The fixture starts a socket manager, which creates the
 * sockets and waits on them. Tests bind to port 0, ask the system which port was given and pass
 * that address on as text to a sender. Dotted text for peers is byte-reversed while bind text is
 * in wire order, so the two forms must not be mixed. The loss tests depend on the C library's
 * random sequence and on the sender drawing from it in a known pattern.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "Engine/Io/Net/SocketManager.h"
#include "Engine/Io/Net/UDPSocket.h"
#include "support/ScriptedCLibraryRandom.h"

namespace udpsockettest {
namespace {

using namespace kesk::network;

// Builds an address whose bytes lie in memory in the order given, with the first argument first on
// the wire, so the expected values don't depend on the parsing under test.
SocketAddress wireAddress(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port) {
    SocketAddress address;
    address.m_address.sin_family = AF_INET;
    address.m_address.sin_port = htons(port);
    const uint8_t bytes[4] = {a, b, c, d};
    std::memcpy(&address.m_address.sin_addr, bytes, 4);
    return address;
}

// Where the socket is bound, as the system reports it.
SocketAddress boundAddress(const ISocket* socket) {
    SocketAddress address;
    socklen_t length = sizeof(address.m_address);
    // The cast holds because the sockets handed in here are UDPSocket objects behind the
    // interface.
    const int fd = static_cast<const UDPSocket*>(socket)->getDescriptor();
    EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address.m_address), &length), 0);
    return address;
}

// Returns -1 if the system refuses the query, so a failed call can't pass for an option that is
// off (0) or on (1).
int socketOption(const ISocket* socket, int option) {
    int value = -1;
    socklen_t length = sizeof(value);
    getsockopt(static_cast<const UDPSocket*>(socket)->getDescriptor(), SOL_SOCKET, option, &value, &length);
    return value;
}

class UDPSocketTest : public ::testing::Test {
protected:
    // A failed assertion here makes the test framework skip the test body, so tests can use the
    // manager without checking it.
    void SetUp() override {
        m_manager.reset(createSocketManager());
        ASSERT_TRUE(m_manager->init());
    }

    // Port 0 lets the system choose a free port, which keeps tests from colliding; the real port
    // must then be read back from the socket.
    std::unique_ptr<ISocket> loopbackSocket() { return std::unique_ptr<ISocket>(m_manager->createSocket("127.0.0.1:0", false)); }

    // The reversed address text of a bound socket, as ban lists and `createSocketTo` take it.
    std::string textOf(const ISocket* socket) {
        return addressToText(boundAddress(socket));
    }

    // Receives one datagram, polling until the deadline.
    int32_t receiveWithin(ISocket* socket, void* buffer, uint32_t capacity, float seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<float>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            ISocket* list[1] = {socket};
            // Each wait is capped at half a second so the deadline is looked at again; the call
            // can therefore overrun it by about that much.
            m_manager->select(list, 0.5f);
            const int32_t got = socket->receiveFrom(buffer, capacity);
            // Only a positive count ends the loop, so a result of 0 means that nothing with
            // content came in time.
            if (got > 0) return got;
        }
        return 0;
    }

    std::unique_ptr<ISocketManager> m_manager;
    // Never opened: it answers address questions that need no descriptor.
    UDPSocket m_probe;
};

TEST_F(UDPSocketTest, AddressTextListsTheWordFromItsHighestByte) {
    struct Case {
        SocketAddress address;
        const char* text;
        uint32_t word;
    } cases[] = {
        {wireAddress(192, 0, 2, 7, 14567), "7.2.0.192:14567", 0x070200C0},
        {wireAddress(127, 0, 0, 1, 80), "1.0.0.127:80", 0x0100007F},
        {wireAddress(10, 20, 30, 40, 0), "40.30.20.10:0", 0x281E140A},
        {wireAddress(255, 0, 0, 0, 65535), "0.0.0.255:65535", 0x000000FF},
    };
    for (const Case& c : cases) {
        const std::string text = addressToText(c.address);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(addressValue(c.address), c.word);
        // The text of a peer resolves back to that peer.
        SocketAddress back;
        EXPECT_EQ(resolveAddress(text, back), ISocket::ResolveOk) << text;
        EXPECT_TRUE(sameAddressAndPort(back, c.address)) << text;
        EXPECT_EQ(back.m_address.sin_family, AF_INET);
        // A socket answers its interface's address calls the same way.
        std::string socketText;
        EXPECT_TRUE(m_probe.addressToText(c.address, socketText));
        EXPECT_EQ(socketText, c.text);
        EXPECT_EQ(m_probe.getAddressValue(c.address), c.word);
        SocketAddress socketBack;
        EXPECT_EQ(m_probe.resolve(text, socketBack, nullptr), ISocket::ResolveOk) << text;
        EXPECT_TRUE(m_probe.sameAddressAndPort(socketBack, c.address)) << text;
    }
}

TEST_F(UDPSocketTest, ResolveResults) {
    // A recognisable starting value, so that an address the call left alone can be told from one
    // it wrote.
    const SocketAddress junk = wireAddress(9, 9, 9, 9, 9);
    struct Case {
        const char* text;
        int32_t result;
        SocketAddress expected;
    } cases[] = {
        // A name found by the resolver keeps its wire order; dotted text is reversed.
        {"localhost:5", ISocket::ResolveOk, wireAddress(127, 0, 0, 1, 5)},
        {"1.0.0.127:5", ISocket::ResolveOk, wireAddress(127, 0, 0, 1, 5)},
        {"001.002.003.004:6", ISocket::ResolveOk, wireAddress(4, 3, 2, 1, 6)},
        {"0001.0002.0003.4:6", ISocket::ResolveTooLong, junk},
        {"1.2.3.4         x:6", ISocket::ResolveTooLong, junk},
    };
    for (const Case& c : cases) {
        SocketAddress address = junk;
        EXPECT_EQ(resolveAddress(c.text, address), c.result) << c.text;
        EXPECT_TRUE(sameAddressAndPort(address, c.expected)) << c.text;
    }

    // An empty host differs from an overlong one: the address is wiped to zeros, family included,
    // instead of being kept.
    for (const char* empty : {"", ":14567"}) {
        SocketAddress address = junk;
        EXPECT_EQ(resolveAddress(empty, address), ISocket::ResolveNotFound);
        const sockaddr_in zero{};
        EXPECT_EQ(std::memcmp(&address.m_address, &zero, sizeof(zero)), 0);
    }
}

TEST_F(UDPSocketTest, SplitHostPortAtTheLastColon) {
    struct Case {
        const char* text;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"a:b:99", "a:b", 99}, {"host", "host", 0}, {":14567", "", 14567}, {"1.2.3.4:", "1.2.3.4", 0}, {"", "", 0},
    };
    for (const Case& c : cases) {
        // The old values must vanish even when the text has no host or no port: an absent host
        // becomes empty and an absent port 0.
        std::string host = "stale";
        uint16_t port = 7;
        splitHostPort(c.text, host, port);
        EXPECT_EQ(host, c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
}

TEST_F(UDPSocketTest, AddressComparisons) {
    const SocketAddress a = wireAddress(1, 2, 3, 4, 100);
    EXPECT_TRUE(sameAddress(a, wireAddress(1, 2, 3, 4, 200)));
    EXPECT_FALSE(sameAddressAndPort(a, wireAddress(1, 2, 3, 4, 200)));
    EXPECT_FALSE(sameAddress(a, wireAddress(4, 3, 2, 1, 100)));
    EXPECT_TRUE(sameAddressAndPort(a, wireAddress(1, 2, 3, 4, 100)));
    EXPECT_TRUE(m_probe.sameAddress(a, wireAddress(1, 2, 3, 4, 200)));
    EXPECT_FALSE(m_probe.sameAddressAndPort(a, wireAddress(1, 2, 3, 4, 200)));
    uint32_t limits[3] = {};
    EXPECT_TRUE(m_probe.getLimits(limits));
    EXPECT_EQ(limits[0], 1u);
    EXPECT_EQ(limits[1], 1448u);
    EXPECT_EQ(limits[2], 1064u);
}

// Bind texts are read in wire order: only an empty or dotted host is taken.
TEST(SocketAddress, BindTextsTakeOnlyDottedOrEmptyHosts) {
    const SocketAddress stale = wireAddress(9, 9, 9, 9, 9);
    struct Case {
        const char* text;
        bool parsed;
        SocketAddress expected;
    } cases[] = {
        {"127.0.0.1:14567", true, wireAddress(127, 0, 0, 1, 14567)},
        {":0", true, wireAddress(0, 0, 0, 0, 0)},
        {"", true, wireAddress(0, 0, 0, 0, 0)},
        {"10.1.2.3", true, wireAddress(10, 1, 2, 3, 0)},
        {"localhost:80", false, stale},
        {"1.2.3:80", false, stale},
        {"256.1.1.1:80", false, stale},
    };
    for (const Case& c : cases) {
        // A refused text must leave the address alone, so the expected result for those cases is
        // the stale one.
        SocketAddress address = stale;
        EXPECT_EQ(parseBindAddress(c.text, address), c.parsed) << c.text;
        EXPECT_TRUE(sameAddressAndPort(address, c.expected)) << c.text;
        EXPECT_EQ(address.m_address.sin_family, AF_INET) << c.text;
    }
}

// The wake-up descriptor beside the sockets: readable, it ends the wait as a datagram would.
TEST_F(UDPSocketTest, AReadableWakeDescriptorEndsTheWait) {
    std::unique_ptr<ISocket> idle = loopbackSocket();
    ASSERT_TRUE(idle);
    ISocket* list[1] = {idle.get()};
    // The counter starts at 0, and the descriptor becomes readable once something other than 0 has
    // been written.
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ASSERT_GE(wake, 0);
    EXPECT_EQ(m_manager->select(list, wake, 0.0f), 0) << "not yet written";
    const uint64_t one = 1;
    // An eventfd takes its value as eight bytes, hence the 64-bit integer.
    ASSERT_EQ(::write(wake, &one, sizeof(one)), ssize_t(sizeof(one)));
    // The 30 seconds are only an upper bound; the wait should end at once because the counter is
    // already set.
    EXPECT_EQ(m_manager->select(list, wake, 30.0f), 1) << "only the descriptor is readable";
    EXPECT_EQ(m_manager->select(list, -1, 0.0f), 0) << "a negative descriptor is not waited on";
    // Nobody has read the counter, so the descriptor is still readable here. The wait doesn't
    // drain it; that falls to whoever owns the descriptor.
    EXPECT_EQ(m_manager->select({}, wake, 30.0f), 1) << "also without sockets";
    ::close(wake);
}

TEST_F(UDPSocketTest, LoopbackExchange) {
    std::unique_ptr<ISocket> server = loopbackSocket();
    ASSERT_TRUE(server);
    EXPECT_FALSE(server->isBlocking());
    EXPECT_NE(boundAddress(server.get()).m_address.sin_port, 0);
    EXPECT_EQ(socketOption(server.get(), SO_REUSEADDR), 0);  // an ephemeral port is not shared

    char buffer[64];
    // Nothing waiting: a non-blocking receive answers 0 at once, and a zero wait finds nothing readable.
    ISocket* list[1] = {server.get()};
    EXPECT_EQ(m_manager->select(list, 0.0f), 0);
    EXPECT_EQ(server->receiveFrom(buffer, sizeof(buffer)), 0);

    // The text must be the reversed form from textOf; bind-style text would name another host.
    std::unique_ptr<ISocket> client(m_manager->createSocketTo(textOf(server.get()), 0));
    ASSERT_TRUE(client);
    // No receive has happened on the client yet, so this datagram goes to the peer given at
    // creation.
    EXPECT_TRUE(client->send("hello", 5));
    EXPECT_EQ(m_manager->select(list, 5.0f), 1);
    ASSERT_EQ(server->receiveFrom(buffer, sizeof(buffer)), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    // The source became the peer, so the reply goes back to the client.
    SocketAddress clientAddress = boundAddress(client.get());
    EXPECT_EQ(server->getPeerAddress().m_address.sin_port, clientAddress.m_address.sin_port);

    // The server was never given a destination; it can answer only because receiveFrom stored the
    // sender as its peer.
    EXPECT_TRUE(server->send("back", 4));
    ASSERT_EQ(receiveWithin(client.get(), buffer, sizeof(buffer), 5.0f), 4);
    EXPECT_EQ(std::string(buffer, 4), "back");
    EXPECT_TRUE(m_probe.sameAddressAndPort(client->getPeerAddress(), boundAddress(server.get())));
    EXPECT_EQ(static_cast<UDPSocket*>(client.get())->getSentCount(), 1u);

    // `receive` takes the bytes without the source; a short buffer takes the datagram's start.
    client->send("0123456789", 10);
    EXPECT_EQ(m_manager->select(list, 5.0f), 1);
    // A datagram is taken whole or cut: the six bytes that don't fit are discarded and don't show
    // up in a later receive.
    EXPECT_EQ(server->receive(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
}

TEST_F(UDPSocketTest, OpenBindsWhereAsked) {
    std::unique_ptr<ISocket> first = loopbackSocket();
    ASSERT_TRUE(first);
    // The port is stored in network order and must be turned round before it goes into text as a
    // number.
    const uint16_t taken = ntohs(boundAddress(first.get()).m_address.sin_port);

    // A port held without address reuse cannot be bound again.
    EXPECT_EQ(m_manager->createSocket("127.0.0.1:" + std::to_string(taken), false), nullptr);

    // A free non-zero port, found by binding and letting go, is bound with address reuse on.
    uint16_t freePort;
    {
        std::unique_ptr<ISocket> probe = loopbackSocket();
        ASSERT_TRUE(probe);
        freePort = ntohs(boundAddress(probe.get()).m_address.sin_port);
    }
    std::unique_ptr<ISocket> fixed(m_manager->createSocket("127.0.0.1:" + std::to_string(freePort), true));
    ASSERT_TRUE(fixed);
    EXPECT_EQ(socketOption(fixed.get(), SO_REUSEADDR), 1);
    EXPECT_EQ(ntohs(boundAddress(fixed.get()).m_address.sin_port), freePort);
    EXPECT_TRUE(fixed->isBlocking());
    // Asks the system for the descriptor's flags, so the mode is checked on the descriptor itself
    // and not only as the socket reports it.
    const int flags = fcntl(static_cast<UDPSocket*>(fixed.get())->getDescriptor(), F_GETFL, 0);
    EXPECT_EQ(flags & O_NONBLOCK, 0);
    EXPECT_TRUE(fixed->setBlocking(false));
    EXPECT_NE(fcntl(static_cast<UDPSocket*>(fixed.get())->getDescriptor(), F_GETFL, 0) & O_NONBLOCK, 0);

    // An empty host binds every address.
    std::unique_ptr<ISocket> any(m_manager->createSocket(":0", false));
    ASSERT_TRUE(any);
    EXPECT_EQ(boundAddress(any.get()).m_address.sin_addr.s_addr, htonl(INADDR_ANY));

    // Refused are a host name, too few parts, a part above 255 and too many parts. The creator
    // answers null, so callers must test the pointer.
    for (const char* bad : {"localhost:0", "1.2.3:0", "300.1.1.1:0", "1.2.3.4.5:0"})
        EXPECT_EQ(m_manager->createSocket(bad, false), nullptr) << bad;
    EXPECT_EQ(m_manager->createSocketTo("", 0), nullptr);

    std::unique_ptr<ISocket> unbound(m_manager->createUnboundSocket());
    ASSERT_TRUE(unbound);
    EXPECT_FALSE(unbound->isBlocking());
    // Without a destination the peer address is zero.
    EXPECT_EQ(m_probe.getAddressValue(unbound->getPeerAddress()), 0u);
}

TEST_F(UDPSocketTest, ClosedSocketFailsQuietly) {
    // Constructed directly and never opened, so it has no usable descriptor.
    UDPSocket socket;
    char buffer[8];
    // The answer is 0, the same as for an open socket with nothing waiting, so the count alone
    // doesn't tell the two apart.
    EXPECT_EQ(socket.receiveFrom(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(socket.receive(buffer, sizeof(buffer)), 0);
    EXPECT_FALSE(socket.setBlocking(true));
    EXPECT_FALSE(socket.isBlocking());
    EXPECT_FALSE(socket.setBroadcast(14567));
    // A datagram the system refuses still counts as handed over.
    EXPECT_TRUE(socket.send("x", 1));
    EXPECT_EQ(socket.getSentCount(), 1u);
    ISocket* list[1] = {&socket};
    // A closed socket in the list neither fails the wait nor counts as readable.
    EXPECT_EQ(m_manager->select(list, 0.0f), 0);
}

TEST_F(UDPSocketTest, DestinationSwitchesBroadcastOff) {
    std::unique_ptr<ISocket> receiver = loopbackSocket();
    std::unique_ptr<ISocket> sender = loopbackSocket();
    ASSERT_TRUE(receiver && sender);
    EXPECT_TRUE(sender->setBroadcast(ntohs(boundAddress(receiver.get()).m_address.sin_port)));
    EXPECT_EQ(socketOption(sender.get(), SO_BROADCAST), 1);
    // Broadcast is still on from the call above, so the arrival of the datagram shows that the
    // address set here decides where it goes.
    sender->setDestination(boundAddress(receiver.get()));
    sender->send("unicast", 7);
    char buffer[16];
    ASSERT_EQ(receiveWithin(receiver.get(), buffer, sizeof(buffer), 5.0f), 7);
    EXPECT_EQ(std::string(buffer, 7), "unicast");
    // Port 0 means off: the socket option is cleared, whereas the real port given earlier turned
    // it on.
    EXPECT_TRUE(sender->setBroadcast(0));
    EXPECT_EQ(socketOption(sender.get(), SO_BROADCAST), 0);
}

TEST_F(UDPSocketTest, LossRatioIsClampedAndStoredAsPassPercent) {
    UDPSocket socket;
    EXPECT_FLOAT_EQ(socket.getPacketLoss(), 0.0f);
    struct Case {
        float ratio, stored;
    } cases[] = {{0.25f, 0.25f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {1.0f, 1.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    // Ratios are held to the range 0 to 1, so 2 becomes 1 and -1 becomes 0. A NaN ends as 0,
    // meaning no loss.
    for (const Case& c : cases) {
        socket.setPacketLoss(c.ratio);
        EXPECT_FLOAT_EQ(socket.getPacketLoss(), c.stored) << c.ratio;
    }
}

// Draws the same rand() values the socket will draw and checks that exactly the datagrams with q below the pass
// percentage arrive.
TEST_F(UDPSocketTest, LossSimulationDropsByTheDrawnValue) {
    std::unique_ptr<ISocket> receiver = loopbackSocket();
    ASSERT_TRUE(receiver);
    const std::string target = textOf(receiver.get());
    struct Case {
        float loss;
        float pass;
    } cases[] = {{0.25f, 75.0f}, {2.0f, 0.0f}, {0.0f, 100.0f}};
    for (const Case& c : cases) {
        // A new sender for each case starts its sent count at 0, which the comparison below needs.
        std::unique_ptr<ISocket> sender(m_manager->createSocketTo(target, 0));
        ASSERT_TRUE(sender);
        auto* udp = static_cast<UDPSocket*>(sender.get());
        udp->setPacketLoss(c.loss);
        const uint32_t count = 200;
        std::set<uint32_t> expected;
        std::srand(4711);
        for (uint32_t i = 0; i < count; ++i) {
            // Must mirror the sender exactly: a pass percentage of 99.9 or more draws nothing.
            // With a loss of 0.25 the pass value is 75, so draws 0 to 74 pass and 75 to 99 drop.
            const int q = c.pass < 99.9f ? std::rand() % 100 : 0;
            if (float(q) < c.pass) expected.insert(i);
        }
        // The same seed replays the sequence just predicted. An extra draw between here and the
        // last send would shift the rest and break the match.
        std::srand(4711);
        for (uint32_t i = 0; i < count; ++i) EXPECT_TRUE(sender->send(&i, sizeof(i)));
        // Dropped datagrams report success as well, so only this count tells how many really went
        // out.
        EXPECT_EQ(udp->getSentCount(), expected.size());

        // A last datagram without loss marks the end of what can arrive.
        udp->setPacketLoss(0.0f);
        // Lies outside the indices 0 to 199 that serve as payload, so it can't be mistaken for one
        // of them.
        const uint32_t end = 0xFFFFFFFF;
        sender->send(&end, sizeof(end));
        std::set<uint32_t> arrived;
        uint32_t value = 0;
        // Stops at the marker or after five seconds of silence. In the second case the value isn't
        // the marker, and the check below fails instead of the test hanging.
        while (receiveWithin(receiver.get(), &value, sizeof(value), 5.0f) == sizeof(value) && value != end)
            arrived.insert(value);
        EXPECT_EQ(value, end);
        EXPECT_EQ(arrived, expected) << c.loss;
    }
}

// Only a loss ratio that leaves 99.9 % or less passed draws, once a datagram, and the draw decides: a value not
// below the pass percentage drops the datagram (which still reports sent), so at a ratio of 1 none passes.
TEST_F(UDPSocketTest, EachDatagramDrawsOnceOnlyWhileSomeAreDropped) {
    std::unique_ptr<ISocket> receiver = loopbackSocket();
    ASSERT_TRUE(receiver);
    struct Case {
        float loss;
        // A loss of 0.0005 leaves 99.95 percent and draws nothing, while 0.002 leaves 99.8 and
        // draws for each of the ten datagrams.
        size_t draws;
        uint32_t sent;
    } cases[] = {
        {0.0f, 0, 10}, {-1.0f, 0, 10}, {0.0005f, 0, 10}, {0.002f, 10, 10}, {0.5f, 10, 5}, {1.0f, 10, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ISocket> sender(m_manager->createSocketTo(textOf(receiver.get()), 0));
        ASSERT_TRUE(sender);
        auto* udp = static_cast<UDPSocket*>(sender.get());
        udp->setPacketLoss(c.loss);
        // 99 drops at any loss; 0 passes.
        vdtest::ScriptedCLibraryRandom random{99, 0};
        // The script alternates 99 and 0. At a loss of 0.5 the pass value is 50, so 99 drops, 0
        // passes and five go out. At 0.002 even 99 is below 99.8, so all ten go. At 1 the pass
        // value is 0, and 0 isn't below it.
        for (uint32_t i = 0; i < 10; ++i) EXPECT_TRUE(sender->send(&i, sizeof(i))) << c.loss;
        EXPECT_EQ(random.draws(), c.draws) << c.loss;
        EXPECT_EQ(udp->getSentCount(), c.sent) << c.loss;
    }
}

}  // namespace
}  // namespace udpsockettest
