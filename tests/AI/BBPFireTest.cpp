// The fire plan builders' common base: a hand-over per bot, the two flags shared by all bots, the owner and the
// fire type.
#include <gtest/gtest.h>

#include "AI/AISettings.h"
#include "AI/BBFire.h"
#include "AI/BBPFire.h"
#include "support/PlanBot.h"

namespace bbpfiretest {
namespace {

using namespace kesk::vd::ai;
using testsupport::PlanBot;

// The hand-over every fire builder but the soldier's makes.
class HandOver final : public BBPFire {
public:
    explicit HandOver(int32_t id) : BBPFire(id, "BBPFire2d") {}
    // The target and weapon index go in by bot, while the flags are stored without one, so a
    // single call exercises both kinds of storage.
    void setTarget(Bot* bot, uint32_t target, int32_t weaponIndex, bool first, bool second) override {
        store(bot, target, weaponIndex);
        storeFlags(first, second);
    }

protected:
    // The tests here only read the hand-over back and generate no plan, so no tree is needed.
    BAPStatement* build(Bot*) override { return nullptr; }
};

TEST(BBPFireTest, AHandOverIsPerBotWhileTheFlagsAreSharedByAll) {
    AISettings settings;
    // Eight bots give rows 0 to 7: the indices 2 and 5 used below lie inside, and 8 is the first
    // one outside.
    settings.setMaxNBots(8);
    HandOver builder(4);
    EXPECT_EQ(builder.getFireType(), 0) << "the base's own";
    PlanBot a;
    a.index = 2;
    PlanBot b;
    b.index = 5;
    builder.setTarget(&a, 0x00010002u, 2, false, false);
    EXPECT_TRUE(builder.isPlanRequested(&a));
    EXPECT_FALSE(builder.isPlanRequested(&b));
    EXPECT_EQ(builder.getTarget(&a), 0x00010002u);
    EXPECT_EQ(builder.getWeaponIndex(&a), 2);

    // Both flags differ from those handed over for the first bot, so reading true afterwards shows
    // that they were overwritten.
    builder.setTarget(&b, c_noHandle, -1, true, true);
    EXPECT_TRUE(builder.isPlanRequested(&b)) << "a hand-over of no target raises the request like any other";
    EXPECT_EQ(builder.getTarget(&a), 0x00010002u) << "bot A's cells are its own";
    EXPECT_EQ(builder.getWeaponIndex(&a), 2);
    EXPECT_TRUE(builder.getFirstFlag()) << "the flags are the last hand-over's, whichever bot it was for";
    EXPECT_TRUE(builder.getSecondFlag());

    PlanBot beyond;
    beyond.index = 8;
    builder.setTarget(&beyond, 7, 1, false, true);
    EXPECT_EQ(builder.getTarget(&beyond), c_noHandle) << "a row beyond the cells keeps nothing";
    EXPECT_EQ(builder.getWeaponIndex(&beyond), -1);
    EXPECT_FALSE(builder.isPlanRequested(&beyond));
}

TEST(BBPFireTest, TheFireBehaviourMakesItselfTheBuildersOwner) {
    AISettings settings;
    settings.setMaxNBots(8);
    auto* builder = new HandOver(4);
    BBFireInfantery behaviour(4, 0, builder, {}, nullptr, nullptr);
    // Only the behaviour's constructor has run since the builder was made, so the link back to the
    // behaviour must be set there. The two generator getters then return this same object.
    EXPECT_EQ(builder->getBehaviour(), &behaviour);
    EXPECT_EQ(behaviour.getFireGenerator(), builder);
    EXPECT_EQ(behaviour.getPlanGenerator(), builder);
}

}  // namespace
}  // namespace bbpfiretest
