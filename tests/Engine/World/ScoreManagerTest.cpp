/*
 * Drives ScoreManager through scoring, round results, its ring of snapshots and the bit record
 * that carries its state from one manager to another. The fixture creates and initialises a
 * manager for each test and feeds it the game status from g_status, which a test changes to open
 * or close the round. The network tests follow one path: change the live scores, call snapshot to
 * put them in the ring and collect a mask, write the fields of a mask, then read them into a
 * manager and look at both its ring and its team scores. The last two tests go without the
 * fixture, because one needs a manager before init and the other goes through the global
 * scoreManager and the console.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/Net/BitStream.h"
#include "Engine/World/Player.h"
#include "Engine/World/ScoreManager.h"
#include "Engine/World/ScoreSystemModule.h"
#include "TestGamePlayer.h"
#include "support/LogCapture.h"

namespace scoremanagertest {
namespace {

using namespace worldtest;

using io::BitStream;

// The status the manager sees. gameStatusSource is a plain function pointer and cannot capture a
// test's state, so the value has to live at namespace level; SetUp puts it back to 1, a status in
// which events count.
int32_t g_status = 1;
int32_t currentStatus() { return g_status; }

class ScoreManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_status = 1;
        gameStatusSource = &currentStatus;
        // The pointer is cast to the interface that was asked for and from there down to the
        // class, since the tests need class members such as snapshot and the ring getters.
        m_manager = static_cast<ScoreManager*>(
            static_cast<IScoreManager*>(createObject<ScoreManager>(IID_IScoreManager, 0)));
        // When the framework calls SetUp, a failure here skips the test body. In tests that call
        // SetUp themselves it only leaves SetUp, and the body runs on.
        ASSERT_TRUE(m_manager->init(nullptr));
    }
    // m_manager is not cleared after the release, so a second TearDown needs a SetUp in between,
    // or the same manager would be released twice.
    void TearDown() override {
        gameStatusSource = nullptr;
        m_manager->release();
    }

    ScoreManager* m_manager = nullptr;
};

TEST_F(ScoreManagerTest, StartsWithTheDefaultPointsAndAnUndecidedRound) {
    EXPECT_EQ(m_manager->getDeathPoints(), -1);
    EXPECT_EQ(m_manager->getKillPoints(), 3);
    EXPECT_EQ(m_manager->getTKPoints(), -3);
    EXPECT_EQ(m_manager->getCapturePoints(), 20);
    EXPECT_EQ(m_manager->getAttackPoints(), 5);
    EXPECT_EQ(m_manager->getDefencePoints(), 5);
    EXPECT_EQ(m_manager->getObjectivePoints(), 5);
    EXPECT_EQ(m_manager->getObjectiveTKPoints(), -15);
    EXPECT_EQ(m_manager->getWinner(), 0);
    // 4 is the victory type of an undecided round; resetTeamScores goes back to it.
    EXPECT_EQ(m_manager->getVictoryType(), 4);
    EXPECT_EQ(m_manager->minimumBits(), 40u);
    EXPECT_NE(m_manager->queryInterface(IID_INetworkable), nullptr);
}

// Crosses 12 event types with 6 statuses and 4 team numbers, 288 combinations on one manager. For
// a kill by team 2 in status 1, the player's round stats and team 2 each show one kill and 3
// points, the player's total shows 11 kills, and team 1 stays at zero. The same kill in status 2,
// or by team 0 or 3, changes nothing at all.
TEST_F(ScoreManagerTest, ScoreEventsByTypeStatusAndTeam) {
    // Per type the counter it raises and the points it adds; -1 for none.
    const struct {
        // Unsigned, so that the table can hold 0xFFFFFFFF and check that a type far outside the
        // enum is ignored like 7 and 10.
        uint32_t type;
        int32_t counter;
        int32_t points;
    } types[] = {
        {0, SCCaptures, 20}, {1, SCAttacks, 5},    {2, SCDefences, 5}, {3, SCKills, 3},
        {4, SCDeaths, -1},   {5, SCDeaths, -1},    {6, SCTKs, -3},     {7, -1, 0},
        {8, SCObjectives, 5}, {9, SCObjectiveTKs, -15}, {10, -1, 0},   {0xFFFFFFFF, -1, 0},
    };
    const struct {
        int32_t status;
        bool counted;
    } statuses[] = {{0, true}, {1, true}, {2, false}, {3, true}, {4, true}, {5, false}};
    for (const auto& t : types) {
        for (const auto& s : statuses) {
            for (int32_t team : {0, 1, 2, 3}) {
                SCOPED_TRACE("type " + std::to_string(t.type) + " status " + std::to_string(s.status) + " team " +
                             std::to_string(team));
                // The manager is shared by all passes, so the team counters of the last pass must
                // go first. The player needs no reset, being new each time.
                m_manager->resetTeamScores();
                TestGamePlayer player(1, "p", team);
                // Kills from before the event. They show that the event adds to the totals instead
                // of replacing them, and that they do not leak into the round stats.
                player.totalStats[SCKills] = 10;
                g_status = s.status;
                m_manager->addScoreEvent(&player, static_cast<ScoreEventType>(t.type));

                ScoreCounters expected;
                if (s.counted && (team == 1 || team == 2) && t.counter >= 0) {
                    expected[static_cast<ScoreCounter>(t.counter)] = 1;
                    expected[SCScore] = t.points;
                }
                EXPECT_EQ(player.roundStats, expected);
                ScoreCounters total = expected;
                total[SCKills] += 10;
                EXPECT_EQ(player.totalStats, total);
                // Only the event itself runs under the status being tested; the reads below and
                // the next pass's reset run in status 1.
                g_status = 1;
                const ScoreCounters none;
                EXPECT_EQ(m_manager->getTeamScore(1).counters, team == 1 ? expected : none);
                EXPECT_EQ(m_manager->getTeamScore(2).counters, team == 2 ? expected : none);
            }
        }
    }
}

TEST_F(ScoreManagerTest, EventsOfPlayersWithoutGameStateChangeNothing) {
    // An engine player with no game player behind it has no stats to raise. Like the null player,
    // it must be ignored without a crash and without a trace in either team.
    Player* engine = newPlayer();
    m_manager->addScoreEvent(nullptr, SEKill);
    m_manager->addScoreEvent(engine, SEKill);
    EXPECT_EQ(m_manager->getTeamScore(1).counters, ScoreCounters{});
    EXPECT_EQ(m_manager->getTeamScore(2).counters, ScoreCounters{});
    engine->release();
}

TEST_F(ScoreManagerTest, PointsAreSummedWithoutClampingAndWrapAtTheLimit) {
    TestGamePlayer player(1, "p", 2);
    m_manager->setKillPoints(-7);
    m_manager->addScoreEvent(&player, SEKill);
    m_manager->addScoreEvent(&player, SEKill);
    // Two kills at -7 points each: the score may go below zero, while the kill counter still rises
    // by one per event.
    EXPECT_EQ(player.roundStats[SCScore], -14);
    EXPECT_EQ(m_manager->getTeamScore(2).counters[SCKills], 2);
    // A script may set any value; the sum wraps as a 32-bit counter instead of being undefined.
    m_manager->setKillPoints(INT32_MAX);
    m_manager->addScoreEvent(&player, SEKill);
    m_manager->addScoreEvent(&player, SEKill);
    // From -14, the first kill gives -14 + 2147483647 = 2147483633. The second gives 4294967280,
    // which is 16 short of 2^32 and so reads as -16.
    EXPECT_EQ(player.roundStats[SCScore], -16);
}

TEST_F(ScoreManagerTest, TicketsNeverGoBelowZero) {
    TeamScore& team = m_manager->getTeamScore(1);
    team.setTickets(3);
    team.removeTickets(10);
    EXPECT_EQ(team.tickets, 0);
    // setTickets returns the count it stored, not the one it was given.
    EXPECT_EQ(team.setTickets(-5), 0);
    EXPECT_EQ(team.tickets, 0);
    EXPECT_EQ(team.setTickets(200), 200);
    // Removing a negative number adds tickets, here 200 + 50.
    team.removeTickets(-50);
    EXPECT_EQ(team.tickets, 250);
    // INT32_MIN has no positive counterpart in 32 bits, so this removal cannot be done by plain
    // negation. The sum is held at INT32_MAX, unlike the score counters, which wrap.
    team.removeTickets(INT32_MIN);
    EXPECT_EQ(team.tickets, INT32_MAX);
}

// Statuses 2 and 5 are the closed ones and leave the earlier winner, 7, in place. In an open round
// any number is stored as the winner, but only 1 and 2 add a won round: team 3 in status 1 gives
// winner 3 and no round for either team.
TEST_F(ScoreManagerTest, WinnerIsIgnoredWhileTheRoundIsClosed) {
    const struct {
        int32_t status;
        uint8_t team;
        uint8_t winner;
        int32_t won1, won2;
    } cases[] = {
        {1, 1, 1, 1, 0}, {3, 2, 2, 0, 1}, {4, 2, 2, 0, 1}, {1, 0, 0, 0, 0},
        {2, 1, 7, 0, 0}, {5, 2, 7, 0, 0}, {1, 3, 3, 0, 0},
    };
    TearDown();  // each case starts from a fresh manager
    for (const auto& c : cases) {
        SetUp();
        g_status = 1;
        // 7 is no team, so setting it adds no won round and the counts checked below still start
        // from zero.
        m_manager->setWinner(7);  // a mark the closed round must leave alone
        g_status = c.status;
        m_manager->setWinner(c.team);
        EXPECT_EQ(m_manager->getWinner(), c.winner) << int(c.team) << " in status " << c.status;
        EXPECT_EQ(m_manager->getTeamScore(1).roundsWon, c.won1);
        EXPECT_EQ(m_manager->getTeamScore(2).roundsWon, c.won2);
        TearDown();
    }
    // Gives the fixture's own TearDown a live manager to release, as the loop has released the
    // last one.
    SetUp();
}

TEST_F(ScoreManagerTest, ResetKeepsRoundsWonAndLeavesTheRoundUndecided) {
    TestGamePlayer player(1, "p", 1);
    m_manager->addScoreEvent(&player, SEFlagCapture);
    m_manager->getTeamScore(1).setTickets(40);
    m_manager->getTeamScore(2).setTickets(30);
    // This adds a won round to team 2, the one thing here that must outlive the reset.
    m_manager->setWinner(2);
    m_manager->setVictoryType(3);
    m_manager->resetTeamScores();
    for (int32_t team : {1, 2}) {
        EXPECT_EQ(m_manager->getTeamScore(team).counters, ScoreCounters{});
        EXPECT_EQ(m_manager->getTeamScore(team).tickets, 0);
    }
    EXPECT_EQ(m_manager->getTeamScore(2).roundsWon, 1);
    EXPECT_EQ(m_manager->getWinner(), 0);
    EXPECT_EQ(m_manager->getVictoryType(), 4);
}

TEST_F(ScoreManagerTest, AWrongTeamNumberIsFatal) {
    vdtest::LogCapture log{c_DTError};
    // The call logs an error yet still returns a reference that can be written to. The 9 tickets
    // put there must not end up with team 1 or team 2.
    TeamScore& none = m_manager->getTeamScore(3);
    none.setTickets(9);
    EXPECT_TRUE(log.contains("QRN: Incorrect team number 3"));
    EXPECT_EQ(m_manager->getTeamScore(1).tickets, 0);
    EXPECT_EQ(m_manager->getTeamScore(2).tickets, 0);
}

TEST_F(ScoreManagerTest, SnapshotAddsOnlyTheBitsOfChangedFields) {
    uint32_t mask = 0;
    // A fresh manager has zero in every field except the victory type, which is 4, so against an
    // all-zero ring only bit 23 is reported.
    m_manager->snapshot(mask);
    EXPECT_EQ(mask, 1u << 23) << "the victory type differs from the empty ring";
    // Bit 30 belongs to no field. It stands for changes the caller has gathered already, which
    // snapshot must keep, since it only adds bits.
    mask = 1u << 30;
    m_manager->snapshot(mask);
    EXPECT_EQ(mask, 1u << 30) << "nothing changed, and no bit is cleared";

    TestGamePlayer player(1, "p", 2);
    m_manager->addScoreEvent(&player, SEKill);
    m_manager->getTeamScore(1).setTickets(12);
    m_manager->setWinner(1);
    mask = 0;
    m_manager->snapshot(mask);
    // Team 1 has the fields from 0 and team 2 the same ones 11 higher. The kill sets 12 and 19
    // (team 2's kills and score), the tickets set 9, and the winner sets 22 along with 10, team
    // 1's rounds won.
    EXPECT_EQ(mask, (1u << 12) | (1u << 19) | (1u << 9) | (1u << 10) | (1u << 22));
    // Three snapshots were taken, and the second used up an entry too although nothing had
    // changed.
    EXPECT_EQ(m_manager->getNewestIndex(), 3u);
}

// A state with one field set, its record written for that field alone, byte for byte.
TEST_F(ScoreManagerTest, WriteSendsTheMaskThenSignAndMagnitudeLowBitFirst) {
    // Each record is a 24-bit mask, then 18 bits for a team field or 3 for the winner. Kills of 5
    // give mask bytes 02 00 00, then a sign bit 0 and the magnitude 101 from its low bit, so the
    // next byte has bits 1 and 3 set: 0x0A. For -3 the sign bit is 1 and two magnitude bits
    // follow, giving 0x07. With 24 + 18 = 42 bits the buffer is 6 bytes long.
    const struct {
        const char* what;
        void (*set)(ScoreManager&);
        uint32_t mask;
        std::vector<uint8_t> bytes;
        uint32_t bits;
    } cases[] = {
        {"team 1 kills 5", [](ScoreManager& m) { m.getTeamScore(1).counters[SCKills] = 5; }, 1u << 1,
         {0x02, 0x00, 0x00, 0x0A, 0x00, 0x00}, 42},
        {"team 1 score -3", [](ScoreManager& m) { m.getTeamScore(1).counters[SCScore] = -3; }, 1u << 8,
         {0x00, 0x01, 0x00, 0x07, 0x00, 0x00}, 42},
        {"winner 2", [](ScoreManager& m) { m.setWinner(2); }, 1u << 22, {0x00, 0x00, 0x40, 0x04}, 27},
        {"nothing", [](ScoreManager&) {}, 0, {0x00, 0x00, 0x00}, 24},
    };
    TearDown();  // each case starts from a fresh manager
    for (const auto& c : cases) {
        SetUp();
        c.set(*m_manager);
        uint32_t changed = 0;
        // The mask collected here is not the one written, because it also has bit 23 for the
        // victory type. The case's own mask picks the single field.
        m_manager->snapshot(changed);
        BitStream stream(64);
        ASSERT_TRUE(m_manager->write(stream, nullptr, c.mask, 0, false)) << c.what;
        EXPECT_EQ(stream.getSizeInBits(), c.bits) << c.what;
        // bitsFor has to agree with what write really puts out, as the size of a record is worked
        // out from it in advance.
        EXPECT_EQ(ScoreManager::bitsFor(c.mask), c.bits) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSizeInBytes()), c.bytes)
            << c.what;
        TearDown();
    }
    SetUp();
}

TEST_F(ScoreManagerTest, RoundTripKeepsTheLowBitsOfOversizedFields) {
    // A team field has one sign bit and 17 bits of magnitude, so it holds at most 131071 either
    // way. 131077 keeps only its low 17 bits and arrives as 5.
    m_manager->getTeamScore(1).counters[SCKills] = 131072 + 5;
    m_manager->getTeamScore(1).counters[SCScore] = -131071;
    m_manager->getTeamScore(2).counters[SCDeaths] = 131071;
    m_manager->getTeamScore(2).setTickets(77);
    m_manager->getTeamScore(1).roundsWon = 3;
    // Also gives team 2 its one won round, which is checked on the client below.
    m_manager->setWinner(2);
    uint32_t mask = 0;
    m_manager->snapshot(mask);

    BitStream stream(128);
    ASSERT_TRUE(m_manager->write(stream, nullptr, m_manager->fullUpdateMask(), 0, false));
    EXPECT_EQ(stream.getSizeInBits(), 24u + 22u * 18u + 2u * 3u);

    // A second manager plays the receiving side. The fixture knows nothing of it, so the test
    // releases it itself.
    ScoreManager* client =
        static_cast<ScoreManager*>(static_cast<IScoreManager*>(createObject<ScoreManager>(IID_IScoreManager, 0)));
    ASSERT_TRUE(client->init(nullptr));
    // The same stream is turned round, and the client reads from the first bit what the server
    // side has just written.
    stream.setMode(BitStream::ModeRead);
    client->read(stream, 0.0f, false, nullptr, false);
    EXPECT_FALSE(stream.m_errorFlag);
    EXPECT_EQ(client->getTeamScore(1).counters[SCKills], 5) << "reduced modulo 131072";
    EXPECT_EQ(client->getTeamScore(1).counters[SCScore], -131071);
    EXPECT_EQ(client->getTeamScore(2).counters[SCDeaths], 131071);
    EXPECT_EQ(client->getTeamScore(2).tickets, 77);
    EXPECT_EQ(client->getTeamScore(1).roundsWon, 3);
    EXPECT_EQ(client->getTeamScore(2).roundsWon, 1);
    EXPECT_EQ(client->getWinner(), 2);
    EXPECT_EQ(client->getVictoryType(), 0) << "4 has no room in two bits of magnitude";
    client->release();
}

TEST_F(ScoreManagerTest, WriteBudgetIsExactAndAFailedWriteLeavesNothing) {
    uint32_t mask = 0;
    m_manager->getTeamScore(1).counters[SCKills] = 1;
    m_manager->snapshot(mask);
    const uint32_t fields = (1u << 1) | (1u << 23);
    // Mask, one team field and the victory type make 45 bits. An 8-byte stream has 64, so 19 bits
    // are filled first for the write that just fits and 20 for the one that is a single bit short.
    const uint32_t need = 24 + 18 + 3;
    for (uint32_t room : {need, need - 1}) {
        BitStream stream(8);
        stream.writeBits(0x5, 64 - room);  // what others wrote before
        const uint32_t before = stream.getBitPosition();
        const bool written = m_manager->write(stream, nullptr, fields, 0, false);
        EXPECT_EQ(written, room == need) << room;
        // A refused write takes back the position and the size, so that whoever shares the stream
        // can go on after its own bits.
        EXPECT_EQ(stream.getBitPosition(), written ? before + need : before) << room;
        EXPECT_EQ(stream.getSizeInBits(), written ? before + need : before) << room;
        EXPECT_FALSE(stream.m_errorFlag);
    }

    // A stream that already failed takes nothing and is cleared for its owner.
    BitStream failed(64);
    // Reading from an empty stream raises the error flag, and switching back to write mode does
    // not clear it.
    failed.readBits(8);
    failed.setMode(BitStream::ModeWrite);
    ASSERT_TRUE(failed.m_errorFlag);
    EXPECT_FALSE(m_manager->write(failed, nullptr, fields, 0, false));
    EXPECT_FALSE(failed.m_errorFlag);
    EXPECT_EQ(failed.getBitPosition(), 0u);
    EXPECT_EQ(failed.getSizeInBits(), 0u);
}

// Builds a record as a server would send it: the mask, then each field in order.
std::vector<uint8_t> record(uint32_t mask, const std::vector<int32_t>& values) {
    BitStream stream(128);
    stream.writeBits(mask, 24);
    size_t next = 0;
    // Values are taken in order of the set bits, lowest field first, so there must be one for
    // each; at() throws if one is missing. Fields 0 to 21 take 18 bits, and 22 and 23 take 3.
    for (uint32_t field = 0; field < 24; ++field)
        if (mask & (1u << field)) stream.writeSignedInt(values.at(next++), field < 22 ? 18 : 3);
    return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSizeInBytes());
}

// Also used for records that are too short: the stream's error flag must be down afterwards in
// every case, so a read that fails has to clear it. The assertion on setData only leaves this
// helper, not the test that called it.
void readRecord(ScoreManager& manager, const std::vector<uint8_t>& bytes, bool reset = false) {
    BitStream stream(64);
    ASSERT_TRUE(stream.setData(bytes.data(), static_cast<uint32_t>(bytes.size())));
    stream.setMode(BitStream::ModeRead);
    manager.read(stream, 0.0f, reset, nullptr, false);
    EXPECT_FALSE(stream.m_errorFlag);
}

TEST_F(ScoreManagerTest, ReadKeepsSixteenEntriesAndFieldsOutsideTheMask) {
    readRecord(*m_manager, record(1u << 1, {4}));
    EXPECT_EQ(m_manager->getRingCount(), 1u);
    EXPECT_EQ(m_manager->getNewestIndex(), 0u);
    readRecord(*m_manager, record(1u << 9, {-5}));
    EXPECT_EQ(m_manager->getTeamScore(1).tickets, 0) << "a negative ticket count is stored as 0";
    // The ring keeps the value as received, and only the live ticket count is held at zero. The
    // next record is built on this entry, so the two may differ.
    EXPECT_EQ(m_manager->getRingEntry(1)->fields[9], -5);
    EXPECT_EQ(m_manager->getRingEntry(1)->fields[1], 4) << "copied from the previous entry";
    EXPECT_EQ(m_manager->getTeamScore(1).counters[SCKills], 4);

    // With the two reads above this makes 16 entries, the full ring, at indices 0 to 15. The next
    // read wraps round to index 0 and overwrites the oldest entry, which moves the oldest index to
    // 1.
    for (int32_t i = 0; i < 14; ++i) readRecord(*m_manager, record(1u << 12, {i}));
    EXPECT_EQ(m_manager->getRingCount(), 16u);
    EXPECT_EQ(m_manager->getOldestIndex(), 0u);
    readRecord(*m_manager, record(1u << 22, {1}));
    EXPECT_EQ(m_manager->getRingCount(), 16u);
    EXPECT_EQ(m_manager->getOldestIndex(), 1u);
    EXPECT_EQ(m_manager->getNewestIndex(), 0u);
    EXPECT_EQ(m_manager->getWinner(), 1);
    EXPECT_EQ(m_manager->getTeamScore(2).counters[SCKills], 13);

    // A reset empties the ring before the record is stored, so even one with no fields ends up as
    // the single entry at index 0.
    readRecord(*m_manager, record(0, {}), true);
    EXPECT_EQ(m_manager->getRingCount(), 1u);
    EXPECT_EQ(m_manager->getNewestIndex(), 0u);
    EXPECT_EQ(m_manager->getOldestIndex(), 0u);
}

TEST_F(ScoreManagerTest, AShortRecordIsRefusedWithAWarning) {
    vdtest::LogCapture log{c_DTWarning, c_DTError};
    readRecord(*m_manager, record(1u << 1, {4}));
    std::vector<uint8_t> cut = record((1u << 1) | (1u << 2), {9, 9});
    // Two team fields need 24 + 36 = 60 bits, 8 bytes. The 4 bytes left hold the mask and 8 bits
    // more, too few for the first field, so neither field may be applied.
    cut.resize(4);
    readRecord(*m_manager, cut);
    EXPECT_EQ(m_manager->getTeamScore(1).counters[SCKills], 4);
    EXPECT_EQ(m_manager->getTeamScore(1).counters[SCCaptures], 0);
    // 16 bits do not even hold the mask, which gives a different warning. In both cases the kills
    // from the first, whole record stay.
    readRecord(*m_manager, {0x02, 0x00});
    EXPECT_EQ(m_manager->getTeamScore(1).counters[SCKills], 4);
    EXPECT_EQ(log.count(c_DTError), 0u);
    EXPECT_TRUE(log.contains("read error"));
    EXPECT_TRUE(log.contains("Failed to read mask"));
}

// Without the fixture, because its SetUp would call init. Before that, snapshot must leave the
// mask alone and write must fail without putting a bit in the stream.
TEST(ScoreManagerRingTest, NothingHappensBeforeInit) {
    ScoreManager* manager =
        static_cast<ScoreManager*>(static_cast<IScoreManager*>(createObject<ScoreManager>(IID_IScoreManager, 0)));
    uint32_t mask = 0;
    manager->snapshot(mask);
    EXPECT_EQ(mask, 0u);
    BitStream stream(64);
    EXPECT_FALSE(manager->write(stream, nullptr, 1, 0, false));
    EXPECT_EQ(stream.getSizeInBits(), 0u);
    manager->release();
}

TEST(ScoreSystemModuleTest, ClassAndPointProperties) {
    auto* module = new ScoreSystemModule();
    std::vector<ClassInfo> classes;
    module->getClasses(classes);
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes[0].classId, 50361u);
    EXPECT_EQ(classes[0].className, "kesk.orn2.world.ScoreManager");
    EXPECT_EQ(classes[0].factory(IID_IScoreManager, 1), nullptr);
    classManager->registerModule(module);
    EXPECT_TRUE(module->init());

    std::vector<std::string> names;
    for (ConsoleObject* command : scoreManagerConsoleObjects()) {
        names.push_back(std::string(command->getObjectName()) + "." + command->getMethodName());
        EXPECT_EQ(command->getKind(), CBKProperty);
        EXPECT_EQ(command->getAccessMask(), c_fullAccess);
        EXPECT_STREQ(command->getReturnType(), "int");
        // Checked before createScoreManager is called below; the commands exist by now but are not
        // active yet.
        EXPECT_FALSE(command->isActive());
    }
    const std::vector<std::string> expected = {
        "ScoreManager.death",   "ScoreManager.kill",      "ScoreManager.TK",        "ScoreManager.attack",
        "ScoreManager.defence", "ScoreManager.capture",   "ScoreManager.Objective", "ScoreManager.ObjectiveTK"};
    ASSERT_EQ(names.size(), expected.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_TRUE(equalsNoCase(names[i], expected[i])) << names[i];

    ASSERT_NE(createScoreManager(CID_ScoreManager), nullptr);
    // Pairs each console property with the getter that must show its value, so that the check goes
    // past the console to the manager itself.
    const struct {
        const char* name;
        int32_t (IScoreManager::*get)() const;
    } properties[] = {
        {"death", &IScoreManager::getDeathPoints},   {"kill", &IScoreManager::getKillPoints},
        {"TK", &IScoreManager::getTKPoints},         {"attack", &IScoreManager::getAttackPoints},
        {"defence", &IScoreManager::getDefencePoints}, {"capture", &IScoreManager::getCapturePoints},
        {"Objective", &IScoreManager::getObjectivePoints}, {"ObjectiveTK", &IScoreManager::getObjectiveTKPoints},
    };
    // Rises by one per property, from 100 to 107, so a command tied to the wrong points shows up
    // as a wrong number.
    int32_t value = 100;
    for (const auto& p : properties) {
        std::string result;
        io::mainConsole.interpretLine(std::string("ScoreManager.") + p.name + " " + std::to_string(value), result,
                                  c_totalAccess);
        EXPECT_EQ((scoreManager->*p.get)(), value) << p.name;
        // Without an argument the property is read instead of set. The object name is in lower
        // case here, as names are matched without regard to case.
        io::mainConsole.interpretLine(std::string("scoremanager.") + p.name, result, c_totalAccess);
        EXPECT_EQ(result, std::to_string(value)) << p.name;
        ++value;
    }
    EXPECT_EQ(createScoreManager(1), nullptr) << "the old one is released either way";
    EXPECT_EQ(scoreManager, nullptr);
}

}  // namespace
}  // namespace scoremanagertest
