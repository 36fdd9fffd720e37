// The plan interpreter: its table of entries per kind and level and what fills it, a step's path through it
// for a bot that cannot act, a bot without a column, a disabled kind, an entry and a statement's own step, and
// the debugger's list of running statements and its traces.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIPlanInterpreter/BAPDebugger.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "Engine/Core/LogMessage.h"
#include "support/LogCapture.h"
#include "support/PlanBot.h"

namespace bapinterpretertest {
namespace {

using namespace kesk::vd::ai;

// A statement of any kind whose own step answers what the test sets and counts its runs.
class Statement final : public BAPStatement {
public:
    explicit Statement(BAPStatementType type) : m_type(type) {}
    // The caller's flags are overwritten on each run from the two public fields, so a test steers
    // the interpreter by changing them between steps. The bot is not looked at.
    bool execute(Bot*, bool* ok, bool* finished) override {
        ++runs;
        *ok = answerOk;
        *finished = answerFinished;
        return true;
    }
    BAPStatementType getType() const override { return m_type; }
    bool executesItself() const override { return true; }
    // Writes out the detail number it is handed, so the logged text "level 2" shows both that the
    // statement was described and at which level.
    void describe(int32_t detail, std::string& out) const override { out += "level " + std::to_string(detail); }

    bool answerOk = true;
    bool answerFinished = false;
    // Counts runs of the statement's own step, which tells them apart from steps that went to an
    // entry.
    int runs = 0;

private:
    BAPStatementType m_type;
};

// An entry of a kind that records the statements it runs and answers what the test sets.
class Entry final : public BAPEntry {
public:
    explicit Entry(BAPStatementType type) : m_type(type) {}
    // Records the statement before answering, so even a step that answers failure shows up in the
    // list.
    bool execute(BAPStatement* statement, Bot*, bool* ok, bool* finished) override {
        ran.push_back(statement);
        *ok = answerOk;
        *finished = answerFinished;
        return answerResult;
    }
    BAPStatementType getType() const override { return m_type; }

    bool answerOk = true;
    bool answerFinished = false;
    // The return value is set apart from the ok flag because the interpreter treats them as two
    // answers: a step can be ok and still return false.
    bool answerResult = true;
    std::vector<BAPStatement*> ran;

private:
    BAPStatementType m_type;
};

struct Step {
    bool result;
    bool ok;
    bool finished;
};

// The flags start as ok and not finished. A path that leaves them alone therefore reads as a step
// still running, and a failure shows only if the interpreter writes both.
Step step(BAPInterpreter& interpreter, BAPStatement& statement, Bot& bot) {
    Step out{false, true, false};
    out.result = interpreter.execute(&statement, &bot, &out.ok, &out.finished);
    return out;
}

// With nothing added, each kind is disabled in all three columns. The expected answers for the
// flags are the opposite of what step() seeds, so they prove that the failure path writes them.
TEST(BAPInterpreterTest, AFreshInterpreterFailsEveryStep) {
    BAPInterpreter interpreter;
    testsupport::PlanBot bot;
    EXPECT_EQ(interpreter.getTypeCount(), 31);
    for (uint32_t type = 0; type < c_statementTypeCount; ++type) {
        Statement statement{BAPStatementType(type)};
        for (BotLodLevel level : {BLLFull, BLLMedium, BLLLight}) {
            bot.lod = level;
            const Step s = step(interpreter, statement, bot);
            EXPECT_FALSE(s.result);
            EXPECT_FALSE(s.ok);
            EXPECT_TRUE(s.finished);
        }
        // Checked after the three levels together: a disabled kind does not fall back on the
        // statement's own step.
        EXPECT_EQ(statement.runs, 0);
    }
    // The slot at the ring's index holds the source path and line that the failing steps left
    // there.
    EXPECT_STREQ(planTraceRing.paths[planTraceRing.index], "AIPlanInterpreter/BAPInterpreter");
    EXPECT_EQ(planTraceRing.lines[planTraceRing.index], 115u);
}

// Levels run from 0, the most detailed, to 2. An entry takes its own cell and then each higher
// level until it meets a taken one. Adding f at 2, g at 1 and e at 0 leaves e, g, f, because each
// later entry stops right at its neighbour.
TEST(BAPInterpreterTest, AnEntryFillsTheLessDetailedLevelsUpToTheFirstTaken) {
    Entry e(BAPSTMoveTo), f(BAPSTMoveTo), g(BAPSTMoveTo);
    struct Add {
        uint32_t level;
        Entry* entry;
        // False when the cell at the entry's own level is taken already. Being stopped further
        // along still counts as accepted, as with g at level 1 below a taken light.
        bool accepted;
    };
    struct Case {
        const char* name;
        std::vector<Add> adds;
        BAPEntry* columns[3];
    };
    const Case cases[] = {
        {"full fills all", {{0, &e, true}}, {&e, &e, &e}},
        {"then medium is taken", {{0, &e, true}, {1, &f, false}}, {&e, &e, &e}},
        {"light, medium, full each their own", {{2, &f, true}, {1, &g, true}, {0, &e, true}}, {&e, &g, &f}},
        {"medium stops at a taken light", {{2, &f, true}, {1, &g, true}}, {nullptr, &g, &f}},
        {"past light changes nothing", {{3, &e, true}}, {nullptr, nullptr, nullptr}},
    };
    for (const Case& c : cases) {
        BAPInterpreter interpreter;
        for (const Add& a : c.adds) EXPECT_EQ(interpreter.addEntry(a.level, a.entry), a.accepted) << c.name;
        for (uint32_t level = 0; level < 3; ++level) {
            EXPECT_EQ(interpreter.getEntry(BAPSTMoveTo, level), c.columns[level]) << c.name << " column " << level;
            // The mask holds one bit per kind for each level, and the bit must be set exactly
            // where the cell has an entry.
            EXPECT_EQ(interpreter.getLevelMask(level), c.columns[level] ? 1u << BAPSTMoveTo : 0u) << c.name;
        }
    }
    // A kind past the table is refused whatever the level.
    BAPInterpreter small(5);
    // The table has five kinds, so its indices end at 4. Level 3 alone would have been accepted,
    // which shows that the refusal comes from the kind.
    EXPECT_FALSE(small.addEntry(3, &e));
    EXPECT_FALSE(small.activateDefault(7, 0));
    EXPECT_FALSE(small.removeEntry(0, &e));
}

TEST(BAPInterpreterTest, RemovingAnEntryClearsItsKindOnlyAndLeavesOtherEntries) {
    BAPInterpreter interpreter;
    Entry e(BAPSTTrigger), other(BAPSTTrigger), aim(BAPSTAimAt);
    ASSERT_TRUE(interpreter.addEntry(0, &e));
    // Added without a level, the entry lands in all three columns, as the masks checked below
    // show.
    ASSERT_TRUE(interpreter.addEntry(&aim));
    ASSERT_TRUE(interpreter.activateDefault(BAPSTSerial, 0));
    EXPECT_TRUE(interpreter.removeEntry(0, &e));
    for (uint32_t level = 0; level < 3; ++level) {
        EXPECT_EQ(interpreter.getEntry(BAPSTTrigger, level), nullptr);
        // Bits of other kinds survive the removal, both the one backed by an entry and the one
        // enabled without any.
        EXPECT_EQ(interpreter.getLevelMask(level), (1u << BAPSTAimAt) | (1u << BAPSTSerial)) << level;
    }
    EXPECT_TRUE(interpreter.removeEntry(0, &e)) << "an entry not in the table";

    // The first entry holds level 2, so the second, added at 0, fills levels 0 and 1 only.
    // Removing the second must then clear just those two cells and their bits.
    ASSERT_TRUE(interpreter.addEntry(2, &other));
    ASSERT_TRUE(interpreter.addEntry(0, &e));
    EXPECT_TRUE(interpreter.removeEntry(0, &e));
    EXPECT_EQ(interpreter.getEntry(BAPSTTrigger, 2), &other) << "another entry's cell stays";
    EXPECT_EQ(interpreter.getLevelMask(2) & (1u << BAPSTTrigger), 1u << BAPSTTrigger);
    EXPECT_EQ(interpreter.getLevelMask(1) & (1u << BAPSTTrigger), 0u);
}

TEST(BAPInterpreterTest, AKindEnabledWithoutAnEntryRunsTheStatementsOwnStep) {
    BAPInterpreter interpreter;
    Entry light(BAPSTMoveTo);
    ASSERT_TRUE(interpreter.addEntry(2, &light));
    EXPECT_FALSE(interpreter.activateDefault(BAPSTMoveTo, 2)) << "its cell is taken";
    // Enabling follows the same filling rule as adding: it starts at level 1 and stops before the
    // entry at 2. Level 0 is more detailed and stays disabled.
    ASSERT_TRUE(interpreter.activateDefault(BAPSTMoveTo, 1));
    EXPECT_EQ(interpreter.getLevelMask(1), 1u << BAPSTMoveTo);
    EXPECT_EQ(interpreter.getLevelMask(0), 0u);
    // An enabled kind can have a null cell, so the mask bit and not the pointer tells whether a
    // kind is enabled at a level.
    EXPECT_EQ(interpreter.getEntry(BAPSTMoveTo, 1), nullptr);
    EXPECT_TRUE(interpreter.activateDefault(BAPSTMoveTo, 3)) << "past light: accepted, nothing changed";

    testsupport::PlanBot bot;
    Statement move(BAPSTMoveTo);
    bot.lod = BLLMedium;
    const Step medium = step(interpreter, move, bot);
    EXPECT_TRUE(medium.result && medium.ok && !medium.finished);
    EXPECT_EQ(move.runs, 1);
    EXPECT_TRUE(light.ran.empty());
    bot.lod = BLLLight;
    step(interpreter, move, bot);
    // Where the cell has an entry, the entry runs instead of the statement, so the statement's own
    // count stays at 1.
    EXPECT_EQ(light.ran, std::vector<BAPStatement*>{&move});
    EXPECT_EQ(move.runs, 1);
    // Level 0 was never enabled for this kind, so the step fails and finishes although the two
    // other columns would run it.
    bot.lod = BLLFull;
    const Step full = step(interpreter, move, bot);
    EXPECT_FALSE(full.ok);
    EXPECT_TRUE(full.finished);
}

// The entry fills all three columns, so only the bot's state can keep it from running. Both cases
// leave ok true and finished false, and they differ in the return value: true for a dead bot,
// false for one at no level.
TEST(BAPInterpreterTest, ABotThatCannotActOrHasNoColumnKeepsItsPlanAndNothingRuns) {
    BAPInterpreter interpreter;
    Entry entry(BAPSTTrigger);
    ASSERT_TRUE(interpreter.addEntry(&entry));
    Statement trigger(BAPSTTrigger);
    struct Case {
        const char* name;
        bool dead;
        BotLodLevel level;
        bool result;
    };
    const Case cases[] = {{"dead", true, BLLFull, true}, {"at no level", false, BLLNone, false}};
    for (const Case& c : cases) {
        testsupport::PlanBot bot;
        // The debugger is switched on so that an empty running list means the step ended before
        // any listing.
        bot.enableScriptDebugger(true);
        bot.dead = c.dead;
        bot.lod = c.level;
        const Step s = step(interpreter, trigger, bot);
        EXPECT_EQ(s.result, c.result) << c.name;
        EXPECT_TRUE(s.ok) << c.name;
        EXPECT_FALSE(s.finished) << c.name;
        EXPECT_TRUE(entry.ran.empty()) << c.name;
        EXPECT_TRUE(bot.getScriptDebugger()->getRunning().empty()) << c.name << ": no debugger call";
    }
}

TEST(BAPInterpreterTest, AStatementStaysOnTheDebuggersListExactlyWhileItRuns) {
    BAPInterpreter interpreter;
    Entry entry(BAPSTTrigger);
    ASSERT_TRUE(interpreter.addEntry(&entry));
    testsupport::PlanBot bot;
    bot.enableScriptDebugger(true);
    const BAPDebugger& debugger = *bot.getScriptDebugger();
    Statement trigger(BAPSTTrigger);
    struct Case {
        bool ok;
        bool finished;
        bool result;
        bool listed;
    };
    // The columns are ok, finished, result and listed. A statement stays listed only when it is
    // ok, not finished and the step returned true; changing any one of these takes it off.
    const Case cases[] = {{true, false, true, true},
                          {true, true, true, false},
                          {false, true, true, false},
                          {false, false, true, false},
                          {true, false, false, false}};
    for (const Case& c : cases) {
        entry.answerOk = c.ok;
        entry.answerFinished = c.finished;
        entry.answerResult = c.result;
        step(interpreter, trigger, bot);
        // The emptiness check must come first, because back() on an empty vector is undefined.
        const bool listed = !debugger.getRunning().empty() && debugger.getRunning().back() == &trigger;
        EXPECT_EQ(listed, c.listed) << c.ok << c.finished << c.result;
        // A running statement is listed again by each step; the test starts every row from an empty list.
        bot.getScriptDebugger()->reset();
    }
    Statement off(BAPSTIdle);
    step(interpreter, off, bot);
    EXPECT_TRUE(debugger.getRunning().empty()) << "a disabled kind fails and leaves the list";
}

// The same statement may be listed more than once. From a, b, a, popping a removes the last one
// and leaves a, b, so the older listing keeps its place.
TEST(BAPInterpreterTest, PoppingTakesTheNewestListingAndAnswersWhetherThereWasOne) {
    BAPDebugger debugger;
    Statement a(BAPSTIdle), b(BAPSTIdle);
    debugger.pushStatement(&a);
    debugger.pushStatement(&b);
    debugger.pushStatement(&a);
    EXPECT_TRUE(debugger.popStatement(&a));
    EXPECT_EQ(debugger.getRunning(), (std::vector<BAPStatement*>{&a, &b}));
    Statement absent(BAPSTIdle);
    EXPECT_FALSE(debugger.popStatement(&absent));
    debugger.reset();
    EXPECT_TRUE(debugger.getRunning().empty());
}

TEST(BAPInterpreterTest, OnlyAWatchedStatementIsDescribedAndLoggedAtLevelTwo) {
    BAPInterpreter interpreter;
    ASSERT_TRUE(interpreter.activateDefault(BAPSTIdle, 0));
    testsupport::PlanBot bot;
    bot.index = 3;
    bot.enableScriptDebugger(true);
    BAPDebugger& debugger = *bot.getScriptDebugger();
    EXPECT_EQ(debugger.getLevel(), 3);
    EXPECT_EQ(debugger.getType(), 1);
    Statement idle(BAPSTIdle);
    struct Case {
        const char* name;
        // 0 traces before the step and 1 after it; -1 is this test's own mark for a row that sets
        // no watch.
        int32_t phase;
        int32_t level;
        // Compared with the bot's index, 3 here, while -1 matches every bot.
        int32_t botIndex;
        std::vector<std::string> logged;
    };
    // The lower of the watched level and the debugger's own level counts, and only a description
    // at 2 is logged. Watching at 5 gives min(5, 3) = 3 and so logs nothing, just as watching at 1
    // does.
    const std::vector<Case> cases = {
        {"nothing watched", -1, 0, 0, {}},
        {"before, every bot, at 2", 0, 2, -1, {"level 2"}},
        {"after, this bot, at 2", 1, 2, 3, {"level 2"}},
        {"another bot", 0, 2, 4, {}},
        {"at 1: described, not logged", 0, 1, -1, {}},
        {"at 5: the debugger's own 3", 1, 5, -1, {}},
    };
    for (const Case& c : cases) {
        debugger.reset();
        if (c.phase >= 0) debugger.watch(c.phase, &idle, c.level, c.botIndex);
        vdtest::LogCapture log;
        step(interpreter, idle, bot);
        EXPECT_EQ(log.texts(kesk::orn2::c_DTInfo), c.logged) << c.name;
        EXPECT_EQ(log.count(kesk::orn2::c_DTError), 0u) << c.name;
    }
    debugger.reset();
    debugger.watch(0, &idle, 2, -1);
    vdtest::LogCapture log;
    // The arguments are level, statement, phase and bot index. Level and bot would match here, so
    // phase 2 alone keeps the log empty.
    debugger.trace(2, &idle, 2, 3);
    EXPECT_TRUE(log.empty()) << "a phase other than 0 or 1";
    // Phase, statement and bot match the watch, but min(1, 2) = 1 is below the level that logs.
    debugger.trace(1, &idle, 0, 3);
    EXPECT_TRUE(log.empty()) << "the caller's level 1 wins";
}

}  // namespace
}  // namespace bapinterpretertest
