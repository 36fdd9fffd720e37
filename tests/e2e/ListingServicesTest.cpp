#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/MasterStandIn.h"
#include "Platform/VersionCheck.h"
#include "support/FreePort.h"
#include "support/NetTestClient.h"
#include "support/ServerProcess.h"
#include "support/UdpPeer.h"

namespace listingservicestest {
namespace {

using namespace std::chrono_literals;

using kesk::vd::MasterStandIn;
using Clock = std::chrono::steady_clock;

const char* const c_settings = "mods/vd2740/settings/serversettings.con";
const char* const c_startup = "mods/vd2740/settings/default.con";
const char* const c_secretKey = "Tq8dLx";

// Polls the master until one of its datagrams satisfies `match`, or the deadline passes.
template <typename Match>
std::optional<std::string> waitFor(MasterStandIn& master, Match match, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    size_t seen = 0;
    do {
        master.poll(100);
        for (; seen < master.received().size(); ++seen)
            if (match(master.received()[seen].bytes)) return master.received()[seen].bytes;
    } while (Clock::now() < deadline);
    return std::nullopt;
}

std::optional<std::string> waitForText(MasterStandIn& master, const std::string& text,
                                       std::chrono::milliseconds timeout) {
    return waitFor(master, [&](const std::string& bytes) { return bytes == text; }, timeout);
}

// Our generic query client: what the server lists about itself over each protocol, as key/value pairs.
// The first service: "\status\" and the pairs of every datagram of the answer, without the query ids.
std::map<std::string, std::string> listFirstService(uint16_t port) {
    std::map<std::string, std::string> pairs;
    const vdtest::UdpPeer peer;
    if (!peer.ok()) return pairs;
    peer.sendTo(port, "\\status\\");
    bool final = false;
    while (!final) {
        const auto datagram = peer.receive(3000);
        if (!datagram) break;
        std::vector<std::string> parts;
        size_t at = 1;
        while (at <= datagram->text.size()) {
            const size_t next = datagram->text.find('\\', at);
            parts.push_back(datagram->text.substr(at, next == std::string::npos ? std::string::npos : next - at));
            if (next == std::string::npos) break;
            at = next + 1;
        }
        for (size_t i = 0; i + 1 < parts.size(); i += 2) {
            if (parts[i] == "final") final = true;
            if (parts[i] != "queryid" && parts[i] != "final") pairs[parts[i]] = parts[i + 1];
        }
    }
    return pairs;
}

// The second service: 's', then the reply's fields (length byte = characters + 1) up to the end of the rules.
std::map<std::string, std::string> listSecondService(uint16_t port) {
    std::map<std::string, std::string> fields;
    const vdtest::UdpPeer peer;
    if (!peer.ok()) return fields;
    peer.sendTo(port, "s");
    const auto datagram = peer.receive(3000);
    if (!datagram || datagram->text.rfind("EYE1", 0) != 0) return fields;
    const std::string& reply = datagram->text;
    size_t at = 4;
    const auto next = [&](std::string& out) {
        if (at >= reply.size()) return false;
        const size_t length = static_cast<unsigned char>(reply[at]);
        if (length == 0 || at + length > reply.size()) return false;
        out = reply.substr(at + 1, length - 1);
        at += length;
        return true;
    };
    const char* const heading[] = {"gamename", "gameport",   "hostname",   "gametype", "mapname",
                                   "version",  "password",   "numplayers", "maxplayers"};
    for (const char* key : heading)
        if (!next(fields[key])) return fields;
    std::string name, value;
    while (at < reply.size() && reply[at] != 1 && next(name) && next(value)) fields[name] = value;
    return fields;
}

// An internet game on loopback, its three masters played by stand-ins named in the start-up script.
class ListingServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(firstMaster.open() && asePrimary.open() && aseSecondary.open());
        firstMaster.setSecretKey(c_secretKey);
        // The second service's queries go to the game port + 123, which the draw keeps free with it.
        gamePort = vdtest::freeLoopbackUdpPort();
        ASSERT_NE(gamePort, 0);
        queryPort = vdtest::freeLoopbackUdpPort();
        ASSERT_NE(queryPort, 0);
        install.write(c_startup, "game.gameSpyMasterServer 127.0.0.1:" + std::to_string(firstMaster.port()) +
                                     "\ngame.ASEMasterServer 127.0.0.1:" + std::to_string(asePrimary.port()) +
                                     "\ngame.ASESecondaryMasterServer 127.0.0.1:" +
                                     std::to_string(aseSecondary.port()) + "\ngame.gameSpySecretKey " + c_secretKey +
                                     "\n");
        install.write(c_settings, install.read(c_settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                      std::to_string(gamePort) + "\ngame.serverInternet 1\ngame.gameSpyPort " +
                                      std::to_string(queryPort) + "\n");
    }
    void TearDown() override {
        if (server.running()) server.kill();
    }

    uint16_t aseQueryPort() const { return uint16_t(gamePort + 123); }
    std::string firstHeartbeat() const {
        return "\\heartbeat\\" + std::to_string(queryPort) + "\\gamename\\valdrun2740";
    }

    vdtest::Installation install;
    vdtest::ServerProcess server;
    MasterStandIn firstMaster;
    MasterStandIn asePrimary;
    MasterStandIn aseSecondary;
    uint16_t gamePort = 0;
    uint16_t queryPort = 0;
};

TEST_F(ListingServicesTest, AnInternetGameReportsToItsMastersAndAnswersThem) {
    // On a terminal, so that a typed "quit" ends it cleanly.
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));

    // Both services tell their masters at once. The query port was free when it was picked, but another process
    // can take it before the server binds; the server then moves up a port and says so in its heartbeat, which is
    // where a master learns it from.
    const std::string heartbeatHead = "\\heartbeat\\", heartbeatTail = "\\gamename\\valdrun2740";
    const auto heartbeat = waitFor(
        firstMaster,
        [&](const std::string& bytes) {
            return bytes.rfind(heartbeatHead, 0) == 0 && bytes.size() > heartbeatHead.size() + heartbeatTail.size() &&
                   bytes.compare(bytes.size() - heartbeatTail.size(), heartbeatTail.size(), heartbeatTail) == 0;
        },
        30s);
    ASSERT_TRUE(heartbeat) << install.read("mods/vd2740/logs/vdlog_local.log");
    const std::string reported =
        heartbeat->substr(heartbeatHead.size(), heartbeat->size() - heartbeatHead.size() - heartbeatTail.size());
    ASSERT_EQ(reported.find_first_not_of("0123456789"), std::string::npos) << *heartbeat;
    const int reportedPort = std::stoi(reported);
    ASSERT_TRUE(reportedPort >= queryPort && reportedPort < queryPort + 100) << *heartbeat;
    queryPort = static_cast<uint16_t>(reportedPort);
    const std::string aseHeartbeat = "\\hb\\" + std::to_string(aseQueryPort()) + "\\vd2740";
    EXPECT_TRUE(waitForText(asePrimary, aseHeartbeat, 10s));
    EXPECT_TRUE(waitForText(aseSecondary, aseHeartbeat, 10s));

    // The first master's challenge is answered with the configured key.
    const std::string challenge = "kLmN0pQr";
    ASSERT_TRUE(firstMaster.sendSecure(queryPort, challenge));
    const auto validate = waitFor(
        firstMaster, [](const std::string& bytes) { return bytes.find("\\validate\\") != std::string::npos; }, 10s);
    ASSERT_TRUE(validate);
    EXPECT_TRUE(firstMaster.checkValidate(*validate, challenge)) << *validate;
    EXPECT_NE(validate->find("\\final\\"), std::string::npos) << *validate;

    // The second master's verification query, from the primary's network, gets its 5-byte answer.
    ASSERT_TRUE(asePrimary.sendVerify(aseQueryPort(), {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}));
    EXPECT_TRUE(waitFor(
        asePrimary, [](const std::string& bytes) { return bytes.size() == 5 && bytes[0] == 'V'; }, 10s));
    EXPECT_TRUE(asePrimary.verifyAnswer().has_value());

    // Listed over both protocols with the same name, map and player count.
    const auto first = listFirstService(queryPort);
    const auto second = listSecondService(aseQueryPort());
    EXPECT_EQ(first.count("hostname") ? first.at("hostname") : "", "vd2740 sample server");
    EXPECT_EQ(second.count("hostname") ? second.at("hostname") : "", "vd2740 sample server");
    EXPECT_EQ(second.count("gamename") ? second.at("gamename") : "", "vd2740");
    EXPECT_EQ(second.count("gameport") ? second.at("gameport") : "", std::to_string(gamePort));
    for (const char* key : {"mapname", "gametype", "numplayers", "maxplayers"}) {
        ASSERT_TRUE(first.count(key) && second.count(key)) << key;
        EXPECT_EQ(first.at(key), second.at(key)) << key;
    }
    EXPECT_EQ(first.count("gamename") ? first.at("gamename") : "", "valdrun2740");

    // A clean quit tells the first master the server is gone.
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(20s)) << server.out();
    EXPECT_EQ(server.exitCode(), 1);
    EXPECT_TRUE(waitForText(firstMaster, firstHeartbeat() + "\\statechanged\\2", 5s));

    // The key is never written out.
    const std::string log = install.read("mods/vd2740/logs/vdlog_local.log");
    EXPECT_EQ(log.find(c_secretKey), std::string::npos);
    EXPECT_EQ(server.out().find(c_secretKey), std::string::npos);
    EXPECT_EQ(server.err().find(c_secretKey), std::string::npos);
}

// Without masters an internet game still answers, sends nothing anywhere, and looks no name up.
TEST_F(ListingServicesTest, WithoutMastersNoHeartbeatLeaves) {
    install.write(c_startup, "rem no masters\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    // The start takes a moment, and until the game exists an answer carries only the basic keys: ask again until
    // the server's own information comes.
    std::map<std::string, std::string> first;
    for (const auto deadline = Clock::now() + 30s; !first.count("hostname") && Clock::now() < deadline;)
        first = listFirstService(queryPort);
    EXPECT_EQ(first.count("hostname") ? first.at("hostname") : "", "vd2740 sample server") << server.err();
    EXPECT_FALSE(listSecondService(aseQueryPort()).empty());
    firstMaster.poll(500);
    asePrimary.poll(0);
    aseSecondary.poll(0);
    EXPECT_TRUE(firstMaster.received().empty());
    EXPECT_TRUE(asePrimary.received().empty());
    EXPECT_TRUE(aseSecondary.received().empty());
    EXPECT_TRUE(server.running()) << server.err();
}

// "+checkForPatch 1" asks the version-check service once and ends with status 0, whatever the answer says.
TEST(VersionCheckStartTest, ThePatchCheckAsksTheServiceAndEnds) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(kesk::vd::c_versionCheckPort);
    ::inet_pton(AF_INET, kesk::vd::c_versionCheckHost, &local.sin_addr);
    if (!vdtest::awaitFixedPort([&] {
            return ::bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0 &&
                   ::listen(listener, 1) == 0;
        })) {
        ::close(listener);
        FAIL() << "the version-check port is taken";
    }
    std::string request;
    std::thread service([&] {
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, 20000) <= 0) return;
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) return;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
        }
        // A newer version with a download address: nothing of it is run or fetched.
        const std::string answer =
            "HTTP/1.0 200 OK\r\n\r\n\\newver\\1\\newvername\\v9\\lockout\\1\\dlurl\\http://127.0.0.1:1/x";
        (void)::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(fd);
    });
    vdtest::Installation install;
    const vdtest::RunResult r = vdtest::runServer(install.root(), {"+checkForPatch", "1"}, 30s);
    service.join();
    ::close(listener);
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(request.substr(0, request.find("\r\n")),
              "GET /motd/vercheck.asp?productid=10075&versionuniqueid=VD2740%20v1.6&distid=690 HTTP/1.0");
}

}  // namespace
}  // namespace listingservicestest
