#pragma once
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Physics/IPhysicsSystem.h"
#include "RecordingObjectManager.h"

namespace worldtest {

// An object manager that finds objects by name and by colliding grid id from maps of the test.
class LookupObjectManager : public RecordingObjectManager {
public:
    IObject* getObjectByName(const std::string& name) override {
        for (IObject* object : named)
            if (object->getName().size() == name.size() &&
                std::equal(name.begin(), name.end(), object->getName().begin(),
                           [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
                return object;
        return nullptr;
    }
    IObject* getCollidingObjectById(ObjectId id) override {
        const auto found = colliding.find(id);
        return found == colliding.end() ? nullptr : found->second;
    }
    ObjectMap& getCollidingObjects() override { return colliding; }
    void initGrid(const Vec2& min, const Vec2& max, int levels, const Vec3& heights) override {
        gridCalls.push_back({min, max, levels, heights});
    }
    void refreshTerrainSampling() override { ++refreshes; }

    struct GridCall {
        Vec2 min, max;
        int levels;
        Vec3 heights;
    };
    std::vector<IObject*> named;
    ObjectMap colliding;
    std::vector<GridCall> gridCalls;
    int refreshes = 0;
};

class FakePlayer : public IPlayer {
public:
    explicit FakePlayer(std::string name) : m_name(std::move(name)) {}
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override { return iid == IID_IBase ? this : nullptr; }
    const std::string& getName() override { return m_name; }
    void changeFlags(uint32_t set, uint32_t clear) override { flags = (flags | set) & ~clear; }
    bool hasFlags(uint32_t set, uint32_t clear) override { return (flags & set) == set && (flags & clear) == 0; }
    IObject* getVehicle() override { return vehicle; }
    bool setVehicle(IObject* object, int32_t inputId) override {
        vehicleCalls.push_back({object, inputId});
        if (refuseVehicle) return false;
        vehicle = object;
        return true;
    }

    struct VehicleCall {
        IObject* object;
        int32_t inputId;
    };
    uint32_t flags = 0;
    IObject* vehicle = nullptr;
    bool refuseVehicle = false;
    std::vector<VehicleCall> vehicleCalls;

private:
    std::string m_name;
};

// Holds players the test made and the classes it registered; stands in as the singleton while it lives.
class FakePlayerManager : public IPlayerManager {
public:
    FakePlayerManager() : m_previous(playerManager) { playerManager = this; }
    ~FakePlayerManager() override {
        playerManager = m_previous;
        for (IPlayer* player : players) delete static_cast<FakePlayer*>(player);
    }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IPlayerManager ? this : nullptr;
    }
    IPlayer* createPlayer(const std::string& className, const std::string& playerName, int32_t id) override {
        createCalls.push_back(className + " " + playerName + " " + std::to_string(id));
        for (const auto& [classId, name] : classes)
            if (name.size() >= className.size() && name.compare(0, className.size(), className) == 0)
                return add(playerName);
        return nullptr;
    }
    IPlayer* findPlayerByName(const std::string& name) override {
        for (IPlayer* player : players)
            if (player->getName() == name) return player;
        return nullptr;
    }
    PlayerList& getPlayers() override { return players; }
    void listPlayerClasses(PlayerClassList& out) override { out.insert(out.end(), classes.begin(), classes.end()); }
    IPlayer* getActivePlayer() override { return active; }
    void setActivePlayer(IPlayer* player) override { active = player; }
    bool saveAll(const std::string& fileName) override {
        savedFiles.push_back(fileName);
        return saveSucceeds;
    }

    FakePlayer* add(const std::string& name) {
        auto* player = new FakePlayer(name);
        players.push_back(player);
        return player;
    }

    PlayerList players;
    PlayerClassList classes;
    IPlayer* active = nullptr;
    bool saveSucceeds = true;
    std::vector<std::string> createCalls;
    std::vector<std::string> savedFiles;

private:
    IPlayerManager* m_previous;
};

class FakePhysicsSystem : public IPhysicsSystem {
public:
    FakePhysicsSystem() : m_previous(basicPhysicsSystem) { basicPhysicsSystem = this; }
    ~FakePhysicsSystem() override { basicPhysicsSystem = m_previous; }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IPhysicsSystem ? this : nullptr;
    }
    float getGravity() override { return gravity; }
    void setGravity(float value) override { gravity = value; }
    const Vec3& getWind() override { return wind; }
    void setWind(float x, float y, float z) override { wind = Vec3(x, y, z); }
    float getAirDensityZeroAtHeight() override { return airHeight; }
    void setAirDensityZeroAtHeight(float value) override { airHeight = value; }
    std::string listProperties() override { return "gravity -9.81\n"; }

    float gravity = -9.81f;
    Vec3 wind;
    float airHeight = 0.0f;

private:
    IPhysicsSystem* m_previous;
};

class FakeObjectTemplateManager : public IObjectTemplateManager {
public:
    FakeObjectTemplateManager() : m_previous(objectTemplateManager) { objectTemplateManager = this; }
    ~FakeObjectTemplateManager() override { objectTemplateManager = m_previous; }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IObjectTemplateManager ? this : nullptr;
    }
    IObjectTemplate* getTemplate(const std::string& name) override {
        for (IObjectTemplate* t : templates) {
            const std::string& own = t->getName();
            if (own.size() == name.size() &&
                std::equal(own.begin(), own.end(), name.begin(),
                           [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
                return t;
        }
        return nullptr;
    }

    std::vector<IObjectTemplate*> templates;

private:
    IObjectTemplateManager* m_previous;
};

}  // namespace worldtest
