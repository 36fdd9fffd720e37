/*
 * Checks both halves of the chat queue: cutting a line into timed fragments, and joining received
 * fragments into a line that goes to a handler. The fixture installs a clock that the tests move
 * by hand, so pacing is checked without real waiting, and a handler that collects finished lines
 * in g_handled. Most sending tests go through drain(), which steps the clock until the queue is
 * empty. The fragments are then compared directly or carried through a bit stream into a second
 * queue.
 */
#include "Game/Connection/ChatMessageQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ChannelTestSupport.h"
#include "Engine/Io/File/System.h"

namespace chatmessagequeuetest {
namespace {

using namespace kesk::vd;

using kesk::orn2::io::BitStream;

// The clock runs on a fake counter of one tick per millisecond, moved by the test.
uint64_t g_ticks = 0;
// Moved only by fakeSleep(); advance() changes the tick counter alone.
int64_t g_wallMicroseconds = 0;
uint64_t fakeCounter() { return g_ticks; }
void fakeWallClock(int64_t& seconds, int64_t& microseconds) {
    seconds = g_wallMicroseconds / 1000000;
    microseconds = g_wallMicroseconds % 1000000;
}
// Ignores the requested time and moves both clocks by the same 200 ms, so the counter measured
// against the wall clock over a sleep gives 200 ticks in 0.2 s, or 1000 per second.
void fakeSleep(uint32_t, uint32_t) {
    g_ticks += 200;
    g_wallMicroseconds += 200000;
}

struct Handled {
    ChatRecord line;
    std::string text;
};
std::vector<Handled> g_handled;
void recordLine(const ChatRecord& line, const ChatFragmentEvent&) {
    // The text is cut by m_length, not by the terminator, so a wrong length shows up in the
    // comparison.
    g_handled.push_back({line, std::string(line.m_text, line.m_length)});
}

class ChatMessageQueueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kesk::orn2::io::setClockSources({fakeCounter, fakeWallClock, fakeSleep});
        // Has to follow the change of sources, so that the timer is set up on the fake clock; the
        // teardown keeps the same order.
        kesk::orn2::io::initSystemTimer();
    }
    static void TearDownTestSuite() {
        // Later tests of this process get the real clock back.
        kesk::orn2::io::setClockSources({});
        kesk::orn2::io::initSystemTimer();
    }
    void SetUp() override {
        vdtest::ensureGameEventSystem();
        g_handled.clear();
        setChatMessageHandler(recordLine);
        // Each test starts well clear of the queue's start time of -100 s.
        advance(1.0);
    }
    void TearDown() override { setChatMessageHandler(nullptr); }

    // Rounds to the nearest tick instead of cutting off, so 0.1 s is 100 ticks. The counter is not
    // reset between tests, so only time differences are meaningful.
    static void advance(double seconds) { g_ticks += uint64_t(seconds * 1000.0 + 0.5); }
    static double now() { return kesk::orn2::io::getSystemTime(); }

    // Every fragment of the queue, taking time as it must; the times they came out at.
    std::vector<std::unique_ptr<ChatFragmentEvent>> drain(ChatMessageQueue& q, std::vector<double>* times = nullptr) {
        std::vector<std::unique_ptr<ChatFragmentEvent>> out;
        // The cap of 1000 steps, 100 s of fake time, ends the loop if the queue gets stuck; the
        // check below then reports the lines left over.
        for (int step = 0; step < 1000 && q.queuedLines() > 0; ++step) {
            // Null means that nothing is due yet. A returned fragment belongs to the caller.
            if (ChatFragmentEvent* f = q.nextFragment()) {
                out.emplace_back(f);
                if (times) times->push_back(now());
            }
            advance(0.1);
        }
        EXPECT_EQ(q.queuedLines(), 0u);
        return out;
    }
};

TEST_F(ChatMessageQueueTest, LineGoesOutInPiecesOf15AtLeastHalfASecondApart) {
    ChatMessageQueue q;
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCD";  // 40 characters
    ASSERT_TRUE(q.add(text, 0, 7, false, true));
    std::vector<double> times;
    const auto fragments = drain(q, &times);
    ASSERT_EQ(fragments.size(), 3u);
    EXPECT_EQ(fragments[0]->getText(), text.substr(0, 15));
    EXPECT_EQ(fragments[1]->getText(), text.substr(15, 15));
    EXPECT_EQ(fragments[2]->getText(), text.substr(30, 10));
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 0.5 - 1e-9);
    // drain() looks every 0.1 s, so a fragment due after 0.5 s is found at that look or, if
    // rounding leaves the time a hair short, at 0.6 s.
    EXPECT_LT(times[1] - times[0], 0.6 + 1e-9) << "due at once after half a second";

    const ChatFragmentEvent& first = *fragments[0];
    EXPECT_TRUE(first.m_firstFragment);
    EXPECT_TRUE(first.m_everyone) << "kind 0 crosses as the inverted flag";
    EXPECT_FALSE(first.m_firstFlag);
    EXPECT_TRUE(first.m_secondFlag);
    EXPECT_EQ(first.m_playerId, 7);
    EXPECT_EQ(first.m_totalLength, 40);
    EXPECT_FALSE(fragments[1]->m_firstFragment);
    EXPECT_FALSE(fragments[2]->m_firstFragment);

    ChatMessageQueue empty;
    ASSERT_TRUE(empty.add("", 1));
    const auto none = drain(empty);
    ASSERT_EQ(none.size(), 1u) << "an empty line still takes one fragment";
    EXPECT_EQ(none[0]->m_count, 0);
    EXPECT_FALSE(none[0]->m_everyone);
    EXPECT_EQ(none[0]->m_playerId, -1);
}

TEST_F(ChatMessageQueueTest, QueueDepthDependsOnTheFirstFlag) {
    // Nothing is drained here, so each accepted line keeps its place: plain lines are refused once
    // 4 are queued, flagged ones once 16 are.
    ChatMessageQueue plain;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(plain.add("hi", 0));
    EXPECT_FALSE(plain.add("hi", 0)) << "a fifth plain line";
    EXPECT_TRUE(plain.add("hi", 0, -1, true)) << "a flagged line may still go in";

    ChatMessageQueue flagged;
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(flagged.add("hi", 1, 2, true));
    EXPECT_FALSE(flagged.add("hi", 1, 2, true)) << "the seventeenth";
    // The flagged lines count against the plain limit too.
    EXPECT_FALSE(flagged.add("hi", 1));

    ChatMessageQueue longLine;
    // An overlong line is accepted but cut to 63 characters, which makes four pieces of 15 and one
    // of 3.
    ASSERT_TRUE(longLine.add(std::string(100, 'x'), 0));
    std::string sent;
    const auto fragments = drain(longLine);
    for (const auto& f : fragments) sent += f->getText();
    EXPECT_EQ(sent, std::string(63, 'x'));
    EXPECT_EQ(fragments[0]->m_totalLength, 63);
    EXPECT_EQ(fragments.size(), 5u);
}

// Fragments travel as events and are put back together on the other side; the sender's connection id replaces
// the player id they carried, and the kind comes back from the inverted flag.
TEST_F(ChatMessageQueueTest, FragmentsReassembleIntoTheLine) {
    struct Case {
        const char* name;
        uint32_t kind;
        int32_t playerId;
        bool firstFlag;
        int32_t senderId;
        int32_t expectedPlayer;
    };
    // The last two cases both lack a sender (-1), so the lost player id in the third comes from
    // the flag and not from a replacement.
    const Case cases[] = {
        {"player 7 from connection 3", 1, 7, false, 3, 3},
        {"kept without a sender", 0, 7, false, -1, 7},
        {"first flag drops the player id", 0, 9, true, -1, -1},
    };
    // 52 characters, below the limit of 63, so the line crosses whole in pieces of 15, 15, 15 and
    // 7.
    const std::string text = "meet at the northern bridge, bring the APCs and fuel";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_handled.clear();
        ChatMessageQueue out, in;
        ASSERT_TRUE(out.add(text, c.kind, c.playerId, c.firstFlag, true));
        for (const auto& f : drain(out)) {
            // Each fragment gets fresh streams, so whatever links it to the others must be in its
            // own bytes or in the state kept by `in`.
            BitStream wire(256);
            ASSERT_TRUE(f->write(wire));
            BitStream r(256);
            vdtest::receive(vdtest::writtenBytes(wire), r);
            bool readOk = false;
            vdtest::EventPtr received = vdtest::readReceived(r, readOk);
            ASSERT_TRUE(readOk);
            EXPECT_TRUE(in.assembleFragment(static_cast<ChatFragmentEvent&>(*received), c.senderId));
        }
        // One call for the whole line: the handler is not run for single pieces.
        ASSERT_EQ(g_handled.size(), 1u);
        const ChatRecord& line = g_handled[0].line;
        EXPECT_EQ(g_handled[0].text, text);
        EXPECT_EQ(line.m_text[text.size()], 0);
        EXPECT_EQ(line.m_kind, c.kind);
        EXPECT_EQ(line.m_playerId, c.expectedPlayer);
        EXPECT_EQ(line.m_firstFlag, c.firstFlag ? 1 : 0);
        EXPECT_EQ(line.m_secondFlag, 1);
        EXPECT_FALSE(in.isAssembling());
    }
}

TEST_F(ChatMessageQueueTest, FragmentsThatDoNotFitTheAssemblyAreRefused) {
    // The announced total is given apart from the characters, so a piece can claim a length that
    // its text does not have.
    auto piece = [](bool first, const std::string& chars, uint8_t total) {
        ChatRecord line;
        std::memcpy(line.m_text, chars.data(), chars.size());
        line.m_length = total;
        line.m_playerId = 4;
        return ChatFragmentEvent(line, 0, uint32_t(chars.size()), first);
    };
    ChatMessageQueue q;
    // The total matches the five characters, so it is the missing first piece that gets this
    // refused, not the length.
    EXPECT_FALSE(q.assembleFragment(piece(false, "stray", 5), 1)) << "a following piece that comes first";
    EXPECT_FALSE(q.isAssembling());

    ASSERT_TRUE(q.assembleFragment(piece(true, "hello there, co", 20), 1));
    EXPECT_FALSE(q.assembleFragment(piece(true, "another line", 12), 1)) << "a first piece while assembling";
    EXPECT_TRUE(q.isAssembling());
    // 15 + 5 characters reach the announced 20, which completes the line and runs the handler.
    EXPECT_TRUE(q.assembleFragment(piece(false, "mrade", 20), 1));
    ASSERT_EQ(g_handled.size(), 1u);
    EXPECT_EQ(g_handled[0].text, "hello there, comrade") << "the refused piece left no trace";

    // An announced length beyond what the text holds is never reached: pieces past 63 characters are refused and
    // the line stays open, refusing every new first piece.
    ASSERT_TRUE(q.assembleFragment(piece(true, std::string(15, 'a'), 200), 1));
    // Together with the first piece this makes 15 + 3 * 15 = 60 characters.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(q.assembleFragment(piece(false, std::string(15, 'b'), 0), 1));
    // The refusal must leave the 60 characters as they were, or the next piece of 3 would not
    // bring the text to exactly 63.
    EXPECT_FALSE(q.assembleFragment(piece(false, std::string(4, 'c'), 0), 1)) << "64 characters";
    EXPECT_TRUE(q.assembleFragment(piece(false, std::string(3, 'c'), 0), 1)) << "63 still fit";
    EXPECT_FALSE(q.assembleFragment(piece(true, "new", 3), 1));
    EXPECT_TRUE(q.isAssembling());
    // Still the one line from before: 63 characters never reach the announced 200, so the handler
    // is not run again.
    EXPECT_EQ(g_handled.size(), 1u);
}

}  // namespace
}  // namespace chatmessagequeuetest
