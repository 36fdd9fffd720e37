// The "AIBotManager" commands through the real console, as the AI scripts use them: found only while a bot
// manager exists, each setter storing what its arguments mean and each getter answering the stored value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/AIMain.h"
#include "AI/BotManager.h"
#include "AI/Module.h"
#include "Engine/Io/Console/OldConsole.h"
#include "support/FakeBot.h"

namespace botmanagercommandstest {
namespace {

using namespace kesk;
using vd::ai::Module;

// Drives each check by sending a text line to the global console and comparing the text that comes
// back, so name lookup, argument parsing and number formatting are tested together with the
// manager. The fixture brings the AI module up before each test and takes it down afterwards, but
// a manager exists only once a test has sent "AI.init". Console and manager keep their state from
// one line to the next, so the order of the lines within a test matters.
constexpr const char* c_unknown = "Unknown object or method!";

class BotManagerCommandsTest : public ::testing::Test {
protected:
    // A failed init is fatal here: GoogleTest then skips the test body but still runs TearDown.
    void SetUp() override {
        m_module = new Module();
        ASSERT_TRUE(m_module->init());
    }
    void TearDown() override {
        // The shutdown needs a live module, so it comes before the release that gives up the
        // fixture's hold on it.
        m_module->shutdown();
        m_module->release();
    }
    // Adds the newline that ends the command and returns what the console wrote into a fresh
    // string, so no answer carries over from an earlier call. An accepted setter gives an empty
    // string.
    static std::string ask(const std::string& line) {
        std::string result;
        orn2::io::mainConsole.executeString(line + "\n", result, false, false, false, true, true);
        return result;
    }

    Module* m_module = nullptr;
};

// Paired by index with c_defaults: a getter added, removed or moved here needs the same change
// there. For example, index 9 is getUnplannedDecisionMakingThresholdFull and its default is "0.3".
const std::vector<std::string> c_getters = {
    "getLodLevelFullTicks",
    "getLodLevelMediumTicks",
    "getLodLevelLightTicks",
    "getLodLevelFullPriority",
    "getLodLevelMediumPriority",
    "getLodLevelLightPriority",
    "getPlannedDecisionMakingThresholdFull",
    "getPlannedDecisionMakingThresholdMedium",
    "getPlannedDecisionMakingThresholdLight",
    "getUnplannedDecisionMakingThresholdFull",
    "getUnplannedDecisionMakingThresholdMedium",
    "getUnplannedDecisionMakingThresholdLight",
    "getPlannedDecisionMakingInterleave",
    "getUnplannedDecisionMakingInterleave",
    "getSensingQuotient",
    "getMemoryUpdateQuotient",
    "getSystemDecisionMakingQuotient",
    "getSystemPathfindingQuotient",
    "getSystemSensingQuotient",
};
// Kept as text because the console's answer is compared as a string, so the formatting counts too:
// "0.5" would not match "0.50".
const std::vector<std::string> c_defaults = {"3",   "2",   "1",   "3", "2", "1",   "0.5", "1",   "3",  "0.3",
                                             "0.8", "2",   "2",   "2", "0.5", "0.5", "0.2", "0.4", "0.4"};

// Every getter answers its default once "AI.init" has built the manager, and none is found before it, after
// "AI.kill" or after "AI.reset" until the next "AI.init".
TEST_F(BotManagerCommandsTest, TheCommandsLiveWithTheBotManager) {
    // Each line carries a full set of valid arguments, so the expected answer can come only from
    // the failed lookup and not from an argument check.
    const std::vector<std::string> setters = {"setLodLevelTicks 1 1 1",
                                              "setLodLevelPriority 1 1 1",
                                              "setPlannedDecisionMakingThreshold 1 1 1",
                                              "setUnplannedDecisionMakingThreshold 1 1 1",
                                              "setDecisionMakingInterleave 1 1",
                                              "setSensingQuotient 1 1",
                                              "setSystemQuotient 1 1 1",
                                              "enableBotScriptDebugger 1"};
    // One state to reach: the console lines that lead to it from a reset, and whether the commands
    // should then be found.
    struct Case {
        const char* state;
        std::vector<const char*> lines;
        bool found;
    };
    const Case cases[] = {
        {"start-up", {}, false},
        {"initialised", {"AI.init 0"}, true},
        {"killed", {"AI.init 0", "AI.kill"}, false},
        {"reset", {"AI.init 0", "AI.reset"}, false},
        {"initialised again", {"AI.init 0", "AI.reset", "AI.init 0"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // All cases share one module, so a manager left by the case before must go first. Without
        // this, the manager of "initialised" would still be there when "killed" begins.
        ask("AI.reset");
        for (const char* line : c.lines) ask(line);
        // Checks the global pointer next to the console's answers, so that the presence of the
        // manager and of its commands are seen to change together.
        EXPECT_EQ(vd::ai::botManagerModifier != nullptr, c.found);
        for (size_t i = 0; i < c_getters.size(); ++i)
            EXPECT_EQ(ask("AIBotManager." + c_getters[i]), c.found ? c_defaults[i] : c_unknown) << c_getters[i];
        // Setters are tried only where no manager exists; what they store is covered by the next
        // test.
        if (!c.found)
            for (const std::string& setter : setters) EXPECT_EQ(ask("AIBotManager." + setter), c_unknown) << setter;
    }
}

// The rows run in order against one manager, so a getter row reads what the rows above it left.
// Threshold signs are dropped (-1 is read back as 1). Quotients become shares of their sum: 1 and
// 3 give 0.25 and 0.75, and 1 1 2 gives 0.25, 0.25 and 0.5. A sum of zero leaves the old shares
// standing. 4000000000 is above the signed 32-bit limit, so that row needs an unsigned value. The
// last rows show that a refused line stores nothing: after "1 x 2" the full ticks are still 5,
// although the first argument was valid.
TEST_F(BotManagerCommandsTest, SettersStoreWhatTheirArgumentsMean) {
    ask("AI.init 0");
    const struct {
        const char* line;
        const char* answer;
    } cases[] = {
        {"AIBotManager.setPlannedDecisionMakingThreshold -1 2 -3", ""},
        {"AIBotManager.getPlannedDecisionMakingThresholdFull", "1"},
        {"AIBotManager.getPlannedDecisionMakingThresholdMedium", "2"},
        {"AIBotManager.getPlannedDecisionMakingThresholdLight", "3"},
        {"AIBotManager.setUnplannedDecisionMakingThreshold 0 -0.25 4", ""},
        {"AIBotManager.getUnplannedDecisionMakingThresholdMedium", "0.25"},
        {"AIBotManager.setSensingQuotient 1 3", ""},
        {"AIBotManager.getSensingQuotient", "0.25"},
        {"AIBotManager.getMemoryUpdateQuotient", "0.75"},
        {"AIBotManager.setSensingQuotient 0 0", ""},
        {"AIBotManager.getSensingQuotient", "0.25"},
        {"AIBotManager.setSystemQuotient 1 1 2", ""},
        {"AIBotManager.getSystemDecisionMakingQuotient", "0.25"},
        {"AIBotManager.getSystemPathfindingQuotient", "0.25"},
        {"AIBotManager.getSystemSensingQuotient", "0.5"},
        {"AIBotManager.setSystemQuotient 0 0 0", ""},
        {"AIBotManager.getSystemSensingQuotient", "0.5"},
        {"AIBotManager.setSystemQuotient 0 0 5", ""},
        {"AIBotManager.getSystemSensingQuotient", "1"},
        {"AIBotManager.setLodLevelTicks 5 4 0", ""},
        {"AIBotManager.getLodLevelFullTicks", "5"},
        {"AIBotManager.getLodLevelMediumTicks", "4"},
        {"AIBotManager.getLodLevelLightTicks", "0"},
        {"AIBotManager.setLodLevelPriority 0 9 4000000000", ""},
        {"AIBotManager.getLodLevelLightPriority", "4000000000"},
        {"AIBotManager.setDecisionMakingInterleave 0 7", ""},
        {"AIBotManager.getPlannedDecisionMakingInterleave", "0"},
        {"AIBotManager.getUnplannedDecisionMakingInterleave", "7"},
        {"AIBotManager.setLodLevelTicks 1 2", "Too few arguments, the min no of arguments is 3!"},
        {"AIBotManager.setDecisionMakingInterleave 1 2 3", "Too many arguments, the max no of arguments is 2!"},
        {"AIBotManager.getLodLevelFullTicks 1", "Too many arguments, the max no of arguments is 0!"},
        {"AIBotManager.setLodLevelTicks 1 x 2", "Argument 2 is not a valid orn2::uint!"},
        {"AIBotManager.getLodLevelFullTicks", "5"},
    };
    // Prints the command on a failure, since the rows share this one line, and goes on to the
    // remaining rows.
    for (const auto& c : cases) EXPECT_EQ(ask(c.line), c.answer) << c.line;
}

// The switch reaches every bot the manager holds, and keeps no flag of its own.
TEST_F(BotManagerCommandsTest, TheDebuggerSwitchReachesEveryBot) {
    ask("AI.init 0");
    vd::ai::BotManager* manager = vd::ai::AIMain::getInstance()->getBotManager();
    // Must be fatal, because the manager is dereferenced below.
    ASSERT_NE(manager, nullptr);
    testsupport::FakeAIClock clock;
    auto made = std::make_unique<testsupport::FakeBot>(clock, 0);
    // The reference is taken before ownership moves to the manager. Moving the unique_ptr leaves
    // the bot at its address, so the reference stays usable while the manager holds the bot.
    testsupport::FakeBot& bot = *made;
    manager->enterBot(std::move(made), true);
    EXPECT_EQ(ask("AIBotManager.enableBotScriptDebugger 1"), "");
    EXPECT_TRUE(bot.debugger);
    EXPECT_EQ(ask("AIBotManager.enableBotScriptDebugger 0"), "");
    EXPECT_FALSE(bot.debugger);
    // Entered after both switches, so any call it counted would have to come from a setting the
    // manager had remembered and replayed.
    auto later = std::make_unique<testsupport::FakeBot>(clock, 1);
    testsupport::FakeBot& added = *later;
    manager->enterBot(std::move(later), true);
    // Counts calls instead of reading the debugger flag: the last switch was off, so a replayed
    // one would leave the flag false as well and go unnoticed.
    EXPECT_EQ(added.debuggerSwitches, 0u);
}

}  // namespace
}  // namespace botmanagercommandstest
