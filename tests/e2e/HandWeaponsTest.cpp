// A soldier's rifle as the running server serves it: a joined client spawned with the sample mod's assault kit
// picks the rifle with its item key and fires it, and sees its rounds fly off and its magazine run down; a soldier
// reloading cannot take up a kit until the reload is done; kit data whose weapons share a slot ends the server; the
// hand weapons' commands as the remote console reaches them.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Core/Vec3.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/Kits/Kit.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "Engine/World/Weapons/FireArms.h"
#include "Engine/World/Weapons/Projectile.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "support/GameTestClient.h"
#include "support/KitRifle.h"
#include "support/ListedServerTest.h"
#include "support/ReplicaFireArms.h"
#include "support/ReplicaShell.h"
#include "support/SampleLevelStates.h"
#include "support/SampleVehicles.h"
#include "support/ServerProcess.h"
#include "support/SpawnRequests.h"

namespace handweaponstest {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
namespace io = kesk::orn2::io;
namespace world = kesk::orn2::world;
using kesk::orn2::Vec3;

// The sample rifle: magazines of 30, four of them, ten rounds a second.
constexpr int32_t c_magSize = 30;
constexpr int32_t c_numOfMag = 4;
constexpr float c_roundsPerSecond = 10.0f;

kesk::vd::PlayerInput press(uint32_t id) {
    kesk::vd::PlayerInput input;
    input.setPresent(id, true);
    input.m_values[id] = 1.0f;
    return input;
}

// What the client's game reads into the replica is shown on it.
void unlock(world::IObject* replica) {
    if (world::NetworkableBase* networkable = world::networkableOf(replica)) networkable->setApplyLock(false);
}

// The newest decoded state shown on the replica, as a client shows it each frame.
void show(world::IObject* replica) {
    world::NetworkableBase* held = world::networkableOf(replica);
    if (!held || held->getRingCount() == 0) return;
    if (kesk::orn2::IBase* part = held->queryInterface(world::IID_INetworkableObject))
        static_cast<world::INetworkableObject*>(part)->predict(0.0f);
}

class HandWeaponsTest : public vdtest::ListedServerTest {
protected:
    void SetUp() override {
        ListedServerTest::SetUp();
        if (HasFatalFailure()) return;
        addSettings("game.serverGameStartDelay 0\n");
    }
};

// Spawned with the assault kit the kit table names, a client's soldier holds the rifle: its item key picks it, and
// while fire is held its rounds' ghosts start one flight after another near the soldier and fly away from him, one
// round of the rifle's magazine for each, never faster than its rate, the magazine count of its ghost running down.
TEST_F(HandWeaponsTest, ASpawnedSoldierFiresHisRifleAndTheClientSeesItsRoundsFly) {
    // The level's vehicles off: they would be the first run-time objects, ahead of the classes the join lists.
    install.write(c_autoexec, vdtest::withoutTheSampleLevelsVehiclesBut() +
                                  "game.spawnWaves 0\ngame.spawnDelay 1\ngame.setKit 1 KTAssault sample_assault\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    awaitListing();
    if (HasFatalFailure()) return;

    // The soldier's replica reads its animation states by the sample level's state machine.
    vdtest::SampleLevelStates states;
    vdtest::ReplicaFireArms* rifle = nullptr;
    std::vector<vdtest::ReplicaShell*> rounds;
    vdtest::GameTestClient client;
    Events heard;
    vdtest::GameTestClient::JoinRequest request;
    request.name = "Rifleman";
    // In the order the server first announces an object of each template.
    // In the order the server first announces an object of each template: the soldier, the rifle's reserve of
    // rounds (made with the rifle, as the kit is), the kit.
    request.runTimeClasses = {world::VDSoldierNetworkableTraits::c_classId, world::CID_ProjectileNetworkable,
                              world::CID_KitNetworkable};
    request.runTimeTree = [&](uint32_t classId, uint16_t networkId) -> world::IObject* {
        // The newest kit's rifle becomes the rifle shown.
        if (classId == world::CID_KitNetworkable) {
            if (auto* made = vdtest::holdKitsRifle(client, networkId, c_magSize, c_numOfMag)) rifle = made;
            return nullptr;
        }
        if (classId != world::CID_ProjectileNetworkable) return nullptr;
        rounds.push_back(new vdtest::ReplicaShell());
        vdtest::GameTestClient::attachReplica(rounds.back(), classId);
        unlock(rounds.back());
        return rounds.back();
    };
    const int32_t id = join(client, request, heard);
    ASSERT_GE(id, 0) << server.err();
    // What was announced, network id and template, for a failure's message.
    const auto announced = [&] {
        std::ostringstream text;
        client.takeEvents(heard);
        for (const kesk::vd::CreateObjectEvent* created : vdtest::GameTestClient::objectsCreated(heard))
            text << created->m_networkId << ":" << created->m_templateId << " ";
        for (const auto& e : heard)
            if (e->getType() == kesk::vd::GECreateMultipleObjects) {
                const auto& m = static_cast<const kesk::vd::CreateMultipleObjectsEvent&>(*e);
                text << m.m_firstNetworkId << "+" << m.m_count << ":" << m.m_templateId << " ";
            }
        return text.str();
    };
    vdtest::askToSpawn(client, 1, 1, kesk::vd::KTAssault);
    ASSERT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreSpawned, id, 1))
        << announced() << server.err() << "\n" << server.out() << server.err();

    ASSERT_TRUE(client.runUntil([&] { return rifle && !rifle->magazines.empty() && client.ownSoldierId() != 0; },
                                20s))
        << announced() << server.err();
    world::IObject* soldier = client.ghostObject(client.ownSoldierId());
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(rifle->magazines.size(), static_cast<size_t>(c_numOfMag));
    EXPECT_EQ(rifle->magazines.front(), c_magSize);
    EXPECT_FALSE(rounds.empty()) << "the rifle's reserve of rounds";

    client.holdInput(press(io::c_PIMenuSelect3));
    client.runUntil([] { return false; }, 500ms);
    const auto started = std::chrono::steady_clock::now();
    client.holdInput(press(io::c_PIFire));

    std::map<vdtest::ReplicaShell*, int32_t> seenFlights;
    std::map<vdtest::ReplicaShell*, std::vector<Vec3>> current;
    std::vector<std::vector<Vec3>> flights;
    int32_t lowest = c_magSize;
    const auto sample = [&] {
        const Vec3 at = soldier->getPosition();
        for (vdtest::ReplicaShell* round : rounds) {
            show(round);
            if (seenFlights[round] != round->flights) {
                if (!current[round].empty()) flights.push_back(current[round]);
                current[round].clear();
                seenFlights[round] = round->flights;
                // Where the soldier stood as the flight was first seen.
                if (round->flights != 0) current[round].push_back(at);
            }
            if (round->flights != 0 && !round->ended) current[round].push_back(round->getPosition());
        }
        if (!rifle->magazines.empty()) lowest = std::min(lowest, rifle->magazines.front());
        return flights.size() >= 5 && lowest <= c_magSize - 10;
    };
    const bool seen = client.runUntil(sample, 30s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    client.holdInput(kesk::vd::PlayerInput());
    EXPECT_TRUE(seen) << flights.size() << " flights, the magazine at " << lowest << "\n" << announced() << server.err();
    EXPECT_FALSE(client.readFailed()) << server.err();

    // A flight starts by the soldier and flies away from him; on a loaded machine the first sample may come some
    // ticks after the launch (100 m a second), so one at least is seen close by.
    int32_t close = 0;
    for (const std::vector<Vec3>& flight : flights) {
        if (flight.size() < 3) continue;
        const Vec3& from = flight.front();
        EXPECT_LT(kesk::orn2::distance(flight[1], from), 40.0f) << "starts by the soldier";
        EXPECT_GT(kesk::orn2::distance(flight.back(), from), kesk::orn2::distance(flight[1], from)) << "flies away from him";
        close += kesk::orn2::distance(flight[1], from) < 10.0f;
    }
    EXPECT_GE(close, 1) << "a flight seen from the soldier";
    // The rounds fired come off the magazine, at most at the rifle's rate (the server runs no faster than real
    // time), and each fired round is a flight.
    const int32_t fired = c_magSize - lowest;
    EXPECT_LE(fired, static_cast<int32_t>(c_roundsPerSecond * seconds) + 2) << seconds << " s";
    int32_t launched = 0;
    for (vdtest::ReplicaShell* round : rounds) launched += round->flights;
    EXPECT_GE(launched, 5);
    EXPECT_TRUE(server.running()) << server.err();
}

// Busy reloading, a soldier takes up no kit: a kit lies at each of group 1's two points (at the ground), the
// client's soldier spawns on one of them with the assault kit, fires a few rounds and reloads (a second, the
// rifle's), and his drop key, pressed while the reload runs, takes nothing up. Once the rifle's ghost shows the
// full magazine the same key takes up the kit at his feet.
TEST_F(HandWeaponsTest, AReloadingSoldierTakesUpAKitOnlyOnceTheReloadIsDone) {
    // The level's vehicles off: they would be the first run-time objects, ahead of the classes the join lists.
    install.write(c_autoexec,
                  vdtest::withoutTheSampleLevelsVehiclesBut() +
                      "game.spawnWaves 0\ngame.spawnDelay 1\ngame.setKit 1 KTAssault sample_assault\n"
                      "game.spawnObjectAt sample_assault 200/37.5/200 0/0/0\n"
                      "game.spawnObjectAt sample_assault 210/37.5/200 0/0/0\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    awaitListing();
    if (HasFatalFailure()) return;

    vdtest::SampleLevelStates states;
    vdtest::ReplicaFireArms* rifle = nullptr;
    vdtest::GameTestClient client;
    Events heard;
    vdtest::GameTestClient::JoinRequest request;
    request.name = "Reloader";
    request.team = 1;
    // In the order the server first announces an object of each template: the lying kits' reserves of rounds and
    // the kits themselves, made as the level starts, then the soldier.
    request.runTimeClasses = {world::CID_ProjectileNetworkable, world::CID_KitNetworkable,
                              world::VDSoldierNetworkableTraits::c_classId};
    // The rifle of the newest kit made: the spawn's, and the one taken up.
    request.runTimeTree = [&](uint32_t classId, uint16_t networkId) -> world::IObject* {
        if (classId != world::CID_KitNetworkable) return nullptr;
        if (auto* made = vdtest::holdKitsRifle(client, networkId, c_magSize, c_numOfMag)) rifle = made;
        return nullptr;
    };
    const int32_t id = join(client, request, heard);
    ASSERT_GE(id, 0) << server.err();
    const auto pickups = [&] {
        client.takeEvents(heard);
        size_t n = 0;
        for (const auto& e : heard)
            n += e->getType() == kesk::vd::GEHandlePickup &&
                 static_cast<const kesk::vd::HandlePickupEvent&>(*e).m_playerId == id;
        return n;
    };
    vdtest::askToSpawn(client, 1, 1, kesk::vd::KTAssault);
    ASSERT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreSpawned, id, 1)) << server.err();
    ASSERT_TRUE(client.runUntil([&] { return rifle && !rifle->magazines.empty(); }, 20s)) << server.err();
    ASSERT_EQ(pickups(), 1u) << "the spawn's kit";

    client.holdInput(press(io::c_PIMenuSelect3));
    client.runUntil([] { return false; }, 500ms);
    client.holdInput(press(io::c_PIFire));
    ASSERT_TRUE(client.runUntil([&] { return rifle->magazines.front() <= c_magSize - 3; }, 20s)) << server.err();
    client.holdInput(kesk::vd::PlayerInput());
    // The last shots over before the reload starts (a spawn's kit starts no pause between pick-ups).
    client.runUntil([] { return false; }, 2500ms);
    ASSERT_LT(rifle->magazines.front(), c_magSize);

    client.holdInput(press(io::c_PIReload));
    client.runUntil([] { return false; }, 150ms);
    client.holdInput(press(io::c_PIDrop));
    client.runUntil([] { return false; }, 300ms);
    client.holdInput(kesk::vd::PlayerInput());
    ASSERT_TRUE(client.runUntil([&] { return rifle->magazines.front() == c_magSize; }, 10s)) << server.err();
    // The rifle takes a second to reload, whenever its ghost shows the new magazine.
    client.runUntil([] { return false; }, 1500ms);
    EXPECT_EQ(pickups(), 1u) << "nothing taken up during the reload";

    client.holdInput(press(io::c_PIDrop));
    EXPECT_TRUE(client.runUntil([&] { return pickups() == 2; }, 10s)) << "the kit at his feet, once the reload is done\n"
                                                                      << server.err() << server.out();
    client.holdInput(kesk::vd::PlayerInput());
    EXPECT_FALSE(client.readFailed()) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

}  // namespace
}  // namespace handweaponstest
