// The look and turn statements over a small AI world of two bodies: where each says to face, what it says once the
// bot or its target has gone, and that their own steps fail, for they need their entries.
#include <gtest/gtest.h>

#include <memory>

#include "AI/AIBotActionPlan/BAPALook.h"
#include "AI/AIBotActionPlan/BAPATurn.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIHandleTable.h"
#include "support/GroundMoveWorld.h"
#include "support/PlanBot.h"

namespace bapalooktest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

// The bot stands at 10/2/10 and the target at 13/6/14, so the offset between them is 3/4/4, with a
// height part that a purely level direction would lose. The bot is turned a quarter circle to +x
// so that its forward axis differs from the default one.
class BAPALookTest : public testing::Test {
protected:
    BAPALookTest() {
        g.kind("bodyAI", false);
        own = &g.body("bodyAI", Vec3(10, 2, 10));
        own->face(1.5707964f);  // along +x
        target = &g.body("bodyAI", Vec3(13, 6, 14));
        bot.handle = g.handle(*own);
        targetHandle = g.handle(*target);
    }
    // Both records gone from the table, as when their objects are removed.
    void forget(uint32_t handle) { g.w.table.release(handle); }

    testsupport::GroundMoveWorld g;
    testsupport::GroundBody* own = nullptr;
    testsupport::GroundBody* target = nullptr;
    testsupport::PlanBot bot;
    uint32_t targetHandle = c_noHandle;
};

struct Direction {
    Vec3 v;
    bool valid;
};

template <typename Statement>
Direction ask(Statement& statement) {
    // valid starts false, so a true can only have been written by the statement.
    Direction d{Vec3(9, 9, 9), false};
    d.v = statement.getDirection(&d.valid);
    return d;
}

// The offset 3/4/4 is about 6.4 long and 0/0/-3 is 3 long; both come back at full length, so a
// caller that needs a unit vector has to normalise it.
TEST_F(BAPALookTest, EachSaysWhereToFaceUnnormalised) {
    BAPALookAhead ahead(&bot, 0.0f, new BAPConFalse, 0, 0, -1);
    BAPALookAtObject atObject(&bot, targetHandle, 0.0872665f, new BAPConFalse, 0, 0, -1);
    BAPALookInDir inDir(Vec3(0, 0, -3), 0.0f, new BAPConFalse, 0, 0, -1);
    BAPATurnTowardsDirection turnDir(Vec3(2, 1, 0), 0.1f, new BAPConFalse, 0, 0, -1);
    BAPATurnTowardsObject turnObject(&bot, targetHandle, 0.1f, new BAPConFalse, 0, 0, -1);
    struct Case {
        const char* name;
        Direction got;
        Vec3 expected;
    };
    const Case cases[] = {
        {"ahead: the bot's forward axis", ask(ahead), Vec3(1, 0, 0)},
        {"at an object: the 3-D offset to it", ask(atObject), Vec3(3, 4, 4)},
        {"in a direction: as given", ask(inDir), Vec3(0, 0, -3)},
        {"turn to a direction: as given", ask(turnDir), Vec3(2, 1, 0)},
        {"turn to an object: the 3-D offset to it", ask(turnObject), Vec3(3, 4, 4)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.got.valid) << c.name;
        EXPECT_NEAR(c.got.v.x, c.expected.x, 1e-6f) << c.name;
        EXPECT_NEAR(c.got.v.y, c.expected.y, 1e-6f) << c.name;
        EXPECT_NEAR(c.got.v.z, c.expected.z, 1e-6f) << c.name;
    }
    EXPECT_EQ(ahead.getOwnHandle(), bot.handle);
}

TEST_F(BAPALookTest, AGoneTargetOrBotGivesNoDirection) {
    BAPALookAtObject atObject(&bot, targetHandle, 0.0f, new BAPConFalse, 0, 0, -1);
    BAPATurnTowardsObject turnObject(&bot, targetHandle, 0.0f, new BAPConFalse, 0, 0, -1);
    BAPALookAhead ahead(&bot, 0.0f, new BAPConFalse, 0, 0, -1);
    // The statements are built while the target still exists and asked after it has gone, so they
    // must look the handle up on each call.
    forget(targetHandle);
    for (const Direction& d : {ask(atObject), ask(turnObject)}) {
        EXPECT_FALSE(d.valid);
        EXPECT_EQ(d.v, Vec3(1, 0, 0));
    }
    EXPECT_TRUE(ask(ahead).valid) << "the bot itself is still there";

    // The target stays but the bot's own record has gone: nothing to look from.
    BAPALookAtObject fromNowhere(&bot, g.handle(*target), 0.0f, new BAPConFalse, 0, 0, -1);
    // Asked once while both records exist, so the failure below can only be due to the bot's own.
    // The target's handle is fetched anew because the first one was released.
    ASSERT_TRUE(ask(fromNowhere).valid);
    forget(bot.handle);
    const Direction d = ask(fromNowhere);
    EXPECT_FALSE(d.valid);
    // The bot can no longer be looked up, so this +x is a fixed value and not its heading.
    EXPECT_EQ(d.v, Vec3(1, 0, 0));
    const Direction lost = ask(ahead);
    EXPECT_FALSE(lost.valid);
    // Looking ahead has a different fallback from the object forms: a zero vector, which cannot be
    // normalised.
    EXPECT_EQ(lost.v, Vec3());
}

TEST_F(BAPALookTest, TheirOwnStepsFailAndTheyHoldWhatTheEntriesRead) {
    // The pointers are kept to compare them with what the statements hold; the test itself does
    // not delete the conditions.
    auto* lookEnd = new BAPConTrue;
    auto* turnEnd = new BAPConTrue;
    BAPALookInDir look(Vec3(0, 0, 1), 0.25f, lookEnd, 0x10u, 0x2u, 7);
    BAPATurnTowardsDirection turn(Vec3(0, 0, 1), 0.5f, turnEnd, 0x1u, 0x0u, 3);
    EXPECT_EQ(look.getType(), BAPSTLookAt);
    EXPECT_EQ(turn.getType(), BAPSTTurn);
    // The casts bring two unrelated statement types into one list, so both go through the common
    // interface.
    for (BAPStatement* s : {static_cast<BAPStatement*>(&look), static_cast<BAPStatement*>(&turn)}) {
        bool ok = true, finished = false;
        EXPECT_FALSE(s->execute(&bot, &ok, &finished));
        EXPECT_FALSE(ok);
        EXPECT_TRUE(finished);
        EXPECT_FALSE(s->executesItself());
    }
    // The first mask argument fills the low 32 bits and the second the high ones: 0x10 and 0x2
    // make 0x200000010.
    EXPECT_EQ(look.getResourceMask(), 0x10u | (uint64_t(0x2u) << 32));
    EXPECT_EQ(look.getBehaviourId(), 7);
    EXPECT_EQ(look.getEndCondition(), lookEnd);
    // Building the statement also links the condition back to it.
    EXPECT_EQ(lookEnd->getParent(), &look);
    EXPECT_EQ(turnEnd->getParent(), &turn);
    EXPECT_FLOAT_EQ(look.getLookTolerance(), 0.25f);
    EXPECT_FLOAT_EQ(turn.getTurnTolerance(), 0.5f);
    // These fields begin at zero, and the failed steps above have not touched them.
    EXPECT_EQ(look.m_lookError, 0.0f);
    EXPECT_EQ(look.m_viewForward, Vec3());
    EXPECT_EQ(turn.m_recordedForward, Vec3());
}

}  // namespace
}  // namespace bapalooktest
