/*
 * Checks the table of content checksums, which is filled from text lines or from a
 * contentcrc32.con file per mod path and asked by map id, level name and game mode. Values for the
 * same key pile up in the order they were added, over several texts and several files, and a key
 * without values gives an empty list. The first two tests feed text straight to a table; the
 * others go through the set-up's own table and watch what it logs.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "Engine/Core/LogMessage.h"
#include "SetupFilesFixture.h"
#include "support/LogCapture.h"
#include "VDMainNewRend/ContentCrcTable.h"

namespace kesk::vd::testing {
namespace contentcrctabletest {
namespace {

using ContentCrcTableTest = SetupFilesTest;
using Crcs = std::list<unsigned>;

TEST(ContentCrcLines, OnlyFiveWordAddLinesCount) {
    struct Case {
        const char* text;
        Crcs expected;
    };
    // A line counts with exactly five words, where a run of blanks separates like a single one,
    // but one blank after the number is enough to refuse the line. The command is compared by its
    // beginning and in any case, so addContentCrc32Extra passes and addContentCrc does not. A
    // number that cannot be read is stored as 0 instead of dropping the line.
    const Case cases[] = {
        {"game.addContentCrc32 12 Berlin GPM_CQ 777", {777}},
        {"GAME.ADDCONTENTCRC32 12 Berlin GPM_CQ 777", {777}},
        {"game.addContentCrc32   12  Berlin    GPM_CQ 777", {777}},
        {"game.addContentCrc32 12 Berlin GPM_CQ 777\r", {777}},
        {"game.addContentCrc32 12 Berlin GPM_CQ 4294967295", {4294967295u}},
        {"game.addContentCrc32 12 Berlin GPM_CQ abc", {0}},
        {"game.addContentCrc32Extra 12 Berlin GPM_CQ 5", {5}},
        {"game.addContentCrc32 12 Berlin GPM_CQ", {}},
        {"game.addContentCrc32 12 Berlin GPM_CQ 777 1", {}},
        {"game.addContentCrc32 12 Berlin GPM_CQ 777 ", {}},
        {"game.addContentCrc 12 Berlin GPM_CQ 777", {}},
        {"rem.addContentCrc32 12 Berlin GPM_CQ 777", {}},
        {" game.addContentCrc32 12 Berlin GPM_CQ 777", {777}},
    };
    for (const Case& c : cases) {
        // A new table per case, because values for the same key would otherwise add up from one
        // line to the next.
        ContentCrcTable table;
        table.addLines(c.text);
        EXPECT_EQ(table.find("12", "Berlin", GPM_CQ), c.expected) << '"' << c.text << '"';
    }
}

TEST(ContentCrcLines, SameKeyInAnyCaseCollectsValuesInOrder) {
    ContentCrcTable s;
    s.addLines(
        "game.addContentCrc32 12 Berlin GPM_CQ 1\n"
        "game.addContentCrc32 12 berlin gpm_cq 2\n"
        "game.addContentCrc32 12 Berlin GPM_CTF 3\n"
        "game.addContentCrc32 13 Berlin GPM_CQ 4\n");
    // A second call adds to what is there, so 5 follows 1 and 2. The text has no line end, and its
    // last line still counts.
    s.addLines("game.addContentCrc32 12 BERLIN GPM_CQ 5");
    EXPECT_EQ(s.find("12", "Berlin", GPM_CQ), (Crcs{1, 2, 5}));
    EXPECT_EQ(s.find("12", "Berlin", GPM_CTF), (Crcs{3}));
    EXPECT_EQ(s.find("13", "berlin", GPM_CQ), (Crcs{4}));
    EXPECT_TRUE(s.find("12", "Berlin", GPM_TDM).empty());
    EXPECT_TRUE(s.find("14", "Berlin", GPM_CQ).empty());
    // The key keeps the letters as they were passed, so the match in any case seen above does not
    // come from this function.
    EXPECT_EQ(makeContentCrcKey("12", "Berlin", "GPM_CQ"), "12_Berlin_GPM_CQ");
}

TEST_F(ContentCrcTableTest, ReadsEveryModPathAndLogsTheMissingOnes) {
    // The middle line is skipped without ending the read, and the last one counts without a line
    // end, so this file gives 10 and 11.
    write("mods/a/contentcrc32.con",
          "game.addContentCrc32 12 Berlin GPM_CQ 10\nnot a line\ngame.addContentCrc32 12 Berlin GPM_CQ 11");
    write("mods/c/contentcrc32.con", "game.addContentCrc32 12 Berlin GPM_CQ 30\n");
    vdtest::LogCapture log{orn2::c_DTLog};
    // The order of the calls is the order of the values: 10 and 11 from the first path, then 30
    // from the third. The missing file between them only leaves a log entry.
    for (const char* path : {"mods/a/", "mods/b/", "mods/c/"}) s().getContentCrcs().loadFile(path);
    EXPECT_EQ(s().getContentCrcs().find("12", "Berlin", GPM_CQ), (Crcs{10, 11, 30}));
    EXPECT_EQ(log.texts(), std::vector<std::string>{"No contentCrc32.con file for mod mods/b/"});
}

TEST_F(ContentCrcTableTest, NoFileAnywhereLeavesTheTableEmpty) {
    vdtest::LogCapture log{orn2::c_DTLog};
    s().loadContentCrcs();
    // The log is still empty at this point, so the two texts counted below come from the two
    // loadFile calls alone.
    EXPECT_TRUE(log.texts().empty());
    for (const char* path : {"mods/a/", "mods/b/"}) s().getContentCrcs().loadFile(path);
    EXPECT_EQ(log.texts().size(), 2u);
    EXPECT_TRUE(s().getContentCrcs().find("12", "Berlin", GPM_CQ).empty());
}

}  // namespace
}  // namespace contentcrctabletest
}  // namespace kesk::vd::testing
