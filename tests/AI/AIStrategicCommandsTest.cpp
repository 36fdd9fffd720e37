// The "AI" commands of the strategic AIs, the debug display and the camera through the real console: their values
// after "AI.init", the switches that go together, the sides' strategic AIs and their strategies, the camera that
// follows a bot, and which of them each state of the AI's life answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/AIMain.h"
#include "AI/AIModuleConsole.h"
#include "AI/BotManager.h"
#include "AI/IAITimer.h"
#include "AI/SAI.h"
#include "AI/SAIMap.h"
#include "support/FakeBot.h"
#include "support/RestoreGlobal.h"

namespace aistrategiccommandstest {
namespace {

using namespace kesk::vd::ai;

// The fixture runs console lines through the inherited run, which takes pairs of a line and the
// answer expected for it, and ask, which hands back the answer for the test to compare. An empty
// expected string means the command must answer nothing.
class AIStrategicCommandsTest : public testsupport::AIModuleConsoleTest {
protected:
    // Two sides with the strategies Defend and Attack.
    void twoSidesWithStrategies() {
        // This creates sides and strategies but no strategic AI, so a test that needs one still
        // has to send "AI.createSAI" itself.
        run({{"AI.init 0", ""},
             {"aiSettings.setNSides 2", ""},
             {"aiStrategy.createStrategy Defend", ""},
             {"aiStrategy.createStrategy Attack", ""}});
    }
};

// Commands that need arguments carry them here, because the test sends each entry exactly as
// written. The order matters too: "AI.createSAI" comes first, so the strategy command further down
// finds a side to work on.
const std::vector<const char*> c_commands = {
    "AI.createSAI",          "AI.saiEnable",           "AI.saiMapXDimension",
    "AI.saiMapYDimension",   "AI.addSAIStrategy 1 Defend", "AI.renderSide",
    "AI.snoopBot",           "AI.validateDataStructuresEnabled", "AI.showBotUrgencies",
    "AI.showBotSpawnCoord",  "AI.showStrategies",      "AI.showSAIStats",
    "AI.showBotStats",       "AI.showBotSense",        "AI.showStrategicAreas",
    "AI.showAll 1",          "AI.showStrategic 1",     "AI.showBot 1",
    "AI.getRendCameraPosition", "AI.getRendCameraRotation", "AI.attachCamera",
    "AI.attachCameraCycle",
};

TEST_F(AIStrategicCommandsTest, AfterInitTheSwitchesHoldTheirFirstValues) {
    // The reads come before the writes, since one console session runs the whole list and a write
    // would hide the first value. The last six lines then show that a written value is read back.
    run({{"AI.init 0", ""},
         {"AI.saiEnable", "0"},
         {"AI.saiMapXDimension", "32"},
         {"AI.saiMapYDimension", "32"},
         {"AI.renderSide", "1"},
         {"AI.snoopBot", "0"},
         {"AI.showStrategies", "1"},
         {"AI.showBotStats", "1"},
         {"AI.showStrategicAreas", "1"},
         {"AI.showBotUrgencies", "0"},
         {"AI.showSAIStats", "0"},
         {"AI.showBotSpawnCoord", "0"},
         {"AI.validateDataStructuresEnabled", "0"},
         {"AI.attachCamera", "0"},
         {"AI.showBotSense", "0"},
         {"AI.saiMapXDimension 64", ""},
         {"AI.saiMapXDimension", "64"},
         {"AI.renderSide 2", ""},
         {"AI.renderSide", "2"},
         {"AI.saiEnable 1", ""},
         {"AI.saiEnable", "1"}});
}

TEST_F(AIStrategicCommandsTest, TheGroupSwitchesSetTheirOwnAndKeepTheRest) {
    // Spawn coordinates and bot sense start at 0, so they are raised first; otherwise "AI.showAll
    // 0" could clear them unnoticed. It lowers the other five, "AI.showStrategic 1" raises three
    // of those, and "AI.showBot 1" raises the remaining two.
    run({{"AI.init 0", ""},
         {"AI.showBotSpawnCoord 1", ""},
         {"AI.showBotSense 1", ""},
         {"AI.showAll 0", ""},
         {"AI.showBotUrgencies", "0"},
         {"AI.showStrategies", "0"},
         {"AI.showSAIStats", "0"},
         {"AI.showBotStats", "0"},
         {"AI.showStrategicAreas", "0"},
         {"AI.showBotSpawnCoord", "1"},
         {"AI.showBotSense", "1"},
         {"AI.showStrategic 1", ""},
         {"AI.showStrategies", "1"},
         {"AI.showSAIStats", "1"},
         {"AI.showStrategicAreas", "1"},
         {"AI.showBotUrgencies", "0"},
         {"AI.showBotStats", "0"},
         {"AI.showBot 1", ""},
         {"AI.showBotUrgencies", "1"},
         {"AI.showBotStats", "1"}});
}

TEST_F(AIStrategicCommandsTest, StrategicAIsAreMadeForTheSidesAndTakeKnownStrategies) {
    run({{"AI.init 0", ""},
         {"aiStrategy.createStrategy Defend", ""},
         // No sides yet: none is made, and nothing takes a strategy.
         {"AI.createSAI", ""},
         {"AI.addSAIStrategy 1 Defend", ""},
         {"AI.listSAIStrategies 1", "0"},
         {"aiStrategy.thresholdSpeed", "-1"}});
    // The creating command answered nothing even though no side existed, so the pointer is what
    // proves that none was made.
    EXPECT_EQ(AIMain::getInstance()->getSAI(1), nullptr);

    // For the listing, "0" means the side has no strategic AI, while an empty answer means it has
    // one without strategies. The active strategy reads "0" in both cases. Side 1 keeps its
    // repeated Defend as a third entry, and the first one added stays active. The unknown name and
    // the sides 0, 3 and -1 add nothing.
    run({{"aiSettings.setNSides 2", ""},
         {"aiStrategy.createStrategy Attack", ""},
         {"AI.getActiveStrategy 1", "0"},
         {"AI.createSAI", ""},
         {"AI.getActiveStrategy 1", "0"},
         {"AI.listSAIStrategies 2", ""},
         {"AI.addSAIStrategy 1 Defend", ""},
         {"AI.addSAIStrategy 1 Attack", ""},
         {"AI.addSAIStrategy 1 Defend", ""},
         {"AI.addSAIStrategy 2 Nothing", ""},
         {"AI.addSAIStrategy 0 Defend", ""},
         {"AI.addSAIStrategy 3 Defend", ""},
         {"AI.addSAIStrategy -1 Defend", ""},
         {"AI.getActiveStrategy 1", "Defend"},
         {"AI.listSAIStrategies 1", "0 Defend\n1 Attack\n2 Defend\n"},
         {"AI.listSAIStrategies 2", ""},
         {"AI.getActiveStrategy 2", "0"},
         {"AI.listSAIStrategies 0", "0"},
         {"AI.getStrategyHeat 1 1", "0/0"},
         {"aiStrategy.thresholdSpeed 12.5", ""},
         {"aiStrategy.thresholdSpeed", "12.5"}});
    AIMain& main = *AIMain::getInstance();
    // This stops the test if the pointer is null, because the next line dereferences it.
    ASSERT_NE(main.getSAI(2), nullptr);
    // The speed set through the console must reach side 2's map as well as side 1's. 12.5 has an
    // exact float form, so a plain equality is enough.
    EXPECT_EQ(main.getSAI(2)->getMap()->getThresholdSpeed(), 12.5f);
    EXPECT_EQ(main.getSAI(1)->getSide(), 1);
    EXPECT_EQ(main.getSAI(2)->getSide(), 2);
    EXPECT_EQ(main.getSAI(0), nullptr);
    EXPECT_EQ(main.getSAI(3), nullptr);

    // A second "AI.createSAI" replaces both, without strategies.
    run({{"AI.createSAI", ""}, {"AI.getActiveStrategy 1", "0"}, {"AI.listSAIStrategies 1", ""}});
}

TEST_F(AIStrategicCommandsTest, MoreSidesThanPlacesMakeOnlyTheFirstTwo) {
    run({{"AI.init 0", ""}, {"aiSettings.setNSides 3", ""}, {"AI.createSAI", ""}});
    AIMain& main = *AIMain::getInstance();
    EXPECT_NE(main.getSAI(1), nullptr);
    EXPECT_NE(main.getSAI(2), nullptr);
    EXPECT_EQ(main.getSAI(3), nullptr);
    // One side a frame, in turn (its strategic step marks the time); the third side's turn runs none. While
    // switched off none runs. The strategic AIs read the test's clock, whose wall clock stands still, so no
    // budget lapses mid-cycle however slow the machine.
    testsupport::FakeAIClock clock;
    // Locals are destroyed in reverse order, so this guard goes before the clock whose address it
    // was given. Keep the two declarations in this order.
    vdtest::RestoreGlobal<IAITimer*> keepTimer(aiTimer, &clock);
    // A side counts as having run once its last strategic time differs from the start value, and
    // it keeps counting from then on.
    auto ran = [&main](int32_t side) { return main.getSAI(side)->getLastStrategicTime() != SAI::c_startTime; };
    main.advanceTime(0.05f);
    main.update();
    EXPECT_FALSE(ran(1));
    main.setSaiEnabled(true);
    // The rows follow the frames: side 1 takes its first step in frame 0 and side 2 in frame 1,
    // while frame 2 is the third side's turn. The earlier update, made while switched off, did not
    // use up side 1's turn.
    const bool side1[] = {true, true, true};
    const bool side2[] = {false, true, true};
    for (int32_t frame = 0; frame < 3; ++frame) {
        main.update();
        EXPECT_EQ(ran(1), side1[frame]) << frame;
        EXPECT_EQ(ran(2), side2[frame]) << frame;
    }
}

TEST_F(AIStrategicCommandsTest, TheCameraFollowsABotOnlyWhileThereAreBots) {
    // With no bots entered, the request to attach is accepted silently but the switch still reads
    // 0.
    run({{"AI.init 0", ""}, {"AI.attachCamera 1", ""}, {"AI.attachCamera", "0"}});
    AIMain& main = *AIMain::getInstance();
    testsupport::FakeAIClock clock;
    // Each bot is handed over as a unique_ptr, so the test keeps no ownership. Three bots give the
    // valid indices 0 to 2.
    for (uint32_t i = 0; i < 3; ++i)
        main.getBotManager()->enterBot(std::make_unique<testsupport::FakeBot>(clock, i), true);
    // Index 5 lies beyond the three bots, so the test can tell an untouched index from one that
    // was reset or cycled.
    main.setCameraBotIndex(5);
    run({{"AI.attachCameraCycle", ""}});
    EXPECT_EQ(main.getCameraBotIndex(), 5u);
    // Attaching starts at the first bot, so the index goes from 5 to 0.
    run({{"AI.attachCamera 1", ""}, {"AI.attachCamera", "1"}});
    EXPECT_EQ(main.getCameraBotIndex(), 0u);
    // Cycling adds one and wraps after the last bot: 0 becomes 1, then 2, then 0 again.
    for (uint32_t expected : {1u, 2u, 0u}) {
        run({{"AI.attachCameraCycle", ""}});
        EXPECT_EQ(main.getCameraBotIndex(), expected);
    }
    // The cycle moves the index from 0 to 1, and detaching then clears the switch but leaves the
    // index at 1.
    run({{"AI.attachCameraCycle", ""}, {"AI.attachCamera 0", ""}, {"AI.attachCamera", "0"}});
    EXPECT_EQ(main.getCameraBotIndex(), 1u);
}

TEST_F(AIStrategicCommandsTest, WithoutAGamePlayerTheCameraQueriesAnswerTheOrigin) {
    // No "AI.init" is sent first, so these two queries must answer without it.
    run({{"AI.getRendCameraPosition", "0/0/0"}, {"AI.getRendCameraRotation", "0/0/0"}});
}

TEST_F(AIStrategicCommandsTest, EachStateOfTheAIAnswersOnlyTheCommandsWhoseTargetExists) {
    twoSidesWithStrategies();
    // Only whether the command is known counts here, not what it answers.
    for (const char* line : c_commands) EXPECT_NE(ask(line), c_unknown) << line;
    ask("AI.kill");
    for (const char* line : c_commands) EXPECT_EQ(ask(line), c_unknown) << "after AI.kill: " << line;
    ask("AI.reset");
    // These three still answer after a reset, whereas after a kill none in the list does.
    const std::vector<std::string> answered = {"AI.addSAIStrategy 1 Defend", "AI.getRendCameraPosition",
                                               "AI.getRendCameraRotation"};
    for (const char* line : c_commands) {
        // The elements are std::string, so the search compares text rather than the addresses of
        // the literals.
        const bool answers = std::find(answered.begin(), answered.end(), line) != answered.end();
        // Comparing the two booleans checks both directions: a listed command must answer, and one
        // not listed must be unknown.
        EXPECT_EQ(ask(line) != c_unknown, answers) << "after AI.reset: " << line;
    }
}

}  // namespace
}  // namespace aistrategiccommandstest
