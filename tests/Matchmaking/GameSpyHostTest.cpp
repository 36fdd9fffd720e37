/*
 * Runs a GameSpyHost against real UDP sockets on the loopback interface and compares, byte for
 * byte, what a browser and a master server would receive. A query goes from the browser socket to
 * the reported port, the think call picks it up, the host's table is refilled by the Reporter
 * callbacks, and the answer is collected until a datagram holds the closing key. Time comes from a
 * settable clock, so heartbeats are triggered by moving a number. The clock, master address and
 * secret key are set through free functions outside the fixture, which is why the teardown puts
 * them back after the service has gone.
 */
#include "Matchmaking/GameSpyHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Io/Console/OldConsole.h"
#include "Matchmaking/QueryReport.h"
#include "support/NetTestClient.h"
#include "support/UdpPeer.h"

namespace gamespyhosttest {
namespace {

using namespace kesk::matchmaking;
using namespace kesk::matchmaking::gamespy;

using vdtest::UdpPeer;

// Holds once a datagram closes the answer.
bool answerClosed(const std::vector<std::string>& got) {
    // The marker is searched for inside the last datagram because the query id suffix still
    // follows it. An answer that never closes ends when the collecting rounds are used up.
    return !got.empty() && got.back().find("\\final\\") != std::string::npos;
}

// Sends to a port as the protocol reports it.
void sendTo(const UdpPeer& peer, int32_t port, const std::string& text) {
    peer.sendTo(static_cast<uint16_t>(port), text);
}

// The clock hook takes a plain function, which can carry no state, so the time it returns has to
// be a namespace variable.
uint32_t g_now = 0;
uint32_t fakeNow() { return g_now; }

using Values = std::map<std::pair<int32_t, std::string>, std::string>;

// Plays the server reporter: each refill copies its values into the host's table and is counted.
struct Reporter {
    // Must be set before the first refill. The host needs the reporter's address in its
    // constructor, so this pointer can be filled in only afterwards.
    HostMatchmaking* host = nullptr;
    Values values[c_reportCategoryCount];
    int refills[c_reportCategoryCount] = {};

    void refill(ReportCategory category) {
        ++refills[category];
        // Keys are only set here, not removed. A test that wants a category empty therefore clears
        // the values before the first refill has put them into the table.
        for (const auto& [key, value] : values[category])
            host->getReportTable().set(category, key.first, key.second, value);
    }
};

// The context is the pointer given to the host's constructor and must be exactly a Reporter, since
// the cast checks nothing. The integer argument is ignored, so a refill always delivers the whole
// category.
void refillBasic(void* context, int32_t) { static_cast<Reporter*>(context)->refill(RCBasic); }
void refillInfo(void* context, int32_t) { static_cast<Reporter*>(context)->refill(RCInfo); }
void refillPlayers(void* context, int32_t) { static_cast<Reporter*>(context)->refill(RCPlayers); }
void refillTeams(void* context, int32_t) { static_cast<Reporter*>(context)->refill(RCTeams); }
void refillRules(void* context, int32_t) { static_cast<Reporter*>(context)->refill(RCRules); }

class GameSpyHostTest : public ::testing::Test {
protected:
    // The clock and the master address are in place before a test starts a service, so even the
    // first heartbeat uses the fake time and reaches the test's own socket. Resetting the time
    // keeps one test's clock steps out of the next.
    void SetUp() override {
        g_now = 7000000;
        setQueryReportClock(fakeNow);
        setQueryReportMasterHost("127.0.0.1", m_master.port());
        m_host = std::make_unique<HostMatchmaking>(refillBasic, refillInfo, refillPlayers, refillTeams, refillRules,
                                                   &m_reporter, "valdrun2740", "valdrun2740");
        m_reporter.host = m_host.get();
        m_reporter.values[RCBasic] = {{{0, "gamename"}, "valdrun2740"}, {{0, "gamever"}, "v1.6"}};
        m_reporter.values[RCInfo] = {{{0, "hostname"}, "Alpha"}, {{0, "numplayers"}, "2"}};
        m_reporter.values[RCRules] = {{{0, "timelimit"}, "30"}};
        // Written with index 1 first on purpose-neutral terms of the map: it sorts by index and
        // then by key, so playername_0 and score_0 come out before playername_1 whatever the order
        // here.
        m_reporter.values[RCPlayers] = {{{1, "playername"}, "Scout"},
                                        {{0, "score"}, "5"},
                                        {{0, "playername"}, "Ranger"},
                                        {{1, "score"}, "7"}};
        m_reporter.values[RCTeams] = {{{1, "teamname"}, "allied"}, {{0, "teamname"}, "axis"}};
    }
    // The service goes first, because destroying a running one still sends a heartbeat and needs
    // the master address, the clock and the host. The shared settings are cleared only once
    // nothing can use them any more.
    void TearDown() override {
        m_service.reset();
        queryReportShutdown();
        setQueryReportClock(nullptr);
        setQueryReportMasterHost("");
        setGameSpySecretKey("");
    }
    // Assigning builds the new service before it destroys the old one, so tests that loop reset
    // the old service themselves first. The returned reference is valid until the next call or
    // reset.
    GameSpyHost& make(const std::string& name, const std::string& address = "127.0.0.1") {
        m_service = std::make_unique<GameSpyHost>(name, m_host.get(), address, vdtest::freeLoopbackUdpPort());
        return *m_service;
    }
    // Nothing answers in the background: the query waits in the socket until think runs, so think
    // is passed along as the step to repeat while collecting, for at most 30 rounds.
    std::vector<std::string> ask(const std::string& query) {
        sendTo(m_browser, queryReportGetQueryPort(), query);
        return m_browser.collect([this] { m_service->think(); }, 30, answerClosed);
    }
    std::vector<std::string> heartbeats(int rounds = 1) {
        return m_master.collect([this] { m_service->think(); }, rounds);
    }
    // The port is read at the moment of the call and is 0 once the socket is closed. Expected
    // texts for a stopping service must therefore be built while it still runs.
    std::string heartbeat(const std::string& tail = std::string()) const {
        return "\\heartbeat\\" + std::to_string(queryReportGetQueryPort()) + "\\gamename\\valdrun2740" + tail;
    }

    UdpPeer m_browser;
    UdpPeer m_master;
    // Declared before the host and the service, since members are destroyed in reverse order: the
    // service drops its host pointer first, then the host drops its pointer to this reporter.
    Reporter m_reporter;
    std::unique_ptr<HostMatchmaking> m_host;
    std::unique_ptr<GameSpyHost> m_service;
};

// Expected texts list the keys in the map's alphabetical order, so gamename precedes gamever and
// hostname precedes numplayers.
const std::string c_basic = "\\gamename\\valdrun2740\\gamever\\v1.6";
const std::string c_info = "\\hostname\\Alpha\\numplayers\\2";
const std::string c_rules = "\\timelimit\\30";
// Keys of index 0 before index 1; teams after all players.
const std::string c_players =
    "\\playername_0\\Ranger\\score_0\\5\\playername_1\\Scout\\score_1\\7\\teamname_0\\axis\\teamname_1\\allied";

// One players query must refill two categories, and a status query all five, joined in the order
// basic, info, rules, players, teams. The echo case has an empty refill list, which proves that a
// query without a category leaves the reporter alone.
TEST_F(GameSpyHostTest, AnswersCategoriesFromTheRefilledReportTable) {
    struct Case {
        const char* query;
        std::string expected;
        std::vector<ReportCategory> refilled;
    };
    const Case cases[] = {
        {"\\basic\\", c_basic, {RCBasic}},
        {"\\info\\", c_info, {RCInfo}},
        {"\\rules\\", c_rules, {RCRules}},
        {"\\players\\", c_players, {RCPlayers, RCTeams}},
        {"\\status\\", c_basic + c_info + c_rules + c_players, {RCBasic, RCInfo, RCRules, RCPlayers, RCTeams}},
        {"\\echo\\hello", "\\echoresponse\\hello", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        make("gamespy").start();
        ASSERT_TRUE(m_service->isRunning());
        // Cleared after the start, so that the counts cover the query alone.
        for (int& count : m_reporter.refills) count = 0;
        EXPECT_EQ(ask(c.query), std::vector<std::string>{c.expected + "\\final\\\\queryid\\2.1"});
        for (int category = 0; category < c_reportCategoryCount; ++category) {
            const bool asked = std::find(c.refilled.begin(), c.refilled.end(), category) != c.refilled.end();
            // A refill for every chunk call: the one that writes and the empty one that ends the round.
            EXPECT_EQ(m_reporter.refills[category], asked ? 2 : 0) << "category " << category;
        }
        // The next case gets a new service and a new record, whose first answer is numbered 2
        // again. With the old record kept, the second case would see a higher query id.
        m_service.reset();
    }
}

// Checks both the joined answer and the direct calls: a category with no pairs adds nothing to the
// text, and its empty result must not make the following category look finished.
TEST_F(GameSpyHostTest, EmptyCategoryAnswersEmptyAndTheNextInFull) {
    m_reporter.values[RCBasic].clear();
    make("gamespy").start();
    EXPECT_EQ(ask("\\info\\\\basic\\"), std::vector<std::string>{c_info + "\\final\\\\queryid\\2.1"});
    char out[c_queryReportBufferSize] = {};
    m_service->reportBasic(out, sizeof(out));
    EXPECT_STREQ(out, "");
    m_service->reportInfo(out, sizeof(out));
    EXPECT_EQ(out, c_info);
}

// The text of many rules, and each pair's text in order.
std::vector<std::string> fillRules(Values& rules, int count) {
    std::vector<std::string> texts;
    rules.clear();
    for (int i = 0; i < count; ++i) {
        char key[16];
        std::snprintf(key, sizeof(key), "rule%03d", i);
        const std::string value = "value-" + std::string(static_cast<size_t>(10 + i % 17), 'v');
        rules[{0, key}] = value;
        texts.push_back("\\" + std::string(key) + "\\" + value);
    }
    return texts;
}

// Calls `write` until it answers empty; each chunk must end just before the pair that did not fit.
std::vector<std::string> chunks(const std::function<void(char*, int32_t)>& write, const std::vector<std::string>& pairs,
                                int32_t size) {
    std::vector<std::string> got;
    size_t next = 0;
    // The limit stops a writer that never answers empty. It is exactly enough at size 60: the 120
    // rules make 99 chunks there, and the empty answer is the hundredth call. More rules or a
    // smaller size need a higher limit.
    for (int call = 0; call < 100; ++call) {
        // The writer is told only the size, so the 16 zero bytes behind it give an overrun
        // somewhere to land and the first of them shows it.
        std::vector<char> out(static_cast<size_t>(size) + 16, '\0');
        write(out.data(), size);
        EXPECT_EQ(out[static_cast<size_t>(size)], '\0') << "wrote past the buffer";
        const std::string chunk(out.data());
        if (chunk.empty()) break;
        EXPECT_LT(chunk.size(), static_cast<size_t>(size));
        std::string expected;
        // Strictly less, because one byte must stay for the terminator. With size 60, pairs of 25
        // and 26 give 51 and fit, while the next of 27 would make 78 and waits for the following
        // call.
        while (next < pairs.size() && expected.size() + pairs[next].size() < static_cast<size_t>(size))
            expected += pairs[next++];
        EXPECT_EQ(chunk, expected) << "call " << call;
        got.push_back(chunk);
    }
    EXPECT_EQ(next, pairs.size()) << "pairs left out";
    return got;
}

// Runs the same data through the direct calls with three buffer sizes and then through the socket.
// The socket part depends on the earlier rounds having been read to their empty end, since a
// half-read round would make the answer begin in the middle.
TEST_F(GameSpyHostTest, LongCategoriesAreWrittenInChunksOfWholePairs) {
    const std::vector<std::string> rules = fillRules(m_reporter.values[RCRules], 120);
    std::vector<std::string> players;
    m_reporter.values[RCPlayers].clear();
    m_reporter.values[RCTeams].clear();
    for (int i = 0; i < 40; ++i) {
        m_reporter.values[RCPlayers][{i, "playername"}] = "player-number-" + std::to_string(i);
        m_reporter.values[RCPlayers][{i, "score"}] = std::to_string(i * 3);
    }
    // Players are expected by numeric index, so 10 follows 9 and not 1, with playername ahead of
    // score. Teams are appended after the last player.
    for (int i = 0; i < 40; ++i) {
        players.push_back("\\playername_" + std::to_string(i) + "\\player-number-" + std::to_string(i));
        players.push_back("\\score_" + std::to_string(i) + "\\" + std::to_string(i * 3));
    }
    for (int i = 0; i < 2; ++i) {
        m_reporter.values[RCTeams][{i, "teamname"}] = std::string(30, char('p' + i));
        players.push_back("\\teamname_" + std::to_string(i) + "\\" + std::string(30, char('p' + i)));
    }
    make("gamespy").start();
    GameSpyHost& service = *m_service;
    for (int32_t size : {c_queryReportBufferSize, 200, 60}) {
        SCOPED_TRACE(size);
        const auto writeRules = [&](char* out, int32_t n) { service.reportRules(out, n); };
        const auto writePlayers = [&](char* out, int32_t n) { service.reportPlayers(out, n); };
        EXPECT_GT(chunks(writeRules, rules, size).size(), 1u);
        // Twice: the empty answer resets the writer for the next round.
        EXPECT_GT(chunks(writeRules, rules, size).size(), 1u);
        EXPECT_GT(chunks(writePlayers, players, size).size(), 1u);
    }
    // Over the network the chunks join into datagrams that hold every pair once.
    const std::vector<std::string> got = ask("\\rules\\");
    ASSERT_GT(got.size(), 1u);
    std::string joined;
    for (size_t i = 0; i < got.size(); ++i) {
        // The query id stays at 2 for the whole answer and the part after the dot counts datagrams
        // from 1, giving 2.1, 2.2 and so on.
        const std::string suffix = "\\queryid\\2." + std::to_string(i + 1);
        ASSERT_EQ(got[i].substr(got[i].size() - suffix.size()), suffix);
        joined += got[i].substr(0, got[i].size() - suffix.size());
    }
    // Comparing the whole joined text catches a lost, doubled or split pair, and also a closing
    // key that appears before the last datagram.
    std::string all;
    for (const std::string& pair : rules) all += pair;
    EXPECT_EQ(joined, all + "\\final\\");
}

// A chunked answer goes on from the key that did not fit, whatever its value is by the next call.
TEST_F(GameSpyHostTest, ChunksResumeAtTheKeyEvenWhenItsValueChanged) {
    const std::vector<std::string> rules = fillRules(m_reporter.values[RCRules], 120);
    make("gamespy").start();
    char first[c_queryReportBufferSize] = {};
    m_service->reportRules(first, sizeof(first));
    const std::string firstChunk = first;
    ASSERT_FALSE(firstChunk.empty());
    // Counts how many whole pairs make up the first chunk. For a chunk of 51 characters, the pairs
    // of 25 and 26 would give a count of 2, which is also the number of the first rule not yet
    // sent.
    size_t written = 0;
    size_t length = 0;
    while (length + rules[written].size() < firstChunk.size() + 1) length += rules[written++].size();
    ASSERT_EQ(length, firstChunk.size());
    char key[32];
    std::snprintf(key, sizeof(key), "rule%03zu", written);
    // Changing the reporter's copy is enough, because the next report call refills the table
    // before it writes.
    m_reporter.values[RCRules][{0, key}] = "changed";
    char out[c_queryReportBufferSize] = {};
    m_service->reportRules(out, sizeof(out));
    // Searching backwards from position 0 can match only at the start, so this demands that the
    // resumed chunk begins with the changed pair. The check after it shows that the chunk goes on
    // with the following rule.
    EXPECT_EQ(std::string(out).rfind(std::string("\\") + key + "\\changed", 0), 0u) << out;
    EXPECT_NE(std::string(out).find(rules[written + 1]), std::string::npos);
}

// The table never loses a key, but a map handed in may: then the round ends empty and the next starts afresh.
TEST_F(GameSpyHostTest, ResumeKeyGoneEndsTheRoundAndTheNextStartsAfresh) {
    GameSpyHost& service = make("gamespy");
    ReportTable::Map map;
    for (int i = 0; i < 3; ++i) map[{0, "k" + std::to_string(i)}] = std::string(20, 'v');
    char out[40] = {};
    service.writeKeyValues(map, out, sizeof(out));
    EXPECT_EQ(std::string(out), "\\k0\\" + std::string(20, 'v'));
    map.erase({0, "k1"});
    // Clears the text of the previous call, so that the empty result is this call's own.
    out[0] = '\0';
    service.writeKeyValues(map, out, sizeof(out));
    EXPECT_STREQ(out, "");
    service.writeKeyValues(map, out, sizeof(out));
    EXPECT_EQ(std::string(out), "\\k0\\" + std::string(20, 'v'));
}

// Names come from clients: a backslash in one must not start a pair of its own.
TEST_F(GameSpyHostTest, BackslashesInKeysAndValuesBecomeSlashes) {
    GameSpyHost& service = make("gamespy");
    char out[c_queryReportBufferSize] = {};
    const ReportTable::Map players = {{{0, "playername"}, "a\\final\\b"}, {{1, "odd\\key"}, "\\"}};
    service.writePlayersAndTeams(players, {}, out, sizeof(out));
    EXPECT_STREQ(out, "\\playername_0\\a/final/b\\odd/key_1\\/");
    out[0] = '\0';
    // Reads the players round to its empty end. The service remembers where a round stopped, so a
    // different map should be written only after that.
    service.writePlayersAndTeams(players, {}, out, sizeof(out));
    const ReportTable::Map info = {{{0, "hostname"}, "x\\y"}};
    service.writeKeyValues(info, out, sizeof(out));
    EXPECT_STREQ(out, "\\hostname\\x/y");
}

// The limit covers the whole pair: the key k and its backslashes take 3 characters, which leaves
// 1020 for the value. The cut rest is dropped, so the second call is empty. A key that alone
// exceeds the limit loses its pair, while b and z around it are still written.
TEST_F(GameSpyHostTest, PairTextIsAtMost1023Characters) {
    GameSpyHost& service = make("gamespy");
    char out[c_queryReportBufferSize] = {};
    const ReportTable::Map wide = {{{0, "k"}, std::string(2000, 'v')}};
    service.writeKeyValues(wide, out, sizeof(out));
    EXPECT_EQ(out, "\\k\\" + std::string(GameSpyHost::c_maxPairLength - 3, 'v'));
    out[0] = '\0';
    service.writeKeyValues(wide, out, sizeof(out));
    EXPECT_STREQ(out, "");
    const ReportTable::Map longKey = {{{0, "b"}, "1"}, {{0, std::string(1100, 'k')}, "v"}, {{0, "z"}, "2"}};
    service.writeKeyValues(longKey, out, sizeof(out));
    EXPECT_STREQ(out, "\\b\\1\\z\\2");
}

// The name decides about periodic heartbeats, and the LAN case shows that letter case does not
// matter. Steps of 30001 and 300001 ms pass the quick and the slow interval, so a heartbeat would
// be due after each of them.
TEST_F(GameSpyHostTest, HeartbeatsOnlyForTheInternetServiceAndExitingForBoth) {
    struct Case {
        const char* name;
        bool periodic;
    };
    for (const Case& c : {Case{"gamespy", true}, Case{"lan", false}, Case{"LAN", false}}) {
        SCOPED_TRACE(c.name);
        make(c.name).start();
        ASSERT_TRUE(m_service->isRunning());
        std::vector<std::string> got = heartbeats();
        g_now += 30001;
        for (const std::string& more : heartbeats()) got.push_back(more);
        g_now += 300001;
        for (const std::string& more : heartbeats()) got.push_back(more);
        const std::vector<std::string> periodic = {heartbeat(), heartbeat(), heartbeat()};
        EXPECT_EQ(got, c.periodic ? periodic : std::vector<std::string>{});
        // Queries are answered in both modes.
        EXPECT_EQ(ask("\\echo\\x").size(), 1u);
        // The clock has not moved since the last heartbeat, so the think calls of the echo query
        // added none and the master has only state messages left to read.
        m_service->stateChanged();
        const std::string port = std::to_string(queryReportGetQueryPort());
        m_service->stop();
        // A second stop must stay silent: just one exiting message is expected below.
        m_service->stop();
        EXPECT_FALSE(m_service->isRunning());
        const std::string base = "\\heartbeat\\" + port + "\\gamename\\valdrun2740";
        EXPECT_EQ(m_master.collect([] {}, 1),
                  (std::vector<std::string>{base + "\\statechanged\\1", base + "\\statechanged\\2"}));
        m_service.reset();
    }
}

TEST_F(GameSpyHostTest, DestroyingARunningServiceSendsTheExitingHeartbeat) {
    make("lan").start();
    // Built before the reset, because the port in it can no longer be asked for afterwards.
    const std::string expected = heartbeat("\\statechanged\\2");
    m_service.reset();
    EXPECT_FALSE(queryReportIsOpen());
    EXPECT_EQ(m_master.collect([] {}, 1), std::vector<std::string>{expected});
}

// Goes through the calls before a start and again after a stop. Report calls must leave the buffer
// alone and not even ask the reporter for a refill.
TEST_F(GameSpyHostTest, StoppedServiceDoesNothing) {
    GameSpyHost& service = make("gamespy");
    EXPECT_FALSE(service.isRunning());
    EXPECT_EQ(service.getName(), "gamespy");
    char out[c_queryReportBufferSize] = {};
    service.reportBasic(out, sizeof(out));
    service.reportInfo(out, sizeof(out));
    service.reportPlayers(out, sizeof(out));
    service.reportRules(out, sizeof(out));
    EXPECT_STREQ(out, "");
    for (int count : m_reporter.refills) EXPECT_EQ(count, 0);
    service.think();
    service.stateChanged();
    service.stop();
    EXPECT_FALSE(queryReportIsOpen());
    EXPECT_TRUE(m_master.collect([] {}, 1).empty());

    // Started, a second start keeps the same socket; stopped, it answers no more.
    service.start();
    // Kept in a variable because the last part sends to this port after the stop, when the
    // reported port is 0.
    const int32_t port = queryReportGetQueryPort();
    service.start();
    EXPECT_EQ(queryReportGetQueryPort(), port);
    EXPECT_EQ(ask("\\echo\\a"), std::vector<std::string>{"\\echoresponse\\a\\final\\\\queryid\\2.1"});
    service.stop();
    service.reportBasic(out, sizeof(out));
    EXPECT_STREQ(out, "");
    sendTo(m_browser, port, "\\echo\\b");
    EXPECT_TRUE(m_browser.collect([&] { service.think(); }, 3).empty());
}

TEST_F(GameSpyHostTest, StartFailurePrintsAndStaysStopped) {
    // Not an address of this machine: nothing binds.
    GameSpyHost& service = make("gamespy", "192.0.2.1");
    service.start();
    EXPECT_FALSE(service.isRunning());
    EXPECT_FALSE(queryReportIsOpen());
    // Guards the next check, since taking the last element of an empty list is undefined.
    ASSERT_FALSE(kesk::orn2::io::mainConsole.getOutputLines().empty());
    EXPECT_EQ(kesk::orn2::io::mainConsole.getOutputLines().back(), "The GameSpy QR SDK failed to initialize.");
    char out[c_queryReportBufferSize] = {};
    service.reportRules(out, sizeof(out));
    EXPECT_STREQ(out, "");
    EXPECT_EQ(m_reporter.refills[RCRules], 0);
}

// The key is set before the service is built and started, and each key gets a new service. The
// weight of 10 is that of the record's first query, and 4 challenge bytes encode to 8 characters.
TEST_F(GameSpyHostTest, ValidationUsesTheConfiguredSecretKey) {
    struct Case {
        const char* key;
        const char* expected;
    };
    for (const Case& c : {Case{"", "hdJR7gAA"}, Case{"Tq8dLx", "EA6IrgAA"}}) {
        SCOPED_TRACE(c.key);
        setGameSpySecretKey(c.key);
        make("gamespy").start();
        EXPECT_EQ(ask("\\secure\\abcd"),
                  std::vector<std::string>{std::string("\\validate\\") + c.expected +
                                           "\\weight\\10\\final\\\\queryid\\2.1"});
        m_service.reset();
    }
}

// Starting a name that was not added opens nothing. Here the host owns the service, so the query
// is answered through the host's think call and the fixture's own service stays null.
TEST_F(GameSpyHostTest, HostStartsTheServiceByName) {
    const uint16_t port = vdtest::freeLoopbackUdpPort();
    ASSERT_TRUE(m_host->addService("lan", "127.0.0.1", port));
    m_host->startService("gamespy");
    EXPECT_FALSE(queryReportIsOpen());
    m_host->startService("lan");
    ASSERT_TRUE(m_host->getServices().back().service->isRunning());
    sendTo(m_browser, queryReportGetQueryPort(), "\\basic\\");
    EXPECT_EQ(m_browser.collect([this] { m_host->think(); }, 30, answerClosed),
              std::vector<std::string>{c_basic + "\\final\\\\queryid\\2.1"});
    m_host->stopService("");
    EXPECT_FALSE(queryReportIsOpen());
}

}  // namespace
}  // namespace gamespyhosttest
