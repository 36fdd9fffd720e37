#include "Game/PlayerActions/ActionBuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace kesk::vd {
namespace actionbuffertest {
namespace {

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
    EXPECT_FALSE(buffer.pop(taken));
}

TEST(ActionBufferTest, ResetEmptiesAndStampsEveryTick) {
    ActionBuffer buffer;
    buffer.push(actionAt(2, 1.0f));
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
    PlayerAction& entry = buffer.pushInput(first.m_input);
    EXPECT_EQ(entry.m_tick, 4);
    EXPECT_EQ(entry.m_input, first.m_input);
    EXPECT_EQ(buffer.getNewestTick(), 5);
    EXPECT_EQ(buffer.pushInput(first.m_input).m_tick, 5);
    EXPECT_EQ(buffer.getCount(), 2u);
    buffer.reset(INT32_MAX);
    EXPECT_EQ(buffer.pushInput(first.m_input).m_tick, INT32_MAX);
    EXPECT_EQ(buffer.getNewestTick(), INT32_MAX) << "the tick does not wrap";
}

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

}  // namespace
}  // namespace actionbuffertest
}  // namespace kesk::vd
