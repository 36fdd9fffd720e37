#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/ServerProcess.h"

namespace terraintemplatetest {
namespace {

const std::string c_settings = "mods/vd2740/settings/";

// The sample level's script, read from the level archive the build packs, sets up the terrain template through
// the terrain module's commands; the saved templates show every property it set.
TEST(TerrainTemplateTest, SampleLevelScriptSetsUpTheTerrainTemplate) {
    vdtest::Installation install;
    install.write(c_settings + "serversettings.con",
                  install.read(c_settings + "serversettings.con") +
                      // the level's path is taken from the archive's root, not from the settings folder
                      "\nconsole.workingPath \"\"\n"
                      "run vd2740/levels/sample/init.con\n"
                      "GeometryTemplate.saveAll geometry.con\n"
                      "quit\n");
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, std::chrono::seconds(30));
    ASSERT_TRUE(r.finished) << r.out << r.err;
    ASSERT_TRUE(std::filesystem::exists(install.root() / "geometry.con")) << r.out << r.err;
    const std::string saved = install.read("geometry.con");
    for (const char* line : {"GeometryTemplate.create PatchTerrain Terrain\n", "GeometryTemplate.file heightmap\n",
                             "GeometryTemplate.worldSize 1024\n", "GeometryTemplate.yScale 0.6\n",
                             "GeometryTemplate.waterLevel 20\n", "GeometryTemplate.seaFloorLevel 5\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << "\n" << saved;
}

}  // namespace
}  // namespace terraintemplatetest
