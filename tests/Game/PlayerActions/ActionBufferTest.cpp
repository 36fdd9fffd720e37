/*
 * Pins down how ActionBuffer queues player actions and keeps its ticks. Actions go in through push
 * with their own tick or through pushInput, which stamps them, and leave oldest first through pop
 * or dropUntil. The newest tick and the last applied action are kept beside the queue, and reset
 * sets them together. The last test compares the buffer with a std::deque given the same
 * operations.
 */
#include "Game/PlayerActions/ActionBuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <vector>

namespace kesk::vd {
namespace actionbuffertest {
namespace {

// Sets only value 0 and marks it present. The input goes through the same packing as neutralAt, so
// whole actions can be compared with ==.
PlayerAction actionAt(int32_t tick, float yaw) {
    PlayerInput input;
    input.setPresent(0, true);
    input.m_values[0] = yaw;
    PlayerAction action;
    packPlayerInput(action.m_input, input);
    action.m_tick = tick;
    return action;
}

PlayerAction neutralAt(int32_t tick) {
    PlayerAction action;
    packPlayerInput(action.m_input, PlayerInput());
    action.m_tick = tick;
    return action;
}

TEST(ActionBufferTest, StartsEmptyWithTheNeutralInputAsNeverApplied) {
    ActionBuffer buffer;
    EXPECT_EQ(buffer.getCount(), 0u);
    EXPECT_EQ(buffer.getNewestTick(), 0);
    EXPECT_EQ(buffer.getLastAppliedTick(), 0);
    // The action carries tick -1 although getLastAppliedTick answers 0: before anything is
    // applied, the two do not agree.
    EXPECT_EQ(buffer.getLastAppliedAction(), neutralAt(-1));
}

TEST(ActionBufferTest, KeepsArrivalOrderAndTheLastPushedTick) {
    ActionBuffer buffer;
    EXPECT_TRUE(buffer.push(actionAt(5, 0.25f)));
    EXPECT_TRUE(buffer.push(actionAt(3, -0.5f)));
    EXPECT_EQ(buffer.getCount(), 2u);
    EXPECT_EQ(buffer.getNewestTick(), 3) << "no ordering: the last one pushed";
    PlayerAction taken;
    ASSERT_TRUE(buffer.pop(taken));
    EXPECT_EQ(taken, actionAt(5, 0.25f));
    ASSERT_TRUE(buffer.pop(taken));
    EXPECT_EQ(taken, actionAt(3, -0.5f));
    // Popping an empty buffer reports false; the loops further down use that as their end
    // condition.
    EXPECT_FALSE(buffer.pop(taken));
}

TEST(ActionBufferTest, ResetEmptiesAndStampsEveryTick) {
    ActionBuffer buffer;
    buffer.push(actionAt(2, 1.0f));
    // Gives the last applied action a yaw and a tick of its own, so the checks below show that
    // reset replaces both with the neutral input at tick 7.
    buffer.setLastAppliedAction(actionAt(1, 1.0f));
    buffer.reset(7);
    EXPECT_EQ(buffer.getCount(), 0u);
    EXPECT_EQ(buffer.getNewestTick(), 7);
    EXPECT_EQ(buffer.getLastAppliedTick(), 7);
    EXPECT_EQ(buffer.getLastAppliedAction(), neutralAt(7));
}

TEST(ActionBufferTest, AnInputIsStampedWithTheNewestTickWhichCountsOn) {
    ActionBuffer buffer;
    buffer.reset(4);
    const PlayerAction first = actionAt(0, 0.5f);
    // Only the input is passed on; the tick 0 in the action plays no part. The entry takes the
    // newest tick, 4, and the counter then moves to 5 for the next one. The returned reference is
    // read before another push, since a queue that grows may move its entries.
    PlayerAction& entry = buffer.pushInput(first.m_input);
    EXPECT_EQ(entry.m_tick, 4);
    EXPECT_EQ(entry.m_input, first.m_input);
    EXPECT_EQ(buffer.getNewestTick(), 5);
    EXPECT_EQ(buffer.pushInput(first.m_input).m_tick, 5);
    EXPECT_EQ(buffer.getCount(), 2u);
    // At the upper limit the counter stays where it is, so further inputs would share the tick
    // INT32_MAX instead of going negative.
    buffer.reset(INT32_MAX);
    EXPECT_EQ(buffer.pushInput(first.m_input).m_tick, INT32_MAX);
    EXPECT_EQ(buffer.getNewestTick(), INT32_MAX) << "the tick does not wrap";
}

// An action with exactly the given tick stays: with 2, 4, 5 queued, both 3 and 4 remove only the
// 2. The tick asked for need not be in the queue.
TEST(ActionBufferTest, DropUntilStopsAtTheFirstActionNotOlder) {
    const struct {
        const char* name;
        int32_t tick;
        std::vector<int32_t> left;
    } cases[] = {
        {"front already later", 1, {2, 4, 5}},
        {"the tick is queued", 4, {4, 5}},
        {"the tick is missing", 3, {4, 5}},
        {"all older", 9, {}},
    };
    for (const auto& c : cases) {
        ActionBuffer buffer;
        for (int32_t tick : {2, 4, 5}) buffer.push(actionAt(tick, 0.0f));
        buffer.dropUntil(c.tick);
        std::vector<int32_t> left;
        PlayerAction taken;
        while (buffer.pop(taken)) left.push_back(taken.m_tick);
        EXPECT_EQ(left, c.left) << c.name;
    }
}

// The queue keeps its storage as a ring: taken and pushed across the ring's end, and grown while it wraps, it
// still answers the actions oldest first, as a plain queue does.
TEST(ActionBufferTest, KeepsArrivalOrderAcrossTheRingsEndAndItsGrowth) {
    const struct {
        const char* name;
        // At least 1 and never below pops, so front() has something to answer in every round and
        // each pop must succeed.
        int pushes;
        int pops;
        int rounds;
    } cases[] = {
        {"one in, one out, many times round", 1, 1, 40},
        {"grows while wrapped", 3, 2, 30},
        {"a burst then a drain", 20, 1, 3},
        {"emptied every round", 5, 5, 12},
    };
    for (const auto& c : cases) {
        ActionBuffer buffer;
        std::deque<int32_t> expected;
        int32_t tick = 0;
        for (int round = 0; round < c.rounds; ++round) {
            for (int i = 0; i < c.pushes; ++i, ++tick) {
                // The yaw follows the tick, so the comparison after pop covers the input as well
                // as the tick.
                buffer.push(actionAt(tick, 0.001f * float(tick)));
                expected.push_back(tick);
            }
            ASSERT_NE(buffer.front(), nullptr) << c.name;
            EXPECT_EQ(buffer.front()->m_tick, expected.front()) << c.name << ", round " << round;
            for (int i = 0; i < c.pops; ++i) {
                PlayerAction taken;
                ASSERT_TRUE(buffer.pop(taken)) << c.name << ", round " << round;
                EXPECT_EQ(taken, actionAt(expected.front(), 0.001f * float(expected.front()))) << c.name;
                expected.pop_front();
            }
            EXPECT_EQ(buffer.getCount(), expected.size()) << c.name << ", round " << round;
        }
        // One past the front's tick drops just that action. In the case of 3 in and 2 out, 60 of
        // 90 are taken, so 61 drops tick 60 and leaves 61 to 89. When every round empties the
        // queue, this calls dropUntil on an empty buffer, which must do nothing.
        buffer.dropUntil(expected.empty() ? tick : expected.front() + 1);
        if (!expected.empty()) expected.pop_front();
        std::vector<int32_t> left;
        PlayerAction taken;
        while (buffer.pop(taken)) left.push_back(taken.m_tick);
        // Draining to the end also checks the entries that no round popped, such as the 57 left by
        // the burst case before the drop.
        EXPECT_EQ(left, std::vector<int32_t>(expected.begin(), expected.end())) << c.name;
    }
}

}  // namespace
}  // namespace actionbuffertest
}  // namespace kesk::vd
