#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/ServerProcess.h"

namespace geometrytemplatetest {
namespace {

// A settings script saves the geometry templates while there are none, then names a template type that does not
// exist outside any folder's script: the file comes out empty, the save answers "1", and the server carries on to
// the normal end instead of stopping on an error report.
TEST(GeometryTemplateTest, SaveAllWithoutTemplatesAndAnUnknownTypeOutsideAFolder) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                  "GeometryTemplate.saveAll geometry.con -> v_saved\n"
                  "console.workingPath \"\"\n"
                  "GeometryTemplate.create NoSuchType x\n"
                  "game.serverName v_saved\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    // An error report would end the server before the map list saves the settings.
    EXPECT_NE(r.saved.find("game.serverName \"1\"\n"), std::string::npos)
        << r.saved;
    ASSERT_TRUE(std::filesystem::exists(install.root() / "geometry.con"));
    EXPECT_EQ(install.read("geometry.con"), "");
}

}  // namespace
}  // namespace geometrytemplatetest
