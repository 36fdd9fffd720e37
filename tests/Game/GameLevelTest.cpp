#include "Game/GameLevel.h"

#include <gtest/gtest.h>

#include <list>
#include <set>
#include <string>

namespace {

using kesk::orn2::io::FileInfo;

FileInfo file(const std::string& path, uint32_t size = 10) {
    FileInfo info;
    info.path = path;
    info.size = size;
    return info;
}

struct SelectionCase {
    const char* name;
    std::list<FileInfo> listing;
    bool aiLevel;
    std::set<std::string> expected;
};

class ObjectScriptSelectionTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(ObjectScriptSelectionTest, PicksTheScriptsOfTheLevel) {
    const SelectionCase& c = GetParam();
    EXPECT_EQ(kesk::vd::selectObjectScripts("lvl/objects/", c.listing, c.aiLevel), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Listings, ObjectScriptSelectionTest,
    ::testing::Values(
        // Byte order of the lower-cased names: "B" sorts after "a" only once lower-cased.
        SelectionCase{"LowerCasedByteOrder",
                      {file("Zeta.con"), file("B/one.con"), file("a/Two.CON.con")},
                      false,
                      {"lvl/objects/a/two.con.con", "lvl/objects/b/one.con", "lvl/objects/zeta.con"}},
        SelectionCase{"EmptyAndForeignFilesSkipped",
                      {file("empty.con", 0), file("mesh.sm"), file("readme.txt"), file("kept.con")},
                      false,
                      {"lvl/objects/kept.con"}},
        SelectionCase{"AiFoldersSkippedOnPlainLevel",
                      {file("AI/top.con"), file("tanks/ai/deep.con"), file("tanks\\Ai\\back.con"),
                       file("tanks/aim.con"), file("tanks/main.con")},
                      false,
                      {"lvl/objects/tanks/aim.con", "lvl/objects/tanks/main.con"}},
        SelectionCase{"AiFoldersRunOnAiLevel",
                      {file("tanks/main.con"), file("AI/top.con"), file("tanks/ai/deep.con")},
                      true,
                      {"lvl/objects/ai/top.con", "lvl/objects/tanks/ai/deep.con", "lvl/objects/tanks/main.con"}},
        SelectionCase{"SameScriptTwiceRunsOnce",
                      {file("Crate.con"), file("crate.con")},
                      false,
                      {"lvl/objects/crate.con"}}),
    [](const ::testing::TestParamInfo<SelectionCase>& param) { return param.param.name; });

}  // namespace
