#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Networkable/SimpleObjectNetworkable.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/ServerProcess.h"
#include "support/SkeletonFileBytes.h"
#include "support/StagedLevel.h"

// Animated bundles as a level's scripts make them: a skeleton built from one template's parts, read back into
// another whose object the level places, and skeleton files that break the level.
namespace animatedbundlestest {
namespace {

using namespace std::chrono_literals;

#ifdef VD_OKRPACK
using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
namespace fs = std::filesystem;

// A frame of three parts stacked 1 apart, each a bone of the skeleton it builds ("bone0" to "bone2"), written
// through the file manager below the server's folder.
const std::string c_builtSkeleton =
    "ObjectTemplate.create SimpleObject rig_part\n"
    "ObjectTemplate.create AnimatedBundle rig_frame\n"
    "ObjectTemplate.addTemplate rig_part\n"
    "ObjectTemplate.setPosition 0/1/0\n"
    "ObjectTemplate.useAsBone 0/0.5/0\n"
    "ObjectTemplate.addTemplate rig_part\n"
    "ObjectTemplate.setPosition 0/2/0\n"
    "ObjectTemplate.useAsBone 0/0.5/0\n"
    "ObjectTemplate.addTemplate rig_part\n"
    "ObjectTemplate.setPosition 0/3/0\n"
    "ObjectTemplate.useAsBone 0/0.5/0\n"
    "ObjectTemplate.buildSkeleton Skeletons/Rig_Built.ske\n";

uint32_t u32At(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    if (at + sizeof v <= bytes.size()) std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

class AnimatedBundlesHostedTest : public vdtest::HostedServerTest {};

// The level builds the skeleton file, a second template reads it and binds its part to the file's middle bone, and
// the sample level places that rig alone, under an info that gives it a network id: the file is where the server's folder and
// its lower-case names put it, and a client that joins holds the rig where the level placed it.
TEST_F(AnimatedBundlesHostedTest, ALevelBuildsASkeletonReadsItBackAndItsRigReachesAClient) {
    fs::copy(VD_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive);
    install.write("stage/objects/rigs/rigs.con",
                  "NetworkableInfo.createNewInfo RigInfo\n"
                  "NetworkableInfo.setBasePriority -1\n"
                  "NetworkableInfo.setForceNetworkableId 1\n" +
                      c_builtSkeleton +
                      "ObjectTemplate.create AnimatedBundle rig\n"
                      "ObjectTemplate.networkableInfo RigInfo\n"
                      "ObjectTemplate.createSkeleton skeletons/rig_built.ske\n"
                      "ObjectTemplate.addTemplate rig_part\n"
                      "ObjectTemplate.bindToSkeletonPart bone1\n");
    install.write("stage/staticobjects.con",
                  "Object.create terrain_carrier\nObject.create rig\nObject.absolutePosition 500/20/480\n");
    ASSERT_TRUE(vdtest::hostStagedLevel(install, "rig"));
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();

    const std::string built = install.read("skeletons/rig_built.ske");
    EXPECT_EQ(u32At(built, 0), 1u) << "version";
    EXPECT_EQ(u32At(built, 4), 3u) << "bones";

    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    vdtest::GameTestClient client;
    ASSERT_TRUE(client.open(gamePort));
    ASSERT_EQ(client.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.err();
    vdtest::GameTestClient::JoinRequest request;
    request.levelGhosts.push_back(kesk::orn2::world::SimpleObjectNetworkableTraits::c_classId);
    Events received;
    ASSERT_TRUE(client.join(request, received)) << server.err();
    ASSERT_EQ(client.levelGhostIds().size(), 1u);
    const uint16_t rig = client.levelGhostIds().front();
    const auto decoded = [&] {
        auto* ghost = dynamic_cast<kesk::orn2::world::NetworkableBase*>(client.ghostOf(rig));
        return ghost && ghost->getRingCount() > 0;
    };
    ASSERT_TRUE(client.runUntil(decoded, 10s)) << server.err();
    EXPECT_FALSE(client.readFailed()) << server.err();
    kesk::orn2::world::IObject* shown = client.ghostObject(rig);
    ASSERT_NE(shown, nullptr);
    const kesk::orn2::Vec3 at = shown->getTransform().row(3);
    EXPECT_NEAR(at.x, 500.0f, 0.01f);
    EXPECT_NEAR(at.y, 20.0f, 0.01f);
    EXPECT_NEAR(at.z, 480.0f, 0.01f);
    EXPECT_TRUE(server.running()) << server.err();
    EXPECT_EQ(server.err().find("Fatal error"), std::string::npos) << server.err();
}

// Skeleton data that breaks a level ends the server while the level loads (status 1): a skeleton file of a
// version the reader does not know, and a binding to a bone of the built file made before the template had a part
// (which is there only when the built file was read back).
TEST(AnimatedBundlesTest, BrokenSkeletonDataEndsTheServer) {
    vdtest::SkeletonFileBytes version3;
    version3.u32(3).u32(1).bone("root", 0xFFFF, {});
    struct Case {
        const char* level;
        std::string templates;
        const char* report;
    };
    const Case cases[] = {
        {"newerskeleton",
         "ObjectTemplate.create AnimatedBundle newer\nObjectTemplate.createSkeleton skeletons/newer.ske\n",
         "Skeleton file skeletons/newer.ske wrong file version 3"},
        {"partlessbinding",
         c_builtSkeleton + "ObjectTemplate.create AnimatedBundle partless\n"
                           "ObjectTemplate.createSkeleton skeletons/rig_built.ske\n"
                           "ObjectTemplate.bindToSkeletonPart bone1\n"
                           "ObjectTemplate.addTemplate rig_part\n"
                           "ObjectTemplate.preCacheObject 1\n",
         "animatedBundle() bindToSkeleton, all parts not found. sz=0 != 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        vdtest::Installation install;
        vdtest::hostOnLoopback(install);
        install.write("stage/skeletons/newer.ske", version3.bytes());
        install.write("stage/init.con", c.templates);
        install.write("stage/staticobjects.con", "rem Nothing is placed.\n");
        ASSERT_TRUE(vdtest::hostStagedLevel(install, c.level));
        // Reached only when the level loaded.
        install.write("mods/vd2740/settings/serverautoexec.con",
                      "game.serverName loaded\ngame.saveServerSettings\nquit\n");
        const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 30s);
        ASSERT_TRUE(r.finished) << r.out << r.err;
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.report), std::string::npos) << r.out << r.err;
        EXPECT_EQ(install.read("mods/vd2740/settings/serversettings.con").find("game.serverName \"loaded\""),
                  std::string::npos)
            << "the autoexec never ran";
    }
}
#endif

}  // namespace
}  // namespace animatedbundlestest
