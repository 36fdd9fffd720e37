#pragma once
// Vehicles as the game server's entering and leaving reach them: positions that take a player (hiding its soldier
// inside, or showing it in a seat part) and give it back, a soldier that is its own one position, a two-seat jeep on
// a wheel, and a vehicle finder that finds one free position and one occupied, whatever is asked.
#include <string>
#include <utility>
#include <vector>

#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/IPlayerControlObjectTemplate.h"
#include "Engine/World/VehicleFinder.h"
#include "Engine/World/Vehicles/PlayerControlObjectTemplate.h"
#include "Game/GameServer/IdNetworkable.h"
#include "Game/Players/PlayerFakes.h"
#include "support/PhysicsNodeFake.h"

namespace vdtest {
namespace vehiclefakes {

namespace world = kesk::orn2::world;
namespace orn2 = kesk::orn2;
using kesk::orn2::Vec3;

// The template of a vehicle's positions: how much of its speed a soldier getting out keeps, which its settings,
// a real vehicle template's, answer.
class VehicleTemplate final : public playertest::ClassTemplate {
public:
    explicit VehicleTemplate(std::string name)
        : ClassTemplate(std::move(name), world::CID_PlayerControlObjectTemplate),
          settings(dynamic_cast<world::PlayerControlObjectTemplate*>(
              world::PlayerControlObjectTemplate::create(world::IID_IObjectTemplate, 0))) {}
    ~VehicleTemplate() override { settings->release(); }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == world::IID_IPlayerControlObjectTemplate) return settings->queryInterface(iid);
        return ClassTemplate::queryInterface(iid);
    }
    world::IObjectTemplate* queryClass(uint32_t classId) override {
        return classId == world::CID_PlayerControlObjectTemplate ? this : nullptr;
    }

    world::PlayerControlObjectTemplate* settings;
};

// A position of a vehicle as the positions take a player: the player's soldier is hidden inside as a disabled
// part, or shown in the position's seat part when it has one, and handed back on the way out.
class FakePosition : public playertest::LoggedObject, public world::IPlayerControlObject {
public:
    FakePosition(world::IObjectTemplate* objectTemplate, const std::string& name, int32_t pcoId)
        : LoggedObject(objectTemplate, name, nullptr), m_pcoId(pcoId) {
        m_cameras = {&m_camera};
    }
    ~FakePosition() override { m_physicsNode = nullptr; }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == world::IID_IPlayerControlObject) return static_cast<world::IPlayerControlObject*>(this);
        return LoggedObject::queryInterface(iid);
    }
    void update(float, uint32_t) override { ++updates; }

    world::IPlayer* getPlayer() override { return occupant; }
    world::IObject* getPlayerObject() override { return body; }
    bool isOccupied() override { return occupant != nullptr; }
    bool enter(world::IPlayer* player, bool force) override {
        if (!player || (occupant && !force)) return false;
        occupant = player;
        body = player->getVehicle();
        if (body && !seat) body->setFlags(world::disabled, 0);
        player->setVehicle(this, m_pcoId);
        return true;
    }
    bool exit(bool keepPlayer) override {
        if (occupant && body) {
            if (!seat) body->setFlags(0, world::disabled);
            if (world::IPlayerControlObject* own = world::findControlObjectAbove(body)) own->enter(occupant, false);
        }
        if (!keepPlayer) occupant = nullptr;
        body = nullptr;
        return true;
    }
    world::IObject* detachPlayer() override {
        occupant = nullptr;
        return body;
    }
    int32_t getPcoId() override { return m_pcoId; }
    const std::vector<world::ICameraObject*>& getCameras() override { return m_cameras; }
    int32_t getTeam() override { return team >= 0 ? team : IPlayerControlObject::getTeam(); }
    std::vector<world::IPlayerControlObject*> getOccupiedPositions() override {
        std::vector<world::IPlayerControlObject*> taken;
        if (occupant) taken.push_back(this);
        for (FakePosition* position : positions)
            if (position->occupant) taken.push_back(position);
        return taken;
    }
    void carry(IdNetworkable& networkable) { m_networkable = &networkable; }
    void carryNothing() { m_networkable = nullptr; }
    void give(testsupport::PhysicsNodeFake& node) {
        node.owner = this;
        m_physicsNode = &node;
    }

    world::IPlayer* occupant = nullptr;
    world::IObject* body = nullptr;
    world::IObject* seat = nullptr;
    std::vector<FakePosition*> positions;
    int32_t team = -1;
    int32_t updates = 0;

private:
    int32_t m_pcoId;
    playertest::FakeCamera m_camera;
    std::vector<world::ICameraObject*> m_cameras;
};

// A soldier: its own one position, and the operations the game's rules ask of it.
class FakeSoldier final : public FakePosition, public world::IGameSoldier {
public:
    using FakePosition::FakePosition;
    bool enter(world::IPlayer* player, bool) override {
        if (!player) return false;
        occupant = player;
        player->setVehicle(this, 0);
        return true;
    }
    bool exit(bool) override { return true; }
    void setFirstPerson(bool on) override { firstPerson.push_back(on); }
    bool isReadyForAction() override { return ready; }

    std::vector<bool> firstPerson;
    bool ready = true;
};

// A two-seat jeep, driver and gunner, on wheels, with a seat part for the gunner when asked; and a soldier.
struct Jeep {
    Jeep(VehicleTemplate& vehicles, world::IObjectTemplate& soldiers, world::IObjectTemplate& seats,
         world::IObjectTemplate& parts, bool gunnerSeat, uint16_t firstNetworkId)
        : hull(&vehicles, "jeep", 0), gunner(&vehicles, "gunner", 1), wheel(&parts, "wheel", nullptr),
          seatPart(&seats, "seat", nullptr), soldier(&soldiers, "soldier", 0), hullId(firstNetworkId),
          gunnerId(uint16_t(firstNetworkId + 1)), soldierId(uint16_t(firstNetworkId + 2)) {
        hull.addChild(&wheel);
        hull.addChild(&gunner);
        hull.positions = {&gunner};
        if (gunnerSeat) {
            gunner.addChild(&seatPart);
            gunner.seat = &seatPart;
        }
        hull.carry(hullId);
        gunner.carry(gunnerId);
        soldier.carry(soldierId);
    }

    FakePosition hull;
    FakePosition gunner;
    playertest::LoggedObject wheel;
    playertest::LoggedObject seatPart;
    FakeSoldier soldier;
    IdNetworkable hullId, gunnerId, soldierId;
};

// The vehicles near a place, as the finder would find them: one free position and one occupied, whatever is asked.
struct FakeFinder final : world::IVehicleSearch {
    FakeFinder() { world::VehicleFinder::search = this; }
    ~FakeFinder() override { world::VehicleFinder::search = nullptr; }
    FakeFinder(const FakeFinder&) = delete;
    FakeFinder& operator=(const FakeFinder&) = delete;
    world::IObject* findNearest(const Vec3&, float, int32_t, int32_t, world::IObject**) override { return nullptr; }
    world::IPlayerControlObject* findNearestPosition(const Vec3&, float radius, int32_t, bool useEntryRadius,
                                                     world::IPlayerControlObject** occupiedOut) override {
        asked.push_back(std::to_string(int(radius)) + (useEntryRadius ? " reach" : "") + (occupiedOut ? " +" : ""));
        if (occupiedOut) *occupiedOut = occupied;
        return free;
    }
    world::IPlayerControlObject* isEnterable(world::IObject*, const Vec3&, float radius, bool) override {
        asked.push_back("enterable " + std::to_string(int(radius)));
        return free;
    }

    world::IPlayerControlObject* free = nullptr;
    world::IPlayerControlObject* occupied = nullptr;
    std::vector<std::string> asked;
};

}  // namespace vehiclefakes

using vehiclefakes::FakeFinder;
using vehiclefakes::FakePosition;
using vehiclefakes::FakeSoldier;
using vehiclefakes::Jeep;
using vehiclefakes::VehicleTemplate;

}  // namespace vdtest
