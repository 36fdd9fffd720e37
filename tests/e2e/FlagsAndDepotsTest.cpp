#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Io/File/System.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/Armor.h"
#include "Engine/World/CompositeObject.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/Kits/Kit.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "Engine/World/ScoreManager.h"
#include "Engine/World/Weapons/FireArms.h"
#include "Engine/World/Weapons/Projectile.h"
#include "Engine/World/WorldFakes.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "Game/PlayerActions/PlayerInput.h"
#include "support/EventLogFiles.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/KitRifle.h"
#include "support/NetTestClient.h"
#include "support/PhysicsNodeFake.h"
#include "support/ReplicaFireArms.h"
#include "support/SampleLevelStates.h"
#include "support/ServerProcess.h"
#include "support/SpawnRequests.h"
#include "support/StagedLevel.h"

// Flags, flag bases and supply depots as a level's scripts and a remote administrator meet them.
namespace flagsanddepotse2etest {
namespace {

using namespace std::chrono_literals;

const std::string c_unknown = "Unknown object or method!";
const std::string c_unauthorised = "Unauthorised method!";

#ifdef VD_OKRPACK
// A level whose flag base names an item that is no flag: the base's first update on the server ends the server
// with "Unable to create FLAG!" (status 1).
TEST(FlagsAndDepotsTest, ABaseWhoseFlagTemplateIsNoFlagEndsTheServer) {
    vdtest::Installation install;
    vdtest::hostOnLoopback(install);
    install.write("stage/init.con",
                  "rem A flag base of broken data.\n"
                  "ObjectTemplate.create Item not_a_flag\n"
                  "ObjectTemplate.create FlagBase broken_base\nObjectTemplate.flagTemplate not_a_flag\n"
                  "ObjectTemplate.team 1\nObjectTemplate.radius 5\n");
    install.write("stage/staticobjects.con", "Object.create broken_base\nObject.absolutePosition 300/20/300\n");
    ASSERT_TRUE(vdtest::hostStagedLevel(install, "brokenflag"));
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 60s);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("Unable to create FLAG!"), std::string::npos) << r.out << r.err;
}

// A capture-the-flag round on the sample level: team 2's base stands on team 1's spawn point and team 1's own base
// 30 ahead of it. The joined client's soldier spawns into the enemy base and takes its flag (every client hears the
// flag-holder event and the attack, the event log holds "pickupFlag"), walks forward to his own base, whose flag is
// home, and captures it there (a capture score message, the flag let go); his team's captures rise.
class CaptureTheFlagTest : public vdtest::HostedServerTest {
protected:
    using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;

    static size_t flagHolders(const Events& heard, bool pickedUp, int32_t id) {
        size_t n = 0;
        for (const auto& e : heard)
            if (e->getType() == kesk::vd::GEFlagHolder) {
                const auto& holder = static_cast<const kesk::vd::FlagHolderEvent&>(*e);
                n += holder.m_pickedUp == pickedUp && holder.m_playerId == id;
            }
        return n;
    }
};

TEST_F(CaptureTheFlagTest, ASoldierTakesTheEnemyFlagAndCapturesItAtHisBase) {
    namespace fs = std::filesystem;
    fs::copy(VD_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive);
    install.write("stage/objects/flags/flags.con",
                  "ObjectTemplate.create Flag flag_team1\nObjectTemplate.radius 3\nObjectTemplate.teamChange 1\n"
                  "ObjectTemplate.create Flag flag_team2\nObjectTemplate.radius 3\nObjectTemplate.teamChange 1\n"
                  "ObjectTemplate.create FlagBase base_team1\nObjectTemplate.flagTemplate flag_team1\n"
                  "ObjectTemplate.team 1\nObjectTemplate.radius 6\n"
                  "ObjectTemplate.create FlagBase base_team2\nObjectTemplate.flagTemplate flag_team2\n"
                  "ObjectTemplate.team 2\nObjectTemplate.radius 8\n");
    install.write("stage/gametypes/ctf.con", "rem Capture the flag on the sample level.\n");
    install.write("stage/ctf.con", "rem Capture the flag on the sample level.\n");
    install.write("stage/staticobjects.con",
                  "Object.create terrain_carrier\n"
                  "Object.create spawnpoint_team1\nObject.absolutePosition 500/36/500\n"
                  "Object.create spawnpoint_team2\nObject.absolutePosition 820/31/820\n"
                  "Object.create base_team2\nObject.absolutePosition 500/34/500\n"
                  "Object.create base_team1\nObject.absolutePosition 500/34/530\n");
    ASSERT_TRUE(vdtest::hostStagedLevel(install, "flags", "GPM_CTF"));
    install.write(c_settings, install.read(c_settings) +
                                  "game.serverGameStartDelay 0\ngame.serverEventLogging 1\n"
                                  "game.serverEventLogCompression 0\n");
    install.write(c_autoexec, "game.spawnWaves 0\ngame.spawnDelay 1\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    kesk::orn2::io::initSystemTimer();

    vdtest::SampleLevelStates states;
    vdtest::GameTestClient client;
    Events heard;
    vdtest::GameTestClient::JoinRequest request;
    request.team = 1;
    const int32_t id = join(client, request, heard);
    ASSERT_GE(id, 0) << server.err();
    uint16_t scoresId = 0;
    for (const auto& e : heard)
        if (e->getType() == kesk::vd::GEDatabaseComplete)
            scoresId = static_cast<const kesk::vd::DataBaseCompleteEvent&>(*e).m_scoreManagerId;
    auto* scores = dynamic_cast<kesk::orn2::world::ScoreManager*>(client.ghostOf(scoresId));
    ASSERT_NE(scores, nullptr);
    const auto captures = [&] { return scores->getTeamScore(1).counters[kesk::orn2::world::SCCaptures]; };
    vdtest::askToSpawn(client, 1, 1);
    ASSERT_TRUE(client.runUntil(
        [&] {
            client.takeEvents(heard);
            return flagHolders(heard, true, id) == 1 && vdtest::scoresOf(heard, 1, id) == 1;
        },
        30s))
        << "the take, an attack\n" << server.err();
    EXPECT_EQ(vdtest::scoresOf(heard, 0, id), 0u) << "his own base is out of reach";
    EXPECT_EQ(captures(), 0);
    // Forward along the soldier's facing, 30 to his own base.
    kesk::vd::PlayerInput forward;
    forward.setPresent(kesk::orn2::io::c_PIThrottle, true);
    forward.m_values[kesk::orn2::io::c_PIThrottle] = 1.0f;
    client.holdInput(forward);
    ASSERT_TRUE(client.runUntil(
        [&] {
            client.takeEvents(heard);
            return vdtest::scoresOf(heard, 0, id) == 1;
        },
        60s))
        << "the capture\n" << server.err();
    EXPECT_EQ(flagHolders(heard, false, id), 1u) << "the capture lets go of the flag";
    EXPECT_TRUE(client.runUntil([&] { return captures() == 1; }, 20s)) << "the team's captures rise";
    EXPECT_NE(vdtest::fileBytes(vdtest::eventLogOf(install.root())).find("pickupFlag"), std::string::npos);
    EXPECT_FALSE(client.readFailed()) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

// A soldier's rifle refilled at a supply depot: the client's soldier spawns with the assault kit inside the reach of
// a depot (team 2 has a spawn point far off, so its tickets do not run out) that hands out the rifle's ammunition (type 0) at five rounds a second, empties his first magazine and
// reloads, so his rifle holds three full magazines; standing at the depot he gets the fourth back (whole magazines
// only, once thirty rounds have come), and his rifle's ghost shows it.
class DepotRefillTest : public vdtest::HostedServerTest {};

TEST_F(DepotRefillTest, ASoldiersRifleIsRefilledAtASupplyDepot) {
    namespace fs = std::filesystem;
    constexpr int32_t c_magSize = 30;
    constexpr int32_t c_numOfMag = 4;
    fs::copy(VD_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive);
    install.write("stage/objects/depots/depots.con",
                  "ObjectTemplate.create SupplyDepot ammo_depot\nObjectTemplate.radius 5\n"
                  "ObjectTemplate.addAmmoType 0 -1 5 0\n");
    install.write("stage/staticobjects.con",
                  "Object.create terrain_carrier\n"
                  "Object.create spawnpoint_team1\nObject.absolutePosition 500/36/500\n"
                  "Object.create spawnpoint_team2\nObject.absolutePosition 820/31/820\n"
                  "Object.create ammo_depot\nObject.absolutePosition 500/34/500\n");
    ASSERT_TRUE(vdtest::hostStagedLevel(install, "depot"));
    install.write(c_settings, install.read(c_settings) + "game.serverGameStartDelay 0\n");
    install.write(c_autoexec, "game.spawnWaves 0\ngame.spawnDelay 1\ngame.setKit 1 KTAssault sample_assault\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    kesk::orn2::io::initSystemTimer();

    vdtest::SampleLevelStates states;
    vdtest::GameTestClient client;
    vdtest::ReplicaFireArms* rifle = nullptr;
    Events heard;
    vdtest::GameTestClient::JoinRequest request;
    request.team = 1;
    request.runTimeClasses = {kesk::orn2::world::VDSoldierNetworkableTraits::c_classId,
                              kesk::orn2::world::CID_ProjectileNetworkable, kesk::orn2::world::CID_KitNetworkable};
    request.runTimeTree = [&](uint32_t classId, uint16_t networkId) -> kesk::orn2::world::IObject* {
        if (classId != kesk::orn2::world::CID_KitNetworkable) return nullptr;
        if (auto* made = vdtest::holdKitsRifle(client, networkId, c_magSize, c_numOfMag)) rifle = made;
        return nullptr;
    };
    const int32_t id = join(client, request, heard);
    ASSERT_GE(id, 0) << server.err();
    vdtest::askToSpawn(client, 1, 1, kesk::vd::KTAssault);
    ASSERT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreSpawned, id, 1)) << server.err();
    const auto magazines = [&] { return rifle ? static_cast<int32_t>(rifle->magazines.size()) : 0; };
    ASSERT_TRUE(client.runUntil([&] { return magazines() == c_numOfMag; }, 20s)) << server.err();

    const auto hold = [&](uint32_t input) {
        kesk::vd::PlayerInput pressed;
        pressed.setPresent(input, true);
        pressed.m_values[input] = 1.0f;
        client.holdInput(pressed);
    };
    hold(kesk::orn2::io::c_PIMenuSelect3);
    client.runUntil([] { return false; }, 500ms);
    hold(kesk::orn2::io::c_PIFire);
    ASSERT_TRUE(client.runUntil([&] { return rifle->magazines.front() == 0; }, 30s))
        << "the first magazine holds " << rifle->magazines.front() << "\n" << server.err();
    EXPECT_EQ(magazines(), c_numOfMag) << "with all four the depot has nothing to give";
    hold(kesk::orn2::io::c_PIReload);
    ASSERT_TRUE(client.runUntil([&] { return magazines() == c_numOfMag - 1; }, 20s)) << "the empty one dropped";
    EXPECT_EQ(rifle->magazines.front(), c_magSize);
    client.holdInput(kesk::vd::PlayerInput());
    EXPECT_TRUE(client.runUntil([&] { return magazines() == c_numOfMag; }, 30s))
        << "the depot's rounds did not make up a magazine\n" << server.err();
    for (int32_t rounds : rifle->magazines) EXPECT_EQ(rounds, c_magSize);
    EXPECT_FALSE(client.readFailed()) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

// A supply depot that works on vehicles, as a joined client's soldier meets it: two trucks of one template, each
// made by a spawner, start below their critical level (20 of 100 hit points, 30 critical), where they lose 2 hit
// points a second. The one standing at the depot is repaired out of it and lives on; its twin, far off, burns out
// (the event log's "destroyVehicle" at its place). The client's soldier gets into the depot's truck, fires some
// rounds of its gun (a pool of 50 that refills only from the depot), and the gun's ghost shows them come back.
class DepotVehiclesTest : public vdtest::HostedServerTest {
protected:
    // The truck's gun among a client's replicas, by the truck's network id.
    std::map<uint16_t, vdtest::ReplicaFireArms*> guns;
    // Templates of the client's own: a truck and its gun are told apart by them, as the server's parts are.
    worldtest::FakeTemplate truckTemplate{"supply_truck"};
    worldtest::FakeTemplate gunTemplate{"truck_gun"};
    // The replicas' physics nodes, which a part needs to hang below its parent; they outlive the client.
    std::deque<testsupport::PhysicsNodeFake> nodes;
};

TEST_F(DepotVehiclesTest, ATruckAtTheDepotIsRepairedAndItsGunRefilledWhileItsTwinBurnsOut) {
    namespace fs = std::filesystem;
    namespace world = kesk::orn2::world;
    constexpr int32_t c_gunPool = 50;
    fs::copy(VD_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive);
    install.write("stage/objects/depots/depots.con",
                  "NetworkableInfo.createNewInfo TruckInfo\n"
                  "ObjectTemplate.create FireArms truck_gun\nObjectTemplate.networkableInfo TruckInfo\n"
                  "ObjectTemplate.magType 1\nObjectTemplate.magSize 50\nObjectTemplate.numOfMag 1\n"
                  "ObjectTemplate.roundOfFire 1\nObjectTemplate.reloadTime 0\n"
                  "ObjectTemplate.create Camera truck_camera\n"
                  "ObjectTemplate.create EntryPoint truck_door\n"
                  "ObjectTemplate.create PlayerControlObject supply_truck\nObjectTemplate.networkableInfo TruckInfo\n"
                  "ObjectTemplate.geometry StandardMesh:crate\nObjectTemplate.hasCollisionPhysics 1\n"
                  "ObjectTemplate.hasArmor 1\nObjectTemplate.maxHitPoints 100\nObjectTemplate.hitPoints 20\n"
                  "ObjectTemplate.criticalDamage 30\nObjectTemplate.hpLostWhileCriticalDamage 2\n"
                  "ObjectTemplate.addTemplate truck_gun\nObjectTemplate.addTemplate truck_camera\n"
                  "ObjectTemplate.addTemplate truck_door\nObjectTemplate.setPosition -5/0/0\n"
                  "ObjectTemplate.addTemplate truck_door\nObjectTemplate.setPosition 5/0/0\n"
                  "ObjectTemplate.create ObjectSpawner truck_spawner\n"
                  "ObjectTemplate.setObjectTemplate 0 supply_truck\n"
                  "ObjectTemplate.create SupplyDepot truck_depot\nObjectTemplate.radius 8\n"
                  "ObjectTemplate.workOnVehicles 1\nObjectTemplate.addAmmoType 0 -1 5 0\n"
                  "ObjectTemplate.addVehicleType supply_truck -1 10 0\n");
    // The depot's truck has a door on team 1's spawn point.
    install.write("stage/staticobjects.con",
                  "Object.create terrain_carrier\n"
                  "Object.create spawnpoint_team1\nObject.absolutePosition 500/36/500\n"
                  "Object.create spawnpoint_team2\nObject.absolutePosition 820/31/820\n"
                  "Object.create truck_depot\nObject.absolutePosition 505/35/500\n"
                  "Object.create truck_spawner\nObject.absolutePosition 505/35/500\n"
                  "Object.create truck_spawner\nObject.absolutePosition 600/40/600\n");
    ASSERT_TRUE(vdtest::hostStagedLevel(install, "depottrucks"));
    install.write(c_settings, install.read(c_settings) +
                                  "game.serverGameStartDelay 0\ngame.serverEventLogging 1\n"
                                  "game.serverEventLogCompression 0\n");
    install.write(c_autoexec, "game.spawnWaves 0\ngame.spawnDelay 1\ngame.setKit 1 KTAssault sample_assault\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    kesk::orn2::io::initSystemTimer();

    vdtest::SampleLevelStates states;
    vdtest::GameTestClient client;
    Events heard;
    vdtest::GameTestClient::JoinRequest request;
    request.team = 1;
    // In the order the server first announces an object of each template: the trucks (made as the round starts),
    // then a soldier, his rifle's rounds and his kit.
    request.runTimeClasses = {world::SimpleObjectNetworkableTraits::c_classId,
                              world::VDSoldierNetworkableTraits::c_classId, world::CID_ProjectileNetworkable,
                              world::CID_KitNetworkable};
    request.runTimeTree = [&](uint32_t classId, uint16_t networkId) -> world::IObject* {
        if (classId != world::SimpleObjectNetworkableTraits::c_classId) return nullptr;
        // The truck's descriptor holds its root and its gun.
        client.holdGhostTree(networkId, [&]() -> world::IObject* {
            world::IObject* truck = new world::CompositeObject(nullptr);
            truck->m_template = &truckTemplate;
            // The root replicates as a placed object does: a truck that stands still sends no motion, and its
            // hit points go in the width its template's most gives.
            testsupport::PhysicsNodeFake& standing = nodes.emplace_back();
            standing.mobile = false;
            truck->setComponent(world::IID_IPhysicsNode, &standing);
            auto* armor = new world::Armor(nullptr);
            armor->setMaxHitPoints(100.0f);
            truck->setComponent(world::IID_IArmor, armor);
            armor->release();
            vdtest::GameTestClient::attachReplica(truck, classId);
            auto* gun = new vdtest::ReplicaFireArms(c_gunPool, 1);
            gun->m_template = &gunTemplate;
            gun->setComponent(world::IID_IPhysicsNode, &nodes.emplace_back());
            vdtest::GameTestClient::attachReplica(gun, world::CID_FireArmsNetworkable);
            if (auto* held = world::networkableOf(gun)) held->setApplyLock(false);
            truck->addChild(gun);
            guns[networkId] = gun;
            return truck;
        });
        return nullptr;
    };
    const int32_t id = join(client, request, heard);
    ASSERT_GE(id, 0) << server.err();
    vdtest::askToSpawn(client, 1, 1, kesk::vd::KTAssault);
    ASSERT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreSpawned, id, 1)) << server.err();

    const auto pressing = [](uint32_t input) {
        kesk::vd::PlayerInput pressed;
        pressed.setPresent(input, true);
        pressed.m_values[input] = 1.0f;
        return pressed;
    };
    // In, once the soldier stands on the ground: the truck the client is told it entered.
    auto* soldier = dynamic_cast<world::VDSoldierNetworkable*>(client.ghostOf(client.ownSoldierId()));
    ASSERT_NE(soldier, nullptr);
    ASSERT_TRUE(client.runUntil([&] { return soldier->getRingCount() > 0; }, 10s)) << server.err();
    client.runUntil([] { return false; }, 1s);
    uint16_t truckId = 0;
    client.holdInput(pressing(kesk::orn2::io::c_PIUse));
    ASSERT_TRUE(client.runUntil(
        [&] {
            client.takeEvents(heard);
            for (const auto& e : heard)
                if (e->getType() == kesk::vd::GESetVehicle &&
                    static_cast<const kesk::vd::SetVehicleEvent&>(*e).m_playerId == id)
                    truckId = static_cast<const kesk::vd::SetVehicleEvent&>(*e).m_networkId;
            return truckId != 0;
        },
        10s))
        << server.err();
    client.holdInput(kesk::vd::PlayerInput());
    ASSERT_EQ(guns.count(truckId), 1u) << "the client holds the truck it is in";
    vdtest::ReplicaFireArms* gun = guns[truckId];
    const auto rounds = [&] { return gun->magazines.empty() ? -1 : gun->magazines.front(); };
    ASSERT_TRUE(client.runUntil([&] { return rounds() == c_gunPool; }, 10s)) << "full: " << rounds();

    // A few rounds fired; then the depot hands them back, five a second.
    client.holdInput(pressing(kesk::orn2::io::c_PIFire));
    ASSERT_TRUE(client.runUntil([&] { return rounds() >= 0 && rounds() <= c_gunPool - 10; }, 10s))
        << "fired down to " << rounds() << "\n" << server.err();
    client.holdInput(kesk::vd::PlayerInput());
    const int32_t fired = rounds();
    EXPECT_TRUE(client.runUntil([&] { return rounds() == c_gunPool; }, 30s))
        << "the depot's rounds came back to " << rounds() << " of " << fired << "\n" << server.err();

    // The twin burns out within some seconds of its start; the depot's truck, which started the same, does not.
    const auto destroyedAt = [&](const std::string& place) {
        const std::string log = vdtest::fileBytes(vdtest::eventLogOf(install.root()));
        return log.find("<vd:param type=\"vec3\" name=\"vehicle_pos\">" + place + "</vd:param>") != std::string::npos;
    };
    ASSERT_TRUE(client.runUntil([&] { return destroyedAt("600/40/600"); }, 30s)) << server.err();
    client.runUntil([] { return false; }, 2s);
    EXPECT_FALSE(destroyedAt("505/35/500")) << "the depot kept its truck out of its critical level";
    EXPECT_NE(vdtest::fileBytes(vdtest::eventLogOf(install.root())).find("\"vehicle\">supply_truck<"),
              std::string::npos);
    EXPECT_FALSE(client.readFailed()) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

#endif

// A remote administrator reaches none of the commands of the template the start-up left active, and a name no
// family of that template has is unknown to it.
class FlagsAndDepotsHostedTest : public vdtest::HostedServerTest {
protected:
    struct Case {
        const char* line;
        const std::string& answer;
        bool equal = true;
    };
    void expectAnswers(const char* type, const std::vector<Case>& cases) {
        install.write(c_autoexec, std::string("ObjectTemplate.create ") + type + " remote_" + type + "\n");
        ASSERT_TRUE(server.start(install.root(), {}));
        for (const Case& c : cases) {
            if (c.equal) {
                EXPECT_EQ(ask(c.line), c.answer) << c.line << "\n" << server.err();
            } else {
                EXPECT_NE(ask(c.line), c.answer) << c.line << "\n" << server.err();
            }
        }
        EXPECT_TRUE(server.running()) << server.err();
    }
};

TEST_F(FlagsAndDepotsHostedTest, TheRemoteConsoleReachesNoFlagCommand) {
    expectAnswers("Flag", {{"ObjectTemplate.timeToReSpawn", c_unauthorised},
                           {"ObjectTemplate.teamChange", c_unauthorised},
                           {"ObjectTemplate.flagTemplate", c_unknown}});
}

TEST_F(FlagsAndDepotsHostedTest, TheRemoteConsoleReachesNoFlagBaseCommand) {
    expectAnswers("FlagBase", {{"ObjectTemplate.flagTemplate", c_unauthorised},
                               {"ObjectTemplate.setFlagLocation 0/0/0 0/0/0", c_unauthorised},
                               {"ObjectTemplate.addTemplate x", c_unauthorised, false}});
}

TEST_F(FlagsAndDepotsHostedTest, TheRemoteConsoleReachesNoSupplyDepotCommand) {
    expectAnswers("SupplyDepot", {{"ObjectTemplate.addAmmoType 1 10 1 0", c_unauthorised},
                                  {"ObjectTemplate.workOnVehicles", c_unauthorised}});
}

}  // namespace
}  // namespace flagsanddepotse2etest
