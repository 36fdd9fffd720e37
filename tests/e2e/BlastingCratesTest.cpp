#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Engine/World/Armor.h"
#include "Engine/World/ArmorFakes.h"
#include "Engine/World/CompositeObject.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Networkable/SimpleObjectNetworkable.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/PhysicsNodeFake.h"
#include "support/SampleVehicles.h"

// The sample level's armoured crates in a playing round: one dropped from high up breaks on landing and bursts,
// and the blast reaches its neighbour a tick later, as a joined client decodes their hit points from the ghosts.
namespace blastingcratestest {
namespace {

using namespace std::chrono_literals;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
using kesk::orn2::world::IObject;

constexpr uint32_t c_simpleObject = kesk::orn2::world::SimpleObjectNetworkableTraits::c_classId;
constexpr float c_crateHitPoints = 100.0f;

class BlastingCratesTest : public vdtest::HostedServerTest {
protected:
    // The client's object of an armoured crate: its armour of the template's hit points takes what the ghost
    // reads, and a falling crate also holds a mobile node, as the client's own object of that template would.
    IObject* armouredReplica(bool mobile) {
        IObject* object = new kesk::orn2::world::CompositeObject(nullptr);
        if (mobile) object->setComponent(kesk::orn2::world::IID_IPhysicsNode, &m_nodes.emplace_back());
        auto* armor = new kesk::orn2::world::Armor(nullptr);
        armor->setOwner(object);
        armor->setMaxHitPoints(c_crateHitPoints);
        armor->setHitPoints(c_crateHitPoints);
        object->setComponent(kesk::orn2::world::IID_IArmor, armor);
        armor->release();
        vdtest::GameTestClient::attachReplica(object, c_simpleObject);
        return object;
    }
    // The hit points the client shows for the crate, from the newest state its ghost decoded, as a client shows
    // it each frame; -1 until something was decoded.
    float hitPoints(uint16_t id) {
        auto* held = static_cast<kesk::orn2::world::NetworkableBase*>(client.ghostOf(id));
        if (!held || held->getRingCount() == 0) return -1.0f;
        if (kesk::orn2::IBase* part = held->queryInterface(kesk::orn2::world::IID_INetworkableObject))
            static_cast<kesk::orn2::world::INetworkableObject*>(part)->predict(0.0f);
        IObject* object = client.ghostObject(id);
        auto* armor = object ? static_cast<kesk::orn2::world::IArmor*>(static_cast<kesk::orn2::IBase*>(
                                   object->getComponent(kesk::orn2::world::IID_IArmor, kesk::orn2::world::IID_IArmor)))
                             : nullptr;
        return armor ? armor->getHitPoints() : -1.0f;
    }

    worldtest::ScopedArmorPool armorPool;
    // The nodes outlive the client, which destroys the objects.
    std::deque<testsupport::PhysicsNodeFake> m_nodes;
    vdtest::GameTestClient client;
};

TEST_F(BlastingCratesTest, ACrateThatBreaksOnLandingBurstsAndItsNeighbourLosesHitPoints) {
    install.write(c_settings, install.read(c_settings) + "game.serverGameStartDelay 0\n");
    // The falling crate lands near 500/35/500; the other stands 5 from there. The spectator camera is close, so
    // the client holds both ghosts.
    // The level's vehicles off: they would be the first run-time objects, ahead of the ones the test makes.
    install.write(c_autoexec,
                  vdtest::withoutTheSampleLevelsVehiclesBut() +
                      "game.setBeforeSpawnCameraPosition 1 500/38/495\n"
                      "game.spawnObjectAt falling_crate 500/160/500 0/0/0\n"
                      "game.spawnObjectAt armoured_crate 505/35/500 0/0/0\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    ASSERT_TRUE(client.open(gamePort));
    ASSERT_EQ(client.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.err();

    std::vector<uint16_t> crates;
    Events received;
    vdtest::GameTestClient::JoinRequest request;
    request.whileLoading = [&] {
        for (const kesk::vd::CreateObjectEvent* created : vdtest::GameTestClient::objectsCreated(received)) {
            if (created->m_networkId < 512) continue;
            const bool falling = crates.empty();
            if (client.holdGhostTree(created->m_networkId, [this, falling] { return armouredReplica(falling); }))
                crates.push_back(created->m_networkId);
        }
    };
    ASSERT_TRUE(client.join(request, received)) << server.err();
    ASSERT_EQ(crates.size(), 2u) << server.err();

    uint8_t checksum = 0;
    for (const auto& event : received)
        if (event->getType() == kesk::vd::GESetLevel)
            checksum = static_cast<const kesk::vd::SetLevelEvent&>(*event).m_templateChecksum;
    EXPECT_NE(checksum, 0) << "the level's template checksum";

    const uint16_t falling = crates[0];
    const uint16_t neighbour = crates[1];
    // What is decoded reaches the replicas' armours only with their apply lock off.
    for (uint16_t id : crates) static_cast<kesk::orn2::world::NetworkableBase*>(client.ghostOf(id))->setApplyLock(false);
    ASSERT_TRUE(client.runUntil([&] { return hitPoints(neighbour) >= 0.0f; }, 10s)) << server.err();
    EXPECT_FLOAT_EQ(hitPoints(neighbour), c_crateHitPoints) << "untouched before the landing";
    const bool burst = client.runUntil(
        [&] { return hitPoints(falling) == 0.0f && hitPoints(neighbour) < c_crateHitPoints; }, 30s);
    EXPECT_TRUE(burst) << "falling crate " << hitPoints(falling) << ", neighbour " << hitPoints(neighbour) << "\n"
                       << server.err();
    EXPECT_NEAR(hitPoints(neighbour), 50.0f, 5.0f) << "about half the blast, 5 from its centre of radius 10";
    EXPECT_FALSE(client.readFailed());
    EXPECT_TRUE(server.running()) << server.err();
}

}  // namespace
}  // namespace blastingcratestest
