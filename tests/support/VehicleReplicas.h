#pragma once
// A test client's replicas of the sample mod's jeep, made as a real client makes them from the jeep's templates:
// the hull (a moving body with its armour), and the gunner's seat with the gun on it, each under the network id
// the server gives its position.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Engine/World/Armor.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "Engine/World/CompositeObject.h"
#include "Engine/World/Weapons/FireArms.h"
#include "Engine/World/WorldFakes.h"
#include "support/GameTestClient.h"
#include "support/PhysicsNodeFake.h"
#include "support/ReplicaFireArms.h"

namespace vdtest {

// One jeep as a client holds it.
struct JeepReplica {
    // The most hit points of the jeep's armour, and its gun's belt, as the jeep's templates give them.
    static constexpr float c_maxHitPoints = 100.0f;
    static constexpr int32_t c_beltRounds = 100;

    uint16_t rootId = 0;
    uint16_t gunnerSeatId = 0;
    kesk::orn2::world::SimpleObjectNetworkable* root = nullptr;
    ReplicaFireArms* gun = nullptr;

    // The hull's newest state; null before one arrived.
    const kesk::orn2::world::SimpleObjectRecord* hull() const {
        if (!root || root->getRingCount() == 0) return nullptr;
        return root->getRingEntry(root->getNewestIndex());
    }
    // The rounds left in the gun's belt; -1 before the gun's state arrived.
    int32_t rounds() const { return gun && !gun->magazines.empty() ? gun->magazines.front() : -1; }
};

// The jeeps a client holds, in the order the server made them.
class JeepReplicas {
public:
    // What the join asks for so that the client holds every jeep: on the sample level with a jeep spawner placed,
    // the jeep is the first object the server makes at run time (and again as the round starts).
    void ask(GameTestClient& client, GameTestClient::JoinRequest& request) {
        namespace world = kesk::orn2::world;
        request.runTimeClasses = {world::SimpleObjectNetworkableTraits::c_classId};
        request.runTimeTree = [this, &client, next = request.runTimeTree](uint32_t classId,
                                                                          uint16_t networkId) -> world::IObject* {
            if (classId != world::SimpleObjectNetworkableTraits::c_classId)
                return next ? next(classId, networkId) : nullptr;
            hold(client, networkId);
            return nullptr;
        };
    }
    size_t size() const { return m_jeeps.size(); }
    const JeepReplica& only() const { return m_jeeps.front(); }

private:
    void hold(GameTestClient& client, uint16_t networkId) {
        namespace world = kesk::orn2::world;
        JeepReplica& jeep = m_jeeps.emplace_back();
        jeep.rootId = networkId;
        client.holdGhostTree(networkId, [&]() -> world::IObject* {
            auto* hull = new world::CompositeObject(nullptr);
            hull->setComponent(world::IID_IPhysicsNode, &mobileNode());
            auto* armor = new world::Armor(nullptr);
            armor->setMaxHitPoints(JeepReplica::c_maxHitPoints);
            armor->setHitPoints(JeepReplica::c_maxHitPoints);
            hull->setComponent(world::IID_IArmor, armor);
            armor->release();
            GameTestClient::attachReplica(hull, world::SimpleObjectNetworkableTraits::c_classId);
            jeep.root = dynamic_cast<world::SimpleObjectNetworkable*>(world::networkableOf(hull));
            return hull;
        });
        // The gunner's position is a unit of its own, with the next id.
        jeep.gunnerSeatId = static_cast<uint16_t>(networkId + 1);
        client.holdGhostTree(jeep.gunnerSeatId, [&]() -> world::IObject* {
            auto* seat = new world::CompositeObject(nullptr);
            seat->m_template = &m_seatTemplate;
            seat->setComponent(world::IID_IPhysicsNode, &m_nodes.emplace_back());
            GameTestClient::attachReplica(seat, world::PlayerControlObjectNetworkableTraits::c_classId);
            auto* gun = new ReplicaFireArms(JeepReplica::c_beltRounds, 1);
            gun->m_template = &m_gunTemplate;
            gun->setComponent(world::IID_IPhysicsNode, &m_nodes.emplace_back());
            GameTestClient::attachReplica(gun, world::CID_FireArmsNetworkable);
            if (auto* held = world::networkableOf(gun)) held->setApplyLock(false);
            seat->addChild(gun);
            jeep.gun = gun;
            return seat;
        });
    }
    testsupport::PhysicsNodeFake& mobileNode() {
        testsupport::PhysicsNodeFake& node = m_nodes.emplace_back();
        node.mobile = true;
        return node;
    }

    // The parts are told apart by their templates, as the server's are.
    worldtest::FakeTemplate m_seatTemplate{"jeep_gunner"};
    worldtest::FakeTemplate m_gunTemplate{"jeep_gun"};
    // The replicas' physics nodes outlive the client's objects.
    std::deque<testsupport::PhysicsNodeFake> m_nodes;
    std::deque<JeepReplica> m_jeeps;
};

}  // namespace vdtest
