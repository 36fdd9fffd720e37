// The AI as the scripts and the host meet it: its life cycle and shares through a settings script, and the
// sample mod's AI level, whose own scripts start the AI, hosting a round with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/EventLogFiles.h"
#include "support/HostedServerTest.h"
#include "support/ServerProcess.h"
#include "support/StagedLevel.h"

namespace aitest {
namespace {

using namespace std::chrono_literals;

// The shares exist only once "AI.init" has made the AI main object; the settings exist from the start until
// "AI.kill", and again after "AI.reset". Each answer goes into a setting that the server writes back, where the
// test reads it; a refused command leaves its variable as it was.
TEST(AIScriptTest, AScriptStartsTheAIAndReadsItsShares) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                                                          "echo refused -> v_early\n"
                                                          "AI.aiSystemQuotient -> v_early\n"
                                                          "AI.init 0\n"
                                                          "AI.aiSystemQuotient -> v_share\n"
                                                          "AI.setAISystemComponentsQuotient 3 1\n"
                                                          "AI.getBotManagerQuotient -> v_bots\n"
                                                          "AI.getSAIQuotient -> v_sai\n"
                                                          "AI.botStatisticUpdateSpeed -2\n"
                                                          "AI.botStatisticUpdateSpeed -> v_speed\n"
                                                          "aiSettings.getViewDistance -> v_view\n"
                                                          "AI.kill -> v_killed\n"
                                                          "echo refused -> v_late\n"
                                                          "aiSettings.getViewDistance -> v_late\n"
                                                          "AI.reset -> v_reset\n"
                                                          "aiSettings.getViewDistance -> v_again\n"
                                                          "echo refused -> v_unmade\n"
                                                          "AI.aiSystemQuotient -> v_unmade\n"
                                                          "echo v_early , v_share , v_bots , v_sai , v_speed -> v_all\n"
                                                          "echo v_view , v_late , v_again , v_unmade -> v_distances\n"
                                                          "game.serverName v_all\n"
                                                          "game.serverPassword v_distances\n"
                                                          "echo v_killed / v_reset -> v_lifecycle\n"
                                                          "game.serverReservedPassword v_lifecycle\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    const std::string& saved = r.saved;
    EXPECT_NE(saved.find("game.serverName \"refused,0.2,0.75,0.25,2\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverPassword \"600,refused,600,refused\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverReservedPassword \"AI shut down./AI reseted.\"\n"), std::string::npos) << saved;
}

// The bot manager's settings exist from "AI.init": before it the getter is refused; after it the defaults
// answer, and the setters store what their weights and thresholds mean.
TEST(AIScriptTest, AScriptTunesTheBotManagerOnceTheAIIsStarted) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                                                          "echo refused -> v_early\n"
                                                          "AIBotManager.getLodLevelFullTicks -> v_early\n"
                                                          "AI.init 0\n"
                                                          "AIBotManager.getLodLevelFullTicks -> v_ticks\n"
                                                          "AIBotManager.getPlannedDecisionMakingThresholdLight"
                                                          " -> v_light\n"
                                                          "AIBotManager.getUnplannedDecisionMakingThresholdMedium"
                                                          " -> v_medium\n"
                                                          "AIBotManager.getSystemSensingQuotient -> v_system\n"
                                                          "AIBotManager.setSensingQuotient 3 1\n"
                                                          "AIBotManager.getSensingQuotient -> v_sensing\n"
                                                          "AIBotManager.getMemoryUpdateQuotient -> v_memory\n"
                                                          "AIBotManager.setPlannedDecisionMakingThreshold -1 2 3\n"
                                                          "AIBotManager.getPlannedDecisionMakingThresholdFull"
                                                          " -> v_full\n"
                                                          "echo v_early , v_ticks , v_light , v_medium , v_system"
                                                          " -> v_defaults\n"
                                                          "echo v_sensing , v_memory , v_full -> v_set\n"
                                                          "game.serverName v_defaults\n"
                                                          "game.serverPassword v_set\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    EXPECT_NE(r.saved.find("game.serverName \"refused,3,3,0.8,0.4\"\n"), std::string::npos) << r.saved;
    EXPECT_NE(r.saved.find("game.serverPassword \"0.75,0.25,1\"\n"), std::string::npos) << r.saved;
}

// A settings script names behaviour ids and fills a modifier set once the behaviour count is set; an empty
// answer empties its variable, and fresh settings answer the default skill.
TEST(AIScriptTest, AScriptNamesBehavioursAndSetsTheirModifiers) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                                                          "AI.init 0\n"
                                                          "aiSettings.getBotSkill -> v_skill\n"
                                                          "aiSettings.setNBehaviours 10\n"
                                                          "aiSettings.setBehaviour 5 X\n"
                                                          "aiSettings.getBehaviour 5 -> v_five\n"
                                                          "echo unset -> v_two\n"
                                                          "aiSettings.getBehaviour 2 -> v_two\n"
                                                          "aiSettings.setBehaviour 2 A\n"
                                                          "aiSettings.getBehaviour 5 -> v_still\n"
                                                          "aiSettings.getBehaviour 2 -> v_named\n"
                                                          "aiSettings.createBehaviourModifiers Agg\n"
                                                          "aiSettings.setBehaviourModifier X 0.5\n"
                                                          "aiSettings.getBehaviourModifier X -> v_modifier\n"
                                                          "aiSettings.createUCLinear Fade -1 2 -> v_curve\n"
                                                          "echo v_skill , v_five , < v_two > , v_still , v_named"
                                                          " -> v_names\n"
                                                          "echo v_modifier , < v_curve > -> v_set\n"
                                                          "game.serverName v_names\n"
                                                          "game.serverPassword v_set\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    EXPECT_NE(r.saved.find("game.serverName \"0.75,X,<>,X,A\"\n"), std::string::npos) << r.saved;
    EXPECT_NE(r.saved.find("game.serverPassword \"0.5,<>\"\n"), std::string::npos) << r.saved;
}

// A bot player made before the AI exists would have nobody to drive it: the full-access script that asks for one
// ends the server.
TEST(AIScriptTest, ABotPlayerBeforeTheAIEndsTheServer) {
    vdtest::Installation install;
    install.write("mods/vd2740/settings/serverautoexec.con", "game.createUnspawnedAIPlayer Bob 1\n");
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 60s);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_NE(r.err.find("Fatal error: No active AIMain!"), std::string::npos) << r.out << r.err;
}

// A mod's AI script makes a template plug-in, an AI template holding it and a landing zone before any level, as
// the AI scripts of a mod set up their data; the values it reads back are those it wrote, and every reply is the
// console's own.
TEST(AIScriptTest, AScriptMakesTemplatesPlugInsAndLandingZones) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                                                          "AITemplatePlugIn.create Mobile tankTracks\n"
                                                          "AITemplatePlugIn.maxSpeed 12.5\n"
                                                          "AITemplatePlugIn.create ControlInfo3d planeControls\n"
                                                          "AITemplatePlugIn.driveThrottleControl PIThrottle\n"
                                                          "AITemplatePlugIn.driveControls -> v_mask\n"
                                                          "echo refused -> v_climb\n"
                                                          "AITemplatePlugIn.active tankTracks\n"
                                                          "AITemplatePlugIn.maxClimbAngle -> v_climb\n"
                                                          "AITemplatePlugIn.maxSpeed -> v_speed\n"
                                                          "AITemplate.create tank -> v_made\n"
                                                          "AITemplate.addPlugIn tankTracks -> v_added\n"
                                                          "AITemplate.addType ITGround\n"
                                                          "AITemplate.types -> v_types\n"
                                                          "AILandingZone.createLandingZone beach 30/40 10/20 LZZMax\n"
                                                          "AILandingZone.minCorner -> v_corner\n"
                                                          "AILandingZone.beachDirection -> v_beach\n"
                                                          "echo v_speed , v_mask , v_climb , v_types -> v_all\n"
                                                          "game.serverName v_all\n"
                                                          "echo v_corner , v_beach -> v_zone\n"
                                                          "game.serverPassword v_zone\n"
                                                          "echo v_made / v_added -> v_replies\n"
                                                          "game.serverReservedPassword v_replies\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    const std::string& saved = r.saved;
    EXPECT_NE(saved.find("game.serverName \"12.5,8388616,refused,32\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverPassword \"10/20,LZZMax\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverReservedPassword \"AITemplate 'tank' successfully created/Successfully added "
                         "plugin tankTracks\"\n"),
              std::string::npos)
        << saved;
}

// A mod's AI script defines strategies as the strategic AIs will read them: names in byte order, a new
// strategy's values, the mean of a type's three status modifiers, a setter that answers nothing, the links by
// name; a second create of a name leaves no strategy to edit, and "AI.reset" empties the registry.
TEST(AIScriptTest, AScriptDefinesAndEditsStrategies) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                                                          "aiStrategy.createStrategy b\n"
                                                          "aiStrategy.createStrategy A\n"
                                                          "aiStrategy.listStrategies -> v_list\n"
                                                          "aiStrategy.aggression -> v_aggression\n"
                                                          "aiStrategy.timeLimit -> v_time\n"
                                                          "aiStrategy.setStrategicObjectsModifier Base 1 Owned\n"
                                                          "aiStrategy.setStrategicObjectsModifier Base 2 Hostile\n"
                                                          "aiStrategy.setStrategicObjectsModifier Base 6 Neutral\n"
                                                          "aiStrategy.getStrategicObjectsModifier Base -> v_base\n"
                                                          "echo none -> v_set\n"
                                                          "aiStrategy.setTreeModifierCombatStrength TTNTop "
                                                          "CSTNumberOfTypes 0.5 -> v_set\n"
                                                          "aiStrategy.addRequiredPrecedingStrategy b -> v_first\n"
                                                          "aiStrategy.addRequiredPrecedingStrategy b -> v_again\n"
                                                          "aiStrategy.createStrategy A\n"
                                                          "aiStrategy.getActiveStrategyName -> v_twice\n"
                                                          "echo refused -> v_refused\n"
                                                          "aiStrategy.aggression -> v_refused\n"
                                                          "AI.reset\n"
                                                          "aiStrategy.getActiveStrategyName -> v_reset\n"
                                                          "echo < v_list > -> v_listed\n"
                                                          "game.serverName v_listed\n"
                                                          "echo v_twice , v_aggression , v_time , v_base , v_set -> v_a\n"
                                                          "echo v_a , v_first , v_again , v_refused -> v_all\n"
                                                          "game.serverPassword v_all\n"
                                                          "game.serverReservedPassword v_reset\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    const std::string& saved = r.saved;
    // The saved line keeps the names and drops their line feeds.
    EXPECT_NE(saved.find("game.serverName \"<Ab>\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverPassword \"NULL,0.5,1e+09,3,,1,0,refused\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverReservedPassword \"No Strategiws\"\n"), std::string::npos) << saved;
}

// A mod's AI script makes a prerequisite and conditions of the four kinds, completes them, forces strategies on
// the sides and reads the threshold speed before "AI.init": every reply is the console's own.
TEST(AIScriptTest, AScriptMakesPrerequisitesConditionsAndForcesAStrategy) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(
        install,
        "aiStrategy.createConstantCondition C1 Crisp Equal Friendly Ticket 100 -> v_made\n"
        "aiStrategy.createHomogenousCondition C2 Fuzzy >= AttackStrategicStrength\n"
        "aiStrategy.createHeterogeneousCondition C3 FuzzySqr >/ Both Infantry Air\n"
        "aiStrategy.createAreaCondition C4 Area7 Owned\n"
        "aiStrategy.createAreaCondition C1 Area7 Owned -> v_again\n"
        "aiStrategy.getActiveConditionName -> v_none\n"
        "aiStrategy.setActiveCondition C2\n"
        "aiStrategy.getConditionStrength -> v_strength\n"
        "aiStrategy.targetValue -> v_target\n"
        "aiStrategy.completeConditions\n"
        "aiStrategy.createPrerequisite P\n"
        "aiStrategy.addCondition C1\n"
        "aiStrategy.addCondition C2 2\n"
        "aiStrategy.createStrategy b\n"
        "aiStrategy.setPrerequisite P\n"
        "aiStrategy.forceStrategy b 3 -> v_side\n"
        "aiStrategy.forceStrategy Unknown 1 -> v_released\n"
        "aiStrategy.forceStrategy b 2 -> v_forced\n"
        "aiStrategy.thresholdSpeed -> v_speed\n"
        "echo v_made , v_again , v_none , v_strength , v_target , v_speed -> v_all\n"
        "game.serverPassword v_all\n"
        "game.setServerWelcomeMessage 0 v_side\n"
        "game.setServerWelcomeMessage 1 v_released\n"
        "game.serverReservedPassword v_forced\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    const std::string& saved = r.saved;
    EXPECT_NE(saved.find("game.serverPassword \"1,0,,Required,0,-1\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.setServerWelcomeMessage 0 \"Side must be 1 or 2, current side: 3\"\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("game.setServerWelcomeMessage 1 \"No active strategy chosen : Unknown\"\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("game.serverReservedPassword \"Strategy is activated : b\"\n"), std::string::npos)
        << saved;
}

// A mod's AI script makes the strategic AIs of its two sides and gives them strategies: before "AI.createSAI" a
// side has no active strategy ("0"), after it the first strategy added; a strategy for side 0 reaches no side,
// and the threshold speed reaches the sides' maps.
TEST(AIScriptTest, AScriptMakesTheSidesStrategicAIsAndGivesThemStrategies) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                                                          "AI.init 0\n"
                                                          "aiSettings.setNSides 2\n"
                                                          "aiStrategy.createStrategy Defend\n"
                                                          "aiStrategy.createStrategy Attack\n"
                                                          "AI.getActiveStrategy 1 -> v_before\n"
                                                          "aiStrategy.thresholdSpeed -> v_noSpeed\n"
                                                          "AI.createSAI\n"
                                                          "AI.addSAIStrategy 0 Defend\n"
                                                          "AI.getActiveStrategy 1 -> v_side0\n"
                                                          "AI.addSAIStrategy 1 Defend\n"
                                                          "AI.addSAIStrategy 1 Attack\n"
                                                          "AI.addSAIStrategy 2 Attack\n"
                                                          "AI.getActiveStrategy 1 -> v_one\n"
                                                          "AI.getActiveStrategy 2 -> v_two\n"
                                                          "aiStrategy.thresholdSpeed 12.5\n"
                                                          "aiStrategy.thresholdSpeed -> v_speed\n"
                                                          "AI.saiEnable -> v_on\n"
                                                          "echo v_before , v_noSpeed , v_side0 , v_one , v_two -> v_a\n"
                                                          "echo v_a , v_speed , v_on -> v_all\n"
                                                          "game.serverPassword v_all\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    EXPECT_NE(r.saved.find("game.serverPassword \"0,-1,0,Defend,Attack,12.5,0\"\n"),
              std::string::npos)
        << r.saved;
}

// A mod's AI script lays out strategic areas after "AI.init": names in byte order, a second create of a name
// leaving no area to edit, neighbours kept with repeats, the type flags' masks, status, takeability and a search
// radius measured once; every reply is the console's own.
TEST(AIScriptTest, AScriptLaysOutLinksAndFlagsStrategicAreas) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                                                          "AI.init 0\n"
                                                          "AIStrategicArea.create b 0/0 10/10 1\n"
                                                          "AIStrategicArea.create A 0/0 10/10 1\n"
                                                          "AIStrategicArea.create Hill 0/0 30/40 1 -> v_made\n"
                                                          "AIStrategicArea.getActive -> v_active\n"
                                                          "AIStrategicArea.create Hill 5/5 6/6 1 -> v_again\n"
                                                          "echo refused -> v_refused\n"
                                                          "AIStrategicArea.setPosition 1/1 -> v_refused\n"
                                                          "AIStrategicArea.setActive Hill -> v_selected\n"
                                                          "AIStrategicArea.addNeighbour A\n"
                                                          "AIStrategicArea.addNeighbour A\n"
                                                          "AIStrategicArea.addNeighbour Nope -> v_nope\n"
                                                          "AIStrategicArea.getNeighbours -> v_neighbours\n"
                                                          "AIStrategicArea.list -> v_list\n"
                                                          "AIStrategicArea.removeObjectTypeFlag Bridge -> v_bridge\n"
                                                          "AIStrategicArea.removeObjectTypeFlag Bridge -> v_cleared\n"
                                                          "AIStrategicArea.addObjectTypeFlag Front -> v_front\n"
                                                          "AIStrategicArea.addObjectTypeFlag Foo -> v_foo\n"
                                                          "AIStrategicArea.setObjectTypeFlags 0\n"
                                                          "AIStrategicArea.addObjectTypeFlag ControlPoint -> v_point\n"
                                                          "AIStrategicArea.setStatus 2 Hostile -> v_status\n"
                                                          "AIStrategicArea.isTakeable 1 -> v_takeable\n"
                                                          "AIStrategicArea.setTakeable 1 0\n"
                                                          "AIStrategicArea.isTakeable 1 -> v_untakeable\n"
                                                          "AIStrategicArea.setTopLeftCorner 10/10\n"
                                                          "AIStrategicArea.vehicleSearchRadius -> v_radius\n"
                                                          "AIStrategicArea.getPosition -> v_position\n"
                                                          "echo v_made , v_active , v_again , v_refused , v_selected -> v_a\n"
                                                          "echo v_a , v_nope , v_bridge , v_cleared , v_front -> v_b\n"
                                                          "echo v_foo , v_point , v_status , v_takeable -> v_c\n"
                                                          "echo v_untakeable , v_radius , v_position -> v_d\n"
                                                          "echo v_c , v_d -> v_cd\n"
                                                          "game.setServerWelcomeMessage 0 v_b\n"
                                                          "game.setServerWelcomeMessage 1 v_cd\n"
                                                          "echo < v_list > < v_neighbours > -> v_names\n"
                                                          "game.serverName v_names\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    const std::string& saved = r.saved;
    EXPECT_NE(saved.find("game.setServerWelcomeMessage 0 \"1,Hill,0,refused,1,0,4096,0,4194304\"\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("game.setServerWelcomeMessage 1 \"-1,65536,Hostile,1,0,50,30/40\"\n"), std::string::npos)
        << saved;
    // The saved line keeps the names and drops their line feeds.
    EXPECT_NE(saved.find("game.serverName \"<AHillb><AA>\"\n"), std::string::npos) << saved;
}

// A settings script after "AI.init" builds two vehicle groups, a category, a landing zone and two areas and
// saves them; before a level is loaded the level folder is empty, so the file lands below the install's root.
// Run again, the file makes the same areas, which save to the same bytes.
TEST(AIScriptTest, AScriptSavesTheStrategicAreasAndTheFileMakesThemAgain) {
    const std::string build =
        "AI.init 0\n"
        "aiSettings.setNVehiclesTypes 2\n"
        "aiSettings.setVehicle 0 Jeep\n"
        "aiSettings.setVehicle 1 Boat\n"
        "aiSettings.createVehicleGroup Land\n"
        "aiSettings.createVehicleGroup Sea\n"
        "aiSettings.addVehicleToVehicleGroup 0 Land\n"
        "aiSettings.addVehicleToVehicleGroup 1 Sea\n";
    const char* const c_expected =
        "rem *** Create vehicle groups ***\n\n"
        "aiSettings.createVehicleGroup Land\n"
        "aiSettings.createVehicleGroup Sea\n"
        "\n"
        "rem * add vehicles to the groups *\n\n"
        "aiSettings.addVehicleToVehicleGroup 0 Land\n"
        "aiSettings.addVehicleToVehicleGroup 1 Sea\n"
        "\n\n"
        "rem *** Create categories ***\n\n"
        "aiStrategicArea.createNewCategory Hills\n"
        "\n"
        "rem *** Create strategic areas ***\n"
        "aiStrategicArea.create Beach 100/0 110/10 0.5 Hills\n\n"
        "aiStrategicArea.create Hill 0/0 30/40 1 Hills\n\n"
        "AILandingZone.createLandingZone Shore 0/0 10/20 LZXMin\n\n"
        "aiStrategicArea.setActive Beach\n"
        "AIStrategicArea.addAllowedVehicleGroup Sea\n"
        "AIStrategicArea.addLandingZoneUnit Boat\n"
        "AIStrategicArea.attachLandingZone Shore\n"
        "AIStrategicArea.addNeighbour Hill\n"
        "aiStrategicArea.setSide 2\n"
        "\n"
        "aiStrategicArea.setActive Hill\n"
        "aiStrategicArea.setSide 1\n"
        "\n";
    vdtest::Installation install;
    const vdtest::ScriptRun first = vdtest::runSettingsScript(
        install, build +
                     "AIStrategicArea.createNewCategory Hills\n"
                     "AILandingZone.createLandingZone Shore 0/0 10/20 LZXMin\n"
                     "AIStrategicArea.create Hill 0/0 30/40 1 Hills\n"
                     "AIStrategicArea.setSide 1\n"
                     "AIStrategicArea.create Beach 100/0 110/10 0.5 Hills\n"
                     "AIStrategicArea.attachLandingZone Shore\n"
                     "AIStrategicArea.addLandingZoneUnit Boat\n"
                     "AIStrategicArea.addAllowedVehicleGroup Sea\n"
                     "AIStrategicArea.addNeighbour Hill\n"
                     "AIStrategicArea.setSide 2\n"
                     "AIStrategicArea.saveAll -> v_saved\n"
                     "game.serverPassword v_saved\n");
    ASSERT_TRUE(first.result.finished) << first.result.out << first.result.err;
    EXPECT_NE(first.saved.find("game.serverPassword \"1\"\n"), std::string::npos) << first.saved;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(install.root()))
        if (entry.path().filename() == "strategicareas.con") files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(std::filesystem::relative(files.front(), install.root()), std::filesystem::path("ai/strategicareas.con"));
    const std::string bytes = install.read("ai/strategicareas.con");
    EXPECT_EQ(bytes, c_expected);

    // The second run has no areas of its own: it makes them from the file and saves them again.
    install.write("ai/strategicareas.con", bytes);
    const vdtest::ScriptRun second = vdtest::runSettingsScript(
        install, "AI.init 0\n"
                 "aiSettings.setNVehiclesTypes 2\n"
                 "aiSettings.setVehicle 0 Jeep\n"
                 "aiSettings.setVehicle 1 Boat\n"
                 "run /ai/strategicareas.con\n"
                 "AIStrategicArea.list -> v_list\n"
                 "game.serverName v_list\n"
                 "AIStrategicArea.saveAll -> v_saved\n"
                 "game.serverPassword v_saved\n");
    ASSERT_TRUE(second.result.finished) << second.result.out << second.result.err;
    EXPECT_NE(second.saved.find("game.serverName \"BeachHill\"\n"), std::string::npos) << second.saved;
    EXPECT_NE(second.saved.find("game.serverPassword \"1\"\n"), std::string::npos) << second.saved;
    EXPECT_EQ(install.read("ai/strategicareas.con"), bytes);
}

// The AI level's own scripts mark it an AI level, set its bot counts and start the AI; the game fills the teams
// with bot players up to the count, and the server ends cleanly, with nothing leaked.
class AILevelTest : public vdtest::HostedServerTest {
protected:
    // The saved settings once they hold the text, within a minute of the start; what they held last otherwise.
    std::string awaitSaved(const std::string& text) {
        std::string saved;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline && server.running()) {
            saved = install.read(c_settings);
            if (saved.find(text) != std::string::npos) break;
            std::this_thread::sleep_for(250ms);
        }
        return saved;
    }
};

TEST_F(AILevelTest, TheAILevelHostsARoundWithItsBots) {
    install.write("mods/vd2740/settings/maplist.con",
                  "game.addLevel ai_sample GPM_CQ vd2740\ngame.setCurrentLevel ai_sample GPM_CQ vd2740\n");
    install.write(c_settings, install.read(c_settings) + "game.serverGameStartDelay 0\n");
    install.write(c_autoexec,
                  "game.isAiLevel -> v_ai\n"
                  "AI.aiSystemQuotient -> v_share\n"
                  "aiSettings.getVehicle 0 -> v_vehicle\n"
                  "echo v_ai , v_share , v_vehicle -> v_all\n"
                  "game.serverPassword v_all\n"
                  "game.saveServerSettings\n");
    // On a terminal, where the host types "quit".
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    // The bots join as players once the round's playing step runs, eight of them, as the level's AI script set.
    std::string players;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline && server.running()) {
        players = allLines("game.listPlayers");
        if (occurrencesIn(players, " is an AI bot.") >= 8) break;
        std::this_thread::sleep_for(250ms);
    }
    EXPECT_EQ(occurrencesIn(players, " is an AI bot."), 8u) << players << server.out();
    const std::string saved = install.read(c_settings);
    // The level's AI script named its soldiers' vehicle type, whose interpreter it gives the trigger entries.
    EXPECT_NE(saved.find("game.serverPassword \"1,0.2,Soldier\"\n"), std::string::npos) << saved << server.out();
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(60s)) << server.out();
    EXPECT_EQ(server.exitCode(), 1) << server.out();
    EXPECT_EQ(server.out().find("LeakSanitizer"), std::string::npos) << server.out();
}

// On the AI level, after its own scripts ran: its rifle's record is there, a script makes weapon and kit
// templates and reads every reply and default of the templates, groups and level-of-detail manager; after
// "AI.kill" the templates' commands are refused, and "AI.reset" brings back empty managers. The server goes on.
TEST_F(AILevelTest, TheAILevelsScriptsMakeAndReadWeaponAndKitTemplates) {
    install.write("mods/vd2740/settings/maplist.con",
                  "game.addLevel ai_sample GPM_CQ vd2740\ngame.setCurrentLevel ai_sample GPM_CQ vd2740\n");
    install.write(c_autoexec,
                  "weaponTemplate.active sample_rifle\n"
                  "weaponTemplate.maxRange -> v_rifle\n"
                  "weaponTemplate.create Rifle -> v_made\n"
                  "weaponTemplate.deviation -> v_deviation\n"
                  "weaponTemplate.deviationCorrectionTime -> v_time\n"
                  "weaponTemplate.setStrength CSTAir 7\n"
                  "weaponTemplate.getStrength CSTAir -> v_air\n"
                  "weaponTemplate.getStrength CSTInfantry -> v_infantry\n"
                  "weaponTemplate.create Rifle -> v_again\n"
                  "echo none -> v_active\n"
                  "weaponTemplate.active -> v_active\n"
                  "kitTemplate.create Sniper KTScout -> v_kit\n"
                  "kitTemplate.getType -> v_type\n"
                  "kitTemplate.allowedAllied -> v_allied\n"
                  "kitTemplate.create Bad KTNoKit -> v_bad\n"
                  "kitTemplate.active -> v_kitActive\n"
                  "aiSettings.getSAIUpdateFrequency -> v_sai\n"
                  "aiSettings.isRespawnAllowed -> v_respawn\n"
                  "aiSettings.createVehicleGroup Air\n"
                  "aiSettings.createVehicleGroup Air\n"
                  "aiSettings.getNumberOfVehicleGroups -> v_groups\n"
                  "aiSettings.getVehicleGroupName 0 -> v_group\n"
                  "aiSettings.createLODManager 100 2\n"
                  "aiSettings.lodEnable -> v_lod\n"
                  "AI.kill\n"
                  // An unknown command leaves its variable as it was.
                  "echo refused -> v_killed\n"
                  "weaponTemplate.active -> v_killed\n"
                  "AI.reset\n"
                  "echo none -> v_reset\n"
                  "weaponTemplate.active -> v_reset\n"
                  // A line takes at most ten arguments.
                  "echo v_rifle , v_deviation , v_time , v_air , v_infantry -> v_weapon\n"
                  "echo v_active , v_type , v_allied , v_kitActive -> v_kits\n"
                  "echo v_sai , v_respawn , v_groups , v_group , v_lod -> v_settings\n"
                  "echo v_weapon , v_kits , v_settings , v_reset -> v_all\n"
                  "game.serverName v_all\n"
                  "echo v_made / v_again / v_kit -> v_first\n"
                  "echo v_first / v_bad / v_killed -> v_replies\n"
                  "game.serverReservedPassword v_replies\n"
                  "game.saveServerSettings\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    const std::string saved = awaitSaved("game.serverName \"100");
    EXPECT_NE(saved.find("game.serverName \"100,5,10,7,0,,KTScout,1,Sniper,35,1,2,Air,1,\"\n"), std::string::npos)
        << saved << server.out();
    EXPECT_NE(saved.find("game.serverReservedPassword \"WeaponTemplate 'Rifle' successfully created/Error: Template 'Rifle' "
                         "already exists/KitTemplate 'Sniper' successfully created/Error: Template 'Bad' is of type "
                         "'KTNoKit'/refused\"\n"),
              std::string::npos)
        << saved << server.out();
    EXPECT_TRUE(server.running()) << server.out();
}

// On the AI level, after its own scripts ran: the strategies its AI script defines for the sides are there with
// the values it gave them, for the administrator's script to read.
TEST_F(AILevelTest, TheAILevelsScriptDefinesItsStrategies) {
    install.write("mods/vd2740/settings/maplist.con",
                  "game.addLevel ai_sample GPM_CQ vd2740\ngame.setCurrentLevel ai_sample GPM_CQ vd2740\n");
    install.write(c_autoexec,
                  "aiStrategy.listStrategies -> v_list\n"
                  "aiStrategy.setActiveStrategy Attack\n"
                  "aiStrategy.numberOfAttacks -> v_attacks\n"
                  "aiStrategy.getStrategicObjectsModifier ControlPoint Neutral -> v_point\n"
                  "aiStrategy.setActiveStrategy Defend\n"
                  "aiStrategy.numberOfDefences -> v_defences\n"
                  "aiStrategy.timeLimit -> v_time\n"
                  "echo < v_list > , v_attacks , v_point , v_defences , v_time -> v_all\n"
                  "game.serverName v_all\n"
                  "game.saveServerSettings\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    const std::string saved = awaitSaved("game.serverName \"<");
    EXPECT_NE(saved.find("game.serverName \"<AttackDefend>,2,2,2,120\"\n"), std::string::npos)
        << saved << server.out();
    EXPECT_TRUE(server.running()) << server.out();
}

// On the AI level, after its own scripts ran: the strategic areas its AI script lays out, around each team's
// spawn and the middle, linked through the middle and flagged, are there for the administrator's script to read.
TEST_F(AILevelTest, TheAILevelsScriptLaysOutItsStrategicAreas) {
    install.write("mods/vd2740/settings/maplist.con",
                  "game.addLevel ai_sample GPM_CQ vd2740\ngame.setCurrentLevel ai_sample GPM_CQ vd2740\n");
    install.write(c_autoexec,
                  "AIStrategicArea.list -> v_list\n"
                  "AIStrategicArea.setActive Middle\n"
                  "AIStrategicArea.getNeighbours -> v_neighbours\n"
                  "AIStrategicArea.getObjectTypeFlags -> v_middle\n"
                  "AIStrategicArea.setActive Base2\n"
                  "AIStrategicArea.getObjectTypeFlags -> v_base\n"
                  "AIStrategicArea.getPosition -> v_position\n"
                  "AIStrategicArea.isTakeable 2 -> v_takeable\n"
                  "echo < v_list > < v_neighbours > -> v_names\n"
                  "game.serverName v_names\n"
                  "echo v_middle , v_base , v_position , v_takeable -> v_all\n"
                  "game.serverPassword v_all\n"
                  "game.saveServerSettings\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    const std::string saved = awaitSaved("game.serverName \"<");
    EXPECT_NE(saved.find("game.serverName \"<Base1Base2Middle><Base1Base2>\"\n"), std::string::npos)
        << saved << server.out();
    EXPECT_NE(saved.find("game.serverPassword \"65540,66056,815/820,1\"\n"), std::string::npos)
        << saved << server.out();
    EXPECT_TRUE(server.running()) << server.out();
}

// One spawn of the event log: the player, its team, where its soldier stood and the kit it then picked up.
struct LoggedSpawn {
    std::string player;
    int32_t team = 0;
    float x = 0.0f;
    float z = 0.0f;
    std::string kit;
};

std::vector<LoggedSpawn> spawnsOf(const std::string& log) {
    const std::vector<vdtest::LoggedEvent> events = vdtest::eventsOf(log);
    std::vector<LoggedSpawn> found;
    for (auto at = events.begin(); at != events.end(); ++at) {
        if (at->name != "spawnEvent") continue;
        LoggedSpawn one;
        one.player = at->param("player_id");
        one.team = std::atoi(at->param("team").c_str());
        const std::string location = at->param("player_location");
        one.x = std::strtof(location.c_str(), nullptr);
        one.z = std::strtof(location.substr(location.rfind('/') + 1).c_str(), nullptr);
        for (auto pick = at; pick != events.end(); ++pick)
            if (pick->name == "pickupKit" && pick->param("player_id") == one.player) {
                one.kit = pick->param("kit");
                break;
            }
        found.push_back(one);
    }
    return found;
}

// The spawn group of a team whose point stood there: team 1's base points (group 1), the points a staged copy
// puts beside the middle control point (group 3) and the lakeside point (group 4), team 2's base points (group 2)
// and its forward point (group 5); 0 for anywhere else.
int32_t groupAt(const LoggedSpawn& spawn) {
    const auto near = [&](float x, float z) { return std::abs(spawn.x - x) < 1.0f && std::abs(spawn.z - z) < 1.0f; };
    if (spawn.team == 1 && (near(200, 200) || near(210, 200))) return 1;
    if (spawn.team == 1 && (near(490, 505) || near(510, 505))) return 3;
    if (spawn.team == 1 && near(335, 500)) return 4;
    if (spawn.team == 2 && (near(820, 820) || near(810, 820))) return 2;
    if (spawn.team == 2 && near(665, 500)) return 5;
    return 0;
}

// On the AI level, its AI script made both sides' strategic AIs with Defend and Attack and switched them on. Two
// bots with spawn groups, one a side, spawn beside the fill's, and over two minutes of play with both strategic
// AIs running every bot stays listed, each of the fill's with the level's assault kit at a group its team owns,
// team 1's at both its base and its lakeside point as its side chose them, and the server runs on; it ends
// cleanly.
TEST_F(AILevelTest, TheAILevelsStrategicAIsRunWithItsBots) {
    install.write("mods/vd2740/settings/maplist.con",
                  "game.addLevel ai_sample GPM_CQ vd2740\ngame.setCurrentLevel ai_sample GPM_CQ vd2740\n");
    install.write(c_settings, install.read(c_settings) +
                                  "game.serverGameStartDelay 0\ngame.serverEventLogging 1\n"
                                  "game.serverEventLogCompression 0\n");
    install.write(c_autoexec,
                  "game.createUnspawnedAIPlayer bob 1\n"
                  "Player.spawnGroup 1\n"
                  "AI.addUnspawnedBot bob 1 default Basic\n"
                  "game.createUnspawnedAIPlayer tom 2\n"
                  "Player.spawnGroup 2\n"
                  "AI.addUnspawnedBot tom 2 default Basic\n"
                  "AI.saiEnable -> v_on\n"
                  "AI.getActiveStrategy 1 -> v_one\n"
                  "AI.getActiveStrategy 2 -> v_two\n"
                  "echo v_on , v_one , v_two -> v_all\n"
                  "game.serverName v_all\n"
                  "game.saveServerSettings\n");
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    const std::string saved = awaitSaved("game.serverName \"1,");
    EXPECT_NE(saved.find("game.serverName \"1,Defend,Defend\"\n"), std::string::npos)
        << saved << server.out();

    const std::string spawn = "<vd:event name=\"spawnEvent\"";
    const auto spawns = [&] {
        const std::filesystem::path file = vdtest::eventLogOf(install.root());
        return file.empty() ? size_t(0) : occurrencesIn(vdtest::fileBytes(file), spawn);
    };
    size_t fewestBots = 8;
    size_t polls = 0;
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < end && server.running()) {
        const std::string players = allLines("game.listPlayers");
        // The fill reaches the level's eight within its first frames.
        if (polls++ > 4) fewestBots = std::min(fewestBots, occurrencesIn(players, " is an AI bot."));
        std::this_thread::sleep_for(3s);
    }
    EXPECT_GT(polls, 20u);
    EXPECT_EQ(fewestBots, 8u) << server.out();
    EXPECT_GE(spawns(), 8u) << "bob and tom at the script's groups, the fill's six at their strategic AI's";
    // No autoexec names a kit: each of the fill's soldiers takes up the assault kit the level's conquest script
    // hands both teams (bob and tom, players 255 and 254, were given no kit by the script that made them).
    const std::filesystem::path logFile = vdtest::eventLogOf(install.root());
    size_t filled = 0;
    std::set<int32_t> teamOnesGroups;
    for (const LoggedSpawn& one : spawnsOf(logFile.empty() ? std::string() : vdtest::fileBytes(logFile))) {
        if (one.player == "255" || one.player == "254") continue;
        ++filled;
        EXPECT_EQ(one.kit, "sample_assault") << "player " << one.player << " of team " << one.team;
        EXPECT_NE(groupAt(one), 0) << "player " << one.player << " of team " << one.team << " at " << one.x << "/"
                                   << one.z;
        if (one.team == 1) teamOnesGroups.insert(groupAt(one));
    }
    EXPECT_GE(filled, 6u) << "the fill's six bots spawned";
    // The fill's first draws are the same every run (the generator's seed is fixed): team 1 sends some of its
    // bots forward to the lakeside and the rest to its base.
    EXPECT_EQ(teamOnesGroups, (std::set<int32_t>{1, 4})) << server.out();
    ASSERT_TRUE(server.running()) << server.out();
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(60s)) << server.out();
    EXPECT_EQ(server.exitCode(), 1) << server.out();
    EXPECT_EQ(server.out().find("LeakSanitizer"), std::string::npos) << server.out();
}

// On a copy of the AI level with a second group of team 1 beside the middle control point, which team 1 holds,
// and kits for each side (the medic only team 1's, the engineer only team 2's), the game's fill makes eight bots
// with no group: each spawns within 30 s at a group its team owns, with a kit its side allows, as its side's
// strategic AI chose them from its waiting list.
TEST_F(AILevelTest, TheFillsBotsSpawnAtTheGroupsAndWithTheKitsTheirSidesChoose) {
    namespace fs = std::filesystem;
    fs::copy(VD_AI_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive);
    const auto edit = [&](const std::string& file, const std::string& from, const std::string& to) {
        ASSERT_TRUE(vdtest::editStaged(install, file, from, to)) << file << ": " << from;
    };
    // The strategic step, where waiting bots get their group, every 2 s in place of 35: the side's first step
    // may come before the fill's bots.
    edit("objects/ai/ai.con", "AI.saiEnable 1\n",
         "AI.saiEnable 1\naiSettings.setSAIUpdateFrequency 2\n"
         "kitTemplate.create sample_medic KTMedic\nkitTemplate.allowedAllied 0\n"
         "kitTemplate.create sample_engineer KTEngineer\nkitTemplate.allowedAxis 0\n");
    edit("objects/spawns/spawns.con", "ObjectTemplate.setGroup 4\n",
         "ObjectTemplate.setGroup 4\nObjectTemplate.create SpawnPoint spawnpoint_middle\nObjectTemplate.setGroup 3\n");
    edit("objects/controlpoints/controlpoints.con", "ObjectTemplate.spawnGroupId 3\n",
         "ObjectTemplate.spawnGroupId 3\nObjectTemplate.team 1\n");
    // Team 1's groups are its base's and the middle's only.
    edit("staticobjects.con", "Object.create spawnpoint_lakeside\nObject.absolutePosition 335/23/500\n",
         "Object.create spawnpoint_middle\nObject.absolutePosition 490/36/505\n"
         "Object.create spawnpoint_middle\nObject.absolutePosition 510/36/505\n");
    edit("conquest.con", "game.setNumberOfTickets 2 100\n",
         "game.setNumberOfTickets 2 100\n"
         "game.setKit 1 KTAssault sample_assault\ngame.setKit 1 KTMedic sample_medic\n"
         "game.setKit 2 KTAssault sample_assault\ngame.setKit 2 KTEngineer sample_engineer\n");
    ASSERT_TRUE(vdtest::hostStagedLevel(install, "ai_spawns"));
    install.write(c_settings, install.read(c_settings) +
                                  "game.serverGameStartDelay 0\ngame.serverEventLogging 1\n"
                                  "game.serverEventLogCompression 0\n");
    install.write(c_autoexec, "");
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    const auto started = std::chrono::steady_clock::now();
    const auto spawns = [&] {
        const fs::path file = vdtest::eventLogOf(install.root());
        return file.empty() ? std::vector<LoggedSpawn>() : spawnsOf(vdtest::fileBytes(file));
    };
    const auto playersOf = [](const std::vector<LoggedSpawn>& all) {
        std::set<std::string> players;
        for (const LoggedSpawn& one : all) players.insert(one.player);
        return players;
    };
    std::vector<LoggedSpawn> seen;
    while (std::chrono::steady_clock::now() < started + 30s && server.running() && playersOf(seen).size() < 8) {
        std::this_thread::sleep_for(250ms);
        seen = spawns();
    }
    ASSERT_EQ(playersOf(seen).size(), 8u) << "all eight bots within 30 s" << server.out();
    const std::set<std::string> allowed[2] = {{"sample_assault", "sample_medic"}, {"sample_assault", "sample_engineer"}};
    const auto check = [&](const LoggedSpawn& one) {
        SCOPED_TRACE("player " + one.player);
        EXPECT_NE(groupAt(one), 0) << one.team << " at " << one.x << "/" << one.z;
        ASSERT_TRUE(one.team == 1 || one.team == 2);
        EXPECT_EQ(allowed[one.team - 1].count(one.kit), 1u) << one.kit;
    };
    for (const LoggedSpawn& one : seen) check(one);

    // The host's console types at the end user's level, where "AI.killBotId" is refused: the deaths and
    // respawns of waiting bots are shown in play in-process (tests/AI/SAISpawnInPlayTest.cpp).
    server.writeStdin("AI.killBotId 0\r");
    EXPECT_TRUE(server.waitForOutput("Unauthorised method!", 10s)) << server.out();
    ASSERT_TRUE(server.running()) << server.out();
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(60s)) << server.out();
    EXPECT_EQ(server.out().find("LeakSanitizer"), std::string::npos) << server.out();
}

// The remote console's lines run at the end-user level: once the AI runs, its bot manager's commands are found
// there but not run, so no remote line retunes the bots.
TEST_F(AILevelTest, TheRemoteConsoleFindsTheBotManagersCommandsButMayNotRunThem) {
    install.write(c_autoexec, "AI.init 0\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    EXPECT_EQ(ask("AIBotManager.getLodLevelFullTicks"), "Unauthorised method!") << server.err();
    EXPECT_EQ(ask("AIBotManager.setSensingQuotient 3 1"), "Unauthorised method!") << server.err();
    EXPECT_EQ(ask("AIBotManager.getNoSuchSetting"), "Unknown object or method!") << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

// The developer codes are the AI's one command open to the remote console: on the AI level (conquest) they reach
// the AI, which finds no local player on a dedicated server and changes nothing; the plain sample level has no
// AI to reach.
TEST_F(AILevelTest, TheRemoteConsolesDeveloperCodesReachTheAIOnlyOnTheAILevel) {
    install.write("mods/vd2740/settings/maplist.con",
                  "game.addLevel ai_sample GPM_CQ vd2740\ngame.setCurrentLevel ai_sample GPM_CQ vd2740\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline && server.running()) {
        answer = ask("aiCheats.code x");
        if (answer != "Unknown object or method!") break;
        std::this_thread::sleep_for(250ms);
    }
    EXPECT_EQ(answer, "Error, could not find local player.") << server.err();
    EXPECT_EQ(ask("aiCheats.code god"), "Error, could not find local player.") << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

TEST_F(AILevelTest, ThePlainSampleLevelHasNoDeveloperCodes) {
    install.write("mods/vd2740/settings/maplist.con",
                  "game.addLevel sample GPM_CQ vd2740\ngame.setCurrentLevel sample GPM_CQ vd2740\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    EXPECT_EQ(ask("aiCheats.code x"), "Unknown object or method!") << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

}  // namespace
}  // namespace aitest
