#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/AIConsole.h"
#include "AI/AIModuleConsole.h"
#include "AI/AIHandleTable.h"
#include "AI/AIMain.h"
#include "AI/AISettings.h"
#include "AI/BotBehaviourManager.h"
#include "AI/BotMain.h"
#include "AI/BotManager.h"
#include "AI/IAISettings.h"
#include "AI/Module.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Core/RefPtr.h"
#include "Game/GameEvents/IGameServer.h"
#include "Game/GameServer/GameServer.h"
#include "support/BotFakes.h"
#include "support/FakeBot.h"

// The AI's commands through the real console, as the AI scripts and the administrator use them: which commands
// are found in each state of the AI's life, and how arguments and results are read and written.
namespace aicommandstest {
namespace {

using namespace kesk;

class AICommandsTest : public testsupport::AIModuleConsoleTest {
protected:
    // The same line from a console at the end-user level.
    static std::string askAsEndUser(const std::string& line) {
        std::string result;
        orn2::io::mainConsole.executeString(line + "\n", result, false, false, false, true, false);
        return result;
    }
};

// What each state of the AI answers: the start-up set without the AI main object; "AI.init" adds it; "AI.kill"
// leaves only "AI.reset", "AI.kill" and the bot queries; "AI.reset" returns to the start-up state from either,
// with empty template managers.
TEST_F(AICommandsTest, EachStateFindsOnlyTheCommandsWhoseTargetExists) {
    struct Case {
        const char* state;
        std::vector<const char*> lines;
        const char* viewDistance;  // "aiSettings.getViewDistance"
        const char* debug;         // "AI.debug"
        const char* quotient;      // "AI.aiSystemQuotient"
        const char* botManager;    // "AI.getBotManagerQuotient"
        const char* sai;           // "AI.getSAIQuotient"
        const char* speed;         // "AI.botStatisticUpdateSpeed"
        const char* weapon;        // "weaponTemplate.active"
        const char* kit;           // "kitTemplate.active"
        const char* report;        // "aiSettings.showAISettings", its first line
    };
    const char* fresh = "Number of vehicle types: -1";
    const Case cases[] = {
        {"start-up", {}, "600", "", c_unknown, c_unknown, c_unknown, c_unknown, "Rifle", "Sniper", fresh},
        {"initialised", {"AI.init 0"}, "600", "", "0.2", "0.875", "0.125", "3", "Rifle", "Sniper", fresh},
        {"killed", {"AI.init 0", "AI.kill"}, c_unknown, c_unknown, c_unknown, c_unknown, c_unknown, c_unknown,
         c_unknown, c_unknown, c_unknown},
        {"killed twice", {"AI.kill", "AI.kill"}, c_unknown, c_unknown, c_unknown, c_unknown, c_unknown, c_unknown,
         c_unknown, c_unknown, c_unknown},
        {"reset after a kill", {"AI.init 0", "AI.kill", "AI.reset"}, "600", "", c_unknown, c_unknown, c_unknown,
         c_unknown, "", "", fresh},
        {"reset while initialised", {"AI.init 0", "AI.reset"}, "600", "", c_unknown, c_unknown, c_unknown,
         c_unknown, "", "", fresh},
        {"initialised again after a reset", {"AI.init 0", "AI.reset", "AI.init 0"}, "600", "", "0.2", "0.875",
         "0.125", "3", "", "", fresh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        ASSERT_EQ(ask("AI.reset"), "AI reseted.");
        // Templates made before the state's lines: a reset or kill among them takes them away.
        ask("weaponTemplate.create Rifle");
        ask("kitTemplate.create Sniper KTScout");
        for (const char* line : c.lines) ask(line);
        EXPECT_EQ(ask("aiSettings.getViewDistance"), c.viewDistance);
        EXPECT_EQ(ask("AI.debug"), c.debug);
        EXPECT_EQ(ask("AI.aiSystemQuotient"), c.quotient);
        EXPECT_EQ(ask("AI.getBotManagerQuotient"), c.botManager);
        EXPECT_EQ(ask("AI.getSAIQuotient"), c.sai);
        EXPECT_EQ(ask("AI.botStatisticUpdateSpeed"), c.speed);
        EXPECT_EQ(ask("weaponTemplate.active"), c.weapon);
        EXPECT_EQ(ask("kitTemplate.active"), c.kit);
        EXPECT_EQ(ask("aiSettings.showAISettings").substr(0, std::string(c.report).size()), c.report);
        // The bot queries answer in every state, as for no bot.
        EXPECT_EQ(ask("AI.getBotVehicle 0"), "NoBot");
        EXPECT_EQ(ask("AI.getBotSide 0"), "0");
    }
}

TEST_F(AICommandsTest, KillAndResetAnswerAndRebuild) {
    ask("aiSettings.setViewDistance 150");
    ask("AI.init 0");
    ASSERT_NE(vd::ai::AIMain::getInstance(), nullptr);
    EXPECT_EQ(ask("AI.kill"), "AI shut down.");
    EXPECT_EQ(vd::ai::AIMain::getInstance(), nullptr);
    EXPECT_EQ(vd::ai::aiConsole, nullptr);
    EXPECT_EQ(vd::ai::aiSettings, nullptr);
    EXPECT_EQ(vd::ai::aiHandleTable, nullptr);
    EXPECT_EQ(ask("AI.kill"), "AI shut down.");
    EXPECT_EQ(ask("AI.reset"), "AI reseted.");
    EXPECT_NE(vd::ai::aiConsole, nullptr);
    ASSERT_NE(vd::ai::aiHandleTable, nullptr);
    EXPECT_EQ(vd::ai::aiHandleTable->allocate(reinterpret_cast<vd::ai::Information*>(this)), 1u)
        << "a new table with every slot free";
    EXPECT_EQ(ask("aiSettings.getViewDistance"), "600") << "the settings start again from their defaults";
    EXPECT_EQ(vd::ai::AIMain::getInstance(), nullptr);
}

// The reset tells the running game that its level is no AI level; a kill leaves the flag alone.
TEST_F(AICommandsTest, ResetMarksTheLevelAsOneWithoutAI) {
    const auto server = orn2::RefPtr<vd::GameServer>::adopt(new vd::GameServer());
    orn2::IBase* const previous = vd::game;
    vd::game = static_cast<vd::IGame*>(server.get());
    server->setAiLevel(true);
    ask("AI.kill");
    EXPECT_TRUE(server->isAiLevel());
    ask("AI.reset");
    EXPECT_FALSE(server->isAiLevel());
    vd::game = previous;
}

// A second "AI.init" leaves the AI main object and its shares as they are.
TEST_F(AICommandsTest, ASecondInitChangesNothing) {
    ask("AI.init 0");
    vd::ai::AIMain* first = vd::ai::AIMain::getInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isInitialized());
    EXPECT_EQ(ask("AI.aiSystemQuotient 0.5"), "");
    EXPECT_EQ(ask("AI.init 7"), "");
    EXPECT_EQ(vd::ai::AIMain::getInstance(), first);
    EXPECT_EQ(ask("AI.aiSystemQuotient"), "0.5");
}

TEST_F(AICommandsTest, SharesAndSpeedThroughTheConsole) {
    ask("AI.init 0");
    const struct {
        const char* line;
        const char* answer;
    } cases[] = {
        {"AI.setAISystemComponentsQuotient 3 1", ""},
        {"AI.getBotManagerQuotient", "0.75"},
        {"AI.getSAIQuotient", "0.25"},
        {"AI.setAISystemComponentsQuotient 0 0", ""},
        {"AI.getBotManagerQuotient", "0.75"},
        {"AI.setAISystemComponentsQuotient 3 x", "Argument 2 is not a valid orn2::uint!"},
        {"AI.getSAIQuotient", "0.25"},
        {"AI.botStatisticUpdateSpeed -2", ""},
        {"AI.botStatisticUpdateSpeed", "2"},
        {"AI.getBotStatisticUpdateSpeed", "2"},
        {"AI.aiSystemQuotient 0.1", ""},
        {"AI.aiSystemQuotient", "0.1"},
        {"AI.aiSystemQuotient 1 2", "Properties only takes one argument!"},
        {"AI.setAISystemComponentsQuotient 3", "Too few arguments, the min no of arguments is 2!"},
    };
    for (const auto& c : cases) EXPECT_EQ(ask(c.line), c.answer) << c.line;
}

// Arguments are read as a stream reads them, results written with six significant digits; a text that holds no
// value is refused and the value stays; a text argument reaches the settings whole.
TEST_F(AICommandsTest, SettingsCommandsReadAndWriteTheirValues) {
    const struct {
        const char* line;
        const char* answer;
    } cases[] = {
        {"aiSettings.getStatsViewDistance", "512"},
        {"aiSettings.getInformationGridDimension", "32"},
        {"aiSettings.setInformationGridDimension 12abc", ""},
        {"aiSettings.getInformationGridDimension", "12"},
        {"aiSettings.setViewDistance 150", ""},
        {"aiSettings.setViewDistance abc", "Argument 1 is not a valid float!"},
        {"aiSettings.getViewDistance", "150"},
        {"aiSettings.setViewDistance 1234567", ""},
        {"aiSettings.getViewDistance", "1.23457e+06"},
        {"aiSettings.setStatsViewDistance 0.1", ""},
        {"aiSettings.getStatsViewDistance", "0.1"},
        {"aiSettings.setVehicle 0 Tank", ""},
        {"aiSettings.getVehicle 0", ""},
        {"aiSettings.setNVehiclesTypes 2", ""},
        {"aiSettings.setVehicle 1 \"Light Tank\"", ""},
        {"aiSettings.getVehicle 1", "Light Tank"},
        {"aiSettings.getVehicle 5", ""},
        {"aiSettings.setVehicle 1", "Too few arguments, the min no of arguments is 2!"},
        {"aiSettings.setMaxNBots 300", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ask(c.line), c.answer) << c.line;
    EXPECT_EQ(vd::ai::aiSettings->getMaxNBots(), -1) << "a count outside its range is refused";
    ask("aiSettings.setMaxNBots 16");
    ask("aiSettings.setNBehaviours 12");
    ask("aiSettings.setWorldMapSize 1024 2048");
    EXPECT_EQ(vd::ai::aiSettings->getMaxNBots(), 16);
    EXPECT_EQ(vd::ai::aiSettings->getNBehaviours(), 12);
    EXPECT_EQ(vd::ai::aiSettings->getWorldMapSizeX(), 1024.0f);
    EXPECT_EQ(vd::ai::aiSettings->getWorldMapSizeZ(), 2048.0f);
}

// The AI's commands are for full-access scripts; a line at the end-user level finds one that exists but may not
// run it, and one whose target is missing is unknown to it as to anyone.
TEST_F(AICommandsTest, AnEndUserMayNotRunThem) {
    EXPECT_EQ(askAsEndUser("aiSettings.getViewDistance"), "Unauthorised method!");
    EXPECT_EQ(askAsEndUser("AI.kill"), "Unauthorised method!");
    EXPECT_EQ(askAsEndUser("AI.aiSystemQuotient"), c_unknown);
    EXPECT_NE(vd::ai::aiConsole, nullptr);
}

// "AI.reset" and "AI.kill" are registered under the object's own name and found whatever exists; every other
// command carries the lowered name and is found only while its target exists. Only the developer codes are open
// to end users.
TEST_F(AICommandsTest, OnlyResetAndKillAreStatic) {
    for (orn2::ConsoleObject* command : vd::ai::aiConsoleObjects()) {
        const std::string object = command->getObjectName();
        const std::string method = command->getMethodName();
        SCOPED_TRACE(object + "." + method);
        const bool isStatic = object == "AI" && (method == "reset" || method == "kill");
        EXPECT_EQ(command->isDynamic(), !isStatic);
        // The developer codes alone are open to end users.
        EXPECT_EQ(command->getAccessMask(), object == "aiCheats" ? orn2::c_endUserAccess : orn2::c_fullAccess);
        if (!isStatic) {
            EXPECT_TRUE(object == "aI" || object == "aiSettings" || object == "aiStrategy" ||
                        object == "aIBotManager" || object == "aILandingZone" || object == "aITemplate" ||
                        object == "aITemplatePlugIn" || object == "weaponTemplate" || object == "kitTemplate" ||
                        object == "aIStrategicArea" || object == "aIRadio" || object == "aiCheats" ||
                        object == "object");
        }
    }
    EXPECT_EQ(orn2::consoleRegistry.findActive("AIsetAISystemComponentsQuotient"), nullptr);
    ask("AI.init 0");
    orn2::ConsoleObject* setWeights = orn2::consoleRegistry.findActive("aisetaisystemcomponentsquotient");
    ASSERT_NE(setWeights, nullptr);
    EXPECT_STREQ(setWeights->getArgumentType(0), "orn2::uint");
    EXPECT_STREQ(setWeights->getArgumentType(1), "orn2::uint");
    EXPECT_STREQ(setWeights->getReturnType(), "void");
}

// ---- the bot manager's commands ----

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
const std::vector<std::string> c_defaults = {"3",   "2",   "1",   "3", "2", "1",   "0.5", "1",   "3",  "0.3",
                                             "0.8", "2",   "2",   "2", "0.5", "0.5", "0.2", "0.4", "0.4"};

// Every getter answers its default once "AI.init" has built the manager, and none is found before it, after
// "AI.kill" or after "AI.reset" until the next "AI.init".
TEST_F(AICommandsTest, TheCommandsLiveWithTheBotManager) {
    const std::vector<std::string> setters = {"setLodLevelTicks 1 1 1",
                                              "setLodLevelPriority 1 1 1",
                                              "setPlannedDecisionMakingThreshold 1 1 1",
                                              "setUnplannedDecisionMakingThreshold 1 1 1",
                                              "setDecisionMakingInterleave 1 1",
                                              "setSensingQuotient 1 1",
                                              "setSystemQuotient 1 1 1",
                                              "enableBotScriptDebugger 1"};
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
        ask("AI.reset");
        for (const char* line : c.lines) ask(line);
        EXPECT_EQ(vd::ai::botManagerModifier != nullptr, c.found);
        for (size_t i = 0; i < c_getters.size(); ++i) {
            EXPECT_EQ(ask("AIBotManager." + c_getters[i]), c.found ? c_defaults[i] : c_unknown) << c_getters[i];
        }
        if (!c.found) {
            for (const std::string& setter : setters) {
                EXPECT_EQ(ask("AIBotManager." + setter), c_unknown) << setter;
            }
        }
    }
}

// The switch that draws the bots' sight lines is the bot manager's: found only while it exists, off in each new one.
TEST_F(AICommandsTest, TheSightLineSwitchIsTheBotManagers) {
    ask("AI.reset");
    EXPECT_EQ(ask("AI.showBotSense"), c_unknown);
    EXPECT_EQ(ask("AI.showBotSense 1"), c_unknown);
    ask("AI.init 0");
    EXPECT_EQ(ask("AI.showBotSense"), "0");
    EXPECT_EQ(ask("AI.showBotSense 1"), "");
    EXPECT_EQ(ask("AI.showBotSense"), "1");
    ASSERT_NE(vd::ai::botManager, nullptr);
    EXPECT_TRUE(vd::ai::botManager->isShowBotSense());
    ask("AI.showBotSense 0");
    EXPECT_FALSE(vd::ai::botManager->isShowBotSense());
    ask("AI.showBotSense 1");
    ask("AI.reset");
    ask("AI.init 0");
    EXPECT_EQ(ask("AI.showBotSense"), "0") << "a new bot manager starts with it off";
}

TEST_F(AICommandsTest, SettersStoreWhatTheirArgumentsMean) {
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
    for (const auto& c : cases) EXPECT_EQ(ask(c.line), c.answer) << c.line;
}

// The switch reaches every bot the manager holds, and keeps no flag of its own.
TEST_F(AICommandsTest, TheDebuggerSwitchReachesEveryBot) {
    ask("AI.init 0");
    vd::ai::BotManager* manager = vd::ai::AIMain::getInstance()->getBotManager();
    ASSERT_NE(manager, nullptr);
    testsupport::FakeAIClock clock;
    auto made = std::make_unique<testsupport::FakeBot>(clock, 0);
    testsupport::FakeBot& bot = *made;
    manager->enterBot(std::move(made), true);
    EXPECT_EQ(ask("AIBotManager.enableBotScriptDebugger 1"), "");
    EXPECT_TRUE(bot.debugger);
    EXPECT_EQ(ask("AIBotManager.enableBotScriptDebugger 0"), "");
    EXPECT_FALSE(bot.debugger);
    auto later = std::make_unique<testsupport::FakeBot>(clock, 1);
    testsupport::FakeBot& added = *later;
    manager->enterBot(std::move(later), true);
    EXPECT_EQ(added.debuggerSwitches, 0u);
}

// ---- behaviour names, modifier sets and vehicle behaviours ----

// As an AI script configures them, from fresh settings: nothing of the behaviour commands acts before the count.
TEST_F(AICommandsTest, BehaviourNamesAndModifierSetsThroughTheConsole) {
    const struct {
        const char* line;
        const char* answer;
    } cases[] = {
        {"aiSettings.getBotSkill", "0.75"},
        {"aiSettings.getNSides", "0"},
        {"aiSettings.setBehaviour 1 A", ""},
        {"aiSettings.createBehaviourModifiers Early", ""},
        {"aiSettings.activeBehaviourModifiers", ""},
        {"aiSettings.setNBehaviours 10", ""},
        {"aiSettings.getBehaviour 1", ""},
        {"aiSettings.setBehaviour 5 X", ""},
        {"aiSettings.getBehaviour 5", "X"},
        {"aiSettings.getBehaviour 2", ""},
        {"aiSettings.setBehaviour 2 A", ""},
        {"aiSettings.getBehaviour 5", "X"},
        {"aiSettings.getBehaviour 2", "A"},
        {"aiSettings.setBehaviour 10 Y", ""},
        {"aiSettings.getBehaviour 10", ""},
        {"aiSettings.getBehaviour -1", ""},
        {"aiSettings.getBehaviourModifier X", "0"},
        {"aiSettings.createBehaviourModifiers Agg", ""},
        {"aiSettings.activeBehaviourModifiers", "Agg"},
        {"aiSettings.setBehaviourModifier X 0.5", ""},
        {"aiSettings.setBehaviourModifier Nobody 0.7", ""},
        {"aiSettings.getBehaviourModifier X", "0.5"},
        {"aiSettings.getBehaviourModifier A", "0"},
        {"aiSettings.createBehaviourModifiers Calm", ""},
        {"aiSettings.activeBehaviourModifiers", "Calm"},
        {"aiSettings.getBehaviourModifier X", "0"},
        {"aiSettings.activeBehaviourModifiers Nope", ""},
        {"aiSettings.activeBehaviourModifiers", "Calm"},
        {"aiSettings.activeBehaviourModifiers Agg", ""},
        // Made again: the values stay and the active set does not change.
        {"aiSettings.createBehaviourModifiers Calm", ""},
        {"aiSettings.getBehaviourModifier X", "0.5"},
        {"aiSettings.listBehaviourModifiers",
         " = 0.000000\n = 0.000000\nA = 0.000000\n = 0.000000\n = 0.000000\nX = 0.500000\n = 0.000000\n"
         " = 0.000000\n = 0.000000\n = 0.000000\n"},
        {"aiSettings.createUCConstant Hold 2", ""},
        {"aiSettings.createUCLinear Fade -1 2", ""},
        {"aiSettings.createUCXInverse Drop 1 1 1 0", ""},
        {"aiSettings.setBotSkill 0.5", ""},
        {"aiSettings.getBotSkill", "0.5"},
        {"aiSettings.setNSides 2", ""},
        {"aiSettings.getNSides", "2"},
        // A count raised after the set was made: the set still has a value for the new ids.
        {"aiSettings.setNBehaviours 40", ""},
        {"aiSettings.setBehaviour 39 Late", ""},
        {"aiSettings.setBehaviourModifier Late 3", ""},
        {"aiSettings.getBehaviourModifier Late", "3"},
        {"aiSettings.setNBehaviours 10", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ask(c.line), c.answer) << c.line;
    ASSERT_NE(vd::ai::botBehaviourManager, nullptr);
    ASSERT_NE(vd::ai::botBehaviourManager->getUrgeCurve("Fade"), nullptr);
    EXPECT_EQ(vd::ai::botBehaviourManager->getUrgeCurve("Fade")->value(1.0f), 1.0f);
    EXPECT_EQ(vd::ai::botBehaviourManager->getUrgeCurve("Drop")->value(1.0f), 0.5f);

    // The basic weights point into the set while the console lives, and never past it.
    ask("aiSettings.setBasicBotWeights Nope");
    EXPECT_EQ(vd::ai::BotMain::getBasicWeights(), nullptr);
    ask("aiSettings.setBasicBotWeights Agg");
    ASSERT_NE(vd::ai::BotMain::getBasicWeights(), nullptr);
    EXPECT_EQ(vd::ai::BotMain::getBasicWeights()[5], 0.5f);
    // Every bot reads one basic weight per behaviour id of the count in force, whatever the set was made with.
    EXPECT_EQ(vd::ai::BotMain::getBasicWeights()[vd::ai::AISettings::c_maxBehaviours - 1], 0.0f);

    // Each side's standard personality and moral admin; "default" is made on first use, other names are unknown.
    vd::ai::AIConsole& console = *vd::ai::aiConsole;
    for (const char* line : {"aiSettings.setStandardPersonality Agg 1", "aiSettings.setStandardPersonality Calm 3",
                             "aiSettings.setStandardPersonality Nope 2", "aiSettings.setStandardMoralAdmin default 2",
                             "aiSettings.setStandardMoralAdmin brave 1", "aiSettings.setStandardMoralAdmin default 0"})
        EXPECT_EQ(ask(line), "") << line;
    EXPECT_EQ(console.getStandardPersonality(1), console.findBehaviourModifiers("Agg"));
    EXPECT_EQ(console.getStandardPersonality(2), nullptr);
    EXPECT_EQ(console.getStandardPersonality(3), nullptr);
    EXPECT_EQ(console.getStandardMoralAdmin(1), nullptr);
    ASSERT_NE(console.getStandardMoralAdmin(2), nullptr);
    EXPECT_EQ(console.getStandardMoralAdmin(2), console.getPersonalityTableSet("default")) << "made once";
    EXPECT_EQ(console.getPersonalityTableSet("brave"), nullptr);

    ask("AI.reset");
    EXPECT_EQ(vd::ai::BotMain::getBasicWeights(), nullptr);
    EXPECT_EQ(ask("aiSettings.getBehaviour 5"), "");
    EXPECT_EQ(ask("aiSettings.getBotSkill"), "0.75");
}

vd::ai::BotBehaviour* buildIdle(const vd::ai::BBArguments& arguments) {
    auto* behaviour = new testsupport::FakeBehaviour(arguments.id, 0);
    behaviour->setModifiers(arguments.modifiers);
    behaviour->setUrgeCurve(arguments.curve);
    return behaviour;
}

// "setVehicleBehaviour" builds through the manager and enters the behaviour under the type and the name's id;
// each missing piece enters nothing, and "NULL" empties the cell.
TEST_F(AICommandsTest, VehicleBehavioursAreBuiltAndEnteredByName) {
    using vd::ai::aiSettings;
    ASSERT_TRUE(vd::ai::botBehaviourManager->setBuilders("BBIdle", &buildIdle, nullptr));
    for (const char* line : {"aiSettings.setNVehiclesTypes 2", "aiSettings.setVehicle 1 Tank",
                             "aiSettings.setNBehaviours 8", "aiSettings.setBehaviour 3 Idle",
                             "aiSettings.createBehaviourModifiers Agg", "aiSettings.createUCConstant Hold 2"})
        ask(line);
    const char* build = "aiSettings.setVehicleBehaviour Tank Idle BBIdle BBPIdle2d 1 0 Hold Agg";
    EXPECT_EQ(ask(build), "");
    EXPECT_EQ(aiSettings->getVehicleBehaviour(1, 3), nullptr) << "nothing before the bot count";
    ask("aiSettings.setMaxNBots 16");
    for (const char* refused : {"aiSettings.setVehicleBehaviour Boat Idle BBIdle BBPIdle2d 1 0 Hold Agg",
                                "aiSettings.setVehicleBehaviour Tank Idle BBIdle BBPIdle2d 1 0 Hold Nope",
                                "aiSettings.setVehicleBehaviour Tank Nobody BBIdle BBPIdle2d 1 0 Hold Agg",
                                "aiSettings.setVehicleBehaviour Tank Idle BBidle BBPIdle2d 1 0 Hold Agg"}) {
        EXPECT_EQ(ask(refused), "") << refused;
        EXPECT_EQ(aiSettings->getVehicleBehaviour(1, 3), nullptr) << refused;
    }
    EXPECT_EQ(ask(build), "");
    vd::ai::BotBehaviour* idle = aiSettings->getVehicleBehaviour(1, 3);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->getId(), 3);
    EXPECT_EQ(idle->getModifiers(), vd::ai::aiConsole->findBehaviourModifiers("Agg"));
    ASSERT_NE(idle->getUrgeCurve(), nullptr);
    EXPECT_EQ(idle->getUrgeCurve()->value(0.0f), 2.0f);

    ask("aiSettings.setVehicleDefaultBehaviour Tank Nobody");
    EXPECT_EQ(aiSettings->getVehicleDefaultBehaviour(1), nullptr);
    ask("aiSettings.setVehicleDefaultBehaviour Tank Idle");
    EXPECT_EQ(aiSettings->getVehicleDefaultBehaviour(1), idle);

    // "NULL" without an id changes nothing; named, it empties the cell.
    ask("aiSettings.setVehicleBehaviour Tank NULL x x 0 0 x Agg");
    EXPECT_EQ(aiSettings->getVehicleBehaviour(1, 3), idle);
    ask("aiSettings.setBehaviour 3 NULL");
    ask("aiSettings.setVehicleBehaviour Tank NULL x x 0 0 x Agg");
    EXPECT_EQ(aiSettings->getVehicleBehaviour(1, 3), nullptr);
}

}  // namespace
}  // namespace aicommandstest
