/*
 * Exercises MapList directly, without a Setup: the text it builds for the map list file, and the
 * entries it refuses. The refusals are checked through the state left behind as well as the return
 * value, since addLevel() reports nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "VDMainNewRend/MapList.h"

namespace kesk::vd::testing {
namespace maplistparttest {
namespace {

// Shortens the cases, where only the level name matters.
MapListEntry cq(const std::string& level) { return MapListEntry{level, GPM_CQ, "vd2740"}; }

struct TextCase {
    const char* name;
    std::vector<std::string> levels;
    std::string current;
    std::string expected;
};

class MapListTextTest : public ::testing::TestWithParam<TextCase> {};

// The list on its own, without a set-up: the file names the level after the current one.
TEST_P(MapListTextTest, NamesTheListAndTheNextLevel) {
    MapList list;
    for (const std::string& level : GetParam().levels) list.addLevel(cq(level));
    // An empty name means that no current level is set, which is how the empty text is reached.
    if (!GetParam().current.empty()) {
        EXPECT_TRUE(list.setCurrentLevel(cq(GetParam().current)));
    }
    // Null lets the list choose the level to name: the entry after the current one, wrapping at
    // the end.
    EXPECT_EQ(list.buildText(nullptr), GetParam().expected);
}

// With A and B listed and B current, the last line names A. With an empty list the current level C
// names itself, and with neither there is no text at all.
INSTANTIATE_TEST_SUITE_P(
    Files, MapListTextTest,
    ::testing::Values(
        TextCase{"Middle", {"A", "B"}, "A",
                 "game.addLevel A GPM_CQ vd2740\ngame.addLevel B GPM_CQ vd2740\ngame.setCurrentLevel B GPM_CQ vd2740\n"},
        TextCase{"LastWraps", {"A", "B"}, "B",
                 "game.addLevel A GPM_CQ vd2740\ngame.addLevel B GPM_CQ vd2740\ngame.setCurrentLevel A GPM_CQ vd2740\n"},
        TextCase{"OnlyCurrent", {}, "C", "game.setCurrentLevel C GPM_CQ vd2740\n"},
        TextCase{"NothingToName", {}, "", ""}),
    [](const auto& item) { return std::string(item.param.name); });

TEST(MapListPartTest, RefusesEntriesTheFileCannotHold) {
    MapList list;
    list.addLevel(MapListEntry{"two words", GPM_CQ, "vd2740"});
    list.addLevel(MapListEntry{"A", GPM_CQ, "../up"});
    list.addLevel(cq("B"));
    ASSERT_EQ(list.getEntries().size(), 1u);
    EXPECT_EQ(list.getEntries().front().level, "B");
    // A refused entry does not leave its mod behind: "../up" is absent and only "vd2740" of B
    // counts.
    EXPECT_EQ(list.getActiveMods().size(), 1u);

    EXPECT_FALSE(list.setCurrentLevel(MapListEntry{"x\ny", GPM_CQ, "vd2740"}));
    EXPECT_TRUE(list.getCurrentLevel().level.empty());
    // The unchecked setter stores a name that setCurrentLevel() would refuse, so its caller
    // answers for the name.
    list.setCurrentLevelUnchecked(MapListEntry{"x y", GPM_CQ, "vd2740"});
    EXPECT_EQ(list.getCurrentLevel().level, "x y");
}

TEST(MapListPartTest, RefusedNextLevelWritesNothing) {
    MapList list;
    list.addLevel(cq("A"));
    // The mod name is refused, and the path could not be written in any case; no pending level may
    // remain.
    EXPECT_FALSE(list.setNextLevel(MapListEntry{"A", GPM_CQ, "a/b"}, "/nonexistent/maplist.con"));
    EXPECT_TRUE(list.getPendingNextLevel().level.empty());
}

TEST(MapListPartTest, ANextLevelWithoutAModeIsRefusedWithoutAFatalReport) {
    // Collects error reports only. An undefined mode has to come back as a plain false, without a
    // report of that kind.
    vdtest::LogCapture fatal({orn2::c_DTError});
    MapList list;
    list.addLevel(cq("A"));
    EXPECT_FALSE(list.setNextLevel(MapListEntry{"A", GPM_UNDEFINED, "a/b"}, "/nonexistent/maplist.con"));
    EXPECT_TRUE(fatal.empty());
}

}  // namespace
}  // namespace maplistparttest
}  // namespace kesk::vd::testing
