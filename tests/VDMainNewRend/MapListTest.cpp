/*
 * Runs the map-list side of Setup through console lines and real files in a temporary
 * installation. Levels enter by game.addLevel and game.setCurrentLevel, getNextLevel() derives the
 * following one, and writeMapList() stores the list with that level as the current one for the
 * next process. A level chosen by hand is first checked against the game-mode scripts in its
 * archive, and is then pending until it becomes current. Later groups add a GameServer to watch
 * level changes, and cover the game start with its script order and its event log.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "Engine/Io/File/FlatArchiveWriter.h"
#include "GameSettingsFixture.h"
#include "VDMainNewRend/EventLogWriter.h"
#include "Engine/Core/RefPtr.h"
#include "Game/GameServer/GameServer.h"

namespace kesk::vd::testing {
namespace maplisttest {
namespace {

class MapListTest : public GameSettingsTest {
protected:
    // A level archive of the mod holding the game-mode scripts named.
    void packLevel(const std::string& mod, const std::string& level, const std::vector<std::string>& scripts) {
        // The archive lies in the folder of its mod, while the names inside begin at
        // vd2740/levels, the path under which the game looks for the mode scripts. The helper
        // returns void because the ASSERT macros require it.
        orn2::io::FlatArchiveWriter writer;
        ASSERT_TRUE(writer.create(m_unix, "mods/" + mod + "/archives/vd2740/levels/" + level + ".okr", 0));
        for (const std::string& script : scripts)
            ASSERT_TRUE(writer.add("vd2740/levels/" + level + "/gametypes/" + script, "rem " + script + "\n"));
        ASSERT_TRUE(writer.finish());
    }
    // Adds the levels to the list without an archive: game.addLevel does not look for one.
    void addLevels(const std::vector<std::string>& levels) {
        for (const std::string& level : levels) run("game.addLevel " + level + " GPM_CQ vd2740");
    }
};

// ---- which level comes next ----

struct NextCase {
    // A single current level with the answers for both ways of asking; an empty string means that
    // there is no next level.
    const char* name;
    std::vector<std::string> levels;
    std::string current;
    std::string next;         // without wrapping
    std::string nextWrapped;  // with
};

void PrintTo(const NextCase& c, std::ostream* out) { *out << c.name; }

class NextLevelTest : public MapListTest, public ::testing::WithParamInterface<NextCase> {};

TEST_P(NextLevelTest, AnswersTheFollowingEntry) {
    addLevels(GetParam().levels);
    // The current level is accepted even when the list lacks it, which the cases with Z and with
    // an empty list rely on.
    run("game.setCurrentLevel " + GetParam().current + " GPM_CQ vd2740");
    EXPECT_EQ(s().getNextLevel(false).level, GetParam().next);
    EXPECT_EQ(s().getNextLevel(true).level, GetParam().nextWrapped);
}

// A current level that is not found counts as standing before the list: Z gives nothing without
// wrapping and A with it. Names compare with case, so b is not B. In A, B, A the search stops at
// the first A, so B follows and not the wrapped A.
INSTANTIATE_TEST_SUITE_P(
    Rotation, NextLevelTest,
    ::testing::Values(NextCase{"Middle", {"A", "B", "C"}, "B", "C", "C"},
                      NextCase{"LastWraps", {"A", "B", "C"}, "C", "", "A"},
                      NextCase{"NotInListWraps", {"A", "B", "C"}, "Z", "", "A"},
                      NextCase{"CaseCounts", {"A", "B", "C"}, "b", "", "A"},
                      NextCase{"FirstEqualEntryCounts", {"A", "B", "A"}, "A", "B", "B"},
                      NextCase{"EmptyList", {}, "A", "", ""}));

TEST_F(MapListTest, ModeAndModMustMatchToCountAsCurrent) {
    run("game.addLevel A GPM_CQ vd2740");
    run("game.addLevel B GPM_CQ vd2740");
    // The same level name in another mode is a different entry, so A is not found and nothing
    // follows it; with the right mode B follows.
    run("game.setCurrentLevel A ctf vd2740");
    EXPECT_EQ(s().getNextLevel(false).level, "");
    run("game.setCurrentLevel A cq vd2740");
    EXPECT_EQ(s().getNextLevel(false).level, "B");
}

// ---- the commands ----

TEST_F(MapListTest, AddLevelStoresParsedModeAndEachModOnce) {
    // Three ways to give a mode: a short name, a full name in mixed case, and an unknown word,
    // which becomes conquest.
    run("game.addLevel x ctf mymod");
    run("game.addLevel y Conquest mymod");
    run("game.addLevel z foo other");
    ASSERT_EQ(s().getMapList().size(), 3u);
    EXPECT_EQ(s().getMapList().front(), (MapListEntry{"x", GPM_CTF, "mymod"}));
    EXPECT_EQ(s().getMapList().back().gamePlayMode, GPM_CQ);
    EXPECT_EQ(s().getActiveMods(), (std::set<std::string>{"mymod", "other"}));
    // No current level was set, so the wrapped next level is the first entry, x. The file carries
    // the GPM_ names whatever spelling was typed.
    s().writeMapList(nullptr);
    EXPECT_EQ(read(c_mapListFile),
              "game.addLevel x GPM_CTF mymod\n"
              "game.addLevel y GPM_CQ mymod\n"
              "game.addLevel z GPM_CQ other\n"
              "game.setCurrentLevel x GPM_CTF mymod\n");
}

TEST_F(MapListTest, NamesTheMapListCannotCarryAreRefused) {
    // The list is stored as a script with blanks between the arguments, and the names become parts
    // of paths. That is why blanks, tabs, slashes, backslashes, dots and letters outside ASCII are
    // all refused.
    const char* const lines[] = {
        "game.addLevel \"two words\" cq vd2740", "game.addLevel lvl cq \"my mod\"", "game.addLevel lvl cq ..",
        "game.addLevel lvl cq a/b",              "game.addLevel \"a\tb\" cq vd2740",
        // Only plain names: nothing that climbs out of its folder or names a file.
        "game.addLevel ../up cq vd2740",         "game.addLevel lvl cq ../vd2740",
        "game.addLevel lvl.con cq vd2740",       "game.addLevel lvl cq .",
        "game.addLevel lvl cq mods\\x",          "game.addLevel n\xc3\xa4me cq vd2740",
    };
    for (const char* line : lines) run(line);
    EXPECT_TRUE(s().getMapList().empty());
    EXPECT_TRUE(s().getActiveMods().empty());
    run("game.setCurrentLevel \"two words\" cq vd2740");
    // A refused name leaves the current level empty, and the level path keeps its default, as
    // checked below.
    EXPECT_EQ(s().getCurrentLevel().level, "");
    run("game.setCurrentLevel ../up cq vd2740");
    EXPECT_EQ(s().getCurrentLevel().level, "");
    EXPECT_EQ(s().getGameLevelPath(), "vd2740/levels/guadalCanal/");
    // A plain name still goes in after all the refusals.
    run("game.addLevel lvl cq vd2740");
    EXPECT_EQ(s().getMapList().size(), 1u);
}

TEST_F(MapListTest, SetCurrentLevelSetsTheLevelPath) {
    run("game.setCurrentLevel berlin tdm vd2740");
    EXPECT_EQ(s().getCurrentLevel(), (MapListEntry{"berlin", GPM_TDM, "vd2740"}));
    // The path is built from the level name and ends with a slash, so file names can be appended
    // to it directly.
    EXPECT_EQ(s().getGameLevelPath(), "vd2740/levels/berlin/");
    EXPECT_EQ(ask("game.gameLevelPath"), "vd2740/levels/berlin/");
}

TEST_F(MapListTest, ContentChecksumModeTakesTheCommandLineLevel) {
    // With the checksum option on, the level, mode and mod of the command line replace the
    // arguments of every game.setCurrentLevel line tried here.
    ASSERT_TRUE(s().applyCommandLineOptions("+getContentCRC 1 +level crcLevel +gamePlayMode tdm +game crcmod"));
    run("game.setCurrentLevel other cq vd2740");
    EXPECT_EQ(s().getCurrentLevel(), (MapListEntry{"crcLevel", GPM_TDM, "crcmod"}));
}

// The answer "1" or "0" decides which set of checks runs, and the printed text is compared in
// full.
struct NextLevelCommandCase {
    const char* name;
    std::vector<std::string> scripts;  // in the level's archive
    std::string line;
    std::string result;
    std::string printed;
};

void PrintTo(const NextLevelCommandCase& c, std::ostream* out) { *out << c.name; }

class SetNextLevelCommandTest : public MapListTest, public ::testing::WithParamInterface<NextLevelCommandCase> {};

// Every refusal ends with this text; only the level, mod and mode before it vary.
const std::string c_unsupportedTail =
    "Either the level doesn't exist, or it exists but doesn't support\n the specified game mode.\n";

TEST_P(SetNextLevelCommandTest, ChecksTheLevelsGameModeScript) {
    const NextLevelCommandCase& c = GetParam();
    // Only "sample" in vd2740 gets an archive, so another level name or mod has no script to be
    // found.
    packLevel("vd2740", "sample", c.scripts);
    addLevels({"sample", "other"});
    // "other" is the last entry, so the rotation without wrapping gives nothing. If "sample" is
    // the next level below, it can only be the one chosen by the command.
    run("game.setCurrentLevel other GPM_CQ vd2740");
    // Started after the preparing lines, so that only the output of the checked line is compared.
    startCapture();
    EXPECT_EQ(ask(c.line), c.result);
    EXPECT_EQ(captured(), c.printed);
    if (c.result == "1") {
        EXPECT_EQ(s().getNextLevel(false).level, "sample");
        const std::string file = read(c_mapListFile);
        // The setCurrentLevel line closes the file, so the text from its last occurrence to the
        // end is that one line.
        EXPECT_EQ(file.substr(file.rfind("game.setCurrentLevel")),
                  "game.setCurrentLevel sample " + getGamePlayModeName(s().getNextLevel(false).gamePlayMode) +
                      " vd2740\n");
    } else {
        // A refusal leaves neither a pending level nor a file on disk.
        EXPECT_EQ(s().getPendingNextLevel().level, "");
        EXPECT_FALSE(exists(c_mapListFile));
    }
}

// The mode decides which script must be in the archive: tdm needs tdm.con, and ctf is refused
// where only conquest.con exists. An unknown mode is read as conquest and passes with that script.
// In the last case the message shows "sam ple" as "sample", yet the line is refused although a
// level of that name exists.
INSTANTIATE_TEST_SUITE_P(
    Levels, SetNextLevelCommandTest,
    ::testing::Values(
        NextLevelCommandCase{"Conquest", {"conquest.con"}, "game.setNextLevel sample cq vd2740", "1",
                             "next level is sample GPM_CQ vd2740\n"},
        NextLevelCommandCase{"TeamDeathmatchNeedsItsScript", {"tdm.con"}, "game.setNextLevel sample tdm vd2740", "1",
                             "next level is sample GPM_TDM vd2740\n"},
        NextLevelCommandCase{"UnknownModeMeansConquest", {"conquest.con"}, "game.setNextLevel sample foo vd2740",
                             "1", "next level is sample GPM_CQ vd2740\n"},
        NextLevelCommandCase{"ModeNotSupported", {"conquest.con"}, "game.setNextLevel sample ctf vd2740", "0",
                             "error: couldn't set the game mode for the level sample\n(in mod vd2740) to GPM_CTF.\n" +
                                 c_unsupportedTail},
        NextLevelCommandCase{"NoSuchLevel", {"conquest.con"}, "game.setNextLevel nowhere cq vd2740", "0",
                             "error: couldn't set the game mode for the level nowhere\n(in mod vd2740) to GPM_CQ.\n" +
                                 c_unsupportedTail},
        NextLevelCommandCase{"OtherMod", {"conquest.con"}, "game.setNextLevel sample cq xpack", "0",
                             "error: couldn't set the game mode for the level sample\n(in mod xpack) to GPM_CQ.\n" +
                                 c_unsupportedTail},
        NextLevelCommandCase{"NameWithABlank", {"conquest.con"}, "game.setNextLevel \"sam ple\" cq vd2740", "0",
                             "error: couldn't set the game mode for the level sample\n(in mod vd2740) to GPM_CQ.\n" +
                                 c_unsupportedTail}));

TEST_F(MapListTest, AcceptedNextLevelWinsUntilItIsCurrent) {
    // Only A is given an archive: game.setNextLevel checks for it, while adding levels and setting
    // the current one do not.
    packLevel("vd2740", "A", {"conquest.con"});
    addLevels({"A", "B", "C"});
    run("game.setCurrentLevel B GPM_CQ vd2740");
    EXPECT_EQ(ask("game.setNextLevel A cq vd2740"), "1");
    run("game.setCurrentLevel C GPM_CQ vd2740");
    EXPECT_EQ(s().getNextLevel(true).level, "A");
    // Once it is played the rotation goes on from it.
    run("game.setCurrentLevel A GPM_CQ vd2740");
    // Making the pending level current clears the choice, so the level after A comes from the list
    // again.
    EXPECT_EQ(s().getPendingNextLevel().level, "");
    EXPECT_EQ(s().getNextLevel(true).level, "B");
}

TEST_F(MapListTest, RestartServerMakesTheCurrentLevelNext) {
    // The restart passes through the same level check as a chosen next level, so B needs its
    // archive.
    packLevel("vd2740", "B", {"conquest.con"});
    addLevels({"A", "B", "C"});
    run("game.setCurrentLevel B GPM_CQ vd2740");
    run("game.restartServer");
    // The pending entry repeats the current one, mode and mod included; the rotation alone would
    // have given C.
    EXPECT_EQ(s().getPendingNextLevel(), (MapListEntry{"B", GPM_CQ, "vd2740"}));
    const std::string file = read(c_mapListFile);
    EXPECT_EQ(file.substr(file.rfind("game.setCurrentLevel")), "game.setCurrentLevel B GPM_CQ vd2740\n");
}

// ---- the level and server commands with a game ----

// The sample level plays conquest and team deathmatch; the game plays its second round of three.
class LevelCommandsTest : public MapListTest {
public:
    // Calls the base by hand, since a static set-up function hides the one it is named after.
    static void SetUpTestSuite() {
        MapListTest::SetUpTestSuite();
        registerSetupOperationCommandsOnce();
    }
    // The level list comes before the game, so the game finds "sample" as current level and
    // "other" behind it. Only "sample" has an archive.
    void SetUp() override {
        MapListTest::SetUp();
        packLevel("vd2740", "sample", {"conquest.con", "tdm.con"});
        addLevels({"sample", "other"});
        run("game.setCurrentLevel sample GPM_CQ vd2740");
        // adopt() takes over the reference that new created, so no extra release is needed.
        s().setGame(orn2::RefPtr<GameServer>::adopt(new GameServer()));
        game().setGameLevelPath("vd2740/levels/sample/");
        game().setRule<&GameRules::nrOfRounds>(3);
        // The cases tell the outcomes apart by this number: 1 means untouched, 2 that the round
        // was ended and 3 that a new one begins.
        game().setGameStatus(1);
    }
    // The game goes first, while the Setup that holds it is still complete.
    void TearDown() override {
        s().setGame(nullptr);
        MapListTest::TearDown();
    }
    using MapListTest::exists;
    using MapListTest::s;
    // Valid only while a game is set: it dereferences the pointer without a check.
    GameServer& game() { return *s().getGameServer(); }
    // The level the map list file names for the next process; empty while the file was not written.
    std::string fileCurrentLevel() {
        if (!exists(c_mapListFile)) return std::string();
        const std::string file = read(c_mapListFile);
        return file.substr(file.rfind("game.setCurrentLevel"));
    }
    // Nothing at all changed: no level change, no pending level, no file and the same list.
    void expectUnchanged() {
        EXPECT_FALSE(game().getRoundFlow().isRunNextLevel());
        EXPECT_EQ(game().getGameStatus(), 1);
        EXPECT_EQ(s().getPendingNextLevel().level, "");
        EXPECT_FALSE(exists(c_mapListFile));
        // The two levels added in SetUp().
        EXPECT_EQ(s().getMapList().size(), 2u);
    }
};

// One console line with its answer and a check of what it did.
struct LevelCommandCase {
    const char* name;
    const char* line;
    const char* answer;
    // Lambdas without captures convert to this pointer. They work on the fixture from outside,
    // which is why its helpers are public and exists and s are made public again.
    void (*effect)(LevelCommandsTest&);
};

void PrintTo(const LevelCommandCase& c, std::ostream* out) { *out << c.name; }

class LevelCommandLineTest : public LevelCommandsTest, public ::testing::WithParamInterface<LevelCommandCase> {};

TEST_P(LevelCommandLineTest, AnswersAndActs) {
    // The line has to run before the effect is examined; both use the same fixture object.
    EXPECT_EQ(ask(GetParam().line), GetParam().answer);
    GetParam().effect(*this);
}

using T = LevelCommandsTest;

// The admin lines answer with an empty text whether they act or are refused, so the effect is the
// only sign of a refusal. game.setNextLevel answers "0" instead. Ending the level sets the
// run-next-level flag, choosing a level writes the map list, and admin.changeMap does both.
INSTANTIATE_TEST_SUITE_P(
    Lines, LevelCommandLineTest,
    ::testing::Values(
        LevelCommandCase{"RunNextLevelEndsTheRound", "game.runNextLevel", "",
                         [](T& fixture) {
                             EXPECT_TRUE(fixture.game().getRoundFlow().isRunNextLevel());
                             EXPECT_EQ(fixture.game().getGameStatus(), 2);
                             // Ending the level does not use up a round: the three from the rule
                             // are still there.
                             EXPECT_EQ(fixture.game().getRoundFlow().getRoundsLeft(), 3);
                             EXPECT_FALSE(fixture.exists(c_mapListFile)) << "the rotation goes on as written at start";
                         }},
        LevelCommandCase{"RestartServerReplaysTheLevel", "game.restartServer", "",
                         [](T& fixture) {
                             EXPECT_TRUE(fixture.game().getRoundFlow().isRunNextLevel());
                             EXPECT_EQ(fixture.game().getGameStatus(), 2);
                             EXPECT_EQ(fixture.s().getPendingNextLevel(), (MapListEntry{"sample", GPM_CQ, "vd2740"}));
                             // The file names the level being played, where the rotation would
                             // have named "other".
                             EXPECT_EQ(fixture.fileCurrentLevel(), "game.setCurrentLevel sample GPM_CQ vd2740\n");
                         }},
        LevelCommandCase{"RestartMapKeepsTheRoundsLeft", "game.restartMap", "",
                         [](T& fixture) {
                             EXPECT_EQ(fixture.game().getRoundFlow().getRoundsLeft(), 3);
                             EXPECT_EQ(fixture.game().getGameStatus(), 3) << "a new round begins";
                             // A restarted map stays on its level, so no level change is asked
                             // for.
                             EXPECT_FALSE(fixture.game().getRoundFlow().isRunNextLevel());
                         }},
        LevelCommandCase{"ChangeMapChecksAndChanges", "admin.changeMap sample GPM_TDM vd2740", "",
                         [](T& fixture) {
                             // The game is told to move on, and the file already names the new
                             // mode for the process that follows.
                             EXPECT_TRUE(fixture.game().getRoundFlow().isRunNextLevel());
                             EXPECT_EQ(fixture.fileCurrentLevel(), "game.setCurrentLevel sample GPM_TDM vd2740\n");
                         }},
        LevelCommandCase{"ChangeMapToAModeTheLevelLacks", "admin.changeMap sample GPM_CTF vd2740", "",
                         [](T& fixture) { fixture.expectUnchanged(); }},
        LevelCommandCase{"AdminSetNextLevelOnlyChooses", "admin.setNextLevel sample tdm vd2740", "",
                         [](T& fixture) {
                             // The choice is recorded for later while the round goes on.
                             EXPECT_FALSE(fixture.game().getRoundFlow().isRunNextLevel());
                             EXPECT_EQ(fixture.s().getPendingNextLevel(), (MapListEntry{"sample", GPM_TDM, "vd2740"}));
                             EXPECT_EQ(fixture.fileCurrentLevel(), "game.setCurrentLevel sample GPM_TDM vd2740\n");
                         }},
        // Names that would lead the next process out of the mods' folders are refused whoever asks.
        LevelCommandCase{"ChangeMapModUpwards", "admin.changeMap sample GPM_CQ ..", "",
                         [](T& fixture) { fixture.expectUnchanged(); }},
        LevelCommandCase{"ChangeMapLevelUpwards", "admin.changeMap ../../sample GPM_CQ vd2740", "",
                         [](T& fixture) { fixture.expectUnchanged(); }},
        LevelCommandCase{"AdminSetNextLevelModPath", "admin.setNextLevel sample GPM_CQ vd2740/../vd2740", "",
                         [](T& fixture) { fixture.expectUnchanged(); }},
        LevelCommandCase{"SetNextLevelModUpwards", "game.setNextLevel sample GPM_CQ ../vd2740", "0",
                         [](T& fixture) { fixture.expectUnchanged(); }},
        LevelCommandCase{"SetNextLevelThroughAFolder", "game.setNextLevel sample/../sample GPM_CQ vd2740", "0",
                         [](T& fixture) { fixture.expectUnchanged(); }},
        LevelCommandCase{"SetNextLevelDottedLevel", "game.setNextLevel sample.okr GPM_CQ vd2740", "0",
                         [](T& fixture) { fixture.expectUnchanged(); }},
        LevelCommandCase{"AddLevelUpwards", "game.addLevel ../sample GPM_CQ vd2740", "",
                         [](T& fixture) { fixture.expectUnchanged(); }},
        LevelCommandCase{
            "StatisticsOfAnUnknownConnection", "game.getStatsGatheringEnabled 300", "0",
            [](T& fixture) { EXPECT_FALSE(fixture.game().getNetworkFigures().getStatsGatheringEnabled(300)); }},
        LevelCommandCase{
            "StatisticsWithoutANetworkServer", "game.setStatsGatheringEnabled 0 1", "",
            [](T& fixture) { EXPECT_FALSE(fixture.game().getNetworkFigures().getStatsGatheringEnabled(0)); }},
        LevelCommandCase{"LevelPathOfTheGame", "game.getGameLevelPath", "vd2740/levels/sample/",
                         [](T& fixture) { EXPECT_EQ(fixture.game().getGameLevelPath(), "vd2740/levels/sample/"); }},
        LevelCommandCase{"AiLevelSet", "game.isAiLevel 1", "",
                         [](T& fixture) { EXPECT_TRUE(fixture.game().isAiLevel()); }},
        LevelCommandCase{"RentAServerUrlIsKept", "game.setRentAServerUrl http://rent.example/", "",
                         [](T& fixture) { EXPECT_EQ(fixture.s().getRentAServerUrl(), "http://rent.example/"); }},
        LevelCommandCase{"CampaignScoresAreKept", "game.setCampaignScores -12", "",
                         [](T& fixture) { EXPECT_EQ(fixture.s().getCampaignScores(), -12); }},
        LevelCommandCase{"CampaignDifficultyIsKept", "game.setCampaignDifficulty 0.75", "",
                         [](T& fixture) { EXPECT_FLOAT_EQ(fixture.s().getCampaignDifficulty(), 0.75f); }},
        LevelCommandCase{"MissionNumberIsKept", "game.setMissionNr 4", "",
                         [](T& fixture) { EXPECT_EQ(fixture.s().getMissionNr(), 4u); }}));

TEST_F(LevelCommandsTest, RefusedNamesAreAnsweredWithTheLevelCheckText) {
    startCapture();
    // The answer goes to the console and not into the result, and it repeats the name as it was
    // typed, "../sample".
    run("admin.changeMap ../sample GPM_CQ vd2740");
    EXPECT_EQ(captured(), "error: couldn't set the game mode for the level ../sample\n(in mod vd2740) to GPM_CQ.\n" +
                              c_unsupportedTail);
}

TEST_F(LevelCommandsTest, GameLevelPathIsTheOneTheGameWasGiven) {
    // Sets the path held by Setup. The game server keeps the path it was given in SetUp(), and
    // game.getGameLevelPath reads that one.
    run("game.gameLevelPath vd2740/levels/other/");
    EXPECT_EQ(ask("game.getGameLevelPath"), "vd2740/levels/sample/");
    EXPECT_EQ(ask("game.isAiLevel"), "0");
    game().setAiLevel(true);
    EXPECT_EQ(ask("game.isAiLevel"), "1");
}

TEST_F(LevelCommandsTest, PrecacheScriptListsTheReplicatedTemplates) {
    // The script is written into the level's folder, so the folder has to exist on disk; the
    // archive does not provide it.
    fs::create_directories(m_dir.path() / "vd2740/levels/sample");
    EXPECT_EQ(ask("game.writePrecache"), "1");
    EXPECT_EQ(read("vd2740/levels/sample/precache.con"),
              "Rem\nRem PreCache Objects\nRem\n\nObject.active __VD_NONE__\nObject.active __VD_NONE__\n");
    // A level folder that cannot hold the file.
    game().setGameLevelPath("vd2740/levels/blocked/");
    // A plain file takes the folder's name, so precache.con cannot be created below it and the
    // answer turns to "0".
    write("vd2740/levels/blocked", "a file, not a folder\n");
    EXPECT_EQ(ask("game.writePrecache"), "0");
}

TEST_F(LevelCommandsTest, WithoutAGameTheLevelChangeWaitsAndTheGameCommandsAreUnknown) {
    // Without a game the commands split in two: those of Setup still answer, while those bound to
    // the game server become unknown.
    s().setGame(nullptr);
    EXPECT_EQ(ask("game.runNextLevel"), "");
    // The level check alone: the map list names the level for the next process.
    EXPECT_EQ(ask("game.restartServer"), "");
    EXPECT_EQ(fileCurrentLevel(), "game.setCurrentLevel sample GPM_CQ vd2740\n");
    for (const char* line : {"game.restartMap", "game.isAiLevel", "admin.changeMap a b c"})
        EXPECT_EQ(ask(line), "Unknown object or method!") << line;
}

// ---- writing the map list ----

TEST_F(MapListTest, NullCurrentWritesTheNextWrapping) {
    addLevels({"A", "B"});
    run("game.setCurrentLevel B GPM_CQ vd2740");
    // Null stands for the wrapped next level: B is the last entry, so the file names A.
    s().writeMapList(nullptr);
    EXPECT_EQ(read(c_mapListFile),
              "game.addLevel A GPM_CQ vd2740\ngame.addLevel B GPM_CQ vd2740\ngame.setCurrentLevel A GPM_CQ vd2740\n");
    // Only the owner may read or write the file.
    EXPECT_EQ(mode(c_mapListFile), 0600u);
}

TEST_F(MapListTest, EmptyNextEntryWritesTheCurrentOne) {
    run("game.setCurrentLevel only GPM_TDM vd2740");
    // The list is empty, so the next level is an empty entry, and the writer falls back to the
    // current level instead of naming nothing.
    s().writeMapList(&s().getNextLevel(true));
    EXPECT_EQ(read(c_mapListFile), "game.setCurrentLevel only GPM_TDM vd2740\n");
}

TEST_F(MapListTest, NothingToNameLeavesTheFileAlone) {
    write(c_mapListFile, "rem as it was\n");
    // With no entries and no current level there is nothing to write, and an existing file must
    // not be emptied.
    s().writeMapList(nullptr);
    EXPECT_EQ(read(c_mapListFile), "rem as it was\n");
}

TEST_F(MapListTest, UnwritableMapListIsReported) {
    addLevels({"A"});
    // A folder in the file's place: neither the temporary nor the rename can replace it.
    fs::create_directories(m_dir.path() / c_mapListFile / "x");
    startCapture();
    // The failure appears only as a console message; the call returns nothing that could be
    // checked.
    s().writeMapList(nullptr);
    EXPECT_EQ(captured(), "error: couldn't open maplist.con for writing\n");
}

// ---- the game start ----

struct StartCase {
    // The map list before the start and the exact text expected after it.
    const char* name;
    std::string mapList;
    std::string rewritten;
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class GameStartMapListTest : public MapListTest, public ::testing::WithParamInterface<StartCase> {};

const std::string c_threeLevels =
    "game.addLevel A GPM_CQ vd2740\ngame.addLevel B GPM_CQ vd2740\ngame.addLevel C GPM_CQ vd2740\n";

TEST_P(GameStartMapListTest, RewritesTheMapListNamingTheNextLevel) {
    // Has to lie on disk before startGame(), which reads the list and then writes it again.
    write(c_mapListFile, GetParam().mapList);
    EXPECT_TRUE(s().startGame());
    EXPECT_EQ(read(c_mapListFile), GetParam().rewritten);
}

// The start plays the level the file names and moves the file on by one: B becomes C, and C wraps
// to A. A single level without a list stays, but its mode is written out in full, so tdm becomes
// GPM_TDM.
INSTANTIATE_TEST_SUITE_P(
    Start, GameStartMapListTest,
    ::testing::Values(
        StartCase{"Middle", c_threeLevels + "game.setCurrentLevel B GPM_CQ vd2740\n",
                  c_threeLevels + "game.setCurrentLevel C GPM_CQ vd2740\n"},
        StartCase{"LastWraps", c_threeLevels + "game.setCurrentLevel C GPM_CQ vd2740\n",
                  c_threeLevels + "game.setCurrentLevel A GPM_CQ vd2740\n"},
        StartCase{"OnlyCurrentKeepsIt", "game.setCurrentLevel solo tdm vd2740\n",
                  "game.setCurrentLevel solo GPM_TDM vd2740\n"}));

TEST_F(MapListTest, GameStartRunsTheScriptsInOrderAndKeepsTheCurrentLevel) {
    write(c_mapListFile, c_threeLevels + "game.setCurrentLevel B GPM_CQ vd2740\n");
    write(c_serverSettingsFile, "game.serverName My_Server\ngame.serverMaxPlayers 20\n");
    EXPECT_TRUE(s().startGame());
    const std::vector<std::string> expected = {"mods/VD2740/Settings/Default.con", "mods/VD2740/Settings/Profile.con",
                                               "mods/VD2740/Settings/ServerSettings.con",
                                               "mods/VD2740/Settings/maplist.con", "Vd2740/Game/Init.con"};
    // Server settings run before the map list, and the game's own init script comes last. The
    // requested names are in mixed case, while the files lie in lower case and are still found.
    EXPECT_EQ(m_runner.requested, expected);
    // An underscore in the script's value stands for a blank in the name.
    EXPECT_EQ(s().getServerSettings().serverName, "My Server");
    EXPECT_EQ(s().getServerSettings().maxPlayers, 20);
    // In memory B stays the level to play; only the file on disk moves on to the next one.
    EXPECT_EQ(s().getCurrentLevel().level, "B");
    EXPECT_EQ(s().getGameLevelPath(), "vd2740/levels/B/");
    EXPECT_EQ(s().getEventLogWriter(), nullptr);
}

// A game that exists already; the start must not touch anything.
TEST_F(MapListTest, SecondStartWhileAGameRunsReadsNoSettings) {
    // Set by hand, so startGame() finds a game already there. It still answers true, but must
    // leave settings and list alone.
    s().setGame(orn2::RefPtr<GameServer>::adopt(new GameServer()));
    write(c_mapListFile, c_threeLevels + "game.setCurrentLevel B GPM_CQ vd2740\n");
    EXPECT_TRUE(s().startGame());
    // Dropped before the tear-down, which expects no game here.
    s().setGame(nullptr);
    for (const std::string& name : m_runner.requested) EXPECT_EQ(name.find("ServerSettings"), std::string::npos);
    EXPECT_TRUE(s().getMapList().empty());
    // The file still names B; a real start would have moved it on to C.
    EXPECT_EQ(read(c_mapListFile), c_threeLevels + "game.setCurrentLevel B GPM_CQ vd2740\n");
}

// ---- the event log file ----

struct EventLogCase {
    const char* name;
    // Options go through the command line parser and settings through the console; either may be
    // empty.
    std::string options;
    std::string settings;
    std::string expected;
    // The how-manieth log of the same minute.
    int32_t sequence = 1;
};

void PrintTo(const EventLogCase& c, std::ostream* out) { *out << c.name; }

class EventLogNameTest : public MapListTest, public ::testing::WithParamInterface<EventLogCase> {};

TEST_P(EventLogNameTest, BuildsTheNameFromFolderPortAndTime) {
    if (!GetParam().options.empty()) {
        ASSERT_TRUE(s().applyCommandLineOptions(GetParam().options));
    }
    // Runs before the case's own settings, so that a case can override the port, as the one with
    // 15000 does.
    run("game.serverPort 14567");
    if (!GetParam().settings.empty()) run(GetParam().settings);
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so the fields mean 31 January 2024, 23:59, and
    // give 20240131_2359.
    t.tm_year = 2024 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    EXPECT_EQ(s().buildEventLogName(t, GetParam().sequence), GetParam().expected);
}

// The first log of a minute has no number; the second and third get _2 and _3 before the
// extension. Compression changes the extension from .xml to .zxml, and an overlay path takes the
// place of the mod's folder.
INSTANTIATE_TEST_SUITE_P(
    Names, EventLogNameTest,
    ::testing::Values(EventLogCase{"Default", "", "", "mods/VD2740/Logs/ev_14567-20240131_2359.xml"},
                      EventLogCase{"Compressed", "", "game.serverEventLogCompression 1",
                                   "mods/VD2740/Logs/ev_14567-20240131_2359.zxml"},
                      EventLogCase{"Overlay", "+overlayPath /srv/overlay", "",
                                   "/srv/overlay/Logs/ev_14567-20240131_2359.xml"},
                      EventLogCase{"OtherPort", "", "game.serverPort 15000",
                                   "mods/VD2740/Logs/ev_15000-20240131_2359.xml"},
                      EventLogCase{"SecondOfTheMinute", "", "", "mods/VD2740/Logs/ev_14567-20240131_2359_2.xml", 2},
                      EventLogCase{"ThirdCompressed", "", "game.serverEventLogCompression 1",
                                   "mods/VD2740/Logs/ev_14567-20240131_2359_3.zxml", 3}));

struct EventLogStartCase {
    const char* name;
    std::string settings;
    const char* extension;  // null: no event log
};

void PrintTo(const EventLogStartCase& c, std::ostream* out) { *out << c.name; }

class EventLogStartTest : public MapListTest, public ::testing::WithParamInterface<EventLogStartCase> {};

TEST_P(EventLogStartTest, OpensTheFileWhenLoggingIsOn) {
    write(c_serverSettingsFile, GetParam().settings);
    EXPECT_TRUE(s().startGame());
    std::vector<std::string> logs;
    // Without logging the folder may not exist, and iterating over a missing folder would throw.
    if (fs::exists(m_dir.path() / "mods/vd2740/logs")) {
        for (const auto& entry : fs::directory_iterator(m_dir.path() / "mods/vd2740/logs")) {
            // Only names beginning with ev_ count, so other files in the folder do not disturb the
            // result.
            if (entry.path().filename().string().rfind("ev_", 0) == 0) logs.push_back(entry.path().filename());
        }
    }
    if (!GetParam().extension) {
        EXPECT_TRUE(logs.empty());
        EXPECT_EQ(s().getEventLogWriter(), nullptr);
        return;
    }
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].rfind("ev_14567-", 0), 0u) << logs[0];
    // The time of the start is not known here, so the length is compared instead of the text: 22
    // characters plus 4 for ".xml" make 26. A sequence number would make the name longer and fail.
    EXPECT_EQ(logs[0].size(), std::string("ev_14567-YYYYmmdd_HHMM").size() + std::strlen(GetParam().extension));
    EXPECT_EQ(logs[0].substr(logs[0].size() - std::strlen(GetParam().extension)), GetParam().extension);
    ASSERT_NE(s().getEventLogWriter(), nullptr);
    // Closing also drops the writer, so the pointer is null afterwards.
    s().closeEventLog();
    EXPECT_EQ(s().getEventLogWriter(), nullptr);
    s().closeEventLog();  // closed already: nothing to do
}

// Compression matters only together with logging; the null extension marks the case in which no
// file may appear.
INSTANTIATE_TEST_SUITE_P(
    Start, EventLogStartTest,
    ::testing::Values(EventLogStartCase{"Off", "game.serverEventLogging 0\n", nullptr},
                      EventLogStartCase{"Plain", "game.serverEventLogging 1\n", ".xml"},
                      EventLogStartCase{"Compressed", "game.serverEventLogging 1\ngame.serverEventLogCompression 1\n",
                                        ".zxml"}));

TEST_F(MapListTest, EventLogThatCannotBeOpenedIsDropped) {
    write(c_serverSettingsFile, "game.serverEventLogging 1\n");
    // A file where the log folder should be.
    write("mods/vd2740/logs", "not a folder\n");
    // A log that cannot be opened does not stop the game from starting; it runs on without a
    // writer.
    EXPECT_TRUE(s().startGame());
    EXPECT_EQ(s().getEventLogWriter(), nullptr);
}

}  // namespace
}  // namespace maplisttest
}  // namespace kesk::vd::testing
