// The statement model: the breadcrumb ring, the kinds' names, and a plan tree whose deletion gives every block
// back to its class's pool.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIPool.h"

namespace bapstatementtest {
namespace {

using namespace kesk::vd::ai;

// The blocks on a pool's free list.
size_t freeBlocks(const AIPool& pool) {
    // The first word of a free block holds the address of the next one, and null ends the chain.
    // Blocks in use are not on the list, so a count is useful mainly as a difference between two
    // moments.
    size_t count = 0;
    for (void** link = pool.freeHead; link; link = static_cast<void**>(*link)) ++count;
    return count;
}

TEST(BAPStatementTest, TheRingKeepsTheEightLatestWritesAndWraps) {
    PlanTraceRing ring;
    const char* paths[9] = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
    for (uint32_t i = 0; i < 9; ++i) ring.write(paths[i], 100 + i);
    EXPECT_EQ(ring.index, 1u);
    EXPECT_STREQ(ring.paths[1], "i") << "the ninth write overwrote the slot of the first";
    EXPECT_EQ(ring.lines[1], 108u);
    EXPECT_STREQ(ring.paths[0], "h");
    EXPECT_STREQ(ring.paths[2], "b");
}

TEST(BAPStatementTest, KindsAreNamedWithOrWithoutThePrefix) {
    struct Case {
        const char* word;
        uint32_t type;
    };
    // Matching is case-sensitive: "BAPSTTrigger" is 10 but "trigger" is unknown. A longer name
    // must not stop at a shorter one that begins it, so "TriggerContinously" gives 11 and not 10.
    // Unknown and empty words give the count itself, one past the last valid kind.
    const Case cases[] = {{"BAPSTParallel", 0},
                          {"Serial", 1},
                          {"BAPSTAimAt", 6},
                          {"AImAt", 6},
                          {"BAPSTTrigger", 10},
                          {"TriggerContinously", 11},
                          {"BAPSTICChangeVehicle", 25},
                          {"ChangeVehicle", 25},
                          {"TurnLock", 27},
                          {"BAPSTPhysicsEnable", 30},
                          {"trigger", c_statementTypeCount},
                          {"BAPSTICTurn", c_statementTypeCount},
                          {"", c_statementTypeCount}};
    for (const Case& c : cases) EXPECT_EQ(parseStatementType(c.word), c.type) << c.word;
    EXPECT_STREQ(getStatementTypeName(BAPSTResetControls), "BAPSTResetControls");
    EXPECT_STREQ(getStatementTypeName(c_statementTypeCount), "");
    // The round trip over all kinds catches a name table and a parser that drift apart when a kind
    // is added or renamed.
    for (uint32_t type = 0; type < c_statementTypeCount; ++type)
        EXPECT_EQ(parseStatementType(getStatementTypeName(type)), type) << type;
}

TEST(BAPStatementTest, DeletingARootGivesEveryBlockBackToItsPool) {
    // Warm the pools so that each has free blocks to count.
    delete new BAPATrigger(14, new BAPConTrue, new BAPConAnd({new BAPConFalse, new BAPConTrue}), 0x4000, 0, -1);
    // The tree just deleted has the same shape as the one built below, so the lists now hold at
    // least one trigger, one And, two Trues and one False. Without them the unsigned subtractions
    // further down could wrap below zero.
    const size_t triggers = freeBlocks(BAPATrigger::pool());
    const size_t ands = freeBlocks(BAPConAnd::pool());
    const size_t trues = freeBlocks(BAPConTrue::pool());
    const size_t falses = freeBlocks(BAPConFalse::pool());
    // These counters run for the whole process and other tests move them too, so the checks
    // compare differences and not totals.
    const uint32_t created = statementsCreated;
    const uint32_t destroyed = statementsDestroyed;

    auto* root = new BAPATrigger(8, new BAPConTrue, new BAPConAnd({new BAPConFalse, new BAPConTrue}), 0x100, 0, 3);
    EXPECT_EQ(freeBlocks(BAPATrigger::pool()), triggers - 1);
    // One True is the start condition and the other sits inside the And.
    EXPECT_EQ(freeBlocks(BAPConTrue::pool()), trues - 2);
    // The tree has one trigger and four conditions, yet the count rises by one: conditions are not
    // counted as statements.
    EXPECT_EQ(statementsCreated, created + 1);
    // Deleting through the base pointer needs a virtual destructor. It also makes the language
    // pick the operator delete of the real class, which is how the block finds its way to the
    // trigger's pool.
    BAPStatement* plan = root;
    delete plan;
    EXPECT_EQ(freeBlocks(BAPATrigger::pool()), triggers);
    EXPECT_EQ(freeBlocks(BAPConAnd::pool()), ands);
    EXPECT_EQ(freeBlocks(BAPConTrue::pool()), trues);
    EXPECT_EQ(freeBlocks(BAPConFalse::pool()), falses);
    EXPECT_EQ(statementsDestroyed, destroyed + 1);
}

TEST(BAPStatementTest, StatementsKeepTheirMaskHalvesAndDescribeThemselves) {
    BAPATrigger trigger(40, new BAPConTrue, new BAPConFalse, 0x4000, 0x100, 7);
    // The low half comes first in the constructor. 0x100 is bit 8 of the high half, and 8 + 32
    // gives bit 40, the same number as the input.
    EXPECT_EQ(trigger.getResourceMask(), (uint64_t(1) << 40) | 0x4000u) << "the high half is bits 32 to 63";
    EXPECT_EQ(trigger.getBehaviourId(), 7);
    EXPECT_EQ(trigger.getStartCondition()->getParent(), &trigger);
    EXPECT_EQ(trigger.getStopCondition()->getParent(), &trigger);

    std::string text;
    trigger.describe(0, text);
    EXPECT_EQ(text, "") << "nothing at detail 0";
    trigger.describe(2, text);
    EXPECT_EQ(text, "Pushed button with id '40'");
    BAPAResetControls reset(true, false, true, -1);
    text.clear();
    reset.describe(3, text);
    EXPECT_EQ(text, "Standard debug.");
}

TEST(BAPStatementTest, ResetControlsOfOneInputHoldsExactlyItsBit) {
    struct Case {
        uint32_t input;
        uint64_t mask;
    };
    // Inputs 0 to 63 map to one bit each. For 64 and above the mask must be 0, and the range has
    // to be tested before shifting, since shifting a 64-bit value by 64 or more is undefined. The
    // input number itself is still kept, so getInput gives 200 back for 200.
    const Case cases[] = {{40, uint64_t(1) << 40}, {0, 1}, {63, uint64_t(1) << 63}, {64, 0}, {200, 0}};
    for (const Case& c : cases) {
        BAPAResetControls reset(c.input, 5);
        EXPECT_EQ(reset.getResourceMask(), c.mask) << c.input;
        EXPECT_EQ(reset.isSingleInput(), c.mask != 0) << c.input;
        EXPECT_EQ(reset.getInput(), c.input);
        EXPECT_FALSE(reset.resetsSteering() || reset.resetsLook() || reset.resetsButtons());
    }
    // The form with three flags names groups of controls instead of an input, so it holds no mask
    // bit and does not count as a single input.
    BAPAResetControls groups(true, true, false, 5);
    EXPECT_EQ(groups.getResourceMask(), 0u);
    EXPECT_FALSE(groups.isSingleInput());
}

TEST(BAPStatementTest, TheEntryOnlyKindsOwnStepsReportWhatTheyNeed) {
    BAPATrigger trigger(14, new BAPConTrue, new BAPConFalse, 0x4000, 0, -1);
    BAPATriggerContinously held(8, new BAPConTrue, nullptr, new BAPConFalse, 0x100, 0, -1);
    BAPAResetControls reset(true, true, true, -1);
    struct Case {
        BAPStatement* statement;
        bool ok;
        bool finished;
        bool result;
        const char* path;
    };
    const Case cases[] = {{&trigger, false, true, false, "AIBotActionPlan/BAPATrigger"},
                          {&held, false, true, false, "AIBotActionPlan/BAPATriggerContinously"},
                          {&reset, true, true, true, "AIBotActionPlan/BAPAResetControls"}};
    for (const Case& c : cases) {
        // The flags start out opposite to what the two trigger kinds must report, so those rows
        // pass only if execute writes both. For the reset, just the change of finished proves a
        // write.
        bool ok = true;
        bool finished = false;
        EXPECT_FALSE(c.statement->executesItself());
        // The bot is null, so these own steps have to manage without one.
        EXPECT_EQ(c.statement->execute(nullptr, &ok, &finished), c.result) << c.path;
        EXPECT_EQ(ok, c.ok) << c.path;
        EXPECT_EQ(finished, c.finished) << c.path;
        // The ring's index stands on the latest write, so this reads the breadcrumb that the call
        // just left.
        EXPECT_STREQ(planTraceRing.paths[planTraceRing.index], c.path);
    }
}

}  // namespace
}  // namespace bapstatementtest
