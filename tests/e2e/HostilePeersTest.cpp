#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Io/Net/BitStream.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/ServerProcess.h"

// Hostile peers on the running server on the sample level: a joined client that floods what every client hears of,
// peers that hold places without ever joining, uploads before the join, a guessed remote admin password and a level
// without the spectator camera. Nobody else is dropped, the server stays open to fair clients, and nothing of it
// reaches an error.
namespace hostilepeerstest {
namespace {

using namespace std::chrono_literals;

using Clock = std::chrono::steady_clock;
using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
using vdtest::GameTestClient;
using vdtest::NetTestClient;

constexpr const char* c_textLog = "mods/vd2740/logs/vdlog_local.log";
constexpr uint32_t c_serverFull = 2, c_refusedEvent = 13, c_failedCheck = 27;

// Loopback hosts, in host order: 127.0.0.1 and the others of 127/8 that reach the same machine.
constexpr uint32_t host(uint32_t b, uint32_t c, uint32_t d) { return 0x7F000000u | b << 16 | c << 8 | d; }

double secondsSince(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

size_t occurrences(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

// The reason of the first disconnect the peer was sent, 0 for none.
uint32_t disconnectReason(NetTestClient& peer) {
    for (const vdtest::NetDatagram& d : peer.log())
        if (d.type() == NetTestClient::c_disconnect && d.bytes.size() >= 12) return d.u32(8);
    return 0;
}

class HostilePeersTest : public vdtest::HostedServerTest {
protected:
    void start(const std::string& settings = std::string()) {
        install.write(c_settings, install.read(c_settings) + settings);
        ASSERT_TRUE(server.start(install.root(), {}));
        ASSERT_EQ(ask("admin.votingTime"), "60") << server.err();
        ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    }
    // A client that joined as a real one does under the name, from that loopback host.
    bool join(GameTestClient& client, const std::string& name, uint32_t from = host(0, 0, 1)) {
        if (!client.open(gamePort, from) || client.connect({}) != NetTestClient::ConnectOutcome::Accepted)
            return false;
        GameTestClient::JoinRequest request;
        request.name = name;
        Events received;
        return client.join(request, received, 20s);
    }
    // Peers through the transport's handshake that never answer the game's challenge, each from its host.
    std::vector<std::unique_ptr<NetTestClient>> silentPeers(const std::vector<uint32_t>& hosts) {
        std::vector<std::unique_ptr<NetTestClient>> peers;
        for (uint32_t from : hosts) {
            auto peer = std::make_unique<NetTestClient>();
            if (!peer->open(gamePort, 0, from) || peer->connect({}) != NetTestClient::ConnectOutcome::Accepted)
                ADD_FAILURE() << "a silent peer was not accepted by the transport";
            peers.push_back(std::move(peer));
        }
        return peers;
    }
    static void keepPinging(std::vector<std::unique_ptr<NetTestClient>>& peers) {
        for (auto& peer : peers) {
            peer->poll();
            peer->sendPing(1);
        }
    }
    static size_t countDropped(std::vector<std::unique_ptr<NetTestClient>>& peers, uint32_t reason) {
        size_t n = 0;
        for (auto& peer : peers) n += disconnectReason(*peer) == reason;
        return n;
    }
};

// One joined client floods renames, team changes, votes and chat for 20 s, as fast as its channel carries them:
// the two other clients stay joined and are sent their packets at a LAN client's pace all along, and the event log
// records only what kept to the paces.
TEST_F(HostilePeersTest, AFloodingClientGetsNobodyElseDropped) {
    ASSERT_NO_FATAL_FAILURE(start("game.serverEventLogging 1\n"));
    GameTestClient flooder, first, second;
    ASSERT_TRUE(join(first, "first")) << server.err();
    ASSERT_TRUE(join(second, "second")) << server.err();
    ASSERT_TRUE(join(flooder, "flooder")) << server.err();
    uint32_t sent = 0;
    const auto flood = [&] {
        kesk::vd::GameEventManager& events = flooder.connection().getGameEventManager();
        while (events.getQueuedCount() < 64) {
            switch (sent % 4) {
                case 0: sendGameEvent(events, kesk::vd::SetPlayerNameEvent(0, "flood" + std::to_string(sent))); break;
                case 1: {
                    kesk::vd::SetTeamEvent team;
                    team.m_team = uint8_t(1 + sent / 4 % 2);
                    sendGameEvent(events, team);
                    break;
                }
                case 2: {
                    kesk::vd::VoteEvent vote;
                    vote.m_kind = 0;
                    vote.m_target = 0;
                    sendGameEvent(events, vote);
                    break;
                }
                default: {
                    kesk::vd::ChatFragmentEvent line;
                    line.m_firstFragment = true;
                    line.m_everyone = true;
                    line.m_count = line.m_totalLength = 5;
                    std::memcpy(line.m_characters, "spam!", 5);
                    sendGameEvent(events, line);
                }
            }
            ++sent;
        }
    };
    const auto pumpAll = [&] {
        flood();
        for (GameTestClient* c : {&flooder, &first, &second}) c->sendPacket(), c->poll();
    };
    for (GameTestClient* c : {&flooder, &first, &second}) c->setPump(pumpAll);
    const auto data = [](GameTestClient& c) { return c.transport().countOfType(NetTestClient::c_data); };
    const size_t firstBefore = data(first), secondBefore = data(second);
    const Clock::time_point from = Clock::now();
    flooder.runUntil([] { return false; }, 20s, 1ms);
    const double seconds = secondsSince(from);

    EXPECT_GT(sent, 2000u) << "the flood reached the server";
    for (GameTestClient* c : {&first, &second}) {
        EXPECT_EQ(c->transport().countOfType(NetTestClient::c_disconnect), 0u) << server.err();
        // A LAN client is sent 20 a second; a modem's pace is 10.
        const double rate = double(data(*c) - (c == &first ? firstBefore : secondBefore)) / seconds;
        EXPECT_GT(rate, 10.0) << "packets a second over " << seconds << " s";
    }
    EXPECT_TRUE(server.running()) << server.err();
    // Four renames and ten chat lines a second, a second's worth at once.
    const std::filesystem::path logs = install.root() / "mods/vd2740/logs";
    std::string eventLog;
    for (const auto& entry : std::filesystem::directory_iterator(logs))
        if (entry.path().filename().string().rfind("ev_", 0) == 0)
            eventLog += install.read("mods/vd2740/logs/" + entry.path().filename().string());
    const size_t renames = occurrences(eventLog, "<vd:event name=\"changePlayerName\"");
    const size_t chat = occurrences(eventLog, "<vd:event name=\"chat\"");
    EXPECT_GE(renames, 4u);
    EXPECT_LE(double(renames), 4.0 * (seconds + 2.0));
    EXPECT_GE(chat, 10u);
    EXPECT_LE(double(chat), 10.0 * (seconds + 2.0));
}

// Sixty-three peers that do the transport's handshake and keep pinging but never answer the challenge: from one
// address only eight are kept waiting and the rest are dropped as for a full server, so a fresh client joins at
// once; from as many addresses they fill the server, but only for the join's time-out of 10 s, after which they
// are dropped with the challenge's reason and a fresh client joins.
TEST_F(HostilePeersTest, PeersThatNeverAnswerTheChallengeCannotHoldTheServer) {
    ASSERT_NO_FATAL_FAILURE(start("game.serverMaxPlayers 63\n"));
    const Clock::time_point oneAddress = Clock::now();
    auto peers = silentPeers(std::vector<uint32_t>(63, host(0, 0, 1)));
    GameTestClient fresh;
    fresh.setPump([&] {
        keepPinging(peers);
        fresh.sendPacket(), fresh.poll();
    });
    ASSERT_TRUE(fresh.open(gamePort, host(0, 0, 2)));
    fresh.runUntil([&] { return countDropped(peers, c_serverFull) == 55; }, 10s);
    EXPECT_EQ(countDropped(peers, c_serverFull), 55u);
    ASSERT_TRUE(join(fresh, "fresh", host(0, 0, 2))) << server.err();
    EXPECT_LT(secondsSince(oneAddress), 10.0) << "joined before the waiting ones timed out";
    EXPECT_EQ(countDropped(peers, c_failedCheck), 0u);
    fresh.runUntil([&] { return countDropped(peers, c_failedCheck) == 8; }, 30s);
    EXPECT_EQ(countDropped(peers, c_failedCheck), 8u) << "the eight waiting ones, at their time-out";
    EXPECT_GE(secondsSince(oneAddress), 10.0);
    peers.clear();

    // One host each: with the fresh client they hold every place.
    std::vector<uint32_t> hosts;
    for (uint32_t i = 1; i <= 62; ++i) hosts.push_back(host(0, 1, i));
    const Clock::time_point manyAddresses = Clock::now();
    peers = silentPeers(hosts);
    GameTestClient late;
    ASSERT_TRUE(late.open(gamePort, host(0, 0, 3)));
    late.setPump([&] {
        keepPinging(peers);
        fresh.sendPacket(), fresh.poll();
    });
    EXPECT_EQ(late.connect({}), NetTestClient::ConnectOutcome::Refused);
    EXPECT_EQ(late.transport().refusalReason(), c_serverFull);
    late.runUntil([&] { return countDropped(peers, c_failedCheck) == 62; }, 30s);
    EXPECT_EQ(countDropped(peers, c_failedCheck), 62u);
    EXPECT_GE(secondsSince(manyAddresses), 10.0);
    GameTestClient::JoinRequest request;
    request.name = "late";
    Events received;
    ASSERT_EQ(late.connect({}), NetTestClient::ConnectOutcome::Accepted) << server.err();
    EXPECT_TRUE(late.join(request, received, 20s)) << server.err();
    EXPECT_EQ(fresh.transport().countOfType(NetTestClient::c_disconnect), 0u) << "a joined client stays";
    EXPECT_TRUE(server.running()) << server.err();
}

// Connect requests whose accepts are never acknowledged, as forged sources send them: from many addresses they
// fill the server only for the 5 s their accepts are kept, and one address is answered four times and then not at
// all, while a fresh client joins.
TEST_F(HostilePeersTest, UnacknowledgedConnectRequestsCannotHoldTheServer) {
    ASSERT_NO_FATAL_FAILURE(start("game.serverMaxPlayers 8\n"));
    const auto request = NetTestClient::connectRequest({});
    const auto forge = [&](const std::vector<uint32_t>& hosts) {
        std::vector<std::unique_ptr<NetTestClient>> peers;
        for (uint32_t from : hosts) {
            peers.push_back(std::make_unique<NetTestClient>());
            EXPECT_TRUE(peers.back()->open(gamePort, 0, from));
            peers.back()->setAutoReplyPings(false);
            peers.back()->sendRaw(request);
        }
        return peers;
    };
    const auto accepts = [](std::vector<std::unique_ptr<NetTestClient>>& peers) {
        size_t n = 0;
        for (auto& peer : peers) {
            peer->poll();
            n += peer->countOfType(NetTestClient::c_accept) > 0;
        }
        return n;
    };
    std::vector<uint32_t> hosts;
    for (uint32_t i = 1; i <= 63; ++i) hosts.push_back(host(0, 2, i));
    const Clock::time_point forged = Clock::now();
    auto manyAddresses = forge(hosts);
    GameTestClient fresh;
    ASSERT_TRUE(fresh.open(gamePort, host(0, 0, 2)));
    fresh.transport().waitUntil([&] { return accepts(manyAddresses) == 8; }, 4s);
    ASSERT_EQ(accepts(manyAddresses), 8u) << "the server is full";
    NetTestClient::ConnectOutcome outcome = fresh.connect({});
    EXPECT_EQ(outcome, NetTestClient::ConnectOutcome::Refused);
    EXPECT_EQ(fresh.transport().refusalReason(), c_serverFull);
    while (outcome != NetTestClient::ConnectOutcome::Accepted && secondsSince(forged) < 30.0) {
        fresh.transport().waitUntil([] { return false; }, 200ms);
        outcome = fresh.connect({});
    }
    ASSERT_EQ(outcome, NetTestClient::ConnectOutcome::Accepted) << server.err();
    EXPECT_GE(secondsSince(forged), 5.0);
    EXPECT_LT(secondsSince(forged), 25.0);
    GameTestClient::JoinRequest join;
    join.name = "fresh";
    Events received;
    ASSERT_TRUE(fresh.join(join, received, 20s)) << server.err();
    manyAddresses.clear();

    auto oneAddress = forge(std::vector<uint32_t>(63, host(0, 0, 1)));
    fresh.setPump([&] { fresh.sendPacket(), fresh.poll(); });
    fresh.runUntil([&] { return accepts(oneAddress) >= 4; }, 4s);
    GameTestClient second;
    ASSERT_TRUE(this->join(second, "second", host(0, 0, 3))) << server.err();
    EXPECT_EQ(accepts(oneAddress), 4u);
    EXPECT_EQ(fresh.transport().countOfType(NetTestClient::c_disconnect), 0u) << "a joined client stays";
}

// A download part as a client packet carries it alone: a whole file, named, in one list of its sequence.
NetTestClient::Bytes uploadPayload(uint32_t sequence, const std::string& name, const std::string& bytes) {
    kesk::orn2::io::BitStream out(1400);
    out.writeBits(0x08, 6);
    const uint32_t chunks = 1 + uint32_t((bytes.size() + 127) / 128);
    out.writeBits(chunks, 8);
    out.writeBits(sequence, 5);
    out.writeBits(1, 1);
    out.writeRanged(0, 0, 4);
    out.writeBits(uint32_t(bytes.size()), 32);
    out.writeBits(uint32_t(name.size()), 8);
    out.writeBitsFrom(name.data(), uint32_t(name.size()) * 8);
    for (size_t at = 0; at < bytes.size(); at += 128) {
        const std::string piece = bytes.substr(at, 128);
        out.writeBits(0, 1);
        out.writeBits(uint32_t(piece.size()), 8);
        out.writeBitsFrom(piece.data(), uint32_t(piece.size()) * 8);
    }
    return NetTestClient::Bytes(out.getBuffer(), out.getBuffer() + out.getSizeInBytes());
}

// A peer that has not joined uploads nothing the server keeps; a joined client's uploads are written within its
// quota, and nothing beyond it.
TEST_F(HostilePeersTest, UploadsBeforeTheJoinWriteNothing) {
    ASSERT_NO_FATAL_FAILURE(start("game.clientUploadQuota 1000\n"));
    const std::filesystem::path downloads = install.root() / "downloads";
    // A file that fits one packet.
    const std::string bytes(600, 'u');
    NetTestClient stranger;
    ASSERT_TRUE(stranger.open(gamePort));
    ASSERT_EQ(stranger.connect({}), NetTestClient::ConnectOutcome::Accepted);
    for (uint32_t sequence = 0; sequence < 8; ++sequence)
        stranger.sendData(uploadPayload(sequence, "stranger" + std::to_string(sequence) + ".txt", bytes));
    ASSERT_TRUE(stranger.sync());
    EXPECT_EQ(ask("admin.votingTime"), "60") << "a frame or more later";

    GameTestClient client;
    ASSERT_TRUE(join(client, "uploader", host(0, 0, 2))) << server.err();
    // The server has taken the acknowledgement of its world.
    client.runUntil([] { return false; }, 500ms);
    client.transport().sendData(uploadPayload(0, "joined.txt", bytes));
    client.transport().sendData(uploadPayload(1, "beyond.txt", bytes));
    const auto written = [&](const char* name) { return std::filesystem::exists(downloads / name); };
    client.runUntil([&] { return written("joined.txt"); }, 10s);
    client.runUntil([] { return false; }, 1s);
    EXPECT_TRUE(written("joined.txt")) << server.err();
    EXPECT_EQ(install.read("downloads/joined.txt"), bytes);
    EXPECT_FALSE(written("beyond.txt")) << "1,200 bytes are beyond 1,000";
    for (uint32_t sequence = 0; sequence < 8; ++sequence)
        EXPECT_FALSE(written(("stranger" + std::to_string(sequence) + ".txt").c_str()));
    EXPECT_EQ(client.transport().countOfType(NetTestClient::c_disconnect), 0u);
    EXPECT_TRUE(server.running()) << server.err();
}

// Two wrong remote admin passwords are refused and a right one then runs its line; after the third wrong one the
// client is dropped and nothing more of it runs, a right password in the same packet included. The text log tells
// of every wrong one, but never what was tried.
TEST_F(HostilePeersTest, GuessingTheRemoteAdminPasswordStopsAtTheThird) {
    install.write(c_adminSettings, install.read(c_adminSettings) + "admin.enableRemoteAdmin secret1\n");
    ASSERT_NO_FATAL_FAILURE(start());
    GameTestClient client;
    ASSERT_TRUE(join(client, "guesser")) << server.err();
    kesk::vd::GameEventManager& events = client.connection().getGameEventManager();
    ASSERT_TRUE(events.sendRemoteCommand("guessed1", "admin.votingTime 30"));
    ASSERT_TRUE(events.sendRemoteCommand("guessed2", "admin.votingTime 31"));
    ASSERT_TRUE(events.sendRemoteCommand("secret1", "admin.votingTime 33"));
    client.runUntil([&] { return events.getQueuedCount() == 0 && events.getListsInFlight() == 0; }, 10s);
    EXPECT_EQ(ask("admin.votingTime"), "33");

    ASSERT_TRUE(events.sendRemoteCommand("guessed3", "admin.votingTime 32"));
    ASSERT_TRUE(events.sendRemoteCommand("secret1", "admin.votingTime 44"));
    ASSERT_TRUE(client.sendPacket());
    client.runUntil([&] { return client.transport().countOfType(NetTestClient::c_disconnect) > 0; }, 10s);
    EXPECT_EQ(disconnectReason(client.transport()), c_failedCheck);
    EXPECT_EQ(ask("admin.votingTime"), "33");
    const std::string log = install.read(c_textLog);
    EXPECT_NE(log.find("remote command with a wrong password, 3 of 3"), std::string::npos) << log;
    EXPECT_EQ(log.find("guessed"), std::string::npos);
    EXPECT_TRUE(server.running());
}

#ifdef VD_OKRPACK
// A level whose scripts make no spectator camera: every client that asks for its player is refused with a
// warning, and the server goes on serving.
TEST_F(HostilePeersTest, ALevelWithoutTheSpectatorCameraRefusesClients) {
    install.write("stage/init.con", "rem A level with nothing in it.\n");
    install.write("stage/gametypes/conquest.con", "game.setNumberOfTickets 1 100\ngame.setNumberOfTickets 2 100\n");
    const std::string pack = std::string(VD_OKRPACK) + " -z '" + (install.root() / "mods/vd2740/archives").string() +
                             "' vd2740/levels/bare.okr '" + (install.root() / "stage").string() + "'";
    ASSERT_EQ(std::system((pack + " > /dev/null").c_str()), 0) << pack;
    install.write("mods/vd2740/settings/maplist.con",
                  "game.addLevel bare GPM_CQ vd2740\ngame.setCurrentLevel bare GPM_CQ vd2740\n");
    ASSERT_NO_FATAL_FAILURE(start());
    for (const char* name : {"first", "second"}) {
        GameTestClient client;
        EXPECT_FALSE(join(client, name)) << name;
        client.runUntil([&] { return client.transport().countOfType(NetTestClient::c_disconnect) > 0; }, 10s);
        EXPECT_EQ(disconnectReason(client.transport()), c_refusedEvent) << name;
    }
    EXPECT_EQ(ask("admin.votingTime"), "60");
    EXPECT_TRUE(server.running()) << server.err();
}
#endif

}  // namespace
}  // namespace hostilepeerstest
