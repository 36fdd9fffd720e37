// The AI scripts' interpreter commands through the real console: entries by their registered names, vehicle
// types by theirs, levels and statement kinds by their console words; unknown names change nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "AI/AIConsole.h"
#include "AI/AIModuleConsole.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/IAISettings.h"

namespace interpretercommandstest {
namespace {

using namespace kesk::vd::ai;

// Drives the interpreter commands as console text through ask() and reads the effect back from the
// interpreter objects, since an empty reply alone does not show what changed. Every test starts
// from a fresh AI with type 0 named Tank and type 1 named Jeep.
class InterpreterCommandsTest : public testsupport::AIModuleConsoleTest {
protected:
    void SetUp() override {
        AIModuleConsoleTest::SetUp();
        ask("AI.reset");
        ask("aiSettings.setNVehiclesTypes 2");
        ask("aiSettings.setVehicle 0 Tank");
        ask("aiSettings.setVehicle 1 Jeep");
    }
    // Takes the index given to setVehicle. The type must already be set up, because the pointer is
    // dereferenced unchecked; a different interpreter class makes the reference cast throw
    // std::bad_cast.
    static BAPInterpreter& interpreter(uint32_t type) {
        return dynamic_cast<BAPInterpreter&>(*aiSettings->getInterpreter(type));
    }
};

TEST_F(InterpreterCommandsTest, EntriesGoToTheNamedVehicleTypeAtTheNamedLevel) {
    BAPEntry* trigger = aiConsole->findEntry("BAPSTTrigger");
    BAPEntry* held = aiConsole->findEntry("BAPSTTriggerContinously");
    ASSERT_NE(trigger, nullptr);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(trigger->getType(), BAPSTTrigger);
    EXPECT_EQ(held->getType(), BAPSTTriggerContinously);
    EXPECT_EQ(aiConsole->findEntry("bapstTrigger"), nullptr) << "names are exact";

    EXPECT_EQ(ask("aiSettings.addInterpreterEntry Tank BAPSTTrigger"), "");
    EXPECT_EQ(interpreter(0).getEntry(BAPSTTrigger, 0), trigger) << "two arguments: full detail";
    EXPECT_EQ(interpreter(0).getEntry(BAPSTTrigger, 2), trigger);
    // BLLLight is level 2, so the entry stays out of the more detailed level 1.
    ask("aiSettings.addInterpreterEntry Jeep BAPSTTriggerContinously BLLLight");
    EXPECT_EQ(interpreter(1).getEntry(BAPSTTriggerContinously, 2), held);
    EXPECT_EQ(interpreter(1).getEntry(BAPSTTriggerContinously, 1), nullptr);
    // The prefix is optional: Medium is level 1. Level 0 stays empty, as an entry never spreads
    // towards more detail.
    ask("aiSettings.addInterpreterEntry Jeep BAPSTTriggerContinously Medium");
    EXPECT_EQ(interpreter(1).getEntry(BAPSTTriggerContinously, 1), held);
    EXPECT_EQ(interpreter(1).getEntry(BAPSTTriggerContinously, 0), nullptr);

    // Removal at 1 also clears the lighter level 2, while level 0 keeps its entry.
    ask("aiSettings.removeInterpreterEntry Tank BAPSTTrigger 1");
    EXPECT_EQ(interpreter(0).getEntry(BAPSTTrigger, 0), trigger);
    EXPECT_EQ(interpreter(0).getEntry(BAPSTTrigger, 1), nullptr);
    EXPECT_EQ(interpreter(0).getLevelMask(2), 0u);
    // Unlike adding, removing has no default level: type, entry and level are all required.
    EXPECT_EQ(ask("aiSettings.removeInterpreterEntry Tank BAPSTTrigger"),
              "Too few arguments, the min no of arguments is 3!");

    ask("aiSettings.activateDefaultInterpreter Tank BAPSTSerial BLLMedium");
    ask("aiSettings.activateDefaultInterpreter Tank Parallel 0");
    // Serial is missing here because it was activated from Medium down.
    EXPECT_EQ(interpreter(0).getLevelMask(0), (1u << BAPSTTrigger) | (1u << BAPSTParallel));
    // Parallel, activated at 0, reaches level 1 too; the trigger bit is gone since the removal
    // above.
    EXPECT_EQ(interpreter(0).getLevelMask(1), (1u << BAPSTSerial) | (1u << BAPSTParallel));
}

TEST_F(InterpreterCommandsTest, UnknownNamesAndLevelsChangeNothing) {
    // Each line spoils one argument and keeps the others valid, so one refusal cannot hide
    // another.
    const char* lines[] = {
        "aiSettings.addInterpreterEntry Boat BAPSTTrigger",
        "aiSettings.addInterpreterEntry Tank TankHover",
        "aiSettings.addInterpreterEntry Tank BAPSTTrigger BLLNone",
        "aiSettings.addInterpreterEntry Tank BAPSTTrigger Fast",
        "aiSettings.activateDefaultInterpreter Tank NoSuchKind 0",
        "aiSettings.activateDefaultInterpreter Tank Serial None",
        "aiSettings.activateDefaultInterpreter Boat Serial 0",
        "aiSettings.removeInterpreterEntry Tank NoSuchEntry 0",
    };
    // A refused command replies with the same empty text as a successful add, hence the mask
    // checks below.
    for (const char* line : lines) EXPECT_EQ(ask(line), "") << line;
    for (uint32_t type : {0u, 1u})
        for (uint32_t level = 0; level < BAPInterpreter::c_levelCount; ++level)
            EXPECT_EQ(interpreter(type).getLevelMask(level), 0u) << type << " " << level;
}

TEST_F(InterpreterCommandsTest, EachResetStartsTheInterpretersAfresh) {
    ask("aiSettings.addInterpreterEntry Tank BAPSTTrigger");
    ask("AI.reset");
    // The types are named again after the reset, before interpreter(0) is used.
    ask("aiSettings.setNVehiclesTypes 1");
    ask("aiSettings.setVehicle 0 Tank");
    EXPECT_EQ(interpreter(0).getLevelMask(0), 0u);
    ask("AI.kill");
    // After the kill the console no longer resolves the command itself, so this reply is an error
    // rather than empty.
    EXPECT_EQ(ask("aiSettings.addInterpreterEntry Tank BAPSTTrigger"), "Unknown object or method!");
}

}  // namespace
}  // namespace interpretercommandstest
