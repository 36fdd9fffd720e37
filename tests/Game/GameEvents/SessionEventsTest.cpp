/*
 * Pins down the bit layout of the session events and their behaviour at the limits of their
 * fields. A row of the format table builds an event, gives its exact size in bits and writes the
 * expected fields by hand on a Wire; some rows also inspect the event that was read back. Later
 * tests push texts and lengths past their limits through constructors, through fields set before a
 * write and through received data. The last one follows a delivered map reset to the game server.
 * The sizes start with 7, the width of the event id ahead of the fields.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Game/GameEvents/EventTestSupport.h"
#include "Game/GameEvents/IGameServer.h"
#include "Game/GameEvents/SessionEvents.h"

namespace sessioneventstest {
namespace {

using namespace kesk::vd;
using namespace vdtest;

using kesk::orn2::c_DTError;
using kesk::orn2::c_DTWarning;

// Googletest builds a new fixture for each test, so ensureGameEventSystem() runs again before each
// one and has to bear repeated calls.
class SessionEventsTest : public ::testing::Test {
protected:
    void SetUp() override { ensureGameEventSystem(); }
};

// Returns the base pointer, so rows for different event types share one builder signature. It
// suits events that are complete after construction; rows that must set fields afterwards create
// the object themselves and move it into an EventPtr.
template <class T, class... Args>
EventPtr make(Args&&... args) {
    return std::make_unique<T>(std::forward<Args>(args)...);
}

// Ten different bytes, so a swapped or dropped byte changes the expected bits. They fill 80 bits
// on the wire.
const uint8_t c_challenge[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const uint8_t c_extra[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};

// Makes 73 bytes that fall from 200 to 128 (200 - 72). No value repeats and none is zero, so a
// shifted block cannot pass for the right one. The 73 bytes account for the 584 bits in the
// challenge response row.
std::vector<uint8_t> responseBlock() {
    std::vector<uint8_t> r(73);
    for (size_t i = 0; i < r.size(); ++i) r[i] = uint8_t(200 - i);
    return r;
}
// The event's constructor gets only a pointer to this text and no length, so a shorter string
// would let it read past the end.
const std::string c_identity = "0123456789abcdef0123456789ABCDEF";  // exactly 32 characters

// Each size is written as a sum of field widths in wire order, which makes a failing row easy to
// match to its field. The map row, for example, is 7 for the id, 1 for the flag, three 8-bit
// values, then 56 and 40 bits for names of 7 and 5 characters: 128 bits.
TEST_F(SessionEventsTest, EveryFormatHasItsExactBitsAndReadsBack) {
    // Some rows capture this block and line63 by reference, so both must be declared before the
    // table and outlive the loop that runs it.
    const std::vector<uint8_t> response = responseBlock();
    const std::string line63(63, 'w');
    const WireCase cases[] = {
        {"ack", [] { return make<AckEvent>(0xDEADBEEFu); }, 7 + 32, [](Wire& w) { w.bits(0xDEADBEEF, 32); }},
        {"debug, negative",
         [] {
             // The number travels as sign and magnitude, not as two's complement, so a negative
             // value is needed to tell the two forms apart.
             auto e = std::make_unique<DebugEvent>();
             e->m_number = -123456;
             return EventPtr(std::move(e));
         },
         7 + 32, [](Wire& w) { w.signMagnitude(-123456, 32); },
         [](const StreamableEvent& e) { EXPECT_EQ(as<DebugEvent>(e).m_number, -123456); }},
        {"simulation",
         [] {
             // 12.5 has an exact binary form, so the float's 32 bits can be compared without
             // rounding. The flag takes a single bit ahead of it, which leaves the float off any
             // byte boundary.
             auto e = std::make_unique<SimulationEvent>();
             e->m_flag = true;
             e->m_gameTime = 12.5f;
             return EventPtr(std::move(e));
         },
         7 + 1 + 32, [](Wire& w) { w.bits(1, 1).f32(12.5f); }},
        {"connection type 6 takes 3 bits",
         [] {
             // 6 is 110 in binary and uses all three bits. It is also the largest type that can be
             // sent: 7 would fit the width but is refused on writing and on reading.
             auto e = std::make_unique<ConnectionTypeEvent>();
             e->m_connectionType = 6;
             return EventPtr(std::move(e));
         },
         7 + 3, [](Wire& w) { w.bits(6, 3); }},
        {"update rate",
         [] {
             auto e = std::make_unique<UpdateRateEvent>();
             e->m_updateRate = 20;
             return EventPtr(std::move(e));
         },
         7 + 8, [](Wire& w) { w.bits(20, 8); }},
        {"map", [] { return make<MapEvent>(true, "level_a", uint8_t(2), "mymod"); }, 7 + 1 + 8 + 8 + 8 + 56 + 40,
         [](Wire& w) { w.bits(1, 1).bits(7, 8).bits(5, 8).bits(2, 8).text("level_a", 7).text("mymod", 5); },
         [](const StreamableEvent& e) {
             // The level and mod name lengths, 7 and 5, both go out before either text, and no
             // zero is sent behind the names. Only the lengths separate "level_a" from "mymod", so
             // a wrong one would move characters from one name to the other.
             EXPECT_EQ(as<MapEvent>(e).getLevelName(), "level_a");
             EXPECT_EQ(as<MapEvent>(e).getModName(), "mymod");
         }},
        {"map with an empty mod name sends no mod name bits",
         [] { return make<MapEvent>(true, "x", uint8_t(1), ""); }, 7 + 1 + 8 + 8 + 8 + 8,
         [](Wire& w) { w.bits(1, 1).bits(1, 8).bits(0, 8).bits(1, 8).text("x", 1); }},
        {"challenge without extra bytes",
         [] { return make<ChallengeEvent>(c_challenge, "mod", -1, nullptr); }, 7 + 80 + 32 + 8 + 24 + 64,
         [](Wire& w) { w.raw(c_challenge, 10).signMagnitude(-1, 32).bits(3, 8).text("mod", 3).text("", 8); },
         [](const StreamableEvent& e) {
             // A null pointer for the extra bytes does not shorten the message: their 64 bits are
             // still sent, giving 7 + 80 + 32 + 8 + 24 + 64 = 215 bits. The identifier -1 checks
             // that the sign survives the trip.
             EXPECT_EQ(as<ChallengeEvent>(e).m_modIdentifier, -1);
             EXPECT_EQ(as<ChallengeEvent>(e).getModName(), "mod");
         }},
        {"challenge with extra bytes",
         [] { return make<ChallengeEvent>(c_challenge, "", 4242, c_extra); }, 7 + 80 + 32 + 8 + 64,
         [](Wire& w) { w.raw(c_challenge, 10).signMagnitude(4242, 32).bits(0, 8).raw(c_extra, 8); },
         [](const StreamableEvent& e) {
             // The empty mod name costs only its 8-bit length here, so the extra bytes follow that
             // length directly.
             const auto& c = as<ChallengeEvent>(e);
             EXPECT_EQ(std::memcmp(c.m_extra, c_extra, 8), 0);
             EXPECT_EQ(c.m_extra[8], 0) << "the reader puts a zero behind the eight bytes";
         }},
        {"challenge response",
         [&] {
             // The constructor call has no argument for the flag, so it is set afterwards; it goes
             // out as the single last bit. 0xFFFFFFF0 has its top bit set and would come back
             // changed if the three session values were treated as signed magnitudes.
             auto e = std::make_unique<ChallengeResponseEvent>(response.data(), 1u, 2u, 0xFFFFFFF0u, 77,
                                                               reinterpret_cast<const uint8_t*>(c_identity.data()));
             e->m_flag = 1;
             return EventPtr(std::move(e));
         },
         7 + 584 + 96 + 32 + 256 + 1,
         [&](Wire& w) {
             w.raw(response.data(), 73).bits(1, 32).bits(2, 32).bits(0xFFFFFFF0u, 32).signMagnitude(77, 32);
             w.text(c_identity, 32).bits(1, 1);
         },
         [](const StreamableEvent& e) {
             // The 32 identity characters arrive without a terminator, so the reader must supply
             // the zero at index 32, one place behind the last received character.
             const auto& r = as<ChallengeResponseEvent>(e);
             EXPECT_EQ(r.getIdentity(), c_identity);
             EXPECT_EQ(r.m_identity[32], 0);
             EXPECT_EQ(r.m_sessionValues[2], 0xFFFFFFF0u);
         }},
        {"game rules", [] { return make<GameRulesEvent>(1, 0, 0.5f, 1.25f, 1800u, 77u, 1); },
         7 + 32 + 1 + 1 + 32 + 32 + 32 + 1,
         [](Wire& w) { w.f32(0.5f).bits(1, 1).bits(0, 1).f32(1.25f).bits(1800, 32).bits(77, 32).bits(1, 1); }},
        {"welcome line", [] { return make<WelcomeMsgEvent>(3, "hello"); }, 7 + 8 + 48 + 8,
         [](Wire& w) { w.bits(6, 8).text("hello", 6).signMagnitude(3, 8); },
         [](const StreamableEvent& e) { EXPECT_EQ(as<WelcomeMsgEvent>(e).getText(), "hello"); }},
        {"welcome line of 63 characters sends 64 bytes", [&] { return make<WelcomeMsgEvent>(0, line63); },
         7 + 8 + 512 + 8, [&](Wire& w) { w.bits(64, 8).text(line63, 64).signMagnitude(0, 8); }},
        {"empty welcome line sends its zero", [] { return make<WelcomeMsgEvent>(1, ""); }, 7 + 8 + 8 + 8,
         [](Wire& w) { w.bits(1, 8).bits(0, 8).signMagnitude(1, 8); }},
        {"welcome line index 127 is the largest", [] { return make<WelcomeMsgEvent>(127, "a"); }, 7 + 8 + 16 + 8,
         [](Wire& w) { w.bits(2, 8).text("a", 2).signMagnitude(127, 8); },
         [](const StreamableEvent& e) { EXPECT_EQ(as<WelcomeMsgEvent>(e).m_lineIndex, 127); }},
        {"reset map",
         [] {
             // Here -1 goes out as the plain 32-bit pattern 0xFFFFFFFF, unlike the debug number,
             // whose sign is kept apart from its magnitude.
             auto e = std::make_unique<ResetMapEvent>();
             e->m_highestNetworkId = -1;
             return EventPtr(std::move(e));
         },
         7 + 32, [](Wire& w) { w.bits(0xFFFFFFFFu, 32); },
         [](const StreamableEvent& e) { EXPECT_EQ(as<ResetMapEvent>(e).m_highestNetworkId, -1); }},
        {"checksum",
         [] {
             // Each length stands directly before its own text in this event, while the map event
             // sends its lengths together first. The checksum is not a constructor argument and
             // follows both texts.
             auto e = std::make_unique<CheckSumEvent>("name", "two");
             e->m_checksum = 0x12345678;
             return EventPtr(std::move(e));
         },
         7 + 8 + 32 + 8 + 24 + 32, [](Wire& w) { w.bits(4, 8).text("name", 4).bits(3, 8).text("two", 3).bits(0x12345678, 32); }},
        {"server info", [] { return make<ServerInfoEvent>("game", "mod", "map"); }, 7 + 3 * 8 + 32 + 24 + 24,
         [](Wire& w) { w.bits(4, 8).text("game", 4).bits(3, 8).text("mod", 3).bits(3, 8).text("map", 3); }},
        {"server info 2", [] { return make<ServerInfoEvent2>("My Server"); }, 7 + 8 + 72,
         [](Wire& w) { w.bits(9, 8).text("My Server", 9); }},
        {"timer sync",
         [] {
             // The two values differ so that sending them in the wrong order would show.
             auto e = std::make_unique<TimerSyncEvent>();
             e->m_timeLimit = 1800;
             e->m_gameTime = 95;
             return EventPtr(std::move(e));
         },
         7 + 64, [](Wire& w) { w.bits(1800, 32).bits(95, 32); }},
        {"database complete",
         [] {
             // 512 and 513 need more than 8 bits, so a field narrower than the expected 16 would
             // lose them, and their difference reveals a swap.
             auto e = std::make_unique<DataBaseCompleteEvent>();
             e->m_spawnPointManagerId = 512;
             e->m_scoreManagerId = 513;
             return EventPtr(std::move(e));
         },
         7 + 32, [](Wire& w) { w.bits(512, 16).bits(513, 16); }},
        {"database complete ack is the id alone", [] { return make<DatabaseCompleteAckEvent>(); }, 7, [](Wire&) {}},
        {"set level",
         [] {
             // Both names take a fixed 64 bytes, 512 bits each, whatever their length, and no
             // count is sent for them. The assignments do not follow the wire order: the 10 of
             // m_settingA is the first value behind the names. 300 and 999 exceed 255 and so
             // exercise the 16-bit fields.
             auto e = std::make_unique<SetLevelEvent>();
             storeEventText(e->m_levelName, "Vd2740/Levels/tiny");
             storeEventText(e->m_secondName, "tiny");
             e->m_gameMode = 2;
             e->m_settingA = 10;
             e->m_nameTagDistance1 = 100;
             e->m_nameTagDistance2 = 300;
             e->m_templateChecksum = 0xA5;
             e->m_team1Tickets = 150;
             e->m_team2Tickets = 999;
             e->m_minimumPlayers = 2;
             e->m_timeLimit = 3600;
             return EventPtr(std::move(e));
         },
         7 + 512 + 512 + 8 + 8 + 16 + 8 + 16 + 16 + 8 + 32 + 32,
         [](Wire& w) {
             w.text("Vd2740/Levels/tiny", 64).text("tiny", 64);
             w.bits(10, 8).bits(100, 8).bits(300, 16).bits(0xA5, 8).bits(150, 16).bits(999, 16).bits(2, 8);
             w.bits(3600, 32).bits(2, 32);
         },
         [](const StreamableEvent& e) { EXPECT_EQ(as<SetLevelEvent>(e).getLevelName(), "Vd2740/Levels/tiny"); }},
        {"session id",
         [] {
             // The id fills a fixed field of 64 bytes without a count, so its 14 characters cost
             // as much as a full text.
             auto e = std::make_unique<SessionIdEvent>();
             storeEventText(e->m_sessionId, "abc_ClientID_3");
             return EventPtr(std::move(e));
         },
         7 + 512, [](Wire& w) { w.text("abc_ClientID_3", 64); }},
    };
    for (const WireCase& c : cases) expectWireCase(c);
}

// Each text may use its array up to the last place, which is kept for the zero: 70 characters
// become 63 with the zero at index 63, and 40 become 31 with the zero at index 31.
TEST_F(SessionEventsTest, ConstructorsCutTextsToTheirLimits) {
    // Must exist before the first event is built, or a message from a constructor would go
    // uncounted.
    WarningAndErrorCapture log;
    const MapEvent map(true, std::string(70, 'L'), 1, std::string(40, 'M'));
    EXPECT_EQ(map.m_levelNameLength, 63);
    EXPECT_EQ(map.getLevelName(), std::string(63, 'L'));
    EXPECT_EQ(map.m_levelName[63], 0);
    EXPECT_EQ(map.m_modNameLength, 31);
    EXPECT_EQ(map.m_modName[31], 0);

    // The welcome count includes the ending zero, unlike the map's lengths: 100 characters are cut
    // to 63, and the count is 64. In the same way "hello" is sent with a count of 6.
    const WelcomeMsgEvent welcome(0, std::string(100, 'w'));
    EXPECT_EQ(welcome.m_textCount, 64u);
    EXPECT_EQ(welcome.getText(), std::string(63, 'w'));

    // Both texts are just one character too long, which tests the exact border: 64 becomes 63 and
    // 32 becomes 31.
    const CheckSumEvent checksum(std::string(64, 'n'), std::string(32, 's'));
    EXPECT_EQ(checksum.m_nameLength, 63);
    EXPECT_EQ(checksum.m_secondTextLength, 31);
    EXPECT_EQ(log.entries().size(), 0u) << "these constructors cut silently";
}

// The server's own names (mod, map, server) that are too long are reported as warnings and cut: a long mod or level
// name must never end the server when a client joins.
TEST_F(SessionEventsTest, OverLongServerNamesAreReportedAsWarningsAndCut) {
    // The event is built inside the function and not in the table, because its warning must appear
    // while the loop's capture is alive.
    struct Case {
        const char* name;
        std::function<std::string()> build;  // answers the stored text
        std::string expectedMessage;
        std::string expectedText;
    };
    // One character above the limit of 15. The letters all differ, so the expected text shows that
    // the cut falls at the end and drops only the "P".
    const std::string mod16 = "ABCDEFGHIJKLMNOP";
    const std::string long32 = std::string(32, 'S');
    const Case cases[] = {
        {"challenge mod name of 16", [&] { return ChallengeEvent(c_challenge, mod16, 7, nullptr).getModName(); },
         "modName to long " + mod16, mod16.substr(0, 15)},
        {"game id", [&] { return ServerInfoEvent(mod16, "m", "p").getGameId(); }, "gameId to long " + mod16,
         mod16.substr(0, 15)},
        {"mod id", [&] { return ServerInfoEvent("g", mod16, "p").getModId(); }, "modId to long " + mod16,
         mod16.substr(0, 15)},
        {"map id", [&] { return ServerInfoEvent("g", "m", mod16).getMapId(); }, "mapId to long " + mod16,
         mod16.substr(0, 15)},
        {"server name", [&] { return ServerInfoEvent2(long32).getServerName(); }, "serverName to long " + long32,
         long32.substr(0, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WarningAndErrorCapture log;
        EXPECT_EQ(c.build(), c.expectedText);
        // Stops the test here if nothing was logged, since the next checks read entry 0. The
        // logged text carries the whole name, not the cut one.
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].level, c_DTWarning);
        EXPECT_EQ(log.entries()[0].text, c.expectedMessage);
    }
    // Counterpart of the loop: 15 and 31 characters are the longest that fit, and they are kept
    // whole without a report.
    WarningAndErrorCapture log;
    EXPECT_EQ(ChallengeEvent(c_challenge, mod16.substr(0, 15), 7, nullptr).m_modNameLength, 15);
    EXPECT_EQ(ServerInfoEvent2(long32.substr(0, 31)).m_serverNameLength, 31);
    EXPECT_EQ(log.entries().size(), 0u) << "a name at its limit is not reported";
}

// The constructors would keep texts within bounds, so the fields are overwritten after
// construction to reach the checks made on writing. Each value is one above the largest accepted:
// 6 for the type, 63 for the level name, 64 for the welcome count and 31 for the server name.
TEST_F(SessionEventsTest, ValuesOutsideTheirFieldsCannotBeWritten) {
    ConnectionTypeEvent type;
    type.m_connectionType = 7;
    EXPECT_FALSE(writes(type));

    MapEvent map(true, "level", 1, "mod");
    map.m_levelNameLength = 64;  // longer than the array's text can be
    EXPECT_FALSE(writes(map));

    WelcomeMsgEvent welcome(0, "x");
    welcome.m_textCount = 65;
    EXPECT_FALSE(writes(welcome));

    ServerInfoEvent2 info("name");
    info.m_serverNameLength = 32;
    EXPECT_FALSE(writes(info));
}

// Apart from the rows named "cut short", rows with an overlong count also supply that many bytes,
// so the refusal comes from the length and not from missing data. Accepted neighbours such as 63
// against 64 fix the border exactly.
TEST_F(SessionEventsTest, ReceivedLengthsBeyondTheirArraysFailTheRead) {
    struct Case {
        const char* name;
        GameEventType type;
        // Writes the fields only; the event type is handed over separately in the member above.
        std::function<void(Wire&)> fields;
        bool ok;
    };
    const Case cases[] = {
        {"map level name 63", GEMap, [](Wire& w) { w.bits(1, 1).bits(63, 8).bits(0, 8).bits(1, 8).text("", 63); }, true},
        {"map level name 64", GEMap, [](Wire& w) { w.bits(1, 1).bits(64, 8).bits(0, 8).bits(1, 8).text("", 64); }, false},
        {"map mod name 31", GEMap, [](Wire& w) { w.bits(1, 1).bits(0, 8).bits(31, 8).bits(1, 8).text("", 31); }, true},
        {"map mod name 32", GEMap, [](Wire& w) { w.bits(1, 1).bits(0, 8).bits(32, 8).bits(1, 8).text("", 32); }, false},
        {"challenge mod name 16", GEChallenge,
         [](Wire& w) { w.text("", 10).bits(0, 32).bits(16, 8).text("", 16 + 8); }, false},
        {"welcome count 64", GEWelcomeMsg, [](Wire& w) { w.bits(64, 8).text("", 64).bits(0, 8); }, true},
        {"welcome count 65", GEWelcomeMsg, [](Wire& w) { w.bits(65, 8).text("", 65).bits(0, 8); }, false},
        {"welcome count 255", GEWelcomeMsg, [](Wire& w) { w.bits(255, 8).text("", 255).bits(0, 8); }, false},
        {"checksum name 64", GECheckSumEvent, [](Wire& w) { w.bits(64, 8).text("", 64).bits(0, 8).bits(0, 32); }, false},
        {"checksum second text 32", GECheckSumEvent, [](Wire& w) { w.bits(0, 8).bits(32, 8).text("", 32).bits(0, 32); },
         false},
        {"server info game id 16", GEServerInfoEvent, [](Wire& w) { w.bits(16, 8).text("", 16).bits(0, 16); }, false},
        {"server info mod id 16", GEServerInfoEvent, [](Wire& w) { w.bits(0, 8).bits(16, 8).text("", 16).bits(0, 8); },
         false},
        {"server info map id 16", GEServerInfoEvent, [](Wire& w) { w.bits(0, 16).bits(16, 8).text("", 16); }, false},
        {"server name 32", GEServerInfoEvent2, [](Wire& w) { w.bits(32, 8).text("", 32); }, false},
        {"connection type 7 is above the range", GEConnectionType, [](Wire& w) { w.bits(7, 3); }, false},
        {"ack cut short", GEAckEvent, [](Wire& w) { w.bits(0, 8); }, false},
        {"set level cut short", GESetLevel, [](Wire& w) { w.text("lvl", 64); }, false},
    };
    // Only entries of error level are counted, so a refused read may still log a warning.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WarningAndErrorCapture log;
        EXPECT_EQ(readsBack(c.type, c.fields), c.ok);
        EXPECT_EQ(log.count(c_DTError), 0u) << "bad data from a peer is never fatal";
    }
}

// A received text that fills its array still ends inside it.
TEST_F(SessionEventsTest, ReceivedTextsEndInsideTheirArrays) {
    // The message is put together whole, id included, because a count of 64 with no zero among its
    // characters is something the constructor would not produce. The count is legal, so the read
    // succeeds, but the last "x" has to give way to the terminator and 63 remain.
    Wire w;
    w.bits(GEWelcomeMsg, 7).bits(64, 8).text(std::string(64, 'x'), 64).bits(0, 8);
    kesk::orn2::io::BitStream in(1024);
    receive(w.bytes(), in);
    bool ok = false;
    EventPtr e = readReceived(in, ok);
    // The event is dereferenced next, so a failed read must end the test here.
    ASSERT_TRUE(ok);
    const auto& welcome = as<WelcomeMsgEvent>(*e);
    EXPECT_EQ(welcome.m_text[63], 0);
    EXPECT_EQ(std::strlen(welcome.m_text), 63u);
}

// The event is never given the server, so creating the RecordingGameServer must be enough for
// onDelivered() to find it. The order matters: the first call has to come before that object
// exists.
TEST_F(SessionEventsTest, DeliveredMapResetIsReportedToTheGameServer) {
    ResetMapEvent reset;
    reset.onDelivered(3);  // no game server: nothing happens

    RecordingGameServer server;
    reset.onDelivered(3);
    // The recorded value is the argument of onDelivered(), and a single entry shows that one
    // delivery causes one report.
    EXPECT_EQ(server.m_resets, std::vector<int>{3});
    EXPECT_TRUE(server.m_created.empty());
}

}  // namespace
}  // namespace sessioneventstest
