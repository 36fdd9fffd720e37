/*
 * Checks chat, vote, radio and remote command events bit by bit, from the sender's object through
 * the wire to the object that is read back. Chat lines are longer than one event can hold, so they
 * travel as fragments: the first carries flags, length and perhaps a player id, and the following
 * ones carry characters only. The other tests feed in values outside their ranges, shortened data,
 * reused objects and unterminated texts, which the writer or reader has to refuse or put right.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameEvents/EventTestSupport.h"

namespace communicationeventstest {
namespace {

using namespace kesk::vd;
using namespace vdtest;

class CommunicationEventsTest : public ::testing::Test {
protected:
    void SetUp() override { ensureGameEventSystem(); }
};

// Each of the five byte fields has a value of its own, so a swapped pair would show in the bits.
// 30.5 has an exact float form and survives the trip unchanged.
VoteEvent vote(uint32_t state, uint32_t kind) {
    VoteEvent v;
    v.m_target = 3;
    v.m_yesCount = 4;
    v.m_secondCount = 5;
    v.m_needed = 6;
    v.m_voterId = 7;
    v.m_votingTime = 30.5f;
    v.m_state = state;
    v.m_kind = kind;
    return v;
}

ChatRecord line(const std::string& text, uint32_t kind, int32_t playerId, bool firstFlag, bool secondFlag) {
    ChatRecord r;
    r.m_kind = kind;
    // At most 63 characters are copied, which leaves the last of the 64 places alone, while
    // m_length keeps the length of the whole text.
    std::memcpy(r.m_text, text.data(), std::min<size_t>(text.size(), 63));
    r.m_length = uint32_t(text.size());
    r.m_playerId = playerId;
    r.m_firstFlag = firstFlag;
    r.m_secondFlag = secondFlag;
    return r;
}

EventPtr fragment(const ChatRecord& r, uint32_t offset, uint32_t count, bool first) {
    return std::make_unique<ChatFragmentEvent>(r, offset, count, first);
}

TEST_F(CommunicationEventsTest, EveryFormatHasItsExactBitsAndReadsBack) {
    const std::string text40 = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    // The number in each case is its full size in bits, starting with the 7-bit event id. A vote
    // has 7 + 5 * 8 + 32 + 3 + 3 = 85.
    const WireCase cases[] = {
        {"vote", [] { return EventPtr(std::make_unique<VoteEvent>(vote(0, 1))); }, 85,
         [](Wire& w) { w.bits(3, 8).bits(4, 8).bits(5, 8).bits(6, 8).bits(7, 8).f32(30.5f).bits(0, 3).bits(1, 3); }},
        {"vote at the ends of both ranges", [] { return EventPtr(std::make_unique<VoteEvent>(vote(4, 3))); }, 85,
         [](Wire& w) { w.bits(3, 8).bits(4, 8).bits(5, 8).bits(6, 8).bits(7, 8).f32(30.5f).bits(4, 3).bits(3, 3); }},
        {"first fragment with the first flag carries no player id",
         [&] { return fragment(line("hello", 0, 12, true, false), 0, 5, true); }, 7 + 1 + 3 + 8 + 4 + 8 * 5,
         [](Wire& w) { w.bits(1, 1).bits(1, 1).bits(1, 1).bits(0, 1).bits(5, 8).bits(5, 4).text("hello", 5); },
         [](const StreamableEvent& e) {
             const auto& f = as<ChatFragmentEvent>(e);
             // The first flag stands in for the player id, so no id travels and the reader sets
             // -1, although the sender's line had 12.
             EXPECT_EQ(f.m_playerId, -1);
             EXPECT_TRUE(f.m_everyone);
             EXPECT_EQ(f.getText(), "hello");
         }},
        {"first fragment without the first flag sends the player id's low 8 bits",
         [&] { return fragment(line(text40, 1, 300, false, true), 0, 15, true); }, 7 + 1 + 3 + 8 + 8 + 4 + 8 * 15,
         [&](Wire& w) {
             // In order: first fragment, not for everyone (kind 1), first flag off, second flag
             // on, player id, total length, count. 300 does not fit in 8 bits and arrives as 300 -
             // 256 = 44.
             w.bits(1, 1).bits(0, 1).bits(0, 1).bits(1, 1).bits(44, 8).bits(40, 8).bits(15, 4).text(text40, 15);
         },
         [](const StreamableEvent& e) {
             const auto& f = as<ChatFragmentEvent>(e);
             EXPECT_EQ(f.m_playerId, 44);
             EXPECT_EQ(f.m_totalLength, 40);
             EXPECT_TRUE(f.m_secondFlag);
             EXPECT_FALSE(f.m_everyone);
         }},
        {"following fragment is the count and characters only",
         [&] { return fragment(line(text40, 0, 12, true, true), 30, 10, false); }, 7 + 1 + 4 + 8 * 10,
         [&](Wire& w) { w.bits(0, 1).bits(10, 4).text(text40.substr(30), 10); },
         [](const StreamableEvent& e) {
             const auto& f = as<ChatFragmentEvent>(e);
             EXPECT_EQ(f.m_playerId, -1);
             EXPECT_FALSE(f.m_everyone);
             EXPECT_FALSE(f.m_firstFlag);
             EXPECT_FALSE(f.m_secondFlag);
             EXPECT_EQ(f.m_totalLength, 0);
             EXPECT_EQ(f.getText(), "uvwxyzABCD");
         }},
        {"fragment of an empty line", [] { return fragment(line("", 0, 3, false, false), 0, 0, true); },
         7 + 1 + 3 + 8 + 8 + 4, [](Wire& w) { w.bits(1, 1).bits(1, 1).bits(0, 2).bits(3, 8).bits(0, 8).bits(0, 4); }},
        {"radio message",
         [] {
             auto e = std::make_unique<RadioMessageEvent>();
             // 513 needs more than 8 bits, so a message number cut to one byte would be noticed.
             e->m_message = 513;
             e->m_broadcast = true;
             e->m_playerId = 7;
             return EventPtr(std::move(e));
         },
         7 + 16 + 1 + 8, [](Wire& w) { w.bits(513, 16).bits(1, 1).bits(7, 8); }},
        {"remote command is always both whole arrays",
         [] {
             // Short texts do not shorten the event: 9 and 64 characters always travel, 72 + 512
             // bits.
             auto e = std::make_unique<RemoteCommandEvent>();
             storeEventText(e->m_password, "pw");
             storeEventText(e->m_command, "game.sayAll hi");
             return EventPtr(std::move(e));
         },
         7 + 72 + 512, [](Wire& w) { w.text("pw", 9).text("game.sayAll hi", 64); },
         [](const StreamableEvent& e) {
             EXPECT_EQ(as<RemoteCommandEvent>(e).getPassword(), "pw");
             EXPECT_EQ(as<RemoteCommandEvent>(e).getCommand(), "game.sayAll hi");
         }},
    };
    for (const WireCase& c : cases) expectWireCase(c);
}

TEST_F(CommunicationEventsTest, FragmentTakesItsPieceOfTheLine) {
    const std::string text40 = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    const ChatFragmentEvent middle(line(text40, 2, 9, true, false), 15, 20, false);
    EXPECT_EQ(middle.m_count, 15) << "at most 15 characters a piece";
    EXPECT_EQ(middle.getText(), text40.substr(15, 15));
    EXPECT_FALSE(middle.m_everyone) << "only kind 0 goes to everyone";
    EXPECT_TRUE(middle.m_firstFlag);
    // The sender's object keeps the id and length for a following fragment too; they are just not
    // written.
    EXPECT_EQ(middle.m_playerId, 9);
    EXPECT_EQ(middle.m_totalLength, 40);

    // A piece never reaches beyond the line's 64 characters.
    const ChatFragmentEvent tail(line(std::string(63, 't'), 0, 1, false, false), 60, 15, false);
    // Offset 60 leaves 64 - 60 = 4 places, so the 15 asked for are cut to 4.
    EXPECT_EQ(tail.m_count, 4);
    // An offset beyond the line has to give 0. A plain unsigned 64 - 200 would wrap to a huge
    // count.
    const ChatFragmentEvent outside(line("abc", 0, 1, false, false), 200, 15, false);
    EXPECT_EQ(outside.m_count, 0);
}

// What a fragment does not carry is set by the read itself, whatever the event held before.
TEST_F(CommunicationEventsTest, ReadSetsWhatAFragmentDoesNotCarry) {
    // An event whose fields all differ from what the reads below should leave, so a field that the
    // read skips shows up as 99, 77, true or "old".
    auto stale = [] {
        ChatFragmentEvent e(line("old", 0, 99, true, true), 0, 3, true);
        e.m_totalLength = 77;
        return e;
    };
    // read() is called on the event directly, so the wire starts at the fields, without the 7-bit
    // event id.
    auto readInto = [](ChatFragmentEvent& e, const std::function<void(Wire&)>& fields) {
        Wire w;
        fields(w);
        kesk::orn2::io::BitStream in(256);
        receive(w.bytes(), in);
        return e.read(in);
    };

    ChatFragmentEvent following = stale();
    ASSERT_TRUE(readInto(following, [](Wire& w) { w.bits(0, 1).bits(2, 4).text("hi", 2); }));
    EXPECT_FALSE(following.m_everyone);
    EXPECT_FALSE(following.m_firstFlag);
    EXPECT_FALSE(following.m_secondFlag);
    EXPECT_EQ(following.m_playerId, -1);
    EXPECT_EQ(following.m_totalLength, 0);
    EXPECT_EQ(following.getText(), "hi");

    ChatFragmentEvent firstFlagged = stale();
    // First fragment with the first flag set, so the length 9 follows at once, with no player id
    // between. The count of 0 must also clear the old text.
    ASSERT_TRUE(readInto(firstFlagged, [](Wire& w) { w.bits(1, 1).bits(0, 1).bits(1, 1).bits(0, 1).bits(9, 8).bits(0, 4); }));
    EXPECT_EQ(firstFlagged.m_playerId, -1);
    EXPECT_EQ(firstFlagged.m_totalLength, 9);
    EXPECT_EQ(firstFlagged.getText(), "");
}

TEST_F(CommunicationEventsTest, UnwritableValuesAreRefused) {
    // States run from 0 to 4 and kinds from 0 to 3. Both 5 and 4 would fit in their 3 bits, so the
    // range has to be checked apart from the field's width.
    VoteEvent state5 = vote(5, 0);
    EXPECT_FALSE(writes(state5));
    VoteEvent kind4 = vote(0, 4);
    EXPECT_FALSE(writes(kind4));
    ChatFragmentEvent chat(line("abc", 0, 1, false, false), 0, 3, false);
    // 16 does not fit in the 4-bit count and would go out as 0. It is set by hand, as the
    // constructor cuts a piece to 15.
    chat.m_count = 16;
    EXPECT_FALSE(writes(chat));
}

TEST_F(CommunicationEventsTest, MalformedReceivedEventsFailTheRead) {
    auto voteWire = [](uint32_t state, uint32_t kind) {
        // The 32 and 8 zero bits stand for the five byte fields, so a vote differs from a valid
        // one in state and kind alone.
        return [state, kind](Wire& w) { w.bits(0, 32).bits(0, 8).f32(0).bits(state, 3).bits(kind, 3); };
    };
    EXPECT_TRUE(readsBack(GEVote, voteWire(4, 3)));
    EXPECT_FALSE(readsBack(GEVote, voteWire(5, 0)));
    EXPECT_FALSE(readsBack(GEVote, voteWire(7, 0)));
    EXPECT_FALSE(readsBack(GEVote, voteWire(0, 4)));
    EXPECT_FALSE(readsBack(GEChatFragment, [](Wire& w) { w.bits(0, 1).bits(15, 4).text("short", 5); }))
        << "fewer characters than the count";
    // The command needs its 64 characters in full; 40 are too few even though the text itself ends
    // early.
    EXPECT_FALSE(readsBack(GERemoteCommand, [](Wire& w) { w.text("pw", 9).text("cmd", 40); }));
}

// A peer that fills both arrays to the last byte still leaves texts that end inside them.
TEST_F(CommunicationEventsTest, ReceivedRemoteCommandEndsInsideItsArrays) {
    Wire w;
    // Neither text has a closing zero on the wire. The reader has to put one in the last place,
    // which costs the last character and gives lengths of 8 and 63.
    w.bits(GERemoteCommand, 7).text(std::string(9, 'p'), 9).text(std::string(64, 'c'), 64);
    kesk::orn2::io::BitStream in(1024);
    receive(w.bytes(), in);
    bool ok = false;
    EventPtr e = readReceived(in, ok);
    ASSERT_TRUE(ok);
    const auto& command = as<RemoteCommandEvent>(*e);
    EXPECT_EQ(std::strlen(command.m_password), 8u);
    EXPECT_EQ(std::strlen(command.m_command), 63u);
}

}  // namespace
}  // namespace communicationeventstest
