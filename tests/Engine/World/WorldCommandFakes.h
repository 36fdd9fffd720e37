/*
 * Test doubles for the managers and the player that the world's console commands reach: they
 * record what they were asked and answer from public fields that a test fills in. The player,
 * physics and template managers each stand in for a global pointer, which their constructor saves
 * and replaces and their destructor puts back. Fakes of the same kind must therefore be destroyed
 * in the reverse order of their making, as locals and fixture members are. Their reference counts
 * are constants, so a fake lives as long as its scope and not until a last release.
 */
#pragma once
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/ObjectTemplateManager.h"
#include "Engine/World/Physics/IPhysicsSystem.h"
#include "RecordingObjectManager.h"
#include "TestGamePlayer.h"

namespace worldtest {

// An object manager that finds objects by name and by colliding grid id from maps of the test.
class LookupObjectManager : public RecordingObjectManager {
public:
    IObject* getObjectByName(const std::string& name) override {
        // The sizes are compared first because std::equal takes its length from the first range
        // and would read past the end of a shorter name. Case is ignored, so "Jeep" finds "jeep",
        // and of two objects with the same name the one entered first wins.
        for (IObject* object : named)
            if (object->getName().size() == name.size() &&
                std::equal(name.begin(), name.end(), object->getName().begin(),
                           [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
                return object;
        return nullptr;
    }
    IObject* getCollidingObjectById(ObjectId id) override {
        // Uses find because operator[] would enter a null object for an unknown id into the very
        // map that getCollidingObjects hands out.
        const auto found = colliding.find(id);
        return found == colliding.end() ? nullptr : found->second;
    }
    ObjectMap& getCollidingObjects() override { return colliding; }
    void initGrid(const Vec2& min, const Vec2& max, int levels, const Vec3& heights) override {
        // No grid is built; a test reads the bounds, levels and heights back from the recorded
        // call.
        gridCalls.push_back({min, max, levels, heights});
    }
    void refreshTerrainSampling() override { ++refreshes; }

    struct GridCall {
        Vec2 min, max;
        int levels;
        Vec3 heights;
    };
    // The objects are not owned here. Lookup by name reads this list and lookup by id reads the
    // map below, so an object that is to be found both ways must be entered in both.
    std::vector<IObject*> named;
    ObjectMap colliding;
    std::vector<GridCall> gridCalls;
    int refreshes = 0;
};

// A player that takes or refuses the vehicles it is given and keeps what it was asked.
class FakePlayer : public TestGamePlayer {
public:
    explicit FakePlayer(const std::string& playerName) : TestGamePlayer(0, playerName) {}
    IObject* getVehicle() override { return vehicle; }
    bool setVehicle(IObject* object, int32_t inputId) override {
        // Recorded before the refusal is looked at, so a refused call counts in vehicleCalls too,
        // while the vehicle stays what it was.
        vehicleCalls.push_back({object, inputId});
        if (refuseVehicle) return false;
        vehicle = object;
        return true;
    }

    struct VehicleCall {
        IObject* object;
        int32_t inputId;
    };
    IObject* vehicle = nullptr;
    bool refuseVehicle = false;
    std::vector<VehicleCall> vehicleCalls;
};

// Holds players the test made and the classes it registered; stands in as the singleton while it lives.
class FakePlayerManager : public IPlayerManager {
public:
    FakePlayerManager() : m_previous(playerManager) { playerManager = this; }
    ~FakePlayerManager() override {
        playerManager = m_previous;
        // The manager owns its players. The cast holds because add() puts FakePlayer objects made
        // with new into the list; a player of another type or on the stack must not be entered.
        for (IPlayer* player : players) delete static_cast<FakePlayer*>(player);
    }
    // Nothing is counted, so release() does not destroy the fake, and queryInterface can hand out
    // this without taking a reference.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IPlayerManager ? this : nullptr;
    }
    IPlayer* createPlayer(const std::string& className, const std::string& playerName, int32_t id) override {
        // Kept before the class is looked up, so a failed creation leaves its trace as well. The
        // id goes no further than this text.
        createCalls.push_back(className + " " + playerName + " " + std::to_string(id));
        // The given name need only be the start of a registered one, case included: with VDPlayer
        // and VDBot registered, "VDB" passes over the first and matches the second, while "Tank"
        // matches neither and yields null. An empty name matches the first class there is. The
        // class just decides whether a player is made; the result is a FakePlayer either way.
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
    const std::vector<IPlayer*>& getPlayers() override { return players; }
    void getPlayerClasses(std::vector<std::pair<uint32_t, std::string>>& out) override {
        // Appends to the caller's list and leaves what it already holds.
        out.insert(out.end(), classes.begin(), classes.end());
    }
    IPlayer* getActivePlayer() override { return active; }
    void setActivePlayer(IPlayer* player) override { active = player; }
    bool saveAll(const std::string& fileName) override {
        // Writes no file: the name is kept and the answer is whatever the test chose.
        savedFiles.push_back(fileName);
        return saveSucceeds;
    }

    // Nothing of the commands reaches these.
    void addPlayer(IPlayer*) override {}
    void removePlayer(IPlayer*) override {}
    IPlayer* getPlayer(int32_t) override { return nullptr; }
    IPlayer* getNextPlayer(int32_t) override { return nullptr; }
    IPlayer* getLocalPlayer() override { return nullptr; }
    void setLocalPlayer(IPlayer*) override {}
    void setLocalPlayerById(int32_t) override {}
    const std::vector<IPlayer*>& getSortedPlayers() override { return players; }
    void deliverToPlayers(int32_t, int32_t, int32_t) override {}
    void registerPlayerClass(uint32_t, const std::string&) override {}
    std::string getPlayerClassName(uint32_t) override { return std::string(); }
    IPlayer* createPlayerOfClass(uint32_t, const std::string&, int32_t) override { return nullptr; }
    int32_t getPlayerCount() override { return static_cast<int32_t>(players.size()); }
    int32_t countPlayersOfTeam(int32_t) override { return 0; }
    int32_t chooseTeam(float, float) override { return 0; }
    bool detachPlayer(int32_t) override { return false; }
    bool reattachPlayer(int32_t) override { return false; }
    bool renamePlayer(IPlayer*, const std::string&) override { return false; }
    int32_t countHumanPlayers() override { return 0; }
    int32_t countHumanPlayersOfTeam(int32_t) override { return 0; }
    int32_t countConnectedHumans() override { return 0; }
    int32_t countConnectedHumansOfTeam(int32_t) override { return 0; }

    FakePlayer* add(const std::string& name) {
        auto* player = new FakePlayer(name);
        players.push_back(player);
        return player;
    }

    std::vector<IPlayer*> players;
    std::vector<std::pair<uint32_t, std::string>> classes;
    IPlayer* active = nullptr;
    bool saveSucceeds = true;
    std::vector<std::string> createCalls;
    std::vector<std::string> savedFiles;

private:
    IPlayerManager* m_previous;
};

// The same with the players found by id, as the server's manager finds them.
class PlayersById final : public FakePlayerManager {
public:
    IPlayer* getPlayer(int32_t id) override {
        for (IPlayer* player : players)
            if (player->getId() == id) return player;
        return nullptr;
    }
};

// Physics settings held in plain fields, installed as the global physics system for the life of
// the object, so that a test can compare behaviour before and after it exists.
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
    // A fixed text that does not follow the gravity field, so it reads the same after setGravity.
    std::string listProperties() override { return "gravity -9.81\n"; }

    float gravity = -9.81f;
    Vec3 wind;
    float airHeight = 0.0f;

private:
    IPhysicsSystem* m_previous;
};

// Answers names from its own list; the rest is the real manager's.
class FakeObjectTemplateManager : public ObjectTemplateManager {
public:
    FakeObjectTemplateManager() : m_previous(objectTemplateManager) { objectTemplateManager = this; }
    ~FakeObjectTemplateManager() override { objectTemplateManager = m_previous; }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IObjectTemplateManager ? this : nullptr;
    }
    IObjectTemplate* getTemplate(const std::string& name) override {
        // A name not in the list gives null, with no second look in the base class. Case is
        // ignored, and the first match wins.
        for (IObjectTemplate* t : templates) {
            const std::string& own = t->getName();
            if (own.size() == name.size() &&
                std::equal(own.begin(), own.end(), name.begin(),
                           [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
                return t;
        }
        return nullptr;
    }

    // Filled by the test and not owned: the destructor leaves the templates alone.
    std::vector<IObjectTemplate*> templates;

private:
    IObjectTemplateManager* m_previous;
};

}  // namespace worldtest
