/*
 * Runs a real host with its "ase" service on loopback UDP ports and checks the datagrams that come
 * back. A test client sends a query to the query port, a think lets the service read it, the
 * service asks the Game callbacks to refill the report table, and the reply is built from that
 * table. The expected bytes are put together here independently of the service. Master servers,
 * game name, verification table and next heartbeat time belong to the process and not to a host,
 * so tear-down resets the first two and the heartbeat tests work around the last.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Engine/Core/LittleEndian.h"
#include "Matchmaking/ASEHost.h"
#include "Matchmaking/ASEProtocol.h"
#include "Matchmaking/Matchmaking.h"
#include "support/FakeClock.h"
#include "support/NetTestClient.h"
#include "support/UdpPeer.h"

namespace asehosttest {
namespace {

using namespace kesk::matchmaking;
using namespace kesk::matchmaking::ase;

// Reads four bytes without a range check, so the caller must make sure that the text reaches at
// least to at + 4.
uint32_t le32(const std::string& bytes, size_t at) { return kesk::orn2::loadLE32(bytes.data() + at); }

// A text field as the service writes it: length byte (characters + 1), then the characters.
std::string field(const std::string& text) { return std::string(1, char(text.size() + 1)) + text; }

using Peer = vdtest::UdpPeer;
using Datagram = vdtest::UdpDatagram;

// The probe is a temporary that is gone at the end of the statement, so asking does not itself
// keep the port taken.
bool portFreeOnLoopback(uint16_t port) { return Peer("127.0.0.1", port).ok(); }

// The game side: what each refill puts into the host's table, and how often each category was refilled.
struct Game {
    // The host takes the address of this object when it is built, so the pointer back to the host
    // can be filled in just afterwards. It must be renewed with every new host, because fill
    // writes through it.
    HostMatchmaking* host = nullptr;
    std::map<std::string, std::string> info;
    std::map<std::string, std::string> rules;
    std::vector<std::map<std::string, std::string>> players;
    std::array<int, c_reportCategoryCount> refills{};

    // Counts the call first, then copies the values of that category into the table. Setting a key
    // replaces its value, but a key that has gone from these maps stays in the table, so a test
    // that removes rules needs a new host.
    static void fill(void* context, ReportCategory category) {
        Game& game = *static_cast<Game*>(context);
        ++game.refills[category];
        ReportTable& table = game.host->getReportTable();
        if (category == RCInfo)
            for (const auto& [key, value] : game.info) table.set(RCInfo, key, value);
        if (category == RCRules)
            for (const auto& [key, value] : game.rules) table.set(RCRules, key, value);
        if (category == RCPlayers)
            for (size_t i = 0; i < game.players.size(); ++i)
                for (const auto& [key, value] : game.players[i]) table.set(RCPlayers, int32_t(i), key, value);
        if (category == RCBasic) table.set(RCBasic, "gamename", "vd2740");
        if (category == RCTeams) table.set(RCTeams, 0, "team_t", "Axis");
    }
    // The host accepts plain function pointers, so every category has its own static function that
    // adds the category and passes on the context.
    static void basic(void* c, int32_t) { fill(c, RCBasic); }
    static void infoCb(void* c, int32_t) { fill(c, RCInfo); }
    static void playersCb(void* c, int32_t) { fill(c, RCPlayers); }
    static void teams(void* c, int32_t) { fill(c, RCTeams); }
    static void rulesCb(void* c, int32_t) { fill(c, RCRules); }
};

// These keys follow the game's own rules in the reply, in this order, and are sent even when the
// game has no value for them.
const char* const c_infoRuleKeys[] = {"averageFPS", "dedicated", "reservedslots", "roundTime", "roundTimeRemain",
                                      "status",     "tickets1",  "tickets2",      "mapId",     "gameId"};

// The whole status reply for the game's values, written from the reply format.
std::string expectedReply(const Game& game, int32_t gamePort, const std::string& gameName = "vd2740") {
    auto info = [&](const std::string& key) {
        const auto it = game.info.find(key);
        return it == game.info.end() ? std::string() : it->second;
    };
    // The length byte holds the number of characters plus one and cannot exceed 255, so 254
    // characters is the most a field can carry.
    auto cut = [](const std::string& text) { return field(text.substr(0, 254)); };
    std::string reply = "EYE1" + field(gameName) + field(std::to_string(gamePort));
    for (const char* key : {"hostname", "gametype", "mapname", "version"}) reply += cut(info(key));
    // Nothing but the exact text "1" sets the password flag; "yes" and "11" count as no password.
    reply += field(info("password") == "1" ? "1" : "0");
    // Numbers are read by atoi and written anew, so " 4x" becomes "4" and an empty text becomes
    // "0".
    reply += field(std::to_string(std::atoi(info("numplayers").c_str())));
    reply += field(std::to_string(std::atoi(info("maxplayers").c_str())));
    for (const auto& [key, value] : game.rules) reply += cut(key) + cut(value);
    for (const char* key : c_infoRuleKeys) reply += cut(key) + cut(info(key));
    // A length byte of 1 in the place of a rule name ends the list. An empty rule name would look
    // the same.
    reply += '\1';
    const int count = std::atoi(info("numplayers").c_str());
    // The number of records follows numplayers and not the list of players. Beyond the end of the
    // list the fields are built from empty values, which makes the score read " (/)".
    for (int i = 0; i < count; ++i) {
        auto value = [&](const char* key) {
            if (size_t(i) >= game.players.size()) return std::string();
            const auto it = game.players[i].find(key);
            return it == game.players[i].end() ? std::string() : it->second;
        };
        // The flag byte 27 is 1 + 2 + 8 + 16, so bits 0, 1, 3 and 4 are set, and each stands for
        // one of the four fields that follow. Bits 2 and 5 are clear and their fields are left
        // out.
        reply += char(27) + cut(value("playername")) + cut(value("team")) +
                 cut(value("score") + " (" + value("kills") + "/" + value("deaths") + ")") + cut(value("ping"));
    }
    return reply;
}

// A status reply read back field by field; `ok` only when every byte belongs to a record.
struct ParsedReply {
    bool ok = false;
    std::vector<std::string> head;  // game name, port, seven status fields
    std::vector<std::pair<std::string, std::string>> rules;
    std::vector<std::vector<std::string>> players;
};

// Any early return leaves ok false, together with what was read so far. The order of the loops is
// the order of the format: nine head fields, rule pairs up to the end byte, then players until the
// bytes run out.
ParsedReply parseReply(const std::string& reply) {
    ParsedReply parsed;
    size_t at = 4;
    auto readField = [&](std::string& out) {
        // A length byte of 0 is refused, as subtracting one from it would give a huge length. The
        // cast matters because char may be signed, and lengths above 127 would turn negative.
        if (at >= reply.size() || uint8_t(reply[at]) == 0) return false;
        const size_t n = uint8_t(reply[at]) - 1u;
        if (at + 1 + n > reply.size()) return false;
        out = reply.substr(at + 1, n);
        at += 1 + n;
        return true;
    };
    if (reply.compare(0, 4, "EYE1") != 0) return parsed;
    for (int i = 0; i < 9; ++i) {
        std::string text;
        if (!readField(text)) return parsed;
        parsed.head.push_back(text);
    }
    for (;;) {
        if (at >= reply.size()) return parsed;
        // The end byte has to be tested before a rule is read, since readField would accept it as
        // an empty name.
        if (reply[at] == '\1') {
            ++at;
            break;
        }
        std::pair<std::string, std::string> rule;
        if (!readField(rule.first) || !readField(rule.second)) return parsed;
        parsed.rules.push_back(rule);
    }
    while (at < reply.size()) {
        const uint8_t flags = uint8_t(reply[at++]);
        std::vector<std::string> player;
        // Each set bit among the lower six announces one field, so the number of fields in a
        // record depends on its flag byte.
        for (int bit = 0; bit < 6; ++bit) {
            if (!(flags & (1u << bit))) continue;
            std::string text;
            if (!readField(text)) return parsed;
            player.push_back(text);
        }
        parsed.players.push_back(player);
    }
    parsed.ok = true;
    return parsed;
}

class ASEHostTest : public ::testing::Test {
protected:
    // The query port is the game port plus a fixed offset. The set-up goes backwards: it finds a
    // free port and subtracts the offset, so that the service will bind exactly the port that was
    // found.
    void SetUp() override {
        const uint16_t free = vdtest::freeLoopbackUdpPort();
        ASSERT_GT(free, 1000);
        m_gamePort = int32_t(free) - c_aseQueryPortOffset;
        newHost();
    }

    // The old host goes first, so its socket has released the query port before a new service
    // wants it. The game port has to be set before any service is started, since the query port is
    // worked out from it.
    void newHost() {
        m_host.reset();
        m_host = std::make_unique<HostMatchmaking>(Game::basic, Game::infoCb, Game::playersCb, Game::teams,
                                                   Game::rulesCb, &m_game, "vd2740", "vd2740");
        m_game.host = m_host.get();
        m_host->setGamePort(uint32_t(m_gamePort));
    }

    // The host is stopped while its settings are still in place; then the process-wide masters and
    // name are reset so that the next test does not inherit them.
    void TearDown() override {
        m_host.reset();
        setAseMasterServers({});
        setAseGameName("vd2740");
    }

    // The host owns the service, so the returned reference is valid until the host is replaced or
    // reset. The port 4711 given here is not the one that gets bound; that one follows the game
    // port.
    IHostService& addService(const std::string& address = "127.0.0.1") {
        m_host->addService("ase", address, 4711);
        return *m_host->getServices().back().service;
    }

    uint16_t queryPort() const { return uint16_t(m_gamePort + c_aseQueryPortOffset); }

    // Lets the service think a few times until the peer has a datagram.
    std::optional<Datagram> pump(const Peer& peer, int thinks = 5) {
        // Returns the first datagram and leaves later ones waiting in the peer's socket, so a
        // second call can fetch the next. An empty result means that several thinks in a row
        // brought nothing.
        for (int i = 0; i < thinks; ++i) {
            m_host->think();
            if (auto datagram = peer.receive(20)) return datagram;
        }
        return std::nullopt;
    }

    // One think, then everything that arrives.
    std::vector<Datagram> collect(const Peer& peer) {
        // Thinks exactly once, so the result shows what one frame sends. The loop ends at the
        // first wait that brings nothing.
        m_host->think();
        std::vector<Datagram> all;
        while (auto datagram = peer.receive(50)) all.push_back(*datagram);
        return all;
    }

    // Five of the info keys have no value here, so replies contain empty fields for them. The
    // second player's name has 300 characters to exercise the cut at 254.
    void fillStandardGame() {
        m_game.info = {{"hostname", "Test server"}, {"gametype", "conquest"}, {"mapname", "sample"},
                       {"version", "7.4"},          {"password", "0"},        {"numplayers", "2"},
                       {"maxplayers", "16"},        {"averageFPS", "30"},     {"dedicated", "yes"},
                       {"status", "playing"},       {"tickets1", "100"},      {"tickets2", "90"}};
        m_game.rules = {{"friendlyfire", "on"}};
        m_game.players = {{{"playername", "Alice"}, {"team", "1"}, {"score", "12"}, {"kills", "5"},
                           {"deaths", "3"}, {"ping", "40"}},
                          {{"playername", std::string(300, 'n')}, {"team", "2"}, {"score", "-1"}, {"kills", "0"},
                           {"deaths", "1"}, {"ping", "999"}}};
    }

    Game m_game;
    int32_t m_gamePort = 0;
    std::unique_ptr<HostMatchmaking> m_host;
};

TEST_F(ASEHostTest, StatusReplyCarriesStatusRulesAndTheFirstNumplayersPlayers) {
    fillStandardGame();
    m_game.info["password"] = "1";
    m_game.rules = {{"alpha", "a"}, {"Zeta", "z"}, {"friendlyfire", "on"}};
    // A third player beside a numplayers of 2, who must not show up in the reply.
    m_game.players.push_back({{"playername", "Carol"}, {"team", "1"}, {"score", "0"}});
    IHostService& service = addService();
    service.start();
    ASSERT_TRUE(service.isRunning());

    Peer client;
    ASSERT_TRUE(client.ok());
    client.sendTo(queryPort(), "s");
    const auto reply = pump(client);
    ASSERT_TRUE(reply);

    // Written out field by field instead of built by the helper. Once the reply has matched this
    // text, the comparison with expectedReply further down also vouches for the helper that later
    // tests rely on.
    const std::string expected =
        "EYE1" + field("vd2740") + field(std::to_string(m_gamePort)) + field("Test server") + field("conquest") +
        field("sample") + field("7.4") + field("1") + field("2") + field("16") +
        // rules in table order (byte order: "Zeta" before "alpha"), then the info keys, empty when absent
        field("Zeta") + field("z") + field("alpha") + field("a") + field("friendlyfire") + field("on") +
        field("averageFPS") + field("30") + field("dedicated") + field("yes") + field("reservedslots") + field("") +
        field("roundTime") + field("") + field("roundTimeRemain") + field("") + field("status") + field("playing") +
        field("tickets1") + field("100") + field("tickets2") + field("90") + field("mapId") + field("") +
        field("gameId") + field("") + "\1" +
        // two players of three: name, team, score "(kills/deaths)", ping; the 300-character name cut to 254
        char(27) + field("Alice") + field("1") + field("12 (5/3)") + field("40") + char(27) +
        field(std::string(254, 'n')) + field("2") + field("-1 (0/1)") + field("999");
    EXPECT_EQ(reply->text, expected);
    EXPECT_EQ(reply->port, queryPort());
    EXPECT_EQ(reply->text, expectedReply(m_game, m_gamePort));
    // One status query refills every category once.
    for (int category = 0; category < c_reportCategoryCount; ++category)
        EXPECT_EQ(m_game.refills[category], 1) << "category " << category;
}

// The player list stays empty here, so a count of 3 yields three records of empty values and a
// count of -2 yields none; both still have to parse to the last byte.
TEST_F(ASEHostTest, PasswordFlagAndNumbersInTheStatusFields) {
    struct Case {
        std::string password, numplayers, maxplayers;
        std::string flag, players, maximum;
    };
    const Case cases[] = {
        {"1", "0", "64", "1", "0", "64"},   {"0", "3", "16", "0", "3", "16"},
        {"yes", " 4x", "8", "0", "4", "8"}, {"", "", "", "0", "0", "0"},
        {"11", "-2", "-1", "0", "-2", "-1"},
    };
    IHostService& service = addService();
    service.start();
    Peer client;
    for (const Case& c : cases) {
        m_game.info = {{"password", c.password}, {"numplayers", c.numplayers}, {"maxplayers", c.maxplayers}};
        client.sendTo(queryPort(), "s");
        const auto reply = pump(client);
        ASSERT_TRUE(reply) << c.password;
        const ParsedReply parsed = parseReply(reply->text);
        ASSERT_TRUE(parsed.ok) << c.password;
        // The head starts with the game name and the port, then host name, game type, map and
        // version, which puts the password flag at index 6 and the two counts at 7 and 8.
        EXPECT_EQ(parsed.head[6], c.flag) << c.password;
        EXPECT_EQ(parsed.head[7], c.players) << c.numplayers;
        EXPECT_EQ(parsed.head[8], c.maximum) << c.maxplayers;
    }
}

// A ping comes back with its first byte changed to "P" and the rest untouched, up to 19 bytes in
// all. A verification query must be exactly 9 bytes, the letter and eight more, and needs a known
// master.
TEST_F(ASEHostTest, PingsAreEchoedAndMalformedQueriesIgnored) {
    struct Case {
        const char* what;
        std::string query;
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        {"ping", "p", "P"},
        {"ping of 19 bytes", "p" + std::string(18, 'x'), "P" + std::string(18, 'x')},
        {"ping of 20 bytes", "p" + std::string(19, 'x'), std::nullopt},
        {"empty datagram", "", std::nullopt},
        {"unknown first byte", "x", std::nullopt},
        {"upper-case query", "S", std::nullopt},
        {"answer byte as query", "P", std::nullopt},
        {"verification of 8 bytes", "v1234567", std::nullopt},
        {"verification of 10 bytes", "v123456789", std::nullopt},
        {"verification without a master", "v12345678", std::nullopt},
        {"oversized datagram", "p" + std::string(5000, 'x'), std::nullopt},
    };
    IHostService& service = addService();
    service.start();
    Peer client;
    for (const Case& c : cases) {
        client.sendTo(queryPort(), c.query);
        // This second ping is a marker. If its answer is the first thing to arrive, the query
        // before it got none, which proves silence without waiting for a time-out.
        client.sendTo(queryPort(), "pEND");
        const auto first = pump(client);
        ASSERT_TRUE(first) << c.what;
        if (c.answer) {
            EXPECT_EQ(first->text, *c.answer) << c.what;
            const auto marker = pump(client);
            ASSERT_TRUE(marker) << c.what;
            EXPECT_EQ(marker->text, "PEND") << c.what;
        } else {
            EXPECT_EQ(first->text, "PEND") << c.what;
        }
    }
}

// Uses the table that the last start of the service shuffled, so the value changes with every
// restart and has to be computed while that table is in place. The text must hold at least eight
// bytes.
uint32_t verificationOf(const std::string& bytes) {
    return aseVerificationValue(reinterpret_cast<const uint8_t*>(bytes.data()));
}

// Fixed vectors, worked out by hand from the verification constants:
// - the generator's first outputs from the seed 0x2F6B1D35 (state * 1103515245 + 12345, bits 16 to 30) are
//   0x5F7F, 0x5BE6, 0x1A13, 0x153D, 0x7FBC, 0x10C7, 0x0936, 0x4A1E. Row 0 takes one swap per column with row
//   0 + output mod 256 and no later swap touches it, so it holds their low bytes;
// - under the unshuffled table (row i holds i eight times) the first byte 0 takes row 0xF5 (the low byte of
//   0x6D2B79F5): first = 0x006D2B79 ^ 0xF5F5F5F5 ^ (0x93000000 + 0x9E3779B9) = 0xC4AFA735 and second =
//   0x001B8735 ^ 0xF5F5F5F5 ^ (0xF5000000 + 0x7F4A7C15) = 0x81A40ED5, and so on for the other bytes;
// - under the shuffled table, bytes chosen so that every step takes row 0 (0xF5, then the low byte of each new
//   first accumulator) need only the row above.
TEST(ASEVerification, FixedVectors) {
    AseVerificationTable table;
    uint32_t generator = c_aseShuffleSeed;
    // The generator is passed by reference and comes back advanced, which the check of its final
    // state and the second shuffle below both use.
    aseShuffleVerificationTable(table, generator);
    EXPECT_EQ(std::vector<uint8_t>(table[0], table[0] + 8),
              (std::vector<uint8_t>{0x7F, 0xE6, 0x13, 0x3D, 0xBC, 0xC7, 0x36, 0x1E}));
    // One generator step per swap: 256 rows of 8 columns.
    EXPECT_EQ(generator, 0x66FC5535u);
    // Swapping within a column can move values but not lose or double one, so each column must
    // still hold all 256 different bytes.
    for (int column = 0; column < 8; ++column) {
        std::set<uint8_t> seen;
        for (int row = 0; row < 256; ++row) seen.insert(table[row][column]);
        EXPECT_EQ(seen.size(), 256u) << "column " << column;
    }
    const uint8_t rowZeroOnly[8] = {0xF5, 0xBF, 0x72, 0x10, 0x71, 0x7A, 0x73, 0x53};
    EXPECT_EQ(aseVerificationValue(table, rowZeroOnly), 0x6C968B62u);

    // With every row holding its own number, a looked-up value shows directly which row was
    // chosen, and the results can be worked out by hand without the shuffle.
    AseVerificationTable identity;
    for (int row = 0; row < 256; ++row)
        for (int column = 0; column < 8; ++column) identity[row][column] = uint8_t(row);
    struct Case {
        uint8_t bytes[8];
        uint32_t value;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0x7B5D527Au},
        {{0x01, 0x80, 0xFF, 0x10, 'z', 'q', '7', 0x00}, 0xF3139C7Au},
    };
    for (const Case& c : cases) EXPECT_EQ(aseVerificationValue(identity, c.bytes), c.value);

    // The state carries on: a second shuffle gives another table.
    AseVerificationTable again;
    aseShuffleVerificationTable(again, generator);
    EXPECT_NE(std::vector<uint8_t>(again[0], again[0] + 8), std::vector<uint8_t>(table[0], table[0] + 8));
}

TEST_F(ASEHostTest, VerificationAnsweredOnlyToTheMastersNetwork) {
    Peer master;
    ASSERT_TRUE(master.ok());
    AseMasterServers masters;
    masters.primary = {"127.0.0.1", master.port()};
    // The masters are set before the start, so that the service knows them when it resolves their
    // addresses.
    setAseMasterServers(masters);
    IHostService& service = addService();
    service.start();
    ASSERT_TRUE(service.isRunning());

    // Every column of the table is a permutation of the bytes.
    for (int column = 0; column < 8; ++column) {
        std::set<uint8_t> seen;
        for (int row = 0; row < 256; ++row) seen.insert(aseVerificationRow(uint8_t(row))[column]);
        EXPECT_EQ(seen.size(), 256u) << "column " << column;
    }

    struct Case {
        const char* sender;
        bool answered;
    };
    // The last byte of the sender's address may differ from the master's: 77 in place of 1 is
    // answered. A difference in the third or the second byte is not.
    const Case cases[] = {
        {"127.0.0.1", true}, {"127.0.0.77", true}, {"127.0.1.1", false}, {"127.1.0.1", false}};
    const std::string challenge = "\x01\x80\xFF\x10zq7\x00";
    // The literal ends in a zero byte, at which the string stops after 7 characters. Taking 8
    // bytes from data() picks up the terminator as the eighth, so the query has its full 9 bytes.
    const std::string query = "v" + std::string(challenge.data(), 8);
    for (const Case& c : cases) {
        Peer sender(c.sender);
        // Not every system lets a socket bind to any loopback address, so the test is skipped
        // there instead of failing.
        if (!sender.ok()) GTEST_SKIP() << "cannot bind " << c.sender;
        sender.sendTo(queryPort(), query);
        sender.sendTo(queryPort(), "pEND");
        const auto first = pump(sender);
        ASSERT_TRUE(first) << c.sender;
        if (!c.answered) {
            EXPECT_EQ(first->text, "PEND") << c.sender;
            continue;
        }
        // The answer is the letter "V" and the 32-bit value in little-endian order, five bytes in
        // all, so it cannot be mistaken for the four-byte marker.
        ASSERT_EQ(first->text.size(), 5u) << c.sender;
        EXPECT_EQ(first->text[0], 'V');
        EXPECT_EQ(le32(first->text, 1), verificationOf(std::string(challenge.data(), 8))) << c.sender;
    }

    // The table is shuffled anew at every start, so the same challenge gets another answer.
    const uint32_t before = verificationOf(std::string(challenge.data(), 8));
    // The rows are copied because a restart shuffles the same table in place; a pointer would show
    // the new values on both sides of the comparison.
    std::vector<uint8_t> rowsBefore(aseVerificationRow(0), aseVerificationRow(0) + 8);
    service.stop();
    service.start();
    EXPECT_NE(std::vector<uint8_t>(aseVerificationRow(0), aseVerificationRow(0) + 8), rowsBefore);
    Peer client;
    client.sendTo(queryPort(), query);
    const auto answer = pump(client);
    ASSERT_TRUE(answer);
    EXPECT_EQ(le32(answer->text, 1), verificationOf(std::string(challenge.data(), 8)));
    EXPECT_NE(le32(answer->text, 1), before);
}

// Long replies: parts of at most 1,360 bytes plus the reply id; every part after the first starts with its
// own "EYEn" header written over the last 4 bytes the previous part carried.
TEST_F(ASEHostTest, LongRepliesAreSplitIntoNumberedParts) {
    struct Case {
        size_t length;
        std::vector<size_t> parts;  // datagram sizes, reply id included
    };
    // The first part carries 1,360 bytes and each later one moves on by 1,356, as its header
    // covers 4 bytes already sent. For 1364 bytes the second part starts at 1356: 8 bytes plus the
    // 4 of the id make 12. For 2716 the third starts at 2712 with 4 bytes left, all of them
    // header, so a zero byte is added: 4 + 1 + 4 = 9. A reply of up to 1,363 bytes goes out alone
    // and without an id.
    const Case cases[] = {
        {1360, {1360}},
        {1363, {1363}},
        {1364, {1364, 12}},
        {2716, {1364, 1364, 9}},  // a header alone is sent with one zero byte
        {2717, {1364, 1364, 9}},
        {5000, {1364, 1364, 1364, 936}},
    };
    IHostService& service = addService();
    service.start();
    Peer client;
    fillStandardGame();
    uint32_t previousId = 0;
    bool havePreviousId = false;
    for (const Case& c : cases) {
        // Pad with rules ("pNN" and a value: 5 to 259 bytes each) to the wanted length.
        m_game.rules.clear();
        size_t missing = c.length - expectedReply(m_game, m_gamePort).size();
        for (int i = 0; missing > 0; ++i) {
            // A rule needs at least 5 bytes: two length bytes and a name of three characters. Each
            // step therefore leaves either nothing or at least 5; with 261 missing it takes 256,
            // and a rule with an empty value fills the last 5.
            const size_t take = missing > 259 ? std::min<size_t>(259, missing - 5) : missing;
            const std::string name = std::string("p") + char('0' + i / 10) + char('0' + i % 10);
            // Because the lengths in the cases rise, each one uses at least as many of these names
            // as the one before. Every older entry in the table is overwritten, and one host can
            // serve all the cases.
            m_game.rules[name] = std::string(take - 5, 'r');
            missing -= take;
        }
        const std::string expected = expectedReply(m_game, m_gamePort);
        ASSERT_EQ(expected.size(), c.length);

        client.sendTo(queryPort(), "s");
        // The parts are expected from a single think, so no part may be put off to the next frame.
        const std::vector<Datagram> parts = collect(client);
        ASSERT_EQ(parts.size(), c.parts.size()) << c.length;
        if (parts.size() == 1) {
            EXPECT_EQ(parts[0].text, expected) << c.length;
            continue;
        }
        std::string joined;
        // The id stands in the last four bytes of each part and must be equal in all of them, as
        // it is what ties the parts of one reply together.
        const uint32_t id = le32(parts[0].text, parts[0].text.size() - 4);
        for (size_t i = 0; i < parts.size(); ++i) {
            const std::string& part = parts[i].text;
            EXPECT_EQ(part.size(), c.parts[i]) << c.length << " part " << i;
            EXPECT_EQ(part.substr(0, 4), "EYE" + std::to_string(i + 1)) << c.length << " part " << i;
            EXPECT_EQ(le32(part, part.size() - 4), id) << c.length << " part " << i;
            const std::string data = part.substr(0, part.size() - 4);
            // The first part keeps its header, which belongs to the reply itself. In later parts
            // the header replaces bytes that the previous part has already delivered, so dropping
            // it closes the text without a gap.
            joined += i == 0 ? data : data.substr(4);
        }
        std::string full = expected;
        if (c.length == 2716) full += '\0';
        EXPECT_EQ(joined, full) << c.length;
        // Each split reply moves the id by 11 + the sender's address word + the next heartbeat time.
        if (havePreviousId) {
            // The address word is the loopback address as a little-endian machine reads it from
            // network order. The subtraction is unsigned, so the check also holds when the id
            // wraps around.
            EXPECT_EQ(id - previousId, 11u + 0x0100007Fu + aseGetNextHeartbeat()) << c.length;
        }
        previousId = id;
        havePreviousId = true;
    }
}

TEST_F(ASEHostTest, RepliesThatWouldOverrunTheBufferStayWellFormed) {
    struct Case {
        const char* what;
        int rules;
        std::string numplayers;
    };
    // Each of the 40 rules takes 259 bytes, and the player counts go far beyond the two known
    // players, up to the largest 32-bit value. Either list alone would outgrow the reply buffer.
    const Case cases[] = {
        {"too many rules", 40, "2"},
        {"a player count far above the table", 0, "1000000"},
        {"both", 40, "2147483647"},
    };
    Peer client;
    for (const Case& c : cases) {
        // A fresh table each time: it never drops the previous case's rules.
        newHost();
        IHostService& service = addService();
        service.start();
        ASSERT_TRUE(service.isRunning()) << c.what;
        fillStandardGame();
        m_game.rules.clear();
        // Counting from 100 gives every name three digits, so the sorted order of the map is the
        // order of the numbers and the first rules are easy to name.
        for (int i = 0; i < c.rules; ++i) m_game.rules["rule" + std::to_string(100 + i)] = std::string(250, 'v');
        m_game.info["numplayers"] = c.numplayers;
        client.sendTo(queryPort(), "s");
        std::string joined;
        for (const Datagram& part : collect(client)) {
            // These replies are all long enough to be split, so every part ends in an id that has
            // to come off.
            const std::string data = part.text.substr(0, part.text.size() - 4);
            joined += joined.empty() ? data : data.substr(4);
        }
        ASSERT_FALSE(joined.empty()) << c.what;
        EXPECT_LE(joined.size(), c_aseBufferSize - 1) << c.what;
        const ParsedReply parsed = parseReply(joined);
        ASSERT_TRUE(parsed.ok) << c.what;
        // The reply must also be nearly full: a rule takes 259 bytes, so a gap below 300 means
        // that filling stopped when the next record no longer fitted, and not much earlier.
        EXPECT_GT(joined.size(), c_aseBufferSize - 300) << c.what;
        // The records that made it are the first ones, whole.
        std::vector<std::pair<std::string, std::string>> expectedRules(m_game.rules.begin(), m_game.rules.end());
        // The ten extra pairs are the fixed info keys that follow the game's rules.
        ASSERT_LE(parsed.rules.size(), expectedRules.size() + 10) << c.what;
        for (size_t i = 0; i < parsed.rules.size() && i < expectedRules.size(); ++i)
            EXPECT_EQ(parsed.rules[i], expectedRules[i]) << c.what;
        if (c.rules > 0) {
            EXPECT_LT(parsed.rules.size(), size_t(c.rules)) << c.what;
        }
        ASSERT_GE(parsed.players.size(), 1u) << c.what;
        // The first player has to be there even when the rules alone would fill the buffer, so the
        // rule list may not use up all the room.
        EXPECT_EQ(parsed.players[0], (std::vector<std::string>{"Alice", "1", "12 (5/3)", "40"})) << c.what;
        for (const auto& player : parsed.players) EXPECT_EQ(player.size(), 4u) << c.what;
    }
}

TEST_F(ASEHostTest, StartStopAndRunningState) {
    IHostService& service = addService();
    EXPECT_EQ(service.getName(), "ase");
    EXPECT_FALSE(service.isRunning());
    // A known text in the buffer shows whether any of the report calls writes into it.
    char out[16] = "untouched";

    // Stopped: no socket, no refills, think does nothing.
    service.reportBasic(out, sizeof(out));
    service.reportInfo(out, sizeof(out));
    service.reportPlayers(out, sizeof(out));
    service.reportRules(out, sizeof(out));
    // A service that was never started keeps quiet when it thinks. This differs from a running
    // service without its protocol layer, which prints an error.
    testing::internal::CaptureStderr();
    service.think();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(m_game.refills, (std::array<int, c_reportCategoryCount>{}));
    EXPECT_TRUE(portFreeOnLoopback(queryPort()));

    service.start();
    ASSERT_TRUE(service.isRunning());
    EXPECT_EQ(aseGetQueryPort(), queryPort());
    EXPECT_FALSE(portFreeOnLoopback(queryPort()));
    service.start();  // already running: the same socket stays
    EXPECT_EQ(aseGetQueryPort(), queryPort());
    Peer client;
    client.sendTo(queryPort(), "p1");
    const auto echo = pump(client);
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->text, "P1");

    // The report operations only refill, and write nothing.
    struct Op {
        void (IHostService::*call)(char*, int32_t);
        std::vector<ReportCategory> refilled;
    };
    // Each operation is called through a member pointer and must refill its own categories and no
    // other. Players also bring in the teams.
    const Op ops[] = {{&IHostService::reportBasic, {RCBasic}},
                      {&IHostService::reportInfo, {RCInfo}},
                      {&IHostService::reportPlayers, {RCPlayers, RCTeams}},
                      {&IHostService::reportRules, {RCRules}}};
    for (const Op& op : ops) {
        m_game.refills = {};
        (service.*op.call)(out, sizeof(out));
        std::array<int, c_reportCategoryCount> expected{};
        for (ReportCategory category : op.refilled) expected[category] = 1;
        EXPECT_EQ(m_game.refills, expected);
        EXPECT_STREQ(out, "untouched");
    }

    service.stop();
    EXPECT_FALSE(service.isRunning());
    EXPECT_FALSE(aseIsInitialised());
    EXPECT_TRUE(portFreeOnLoopback(queryPort()));
    // A second stop has nothing left to close and must change nothing.
    service.stop();
    EXPECT_FALSE(service.isRunning());

    // After a stop the service can be started again on the same port, and the client from before
    // reaches the new socket.
    service.start();
    ASSERT_TRUE(service.isRunning());
    client.sendTo(queryPort(), "p2");
    const auto again = pump(client);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text, "P2");

    // Destroying the host stops the service and lets the port go.
    m_host.reset();
    EXPECT_FALSE(aseIsInitialised());
    EXPECT_TRUE(portFreeOnLoopback(queryPort()));
}

TEST_F(ASEHostTest, QueryPortFollowsTheBindRules) {
    // With this Linux setting at 1, the kernel lets a socket bind an address the machine does not
    // have, and the fallback case could not occur. Where the file is missing the text stays empty
    // and the case is run.
    const std::string nonLocalBind = [] {
        std::ifstream in("/proc/sys/net/ipv4/ip_nonlocal_bind");
        std::string value;
        in >> value;
        return value;
    }();
    struct Case {
        const char* what;
        std::string address;
        bool occupyFirstPort;
        int expectedOffset;
    };
    const Case cases[] = {
        {"free port on the address", "127.0.0.1", false, 0},
        {"taken port moves up by one", "127.0.0.1", true, 1},
        {"address not on this machine falls back to any address", "203.0.113.7", false, 0},
        {"text that is no dotted address binds any address", "localhost", false, 0},
        {"empty address binds any address", "", false, 0},
    };
    for (const Case& c : cases) {
        if (c.address == "203.0.113.7" && nonLocalBind == "1") continue;
        const uint16_t first = queryPort();
        // The blocker lives until the end of the loop body, so the first port stays taken while
        // the service looks for one.
        std::optional<Peer> blocker;
        if (c.occupyFirstPort) {
            blocker.emplace("127.0.0.1", first);
            ASSERT_TRUE(blocker->ok()) << c.what;
            // The case expects the very next port, so it is left out if another process holds that
            // one.
            if (!portFreeOnLoopback(uint16_t(first + 1))) continue;
        }
        newHost();
        IHostService& service = addService(c.address);
        service.start();
        ASSERT_TRUE(service.isRunning()) << c.what;
        EXPECT_EQ(aseGetQueryPort(), first + c.expectedOffset) << c.what;
        Peer client;
        // The client has to ask for the bound port, since it may be one higher than the fixture's
        // queryPort().
        client.sendTo(uint16_t(aseGetQueryPort()), "p");
        const auto echo = pump(client);
        ASSERT_TRUE(echo) << c.what;
        EXPECT_EQ(echo->text, "P") << c.what;
        service.stop();
    }
}

TEST_F(ASEHostTest, FailuresArePrintedAndLeaveTheServerRunning) {
    // Every query port above 65535: no bind can succeed.
    m_host->setGamePort(65500);
    IHostService& service = addService();
    testing::internal::CaptureStderr();
    service.start();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ASEHost.so error: bind failed\n");
    EXPECT_FALSE(service.isRunning());
    // The text that was printed stays available as the last error, without the prefix and the line
    // end.
    EXPECT_STREQ(aseGetError(), "bind failed");
    EXPECT_FALSE(aseIsInitialised());

    // A running service whose protocol layer went away says so each frame.
    m_host->setGamePort(uint32_t(m_gamePort));
    service.start();
    ASSERT_TRUE(service.isRunning());
    // Shuts the protocol layer down behind the service's back, so isRunning still holds while
    // there is nothing to process.
    aseShutdown();
    testing::internal::CaptureStderr();
    service.think();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ASEHost.so error: not initialized\n");
    // Called directly, the uninitialised layer returns 0.
    EXPECT_EQ(aseProcess(), 0);
}

// Heartbeat times are given in seconds after a base that lies past any heartbeat an earlier test left due, as the
// next-heartbeat time outlives a stop.
class ASEHeartbeatTest : public ASEHostTest {
protected:
    // The host is set up first and the fake clock put in afterwards. The stored heartbeat time is
    // in milliseconds and is divided down to seconds; with 5,745,000 left over, the base becomes
    // 6745, a thousand seconds after it, so the first think at time 0 already finds a heartbeat
    // due.
    void SetUp() override {
        ASEHostTest::SetUp();
        vdtest::fakeclock::install();
        m_base = 1000.0 + double(aseGetNextHeartbeat() / 1000u);
        at(0);
    }
    // The host is taken down while the fake clock is still installed, so that nothing in its stop
    // sees time jump.
    void TearDown() override {
        ASEHostTest::TearDown();
        vdtest::fakeclock::uninstall();
    }

    void at(double seconds) { vdtest::fakeclock::set(m_base + seconds); }

    // Thinks at each time and records at which ones the master heard a heartbeat.
    std::vector<double> heartbeatsAt(const Peer& master, const std::vector<double>& times) {
        // Each time gets one think, so a heartbeat is noted at the first listed time at or after
        // it fell due. The times must rise, and a second datagram at the same time is an error.
        std::vector<double> heard;
        for (double t : times) {
            at(t);
            m_host->think();
            if (auto datagram = master.receive(20)) {
                heard.push_back(t);
                EXPECT_EQ(datagram->text, "\\hb\\" + std::to_string(aseGetQueryPort()) + "\\" + getAseGameName());
                EXPECT_EQ(datagram->port, aseGetQueryPort());
                EXPECT_FALSE(master.receive(0)) << "two heartbeats at " << t;
            }
        }
        return heard;
    }

    double m_base = 0.0;
};

TEST_F(ASEHeartbeatTest, IntervalDoublesUpToAboutHalfAnHour) {
    Peer primary, secondary;
    ASSERT_TRUE(primary.ok() && secondary.ok());
    AseMasterServers masters;
    masters.primary = {"127.0.0.1", primary.port()};
    masters.secondary = {"127.0.0.1", secondary.port()};
    setAseMasterServers(masters);
    IHostService& service = addService();
    service.start();
    ASSERT_TRUE(service.isRunning());

    // Each due time is paired with the second before it, so a heartbeat that comes even one second
    // early shows up in the result.
    const std::vector<double> times = {0,   1,   14,  15,  44,  45,  104,  105,  224,  225,
                                       464, 465, 944, 945, 1904, 1905, 3824, 3825, 5744, 5745};
    // The gaps are 15, 30, 60, 120, 240, 480, 960 and 1920 seconds, and then 1920 again, where the
    // doubling stops at 32 minutes. Both masters follow the same schedule.
    const std::vector<double> expected = {0, 15, 45, 105, 225, 465, 945, 1905, 3825, 5745};
    std::vector<double> heardByPrimary, heardBySecondary;
    const std::string text = "\\hb\\" + std::to_string(queryPort()) + "\\vd2740";
    for (double t : times) {
        at(t);
        m_host->think();
        if (auto datagram = primary.receive(20)) {
            heardByPrimary.push_back(t);
            EXPECT_EQ(datagram->text, text);
            EXPECT_EQ(datagram->port, queryPort());
        }
        if (auto datagram = secondary.receive(20)) {
            heardBySecondary.push_back(t);
            EXPECT_EQ(datagram->text, text);
            EXPECT_EQ(datagram->port, queryPort());
        }
    }
    EXPECT_EQ(heardByPrimary, expected);
    EXPECT_EQ(heardBySecondary, expected);
}

TEST_F(ASEHeartbeatTest, FallbackMasterPausesADayAfterTheThirdHeartbeat) {
    Peer master;
    ASSERT_TRUE(master.ok());
    AseMasterServers masters;
    // The primary has no address, so the fallback address is used together with the primary's
    // port.
    masters.primary = {"", master.port()};
    masters.primaryFallback = "127.0.0.1";
    setAseMasterServers(masters);
    setAseGameName("abcdefghij");
    IHostService& service = addService();
    service.start();
    ASSERT_TRUE(service.isRunning());
    // A game name keeps at most seven characters, and the shortened form is what the heartbeats
    // and the status reply carry.
    EXPECT_STREQ(getAseGameName(), "abcdefg");

    // The first gaps are 15 and 30 seconds. In place of the next gap of 60 comes a whole day, 45 +
    // 86400 = 86445, so nothing is sent at 105 or at 50000. The doubling has gone on meanwhile:
    // 120 seconds lead to 86565 and 240 to 86805.
    const std::vector<double> heard =
        heartbeatsAt(master, {0, 15, 45, 105, 50000, 86444, 86445, 86564, 86565, 86804, 86805});
    EXPECT_EQ(heard, (std::vector<double>{0, 15, 45, 86445, 86565, 86805}));

    // The fallback address counts as the master's for verification; the game name reaches the status reply.
    master.sendTo(queryPort(), "v12345678");
    const auto answer = pump(master);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text.size(), 5u);
    EXPECT_EQ(answer->text[0], 'V');
    master.sendTo(queryPort(), "s");
    const auto status = pump(master);
    ASSERT_TRUE(status);
    // Twelve bytes are the header, the length byte and the seven characters of the name.
    EXPECT_EQ(status->text.substr(0, 12), "EYE1" + field("abcdefg"));
}

TEST_F(ASEHeartbeatTest, RestartKeepsTheNextTimeAndStartsTheIntervalAgain) {
    Peer master;
    AseMasterServers masters;
    masters.primary = {"127.0.0.1", master.port()};
    setAseMasterServers(masters);
    IHostService& service = addService();
    service.start();
    // After the heartbeats at 0 and 15 the next one is due 30 seconds later, at 45, and that time
    // survives the stop.
    EXPECT_EQ(heartbeatsAt(master, {0, 15, 20}), (std::vector<double>{0, 15}));
    service.stop();
    EXPECT_EQ(heartbeatsAt(master, {45, 100}), std::vector<double>{});  // stopped: nothing
    service.start();
    // Due since 45: goes at once, then after 15 s again.
    EXPECT_EQ(heartbeatsAt(master, {101, 115, 116, 131}), (std::vector<double>{101, 116}));
}

TEST_F(ASEHeartbeatTest, SendResults) {
    Peer sender, master;
    ASSERT_TRUE(sender.ok() && master.ok());
    // Three kinds of result are told apart: -999 for a failure, 0 when there was nothing to send,
    // and otherwise the number of bytes sent.
    EXPECT_EQ(aseSendHeartbeat(sender.fd(), 4242, "xy"), -999);  // not initialised

    // The layer is started here without a service, so the test has to shut it down itself as well.
    ASSERT_TRUE(aseInit(m_gamePort, true, "127.0.0.1"));
    EXPECT_EQ(aseSendHeartbeat(sender.fd(), 4242, "xy"), 0);  // no master
    EXPECT_FALSE(master.receive(20));

    AseMasterServers masters;
    masters.primary = {"127.0.0.1", master.port()};
    setAseMasterServers(masters);
    ASSERT_TRUE(aseResolveMaster(true));  // the socket exists already
    // The failed send must not use up the heartbeat: the first step below, at time 0, still
    // expects one to go out.
    EXPECT_EQ(aseSendHeartbeat(-1, 4242, "xy"), -999);

    const std::string text = "\\hb\\4242\\xy";
    struct Step {
        double time;
        int32_t result;
    };
    // The text is 11 bytes long, and that is the result at 0 and at 15. At 14 the interval has not
    // passed, so the result is 0 and no datagram may arrive.
    for (const Step& step : {Step{0, int32_t(text.size())}, Step{14, 0}, Step{15, int32_t(text.size())}}) {
        at(step.time);
        EXPECT_EQ(aseSendHeartbeat(sender.fd(), 4242, "xy"), step.result) << step.time;
        const auto datagram = master.receive(20);
        EXPECT_EQ(bool(datagram), step.result > 0) << step.time;
        if (datagram) {
            EXPECT_EQ(datagram->text, text);
            EXPECT_EQ(datagram->port, sender.port());
        }
    }
    aseShutdown();
    EXPECT_EQ(aseSendHeartbeat(sender.fd(), 4242, "xy"), -999);
}

}  // namespace
}  // namespace asehosttest

namespace asehosttest {
namespace {

// This process's socket bound to the loopback port, -1 when there is none.
int socketBoundTo(uint16_t port) {
    // The service does not hand out its socket, so the process's descriptors are tried one after
    // the other, from the first after the standard streams. getsockname fails for numbers that are
    // closed or no socket, which skips them. The port is stored in network order and has to be
    // converted before it is compared.
    for (int fd = 3; fd < 4096; ++fd) {
        sockaddr_in bound{};
        socklen_t length = sizeof(bound);
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0 && bound.sin_family == AF_INET &&
            ntohs(bound.sin_port) == port)
            return fd;
    }
    return -1;
}

// A flood of tiny queries is taken a bounded number per think, so the frame goes on; the rest wait their turn.
TEST_F(ASEHostTest, EachThinkTakesABoundedNumberOfDatagrams) {
    IHostService& service = addService();
    service.start();
    // Room on both sides for more datagrams than one think takes, so the kernel drops none of them.
    const int room = 4 << 20;
    // The service must already be running here, as the search finds sockets that are bound.
    const int query = socketBoundTo(queryPort());
    ASSERT_GE(query, 0);
    ASSERT_EQ(::setsockopt(query, SOL_SOCKET, SO_RCVBUF, &room, sizeof(room)), 0);
    Peer client;
    ASSERT_EQ(::setsockopt(client.fd(), SOL_SOCKET, SO_RCVBUF, &room, sizeof(room)), 0);
    // Forty more than one think accepts, so the first think has to stop at its limit and the
    // second has to find exactly those 40.
    const int sent = c_aseMaxDatagramsPerProcess + 40;
    for (int i = 0; i < sent; ++i) client.sendTo(queryPort(), "p");
    int first = 0;
    // Thinks directly and once; pump would think several times and blur the limit of a single
    // frame.
    m_host->think();
    while (client.receive(50)) ++first;
    EXPECT_EQ(first, c_aseMaxDatagramsPerProcess);
    int second = 0;
    m_host->think();
    while (client.receive(50)) ++second;
    EXPECT_EQ(second, sent - c_aseMaxDatagramsPerProcess);
}

// Status answers are kilobytes for a byte: each sender has its own small allowance, and others are not touched.
TEST_F(ASEHeartbeatTest, StatusAnswersAreLimitedPerSender) {
    fillStandardGame();
    IHostService& service = addService();
    service.start();
    Peer busy;
    // The second peer has an address of its own, so its answers show that one sender's use does
    // not count against another.
    Peer other("127.0.0.2");
    if (!other.ok()) GTEST_SKIP() << "cannot bind 127.0.0.2";
    // Sends all the queries before a single think and counts the datagrams that start with the
    // header of a first part, so a split reply would still count as one answer.
    const auto answered = [&](const Peer& peer, int queries) {
        for (int i = 0; i < queries; ++i) peer.sendTo(queryPort(), "s");
        int count = 0;
        for (const Datagram& datagram : collect(peer))
            if (datagram.text.rfind("EYE1", 0) == 0) ++count;
        return count;
    };
    // The fake clock stands still through these three checks, so nothing is refilled: five queries
    // beyond the burst get no answer, and one more from the same sender gets none either.
    EXPECT_EQ(answered(busy, c_aseStatusBurst + 5), int(c_aseStatusBurst));
    EXPECT_EQ(answered(other, 3), 3);
    EXPECT_EQ(answered(busy, 1), 0);
    // One second brings back the per-second amount and not the whole burst, so of five new queries
    // just that many are answered.
    at(1.0);
    EXPECT_EQ(answered(busy, 5), int(c_aseStatusPerSecond));
    // Pings cost nothing: they answer with what they carry.
    busy.sendTo(queryPort(), "p1");
    const auto ping = pump(busy);
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->text, "P1");
}

}  // namespace
}  // namespace asehosttest
