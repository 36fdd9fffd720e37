#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/World/GameTemplateEnums.h"
#include "Game/ClientConnection/ConnectionType.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "support/EventLogFiles.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/SampleLevelStates.h"
#include "support/ServerProcess.h"
#include "support/SpawnRequests.h"

// What one client's requests may cost the others, on the running server on the sample level with the assault kit in
// both teams' kit tables: a client whose soldier stands floods kit changes, then each other kind of request in turn,
// as fast as its channel carries them, while two other clients stay joined at their packet rate; nobody else is
// dropped, nothing reaches an error, and the round's event log stays a whole document.
namespace eventbudgettest {
namespace {

using namespace std::chrono_literals;
namespace vd = kesk::vd;

using Clock = std::chrono::steady_clock;
using Events = std::vector<std::unique_ptr<vd::GameEvent>>;
using vdtest::GameTestClient;
using vdtest::NetTestClient;

double secondsSince(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// One kind of request as a flooding client sends it; `n` counts what it sent.
struct Kind {
    const char* name;
    std::function<void(vd::GameEventManager&, uint32_t n)> send;
};

vd::ChatFragmentEvent chatLine() {
    vd::ChatFragmentEvent line;
    line.m_firstFragment = true;
    line.m_everyone = true;
    line.m_count = line.m_totalLength = 5;
    std::memcpy(line.m_characters, "spam!", 5);
    return line;
}

// Every kind of the table that a client sends as an event, but the kit change that goes first; those answered to
// their sender alone (the running flag, the world acknowledgement) last, as they fill only its own queue.
const std::vector<Kind>& otherKinds() {
    static const std::vector<Kind> kinds = {
        {"rename", [](vd::GameEventManager& e, uint32_t n) {
             sendGameEvent(e, vd::SetPlayerNameEvent(0, "flood" + std::to_string(n)));
         }},
        {"team change", [](vd::GameEventManager& e, uint32_t n) {
             vd::SetTeamEvent team;
             team.m_team = uint8_t(1 + n % 2);
             sendGameEvent(e, team);
         }},
        {"vote", [](vd::GameEventManager& e, uint32_t) {
             vd::VoteEvent vote;
             vote.m_kind = 0;
             sendGameEvent(e, vote);
         }},
        {"chat", [](vd::GameEventManager& e, uint32_t) { sendGameEvent(e, chatLine()); }},
        {"radio", [](vd::GameEventManager& e, uint32_t n) {
             vd::RadioMessageEvent radio;
             radio.m_message = uint16_t(n);
             radio.m_broadcast = true;
             sendGameEvent(e, radio);
         }},
        {"spawn request", [](vd::GameEventManager& e, uint32_t) {
             vd::SpawnRequestEvent request;
             request.m_spawnGroup = 1;
             request.m_kit = vd::KTAssault;
             sendGameEvent(e, request);
         }},
        {"suicide", [](vd::GameEventManager& e, uint32_t) { sendGameEvent(e, vd::SuicideEvent()); }},
        {"scout camera", [](vd::GameEventManager& e, uint32_t n) {
             vd::ReqScoutCameraEvent scout;
             scout.m_networkId = uint16_t(n);
             sendGameEvent(e, scout);
         }},
        {"verdict", [](vd::GameEventManager& e, uint32_t n) {
             vd::SpecialGameEvent verdict;
             verdict.m_kind = uint8_t(2 + n % 2);
             sendGameEvent(e, verdict);
         }},
        {"connection type", [](vd::GameEventManager& e, uint32_t n) {
             vd::ConnectionTypeEvent type;
             type.m_connectionType = uint8_t(n % 2 ? vd::CTLanT1 : vd::CTCable256Kbps);
             sendGameEvent(e, type);
         }},
        {"debug number", [](vd::GameEventManager& e, uint32_t n) {
             vd::DebugEvent debug;
             debug.m_number = int32_t(n);
             sendGameEvent(e, debug);
         }},
        {"content answer", [](vd::GameEventManager& e, uint32_t n) { sendGameEvent(e, vd::AckEvent(n)); }},
        {"player creation", [](vd::GameEventManager& e, uint32_t n) {
             e.sendCreatePlayerByName("again" + std::to_string(n), 1);
         }},
        {"challenge answer", [](vd::GameEventManager& e, uint32_t n) {
             const uint8_t response[73] = {};
             const uint8_t identity[32] = {};
             sendGameEvent(e, vd::ChallengeResponseEvent(response, n, 0, 0, 0, identity));
         }},
        {"player acknowledgement", [](vd::GameEventManager& e, uint32_t) {
             sendGameEvent(e, vd::CreatePlayerAckEvent());
         }},
        {"remote command", [](vd::GameEventManager& e, uint32_t) { e.sendRemoteCommand("", "game.listPlayers"); }},
        {"running flag", [](vd::GameEventManager& e, uint32_t) {
             vd::SpecialGameEvent running;
             running.m_kind = 0;
             sendGameEvent(e, running);
         }},
        {"world acknowledgement", [](vd::GameEventManager& e, uint32_t) {
             sendGameEvent(e, vd::DatabaseCompleteAckEvent());
         }},
    };
    return kinds;
}

const Kind c_kitChange = {"kit change", [](vd::GameEventManager& e, uint32_t) {
                              vd::ChangeKitEvent change;
                              change.m_kit = vd::KTAssault;
                              sendGameEvent(e, change);
                          }};

class EventBudgetTest : public vdtest::HostedServerTest {
protected:
    void SetUp() override {
        HostedServerTest::SetUp();
        if (HasFatalFailure()) return;
        install.write(c_settings, install.read(c_settings) +
                                      "game.serverGameStartDelay 0\ngame.serverEventLogging 1\n"
                                      "game.serverEventLogCompression 0\n");
        install.write(c_autoexec, "game.spawnWaves 0\ngame.spawnDelay 1\ngame.setKit 1 KTAssault sample_assault\n"
                                  "game.setKit 2 KTAssault sample_assault\n");
        // On a terminal: the console reads "quit" from there only.
        ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
        ASSERT_EQ(ask("admin.votingTime"), "60") << server.out();
        ASSERT_TRUE(vdtest::bringUpGameEventSystem());
        // One list for both: a join reads only what it appended, as the first's challenge answered by the second
        // would be a wrong answer, which drops it.
        Events heard;
        ASSERT_GE(join(first, "first", 2, heard), 0) << server.out();
        first.setPump([this] { pumpAll(); });
        ASSERT_GE(join(second, "second", 2, heard), 0) << server.out();
        second.setPump([this] { pumpAll(); });
    }
    void TearDown() override {
        m_flooder.reset();
        HostedServerTest::TearDown();
    }

    // A fresh flooding client whose soldier stands at team 1's base with the assault kit. The pump serves it only
    // once it joined: the pump takes what the clients heard, which the join reads.
    void joinFlooder() {
        m_flooder.reset();
        auto flooder = std::make_unique<GameTestClient>();
        flooder->setPump([this] { pumpAll(); });
        Events heard;
        const int32_t id = join(*flooder, "flooder", 1, heard);
        ASSERT_GE(id, 0) << server.out();
        vdtest::askToSpawn(*flooder, 1, 1, vd::KTAssault);
        ASSERT_TRUE(vdtest::awaitScores(*flooder, heard, vdtest::c_scoreSpawned, id, 1)) << server.out();
        m_flooder = std::move(flooder);
    }
    bool flooderDropped() { return m_flooder->transport().countOfType(NetTestClient::c_disconnect) > 0; }

    // The flooder keeps its channel full of the kind at up to `perSecond` a second for the time, everybody served
    // every millisecond; answers how many it sent.
    uint32_t flood(const Kind& kind, double perSecond, std::chrono::milliseconds time) {
        vd::GameEventManager& events = m_flooder->connection().getGameEventManager();
        uint32_t sent = 0;
        const Clock::time_point from = Clock::now();
        m_while = [&] {
            const auto due = uint32_t(secondsSince(from) * perSecond);
            while (sent < due && events.getQueuedCount() < 4000) kind.send(events, sent++);
        };
        first.runUntil([&] { return flooderDropped(); }, time, 1ms);
        m_while = nullptr;
        return sent;
    }
    // Every client sends what it has and reads what came, and pings every 10 ms: the pings carry the
    // acknowledgements of a client with nothing to send, without which the server sends it nothing new. What the
    // server writes to its terminal is read as it comes, as a full terminal would stop it.
    void pumpAll() {
        if (m_while) m_while();
        const Clock::time_point now = Clock::now();
        const bool ping = now >= m_nextPing;
        if (ping) {
            m_nextPing = now + 10ms;
            server.waitForOutput("\n\x01", 0ms);
        }
        for (GameTestClient* c : {m_flooder.get(), &first, &second})
            if (c) {
                c->sendPacket(), c->poll();
                if (ping) c->transport().sendPing(uint32_t(now.time_since_epoch().count()));
                c->takeEvents(m_scratch);
                m_scratch.clear();
            }
    }
    size_t dataPackets(GameTestClient& c) { return c.transport().countOfType(NetTestClient::c_data); }
    // Neither of the others dropped, and each was sent more than a modem's 10 packets a second since the counts.
    void expectOthersServed(size_t firstBefore, size_t secondBefore, double seconds, const char* during) {
        for (GameTestClient* c : {&first, &second}) {
            EXPECT_EQ(c->transport().countOfType(NetTestClient::c_disconnect), 0u) << during << server.out();
            const double rate = double(dataPackets(*c) - (c == &first ? firstBefore : secondBefore)) / seconds;
            EXPECT_GT(rate, 10.0) << during << ": packets a second over " << seconds << " s";
        }
    }

    // The clients read the soldiers' animation states by the level's table.
    vdtest::SampleLevelStates m_states;
    GameTestClient first, second;
    std::unique_ptr<GameTestClient> m_flooder;
    std::function<void()> m_while;
    Clock::time_point m_nextPing;
    Events m_scratch;
};

// Kit changes at 20,000 a second for 10 s, then each other kind in turn for a second each: the two others are
// served all along; the kit changes acted on keep to their two a second; at the end the log is well-formed XML
// and nothing of the flood ended the server. A kind that fills only the flooder's own queue may drop the flooder,
// which joins again for the next.
TEST_F(EventBudgetTest, AFloodOfEachKindGetsNobodyElseDroppedAndTheLogStaysWhole) {
    ASSERT_NO_FATAL_FAILURE(joinFlooder());
    size_t firstBefore = dataPackets(first), secondBefore = dataPackets(second);
    Clock::time_point from = Clock::now();
    const uint32_t kitChanges = flood(c_kitChange, 20000.0, 10s);
    const double kitSeconds = secondsSince(from);
    EXPECT_GT(double(kitChanges), 2000.0 * kitSeconds) << "the flood reached the server";
    EXPECT_FALSE(flooderDropped()) << "refused kit changes cost the flooder nothing either";
    expectOthersServed(firstBefore, secondBefore, kitSeconds, "kit changes");
    ASSERT_TRUE(server.running()) << server.out();

    firstBefore = dataPackets(first), secondBefore = dataPackets(second);
    from = Clock::now();
    for (const Kind& kind : otherKinds()) {
        SCOPED_TRACE(kind.name);
        if (flooderDropped()) {
            ASSERT_NO_FATAL_FAILURE(joinFlooder());
        }
        flood(kind, 20000.0, 1s);
        ASSERT_TRUE(server.running()) << kind.name << server.out();
    }
    expectOthersServed(firstBefore, secondBefore, secondsSince(from), "the other kinds");

    m_flooder->transport().sendDisconnect(0);
    first.transport().sendDisconnect(0);
    second.transport().sendDisconnect(0);
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(30s)) << server.out();
    EXPECT_EQ(server.out().find("Fatal error"), std::string::npos) << server.out();
    const std::filesystem::path log = vdtest::eventLogOf(install.root());
    ASSERT_FALSE(log.empty());
    const std::string text = vdtest::fileBytes(log);
    const int status = std::system(("xmllint --noout '" + log.string() + "' 2>&1").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
    // The first kit came with the spawn; the changes keep to two a second, a second's worth at once.
    const size_t kits = occurrencesIn(text, "<vd:param type=\"string\" name=\"kit\">sample_assault</vd:param>");
    EXPECT_GE(kits, 3u);
    EXPECT_LE(double(kits), 2.0 * (kitSeconds + 2.0) + 20.0) << "with the spawns of the other kinds' rejoins";
}

// A kit change flood at 200 a second, a hundred times a fair player's, for 10 s drops nobody, the flooder
// included.
TEST_F(EventBudgetTest, KitChangesAtTwoHundredASecondDropNobody) {
    ASSERT_NO_FATAL_FAILURE(joinFlooder());
    const size_t firstBefore = dataPackets(first), secondBefore = dataPackets(second);
    const Clock::time_point from = Clock::now();
    const uint32_t sent = flood(c_kitChange, 200.0, 10s);
    const double seconds = secondsSince(from);
    EXPECT_GT(double(sent), 150.0 * seconds);
    EXPECT_FALSE(flooderDropped());
    expectOthersServed(firstBefore, secondBefore, seconds, "200 kit changes a second");
    EXPECT_TRUE(server.running()) << server.out();
}

}  // namespace
}  // namespace eventbudgettest
