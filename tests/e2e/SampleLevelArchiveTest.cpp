#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/ServerProcess.h"

namespace samplelevelarchivetest {
namespace {

// The sample level's game-mode scripts reach the server only through the archive the build packs, so the map
// list accepts a next level exactly for the modes that archive holds.
struct NextLevelCase {
    const char* nextMode;
    const char* currentAtNextStart;
};

class SampleLevelArchiveTest : public ::testing::TestWithParam<NextLevelCase> {};

TEST_P(SampleLevelArchiveTest, NextLevelNeedsItsModeScriptInTheArchive) {
    const NextLevelCase& c = GetParam();
    vdtest::Installation install;
    const std::string settings = "mods/vd2740/settings/serversettings.con";
    install.write(settings, install.read(settings) + "\nquit\n");
    install.write("mods/vd2740/settings/maplist.con",
                  std::string("game.addLevel sample GPM_CQ vd2740\n"
                              "game.addLevel other GPM_CQ vd2740\n"
                              "game.setCurrentLevel sample GPM_CQ vd2740\n"
                              "game.setNextLevel sample ") +
                      c.nextMode + " vd2740\n");
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, std::chrono::seconds(30));
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const std::string mapList = install.read("mods/vd2740/settings/maplist.con");
    EXPECT_NE(mapList.find(std::string("game.setCurrentLevel ") + c.currentAtNextStart + " vd2740\n"), std::string::npos)
        << mapList;
}

INSTANTIATE_TEST_SUITE_P(Modes, SampleLevelArchiveTest,
                         ::testing::Values(NextLevelCase{"GPM_TDM", "sample GPM_TDM"},
                                           // no ctf script in the archive: the rotation goes on to the next entry
                                           NextLevelCase{"GPM_CTF", "other GPM_CQ"}),
                         [](const ::testing::TestParamInfo<NextLevelCase>& item) {
                             return std::string(item.param.nextMode);
                         });

}  // namespace
}  // namespace samplelevelarchivetest
