#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/NetTestClient.h"
#include "support/ServerProcess.h"

namespace geometrytemplatetest {
namespace {

using namespace std::chrono_literals;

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

// Once the level is loaded, the server's autoexec script makes a soldiers' hit-test template and saves every
// template: it cannot write itself as script, so the file says so under its three comment lines. The crates' mesh
// template, made from the object template's name, follows with its comment lines and no script of its own.
TEST(GeometryTemplateTest, TheSkeletonCollisionMeshTemplateIsMadeAndSavedAsItsCommentLines) {
    vdtest::Installation install;
    const std::string settings = "mods/vd2740/settings/serversettings.con";
    install.write(settings, install.read(settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                std::to_string(vdtest::freeLoopbackUdpPort()) + "\ngame.serverInternet 0\n");
    install.write("mods/vd2740/settings/serverautoexec.con",
                  "GeometryTemplate.create SkeletonCollisionMesh body\n"
                  "GeometryTemplate.saveAll skeletons.con\n"
                  "quit\n");
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 30s);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    ASSERT_TRUE(std::filesystem::exists(install.root() / "skeletons.con")) << r.out << r.err;
    // The level's templates are saved after it, in name order.
    const std::string saved = install.read("skeletons.con");
    EXPECT_EQ(saved.find("rem\nrem *** body ***\nrem\nrem Geometry template doesn't support saving to console!\n"
                         "rem\nrem *** StandardMesh:crate ***\nrem\nrem\nrem *** Terrain ***\n"),
              0u)
        << saved;
}

}  // namespace
}  // namespace geometrytemplatetest
