/*
 * Exercises the set-up's console commands and the state behind them: display distances, world
 * size, paths, pause, game mode, map id and remote console. Most cases send a script line through
 * run() or answer() and then compare the getter with the value stored. Several commands write
 * global state, such as the world size and the console's archive flag, so the fixture or the test
 * puts that back. The pause cases work on a game server handed to the set-up and call the toggle
 * once more for each further frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Tool/LevelListScanner.h"
#include "SetupFilesFixture.h"
#include "Engine/Core/RefPtr.h"
#include "Game/GameServer/GameServer.h"
#include "VDMainNewRend/SetupOperations.h"
#include "Engine/World/RecordingObjectManager.h"

namespace kesk::vd::testing {
namespace setupoperationstest {
namespace {

class SetupOperationsTest : public SetupFilesTest {
protected:
    // This hides the base class's function of the same name, and gtest calls only this one, so the
    // base version has to be called from here. The commands are registered after it, once for the
    // whole process.
    static void SetUpTestSuite() {
        SetupFilesTest::SetUpTestSuite();
        registerSetupOperationCommandsOnce();
    }
    void SetUp() override {
        SetupFilesTest::SetUp();
        // The world size is a global that outlives a test. Without the reset, the case that
        // expects 0 at its start would depend on the order of the tests.
        worldSize = WorldSize();
    }
    void TearDown() override {
        s().setGame(nullptr);
        SetupFilesTest::TearDown();
    }
    // A line of a settings script (full access), and its result.
    std::string answer(const std::string& line) {
        std::string result;
        orn2::io::mainConsole.executeString(line + "\n", result, false, false, false, true, true);
        return result;
    }
    // Goes through answer(), so lines whose result is not needed still run with the same access
    // flags.
    void run(const std::string& line) { answer(line); }
};

// The cases run in order on one set-up. The last two rely on the 10 and 20 stored by the third.
TEST_F(SetupOperationsTest, NameTagDistancesAreClampedToTheMaxima) {
    struct Case {
        const char* line;
        float nearDistance;
        float farDistance;
    };
    // The near distance is held at 75 and the far one at 300, each by itself. A pair with one bad
    // value is dropped whole: in "40 -1" the 40 is not stored either.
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
        // Fetched again after each line and checked before use, since the getter answers with a
        // pointer that can be null.
        const NameTagDistances* tags = s().getNameTagDistances();
        ASSERT_NE(tags, nullptr) << c.line;
        EXPECT_FLOAT_EQ(tags->nearDistance, c.nearDistance) << c.line;
        EXPECT_FLOAT_EQ(tags->farDistance, c.farDistance) << c.line;
        // The inverses must follow the clamped values: for "80 301" they are 1/75 and 1/300, not
        // 1/80 and 1/301.
        EXPECT_FLOAT_EQ(tags->inverseNear, 1.0f / c.nearDistance) << c.line;
        EXPECT_FLOAT_EQ(tags->inverseFar, 1.0f / c.farDistance) << c.line;
    }
    // Applying the stored pair again must not change it.
    s().reapplyNameTagDistance();
    EXPECT_FLOAT_EQ(s().getNameTagDistances()->nearDistance, 10.0f);
    EXPECT_FLOAT_EQ(s().getNameTagDistances()->farDistance, 20.0f);
}

// One number sets both extents, each kept as an integer and as a float, and the four must agree.
// Without an argument the command reads the value back.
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

// The object manager records the grid it is asked for.
struct GridRecorder : worldtest::RecordingObjectManager {
    // Stores the arguments and builds nothing, so the test can compare exactly what the command
    // asked for.
    void initGrid(const orn2::Vec2& min, const orn2::Vec2& max, int levels, const orn2::Vec3& heights) override {
        calls.push_back({min, max, levels, heights});
    }
    struct Call {
        orn2::Vec2 min, max;
        int levels;
        orn2::Vec3 heights;
    };
    std::vector<Call> calls;
};

TEST_F(SetupOperationsTest, WorldSizeSetsUpTheObjectGrid) {
    // Nothing here hands the recorder to the set-up: constructing it has to be enough for the
    // command to reach it.
    GridRecorder objects;
    run("console.worldsize 2048");
    run("console.worldsize 0");
    // The line with 0 must not set up a grid, so one call is expected for two commands. The check
    // also guards the index below.
    ASSERT_EQ(objects.calls.size(), 1u);
    EXPECT_EQ(objects.calls[0].min, orn2::Vec2(0, 0));
    EXPECT_EQ(objects.calls[0].max, orn2::Vec2(2048, 2048));
    EXPECT_EQ(objects.calls[0].levels, 7);
    EXPECT_EQ(objects.calls[0].heights, orn2::Vec3(0, 200, 2000));
}

TEST_F(SetupOperationsTest, ViewDistanceAndSettingsPath) {
    EXPECT_FLOAT_EQ(s().getViewDistance(), 1.0f);
    run("game.viewDistance 0.75");
    EXPECT_FLOAT_EQ(s().getViewDistance(), 1.0f) << "a loose script file may not set it";
    // The command is accepted only while the console counts its script as coming from an archive.
    // The flag belongs to the shared console, so it is cleared again right after the line.
    orn2::io::mainConsole.setScriptFromArchive(true);
    run("game.viewDistance 0.75");
    orn2::io::mainConsole.setScriptFromArchive(false);
    EXPECT_FLOAT_EQ(s().getViewDistance(), 0.75f);

    // Until a settings path is given, the base folder is that of the current mod.
    EXPECT_EQ(s().getSettingsBaseFolder(), "mods/VD2740/");
    run("game.settingsPath mods/other/");
    EXPECT_EQ(s().getSettingsModPath(), "mods/other/");
    EXPECT_EQ(answer("game.settingsPath"), "mods/other/");
    // The folder and the file name are joined directly, so the settings path has to end with a
    // slash.
    EXPECT_EQ(s().getSettingsPath("Settings/banlist.con"), "mods/other/Settings/banlist.con");
}

// Underscores in a stored line come back as blanks, so "Hello_there" is answered as "Hello there".
TEST_F(SetupOperationsTest, WelcomeLinesAnswerEmptyOutsideTheTen) {
    s().setServerWelcomeMessage(0, "Hello_there");
    s().setServerWelcomeMessage(1, "second");
    EXPECT_EQ(answer("game.getServerWelcomeMessage 0"), "Hello there");
    EXPECT_EQ(s().getServerWelcomeMessage(1), "second");
    // Valid indexes run from 0 to 9. 2 and 9 are valid but unset, while 10, -1 and 1000000 lie
    // outside, and all of them must answer with empty text.
    for (int32_t index : {2, 9, 10, -1, 1000000}) EXPECT_EQ(s().getServerWelcomeMessage(index), "") << index;
}

// The menu switch works in both directions until the server becomes dedicated. After that a 0 is
// ignored and the last value, 1, stays.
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
    EXPECT_FLOAT_EQ(s().getClientSettings().getEngineSpeed(), 2.5f);
    run("game.intensityScale 0.5");
    EXPECT_FLOAT_EQ(s().getClientSettings().getIntensityScale(), 0.5f);
    run("game.mouseLook 0");
    EXPECT_FALSE(s().getClientSettings().getMouseLook());
    run("game.aiSensingDebuggingActive 1");
    EXPECT_TRUE(s().getClientSettings().getAiSensingDebuggingActive());
    // The two AI debugging switches are separate: turning on sensing must leave pathfinding off.
    EXPECT_FALSE(s().getClientSettings().getAiPathfindingDebuggingActive());

    run("game.setRemoteConsoleCurrentLine typed");
    EXPECT_TRUE(s().isRemoteInputPending());
    EXPECT_EQ(s().getPendingRemoteInputLine(), "typed");
    // Without an argument the command stores an empty line, replacing the one typed before.
    run("game.setRemoteConsoleCurrentLine");
    EXPECT_EQ(s().getPendingRemoteInputLine(), "");

    EXPECT_EQ(answer("game.createLocalPlayer someone"), "1");
    EXPECT_EQ(answer("game.connectToServer a b"), "0");
    // The command accepts the value but keeps nothing, so the next read still answers 0.
    run("game.worldBorderFog 1");
    EXPECT_EQ(answer("game.worldBorderFog"), "0");
}

// A game whose status the test sets, and which records what the pause sets.
// The set-up's game server, at the status the test sets.
GameServer& startGameAt(Setup& s, int32_t status) {
    // The set-up takes over the new server's reference. The returned reference is valid only until
    // the set-up is given another game or none.
    s.setGame(orn2::RefPtr<GameServer>::adopt(new GameServer()));
    s.getGameServer()->setGameStatus(status);
    return *s.getGameServer();
}

// A toggle takes two calls: the first stores a request, the second carries it out. The status goes
// from 1 to 4, the old 1 is kept in savedGameStatus, and the next pair of calls brings it back.
TEST_F(SetupOperationsTest, PauseTakesEffectOneFrameLateAndResumesToTheSavedStatus) {
    GameServer& game = startGameAt(s(), 1);
    // Only the request is stored; the next frame asks again.
    run("admin.toggleGamePause");
    EXPECT_TRUE(s().isPausePending());
    EXPECT_EQ(game.getGameStatus(), 1);
    // Stands for the next frame asking again. This call, not the console command, changes the
    // status.
    s().toggleGamePause(1);
    EXPECT_FALSE(s().isPausePending());
    EXPECT_EQ(game.getGameStatus(), 4);
    EXPECT_EQ(savedGameStatus, 1);

    run("admin.toggleGamePause");
    EXPECT_EQ(game.getGameStatus(), 4);
    s().toggleGamePause(1);
    EXPECT_EQ(game.getGameStatus(), 1);
}

TEST_F(SetupOperationsTest, PauseWaitsBeforeTheRoundAndIsRefusedAfterIt) {
    // At this status the request is dropped at once and not kept for later.
    GameServer& game = startGameAt(s(), 2);
    s().toggleGamePause(1);
    EXPECT_FALSE(s().isPausePending());

    // While the round has not begun the request stays pending from frame to frame.
    game.setGameStatus(3);
    // The first call stores the request. The three in the loop find the status still at 3, so they
    // neither carry it out nor drop it.
    s().toggleGamePause(1);
    for (int frame = 0; frame < 3; ++frame) {
        s().toggleGamePause(1);
        EXPECT_TRUE(s().isPausePending());
        EXPECT_EQ(game.getGameStatus(), 3);
    }
    // Once the status is 1, the request that is still pending takes effect at the very next call,
    // without a new one being made first.
    game.setGameStatus(1);
    s().toggleGamePause(1);
    EXPECT_EQ(game.getGameStatus(), 4);

    // Without a game nothing is paused.
    s().setGame(nullptr);
    // The game reference must not be used from here on, because the set-up has given up the server
    // it refers to.
    s().toggleGamePause(1);
    EXPECT_FALSE(s().isPausePending());
}

TEST_F(SetupOperationsTest, GameModeTextsCompareExactly) {
    struct Case {
        const char* word;
        VDGameMode mode;
        const char* answer;
    };
    // Words are matched with case, and numbers are not accepted. A word that does not match is
    // stored as GMInvalid: "gmserver" follows GMSingle, and the earlier mode does not survive.
    const Case cases[] = {
        {"GMServer", GMServer, "GMServer"},
        {"GMClientServer", GMClientServer, "GMClientServer"},
        {"GMSingle", GMSingle, "GMSingle"},
        {"gmserver", GMInvalid, "GMInvalid"},
        {"2", GMInvalid, "GMInvalid"},
    };
    for (const Case& c : cases) {
        run(std::string("game.gameMode ") + c.word);
        EXPECT_EQ(s().getGameMode(), c.mode) << c.word;
        EXPECT_EQ(answer("game.gameMode"), c.answer) << c.word;
    }
    // A value outside the enumeration must still give a name and not read past the known ones.
    EXPECT_STREQ(getVDGameModeName(static_cast<VDGameMode>(77)), "GMInvalid");
}

// The command's number is not the getter's: 0 is read back under 1, and 7 under 2.
TEST_F(SetupOperationsTest, BeforeSpawnCameraPositionFromTheConsole) {
    run("game.setBeforeSpawnCameraPosition 0 1/2/3");
    run("game.setBeforeSpawnCameraPosition 7 4/5/6");
    EXPECT_EQ(s().getBeforeSpawnCameraPosition(1), orn2::Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(s().getBeforeSpawnCameraPosition(2), orn2::Vec3(4.0f, 5.0f, 6.0f));
}

// Adding levels selects none, so the id stays empty until selectLevel is called. Selection ignores
// case, and an unknown name clears it instead of keeping Bravo.
TEST_F(SetupOperationsTest, MapIdComesFromTheLevelListsCurrentRecord) {
    EXPECT_EQ(s().getMapId(), "");
    menu::LevelListScanner levels;
    levels.addLevel({"vd2740/levels/a/", "Alpha", "mapA"});
    levels.addLevel({"vd2740/levels/b/", "Bravo", "mapB"});
    EXPECT_EQ(s().getMapId(), "");
    levels.selectLevel("BRAVO");
    EXPECT_EQ(s().getMapId(), "mapB");
    levels.selectLevel("Charlie");
    EXPECT_EQ(levels.getCurrentLevel(), nullptr);
    EXPECT_EQ(s().getMapId(), "");
}

// Being switched on and being enabled are two things here. The login and port are stored at once,
// but with no network there is no console server, so the command still answers 0.
TEST_F(SetupOperationsTest, RemoteConsoleWaitsForTheNetworkAndNeedsALogin) {
    // Before the network start the login is kept for it, and nothing runs yet.
    EXPECT_EQ(answer("admin.enableRemoteConsole bob secret"), "");
    EXPECT_TRUE(s().isRemoteConsoleSwitchedOn());
    EXPECT_EQ(s().getRemoteConsoleUser(), "bob");
    EXPECT_EQ(s().getRemoteConsolePort(), 4711);
    EXPECT_EQ(answer("admin.getRemoteConsoleEnabled"), "0");
    EXPECT_EQ(s().getRemoteConsoleServer(), nullptr);

    run("admin.disableRemoteConsole");
    EXPECT_FALSE(s().isRemoteConsoleSwitchedOn());

    // An empty user name or password is refused and stores nothing.
    EXPECT_FALSE(s().enableRemoteConsole("", "secret", 4712));
    EXPECT_FALSE(s().enableRemoteConsole("bob", "", 4712));
    EXPECT_FALSE(s().isRemoteConsoleSwitchedOn());
    EXPECT_EQ(s().getRemoteConsolePort(), 4711);

    run("admin.enableConsoleInfoServer");
    EXPECT_TRUE(s().getConsoleInfoServer().isEnabled());
    run("admin.disableConsoleInfoServer");
    EXPECT_FALSE(s().getConsoleInfoServer().isEnabled());
}

}  // namespace
}  // namespace setupoperationstest
}  // namespace kesk::vd::testing
