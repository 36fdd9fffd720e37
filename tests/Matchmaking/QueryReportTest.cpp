/*
 * Exercises the query and report protocol through its free functions, with loopback sockets as
 * browsers and master and a clock that moves only when a test moves it. All calls act on one
 * shared record, so a test opens it, sends queries, lets a process call read them and collects the
 * replies, and the teardown closes it. Category texts come from callbacks that hand out prepared
 * chunks. Time drives both the heartbeats and the decay of the flood weights, which makes every
 * expected weight and query id a matter of arithmetic. The last tests call the enciphering,
 * encoding and key search directly, without a socket.
 */
#include "Matchmaking/QueryReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/NetTestClient.h"
#include "support/UdpPeer.h"

namespace queryreporttest {
namespace {

using namespace kesk::matchmaking::gamespy;

using vdtest::UdpPeer;

// What arrives while the protocol answers, until the closing or refusing datagram.
std::vector<std::string> answers(const UdpPeer& peer) {
    // The process call without heartbeats is used, so waiting for an answer puts nothing into the
    // master's socket. A refusal is compared as a whole because it carries neither a closing key
    // nor a query id.
    return peer.collect(queryReportProcessNoHeartbeat, 30, [](const std::vector<std::string>& got) {
        return !got.empty() && (got.back().find("\\final\\") != std::string::npos || got.back() == "\\f\\");
    });
}
// Whatever is waiting now.
std::vector<std::string> drain(const UdpPeer& peer) { return peer.collect([] {}, 1); }

// Sends to a port as the protocol reports it.
void sendTo(const UdpPeer& peer, int32_t port, const std::string& text) {
    peer.sendTo(static_cast<uint16_t>(port), text);
}

// The clock hook is a plain function without state, so tests step the time through this variable.
uint32_t g_now = 0;
uint32_t fakeNow() { return g_now; }

// One category's answer: the chunks in turn, then one empty call that ends the round.
struct Category {
    std::vector<std::string> chunks;
    // The chunk to hand out next; the round-ending call sets it back to 0, so the same category
    // can be asked again.
    size_t next = 0;
    int calls = 0;
};

// The user pointer is the fixture's array of four categories. On the round-ending call nothing is
// written, so the protocol sees an empty answer only if it passes in an emptied buffer. A chunk
// longer than the buffer would be cut to its size less one.
void answer(void* user, int which, char* out, int32_t size) {
    Category& category = static_cast<Category*>(user)[which];
    ++category.calls;
    if (category.next < category.chunks.size())
        std::snprintf(out, static_cast<size_t>(size), "%s", category.chunks[category.next++].c_str());
    else
        category.next = 0;
}
// The numbers 0 to 3 must match the order in which the setup fills the categories, and each
// callback must stand in its own place in the init call.
void answerBasic(char* out, int32_t size, void* user) { answer(user, 0, out, size); }
void answerInfo(char* out, int32_t size, void* user) { answer(user, 1, out, size); }
void answerRules(char* out, int32_t size, void* user) { answer(user, 2, out, size); }
void answerPlayers(char* out, int32_t size, void* user) { answer(user, 3, out, size); }

const char* const c_key = "Tq8dLx";
const std::string c_basic = "\\gamename\\valdrun2740\\gamever\\v1.6";
const std::string c_info = "\\hostname\\Alpha\\numplayers\\2";
const std::string c_rules = "\\timelimit\\30";
const std::string c_players = "\\player_0\\Ranger";

class QueryReportTest : public ::testing::Test {
protected:
    // Clock and master address are set before a test opens the record, so its first heartbeat
    // already uses both.
    void SetUp() override {
        g_now = 5000000;
        setQueryReportClock(fakeNow);
        setQueryReportMasterHost("127.0.0.1", m_master.port());
        m_categories[0].chunks = {c_basic};
        m_categories[1].chunks = {c_info};
        m_categories[2].chunks = {c_rules};
        m_categories[3].chunks = {c_players};
    }
    // Closed first: the record holds a pointer to this fixture's categories, which must not
    // outlive them. The clock and the master address are then cleared for other tests.
    void TearDown() override {
        queryReportShutdown();
        setQueryReportClock(nullptr);
        setQueryReportMasterHost("");
    }
    // Returns 0 when a port was bound and 2 when none could be. A negative port means pick a free
    // one, while 0 is passed on as it stands, because one test relies on that.
    int32_t start(const char* address = "127.0.0.1", int32_t port = -1) {
        if (port < 0) port = vdtest::freeLoopbackUdpPort();
        return queryReportInit(address, port, "valdrun2740", c_key, answerBasic, answerInfo, answerRules,
                               answerPlayers, m_categories);
    }
    std::vector<std::string> ask(const std::string& query) {
        sendTo(m_browser, queryReportGetQueryPort(), query);
        return answers(m_browser);
    }
    // With the clock standing still nothing decays: 251 queries from three senders (one alone is cut off at 100)
    // bring the socket's weight from 0 to 2510. False when the other loopback addresses cannot be bound.
    bool flood() {
        // The senders take turns, giving 84, 84 and 83 queries, all below the point where one
        // sender is cut off. At 10 a query, 251 queries make 2510.
        const UdpPeer second("127.0.0.2");
        const UdpPeer third("127.0.0.3");
        if (!second.ok() || !third.ok()) return false;
        const UdpPeer* senders[] = {&m_browser, &second, &third};
        for (int i = 0; i < 251; ++i) {
            const UdpPeer& sender = *senders[i % 3];
            sendTo(sender, queryReportGetQueryPort(), "\\echo\\q");
            const std::vector<std::string> got = answers(sender);
            EXPECT_EQ(got.size(), 1u) << "query " << i;
            if (got.size() != 1 || got[0].rfind("\\echoresponse\\q\\final\\", 0) != 0) {
                ADD_FAILURE() << "query " << i << " not answered";
                // Still true after a failure, because false tells the caller to skip the test, and
                // an unanswered query must not be hidden that way.
                return true;
            }
        }
        return true;
    }

    UdpPeer m_browser;
    UdpPeer m_master;
    Category m_categories[4];
};

// An empty expected list means that no datagram at all may come back, which differs from an answer
// holding just the closing key.
struct QueryCase {
    const char* name;
    std::string query;
    std::vector<std::string> expected;
};

// The answer's order is echo, basic, info, rules, players and then the validation, whatever the
// order in the query. An echo above 50 characters is left out but the answer still closes, whereas
// a challenge above 128 silences the answer, even for a category asked beside it. In the long
// datagram 244 filler characters and 6 of the key leave 5 of the 255 for the value.
TEST_F(QueryReportTest, AnswersEachQueryAsItsKeysAsk) {
    const std::string all = c_basic + c_info + c_rules + c_players;
    const std::string x50(50, 'x');
    const std::string x128(128, 'x');
    const QueryCase cases[] = {
        {"basic", "\\basic\\", {c_basic + "\\final\\\\queryid\\2.1"}},
        {"echo", "\\echo\\abc", {"\\echoresponse\\abc\\final\\\\queryid\\2.1"}},
        {"echo of 50", "\\echo\\" + x50, {"\\echoresponse\\" + x50 + "\\final\\\\queryid\\2.1"}},
        {"echo of 51", "\\echo\\" + x50 + "y", {"\\final\\\\queryid\\2.1"}},
        {"fixed order", "\\players\\\\basic\\", {c_basic + c_players + "\\final\\\\queryid\\2.1"}},
        {"status", "\\status\\", {all + "\\final\\\\queryid\\2.1"}},
        {"echo then status", "\\status\\\\echo\\hi", {"\\echoresponse\\hi" + all + "\\final\\\\queryid\\2.1"}},
        {"status ends the search", "\\status\\\\secure\\abcd", {all + "\\final\\\\queryid\\2.1"}},
        {"four keys end the search", "\\basic\\\\info\\\\rules\\\\players\\\\secure\\abcd",
         {all + "\\final\\\\queryid\\2.1"}},
        {"challenge", "\\secure\\abcd", {"\\validate\\EA6IrgAA\\weight\\10\\final\\\\queryid\\2.1"}},
        {"category and challenge", "\\secure\\ABCDEF\\rules\\",
         {c_rules + "\\validate\\mIaugX6a\\weight\\10\\final\\\\queryid\\2.1"}},
        {"challenge of 128", "\\secure\\" + x128,
         {"\\validate\\lBRG2mGDxdXT7SPFQMWjd4AUHSQS/nwRwtwO6MmA6mWU6DOV0Zfr0m9LsajHqbuPUWh5byzdik9mZLddpH2w1KDuF96R31Hl"
          "AIHmVzzURtZ8ww890YaGUbMgGcQ69C8DDNAo8DX1jZZn4VCU701JSq97MymwAa9MLx0AMWrkOz8A\\weight\\10\\final\\\\queryid\\2.1"}},
        {"challenge of 129", "\\basic\\\\secure\\" + x128 + "y", {}},
        {"queryid", "\\basic\\\\queryid\\7", {}},
        {"handler prefix", ";\\basic\\", {}},
        {"unknown key", "\\nothing\\", {"\\final\\\\queryid\\2.1"}},
        // Only 255 bytes are read: the echo's value is cut after "abcde".
        {"long datagram", std::string(244, 'x') + "\\echo\\abcdefghij", {"\\echoresponse\\abcde\\final\\\\queryid\\2.1"}},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(start(), 0);
        std::vector<std::string> got;
        if (c.expected.empty()) {
            // With silence expected there is no closing datagram to stop at, so a fixed five
            // rounds are run instead.
            sendTo(m_browser, queryReportGetQueryPort(), c.query);
            got = m_browser.collect(queryReportProcessNoHeartbeat, 5);
        } else {
            got = ask(c.query);
        }
        EXPECT_EQ(got, c.expected);
        // Closing the record restarts the query id, so every case can expect 2.1.
        queryReportShutdown();
    }
}

TEST_F(QueryReportTest, QueryIdCountsEveryQueryAnsweredOrRefused) {
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(ask("\\echo\\a"), std::vector<std::string>{"\\echoresponse\\a\\final\\\\queryid\\2.1"});
    // The first answer had number 2. These two datagrams get no answer and together move the count
    // by one, so the next query is number 4.
    sendTo(m_browser, queryReportGetQueryPort(), ";x");
    sendTo(m_browser, queryReportGetQueryPort(), "\\queryid\\1");
    EXPECT_EQ(ask("\\echo\\b"), std::vector<std::string>{"\\echoresponse\\b\\final\\\\queryid\\4.1"});
    EXPECT_EQ(queryReportGetQueryId(), 4);
}

// Concatenated bodies without the query id suffixes, checking the numbering and that only the last is final.
std::string joinNumbered(const std::vector<std::string>& datagrams, int32_t queryId) {
    std::string joined;
    for (size_t i = 0; i < datagrams.size(); ++i) {
        const std::string suffix = "\\queryid\\" + std::to_string(queryId) + "." + std::to_string(i + 1);
        const std::string& d = datagrams[i];
        EXPECT_GE(d.size(), suffix.size());
        // Without this skip the subtraction below would wrap around for a short datagram and the
        // cut would throw.
        if (d.size() < suffix.size()) continue;
        EXPECT_EQ(d.substr(d.size() - suffix.size()), suffix) << "datagram " << i;
        // The length limit applies to the text without the query id suffix. A pair contributes two
        // backslashes, as does the closing key, so an odd count would mean that a pair was torn
        // apart.
        const std::string body = d.substr(0, d.size() - suffix.size());
        EXPECT_LE(body.size(), c_queryReportFlushLength) << "datagram " << i;
        // Every datagram holds whole pairs.
        EXPECT_EQ(std::count(body.begin(), body.end(), '\\') % 2, 0) << "datagram " << i;
        EXPECT_EQ(body.find("\\final\\") != std::string::npos, i + 1 == datagrams.size()) << "datagram " << i;
        joined += body;
    }
    return joined;
}

// With a one-letter prefix a pair is 6 characters plus the value. At a value length of 20 that is
// 26, so 40 pairs make 1040 characters and 53 make 1378.
std::string pairs(const std::string& prefix, int count, size_t valueLength) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        char key[32];
        std::snprintf(key, sizeof(key), "\\%s%03d\\", prefix.c_str(), i);
        text += key + std::string(valueLength, static_cast<char>('a' + i % 26));
    }
    return text;
}

TEST_F(QueryReportTest, LongRepliesGoOutInNumberedDatagramsOfWholePairs) {
    struct LongCase {
        const char* name;
        std::vector<std::string> rules;
        size_t datagrams;
        std::string kept;  // what of the rules reaches the browser
    };
    const std::string chunk1 = pairs("a", 40, 20);  // 1000 characters
    const std::string chunk2 = pairs("b", 40, 20);
    const std::string chunk3 = pairs("c", 20, 20);
    const std::string wide = pairs("w", 1, 1390);   // 1396 characters, more than one datagram holds
    const std::string many = pairs("m", 53, 20);    // 1378 characters, cut before a key
    // The first case needs three datagrams because neither the first two chunks, 2080 characters,
    // nor the last two, 1560, fit together. In the second a single chunk is split before a key. In
    // the third the pair itself cannot fit, so it is dropped and the answer still closes with the
    // small pair.
    const LongCase cases[] = {
        {"chunks", {chunk1, chunk2, chunk3}, 3, chunk1 + chunk2 + chunk3},
        {"one chunk too wide", {many}, 2, many},
        {"one pair too wide", {"\\small\\1", wide}, 1, "\\small\\1"},
    };
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_categories[2].chunks = c.rules;
        ASSERT_EQ(start(), 0);
        const std::vector<std::string> got = ask("\\rules\\");
        EXPECT_EQ(got.size(), c.datagrams);
        EXPECT_EQ(joinNumbered(got, 2), c.kept + "\\final\\");
        queryReportShutdown();
    }
}

// The second chunk does not fit beside the first, so the first has already gone out when the
// challenge is found too long. The second is then discarded, and the browser gets one datagram
// without a closing key.
TEST_F(QueryReportTest, TooLongChallengeSendsOnlyWhatWasAlreadyFlushed) {
    const std::string chunk1 = pairs("a", 40, 20);
    m_categories[2].chunks = {chunk1, pairs("b", 40, 20)};
    ASSERT_EQ(start(), 0);
    sendTo(m_browser, queryReportGetQueryPort(), "\\rules\\\\secure\\" + std::string(129, 'z'));
    EXPECT_EQ(m_browser.collect(queryReportProcessNoHeartbeat, 5),
              std::vector<std::string>{chunk1 + "\\queryid\\2.1"});
}

// Refusals add no weight but do use up query ids. The 251 queries took 2 to 252 and the two
// refusals 253 and 254, so the last answer is 255. Its weight is 2510 less 240 for the time
// passed, plus 10 for the query itself.
TEST_F(QueryReportTest, FloodedSocketAnswersOnlyWithRefusal) {
    ASSERT_EQ(start(), 0);
    if (!flood()) GTEST_SKIP() << "cannot bind 127.0.0.2 and 127.0.0.3";
    EXPECT_EQ(queryReportGetWeight(), 2510u);
    EXPECT_EQ(ask("\\echo\\q"), std::vector<std::string>{"\\f\\"});
    EXPECT_EQ(ask("\\secure\\abcd"), std::vector<std::string>{"\\f\\"});
    // A tenth of a second takes 240 off.
    g_now += 100;
    EXPECT_EQ(ask("\\secure\\abcd"),
              std::vector<std::string>{"\\validate\\EA6IrgAA\\weight\\2280\\final\\\\queryid\\255.1"});
}

// One sender over its share is refused alone; the socket's own weight stays low and everyone else is answered.
TEST_F(QueryReportTest, OneBusySenderIsRefusedWithoutFloodingTheOthers) {
    ASSERT_EQ(start(), 0);
    UdpPeer busy("127.0.0.2");
    if (!busy.ok()) GTEST_SKIP() << "cannot bind 127.0.0.2";
    int refused = 0;
    for (int i = 0; i < 300; ++i) {
        sendTo(busy, queryReportGetQueryPort(), "\\echo\\q");
        const std::vector<std::string> got = answers(busy);
        ASSERT_EQ(got.size(), 1u) << "query " << i;
        if (got[0] == "\\f\\") ++refused;
        // 200 a second, where about 15 go on being answered.
        g_now += 5;
    }
    EXPECT_GT(refused, 0);
    EXPECT_LT(queryReportGetWeight(), c_queryReportFloodWeight);
    const std::vector<std::string> other = ask("\\echo\\other");
    ASSERT_EQ(other.size(), 1u);
    // Only the beginning is compared, so the test does not depend on the query id reached by then.
    EXPECT_EQ(other[0].rfind("\\echoresponse\\other\\final\\", 0), 0u) << other[0];
}

// Four senders that keep flooding are held to their own share, and their answers together stay far below the
// socket's limit: once their first bursts have drained, within a second, a fifth is answered all along.
TEST_F(QueryReportTest, FourFloodingSendersLeaveAFifthItsAnswers) {
    ASSERT_EQ(start(), 0);
    // Held by pointer so that the sockets stay open at a fixed place for the whole test; one that
    // cannot be bound skips the test.
    std::vector<std::unique_ptr<UdpPeer>> flooders;
    for (const char* address : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
        flooders.push_back(std::make_unique<UdpPeer>(address));
        if (!flooders.back()->ok()) GTEST_SKIP() << "cannot bind " << address;
    }
    int refused = 0;
    // Each of them 200 queries a second, for three seconds.
    for (int round = 0; round < 600; ++round) {
        for (const auto& flooder : flooders) {
            sendTo(*flooder, queryReportGetQueryPort(), "\\echo\\q");
            const std::vector<std::string> got = answers(*flooder);
            ASSERT_EQ(got.size(), 1u) << "round " << round;
            refused += got[0] == "\\f\\";
        }
        g_now += 5;
        // From round 200, one second in, the fifth sender asks every 50 rounds, which makes eight
        // checks up to round 550.
        if (round >= 200 && round % 50 == 0) {
            const std::vector<std::string> other = ask("\\echo\\fifth");
            ASSERT_EQ(other.size(), 1u);
            EXPECT_EQ(other[0].rfind("\\echoresponse\\fifth\\final\\", 0), 0u) << "round " << round << ": "
                                                                             << other[0];
        }
    }
    // The four send 2400 queries in all, so more than 1200 must have been refused.
    EXPECT_GT(refused, 4 * 600 / 2) << "the flooders' own guard refuses most of their queries";
    EXPECT_LT(queryReportGetWeight(), c_queryReportFloodWeight);
}

// Another server's reply never gets an answer, not even the refusal: two flooded servers would echo for ever.
TEST_F(QueryReportTest, RepliesOfOtherServersGetNoRefusalEither) {
    ASSERT_EQ(start(), 0);
    if (!flood()) GTEST_SKIP() << "cannot bind 127.0.0.2 and 127.0.0.3";
    EXPECT_EQ(ask("\\echo\\q"), std::vector<std::string>{"\\f\\"});
    sendTo(m_browser, queryReportGetQueryPort(), "\\f\\\\queryid\\9.1");
    EXPECT_TRUE(m_browser.collect(queryReportProcessNoHeartbeat, 3).empty());
}

// The decay's product of a long idle time and the rate must not wrap back into a small number.
TEST_F(QueryReportTest, FloodWeightDecaysFullyAfterALongIdleTime) {
    ASSERT_EQ(start(), 0);
    if (!flood()) GTEST_SKIP() << "cannot bind 127.0.0.2 and 127.0.0.3";
    // The start value matters: from 2510, a decay of nearly nothing would leave the next query
    // refused. The expected 10 means that the old weight went down to 0 and only the new query
    // counts.
    ASSERT_EQ(queryReportGetWeight(), 2510u);
    // 1,789,570 ms x 2,400 wraps 32 bits to 704: in 32 bits almost nothing would have decayed after half an hour.
    g_now += 1789570u;
    EXPECT_EQ(ask("\\secure\\abcd"),
              std::vector<std::string>{"\\validate\\EA6IrgAA\\weight\\10\\final\\\\queryid\\253.1"});
}

TEST_F(QueryReportTest, HeartbeatsQuickAfterStartThenEveryFiveMinutes) {
    ASSERT_EQ(start(), 0);
    const std::string heartbeat =
        "\\heartbeat\\" + std::to_string(queryReportGetQueryPort()) + "\\gamename\\valdrun2740";
    // Two rounds but one heartbeat: the first process call sends at once, and a second at the same
    // time sends nothing.
    EXPECT_EQ(m_master.collect(queryReportProcess, 2), std::vector<std::string>{heartbeat});
    // Ten quick ones, 30 s apart.
    for (int quick = 0; quick < 10; ++quick) {
        // The interval must be exceeded, not just reached: nothing goes out at 30000 ms, and one
        // more millisecond releases the heartbeat.
        g_now += 30000;
        EXPECT_TRUE(m_master.collect(queryReportProcess, 1).empty()) << "quick " << quick;
        g_now += 1;
        EXPECT_EQ(m_master.collect(queryReportProcess, 1), std::vector<std::string>{heartbeat}) << "quick " << quick;
    }
    // After ten quick heartbeats the short interval no longer counts.
    g_now += 30001;
    EXPECT_TRUE(m_master.collect(queryReportProcess, 1).empty());
    // Brings the time since the last heartbeat to exactly 300000 ms, which is still not enough;
    // the next millisecond is.
    g_now += 300000 - 30001;
    EXPECT_TRUE(m_master.collect(queryReportProcess, 1).empty());
    g_now += 1;
    EXPECT_EQ(m_master.collect(queryReportProcess, 1), std::vector<std::string>{heartbeat});
    // A clock that went back sends at once.
    g_now -= 10;
    EXPECT_EQ(m_master.collect(queryReportProcess, 1), std::vector<std::string>{heartbeat});
}

// The query arrives after a single heartbeat, with quick ones still to come. From then on 30001 ms
// pass in silence, and the next heartbeat is due 300001 ms after the first.
TEST_F(QueryReportTest, FirstQueryEndsQuickHeartbeats) {
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(m_master.collect(queryReportProcess, 1).size(), 1u);
    EXPECT_EQ(ask("\\echo\\a").size(), 1u);
    g_now += 30001;
    EXPECT_TRUE(m_master.collect(queryReportProcess, 1).empty());
    g_now += 300000 - 30001 + 1;
    EXPECT_EQ(m_master.collect(queryReportProcess, 1).size(), 1u);
}

TEST_F(QueryReportTest, StateHeartbeatsCarryTheirValue) {
    ASSERT_EQ(start(), 0);
    const std::string heartbeat =
        "\\heartbeat\\" + std::to_string(queryReportGetQueryPort()) + "\\gamename\\valdrun2740";
    queryReportSendStateChanged();
    queryReportSendExiting();
    EXPECT_EQ(drain(m_master),
              (std::vector<std::string>{heartbeat + "\\statechanged\\1", heartbeat + "\\statechanged\\2"}));
    // Answering alone never sends heartbeats.
    g_now += 400000;
    // At 400000 ms both intervals have passed, so a heartbeat is due and is held back only by the
    // choice of process call.
    EXPECT_TRUE(m_master.collect(queryReportProcessNoHeartbeat, 2).empty());
    // Closed: nothing more.
    queryReportShutdown();
    queryReportSendExiting();
    // The overdue heartbeat would go out here if the record were still open.
    queryReportProcess();
    EXPECT_TRUE(drain(m_master).empty());
}

TEST_F(QueryReportTest, NoMasterHostDropsHeartbeatsButAnswers) {
    // Cleared before the start, so the record never has a master to send to. Queries do not depend
    // on one.
    setQueryReportMasterHost("");
    ASSERT_EQ(start(), 0);
    queryReportProcess();
    queryReportSendStateChanged();
    EXPECT_TRUE(drain(m_master).empty());
    EXPECT_EQ(ask("\\echo\\a"), std::vector<std::string>{"\\echoresponse\\a\\final\\\\queryid\\2.1"});
}

// The first port tried is held by the other socket, so the bound one must lie above it and within
// the number of tries. In the second part port 0 leaves the choice to the system, and the reported
// port must be the real one, or the query would not arrive.
TEST_F(QueryReportTest, BindsTheFirstFreePortOfTheRange) {
    UdpPeer busy;  // holds 127.0.0.1 on its port
    const int32_t base = busy.port();
    ASSERT_EQ(start("", base), 0);
    EXPECT_GT(queryReportGetQueryPort(), base);
    EXPECT_LT(queryReportGetQueryPort(), base + c_queryReportPortTries);
    EXPECT_EQ(ask("\\echo\\a").size(), 1u);
    queryReportShutdown();

    ASSERT_EQ(start("127.0.0.1", 0), 0);
    EXPECT_NE(queryReportGetQueryPort(), 0);
    EXPECT_EQ(ask("\\echo\\a").size(), 1u);
}

// A configured loopback address keeps the socket off every other address.
TEST_F(QueryReportTest, LoopbackAddressIsBoundAsGiven) {
    ASSERT_EQ(start("127.0.0.1"), 0);
    // Binding the same port on a second loopback address works only if the record's socket is not
    // bound to all addresses.
    UdpPeer sameOtherAddress("127.0.0.2", static_cast<uint16_t>(queryReportGetQueryPort()));
    // A probe on a port of its own tells whether the second address can be bound at all, so that a
    // missing address skips the test and does not count as a failure.
    if (!UdpPeer("127.0.0.2").ok()) GTEST_SKIP() << "cannot bind 127.0.0.2";
    EXPECT_TRUE(sameOtherAddress.ok());
    EXPECT_EQ(ask("\\echo\\a").size(), 1u);
}

TEST_F(QueryReportTest, FailedBindLeavesTheRecordClosed) {
    // Not an address of this machine: no port of the range binds (nothing is sent anywhere).
    EXPECT_EQ(start("192.0.2.1"), 2);
    EXPECT_FALSE(queryReportIsOpen());
    // Counting to 65535 leaves 36 ports to try. From 70000 there is none, so the start fails like
    // any other failed bind.
    EXPECT_EQ(start("", 65500), 0);  // 65500-65535 are tried, the rest of the range does not exist
    queryReportShutdown();
    EXPECT_EQ(start("", 70000), 2);
}

TEST_F(QueryReportTest, ShutdownAndRestartReplaceTheRecord) {
    ASSERT_EQ(start(), 0);
    const int32_t first = queryReportGetQueryPort();
    EXPECT_EQ(ask("\\echo\\a").size(), 1u);
    // Started again without a shutdown in between. The first socket is still open while a free
    // port is chosen, which is why the two ports differ.
    ASSERT_EQ(start(), 0);
    const int32_t second = queryReportGetQueryPort();
    ASSERT_NE(first, second);
    // The first socket is gone; the new record counts from the start again.
    sendTo(m_browser, first, "\\echo\\old");
    // Number 2 shows both that the count began anew and that the datagram sent to the old port was
    // not read by the new record.
    EXPECT_EQ(ask("\\echo\\b"), std::vector<std::string>{"\\echoresponse\\b\\final\\\\queryid\\2.1"});
    queryReportShutdown();
    EXPECT_FALSE(queryReportIsOpen());
    EXPECT_EQ(queryReportGetQueryPort(), 0);
    // The port was stored earlier, because the closed record reports 0.
    sendTo(m_browser, second, "\\echo\\c");
    EXPECT_TRUE(m_browser.collect(queryReportProcess, 3).empty());
}

TEST(QueryReportValidation, EnciphersAndEncodesAsTheMasterExpects) {
    struct Case {
        std::string key, challenge, expected;
    };
    const Case cases[] = {
        {"Tq8dLx", "abcd", "EA6IrgAA"},
        {"Tq8dLx", "ABCDEF", "mIaugX6a"},
        {"Tq8dLx", "", ""},
        {"", "abcd", "hdJR7gAA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + "/" + c.challenge);
        // The enciphering works in place, so it gets a copy of the challenge. The enciphered bytes
        // are then encoded, 4 characters for every 3 bytes begun: 4 bytes give 8 characters and 6
        // bytes also give 8.
        std::vector<uint8_t> data(c.challenge.begin(), c.challenge.end());
        queryReportEncipher(data.data(), data.size(), c.key);
        std::string out;
        queryReportBase64(data.data(), data.size(), out);
        EXPECT_EQ(out, c.expected);
    }
}

// The last group is filled with zero bytes and encoded like any other, where common Base64 would
// put equals signs. M therefore gives TQAA instead of TQ==, and the length is always a multiple of
// four. The bytes above 127 check that they are read as unsigned.
TEST(QueryReportValidation, Base64FillsTheLastGroupWithZeros) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"M", "TQAA"}, {"Ma", "TWEA"}, {"Man", "TWFu"}, {"\xff\xfe\xfd\xfc", "//79/AAA"}};
    for (const auto& [in, expected] : cases) {
        std::string out;
        queryReportBase64(reinterpret_cast<const uint8_t*>(in.data()), in.size(), out);
        EXPECT_EQ(out, expected) << in;
    }
}

// A key counts only between two backslashes. That is why echo is not found in echoresponse, nor
// without the backslash before it or the one after it. A key directly followed by another
// backslash is found with an empty value.
TEST(QueryReportKeys, FindsTheValueUpToTheNextBackslash) {
    struct Case {
        const char* text;
        const char* key;
        bool found;
        const char* value;
    };
    const Case cases[] = {
        {"\\echo\\abc", "echo", true, "abc"},
        {"\\basic\\\\info\\", "basic", true, ""},
        {"\\info\\x\\echo\\y\\z", "echo", true, "y"},
        {"\\echoresponse\\abc", "echo", false, ""},
        {"echo\\abc", "echo", false, ""},
        {"\\echo", "echo", false, ""},
    };
    for (const Case& c : cases) {
        std::string_view value;
        EXPECT_EQ(queryReportFindKey(c.text, c.key, value), c.found) << c.text;
        // The value is looked at only after a find, so the test fixes nothing about what a failed
        // search leaves in it.
        if (c.found) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

}  // namespace
}  // namespace queryreporttest
