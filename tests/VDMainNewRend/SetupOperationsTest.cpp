#include <gtest/gtest.h>

#include <string>

#include "SetupFilesFixture.h"
#include "VDMainNewRend/SetupOperations.h"

namespace kesk::vd::testing {
namespace {

class SetupOperationsTest : public SetupFilesTest {
protected:
    static void SetUpTestSuite() {
        SetupFilesTest::SetUpTestSuite();
        static const bool registered = registerSetupOperationCommands();
        (void)registered;
    }
    void SetUp() override {
        SetupFilesTest::SetUp();
        worldSize = WorldSize();
    }
    // A line of a settings script (full access), and its result.
    std::string answer(const std::string& line) {
        std::string result;
        orn2::io::mainConsole.executeString(line + "\n", result, false, false, false, true, true);
        return result;
    }
    void run(const std::string& line) { answer(line); }
};

TEST_F(SetupOperationsTest, NameTagDistancesAreClampedToTheMaxima) {
    struct Case {
        const char* line;
        float nearDistance;
        float farDistance;
    };
    const Case cases[] = {
        {"game.setNameTagDistance 50 200", 50.0f, 200.0f},
        {"game.setNameTagDistance 80 301", 75.0f, 300.0f},
        {"game.setNameTagDistance 10 20", 10.0f, 20.0f},
        // 0 or less is dropped: the previous pair stays.
        {"game.setNameTagDistance 0 100", 10.0f, 20.0f},
        {"game.setNameTagDistance 40 -1", 10.0f, 20.0f},
    };
    for (const Case& c : cases) {
        run(c.line);
        const NameTagDistances* tags = s().getNameTagDistances();
        ASSERT_NE(tags, nullptr) << c.line;
        EXPECT_FLOAT_EQ(tags->nearDistance, c.nearDistance) << c.line;
        EXPECT_FLOAT_EQ(tags->farDistance, c.farDistance) << c.line;
        EXPECT_FLOAT_EQ(tags->inverseNear, 1.0f / c.nearDistance) << c.line;
        EXPECT_FLOAT_EQ(tags->inverseFar, 1.0f / c.farDistance) << c.line;
    }
    s().reapplyNameTagDistance();
    EXPECT_FLOAT_EQ(s().getNameTagDistances()->nearDistance, 10.0f);
    EXPECT_FLOAT_EQ(s().getNameTagDistances()->farDistance, 20.0f);
}

TEST_F(SetupOperationsTest, WorldSizeSetsBothExtentsAndIgnoresNonPositive) {
    EXPECT_EQ(s().getWorldSize(), 0);
    run("console.worldsize 2048");
    EXPECT_EQ(worldSize.xInt, 2048);
    EXPECT_EQ(worldSize.zInt, 2048);
    EXPECT_FLOAT_EQ(worldSize.x, 2048.0f);
    EXPECT_FLOAT_EQ(worldSize.z, 2048.0f);
    run("console.worldsize 0");
    run("console.worldsize -5");
    EXPECT_EQ(s().getWorldSize(), 2048);
    EXPECT_EQ(answer("console.worldsize"), "2048");
}

TEST_F(SetupOperationsTest, ViewDistanceAndSettingsPath) {
    EXPECT_FLOAT_EQ(s().getViewDistance(), 1.0f);
    run("game.viewDistance 0.75");
    EXPECT_FLOAT_EQ(s().getViewDistance(), 0.75f);

    EXPECT_EQ(s().getSettingsBaseFolder(), "mods/VD2740/");
    run("game.settingsPath mods/other/");
    EXPECT_EQ(s().getSettingsModPath(), "mods/other/");
    EXPECT_EQ(answer("game.settingsPath"), "mods/other/");
    EXPECT_EQ(s().getSettingsPath("Settings/banlist.con"), "mods/other/Settings/banlist.con");
}

TEST_F(SetupOperationsTest, WelcomeLinesAnswerEmptyOutsideTheTen) {
    s().setServerWelcomeMessage(0, "Hello_there");
    s().setServerWelcomeMessage(1, "second");
    EXPECT_EQ(answer("game.getServerWelcomeMessage 0"), "Hello there");
    EXPECT_EQ(s().getServerWelcomeMessage(1), "second");
    for (int32_t index : {2, 9, 10, -1, 1000000}) EXPECT_EQ(s().getServerWelcomeMessage(index), "") << index;
}

TEST_F(SetupOperationsTest, DedicatedServerEndsTheMenuSwitch) {
    run("game.useMenu 0");
    EXPECT_FALSE(s().getUseMenu());
    run("game.useMenu 1");
    EXPECT_TRUE(s().getUseMenu());
    run("game.dedicatedServer 1");
    EXPECT_TRUE(s().isDedicated());
    EXPECT_FALSE(s().isInteractiveMode());
    run("game.useMenu 0");
    EXPECT_TRUE(s().getUseMenu());
}

TEST_F(SetupOperationsTest, StoredValuesAndClientCommands) {
    run("console.engineSpeed 2.5");
    EXPECT_FLOAT_EQ(s().getEngineSpeed(), 2.5f);
    run("game.intensityScale 0.5");
    EXPECT_FLOAT_EQ(s().getIntensityScale(), 0.5f);
    run("game.mouseLook 0");
    EXPECT_FALSE(s().getMouseLook());
    run("game.aiSensingDebuggingActive 1");
    EXPECT_TRUE(s().getAiSensingDebuggingActive());
    EXPECT_FALSE(s().getAiPathfindingDebuggingActive());

    run("game.setRemoteConsoleCurrentLine typed");
    EXPECT_TRUE(s().isRemoteInputPending());
    EXPECT_EQ(s().getPendingRemoteInputLine(), "typed");
    run("game.setRemoteConsoleCurrentLine");
    EXPECT_EQ(s().getPendingRemoteInputLine(), "");

    EXPECT_EQ(answer("game.createLocalPlayer someone"), "1");
    EXPECT_EQ(answer("game.connectToServer a b"), "0");
    run("game.worldBorderFog 1");
    EXPECT_EQ(answer("game.worldBorderFog"), "0");
}

}  // namespace
}  // namespace kesk::vd::testing
