/*
 * Checks the base that game events rest on: the names of type ids, the registry of makers,
 * cloning, the event pool, the error state of streams and the fixed-size text helpers. Most tests
 * look up a maker by id, let it create or clone an event and then write that event or compare it.
 * The id table drives both the name test and the registry test, so a new event type needs a row
 * there and a new registry count. The registry and the pool pointer are shared by the whole
 * process, so a test that changes either has to leave it as it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameEvents/EventTestSupport.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"

namespace gameeventtest {
namespace {

using namespace kesk::vd;
using namespace vdtest;

using kesk::orn2::MemoryPool;
using kesk::orn2::c_DTError;
using kesk::orn2::io::BitStream;

class GameEventTest : public ::testing::Test {
protected:
    // Runs before each test. A fatal failure while the system comes up is recorded here, and gtest
    // then skips the test body, so no test goes on without makers or pool.
    void SetUp() override { ensureGameEventSystem(); }
    // Valid once SetUp has run: the global pointer is dereferenced without a check, and the cast
    // relies on it pointing to a MemoryPool.
    static MemoryPool& pool() { return *static_cast<MemoryPool*>(gameEventPool); }
    // Adds up the used blocks of the first pool and of those chained behind it, since events past
    // the first pool's capacity are counted in a later link.
    static int32_t liveEvents() {
        int32_t used = 0;
        for (const MemoryPool* p = &pool(); p; p = p->chainedPool()) used += p->usedCount();
        return used;
    }
};

// Every id of the type table with its printed name; ids not listed print "GENone".
struct NamedId {
    int id;
    const char* name;
};
// Rows that print "GENone" are still real ids with a maker of their own; they merely have no name.
// Id 63 is left out because it is the value that unknown names parse to and it has no maker.
const NamedId c_table[] = {
    {2, "GEAckEvent"},
    {3, "GEDebugEvent"},
    {4, "GESimulation"},
    {5, "GECreateMultipleObjects"},
    {6, "GEDestroyObject"},
    {7, "GECreateObject"},
    {8, "GECreatePlayer"},
    {9, "GESetDefaultVehicle"},
    {10, "GESetVehicle"},
    {11, "GEExitVehicle"},
    {12, "GEDestroyPlayer"},
    {13, "GESetPlayerName"},
    {14, "GESetTempCamera"},
    {15, "GEConnectionType"},
    {16, "GEUpdateRate"},
    {17, "GECreatePlayerAck"},
    {18, "GEVote"},
    {19, "GEMap"},
    {20, "GEChallenge"},
    {21, "GEChallengeResponse"},
    {22, "GENone"},
    {23, "GENone"},
    {24, "GENone"},
    {25, "GECheckSumEvent"},
    {26, "GEServerInfoEvent"},
    {27, "GEServerInfoEvent2"},
    {30, "GEFlagHolder"},
    {35, "GEHandlePickup"},
    {36, "GEGameStatus"},
    {37, "GEControlPointCaptured"},
    {38, "GENone"},
    {39, "GENone"},
    {40, "GEChatFragment"},
    {41, "GENone"},
    {42, "GEScoreMsg"},
    {47, "GESpawnRequest"},
    {48, "GEStatsKills"},
    {49, "GEStatsShots"},
    {50, "GEStatsHits"},
    {51, "GESuicide"},
    {52, "GEDatabaseComplete"},
    {53, "GEDatabaseCompleteAck"},
    {54, "GESetLevel"},
    {55, "GENone"},
    {57, "GESetTeam"},
    {58, "GERadioMessage"},
    {59, "GETriggerObjectSpawner"},
    {60, "GEHitFromPos"},
    {61, "GERemoteCommand"},
    {62, "GENone"},
};

std::string printed(int id) {
    std::ostringstream out;
    out << GameEventType(id);
    return out.str();
}

// Starts from GEAckEvent, which is 2, so a result of 63 proves that the operator stored a value
// even when the text held no word at all.
GameEventType parsed(const std::string& text) {
    std::istringstream in(text);
    GameEventType type = GEAckEvent;
    in >> type;
    return type;
}

TEST_F(GameEventTest, TypeIdsPrintAndParseByName) {
    for (const NamedId& n : c_table) {
        SCOPED_TRACE(n.id);
        EXPECT_EQ(printed(n.id), n.name);
        // Unnamed rows cannot make the round trip: id 22 prints "GENone", which parses to 63 and
        // not back to 22.
        if (std::string(n.name) != "GENone") {
            EXPECT_EQ(parsed(n.name), n.id);
        }
    }
    for (int unlisted : {0, 1, 28, 29, 31, 43, 56, 63, 64, 127})
        EXPECT_EQ(printed(unlisted), "GENone") << unlisted;
    EXPECT_EQ(parsed("GEChatFragment"), 40);
    EXPECT_EQ(parsed("  GEMap trailing"), GEMap) << "one word is read";
    EXPECT_EQ(parsed("GENone"), 63);
    EXPECT_EQ(parsed("GEWelcomeMsg"), 63);
    EXPECT_EQ(parsed("something"), 63);
    EXPECT_EQ(parsed(""), 63);
}

// Every listed id but 63 has a maker, and nothing else has one; each maker's event has its id, a null link and
// writes the id in 7 bits, least significant first, before its first field.
TEST_F(GameEventTest, EveryListedIdHasAMakerWhoseEventLeadsWithItsId) {
    std::set<int> listed;
    for (const NamedId& n : c_table) listed.insert(n.id);
    // Comparing the two sets catches a missing maker as well as an extra one; the fixed count also
    // notices when table and registry change together.
    std::set<int> registered;
    for (const auto& [id, maker] : gameEventMakers) registered.insert(id);
    EXPECT_EQ(registered, listed);
    EXPECT_EQ(registered.size(), 50u);
    for (int none : {0, 1, 28, 63, 64, -1}) EXPECT_EQ(findGameEventMaker(none), nullptr) << none;

    for (const NamedId& n : c_table) {
        SCOPED_TRACE(n.id);
        GameEventMaker* maker = findGameEventMaker(n.id);
        ASSERT_NE(maker, nullptr);
        // The maker hands back an owning raw pointer, so it goes straight into a unique_ptr and an
        // assertion that returns early cannot leak the pool block.
        EventPtr event(static_cast<StreamableEvent*>(maker->create()));
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->getType(), n.id);
        EXPECT_EQ(event->m_link, nullptr);

        BitStream out(256);
        ASSERT_TRUE(event->write(out));
        ASSERT_GE(out.getSizeInBits(), 7u);
        // The mask drops bit 7, which already belongs to the first field. Id 40 is 0b0101000, so
        // bits 3 and 5 of the first byte are set.
        EXPECT_EQ(out.getBuffer()[0] & 0x7F, n.id);
        for (uint32_t bit = 0; bit < 7; ++bit)
            EXPECT_EQ((out.getBuffer()[0] >> bit) & 1, (n.id >> bit) & 1) << "bit " << bit;
    }
}

TEST_F(GameEventTest, DuplicateRegistrationIsReportedAndKeepsTheFirstMaker) {
    GameEventMaker* first = findGameEventMaker(GEChatFragment);
    // A local object, gone when the test ends. The registry must not keep its address, or later
    // lookups of this id would use a dead maker.
    GameEventMakerMaker<ChatFragmentEvent> second;
    WarningAndErrorCapture log;
    // The answer is true for a duplicate too, so the logged error is what tells a caller that the
    // registration had no effect.
    EXPECT_TRUE(registerGameEventMaker(GEChatFragment, &second));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, c_DTError);
    EXPECT_EQ(log.entries()[0].text, "attempting to register an already registred type");
    EXPECT_EQ(findGameEventMaker(GEChatFragment), first);
}

// A clone is a copy of every byte except the link, which is null.
TEST_F(GameEventTest, CloneCopiesEveryByteButTheLink) {
    GameEventMaker* maker = findGameEventMaker(GECreatePlayer);
    std::unique_ptr<CreatePlayerEvent> source(static_cast<CreatePlayerEvent*>(maker->create()));
    source->m_team = 3;
    storeEventText(source->m_name, "Name");
    source->m_playerId = 17;
    source->m_vehicleNetworkId = 999;
    source->m_isAI = true;
    source->m_runningNumber = 4711;
    // Points the link at the event itself, so that the null found in the copy must come from
    // cloning and not from the source.
    source->m_link = source.get();

    std::unique_ptr<CreatePlayerEvent> copy(static_cast<CreatePlayerEvent*>(maker->clone(*source)));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), source.get());
    EXPECT_EQ(copy->m_link, nullptr);
    EXPECT_EQ(copy->m_runningNumber, 4711u);

    const auto* a = reinterpret_cast<const unsigned char*>(source.get());
    const auto* b = reinterpret_cast<const unsigned char*>(copy.get());
    // The objects are compared in two pieces, before and after the link pointer. Padding is
    // compared as well, so a clone made member by member could fail here.
    const size_t linkAt = reinterpret_cast<const unsigned char*>(&source->m_link) - a;
    EXPECT_EQ(std::memcmp(a, b, linkAt), 0);
    const size_t rest = linkAt + sizeof(GameEvent*);
    EXPECT_EQ(std::memcmp(a + rest, b + rest, sizeof(CreatePlayerEvent) - rest), 0);
}

TEST_F(GameEventTest, CloneOfAnotherClassIsRefused) {
    WarningAndErrorCapture log;
    const SuicideEvent suicide;
    // The maker compares the event with its own class: a suicide event handed to the chat maker
    // gives null and one logged error, not a copy of the wrong layout.
    EXPECT_EQ(findGameEventMaker(GEChatFragment)->clone(suicide), nullptr);
    EXPECT_EQ(log.count(c_DTError), 1u);
}

// Sending keeps the template with its sender: each queued copy is a pool event of its own.
TEST_F(GameEventTest, EventsLiveInThePoolWhichChainsWhenFull) {
    // Counts are taken relative to this value, because other events may already be alive in the
    // shared pool.
    const int32_t before = liveEvents();
    GameEventMaker* maker = findGameEventMaker(GEAckEvent);
    const AckEvent templateEvent(5);
    std::vector<GameEvent*> events;
    // One more than the 1,024 blocks of a single pool, which forces a further pool to be chained.
    for (int i = 0; i < 1025; ++i) {
        events.push_back(maker->clone(templateEvent));
        ASSERT_NE(events.back(), nullptr) << i;
    }
    EXPECT_EQ(liveEvents(), before + 1025);
    EXPECT_NE(pool().chainedPool(), nullptr) << "the 1,025th event comes from a chained pool";
    EXPECT_EQ(pool().elementSize(), c_gameEventBlockSize);
    EXPECT_EQ(pool().capacity(), 1024);
    EXPECT_EQ(static_cast<AckEvent*>(events[1024])->m_value, 5u);
    // A set drops duplicates, so equal sizes mean that no block was handed out twice.
    EXPECT_EQ(std::set<GameEvent*>(events.begin(), events.end()).size(), events.size());
    for (GameEvent* e : events) delete e;
    EXPECT_EQ(liveEvents(), before) << "deleting gives every block back";
}

TEST_F(GameEventTest, MissingPoolIsReported) {
    // The pointer is put back right after the call and before the ASSERT below, which returns from
    // the test on failure and would otherwise leave later tests without a pool.
    kesk::orn2::IMemoryPool* saved = gameEventPool;
    gameEventPool = nullptr;
    WarningAndErrorCapture log;
    EXPECT_EQ(findGameEventMaker(GEVote)->create(), nullptr);
    gameEventPool = saved;
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, c_DTError);
    EXPECT_EQ(log.entries()[0].text, "mem err");
}

// A write that does not fit and a read that runs out both answer false and leave the stream's error state clear,
// so the channel can roll back or drop the client.
TEST_F(GameEventTest, FailedWritesAndReadsClearTheStreamError) {
    // A player event takes 344 bits, far more than this stream holds.
    CreatePlayerEvent player;
    BitStream small(8);
    EXPECT_FALSE(player.write(small));
    EXPECT_FALSE(small.m_errorFlag);
    EXPECT_EQ(small.m_errorCode, 0u);

    // The error is set beforehand, so even an event that would fit is refused, and the flag is
    // cleared all the same.
    BitStream errored(64);
    errored.m_errorFlag = true;
    errored.m_errorCode = BitStream::ErrorWriteOverflow;
    EXPECT_FALSE(AckEvent(1).write(errored));
    EXPECT_FALSE(errored.m_errorFlag);

    // No id is read first here, so both bytes count as field data, and they are too few for the
    // acknowledged value.
    BitStream in(64);
    receive({0x01, 0x02}, in);
    AckEvent ack;
    EXPECT_FALSE(ack.read(in));
    EXPECT_FALSE(in.m_errorFlag);
    EXPECT_EQ(in.m_errorCode, 0u);

    DatabaseCompleteAckEvent empty;
    BitStream nothing(8);
    receive({}, nothing);
    EXPECT_TRUE(empty.read(nothing)) << "an event without fields cannot fail to read";
}

TEST_F(GameEventTest, EventTextsAreCutAndZeroFilled) {
    char array[8];
    // Filling with 'x' first makes any byte that the helper fails to zero show up in the
    // comparison.
    std::memset(array, 'x', sizeof array);
    // Eight bytes hold seven characters and the closing zero; the result is the number of
    // characters kept. The explicit length of 8 lets the strings compare the zeros too.
    EXPECT_EQ(storeEventText(array, "abcdefghij"), 7u);
    EXPECT_EQ(std::string(array, 8), std::string("abcdefg\0", 8));
    EXPECT_EQ(storeEventText(array, "ab"), 2u);
    EXPECT_EQ(std::string(array, 8), std::string("ab\0\0\0\0\0\0", 8));

    // Reading stops at the given size or at the first zero, whichever comes first, so an array
    // without a closing zero is not overrun.
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(eventText(unterminated, 4), "abcd");
    EXPECT_EQ(eventText(unterminated, 2), "ab");
    EXPECT_EQ(eventText("ab\0cd", 5), "ab");
}

}  // namespace
}  // namespace gameeventtest
