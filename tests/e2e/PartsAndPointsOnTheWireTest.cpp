// Engines, control points, items and kits the running game makes, as a client that joins holds them: each arrives
// under its own kind of networkable and reads without a failure; a point a client's soldier takes reaches the
// client as its new owner, and a spawned client is shown the kit it carries as its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Io/File/System.h"
#include "Engine/World/CompositeObject.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/IEngineReplication.h"
#include "Engine/World/Kits/Kit.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "Engine/World/Weapons/Projectile.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/ReplicaControlPoint.h"
#include "support/SampleLevelStates.h"
#include "support/SampleVehicles.h"
#include "support/ServerProcess.h"
#include "support/SpawnRequests.h"
#include "support/StagedLevel.h"

namespace partsandpointsonthewiretest {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
namespace world = kesk::orn2::world;

// One template of each class under an info sent to every client, and one object of each placed, in this order:
// a point of team 2, an item at a place of raw floats, a kit of one item and an engine part of 3 gears.
const char* const c_script =
    "NetworkableInfo.createNewInfo WireInfo\n"
    "NetworkableInfo.setBasePriority -1\n"
    "ObjectTemplate.create ControlPoint wire_point\n"
    "ObjectTemplate.networkableInfo WireInfo\n"
    "ObjectTemplate.team 2\n"
    "ObjectTemplate.create Item wire_item\n"
    "ObjectTemplate.networkableInfo WireInfo\n"
    "ObjectTemplate.create Item wire_kit_item\n"
    "ObjectTemplate.create Kit wire_kit\n"
    "ObjectTemplate.networkableInfo WireInfo\n"
    "ObjectTemplate.addTemplate wire_kit_item\n"
    "ObjectTemplate.create Engine wire_engine\n"
    "ObjectTemplate.networkableInfo WireInfo\n"
    "ObjectTemplate.numberOfGears 3\n"
    "ObjectTemplate.minRotation -0.5/0/-1\n"
    "ObjectTemplate.maxRotation 0.5/0/1\n"
    "game.spawnObjectAt wire_point 510/20/500 0/0/0\n"
    "game.spawnObjectAt wire_item 520.125/20.5/500.0625 0/0/0\n"
    "game.spawnObjectAt wire_kit 530/20/500 0/0/0\n"
    "game.spawnObjectAt wire_engine 500/20/500 0/0/0\n";

// A client's engine part of the same template: its gears and turning limits size the codes it reads.
class ReplicaEngine final : public world::PlayerObject, public world::IEngineReplication {
public:
    ReplicaEngine() : PlayerObject(nullptr) {}
    bool isRunning() override { return running; }
    void setRunning(bool r) override { running = r; }
    bool isDisabledByMessage() override { return false; }
    void setEngineDisabled(bool) override {}
    bool getEngineNodeState(world::EngineNodeState& s) override {
        s = node;
        return true;
    }
    bool setEngineNodeState(const world::EngineNodeState& s) override {
        node = s;
        return true;
    }
    kesk::orn2::Vec3 getEngineRotation() override { return rotation; }
    void setEngineRotation(const kesk::orn2::Vec3& r) override { rotation = r; }
    kesk::orn2::Vec3 getEngineRotationSpeed() override { return {}; }
    void setEngineRotationSpeed(const kesk::orn2::Vec3&) override {}
    int32_t getNumberOfGears() override { return 3; }
    kesk::orn2::Vec3 getMinRotationLimit() override { return {-0.5f, 0, -1}; }
    kesk::orn2::Vec3 getMaxRotationLimit() override { return {0.5f, 0, 1}; }

    bool running = true;
    world::EngineNodeState node;
    kesk::orn2::Vec3 rotation;
};

class PartsAndPointsOnTheWireTest : public vdtest::HostedServerTest {};

TEST_F(PartsAndPointsOnTheWireTest, AJoinedClientHoldsEachUnderItsKind) {
    // The level's vehicles off: they would be the first run-time objects, ahead of the classes the join lists.
    install.write(c_autoexec, vdtest::withoutTheSampleLevelsVehiclesBut() + c_script);
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    vdtest::SampleLevelStates states;

    vdtest::GameTestClient joined;
    ASSERT_TRUE(joined.open(gamePort));
    ASSERT_EQ(joined.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.err();
    vdtest::GameTestClient::JoinRequest request;
    // The point, the item and the kit on plain objects; the engine on the client's own engine part.
    request.runTimeClasses = {world::ControlPointNetworkableTraits::c_classId,
                              world::ItemNetworkableTraits::c_classId, world::KitNetworkableTraits::c_classId};
    Events received;
    ReplicaEngine* shownEngine = nullptr;
    request.whileLoading = [&] {
        const auto created = vdtest::GameTestClient::objectsCreated(received);
        if (created.size() < 4 || shownEngine) return;
        joined.holdGhostTree(created.back()->m_networkId, [&]() -> world::IObject* {
            shownEngine = new ReplicaEngine();
            vdtest::GameTestClient::attachReplica(shownEngine, world::EngineNetworkableTraits::c_classId);
            return shownEngine;
        });
    };
    ASSERT_TRUE(joined.join(request, received)) << server.err();
    const std::vector<uint16_t> ids = vdtest::GameTestClient::runTimeObjectIds(received);
    ASSERT_EQ(ids.size(), 4u) << server.err();

    auto* point = dynamic_cast<world::ControlPointNetworkable*>(joined.ghostOf(ids[0]));
    auto* item = dynamic_cast<world::ItemNetworkable*>(joined.ghostOf(ids[1]));
    auto* kit = dynamic_cast<world::KitNetworkable*>(joined.ghostOf(ids[2]));
    auto* engine = dynamic_cast<world::EngineNetworkable*>(joined.ghostOf(ids[3]));
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(point, nullptr);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(kit, nullptr);
    const auto decoded = [&] {
        return engine->getRingCount() > 0 && point->getRingCount() > 0 && item->getRingCount() > 0 &&
               kit->getRingCount() > 0;
    };
    EXPECT_TRUE(joined.runUntil(decoded, 10s)) << server.err();
    // Some more updates, which must read as well.
    joined.runUntil([] { return false; }, 500ms);
    EXPECT_FALSE(joined.readFailed()) << server.err();

    const world::EngineRecord* gear = engine->getRingEntry(engine->getNewestIndex());
    ASSERT_NE(gear, nullptr);
    EXPECT_EQ(gear->gear, 1) << "a new engine's node is in its first gear";
    ASSERT_NE(shownEngine, nullptr);
    EXPECT_EQ(shownEngine->node.gear, 1);
    EXPECT_FALSE(shownEngine->running) << "nobody drives it";
    const world::ControlPointRecord* owner = point->getRingEntry(point->getNewestIndex());
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->team, 2);
    const world::ItemRecord* place = item->getRingEntry(item->getNewestIndex());
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->position.x, 520.125f) << "raw floats";
    EXPECT_EQ(place->position.y, 20.5f);
    EXPECT_EQ(place->position.z, 500.0625f);
    EXPECT_EQ(place->ownerId, -1);
    const world::ItemRecord* whole = kit->getRingEntry(kit->getNewestIndex());
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->ownerId, -1) << "nobody's, sent as 0";
    EXPECT_EQ(whole->position.x, 530.0f);
    EXPECT_EQ(joined.transport().countOfType(vdtest::NetTestClient::c_disconnect), 0u) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

#ifdef VD_OKRPACK
// The sample level's neutral point as it ships, with team 1's spawn points inside it: a client spawned there takes
// it after the point's five seconds, and the client's own point shows team 1 as its owner, held.
TEST_F(PartsAndPointsOnTheWireTest, APointAClientTakesReachesItAsItsNewOwner) {
    fs::copy(VD_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive);
    install.write("stage/staticobjects.con",
                  "Object.create terrain_carrier\n"
                  "Object.create spawnpoint_team1\nObject.absolutePosition 500/36/500\n"
                  "Object.create spawnpoint_team1\nObject.absolutePosition 502/36/500\n"
                  "Object.create spawnpoint_team2\nObject.absolutePosition 820/31/820\n"
                  "Object.create middle_point\nObject.absolutePosition 500/34/500\n");
    ASSERT_TRUE(vdtest::hostStagedLevel(install, "points"));
    install.write(c_settings, install.read(c_settings) + "game.serverGameStartDelay 0\n");
    install.write(c_autoexec, "game.spawnWaves 0\ngame.spawnDelay 1\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    kesk::orn2::io::initSystemTimer();
    vdtest::SampleLevelStates states;

    vdtest::ReplicaControlPoint* shown = nullptr;
    vdtest::GameTestClient client;
    ASSERT_TRUE(client.open(gamePort));
    ASSERT_EQ(client.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.err();
    vdtest::GameTestClient::JoinRequest request;
    request.levelGhosts.push_back(vdtest::GameTestClient::LevelGhost([&]() -> world::IObject* {
        shown = new vdtest::ReplicaControlPoint();
        vdtest::GameTestClient::attachReplica(shown, world::ControlPointNetworkableTraits::c_classId);
        return shown;
    }));
    Events heard;
    ASSERT_TRUE(client.join(request, heard)) << server.err();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(client.runUntil([&] { return shown->team == 0; }, 10s)) << "neutral at first\n" << server.err();
    EXPECT_FALSE(shown->held);

    vdtest::askToSpawn(client, 1, 1);
    ASSERT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreSpawned, client.transport().connectionId(), 1))
        << server.err();
    const uint32_t spawnedAt = client.ghosts().getPacketTick();
    ASSERT_TRUE(client.runUntil([&] { return shown->team == 1; }, 20s))
        << "the point still shows team " << shown->team << "\n" << server.err();
    EXPECT_GE(client.ghosts().getPacketTick() - spawnedAt, 135u) << "taken over the point's five seconds";
    EXPECT_TRUE(client.runUntil([&] { return shown->held; }, 2s)) << "held by its new owner";
    EXPECT_FALSE(client.readFailed()) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

// A carried kit is kept out of sight at the level's origin, so a view that reaches it (a level's of 400 here) shows
// a spawned client the kit it carries with its owner's id; the first client to join takes id 0, so the carrier's
// id is 1, apart from both the unset field and nobody's -1.
TEST_F(PartsAndPointsOnTheWireTest, ASpawnedClientsKitReachesItWithItsOwner) {
    fs::copy(VD_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive);
    install.write("stage/init.con", install.read("stage/init.con") + "game.viewDistance 400\n");
    ASSERT_TRUE(vdtest::hostStagedLevel(install, "farview"));
    install.write(c_settings, install.read(c_settings) + "game.serverGameStartDelay 0\n");
    // The level's vehicles off: they would be the first run-time objects, ahead of the classes the join lists.
    install.write(c_autoexec, vdtest::withoutTheSampleLevelsVehiclesBut() +
                                  "game.spawnWaves 0\ngame.spawnDelay 1\ngame.setKit 1 KTAssault sample_assault\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    kesk::orn2::io::initSystemTimer();
    vdtest::SampleLevelStates states;

    vdtest::GameTestClient watcher;
    Events watched;
    ASSERT_EQ(join(watcher, "Watcher", 2, watched), 0) << server.err();
    vdtest::GameTestClient client;
    vdtest::GameTestClient::JoinRequest request;
    request.name = "Carrier";
    // In the order the server first announces an object of each template: the soldier, the rifle's reserve of
    // rounds (made with the kit's rifle), the kit.
    request.runTimeClasses = {world::VDSoldierNetworkableTraits::c_classId, world::CID_ProjectileNetworkable,
                              world::CID_KitNetworkable};
    uint16_t kitId = 0;
    request.runTimeTree = [&](uint32_t classId, uint16_t networkId) -> world::IObject* {
        if (classId == world::CID_KitNetworkable) kitId = networkId;
        return nullptr;
    };
    Events heard;
    const int32_t id = join(client, request, heard);
    ASSERT_EQ(id, 1) << server.err();
    vdtest::askToSpawn(client, 1, 1, kesk::vd::KTAssault);
    ASSERT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreSpawned, id, 1)) << server.err();

    int32_t owner = -2;
    const bool owned = client.runUntil(
        [&] {
            watcher.takeEvents(watched);
            auto* kit = dynamic_cast<world::KitNetworkable*>(client.ghostOf(kitId));
            if (!kit || kit->getRingCount() == 0) return false;
            owner = kit->getRingEntry(kit->getNewestIndex())->ownerId;
            return owner == id;
        },
        30s);
    EXPECT_TRUE(owned) << "kit " << kitId << " shows owner " << owner << "\n" << server.err();
    EXPECT_FALSE(client.readFailed()) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}
#endif

}  // namespace
}  // namespace partsandpointsonthewiretest
