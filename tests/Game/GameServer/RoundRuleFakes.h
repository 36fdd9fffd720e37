#pragma once
// What the round's rules read besides players: armoured seats a player sits in, control points and spawn groups.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Engine/World/Armor.h"
#include "Engine/World/IControlPoint.h"
#include "Engine/World/ISpawnGroups.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/ISpawnPointManager.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Game/Players/PlayerFakes.h"

namespace vdtest {

// The template of what takes damage: a simple object's kind, of the class it is given (a soldier's, say).
class DamageableTemplate final : public playertest::ClassTemplate {
public:
    DamageableTemplate(std::string name, uint32_t classId) : ClassTemplate(std::move(name), classId) {}
    kesk::orn2::world::IObjectTemplate* queryClass(uint32_t classId) override {
        return classId == getClassId() || classId == kesk::orn2::world::CID_SimpleObjectTemplate ? this : nullptr;
    }
};

// A seat with hit points: a soldier or a vehicle a player sits in. It is its own one position unless it is given
// positions of its own (the seats of a vehicle).
class ArmouredSeat final : public playertest::LoggedObject, public kesk::orn2::world::IPlayerControlObject {
public:
    ArmouredSeat(kesk::orn2::world::IObjectTemplate* objectTemplate, const std::string& name, float hitPoints,
                 std::vector<std::string>* log = nullptr)
        : LoggedObject(objectTemplate, name, log) {
        m_cameras = {&m_camera};
        armor = new kesk::orn2::world::Armor(nullptr);
        armor->setOwner(this);
        armor->setMaxHitPoints(hitPoints);
        armor->setHitPoints(hitPoints);
        setComponent(kesk::orn2::world::IID_IArmor, armor);
        armor->release();
    }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == kesk::orn2::world::IID_IPlayerControlObject)
            return static_cast<kesk::orn2::world::IPlayerControlObject*>(this);
        return LoggedObject::queryInterface(iid);
    }
    bool isOccupied() override { return false; }
    const std::vector<kesk::orn2::world::ICameraObject*>& getCameras() override { return m_cameras; }
    kesk::orn2::world::IPlayer* getPlayer() override { return occupant; }
    std::vector<kesk::orn2::world::IPlayerControlObject*> getOccupiedPositions() override {
        if (positions.empty()) return IPlayerControlObject::getOccupiedPositions();
        std::vector<kesk::orn2::world::IPlayerControlObject*> taken;
        for (kesk::orn2::world::IPlayerControlObject* position : positions)
            if (position->getPlayer()) taken.push_back(position);
        return taken;
    }
    ~ArmouredSeat() override { setComponent(kesk::orn2::world::IID_IArmor, nullptr); }
    // The player who has left (message 3, with its id) no longer sits here, as in a real seat; one that ends with
    // its armour goes when the armour tells it it is destroyed.
    void handleMessage(uint32_t message, uint32_t argument) override {
        LoggedObject::handleMessage(message, argument);
        if (message == 3 && occupant && static_cast<uint32_t>(occupant->getId()) == argument) occupant = nullptr;
        if (message == kesk::orn2::world::c_armorMessageDestroyed && endsWithItsArmour) kill();
    }
    void kill() override {
        ++kills;
        LoggedObject::kill();
    }

    kesk::orn2::world::Armor* armor = nullptr;
    kesk::orn2::world::IPlayer* occupant = nullptr;
    std::vector<kesk::orn2::world::IPlayerControlObject*> positions;
    bool endsWithItsArmour = false;
    int32_t kills = 0;

private:
    playertest::FakeCamera m_camera;
    std::vector<kesk::orn2::world::ICameraObject*> m_cameras;
};

class FakeControlPoint final : public playertest::LoggedObject, public kesk::orn2::world::IControlPoint {
public:
    FakeControlPoint(kesk::orn2::world::IObjectTemplate* objectTemplate, int32_t owner, bool held, uint32_t value1,
                     uint32_t value2)
        : LoggedObject(objectTemplate, "point", nullptr), team(owner), spawnsHeld(held), area1(value1),
          area2(value2) {}
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == kesk::orn2::world::IID_IControlPoint) return static_cast<kesk::orn2::world::IControlPoint*>(this);
        return LoggedObject::queryInterface(iid);
    }
    int32_t getTeam() override { return team; }
    bool isHeld() override { return spawnsHeld; }
    uint32_t getAreaValueTeam1() override { return area1; }
    uint32_t getAreaValueTeam2() override { return area2; }
    int32_t getSpawnGroupId() override { return spawnGroup; }

    int32_t team;
    // The group its template hands the owner.
    int32_t spawnGroup = -1;
    bool spawnsHeld;
    uint32_t area1;
    uint32_t area2;
};

// The game's spawn groups as the round rules ask for them, installed for its life.
class FakeSpawnGroups final : public kesk::orn2::world::ISpawnPointManager, public kesk::orn2::world::ISpawnGroups {
public:
    FakeSpawnGroups() : m_saved(kesk::orn2::world::spawnPointManager) {
        kesk::orn2::world::spawnPointManager = this;
    }
    ~FakeSpawnGroups() override { kesk::orn2::world::spawnPointManager = m_saved; }
    FakeSpawnGroups(const FakeSpawnGroups&) = delete;
    FakeSpawnGroups& operator=(const FakeSpawnGroups&) = delete;
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == kesk::orn2::world::IID_ISpawnGroups) return static_cast<kesk::orn2::world::ISpawnGroups*>(this);
        if (iid == kesk::orn2::IID_IBase || iid == kesk::orn2::world::IID_ISpawnPointManager)
            return static_cast<kesk::orn2::world::ISpawnPointManager*>(this);
        return nullptr;
    }
    bool addSpawnPoint(kesk::orn2::world::ISpawnPoint*) override { return false; }
    kesk::orn2::world::ISpawnPoint* removeSpawnPoint(kesk::orn2::world::ISpawnPoint*) override { return nullptr; }
    void clear() override {}
    const std::vector<uint32_t>& getGroupsOfTeam(int32_t team) override {
        m_answer = groups[team];
        return m_answer;
    }
    bool hasChangeableGroupNotOfTeam(int32_t team) override { return changeable[team]; }

    std::map<int32_t, std::vector<uint32_t>> groups;
    std::map<int32_t, bool> changeable;

private:
    kesk::orn2::world::ISpawnPointManager* m_saved;
    std::vector<uint32_t> m_answer;
};

}  // namespace vdtest
