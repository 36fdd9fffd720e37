#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Io/File/System.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "support/EventLogFiles.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/ServerProcess.h"
#include "support/SpawnRequests.h"
#include "support/StagedLevel.h"

// Items, kits and kit parts, and the area-object commands, as a level's scripts, a settings script and a remote
// administrator meet them.
namespace kitse2etest {
namespace {

using namespace std::chrono_literals;

const std::string c_unknown = "Unknown object or method!";
const std::string c_unauthorised = "Unauthorised method!";

#ifdef VD_OKRPACK
// A level whose init script precaches a kit: broken kit data (no parts, or two items or hand weapons of one slot)
// ends the server with the kit's report (status 1), a sound kit lets it run on to the autoexec's quit.
TEST(KitsTest, ALevelsBrokenKitEndsTheServerAndASoundOneRunsOn) {
    struct Case {
        const char* level;
        const char* templates;
        const char* report;  // null: none, the server runs on
    };
    const Case cases[] = {
        {"emptykit", "ObjectTemplate.create Kit K0\nObjectTemplate.preCacheObject 1\n", "No objects in Kit!"},
        {"twinkit",
         "ObjectTemplate.create Item I1\nObjectTemplate.create Item I2\n"
         "ObjectTemplate.create Kit K3\nObjectTemplate.addTemplate I1\nObjectTemplate.addTemplate I2\n"
         "ObjectTemplate.preCacheObject 1\n",
         "K3 Kit error, index conflic. Two or more weapons use the same item index:-1 checked KitPart:I1"},
        {"onekit",
         "ObjectTemplate.create Item I1\n"
         "ObjectTemplate.create Kit K1\nObjectTemplate.addTemplate I1\nObjectTemplate.preCacheObject 1\n",
         nullptr},
        {"twinguns",
         "ObjectTemplate.create HandFireArms GunA\nObjectTemplate.itemIndex 3\n"
         "ObjectTemplate.create HandFireArms GunB\nObjectTemplate.itemIndex 3\n"
         "ObjectTemplate.create Kit K2\nObjectTemplate.addTemplate GunA\nObjectTemplate.addTemplate GunB\n"
         "ObjectTemplate.preCacheObject 1\n",
         "K2 Kit error, index conflic. Two or more weapons use the same item index:3 checked KitPart:GunA"},
        {"twoguns",
         "ObjectTemplate.create HandFireArms GunA\nObjectTemplate.itemIndex 3\n"
         "ObjectTemplate.create HandFireArms GunB\nObjectTemplate.itemIndex 4\n"
         "ObjectTemplate.create Kit K1\nObjectTemplate.addTemplate GunA\nObjectTemplate.addTemplate GunB\n"
         "ObjectTemplate.preCacheObject 1\n",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        vdtest::Installation install;
        vdtest::hostOnLoopback(install);
        install.write("stage/init.con", std::string("rem A level of kit templates alone.\n") + c.templates);
        install.write("stage/staticobjects.con", "rem Nothing is placed.\n");
        ASSERT_TRUE(vdtest::hostStagedLevel(install, c.level));
        // Reached only when the level loaded: the kit's template is there and a kit template by its class.
        install.write("mods/vd2740/settings/serverautoexec.con",
                      "ObjectTemplate.active K1\nObjectTemplate.timeToLiveAftherDeath -> v_life\n"
                      "game.serverName v_life\ngame.saveServerSettings\nquit\n");
        const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 30s);
        ASSERT_TRUE(r.finished) << r.out << r.err;
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        const std::string saved = install.read("mods/vd2740/settings/serversettings.con");
        if (c.report) {
            EXPECT_NE((r.out + r.err).find(c.report), std::string::npos) << r.out << r.err;
            EXPECT_EQ(saved.find("game.serverName \"30\"\n"), std::string::npos) << "the autoexec never ran";
        } else {
            EXPECT_EQ((r.out + r.err).find("Kit"), std::string::npos) << r.out << r.err;
            EXPECT_NE(saved.find("game.serverName \"30\"\n"), std::string::npos) << saved << r.out << r.err;
        }
    }
}
#endif

// What a settings script reads back: a kit type the reader does not know is none, written as nothing, and an area's
// trigger radius is kept without its sign.
TEST(KitsTest, AScriptReadsAnUnknownKitTypeAsEmptyAndARadiusWithoutItsSign) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                                                          "ObjectTemplate.create Kit script_kit\n"
                                                          "ObjectTemplate.type Medic\n"
                                                          "ObjectTemplate.type -> v_medic\n"
                                                          "ObjectTemplate.type medic\n"
                                                          "ObjectTemplate.type -> v_none\n"
                                                          "ObjectTemplate.create AreaObject script_area\n"
                                                          "ObjectTemplate.triggerRadius -3\n"
                                                          "ObjectTemplate.triggerRadius -> v_radius\n"
                                                          "game.setServerWelcomeMessage 0 v_medic\n"
                                                          "game.setServerWelcomeMessage 1 v_none\n"
                                                          "game.setServerWelcomeMessage 2 v_radius\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    EXPECT_NE(r.saved.find("game.setServerWelcomeMessage 0 \"KTMedic\"\n"
                           "game.setServerWelcomeMessage 1 \"\"\n"
                           "game.setServerWelcomeMessage 2 \"3\"\n"),
              std::string::npos)
        << r.saved;
}

// A remote administrator reaches none of the commands of the template the start-up left active, and a name no
// family of that template has is unknown to it.
class KitsHostedTest : public vdtest::HostedServerTest {
protected:
    struct Case {
        const char* line;
        const std::string& answer;
    };
    void expectAnswers(const char* type, const std::vector<Case>& cases) {
        install.write(c_autoexec, std::string("ObjectTemplate.create ") + type + " remote_" + type + "\n");
        ASSERT_TRUE(server.start(install.root(), {}));
        for (const Case& c : cases) EXPECT_EQ(ask(c.line), c.answer) << c.line << "\n" << server.err();
        EXPECT_TRUE(server.running()) << server.err();
    }
};

TEST_F(KitsHostedTest, TheRemoteConsoleReachesNoItemCommand) {
    expectAnswers("Item", {{"ObjectTemplate.yawSpeed", c_unauthorised}, {"ObjectTemplate.type", c_unknown}});
}

TEST_F(KitsHostedTest, TheRemoteConsoleReachesNoKitCommand) {
    expectAnswers("Kit", {{"ObjectTemplate.type", c_unauthorised}, {"ObjectTemplate.yawSpeed", c_unauthorised}});
}

TEST_F(KitsHostedTest, TheRemoteConsoleReachesNoKitPartOrAreaCommand) {
    expectAnswers("KitPart", {{"ObjectTemplate.boneName", c_unauthorised},
                              {"ObjectTemplate.setTrigger PIFire", c_unknown},
                              {"Object.renderLines", c_unauthorised},
                              {"Object.addAbsolutePoint", c_unknown}});
}

// A joined client that spawns with a kit other than the first of its team is handed that kit: it hears the kit
// made (its ghost) and that it picked it up, and the event log names the kit; its kit change brings a new kit and
// the old one's destruction. A client whose kit byte names a kit of broken data spawns without a kit, and the
// server runs on. The kits are the start-up script's, under the kit types the sample level's own table leaves out,
// since the level's entries come first and stay.
class KitHandOverTest : public vdtest::HostedServerTest {
protected:
    using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;

    // The network ids of the kits the player was heard to pick up, in order.
    static std::vector<uint16_t> pickedUp(const Events& heard, int32_t id) {
        std::vector<uint16_t> kits;
        for (const auto& e : heard)
            if (e->getType() == kesk::vd::GEHandlePickup) {
                const auto& pickup = static_cast<const kesk::vd::HandlePickupEvent&>(*e);
                if (pickup.m_playerId == id) kits.push_back(pickup.m_itemNetworkId);
            }
        return kits;
    }
    static bool heard(const Events& events, kesk::vd::GameEventType type, uint16_t networkId) {
        for (const auto& e : events) {
            if (e->getType() != type) continue;
            if (type == kesk::vd::GECreateObject &&
                static_cast<const kesk::vd::CreateObjectEvent&>(*e).m_networkId == networkId)
                return true;
            if (type == kesk::vd::GEDestroyObject &&
                static_cast<const kesk::vd::DestroyObjectEvent&>(*e).m_networkId == networkId)
                return true;
        }
        return false;
    }
    bool join(vdtest::GameTestClient& client, const char* name, Events& heardEvents) {
        if (!client.open(gamePort) || client.connect({}) != vdtest::NetTestClient::ConnectOutcome::Accepted)
            return false;
        vdtest::GameTestClient::JoinRequest request;
        request.name = name;
        request.team = 1;
        return client.join(request, heardEvents);
    }
};

TEST_F(KitHandOverTest, ASpawnWithAChosenKitAndAKitChangeHandTheKitsOver) {
    install.write(c_settings, install.read(c_settings) +
                                  "game.serverGameStartDelay 0\ngame.serverEventLogging 1\n"
                                  "game.serverEventLogCompression 0\n");
    std::string kits = "game.spawnWaves 0\ngame.spawnDelay 3\nNetworkableInfo.createNewInfo KitInfo\n"
                       "ObjectTemplate.create KitPart Vest\nObjectTemplate.boneName Bip01\n";
    for (const char* kit : {"ScoutKit", "RocketPackKit"})
        kits += std::string("ObjectTemplate.create Kit ") + kit +
                "\nObjectTemplate.networkableInfo KitInfo\nObjectTemplate.addTemplate Vest\n";
    // No children: broken kit data, which only a player's choice reaches.
    kits += "ObjectTemplate.create Kit HollowKit\nObjectTemplate.networkableInfo KitInfo\n"
            "game.setKit 1 KTScout ScoutKit\ngame.setKit 1 KTRocketPack RocketPackKit\ngame.setKit 1 KTAT HollowKit\n";
    install.write(c_autoexec, kits);
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    kesk::orn2::io::initSystemTimer();

    // The broken kit first: its player lives without a kit, and nobody is told of a pick-up.
    vdtest::GameTestClient hollow;
    Events hollowHeard;
    ASSERT_TRUE(join(hollow, "Hollow", hollowHeard)) << server.err();
    const int32_t hollowId = hollow.transport().connectionId();
    vdtest::askToSpawn(hollow, 1, 1, kesk::vd::KTAT);
    ASSERT_TRUE(vdtest::awaitScores(hollow, hollowHeard, vdtest::c_scoreSpawned, hollowId, 1)) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
    EXPECT_EQ(ask("admin.votingTime"), "60") << "the server still answers";
    EXPECT_TRUE(pickedUp(hollowHeard, hollowId).empty());
    hollow.transport().sendDisconnect(0);

    vdtest::GameTestClient client;
    Events heardEvents;
    ASSERT_TRUE(join(client, "RocketPacker", heardEvents)) << server.err();
    const int32_t id = client.transport().connectionId();
    vdtest::askToSpawn(client, 1, 1, kesk::vd::KTRocketPack);
    ASSERT_TRUE(client.runUntil(
        [&] {
            client.takeEvents(heardEvents);
            return pickedUp(heardEvents, id).size() == 1;
        },
        30s))
        << server.err();
    const uint16_t first = pickedUp(heardEvents, id).front();
    EXPECT_NE(first, 0);
    EXPECT_TRUE(heard(heardEvents, kesk::vd::GECreateObject, first)) << "the kit's ghost";

    kesk::vd::ChangeKitEvent change;
    change.m_kit = kesk::vd::KTScout;
    vdtest::sendNow(client, change);
    ASSERT_TRUE(client.runUntil(
        [&] {
            client.takeEvents(heardEvents);
            return pickedUp(heardEvents, id).size() == 2 && heard(heardEvents, kesk::vd::GEDestroyObject, first);
        },
        30s))
        << server.err();
    const uint16_t changed = pickedUp(heardEvents, id).back();
    EXPECT_NE(changed, first);
    EXPECT_TRUE(heard(heardEvents, kesk::vd::GECreateObject, changed));
    EXPECT_TRUE(server.running()) << server.err();

    const std::string log = vdtest::fileBytes(vdtest::eventLogOf(install.root()));
    for (const char* kit : {"RocketPackKit", "ScoutKit"}) {
        const std::string entry = std::string("<vd:param type=\"string\" name=\"kit\">") + kit + "</vd:param>";
        EXPECT_NE(log.find(entry), std::string::npos) << kit << "\n" << log;
    }
    EXPECT_NE(log.find("<vd:event name=\"pickupKit\""), std::string::npos) << log;
    EXPECT_EQ(log.find("HollowKit"), std::string::npos) << log;
    client.transport().sendDisconnect(0);
}

}  // namespace
}  // namespace kitse2etest
