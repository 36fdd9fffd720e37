#pragma once
// What control points and objectives play in: the game's template module over the real template, object and
// player managers, a game spawn point manager, a score manager, stand-in physics nodes (so parts can be joined),
// the game's server part (the recording game) and a round whose status the test sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "../ArmorFakes.h"
#include "../GameTemplateFixture.h"
#include "../SimpleObjectFakes.h"
#include "../SpawnFakes.h"
#include "../TestGamePlayer.h"
#include "Engine/World/IObjectSpawner.h"
#include "Engine/World/PlayerManager.h"
#include "Engine/World/ScoreManager.h"
#include "Engine/World/ScoreSystemModule.h"

namespace worldtest {

// A game player that controls an object the test places.
class RoundGoalsPlayer final : public TestGamePlayer {
public:
    using TestGamePlayer::TestGamePlayer;
    IObject* getVehicle() override { return vehicle; }
    IObject* vehicle = nullptr;
};

// The template of the object spawner stand-ins below: it answers the object spawner class.
class ObjectSpawnerStandInTemplate final : public FakeTemplate {
public:
    ObjectSpawnerStandInTemplate() : FakeTemplate("spawner_stand_in") {}
    uint32_t getClassId() override { return CID_ObjectSpawnerTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override {
        return classId == CID_ObjectSpawnerTemplate ? this : nullptr;
    }
};

// An object spawner as the points and objectives meet it, without the spawning: a named object that keeps the team
// and the switch it is given and names the object the test says it spawned last (the real spawner's part in both
// is shown end to end).
class ObjectSpawnerStandIn final : public PlayerObject, public IObjectSpawner {
public:
    ObjectSpawnerStandIn(IObjectTemplate* objectTemplate, uint32_t osId) : PlayerObject(objectTemplate), os(osId) {}
    ObjectId getSpawnerObjectId() override { return m_id; }
    uint32_t getOSId() override { return os; }
    void setTeam(int32_t value) override { team = value; }
    void setActive(bool on) override { active = on; }
    int32_t getSpawnedObjectId() override { return spawnedId; }

    uint32_t os;
    int32_t team = -1;
    bool active = false;
    int32_t spawnedId = -1;
};

inline int32_t g_roundStatus = 1;

// Owns the score manager and the player manager and sets the round's status source while it lives; the game's
// server part and the spawn groups come with the fixture below.
class ScopedRoundWorld {
public:
    ScopedRoundWorld()
        : scores(static_cast<ScoreManager*>(static_cast<IScoreManager*>(
              createObject<ScoreManager>(IID_IScoreManager, 0)))),
          players(new PlayerManager()),
          m_savedScores(scoreManager),
          m_savedPlayers(playerManager),
          m_savedStatus(gameStatusSource) {
        scoreManager = scores;
        playerManager = players;
        g_roundStatus = 1;
        gameStatusSource = [] { return g_roundStatus; };
    }
    ~ScopedRoundWorld() {
        gameStatusSource = m_savedStatus;
        playerManager = m_savedPlayers;
        scoreManager = m_savedScores;
        players->release();
        scores->release();
    }
    ScopedRoundWorld(const ScopedRoundWorld&) = delete;
    ScopedRoundWorld& operator=(const ScopedRoundWorld&) = delete;

    ScoreManager* scores;
    PlayerManager* players;

private:
    IScoreManager* m_savedScores;
    IPlayerManager* m_savedPlayers;
    GameStatusSource m_savedStatus;
};

class RoundGoalsFixture : protected ScopedSpawnPointManager,
                          protected ScopedArmorPool,
                          protected ScopedRoundWorld,
                          protected ScopedPhysicsFakes,
                          public GameTemplatesTest {
protected:
    RoundGoalsFixture() { consoleRegistry.registerConsoleObjects(objTemplBaseConsoleObjects()); }
    ~RoundGoalsFixture() override {
        for (const auto& player : m_players) players->removePlayer(player.get());
        consoleRegistry.unregisterConsoleObjects(objTemplBaseConsoleObjects());
    }

    // A player of the team that controls a body of its own at the position.
    RoundGoalsPlayer& addPlayer(int32_t team, const Vec3& at, bool alive = true) {
        auto& player = *m_players.emplace_back(
            std::make_unique<RoundGoalsPlayer>(static_cast<int32_t>(m_players.size()) + 1, "p", team));
        player.name = "p" + std::to_string(player.id);
        player.alive = alive;
        if (!m_bodyTemplate) m_bodyTemplate = create("SimpleObject", "body");
        player.vehicle = m_bodyTemplate->createObject();
        player.vehicle->init();
        player.vehicle->setPosition(at);
        players->addPlayer(&player);
        return player;
    }

    // A spawner stand-in of the name under the OS id, registered with the spawn point manager above id 0.
    ObjectSpawnerStandIn& addSpawner(const std::string& name, uint32_t osId = 0) {
        auto* spawner = new ObjectSpawnerStandIn(&m_spawnerTemplate, osId);
        spawner->setName(name);
        if (osId > 0) spawns->addObjectSpawner(osId, spawner);
        return *spawner;
    }

    // The template of the type with the lines run on it while it is the active one.
    IObjectTemplate* templateOf(const char* type, const char* name, const std::vector<std::string>& lines = {}) {
        IObjectTemplate* made = create(type, name);
        if (!made) return nullptr;
        manager->setActiveTemplate(made);
        for (const std::string& line : lines) EXPECT_EQ(run(line), "") << line;
        return made;
    }

    template <typename O>
    O* makeObject(IObjectTemplate* objectTemplate, const Vec3& at = Vec3()) {
        IObject* object = objectTemplate ? objectTemplate->createObject() : nullptr;
        if (!object) return nullptr;
        object->setPosition(at);
        object->init();
        return dynamic_cast<O*>(object);
    }

    RecordingGame game;
    std::vector<std::unique_ptr<RoundGoalsPlayer>> m_players;

private:
    IObjectTemplate* m_bodyTemplate = nullptr;
    ObjectSpawnerStandInTemplate m_spawnerTemplate;
};

}  // namespace worldtest
