// Soldiers, springs, objectives and vehicle roots the running game makes, as a client that joins holds them: each
// arrives under its own kind of networkable and reads without a failure.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/World/Networkable/NetworkableKinds.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/SampleLevelStates.h"
#include "support/SampleVehicles.h"
#include "support/ServerProcess.h"

namespace soldiersandvehiclepartsonthewiretest {
namespace {

using namespace std::chrono_literals;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
namespace world = kesk::orn2::world;

// The start-up script puts the sample level's soldier and one new template of each other class under an info sent
// to every client, and places one object of each, in this order. The timer's limit is far off, so its progress
// stays at its start.
const char* const c_script =
    "NetworkableInfo.createNewInfo WireInfo\n"
    "NetworkableInfo.setBasePriority -1\n"
    "ObjectTemplate.create VDSoldier wire_soldier\n"
    "ObjectTemplate.createSkeleton Skeletons/soldier.ske\n"
    "ObjectTemplate.networkableInfo WireInfo\n"
    "ObjectTemplate.create PlayerControlObject wire_vehicle\n"
    "ObjectTemplate.networkableInfo WireInfo\n"
    "ObjectTemplate.create TimerObjectiveTemplate wire_timer\n"
    "ObjectTemplate.networkableInfo WireInfo\n"
    "ObjectTemplate.timeLimit 100000\n"
    "ObjectTemplate.create Spring wire_wheel\n"
    "ObjectTemplate.networkableInfo WireInfo\n"
    "game.spawnObjectAt wire_soldier 500/20/500 0/0/0\n"
    "game.spawnObjectAt wire_vehicle 510/20/500 0/0/0\n"
    "game.spawnObjectAt wire_timer 520/20/500 0/0/0\n"
    "game.spawnObjectAt wire_wheel 530/20/500 0/0/0\n";

TEST(SoldiersAndVehiclePartsOnTheWireTest, TheKindsAreTheOnesTheClassesAskFor) {
    const struct {
        uint32_t classId;
        const char* name;
    } kinds[] = {{world::VDSoldierNetworkableTraits::c_classId, "kesk.orn2.world.Networkable.VDSoldier"},
                 {world::PlayerControlObjectNetworkableTraits::c_classId,
                  "kesk.orn2.world.Networkable.PlayerControlObject"},
                 {world::ObjectiveNetworkableTraits::c_classId, "kesk.orn2.world.Networkable.Objective"},
                 {world::SpringNetworkableTraits::c_classId, "kesk.orn2.world.Networkable.Spring"}};
    std::vector<kesk::orn2::ClassInfo> classes;
    world::getNetworkableClasses(classes);
    for (const auto& k : kinds) {
        bool found = false;
        for (const auto& c : classes) found = found || (c.classId == k.classId && c.className == k.name);
        EXPECT_TRUE(found) << k.name;
    }
}

class SoldiersAndVehiclePartsOnTheWireHostedTest : public vdtest::HostedServerTest {};

// Every client that joins holds the soldier, the vehicle root, the timer objective and the wheel the script
// placed; the soldier, the vehicle root and the objective arrive with their state, and nothing the server sends
// fails to read.
TEST_F(SoldiersAndVehiclePartsOnTheWireHostedTest, AJoinedClientHoldsEachUnderItsKind) {
    // The level's vehicles off: they would be the first run-time objects, ahead of the classes the join lists.
    install.write(c_autoexec, vdtest::withoutTheSampleLevelsVehiclesBut() + c_script);
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    vdtest::SampleLevelStates states;

    for (int client = 0; client < 2; ++client) {
        SCOPED_TRACE(client == 0 ? "the first client" : "the second");
        vdtest::GameTestClient joined;
        ASSERT_TRUE(joined.open(gamePort));
        ASSERT_EQ(joined.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.err();
        vdtest::GameTestClient::JoinRequest request;
        request.runTimeClasses = {world::VDSoldierNetworkableTraits::c_classId,
                                  world::SimpleObjectNetworkableTraits::c_classId,
                                  world::ObjectiveNetworkableTraits::c_classId,
                                  world::SpringNetworkableTraits::c_classId};
        // The new soldier template has no armour.
        request.soldierMaxHitPoints = 0.0f;
        Events received;
        ASSERT_TRUE(joined.join(request, received)) << server.err();
        const std::vector<uint16_t> ids = vdtest::GameTestClient::runTimeObjectIds(received);
        ASSERT_EQ(ids.size(), 4u) << server.err();

        auto* soldier = dynamic_cast<world::VDSoldierNetworkable*>(joined.ghostOf(ids[0]));
        auto* vehicle = dynamic_cast<world::SimpleObjectNetworkable*>(joined.ghostOf(ids[1]));
        auto* timer = dynamic_cast<world::ObjectiveNetworkable*>(joined.ghostOf(ids[2]));
        auto* wheel = dynamic_cast<world::SpringNetworkable*>(joined.ghostOf(ids[3]));
        ASSERT_NE(soldier, nullptr);
        ASSERT_NE(vehicle, nullptr);
        ASSERT_NE(timer, nullptr);
        ASSERT_NE(wheel, nullptr);
        const auto decoded = [&] {
            return soldier->getRingCount() > 0 && vehicle->getRingCount() > 0 && timer->getRingCount() > 0;
        };
        EXPECT_TRUE(joined.runUntil(decoded, 10s)) << server.err();
        // Some more updates, which must read as well.
        joined.runUntil([] { return false; }, 500ms);
        EXPECT_FALSE(joined.readFailed()) << server.err();
        const world::SimpleObjectRecord* placed = vehicle->getRingEntry(vehicle->getNewestIndex());
        ASSERT_NE(placed, nullptr);
        EXPECT_NEAR(placed->position.x, 510.0f, 0.01f) << "a vehicle root replicates where it stands";
        const world::ObjectiveRecord* progress = timer->getRingEntry(timer->getNewestIndex());
        ASSERT_NE(progress, nullptr);
        EXPECT_NEAR(progress->position.x, 520.0f, 0.01f);
        // No progress yet, in the field's steps of 2/31 over -1 to 1: the nearest is -1/31.
        EXPECT_NEAR(progress->progress, -1.0f / 31.0f, 1e-6f);
        const world::VDSoldierRecord* at = soldier->getRingEntry(soldier->getNewestIndex());
        ASSERT_NE(at, nullptr);
        EXPECT_NEAR(at->position.x, 500.0f, 0.1f);
        EXPECT_NEAR(at->position.z, 500.0f, 0.1f);
        EXPECT_EQ(joined.transport().countOfType(vdtest::NetTestClient::c_disconnect), 0u) << server.err();
    }
    EXPECT_TRUE(server.running()) << server.err();
    EXPECT_EQ(server.err().find("Descriptors can only be assigned"), std::string::npos) << server.err();
    EXPECT_EQ(server.err().find("No animstatemachine found"), std::string::npos) << server.err();
}

}  // namespace
}  // namespace soldiersandvehiclepartsonthewiretest
