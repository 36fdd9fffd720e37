#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "support/HostedServerTest.h"
#include "support/StagedLevel.h"

// The geometry base module in the running server: the sample level's tree, the template script a level's tree,
// mesh and simple geometry templates save as, and what the remote console may reach of the geometry commands.
namespace treesandgeometrytest {
namespace {

using namespace std::chrono_literals;

#ifdef VD_OKRPACK
// A level defines one template of each kind the base module saves, through their commands; the start-up script
// saves them all. Each block comes in name order: a tree template writes only its create line, a mesh template
// nothing, a simple geometry template its five lines.
TEST(TreesAndGeometryTest, SaveAllWritesTheLevelsTreeMeshAndSimpleTemplates) {
    vdtest::Installation install;
    vdtest::hostOnLoopback(install);
    install.write("stage/init.con",
                  "GeometryTemplate.create TreeMesh birch\n"
                  "GeometryTemplate.file tree\n"
                  "GeometryTemplate.color 1/0.5/0.25\n"
                  "GeometryTemplate.swayPeriodSeconds 0.5\n"
                  "GeometryTemplate.create StandardMesh hull\n"
                  "GeometryTemplate.file crate\n"
                  "GeometryTemplate.setLodRange 0 10 1 20 2 30\n"
                  "GeometryTemplate.create SimpleGeom Marker\n"
                  "GeometryTemplate.type box\n"
                  "GeometryTemplate.color 1/0/0.5\n"
                  "GeometryTemplate.scale 2/2/4\n"
                  "GeometryTemplate.tesselation 8/8\n");
    ASSERT_TRUE(vdtest::hostStagedLevel(install, "templates"));
    install.write("mods/vd2740/settings/serverautoexec.con", "GeometryTemplate.saveAll geometry.con\nquit\n");
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 30s);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_EQ(install.read("geometry.con"),
              "rem\nrem *** birch ***\nrem\nGeometryTemplate.create TreeMesh birch\n"
              "rem\nrem *** hull ***\nrem\n"
              "rem\nrem *** Marker ***\nrem\nGeometryTemplate.create SimpleGeom Marker\nGeometryTemplate.type Box\n"
              "GeometryTemplate.shader \nGeometryTemplate.color 1/0/0.5\nGeometryTemplate.scale 2/2/4\n");
}
#endif

class SampleTreeTest : public vdtest::HostedServerTest {};

// The sample level's tree template reads the tree file the build packed into the level: an object made from it
// after the level loaded has a tree's geometry, whose scale the start-up script reads, each axis a little below 1.
// Over the remote console the tree renderer's options are never found, the renderer's two settings answer an end
// user, and the template commands are refused.
TEST_F(SampleTreeTest, TheSampleTreeLoadsAndTheRemoteConsoleReachesOnlyTheRendererSettings) {
    install.write(c_autoexec,
                  "Object.create tree\nObject.absolutePosition 560/20/560\n"
                  "Object.geometry.scale -> v_scale\ngame.serverName v_scale\ngame.saveServerSettings\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    EXPECT_EQ(ask("treeRenderer.enable"), "Unknown object or method!") << server.err();
    EXPECT_EQ(ask("treeRenderer.enable 1"), "Unknown object or method!");
    EXPECT_EQ(ask("Renderer.simplifyMeshes"), "0");
    EXPECT_EQ(ask("Renderer.forceSwSkinning"), "0");
    EXPECT_EQ(ask("GeometryTemplate.saveAll"), "Unauthorised method!");
    EXPECT_EQ(ask("GeometryTemplate.scale"), "Unauthorised method!");
    EXPECT_EQ(ask("StandardMesh.enable"), "Unauthorised method!");
    EXPECT_TRUE(server.running()) << server.err();

    const std::string settings = install.read(c_settings);
    const std::string key = "game.serverName \"";
    const size_t at = settings.find(key);
    ASSERT_NE(at, std::string::npos) << settings;
    const std::string scale = settings.substr(at + key.size(), settings.find('"', at + key.size()) - at - key.size());
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(scale.c_str(), "%f/%f/%f", &x, &y, &z), 3) << scale;
    for (float component : {x, y, z}) {
        EXPECT_GT(component, 0.82f) << scale;
        EXPECT_LE(component, 1.0f) << scale;
    }
}

}  // namespace
}  // namespace treesandgeometrytest
