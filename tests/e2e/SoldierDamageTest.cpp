// The soldier's commands as a remote administrator and a settings script meet them, and a soldier with its kit
// dying as its joined client sees it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Io/File/System.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/Kits/Kit.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "Engine/World/Weapons/Projectile.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/SampleLevelStates.h"
#include "support/SampleVehicles.h"
#include "support/ServerProcess.h"
#include "support/SpawnRequests.h"

namespace soldierdamagetest {
namespace {

using namespace std::chrono_literals;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;

const std::string c_unknown = "Unknown object or method!";
const std::string c_unauthorised = "Unauthorised method!";

class SoldierDamageTest : public vdtest::HostedServerTest {};

// Whether the server told the client to destroy the object of that network id.
bool toldToDestroy(const Events& heard, uint16_t networkId) {
    for (const auto& e : heard)
        if (e->getType() == kesk::vd::GEDestroyObject &&
            static_cast<const kesk::vd::DestroyObjectEvent&>(*e).m_networkId == networkId)
            return true;
    return false;
}

// A remote administrator reaches the camera-shake factor alone, held to -1..1 and answered as a stream writes it;
// the other shared settings are refused, and the commands on the active soldier are unknown while none is active.
TEST_F(SoldierDamageTest, ARemoteAdministratorReachesTheCameraShakeFactorAlone) {
    ASSERT_TRUE(server.start(install.root(), {}));
    EXPECT_EQ(ask("Soldier.cameraShakeFactor"), "0") << server.err();
    struct Exchange {
        const char* line;
        std::string answer;
    };
    const Exchange exchanges[] = {
        {"Soldier.cameraShakeFactor 2", ""},        {"Soldier.cameraShakeFactor", "1"},
        {"Soldier.cameraShakeFactor -5", ""},       {"Soldier.cameraShakeFactor", "-1"},
        {"Soldier.cameraShakeFactor 0.5", ""},      {"soldier.CAMERASHAKEFACTOR", "0.5"},
        {"Soldier.cameraShakeFactor 1 2", "Properties only takes one argument!"},
        {"Admin.collisionLatency", c_unauthorised}, {"Soldier.setForwardSpeed 1 3 2", c_unauthorised},
        {"Soldier.setStrafeSpeed 2", c_unauthorised}, {"Object.handleDamage 10", c_unknown},
        {"Object.addItem Foo 3", c_unknown},
    };
    for (const Exchange& e : exchanges) {
        const std::string answer = ask(e.line);
        // A command that answers nothing gives the console's empty reply.
        if (e.answer.empty())
            EXPECT_TRUE(answer.empty() || answer == "no answer") << e.line << ": " << answer;
        else
            EXPECT_EQ(answer, e.answer) << e.line;
    }
    EXPECT_EQ(ask("Soldier.cameraShakeFactor"), "0.5");
    EXPECT_TRUE(server.running()) << server.err();
}

// A settings script that gives a placed soldier an item at slot 0 is refused with a console error and the server
// runs on; the same item at slot 2 is taken.
TEST_F(SoldierDamageTest, ASettingsScriptsItemAtSlotZeroIsRefusedAndTheServerRunsOn) {
    install.write(c_autoexec,
                  "ObjectTemplate.create Item MedPack\n"
                  "Object.create USSoldier\n"
                  "Object.addItem MedPack 0\n"
                  "Object.addItem MedPack 2\n");
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 120, 40));
    EXPECT_NE(ask("game.listPlayers"), "no login") << server.out();
    EXPECT_TRUE(server.waitForOutput("Error: Object.addItem: wrong index:0 item:MedPack", 10s)) << server.out();
    EXPECT_TRUE(server.running()) << server.out();
    EXPECT_EQ(server.out().find("wrong index:2"), std::string::npos) << server.out();
}

// A client's soldier that took the kit of its choice apart at the spawn dies of the finishing damage of its
// player's death: the death's score event reaches the client and the server runs on.
TEST_F(SoldierDamageTest, ASoldierWithItsKitDiesOfTheFinishingDamage) {
    install.write(c_settings, install.read(c_settings) + "game.serverGameStartDelay 0\n");
    install.write(c_autoexec,
                  "game.spawnWaves 0\ngame.spawnDelay 3\n"
                  "ObjectTemplate.create KitPart Vest\nObjectTemplate.boneName Bip01\n"
                  "ObjectTemplate.create Kit VestKit\nObjectTemplate.addTemplate Vest\n"
                  "game.setKit 1 0 VestKit\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    kesk::orn2::io::initSystemTimer();

    vdtest::GameTestClient client;
    Events heard;
    const int32_t id = join(client, "Straggler", 1, heard);
    ASSERT_GE(id, 0) << server.err();

    vdtest::askToSpawn(client, 1, 1);
    ASSERT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreSpawned, id, 1)) << server.err();
    vdtest::sendNow(client, kesk::vd::SuicideEvent());
    EXPECT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreDeath, id, 1)) << "died\n" << server.err();
    client.transport().sendDisconnect(0);
    EXPECT_TRUE(server.running()) << server.err();
}

// A client's soldier that walks out of the combat area dies of the area's damage once the grace time (10 s) has
// run out: its client gets the death's score event, and the soldier's replica shows the body in a standing death of
// the death table (the sample level's soldier stands on foot, and nothing hit it in a bone).
TEST_F(SoldierDamageTest, ASoldierOutsideTheCombatAreaDiesAndItsClientSeesTheDeath) {
    install.write(c_settings, install.read(c_settings) + "game.serverGameStartDelay 0\n");
    // The spawn points stand at z 200, two units inside the area's far edge.
    install.write(c_autoexec,
                  "game.spawnWaves 0\ngame.spawnDelay 3\n"
                  "game.setActiveCombatArea 150 150 100 52\n"
                  "game.damageForBeingOutSideWorld 6000\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    kesk::orn2::io::initSystemTimer();
    vdtest::SampleLevelStates states;

    vdtest::GameTestClient client;
    Events heard;
    const int32_t id = join(client, "Deserter", 1, heard);
    ASSERT_GE(id, 0) << server.err();
    vdtest::askToSpawn(client, 1, 1);
    ASSERT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreSpawned, id, 1)) << server.err();
    auto* soldier =
        dynamic_cast<kesk::orn2::world::VDSoldierNetworkable*>(client.ghostOf(client.ownSoldierId()));
    ASSERT_NE(soldier, nullptr);

    const auto newest = [&] { return soldier->getRingEntry(soldier->getNewestIndex()); };
    EXPECT_TRUE(client.runUntil([&] { return soldier->getRingCount() > 0 && newest()->hitPoints == 100; }, 5s))
        << "whole, as the armour of the level's soldier has it";
    kesk::vd::PlayerInput forward;
    forward.setPresent(kesk::orn2::io::c_PIThrottle, true);
    forward.m_values[kesk::orn2::io::c_PIThrottle] = 1.0f;
    client.holdInput(forward);
    ASSERT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreDeath, id, 1)) << "died\n" << server.err();
    ASSERT_NE(newest(), nullptr);
    EXPECT_GT(newest()->position.z, 202.0f) << "outside the area";

    const auto isOneOf = [&](int32_t state, std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (state == states.index(name)) return true;
        return false;
    };
    const auto standingDeath = [&] {
        const kesk::orn2::world::VDSoldierRecord* at = newest();
        return at && at->hitPoints == 0 && isOneOf(at->lowerBodyState, {"Lb_DieChestStand", "Lb_DieBackStand", "Lb_DieSlow", "Lb_DieHead"}) &&
               isOneOf(at->upperBodyState, {"Ub_DieChestStand", "Ub_DieBackStand", "Ub_DieSlow", "Ub_DieHead"});
    };
    EXPECT_TRUE(client.runUntil(standingDeath, 5s))
        << "the replica shows states " << newest()->lowerBodyState << " and " << newest()->upperBodyState << " with "
        << newest()->hitPoints << " hit points\n"
        << server.err();
    EXPECT_FALSE(client.readFailed());
    client.transport().sendDisconnect(0);
    EXPECT_TRUE(server.running()) << server.err();
}

// A dead soldier's body lies for its template's time (the sample soldier's 10 s) and then goes: every joined client,
// the one whose player it was and one that only watches, is told to destroy it, and not before. The soldier is handed
// the sample kit, which takes its player's spawn choice, so no second soldier comes while the body lies.
TEST_F(SoldierDamageTest, ADeadSoldiersBodyLiesItsTimeAndThenEveryClientIsToldItWent) {
    install.write(c_settings, install.read(c_settings) + "game.serverGameStartDelay 0\n");
    // The level's vehicles off: they would be the first run-time objects, ahead of the classes the join lists.
    install.write(c_autoexec, vdtest::withoutTheSampleLevelsVehiclesBut() +
                                  "game.spawnWaves 0\ngame.spawnDelay 3\ngame.setKit 1 KTAssault sample_assault\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    kesk::orn2::io::initSystemTimer();
    vdtest::SampleLevelStates states;

    vdtest::GameTestClient::JoinRequest request;
    // In the order the server first announces an object of each template: a soldier, its rifle's rounds, its kit.
    request.runTimeClasses = {kesk::orn2::world::VDSoldierNetworkableTraits::c_classId,
                              kesk::orn2::world::CID_ProjectileNetworkable, kesk::orn2::world::CID_KitNetworkable};
    vdtest::GameTestClient watcher;
    vdtest::GameTestClient victim;
    Events watcherHeard;
    Events victimHeard;
    request.name = "Watcher";
    ASSERT_GE(join(watcher, request, watcherHeard), 0) << server.err();
    victim.setPump([&] { watcher.sendPacket(), watcher.poll(), watcher.takeEvents(watcherHeard); });
    request.name = "Victim";
    const int32_t id = join(victim, request, victimHeard);
    ASSERT_GE(id, 0) << server.err();

    vdtest::askToSpawn(victim, 1, 1, kesk::vd::KTAssault);
    ASSERT_TRUE(vdtest::awaitScores(victim, victimHeard, vdtest::c_scoreSpawned, id, 1)) << server.err();
    const uint16_t body = victim.ownSoldierId();
    ASSERT_NE(body, 0);
    ASSERT_TRUE(sendGameEvent(victim.connection().getGameEventManager(), kesk::vd::SuicideEvent()));
    ASSERT_TRUE(vdtest::awaitScores(victim, victimHeard, vdtest::c_scoreDeath, id, 1)) << server.err();

    // Less than the 10 s, by what the death's news may have taken to arrive; the server's game time never runs
    // ahead of the clock.
    const auto wentEarly = [&] {
        victim.takeEvents(victimHeard);
        return toldToDestroy(victimHeard, body) || toldToDestroy(watcherHeard, body);
    };
    EXPECT_FALSE(victim.runUntil(wentEarly, 8s)) << "the body went before its time";
    const auto wentFromBoth = [&] {
        victim.takeEvents(victimHeard);
        return toldToDestroy(victimHeard, body) && toldToDestroy(watcherHeard, body);
    };
    EXPECT_TRUE(victim.runUntil(wentFromBoth, 40s))
        << "the body's end: the victim's client " << (toldToDestroy(victimHeard, body) ? "was" : "was not")
        << " told, the watcher's " << (toldToDestroy(watcherHeard, body) ? "was" : "was not") << "\n"
        << server.err();
    EXPECT_FALSE(watcher.readFailed());
    EXPECT_FALSE(victim.readFailed());
    EXPECT_TRUE(server.running()) << server.err();
}

}  // namespace
}  // namespace soldierdamagetest
