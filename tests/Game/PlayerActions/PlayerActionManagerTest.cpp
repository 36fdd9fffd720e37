/*
 * Tests both directions of the packet part that carries a player's recent actions. A sender packs
 * its window of pushed actions; a receiver unpacks a part and queues the new ones on its player.
 * The bytes come from the sender or are built by hand with Wire, and the tests then look at the
 * queue, bit counts, error state and last applied tick. A player must be set first on either side,
 * since without one nothing is written or applied.
 */
#include "Game/PlayerActions/PlayerActionManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "Game/Connection/ChannelTestSupport.h"
#include "Game/GameEvents/EventTestSupport.h"
#include "support/GameTestClient.h"

namespace playeractionmanagertest {
namespace {

using namespace kesk::vd;

using kesk::orn2::io::BitStream;
using vdtest::Wire;

// Spreads the salt over the fields so that swapped axes or bodies show up: salt 1 gives axis 2 the
// value 613 + 194 = 807. The mask keeps an axis within its 12 bits on the wire.
PlayerAction action(int32_t tick, uint32_t salt) {
    PlayerAction a;
    for (uint32_t i = 0; i < PackedPlayerInput::c_axisCount; ++i) a.m_input.m_axes[i] = uint16_t((salt * 613 + i * 97) & 0xFFF);
    a.m_input.m_buttons = 0x9E3779B9u ^ salt;
    a.m_tick = tick;
    return a;
}

// Leaves the tick out, as it goes out once per part and the reader numbers the bodies upward from
// it. Six axes of 12 bits and 32 button bits make 104.
void body(Wire& w, const PlayerAction& a) {
    for (uint16_t axis : a.m_input.m_axes) w.bits(axis, 12);
    w.bits(a.m_input.m_buttons, 32);
}

// The part as a client writes it: a count, the first tick, then the bodies.
std::vector<uint8_t> part(int32_t firstTick, const std::vector<PlayerAction>& actions, uint32_t count) {
    // The count is separate from the actions so that a test can announce more bodies than follow.
    Wire w;
    w.bits(count, 4);
    if (count > 0) w.signMagnitude(firstTick, 32);
    for (const PlayerAction& a : actions) body(w, a);
    return w.bytes();
}

class PlayerActionManagerTest : public ::testing::Test {
protected:
    PlayerActionManager sender;
    PlayerActionManager receiver;
    vdtest::TestPlayer clientPlayer;
    vdtest::TestPlayer serverPlayer;

    // Empties the server player's queue, so a second call returns just what was applied since the
    // first.
    std::vector<int32_t> appliedTicks() {
        std::vector<int32_t> ticks;
        PlayerAction a;
        while (serverPlayer.m_actions.pop(a)) ticks.push_back(a.m_tick);
        return ticks;
    }
};

TEST_F(PlayerActionManagerTest, WindowKeepsTheThreeNewestAndTheWireCarriesTheOldestTick) {
    sender.setPlayer(&clientPlayer);
    const PlayerAction a = action(1, 1), b = action(2, 2), c = action(3, 3), d = action(4, 4);
    // Four pushes into a window of three drop tick 1, leaving the oldest, tick 2, at entry 0.
    for (const PlayerAction& x : {a, b, c, d}) sender.pushAction(x);
    ASSERT_EQ(sender.getWindowCount(), 3u);
    EXPECT_EQ(sender.getWindowEntry(0), b);
    EXPECT_EQ(sender.getWindowEntry(2), d);

    const vdtest::WrittenPart written = vdtest::writePart(sender, 0);
    Wire expected;
    expected.bits(3, 4).signMagnitude(2, 32);
    for (const PlayerAction& x : {b, c, d}) body(expected, x);
    EXPECT_EQ(expected.size(), 4u + 32u + 3u * 104u);
    EXPECT_EQ(written.bytes, expected.bytes());
    EXPECT_EQ(written.result, int32_t(expected.bytes().size()));
    EXPECT_EQ(sender.getErrorState(), 0);

    // Read back: every field survives, the second word is cleared and ticks follow the first.
    receiver.setPlayer(&serverPlayer);
    ASSERT_TRUE(vdtest::readPart(receiver, written.bytes));
    // That is 348 bits, though 44 bytes were sent: the padding in the last byte does not count as
    // read.
    EXPECT_EQ(receiver.getBitsRead(), expected.size());
    PlayerAction got;
    for (const PlayerAction& x : {b, c, d}) {
        ASSERT_TRUE(serverPlayer.m_actions.pop(got));
        EXPECT_EQ(got, x);
    }
    EXPECT_TRUE(serverPlayer.m_actions.empty());
}

TEST_F(PlayerActionManagerTest, NothingToWriteLeavesTheStreamAlone) {
    // No player: nothing, even with actions in the window.
    sender.pushAction(action(5, 5));
    EXPECT_EQ(vdtest::writePart(sender, 0).result, 0);
    EXPECT_TRUE(vdtest::writePart(sender, 0).bytes.empty());
    // A player but an empty window: not even the count.
    PlayerActionManager empty;
    empty.setPlayer(&clientPlayer);
    const vdtest::WrittenPart none = vdtest::writePart(empty, 0);
    EXPECT_EQ(none.result, 0);
    EXPECT_TRUE(none.bytes.empty());
    EXPECT_EQ(empty.getErrorState(), 0);
}

TEST_F(PlayerActionManagerTest, OnlyTicksNotSeenBeforeAreApplied) {
    receiver.setPlayer(&serverPlayer);
    const std::vector<PlayerAction> first = {action(10, 1), action(11, 2)};
    ASSERT_TRUE(vdtest::readPart(receiver, part(10, first, 2)));
    EXPECT_EQ(appliedTicks(), (std::vector<int32_t>{10, 11}));
    // The client repeats 10 and 11 with 12.
    ASSERT_TRUE(vdtest::readPart(receiver, part(10, {action(10, 1), action(11, 2), action(12, 3)}, 3)));
    EXPECT_EQ(appliedTicks(), (std::vector<int32_t>{12}));
    EXPECT_EQ(receiver.getLastAppliedTick(), 12);
    // An old packet arriving late changes nothing.
    ASSERT_TRUE(vdtest::readPart(receiver, part(9, {action(9, 0), action(10, 1)}, 2)));
    EXPECT_TRUE(appliedTicks().empty());
    // A count of 0 reads only the count.
    ASSERT_TRUE(vdtest::readPart(receiver, part(0, {}, 0)));
    EXPECT_EQ(receiver.getBitsRead(), 4u);
    EXPECT_TRUE(appliedTicks().empty());
}

TEST_F(PlayerActionManagerTest, ActionsBeforeThePlayerExistsAreReadAndDropped) {
    ASSERT_TRUE(vdtest::readPart(receiver, part(3, {action(3, 1)}, 1)));
    // Dropped actions leave the last applied tick at its starting -1. If they moved it, the same
    // tick 3 would be refused below, once there is a player.
    EXPECT_EQ(receiver.getLastAppliedTick(), -1);
    receiver.setPlayer(&serverPlayer);
    ASSERT_TRUE(vdtest::readPart(receiver, part(3, {action(3, 1)}, 1)));
    EXPECT_EQ(appliedTicks(), (std::vector<int32_t>{3}));
}

TEST_F(PlayerActionManagerTest, MalformedPartsAreReceiveErrors) {
    std::vector<PlayerAction> six;
    for (int32_t i = 0; i < 6; ++i) six.push_back(action(100 + i, uint32_t(i)));
    std::vector<PlayerAction> seven = six;
    seven.push_back(action(106, 6));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
    };
    // Two actions need 4 + 32 + 208 = 244 bits, so 31 bytes. Cutting three leaves 224 bits: the
    // first body is still whole, but the second, which starts at bit 140, is not.
    std::vector<uint8_t> shortBody = part(1, {action(1, 1), action(2, 2)}, 2);
    shortBody.resize(shortBody.size() - 3);
    // In the last two cases the ticks count up from the first: from INT32_MAX - 1 the third would
    // overflow, from INT32_MAX - 2 it lands exactly on INT32_MAX.
    for (const Case& c : std::vector<Case>{
             {"six actions fill the receive buffer", part(100, six, 6), true},
             {"seven is more than it holds", part(100, seven, 7), false},
             {"fifteen", part(100, seven, 15), false},
             {"empty payload", {}, false},
             {"count without its first tick", part(0, {}, 2), false},
             {"a body cut short", shortBody, false},
             {"ticks that would run past the top", part(INT32_MAX - 1, {action(0, 1), action(0, 2), action(0, 3)}, 3), false},
             {"the last tick at the very top", part(INT32_MAX - 2, {action(0, 1), action(0, 2), action(0, 3)}, 3), true},
         }) {
        SCOPED_TRACE(c.name);
        PlayerActionManager m;
        vdtest::TestPlayer p;
        m.setPlayer(&p);
        EXPECT_EQ(vdtest::readPart(m, c.bytes), c.ok);
        EXPECT_EQ(m.getErrorState(), c.ok ? 0 : 2);
        if (!c.ok) {
            // Not even the whole first body of the short part may reach the player, so actions
            // must not be handed over until the last one has been read.
            EXPECT_TRUE(p.m_actions.empty());
        }
    }
}

TEST_F(PlayerActionManagerTest, ABodyThatDoesNotFitIsAnError) {
    vdtest::WarningAndErrorCapture log;
    sender.setPlayer(&clientPlayer);
    sender.pushAction(action(1, 1));
    BitStream out(1024);
    out.setMaxSize(8);  // room for the count and the tick, not for a 104-bit body
    // Six bits already in the stream give the failed write something to preserve. After them the
    // count and tick end at bit 42 of 64, while the body would have to reach 146.
    out.writeBits(0x2A, 6);
    PacketRecord record;
    EXPECT_EQ(sender.writePacket(out, record, 0), 0);
    EXPECT_EQ(sender.getErrorState(), 2);
    EXPECT_EQ(out.getSizeInBytes(), 1u) << "the stream is put back as it was";
    EXPECT_EQ(out.getBitPosition(), 6u);
    EXPECT_FALSE(out.m_errorFlag);
    ASSERT_EQ(log.count(kesk::orn2::c_DTError), 1u);
    const std::string text = log.entries()[0].text;
    EXPECT_TRUE(text.starts_with("PlayerActionManager failed to write stream size ")) << text;
    EXPECT_TRUE(text.ends_with(" numNewActions 1")) << text;
}

}  // namespace
}  // namespace playeractionmanagertest
