#include "Game/PlayerActions/ActionBuffer.h"

#include <gtest/gtest.h>

namespace kesk::vd {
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

}  // namespace
}  // namespace kesk::vd
