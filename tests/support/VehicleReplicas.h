#pragma once
// A test client's replicas of the sample mod's vehicles, made as a real client makes them from their templates:
// the hull (a moving body with its armour) and, of the jeep, the gunner's seat with the gun on it, each under the
// network id the server gives its position.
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

// The hull of one vehicle as a client holds it.
struct HullReplica {
    uint16_t rootId = 0;
    kesk::orn2::world::SimpleObjectNetworkable* root = nullptr;

    // The hull's newest state; null before one arrived.
    const kesk::orn2::world::SimpleObjectRecord* hull() const {
        if (!root || root->getRingCount() == 0) return nullptr;
        return root->getRingEntry(root->getNewestIndex());
    }
};

// One jeep as a client holds it.
struct JeepReplica : HullReplica {
    // The most hit points of the jeep's armour, and its gun's belt, as the jeep's templates give them.
    static constexpr float c_maxHitPoints = 100.0f;
    static constexpr int32_t c_beltRounds = 100;

    uint16_t gunnerSeatId = 0;
    ReplicaFireArms* gun = nullptr;
    // The rounds left in the gun's belt; -1 before the gun's state arrived.
    int32_t rounds() const { return gun && !gun->magazines.empty() ? gun->magazines.front() : -1; }
};

// What a client holds of the vehicles the server makes at run time: on the sample level with one spawner placed,
// its vehicle is the first object the server makes at run time (and again as the round starts), and the join asks
// to hold every object of that template.
class RunTimeVehicles {
public:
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

protected:
    RunTimeVehicles() = default;
    ~RunTimeVehicles() = default;
    virtual void hold(GameTestClient& client, uint16_t networkId) = 0;

    // Holds the hull under the vehicle's network id, its armour of the template's most hit points.
    void holdHull(GameTestClient& client, HullReplica& replica, uint16_t networkId, float maxHitPoints) {
        namespace world = kesk::orn2::world;
        replica.rootId = networkId;
        client.holdGhostTree(networkId, [&]() -> world::IObject* {
            auto* hull = new world::CompositeObject(nullptr);
            hull->setComponent(world::IID_IPhysicsNode, &mobileNode());
            auto* armor = new world::Armor(nullptr);
            armor->setMaxHitPoints(maxHitPoints);
            armor->setHitPoints(maxHitPoints);
            hull->setComponent(world::IID_IArmor, armor);
            armor->release();
            GameTestClient::attachReplica(hull, world::SimpleObjectNetworkableTraits::c_classId);
            replica.root = dynamic_cast<world::SimpleObjectNetworkable*>(world::networkableOf(hull));
            return hull;
        });
    }
    testsupport::PhysicsNodeFake& mobileNode() {
        testsupport::PhysicsNodeFake& node = m_nodes.emplace_back();
        node.mobile = true;
        return node;
    }

    // The replicas' physics nodes outlive the client's objects.
    std::deque<testsupport::PhysicsNodeFake> m_nodes;
};

// The vehicles of one template that replicate their hull alone (the sample tank, boat and aircraft), in the order
// the server made them.
class HullReplicas final : public RunTimeVehicles {
public:
    // The most hit points of the vehicle's armour, as its template gives them.
    explicit HullReplicas(float maxHitPoints) : m_maxHitPoints(maxHitPoints) {}
    size_t size() const { return m_hulls.size(); }
    const HullReplica& only() const { return m_hulls.front(); }

private:
    void hold(GameTestClient& client, uint16_t networkId) override {
        holdHull(client, m_hulls.emplace_back(), networkId, m_maxHitPoints);
    }

    float m_maxHitPoints;
    std::deque<HullReplica> m_hulls;
};

// The jeeps a client holds, in the order the server made them.
class JeepReplicas final : public RunTimeVehicles {
public:
    size_t size() const { return m_jeeps.size(); }
    const JeepReplica& only() const { return m_jeeps.front(); }

private:
    void hold(GameTestClient& client, uint16_t networkId) override {
        namespace world = kesk::orn2::world;
        JeepReplica& jeep = m_jeeps.emplace_back();
        holdHull(client, jeep, networkId, JeepReplica::c_maxHitPoints);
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
    // The parts are told apart by their templates, as the server's are.
    worldtest::FakeTemplate m_seatTemplate{"jeep_gunner"};
    worldtest::FakeTemplate m_gunTemplate{"jeep_gun"};
    std::deque<JeepReplica> m_jeeps;
};

}  // namespace vdtest
