#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/OldConsole.h"
#include "VDMainNewRend/RemoteConsoleServer.h"
#include "VDMainNewRend/ServerServices.h"
#include "support/RemoteConsoleWire.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"

namespace kesk::vd::testing {
namespace remoteconsoleservertest {
namespace {

using Lines = std::list<std::string>;

// Every update a client may need; loopback delivers at once, so this is only a bound against a hang.
constexpr int c_maxUpdates = 400;

const std::string c_user = "rconOperator";  // 12 bytes: the challenge is used again for its last two
const std::string c_password = "s3cret";

// ---- wire helpers ----

using vdtest::rcon::encodeLoginText;
using vdtest::rcon::loginBytes;
using vdtest::rcon::loginField;
using vdtest::rcon::readWord;
using vdtest::rcon::requestBytes;
using vdtest::rcon::word;

// ---- a loopback client ----

class Client {
public:
    // `source`, a loopback address other than 127.0.0.1, makes the client another peer address.
    explicit Client(uint16_t port, uint32_t source = INADDR_ANY) {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        // Small requests go out at once instead of waiting for the acknowledgement of the last one.
        const int on = 1;
        ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (source != INADDR_ANY) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = htonl(source);
            ::bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        setSocketBlocking(m_socket, false);
    }
    ~Client() { close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return m_connected; }
    void close() {
        if (m_socket >= 0) ::close(m_socket);
        m_socket = -1;
    }

    void send(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(m_socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n < 0) {
                pollfd p{m_socket, POLLOUT, 0};
                ::poll(&p, 1, 10);
                continue;
            }
            done += static_cast<size_t>(n);
        }
    }

    // Moves what has arrived into the inbox; notes the server's shutdown.
    void drain() {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
            if (n > 0) {
                m_inbox.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) m_peerClosed = true;
            return;
        }
    }

    // Serves the server until `size` bytes are in the inbox; false when they never come.
    bool await(RemoteConsoleServer& server, size_t size) {
        for (int i = 0; i < c_maxUpdates && m_inbox.size() < size && !m_peerClosed; ++i) {
            server.update();
            drain();
            if (m_inbox.size() < size && !m_peerClosed) {
                pollfd p{m_socket, POLLIN, 0};
                ::poll(&p, 1, 5);
                drain();
            }
        }
        return m_inbox.size() >= size;
    }
    std::string take(RemoteConsoleServer& server, size_t size) {
        if (!await(server, size)) return std::string();
        std::string out = m_inbox.substr(0, size);
        m_inbox.erase(0, size);
        return out;
    }
    // One whole response; false when none comes or it is malformed.
    bool response(RemoteConsoleServer& server, Lines& lines) {
        lines.clear();
        const std::string count = take(server, 4);
        if (count.size() != 4) return false;
        for (uint32_t i = readWord(count); i > 0; --i) {
            const std::string length = take(server, 4);
            if (length.size() != 4) return false;
            const uint32_t size = readWord(length);
            const std::string bytes = take(server, size);
            if (size == 0 || bytes.size() != size || bytes.back() != '\0') return false;
            lines.push_back(bytes.substr(0, size - 1));
        }
        return true;
    }
    // Runs `updates` updates and reports whether anything arrived.
    bool receivesNothing(RemoteConsoleServer& server, int updates) {
        for (int i = 0; i < updates; ++i) {
            server.update();
            drain();
        }
        return m_inbox.empty();
    }
    bool closedByServer(RemoteConsoleServer& server) {
        for (int i = 0; i < c_maxUpdates && !m_peerClosed; ++i) {
            server.update();
            drain();
            if (!m_peerClosed) {
                pollfd p{m_socket, POLLIN, 0};
                ::poll(&p, 1, 5);
                drain();
            }
        }
        return m_peerClosed;
    }
    const std::string& inbox() const { return m_inbox; }
    // Whether the server has closed the connection by now, without serving it.
    bool closedNow() {
        drain();
        return m_peerClosed;
    }

private:
    int m_socket = -1;
    bool m_connected = false;
    bool m_peerClosed = false;
    std::string m_inbox;
};

// ---- services that show what the server does with them ----

class RecordingService : public ServerService {
public:
    explicit RecordingService(std::string name) : ServerService(std::move(name)) {}
    bool handleRequest(const Lines& request, Lines& response) override {
        requests.push_back(request);
        for (const std::string& line : request) response.push_back("re:" + line);
        if (!request.empty() && request.front() == "big")
            response.insert(response.end(), extraReply.begin(), extraReply.end());
        return true;
    }
    bool handleOneWayRequest(const Lines& request) override {
        oneWay.push_back(request);
        return true;
    }
    bool collectPending(Lines& lines) override {
        lines.insert(lines.end(), pending.begin(), pending.end());
        return true;
    }
    bool clearPending() override {
        pending.clear();
        ++clears;
        return true;
    }
    void setClientCount(int32_t count) override {
        counts.push_back(count);
        ServerService::setClientCount(count);
    }

    std::vector<Lines> requests;
    std::vector<Lines> oneWay;
    Lines pending;
    Lines extraReply;  // added to the reply to a request whose first line is "big"
    int32_t clears = 0;
    std::vector<int32_t> counts;
};

// No text byte equals its challenge byte, so every text travels whole.
bool encodable(const std::string& challenge, const std::vector<std::string>& texts) {
    for (const std::string& text : texts)
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == challenge[i % 10]) return false;
    return true;
}

constexpr uint32_t c_otherLoopback = 0x7F000002;  // 127.0.0.2

class RemoteConsoleServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock moves only when a test moves it: time-outs and waits after refusals are stepped through.
        vdtest::fakeclock::install();
        setClock(now);

        m_log.emplace();
        server = std::make_unique<RemoteConsoleServer>("127.0.0.1", 0, c_user, c_password);
        server->addService(&alpha);
        server->addService(&beta);
        ASSERT_TRUE(server->update());
        ASSERT_TRUE(server->isListening());
        port = server->getListenPort();
        ASSERT_NE(port, 0);
    }
    void TearDown() override {
        server.reset();
        m_log.reset();
        vdtest::fakeclock::uninstall();
    }
    void setClock(double seconds) { vdtest::fakeclock::set(seconds); }
    void advance(double seconds) {
        now += seconds;
        setClock(now);
    }

    // What was logged at every level, each as "level:text".
    std::vector<std::string> loggedLines() const {
        std::vector<std::string> lines;
        for (const vdtest::LogCapture::Entry& e : m_log->entries())
            lines.push_back(std::to_string(e.level) + ":" + e.text);
        return lines;
    }
    void clearLog() { m_log->clear(); }

    // Updates until the server has dropped the connections that have gone and holds `count`.
    void settle(size_t count) {
        for (int i = 0; i < c_maxUpdates && server->getConnectionCount() > count; ++i) server->update();
        EXPECT_EQ(server->getConnectionCount(), count);
    }

    // A client with its challenge, one with which every text of `texts` travels whole. A challenge that would cut
    // one short is not answered: the client connects again, as a real client does, and the attempt leaves no
    // trace in the counts the services recorded.
    std::unique_ptr<Client> withChallenge(std::string& challenge,
                                          const std::vector<std::string>& texts = {c_user, c_password},
                                          uint32_t source = INADDR_ANY) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const size_t open = server->getConnectionCount();
            const size_t recorded[] = {alpha.counts.size(), beta.counts.size()};
            auto client = std::make_unique<Client>(port, source);
            EXPECT_TRUE(client->connected());
            challenge = client->take(*server, 10);
            EXPECT_EQ(challenge.size(), 10u);
            if (challenge.size() != 10 || encodable(challenge, texts)) return client;
            client.reset();
            settle(open);
            alpha.counts.resize(recorded[0]);
            beta.counts.resize(recorded[1]);
        }
        ADD_FAILURE() << "no challenge that the texts can be sent with";
        return std::make_unique<Client>(port, source);
    }

    // A client that has received its challenge and logged in.
    std::unique_ptr<Client> loggedIn() {
        std::string challenge;
        auto client = withChallenge(challenge);
        client->send(loginBytes(c_user, c_password, challenge));
        EXPECT_EQ(client->take(*server, 1), std::string(1, '\1'));
        return client;
    }
    Lines answer(Client& client, const std::string& bytes) {
        client.send(bytes);
        Lines lines;
        EXPECT_TRUE(client.response(*server, lines));
        return lines;
    }

    // Registered in the opposite order to their names: the server works in name order.
    RecordingService beta{"Beta"};
    RecordingService alpha{"Alpha"};
    std::unique_ptr<RemoteConsoleServer> server;
    uint16_t port = 0;
    double now = 1000.0;

private:
    std::optional<vdtest::LogCapture> m_log;
};

// ---- server and login ----

TEST_F(RemoteConsoleServerTest, ServicesAreFoundByExactNameAndAReRegistrationReplaces) {
    EXPECT_EQ(server->findService("Alpha"), &alpha);
    EXPECT_EQ(server->findService("alpha"), nullptr);
    RecordingService other("Alpha");
    EXPECT_FALSE(server->addService(&other));
    EXPECT_EQ(server->findService("Alpha"), &other);
    server->addService(&alpha);
}

// The port comes from a console line, so a busy one is a warning, told once however often the opening is tried.
TEST_F(RemoteConsoleServerTest, ABusyPortFailsTheOpeningUntilItIsFree) {
    RemoteConsoleServer second("127.0.0.1", port, c_user, c_password);
    clearLog();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(second.update());
        EXPECT_FALSE(second.isListening());
    }
    const std::vector<std::string> lines = loggedLines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string warning = std::to_string(orn2::c_DTWarning) + ":Remote console: Failed to bind socket to port " +
                                std::to_string(port) + ": ";
    EXPECT_TRUE(lines[0].starts_with(warning)) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("; trying again at every update")) << lines[0];

    // The first server still serves its clients meanwhile.
    std::unique_ptr<Client> client = loggedIn();
    EXPECT_EQ(answer(*client, requestBytes("Alpha 0", {"ping"})), (Lines{"re:ping"}));
    client.reset();

    server.reset();
    EXPECT_TRUE(second.update());
    EXPECT_TRUE(second.isListening());
    EXPECT_EQ(second.getListenPort(), port);

    // Once it has listened, a new run of failures is told again.
    second.stopListening();
    RemoteConsoleServer third("127.0.0.1", port, c_user, c_password);
    ASSERT_TRUE(third.update());
    clearLog();
    EXPECT_FALSE(second.update());
    EXPECT_FALSE(second.update());
    EXPECT_EQ(loggedLines().size(), 1u);
}

TEST_F(RemoteConsoleServerTest, AQuietClientGetsTheChallengeAndStays) {
    Client client(port);
    ASSERT_TRUE(client.connected());
    const std::string challenge = client.take(*server, 10);
    ASSERT_EQ(challenge.size(), 10u);
    for (char c : challenge) EXPECT_NE(static_cast<uint8_t>(c), 255u);
    EXPECT_TRUE(client.receivesNothing(*server, 50));
    EXPECT_EQ(server->getConnectionCount(), 1u);
}

TEST_F(RemoteConsoleServerTest, EveryConnectionGetsAChallengeOfItsOwn) {
    // At one and the same moment of the clock.
    std::vector<std::unique_ptr<Client>> clients;
    std::set<std::string> challenges;
    for (size_t i = 0; i < c_remoteConsoleMaxLoginsPendingPerAddress; ++i) {
        clients.push_back(std::make_unique<Client>(port));
        const std::string challenge = clients.back()->take(*server, 10);
        ASSERT_EQ(challenge.size(), 10u);
        for (char c : challenge) EXPECT_NE(static_cast<uint8_t>(c), 255u);
        challenges.insert(challenge);
    }
    EXPECT_EQ(challenges.size(), clients.size());
}

TEST_F(RemoteConsoleServerTest, ALoginRecordedOnOneConnectionIsRefusedOnTheNext) {
    std::string first;
    auto recordedClient = withChallenge(first);
    const std::string recorded = loginBytes(c_user, c_password, first);
    recordedClient->send(recorded);
    ASSERT_EQ(recordedClient->take(*server, 1), std::string(1, '\1'));

    Client replay(port);
    const std::string second = replay.take(*server, 10);
    ASSERT_EQ(second.size(), 10u);
    EXPECT_NE(second, first);
    replay.send(recorded);
    EXPECT_EQ(replay.take(*server, 1), std::string(1, '\0'));
    EXPECT_TRUE(replay.closedByServer(*server));
}

TEST_F(RemoteConsoleServerTest, LoginFieldsAreDecodedWithTheChallengeAndComparedExactly) {
    using Build = std::function<std::string(const std::string& challenge)>;
    struct Case {
        const char* what;
        Build bytes;
        bool accepted;
    };
    const Case cases[] = {
        {"right login, 12-byte name", [](const std::string& ch) { return loginBytes(c_user, c_password, ch); }, true},
        {"bytes after the zero are ignored",
         [](const std::string& ch) {
             const std::string name = encodeLoginText(c_user, ch) + "junk";
             return word(static_cast<uint32_t>(name.size())) + name + loginField(c_password, ch);
         },
         true},
        {"no zero byte: the field ends with its last byte",
         [](const std::string& ch) {
             const std::string name = encodeLoginText(c_user, ch).substr(0, c_user.size());
             return word(static_cast<uint32_t>(name.size())) + name + loginField(c_password, ch);
         },
         true},
        {"wrong password", [](const std::string& ch) { return loginBytes(c_user, "s3creT", ch); }, false},
        {"password cut short", [](const std::string& ch) { return loginBytes(c_user, "s3cre", ch); }, false},
        {"password too long", [](const std::string& ch) { return loginBytes(c_user, "s3cret!", ch); }, false},
        {"name in other case", [](const std::string& ch) { return loginBytes("RconOperator", c_password, ch); }, false},
        {"empty password field",
         [](const std::string& ch) { return loginField(c_user, ch) + word(0); }, false},
        {"not encoded", [](const std::string&) { return word(13) + c_user + '\0' + word(7) + c_password + '\0'; },
         false},
        // A byte equal to its challenge byte travels as zero and ends the name there.
        {"zero inside the name",
         [](const std::string& ch) {
             std::string name = encodeLoginText(c_user, ch);
             name[4] = '\0';
             return word(static_cast<uint32_t>(name.size())) + name + loginField(c_password, ch);
         },
         false},
        // 40 is read as 32; the zeros beyond become an empty password.
        {"name length 40",
         [](const std::string& ch) {
             std::string name = encodeLoginText(c_user, ch);
             name.resize(40, '\0');
             return word(40) + name + loginField(c_password, ch);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is answered at once: the wait after the previous refusal is over.
        advance(c_remoteConsoleMaxLoginWait + 1.0);
        std::string challenge;
        std::unique_ptr<Client> connected =
            withChallenge(challenge, {c_user, c_password, "RconOperator", "s3creT", "s3cret!"});
        Client& client = *connected;
        client.send(c.bytes(challenge));
        EXPECT_EQ(client.take(*server, 1), std::string(1, c.accepted ? '\1' : '\0'));
        if (c.accepted) {
            EXPECT_TRUE(client.receivesNothing(*server, 5));
            EXPECT_EQ(server->getConnectionCount(), 1u);
        } else {
            EXPECT_TRUE(client.closedByServer(*server));
            EXPECT_TRUE(client.inbox().empty());
            EXPECT_EQ(server->getConnectionCount(), 0u);
        }
        client.close();
        for (int i = 0; i < 5 && server->getConnectionCount() > 0; ++i) server->update();
        ASSERT_EQ(server->getConnectionCount(), 0u);
    }
    for (const std::string& line : loggedLines()) EXPECT_EQ(line.find("s3cre"), std::string::npos) << line;
}

// Words and fields that arrive in part wait for the rest, up to the time-out; a logged-in connection has none.
TEST_F(RemoteConsoleServerTest, AConnectionWithoutAWholeLoginIsClosedAtTheTimeOut) {
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> bytes;
    };
    const Case cases[] = {
        {"nothing", [](const std::string&) { return std::string(); }},
        {"half a name length", [](const std::string&) { return std::string("\x06\x00", 2); }},
        {"half a name", [](const std::string& ch) { return word(13) + encodeLoginText(c_user, ch).substr(0, 5); }},
        {"no password length", [](const std::string& ch) { return loginField(c_user, ch); }},
        {"half a password length", [](const std::string& ch) { return loginField(c_user, ch) + std::string("\x07", 1); }},
        {"half a password",
         [](const std::string& ch) { return loginField(c_user, ch) + word(7) + encodeLoginText(c_password, ch).substr(0, 3); }},
    };
    auto admin = loggedIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string challenge;
        auto client = withChallenge(challenge);
        client->send(c.bytes(challenge));
        advance(c_remoteConsoleLoginTimeout - 0.5);
        EXPECT_TRUE(client->receivesNothing(*server, 5));
        EXPECT_EQ(server->getConnectionCount(), 2u);
        advance(1.0);
        EXPECT_TRUE(client->closedByServer(*server));
        EXPECT_TRUE(client->inbox().empty());
        EXPECT_EQ(server->getConnectionCount(), 1u);
    }
    EXPECT_EQ(answer(*admin, requestBytes("Alpha 0", {"still here"})), (Lines{"re:still here"}));
}

TEST_F(RemoteConsoleServerTest, RefusedLoginsFromOneAddressWaitLongerEachTime) {
    // The wait before the answer to each refused login in a row, from the moment of the refusal before it.
    const double waits[] = {0, 1, 2, 4, 8, 16, 32, 60, 60};
    const auto refused = [this](double wait) {
        std::string challenge;
        auto client = withChallenge(challenge, {c_user, "wrong"});
        client->send(loginBytes(c_user, "wrong", challenge));
        if (wait > 0) {
            // Held, and never closed by the login time-out: the login has all come.
            EXPECT_TRUE(client->receivesNothing(*server, 5));
            advance(wait - 0.25);
            EXPECT_TRUE(client->receivesNothing(*server, 5));
            advance(0.5);
        }
        EXPECT_EQ(client->take(*server, 1), std::string(1, '\0'));
        EXPECT_TRUE(client->closedByServer(*server));
    };
    for (size_t i = 0; i < std::size(waits); ++i) {
        SCOPED_TRACE(i);
        refused(waits[i]);

        // Another address is answered at once all the while.
        std::string challenge;
        auto other = withChallenge(challenge, {c_user, c_password}, c_otherLoopback);
        other->send(loginBytes(c_user, c_password, challenge));
        EXPECT_EQ(other->take(*server, 1), std::string(1, '\1'));
    }

    // The right login still gets in once its wait is over, and the address's refusals are forgotten.
    std::string challenge;
    auto admin = withChallenge(challenge);
    admin->send(loginBytes(c_user, c_password, challenge));
    EXPECT_TRUE(admin->receivesNothing(*server, 5));
    advance(c_remoteConsoleMaxLoginWait - 0.25);
    EXPECT_TRUE(admin->receivesNothing(*server, 5));
    advance(0.5);
    EXPECT_EQ(admin->take(*server, 1), std::string(1, '\1'));
    refused(0);
    refused(1);
    for (const std::string& line : loggedLines()) EXPECT_EQ(line.find("wrong"), std::string::npos) << line;
}

TEST_F(RemoteConsoleServerTest, ConnectionsBeyondTheCapsAreClosedAtOnce) {
    const auto refusedAtOnce = [this] {
        Client client(port);
        EXPECT_TRUE(client.closedByServer(*server));
        EXPECT_TRUE(client.inbox().empty()) << "no challenge";
    };
    std::vector<std::unique_ptr<Client>> quiet;
    std::vector<std::string> challenges(c_remoteConsoleMaxLoginsPendingPerAddress);
    for (std::string& challenge : challenges) quiet.push_back(withChallenge(challenge));
    clearLog();
    refusedAtOnce();
    refusedAtOnce();
    EXPECT_EQ(server->getConnectionCount(), c_remoteConsoleMaxLoginsPendingPerAddress);

    // The address that fills its share keeps nobody else out, up to the cap of all that have not logged in.
    constexpr uint32_t c_thirdLoopback = 0x7F000003;  // 127.0.0.3
    std::vector<std::unique_ptr<Client>> others;
    for (size_t i = c_remoteConsoleMaxLoginsPendingPerAddress; i < c_remoteConsoleMaxLoginsPending; ++i) {
        std::string challenge;
        others.push_back(withChallenge(challenge, {c_user, c_password}, c_otherLoopback));
    }
    EXPECT_EQ(server->getConnectionCount(), c_remoteConsoleMaxLoginsPending);
    {
        // With every place taken, a third address below its even share (16 / 3 = 5) still gets one: the oldest
        // connection of an address above the share gives way. Back at its share, an address is refused again.
        std::string challenge;
        auto third = withChallenge(challenge, {}, c_thirdLoopback);
        EXPECT_EQ(challenge.size(), 10u);
        EXPECT_TRUE(quiet.front()->closedByServer(*server)) << "the oldest of 127.0.0.1";
        for (size_t i = 1; i < quiet.size(); ++i) EXPECT_FALSE(quiet[i]->closedNow()) << i;
        Client again(port, c_otherLoopback);
        EXPECT_TRUE(again.closedByServer(*server));
        EXPECT_TRUE(again.inbox().empty()) << "no challenge";
    }
    others.clear();
    settle(c_remoteConsoleMaxLoginsPendingPerAddress - 1);

    // A connection that logs in leaves its place to a new one; logged in, all connections may fill up.
    std::vector<std::unique_ptr<Client>> admins;
    quiet.pop_back();
    settle(c_remoteConsoleMaxLoginsPendingPerAddress - 2);
    while (server->getConnectionCount() < c_remoteConsoleMaxConnections) admins.push_back(loggedIn());
    refusedAtOnce();
    EXPECT_EQ(server->getConnectionCount(), c_remoteConsoleMaxConnections);
    // One warning for each run of refusals.
    size_t warnings = 0;
    for (const std::string& line : loggedLines()) warnings += line.find("connection refused") != std::string::npos;
    EXPECT_EQ(warnings, 3u);

    // Everybody already in is still served, and a connection let in before may still log in.
    EXPECT_EQ(answer(*admins.front(), requestBytes("Alpha 0", {"in"})), (Lines{"re:in"}));
    quiet[1]->send(loginBytes(c_user, c_password, challenges[1]));
    EXPECT_EQ(quiet[1]->take(*server, 1), std::string(1, '\1'));
}

// ---- requests and responses ----

TEST_F(RemoteConsoleServerTest, AReplyIsFollowedByThePendingLinesOfEveryServiceInNameOrder) {
    auto client = loggedIn();
    beta.pending = {"b1"};
    alpha.pending = {"a1", "a2"};
    client->send(requestBytes("Beta 0", {"x", "", "y"}));
    // The idle connection is pushed the pending lines first, then its request is answered in the same update.
    Lines pushed;
    Lines reply;
    ASSERT_TRUE(client->response(*server, pushed));
    ASSERT_TRUE(client->response(*server, reply));
    EXPECT_EQ(pushed, (Lines{"a1", "a2", "b1"}));
    EXPECT_EQ(reply, (Lines{"re:x", "re:", "re:y", "a1", "a2", "b1"}));
    ASSERT_EQ(beta.requests.size(), 1u);
    EXPECT_EQ(beta.requests[0], (Lines{"x", "", "y"}));
    EXPECT_TRUE(alpha.requests.empty());
    // The pending lines were dropped at the end of that update.
    EXPECT_TRUE(client->receivesNothing(*server, 5));
}

TEST_F(RemoteConsoleServerTest, AStringIsItsBytesUpToTheFirstZero) {
    auto client = loggedIn();
    const std::string bytes = word(3) + word(6) + "Beta 0" + word(7) + std::string("ab\0cdef", 7) + word(0);
    EXPECT_EQ(answer(*client, bytes), (Lines{"re:ab", "re:"}));
}

TEST_F(RemoteConsoleServerTest, AOneWayRequestIsNeverAnsweredButPendingLinesStillArrive) {
    auto client = loggedIn();
    client->send(requestBytes("Alpha 1", {"quiet"}));
    EXPECT_TRUE(client->receivesNothing(*server, 20));
    ASSERT_EQ(alpha.oneWay.size(), 1u);
    EXPECT_EQ(alpha.oneWay[0], (Lines{"quiet"}));
    EXPECT_TRUE(alpha.requests.empty());

    // An idle connection is pushed the pending lines in the next update.
    alpha.pending = {"pushed"};
    Lines lines;
    ASSERT_TRUE(client->response(*server, lines));
    EXPECT_EQ(lines, (Lines{"pushed"}));
}

TEST_F(RemoteConsoleServerTest, RequestsThatReachNoServiceGetOnlyPendingLines) {
    // A request without strings has no header and a header without a flag 0 or 1 names no service: neither is
    // dispatched, and the connection goes on as after a request to an unknown service with the flag 0.
    struct Case {
        std::string bytes;
        size_t answered;  // responses in an update with pending lines: the idle push, then any answer
    };
    const Case cases[] = {
        {requestBytes("Nobody 0"), 2},
        {requestBytes("Nobody 1"), 1},
        {word(0), 2},
        {requestBytes(""), 2},
        {requestBytes("Alpha"), 2},
        {requestBytes("Alpha 2"), 2},
        {requestBytes("Alpha -1", {"x"}), 2},
        {requestBytes("Alpha one", {"x"}), 2},
    };
    auto client = loggedIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        client->send(c.bytes);
        EXPECT_TRUE(client->receivesNothing(*server, 5));
        alpha.pending = {"only"};
        client->send(c.bytes);
        for (size_t i = 0; i < c.answered; ++i) {
            Lines lines;
            ASSERT_TRUE(client->response(*server, lines));
            EXPECT_EQ(lines, (Lines{"only"}));
        }
        EXPECT_TRUE(client->receivesNothing(*server, 5));
    }
    EXPECT_TRUE(alpha.requests.empty());
    EXPECT_TRUE(alpha.oneWay.empty());
    // The connection still serves a well-formed request.
    EXPECT_EQ(answer(*client, requestBytes("Alpha 0", {"ok"})), (Lines{"re:ok"}));
}

TEST_F(RemoteConsoleServerTest, ThreeRequestsInOneSegmentAreAllAnsweredInOneUpdate) {
    auto client = loggedIn();
    client->send(requestBytes("Alpha 0", {"1"}) + requestBytes("Alpha 0", {"2"}) + requestBytes("Beta 0", {"3"}));
    alpha.pending = {"p"};
    server->update();
    EXPECT_EQ(alpha.requests.size(), 2u);
    EXPECT_EQ(beta.requests.size(), 1u);
    // After the push to the idle connection, each answer carries the lines pending in that update.
    const std::vector<Lines> expected = {{"p"}, {"re:1", "p"}, {"re:2", "p"}, {"re:3", "p"}};
    for (const Lines& want : expected) {
        Lines lines;
        ASSERT_TRUE(client->response(*server, lines));
        EXPECT_EQ(lines, want);
    }
}

TEST_F(RemoteConsoleServerTest, ARequestSplitOverSeveralUpdatesIsAssembled) {
    auto client = loggedIn();
    const std::string big(10000, 'z');  // more than one 4,096-byte piece
    const std::string bytes = requestBytes("Alpha 0", {big, "tail"});
    // Cuts at word boundaries and inside strings: count, header length, part of the header, rest of header and
    // the next length, the big string in three parts, and the last string.
    const size_t cuts[] = {4, 8, 11, 20, 20 + 4000, 20 + 9000, bytes.size()};
    size_t from = 0;
    for (size_t cut : cuts) {
        EXPECT_TRUE(alpha.requests.empty());
        client->send(bytes.substr(from, cut - from));
        from = cut;
        for (int i = 0; i < 3; ++i) server->update();
    }
    ASSERT_EQ(alpha.requests.size(), 1u);
    EXPECT_EQ(alpha.requests[0], (Lines{big, "tail"}));
    Lines lines;
    ASSERT_TRUE(client->response(*server, lines));
    EXPECT_EQ(lines, (Lines{"re:" + big, "re:tail"}));
}

// Every word and field may come in pieces, one per update, and the answers are those of a whole write.
TEST_F(RemoteConsoleServerTest, ALoginAndARequestInPiecesGetTheAnswersOfAWholeWrite) {
    const size_t pieces[] = {0, 1, 3};  // 0: all at once
    for (size_t piece : pieces) {
        SCOPED_TRACE(piece);
        std::string challenge;
        auto client = withChallenge(challenge);
        const auto feed = [&](const std::string& bytes) {
            const size_t step = piece == 0 ? bytes.size() : piece;
            for (size_t at = 0; at < bytes.size(); at += step) {
                client->send(bytes.substr(at, step));
                server->update();
            }
        };
        feed(loginBytes(c_user, c_password, challenge));
        EXPECT_EQ(client->take(*server, 1), std::string(1, '\1'));
        feed(requestBytes("Alpha 0", {"first line", std::string(300, 'w')}) + requestBytes("Beta 1", {"quiet"}) +
             requestBytes("Beta 0"));
        Lines lines;
        ASSERT_TRUE(client->response(*server, lines));
        EXPECT_EQ(lines, (Lines{"re:first line", "re:" + std::string(300, 'w')}));
        // The one-way request went through and the empty one is answered by nothing but pending lines: none.
        EXPECT_TRUE(client->receivesNothing(*server, 5));
        ASSERT_FALSE(beta.oneWay.empty());
        ASSERT_FALSE(beta.requests.empty());
        EXPECT_EQ(beta.oneWay.back(), (Lines{"quiet"}));
        EXPECT_EQ(beta.requests.back(), Lines{});
    }
    EXPECT_EQ(alpha.requests.size(), std::size(pieces));
    EXPECT_EQ(beta.oneWay.size(), std::size(pieces));
}

// A client that streams is read a bounded amount per update, so it cannot hold up the frame: over a socket
// pair, whose queue takes the whole request at once, each update takes exactly the budget off it.
TEST_F(RemoteConsoleServerTest, AStreamingClientIsReadAtMostTheBudgetPerUpdate) {
    const auto queued = [](int socket) {
        int bytes = 0;
        ::ioctl(socket, FIONREAD, &bytes);
        return static_cast<size_t>(bytes);
    };
    const std::list<std::string> lines(4, std::string(50000, 's'));
    const std::string request = requestBytes("Alpha 0", lines);
    ASSERT_GT(request.size(), 3 * c_remoteConsoleReceiveBudget);
    for (int attempt = 0; attempt < 100 && alpha.requests.empty(); ++attempt) {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        const int size = 1 << 20;
        ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        ASSERT_TRUE(setSocketBlocking(fds[0], false));
        {
            RemoteConsoleConnection connection(server.get(), fds[0], c_user, c_password);
            connection.update();
            char challenge[10] = {};
            ASSERT_EQ(::recv(fds[1], challenge, sizeof challenge, MSG_DONTWAIT), 10);
            if (encodable(std::string(challenge, 10), {c_user, c_password})) {
                const std::string login = loginBytes(c_user, c_password, std::string(challenge, 10));
                ASSERT_EQ(::send(fds[1], login.data(), login.size(), 0), static_cast<ssize_t>(login.size()));
                connection.update();
                connection.update();
                ASSERT_TRUE(connection.isLoggedIn());
                ASSERT_EQ(::send(fds[1], request.data(), request.size(), MSG_DONTWAIT),
                          static_cast<ssize_t>(request.size()));
                for (size_t left = request.size(); left > 0;) {
                    EXPECT_TRUE(alpha.requests.empty());
                    connection.update();
                    const size_t after = queued(fds[0]);
                    ASSERT_EQ(left - after, std::min(left, c_remoteConsoleReceiveBudget));
                    left = after;
                }
                EXPECT_EQ(alpha.requests.size(), 1u);
            }
        }
        ::close(fds[1]);
    }
    ASSERT_EQ(alpha.requests.size(), 1u);
    EXPECT_EQ(alpha.requests[0], Lines(lines.begin(), lines.end()));
}

TEST_F(RemoteConsoleServerTest, AResponseLargerThanTheSocketTakesIsSentOverSeveralUpdates) {
    auto client = loggedIn();
    // Far more than the loopback socket buffers hold.
    for (int i = 0; i < 256; ++i) alpha.extraReply.push_back(std::string(64000, static_cast<char>('a' + i % 26)));
    client->send(requestBytes("Alpha 0", {"big"}) + requestBytes("Alpha 0", {"next"}));
    // While the client reads nothing, the rest waits and nothing more is read from the connection.
    for (int i = 0; i < 20; ++i) server->update();
    EXPECT_EQ(alpha.requests.size(), 1u);
    Lines lines;
    ASSERT_TRUE(client->response(*server, lines));
    ASSERT_EQ(lines.size(), alpha.extraReply.size() + 1);
    EXPECT_EQ(lines.front(), "re:big");
    lines.pop_front();
    EXPECT_TRUE(lines == alpha.extraReply);
    ASSERT_TRUE(client->response(*server, lines));
    EXPECT_EQ(lines, (Lines{"re:next"}));
}

TEST_F(RemoteConsoleServerTest, OversizeCountsAndLengthsCloseOnlyThatConnection) {
    const std::string cases[] = {
        word(c_remoteConsoleMaxStrings + 1),
        word(0xFFFFFFFFu),
        word(1) + word(c_remoteConsoleMaxStringLength + 1),
        word(2) + word(8) + "Alpha 0" + '\0' + word(0xFFFFFFFFu),
    };
    auto bystander = loggedIn();
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        auto client = loggedIn();
        client->send(bytes);
        EXPECT_TRUE(client->closedByServer(*server));
        EXPECT_EQ(server->getConnectionCount(), 1u);
    }
    EXPECT_TRUE(alpha.requests.empty());
    // Limits are allowed up to their value.
    const std::string longest(c_remoteConsoleMaxStringLength - 1, 'q');
    EXPECT_EQ(answer(*bystander, requestBytes("Alpha 0", {longest})), (Lines{"re:" + longest}));
}

TEST_F(RemoteConsoleServerTest, ConnectionsAreCountedToEveryServiceAsTheyComeAndGo) {
    auto first = loggedIn();
    auto second = loggedIn();
    EXPECT_EQ(alpha.counts, (std::vector<int32_t>{1, 2}));
    first->close();
    for (int i = 0; i < c_maxUpdates && server->getConnectionCount() == 2; ++i) server->update();
    EXPECT_EQ(server->getConnectionCount(), 1u);
    EXPECT_EQ(alpha.counts, (std::vector<int32_t>{1, 2, 1}));
    EXPECT_EQ(beta.counts, alpha.counts);
    // Every update clears every service once.
    const int32_t before = alpha.clears;
    for (int i = 0; i < 7; ++i) server->update();
    EXPECT_EQ(alpha.clears - before, 7);
    EXPECT_EQ(beta.clears, alpha.clears);
    // The one left is still served.
    EXPECT_EQ(answer(*second, requestBytes("Beta 0", {"still"})), (Lines{"re:still"}));
}

// ---- with the console services ----

class RemoteConsoleServicesTest : public RemoteConsoleServerTest {
protected:
    void SetUp() override {
        RemoteConsoleServerTest::SetUp();
        server->addService(&run);
        server->addService(&message);
        server->addService(&info);
        server->addService(&log);
    }
    orn2::io::OldConsole console{false};
    ConsoleRunServer run{&console, "ConsoleRun"};
    ConsoleMessageServer message{&console, "ConsoleMessage"};
    ConsoleInfoServer info{&console, "ConsoleInfo"};
    LogService log{"LogService"};
};

TEST_F(RemoteConsoleServicesTest, ConsoleRunAnswersTheInputLineAndNewOutput) {
    auto client = loggedIn();
    console.setInputLine("ab");
    console.print("news");
    EXPECT_EQ(answer(*client, requestBytes("ConsoleRun 0", {"x"})), (Lines{"abx", "news"}));
    EXPECT_EQ(answer(*client, requestBytes("ConsoleRun 0", {"yz"})), (Lines{"abxy"}));
}

TEST_F(RemoteConsoleServicesTest, ConsoleMessageAnswersEachLinesResult) {
    auto client = loggedIn();
    EXPECT_EQ(answer(*client, requestBytes("ConsoleMessage 0", {"No.such", "Also.missing"})),
              (Lines{"Unknown object or method!", "Unknown object or method!"}));
}

TEST_F(RemoteConsoleServicesTest, InfoLinesReachConnectedClientsWhileEnabled) {
    info.addMessage("", "before anyone");
    auto client = loggedIn();
    info.addMessage("", "disabled");
    EXPECT_TRUE(client->receivesNothing(*server, 5));

    info.setEnabled(true);
    info.addMessage("", "hello");
    Lines lines;
    ASSERT_TRUE(client->response(*server, lines));
    EXPECT_EQ(lines, (Lines{"Msg : hello"}));

    // Requests to ConsoleInfo and LogService add nothing of their own.
    client->send(requestBytes("ConsoleInfo 0", {"x"}) + requestBytes("LogService 0", {"y"}));
    EXPECT_TRUE(client->receivesNothing(*server, 5));
}

// Only a login empties the remote console's history, so nobody who merely reaches the port wipes it.
TEST_F(RemoteConsoleServicesTest, ALoginEmptiesTheConsoleHistoryAndAConnectionAloneDoesNot) {
    auto first = loggedIn();
    console.print("for the first");
    ASSERT_FALSE(console.getOutputLines().empty());

    std::string challenge;
    auto second = withChallenge(challenge);
    EXPECT_EQ(info.getClientCount(), 2);
    second->send(loginBytes(c_user, "guess", challenge));
    EXPECT_EQ(second->take(*server, 1), std::string(1, '\0'));
    EXPECT_EQ(console.getOutputLines().size(), 1u) << "neither the connection nor its refused login";

    advance(c_remoteConsoleFirstLoginWait + 0.5);
    auto third = loggedIn();
    EXPECT_TRUE(console.getOutputLines().empty());
    EXPECT_EQ(console.getMaxHistorySize(), 256u);
}

}  // namespace
}  // namespace remoteconsoleservertest
}  // namespace kesk::vd::testing
