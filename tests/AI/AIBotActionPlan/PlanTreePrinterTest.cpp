// The plan tree printer: the kinds' texts, the depths and the active path of a serial part way through, an If
// before and during its first step with the else marker between its blocks, a parallel's finished children, and
// the triggers' pressed and start-condition marks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPBookkeeping.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/PlanTreePrinter.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/AIPlanInterpreter/EntryTrigger.h"
#include "support/PlanBot.h"
#include "support/ScriptedStatement.h"

namespace plantreeprintertest {
namespace {

using namespace kesk::vd::ai;
using Texts = std::vector<std::string>;
using Flags = std::vector<int32_t>;

// The start condition is the caller's choice, while the stop condition does not hold. The mask 1
// is the bit of input 0. The trigger goes to the combiner it is put in, which owns it from then
// on.
BAPATrigger* trigger(BAPCondition* start) { return new BAPATrigger(0, start, new BAPConFalse, 1, 0, -1); }

class PlanTreePrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::enableAllDefaults(m_interpreter);
        m_bot.interpreter = &m_interpreter;
    }
    BAPInterpreter m_interpreter;
    testsupport::PlanBot m_bot;
};

TEST_F(PlanTreePrinterTest, ASerialOnItsSecondTriggerMarksOnlyThatOneActive) {
    EntryTrigger entry;
    // This interpreter gets the trigger entry alone, in place of the fixture's defaults. The entry
    // is added by address and declared first, so it outlives the interpreter.
    BAPInterpreter interpreter;
    ASSERT_TRUE(interpreter.addEntry(&entry));
    m_bot.interpreter = &interpreter;
    BAPCombinerSerial serial({trigger(new BAPConTrue), trigger(new BAPConTrue), trigger(new BAPConFalse)}, -1);
    // The first trigger presses, then releases and finishes; the second presses.
    for (int step = 0; step < 3; ++step) testsupport::stepPlan(serial, m_bot);
    ASSERT_EQ(serial.getCurrentIndex(), 1u);
    PlanTreePrinter printer(&serial, &m_bot);
    // "Trig" or "NoTr" tells whether the input is pressed now, "StrtT" or "StrtF" what the start
    // condition gives. The first trigger has released, so it shows NoTr although its condition
    // still holds. The third shows its condition without having run. The trailing space is part of
    // the text.
    EXPECT_EQ(printer.getTexts(), (Texts{"BAPSTSerial", "BAPSTTrigger NoTr StrtT ", "BAPSTTrigger Trig StrtT ",
                                         "BAPSTTrigger NoTr StrtF "}));
    EXPECT_EQ(printer.getDepths(), (Flags{0, 1, 1, 1}));
    // A finished child and one not yet reached both show 0, so the flags alone don't tell them
    // apart.
    EXPECT_EQ(printer.getActiveFlags(), (Flags{1, 0, 1, 0}));
}

TEST_F(PlanTreePrinterTest, AnIfShowsBothBlocksWithTheElseMarkerAndActivatesTheChosenOne) {
    bool holds = false;
    auto* loop = new BAPFlowCWhile(new BAPConTrue, new BAPAUpdateVehicle(-1), -1);
    BAPCombinerSerial root({new BAPFlowCIf(new testsupport::SwitchCondition(holds), new BAPAIdle(new BAPConFalse, 0, 0, -1),
                                           loop, -1, false)},
                           -1);
    PlanTreePrinter printer(&root, &m_bot);
    // The If appears twice at its own depth, once ahead of each block, so the six lines stand for
    // five statements.
    const Texts texts{"BAPSTSerial", "BAPSTIf(If)", "BAPSTIdle", "BAPSTIf(Else)", "BAPSTWhile", "BAPSTUpdateVehicle"};
    EXPECT_EQ(printer.getTexts(), texts);
    EXPECT_EQ(printer.getDepths(), (Flags{0, 1, 2, 1, 2, 3}));
    EXPECT_EQ(printer.getActiveFlags(), (Flags{1, 1, 0, 0, 0, 0})) << "no block chosen before the first step";

    testsupport::stepPlan(root, m_bot);
    // The lines and flags are a picture taken when the printer was built. After a step they must
    // be rebuilt to show the new state.
    printer.rebuild();
    EXPECT_EQ(printer.getTexts(), texts);
    // The else marker stays 0 even while its block runs. The If's activity shows on its first
    // line.
    EXPECT_EQ(printer.getActiveFlags(), (Flags{1, 1, 0, 0, 1, 1})) << "the else block runs, the loop's body with it";
}

TEST_F(PlanTreePrinterTest, AParallelsFinishedChildrenAreInactive) {
    std::vector<std::string> log;
    BAPCombinerParallel parallel({new testsupport::ScriptedStatement("quick", &log, 1),
                                  new testsupport::ScriptedStatement("slow", &log, 0)},
                                 -1);
    // Before the first step no child has finished, so all count as active.
    PlanTreePrinter before(&parallel, &m_bot);
    EXPECT_EQ(before.getActiveFlags(), (Flags{1, 1, 1}));
    // The first child finishes on this step. The second, scripted with 0, keeps running and holds
    // the parallel open.
    testsupport::stepPlan(parallel, m_bot);
    PlanTreePrinter after(&parallel, &m_bot);
    EXPECT_EQ(after.getActiveFlags(), (Flags{1, 0, 1}));
}

TEST_F(PlanTreePrinterTest, AHeldContinuousTriggerShowsItsPressCondition) {
    BAPATriggerContinously held(3, new BAPConFalse, nullptr, new BAPConFalse, 8, 0, -1);
    // Marks the trigger as pressed without a step. The pressed mark comes from this state and the
    // start mark from the condition, so "Trig" can stand beside "StrtF".
    held.setHeld();
    PlanTreePrinter printer(&held, &m_bot);
    EXPECT_EQ(printer.getTexts(), (Texts{"BAPSTTriggerContinously Trig StrtF "}));
}

}  // namespace
}  // namespace plantreeprintertest
