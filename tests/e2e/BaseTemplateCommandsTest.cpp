#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/World/Networkable/FreeCameraNetworkable.h"
#include "Engine/World/Networkable/SimpleObjectNetworkable.h"
#include "Game/GameEvents/SessionEvents.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/LookoutReplica.h"
#include "support/NetTestClient.h"
#include "support/ServerProcess.h"

// The base module's template vocabulary as scripts, the sample level and a remote administrator meet it.
namespace basetemplatecommandstest {
namespace {

using namespace std::chrono_literals;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
namespace world = kesk::orn2::world;

// A settings script builds a bundle template and stores what its child commands read back in settings that the
// server writes back.
TEST(BaseTemplateCommandsTest, AScriptBuildsABundleAndReadsItsChildrenBack) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                                                          "ObjectTemplate.create SimpleObject board\n"
                                                          "ObjectTemplate.create Bundle sign\n"
                                                          "ObjectTemplate.addTemplate board\n"
                                                          "ObjectTemplate.setPosition 0/2.5/0\n"
                                                          "ObjectTemplate.addTemplate post\n"
                                                          "ObjectTemplate.getTemplate 0 -> v_first\n"
                                                          "ObjectTemplate.getPosition 0 -> v_at\n"
                                                          "ObjectTemplate.getTemplate -> v_last\n"
                                                          "game.serverName v_first\n"
                                                          "game.serverIP v_at\n"
                                                          "game.serverPassword v_last\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    EXPECT_NE(r.saved.find("game.serverName \"board\"\n"), std::string::npos) << r.saved;
    EXPECT_NE(r.saved.find("game.serverIP 0/2.5/0\n"), std::string::npos) << r.saved;
    EXPECT_NE(r.saved.find("game.serverPassword \"post\"\n"), std::string::npos) << r.saved;
}

class BaseTemplateCommandsHostedTest : public vdtest::HostedServerTest {
protected:
    // A client joined with the sample level's replicating objects: two crates, the lookout and the signpost.
    bool joinWithTheLevel(vdtest::GameTestClient& client, vdtest::LookoutReplica& lookout, Events& received) {
        if (!client.open(gamePort)) return false;
        if (client.connect({}) != vdtest::NetTestClient::ConnectOutcome::Accepted) return false;
        vdtest::GameTestClient::JoinRequest request;
        request.levelGhosts.push_back(world::SimpleObjectNetworkableTraits::c_classId);
        request.levelGhosts.push_back(world::SimpleObjectNetworkableTraits::c_classId);
        request.levelGhosts.push_back(vdtest::GameTestClient::LevelGhost([&] { return lookout.make(); }));
        request.levelGhosts.push_back(world::SimpleObjectNetworkableTraits::c_classId);
        return client.join(request, received);
    }
};

// The sample level's signpost is a bundle its props script builds with the child commands; the static objects
// place it and a joined client holds it there.
TEST_F(BaseTemplateCommandsHostedTest, AJoinedClientHoldsTheLevelsSignpostWhereItStands) {
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());

    vdtest::LookoutReplica lookout;
    vdtest::GameTestClient client;
    Events received;
    ASSERT_TRUE(joinWithTheLevel(client, lookout, received)) << server.err();
    ASSERT_EQ(client.levelGhostIds().size(), 4u);
    const uint16_t signpost = client.levelGhostIds()[3];
    ASSERT_NE(signpost, 0);
    const auto decoded = [&] {
        auto* held = static_cast<world::NetworkableBase*>(client.ghostOf(signpost));
        return held && held->getRingCount() > 0;
    };
    EXPECT_TRUE(client.runUntil(decoded, 10s)) << server.err();
    EXPECT_FALSE(client.readFailed()) << server.err();
    world::IObject* sign = client.ghostObject(signpost);
    ASSERT_NE(sign, nullptr);
    const kesk::orn2::Vec3 at = sign->getTransform().row(3);
    EXPECT_NEAR(at.x, 540.0f, 0.01f);
    EXPECT_NEAR(at.y, 20.0f, 0.01f);
    EXPECT_NEAR(at.z, 460.0f, 0.01f);
    EXPECT_TRUE(server.running()) << server.err();
}

// A remote administrator reaches the free camera's settings but neither the sound switches nor the template
// commands, even while a template they would act on is active.
TEST_F(BaseTemplateCommandsHostedTest, TheRemoteConsoleReachesOnlyTheFreeCameraSettings) {
    install.write(c_autoexec, "ObjectTemplate.active crate\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_EQ(ask("Game.freeCameraBaseSpeed 2"), "") << server.err();
    EXPECT_EQ(ask("Game.freeCameraBaseSpeed"), "2");
    EXPECT_EQ(ask("Sound.disableSoundScript"), "Unauthorised method!");
    EXPECT_EQ(ask("Sound.disableSoundScript 0"), "Unauthorised method!");
    // The level's crate, a simple-object template, is left active.
    EXPECT_EQ(ask("ObjectTemplate.mass"), "Unauthorised method!");
    EXPECT_EQ(ask("ObjectTemplate.mass 5"), "Unauthorised method!");
    EXPECT_TRUE(server.running()) << server.err();
}

// The server setting turns free flight on when the network starts, and the client's own camera carries it.
TEST_F(BaseTemplateCommandsHostedTest, TheServerSettingFliesEverySpectatorCameraFreely) {
    install.write(c_settings, install.read(c_settings) + "game.serverFreeCamera 1\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_EQ(ask("Game.EnableFreeCamera"), "1") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());

    vdtest::LookoutReplica lookout;
    vdtest::GameTestClient client;
    Events received;
    ASSERT_TRUE(joinWithTheLevel(client, lookout, received)) << server.err();
    uint16_t cameraId = 0;
    for (const auto& e : received)
        if (e->getType() == kesk::vd::GECreatePlayer && !static_cast<const kesk::vd::CreatePlayerEvent&>(*e).m_remote)
            cameraId = static_cast<const kesk::vd::CreatePlayerEvent&>(*e).m_vehicleNetworkId;
    ASSERT_NE(cameraId, 0);
    const auto flying = [&] {
        auto* camera = dynamic_cast<world::FreeCameraNetworkable*>(client.ghostOf(cameraId));
        if (!camera || camera->getRingCount() == 0) return false;
        return camera->getRingEntry(camera->getNewestIndex())->freeFlight;
    };
    EXPECT_TRUE(client.runUntil(flying, 10s)) << server.err();
    EXPECT_FALSE(client.readFailed()) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

}  // namespace
}  // namespace basetemplatecommandstest
