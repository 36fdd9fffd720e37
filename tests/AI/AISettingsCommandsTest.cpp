// The rest of the "aiSettings" commands through the real console: vehicle groups, the strategic interval,
// respawn, the settings' report, and the level-of-detail manager with its view-distance rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/AILODManager.h"
#include "AI/AIModuleConsole.h"
#include "AI/IAISettings.h"

namespace aisettingscommandstest {
namespace {

using namespace kesk::vd::ai;

class AISettingsCommandsTest : public testsupport::AIModuleConsoleTest {};

TEST_F(AISettingsCommandsTest, FreshSettingsAnswerTheirDefaults) {
    run({
        {"aiSettings.getSAIUpdateFrequency", "35"},
        {"aiSettings.isRespawnAllowed", "1"},
        {"aiSettings.getNumberOfVehicleGroups", "0"},
        {"aiSettings.getVehicleGroupName 0", ""},
        {"aiSettings.getVehicleGroup 0", "0"},
        {"aiSettings.showAISettings",
         "Number of vehicle types: -1\nMaximum number of bots: -1\nNumber of behaviours: -1\n"
         "World size (x,z): (0, 0)\n"},
        {"aiSettings.setSAIUpdateFrequency 12.5", ""},
        {"aiSettings.getSAIUpdateFrequency", "12.5"},
        {"aiSettings.setRespawnAllowed 0", ""},
        {"aiSettings.isRespawnAllowed", "0"},
    });
}

TEST_F(AISettingsCommandsTest, VehicleGroupsKeepTheFirstIdOfAName) {
    run({
        {"aiSettings.createVehicleGroup Air", ""},
        {"aiSettings.createVehicleGroup Land", ""},
        {"aiSettings.createVehicleGroup Air", ""},
        {"aiSettings.getNumberOfVehicleGroups", "3"},
        {"aiSettings.getVehicleGroupName 0", "Air"},
        {"aiSettings.getVehicleGroupName 2", "Air"},
        {"aiSettings.getVehicleGroupName 5", ""},
        {"aiSettings.getVehicleGroupName -1", ""},
        {"aiSettings.setNVehiclesTypes 2", ""},
        {"aiSettings.addVehicleToVehicleGroup 1 Land", ""},
        {"aiSettings.getVehicleGroup 1", "1"},
        {"aiSettings.addVehicleToVehicleGroup 1 Air", ""},
        {"aiSettings.getVehicleGroup 1", "0"},
        // An unknown group or a vehicle type outside the count changes nothing; types outside answer 0.
        {"aiSettings.addVehicleToVehicleGroup 0 Land", ""},
        {"aiSettings.addVehicleToVehicleGroup 0 Sea", ""},
        {"aiSettings.getVehicleGroup 0", "1"},
        {"aiSettings.addVehicleToVehicleGroup 2 Land", ""},
        {"aiSettings.addVehicleToVehicleGroup -1 Land", ""},
        {"aiSettings.getVehicleGroup 2", "0"},
        {"aiSettings.getVehicleGroup 40", "0"},
    });
    EXPECT_EQ(aiSettings->getVehicleGroupId("Air"), 0);
    EXPECT_EQ(aiSettings->getVehicleGroupId("air"), -1);
}

TEST_F(AISettingsCommandsTest, TheReportListsEachVehicleTypesBehaviours) {
    run({
        {"aiSettings.setNVehiclesTypes 2", ""},
        {"aiSettings.setMaxNBots 8", ""},
        {"aiSettings.setNBehaviours 2", ""},
        {"aiSettings.setWorldMapSize 1024 2048", ""},
        {"aiSettings.setVehicle 0 Tank", ""},
        {"aiSettings.setVehicle 1 Soldier", ""},
        {"aiSettings.setBehaviour 0 BBIdle", ""},
        {"aiSettings.showAISettings",
         "Number of vehicle types: 2\nMaximum number of bots: 8\nNumber of behaviours: 2\n"
         "World size (x,z): (1024, 2048)\n"
         "Vehicle 'Tank'\n{\n  BBIdle, HasGenerator=FALSE\n  , HasGenerator=FALSE\n"
         "Vehicle 'Soldier'\n{\n  BBIdle, HasGenerator=FALSE\n  , HasGenerator=FALSE\n"},
    });
}

TEST_F(AISettingsCommandsTest, TheLevelOfDetailManagerIsMadeOnceAndOutlivesKillAndReset) {
    run({
        {"aiSettings.lodEnable", c_unknown},
        {"aiSettings.setBasicLODDistance 50", c_unknown},
        {"aiSettings.createLODManager 100 2", ""},
        {"aiSettings.createLODManager 300 5", ""},
        {"aiSettings.lodEnable", "1"},
        {"aiSettings.lodEnable 0", "0"},
        {"aiSettings.lodEnable", "0"},
        {"aiSettings.setBasicLODDistance 80", ""},
    });
    ASSERT_NE(aiLodManager, nullptr);
    EXPECT_EQ(aiLodManager->getBasicLODDistance(), 80.0f);
    EXPECT_EQ(aiLodManager->getCreatedBasicDistance(), 100.0f);
    EXPECT_EQ(aiLodManager->getDistanceFactor(), 2.0f);
    run({
        {"AI.kill", "AI shut down."},
        {"aiSettings.createLODManager 300 5", c_unknown},
        {"aiSettings.lodEnable", "1"},
        {"AI.reset", "AI reseted."},
        {"aiSettings.lodEnable 0", "0"},
        {"AI.reset", "AI reseted."},
        {"aiSettings.lodEnable", "1"},
    });
    EXPECT_EQ(aiLodManager->getBasicLODDistance(), 80.0f) << "a kill keeps the distances";
    EXPECT_EQ(aiLodManager->getCreatedBasicDistance(), 100.0f);
}

// b is the basic distance, m the one the manager was made with, d the new view distance.
TEST_F(AISettingsCommandsTest, TheViewDistanceKeepsTheBasicDistanceBetweenItAndTheCreatedOne) {
    struct Case {
        float basic;  // b, set after the manager was made with 100
        const char* view;
        float after;
    };
    const Case cases[] = {
        {100.0f, "60", 60.0f},    // b > d lowers to d
        {100.0f, "100", 100.0f},  // b = d stays
        {100.0f, "150", 100.0f},  // d > b but m = b: stays
        {40.0f, "70", 70.0f},     // d > b, m > b: up to d
        {40.0f, "500", 100.0f},   // d > b, m > b: up to m at most
        {40.0f, "40", 40.0f},     // d = b stays
        {250.0f, "150", 150.0f},  // b above m and d: down to d
    };
    ASSERT_EQ(ask("aiSettings.createLODManager 100 2"), "");
    for (const Case& c : cases) {
        aiLodManager->setBasicLODDistance(c.basic);
        EXPECT_EQ(ask(std::string("aiSettings.setViewDistance ") + c.view), "");
        EXPECT_EQ(aiLodManager->getBasicLODDistance(), c.after) << c.basic << " with view " << c.view;
    }
    EXPECT_EQ(aiLodManager->getCreatedBasicDistance(), 100.0f);
}

TEST(AILODManagerTest, LevelsFollowTheNearestCamerasDistance) {
    const AILODManager manager(100.0f, 2.0f);
    const kesk::orn2::Vec3 cameras[] = {{500.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    struct Case {
        float x;
        BotLodLevel level;
    };
    const Case cases[] = {
        {0.0f, BLLFull},     {50.0f, BLLFull},    {100.0f, BLLFull},    {100.5f, BLLMedium}, {150.0f, BLLMedium},
        {200.0f, BLLMedium}, {201.0f, BLLLight},  {250.0f, BLLLight},   {300.0f, BLLMedium}, {420.0f, BLLFull},
        {-150.0f, BLLMedium}, {-250.0f, BLLLight},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager.levelFor({c.x, 0.0f, 0.0f}, cameras, 2), c.level) << c.x;
    // Height counts as any other axis; with no camera at all every bot is far.
    EXPECT_EQ(manager.levelFor({0.0f, 150.0f, 0.0f}, cameras, 2), BLLMedium);
    EXPECT_EQ(manager.levelFor({0.0f, 0.0f, 0.0f}, cameras, 0), BLLLight);
}

// The cameras are searched four at a time and the rest one by one: the one camera near the bot counts wherever it
// stands among far ones, in a group of four or after the last.
TEST(AILODManagerTest, TheNearCameraCountsWhereverItStandsAmongMany) {
    const AILODManager manager(100.0f, 2.0f);
    for (size_t count : {size_t(4), size_t(5), size_t(7), size_t(8), size_t(9)})
        for (size_t near = 0; near < count; ++near) {
            std::vector<kesk::orn2::Vec3> cameras(count, kesk::orn2::Vec3(0.0f, 0.0f, 900.0f));
            cameras[near] = kesk::orn2::Vec3(150.0f, 0.0f, 0.0f);
            EXPECT_EQ(manager.levelFor({0.0f, 0.0f, 0.0f}, cameras.data(), count), BLLMedium) << count << " " << near;
            cameras[near] = kesk::orn2::Vec3(0.0f, 60.0f, 0.0f);
            EXPECT_EQ(manager.levelFor({0.0f, 0.0f, 0.0f}, cameras.data(), count), BLLFull) << count << " " << near;
        }
}

}  // namespace
}  // namespace aisettingscommandstest
