#pragma once
// A test client's replicas of the sample mod's vehicles, made as a real client makes them from their templates:
// the hull (a moving body with its armour) and, of the jeep, the gunner's seat with the gun on it, each under the
// network id the server gives its position.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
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
    // Holds the jeep's hull and, under the next id (the gunner's position is a unit of its own), its gunner's seat
    // with the gun on it.
    void holdJeep(GameTestClient& client, JeepReplica& jeep, uint16_t networkId) {
        namespace world = kesk::orn2::world;
        holdHull(client, jeep, networkId, JeepReplica::c_maxHitPoints);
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

    // The replicas' physics nodes outlive the client's objects.
    std::deque<testsupport::PhysicsNodeFake> m_nodes;
    // The jeep's parts are told apart by their templates, as the server's are.
    worldtest::FakeTemplate m_seatTemplate{"jeep_gunner"};
    worldtest::FakeTemplate m_gunTemplate{"jeep_gun"};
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
    void hold(GameTestClient& client, uint16_t networkId) override { holdJeep(client, m_jeeps.emplace_back(), networkId); }

    std::deque<JeepReplica> m_jeeps;
};

// A vehicle template of the sample mod that a soldier can enter, as its templates give it.
struct SampleVehicleTemplate {
    const char* name;
    // The spawner that makes it.
    const char* spawner;
    float maxHitPoints;
    // The jeep's gunner sits on a seat of his own with the gun on it; the others replicate their hull alone.
    bool gunnerSeat;
};
inline constexpr SampleVehicleTemplate c_sampleVehicleTemplates[] = {
    {"jeep", "jeep_spawner", JeepReplica::c_maxHitPoints, true},
    {"tank", "tank_spawner", 400.0f, false},
    {"boat", "boat_spawner", 100.0f, false},
    {"aircraft", "aircraft_spawner", 100.0f, false},
};

// The vehicle templates whose spawners the script places, each once, in the order it first places one: the order
// the server first announces a vehicle of each, since a spawner makes its vehicle on the level's first frame.
inline std::vector<const SampleVehicleTemplate*> vehiclesPlacedBy(const std::string& script) {
    std::vector<const SampleVehicleTemplate*> placed;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string command, name;
        words >> command >> name;
        if (command != "Object.create") continue;
        for (const SampleVehicleTemplate& vehicle : c_sampleVehicleTemplates)
            if (name == vehicle.spawner && std::find(placed.begin(), placed.end(), &vehicle) == placed.end())
                placed.push_back(&vehicle);
    }
    return placed;
}

// Which vehicle each template the server announces is, for a client out of the server's process: the templates
// met take the placed vehicles in order, as the level's spawners made them; those met after are none of them.
class PlacedVehicleTemplates {
public:
    explicit PlacedVehicleTemplates(std::vector<const SampleVehicleTemplate*> placed) : m_placed(std::move(placed)) {}
    // Null for a template that is no vehicle.
    const SampleVehicleTemplate* of(uint32_t templateId) {
        const auto known = m_met.find(templateId);
        if (known != m_met.end()) return known->second;
        const SampleVehicleTemplate* next = m_met.size() < m_placed.size() ? m_placed[m_met.size()] : nullptr;
        m_met.emplace(templateId, next);
        return next;
    }

private:
    std::vector<const SampleVehicleTemplate*> m_placed;
    std::map<uint32_t, const SampleVehicleTemplate*> m_met;
};

// The vehicles of several templates a client holds, each held as its template makes it (the jeep with its gunner's
// seat, the others as their hull), in the order the server made them.
class VehicleReplicas final : public RunTimeVehicles {
public:
    // Which vehicle a template is; null for none.
    using Templates = std::function<const SampleVehicleTemplate*(uint32_t templateId)>;
    explicit VehicleReplicas(Templates templates) : m_templates(std::move(templates)) {}

    void ask(GameTestClient& client, GameTestClient::JoinRequest& request) {
        RunTimeVehicles::ask(client, request);
        request.runTimeClassOf = [this](uint32_t templateId) -> uint32_t {
            return m_templates(templateId) ? kesk::orn2::world::SimpleObjectNetworkableTraits::c_classId : 0;
        };
    }
    const std::deque<JeepReplica>& jeeps() const { return m_jeeps; }
    // The hulls of the vehicles but the jeeps, with the template of each.
    const std::deque<std::pair<const SampleVehicleTemplate*, HullReplica>>& hulls() const { return m_hulls; }

private:
    void hold(GameTestClient& client, uint16_t networkId) override {
        const SampleVehicleTemplate* vehicle = m_templates(client.announcedTemplate(networkId));
        if (!vehicle) return;
        if (vehicle->gunnerSeat) return holdJeep(client, m_jeeps.emplace_back(), networkId);
        auto& held = m_hulls.emplace_back(vehicle, HullReplica{});
        holdHull(client, held.second, networkId, vehicle->maxHitPoints);
    }

    Templates m_templates;
    std::deque<JeepReplica> m_jeeps;
    std::deque<std::pair<const SampleVehicleTemplate*, HullReplica>> m_hulls;
};

}  // namespace vdtest
