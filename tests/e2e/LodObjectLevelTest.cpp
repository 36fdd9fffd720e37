#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/MeshFileBytes.h"
#include "support/ServerProcess.h"
#include "support/StagedLevel.h"

namespace lodobjectleveltest {
namespace {

using namespace std::chrono_literals;

template <typename B>
std::string bytesOf(const B& b) {
    return std::string(b.data().begin(), b.data().end());
}

#ifdef VD_OKRPACK
// A packed level places a crate of two levels, its mesh near and a plain box beyond 40 units, chosen by a
// distance selector: the level loads without an error report, the object's template names its selector, and the
// geometry templates of both levels are made.
TEST(LodObjectLevelTest, ALevelPlacesALevelOfDetailCrate) {
    vdtest::Installation install;
    vdtest::hostOnLoopback(install);
    install.write("stage/standardmesh/crate.sm", bytesOf(vdtest::sm::boxFile(kesk::orn2::Vec3(1, 1, 1))));
    install.write("stage/standardmesh/box.sm", bytesOf(vdtest::sm::boxFile(kesk::orn2::Vec3(1, 1, 1))));
    install.write("stage/init.con",
                  "LodSelectorTemplate.create DistanceSelector crate_distance\n"
                  "LodSelectorTemplate.addLodDistance 40\n"
                  "ObjectTemplate.create SimpleObject crate_near\n"
                  "ObjectTemplate.geometry StandardMesh:crate\n"
                  "ObjectTemplate.create SimpleObject crate_far\n"
                  "ObjectTemplate.geometry StandardMesh:box\n"
                  "ObjectTemplate.create LodObject lod_crate\n"
                  "ObjectTemplate.addTemplate crate_near\n"
                  "ObjectTemplate.addTemplate crate_far\n"
                  "ObjectTemplate.lodSelector crate_distance\n");
    install.write("stage/staticobjects.con", "Object.create lod_crate\nObject.absolutePosition 500/20/500\n");
    ASSERT_TRUE(vdtest::hostStagedLevel(install, "lodcrate"));
    // Reached only when the level loaded.
    install.write("mods/vd2740/settings/serverautoexec.con",
                  "GeometryTemplate.saveAll geometry.con\n"
                  "ObjectTemplate.active lod_crate\n"
                  "ObjectTemplate.lodSelector -> v_selector\n"
                  "game.serverName v_selector\n"
                  "game.saveServerSettings\nquit\n");
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 30s);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(install.read("mods/vd2740/settings/serversettings.con").find("game.serverName \"crate_distance\""),
              std::string::npos)
        << r.out << r.err;
    const std::string saved = install.read("geometry.con");
    EXPECT_NE(saved.find("rem *** StandardMesh:box ***"), std::string::npos) << saved;
    EXPECT_NE(saved.find("rem *** StandardMesh:crate ***"), std::string::npos) << saved;
}
#endif

}  // namespace
}  // namespace lodobjectleveltest
