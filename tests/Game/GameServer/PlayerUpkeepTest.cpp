#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Engine/Geom/Terrain/NullTerrain.h"
#include "Engine/Geom/TerrainHolder.h"
#include "support/LayeredSimpleObjectGame.h"
#include "Engine/World/IAIMain.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/GameServer/PlayingRound.h"

namespace kesk::vd {
namespace playerupkeeptest {
namespace {

using orn2::Vec3;
using vdtest::ArmouredSeat;

constexpr int32_t c_noSuchGroup = 99;

class PlayerUpkeepTest : public vdtest::PlayingRound {
protected:
    // Spawns every player it is offered, but those it is told to refuse (they ask for a group that does not exist);
    // each offer is logged with the tick, as the spawn leaves its trace: a player alive, or its group forgotten.
    void spawnAllBut(std::vector<VDPlayer*> refused = {}) {
        if (!spawnWorld) enableSpawns();
        for (VDPlayer* no : refused) no->setSpawnGroup(c_noSuchGroup);
    }
    void tick(float dt = c_tick) {
        ++m_tick;
        std::vector<VDPlayer*> waiting;
        for (orn2::world::IPlayer* listed : orn2::world::playerManager->getPlayers())
            if (VDPlayer* player = toVDPlayer(listed); player && !player->isAlive() && player->getSpawnGroup() != 0)
                waiting.push_back(player);
        game->updatePlayerUpkeep(dt);
        for (VDPlayer* player : waiting)
            if (player->isAlive() || player->getSpawnGroup() == 0) offers.push_back({player, m_tick});
    }
    int32_t spawnTick(VDPlayer* player) const {
        for (const auto& [offered, at] : offers)
            if (offered == player && player->isAlive()) return at;
        return -1;
    }

    std::vector<std::pair<VDPlayer*, int32_t>> offers;

private:
    int32_t m_tick = 0;
};

// One spawn a pass, and a pass every third tick: three waiting players come in three ticks apart.
TEST_F(PlayerUpkeepTest, SpawnPassTakesOnePlayerEveryThirdTick) {
    VDPlayer* first = addWaitingPlayer();
    VDPlayer* second = addWaitingPlayer();
    VDPlayer* third = addWaitingPlayer();
    spawnAllBut();
    for (int i = 0; i < 9; ++i) tick();
    EXPECT_EQ(spawnTick(first), 1);
    EXPECT_EQ(spawnTick(second), 4);
    EXPECT_EQ(spawnTick(third), 7);
    EXPECT_EQ(offers.size(), 3u) << "nobody is offered a spawn between passes";
}

// A player that cannot spawn does not hold up the one behind it, which spawns in the same pass.
TEST_F(PlayerUpkeepTest, AFailedSpawnLeavesThePassToTheNext) {
    VDPlayer* blocked = addWaitingPlayer();
    VDPlayer* next = addWaitingPlayer();
    spawnAllBut({blocked});
    tick();
    EXPECT_FALSE(blocked->isAlive());
    EXPECT_EQ(spawnTick(next), 1);
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[0].first, blocked) << "the player manager's order";
}

// Only a dead player with a group and no countdown left is a candidate; nobody at all without spawning on.
TEST_F(PlayerUpkeepTest, SpawnCandidates) {
    game->setRule<&GameRules::spawnWaves>(false);
    struct Case {
        const char* name;
        int32_t group;
        bool alive;
        float countdown;
        bool spawnPlayers;
        bool offered;
    };
    const std::vector<Case> cases = {
        {"waiting", 1, false, 0.0f, true, true},
        {"countdown below zero", 2, false, -1.0f, true, true},
        {"no group chosen", 0, false, 0.0f, true, false},
        {"alive", 1, true, 0.0f, true, false},
        {"countdown left", 1, false, 1.0f, true, false},
        {"spawning off", 1, false, 0.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VDPlayer* player = addWaitingPlayer();
        player->setSpawnGroup(c.group);
        player->setAlive(c.alive);
        game->setRule<&GameRules::spawnPlayers>(c.spawnPlayers);
        offers.clear();
        spawnAllBut();
        // The countdown goes first; one past a tick stays above 0.
        player->setRespawnCountdown(c.countdown > 0.0f ? c.countdown + c_tick : c.countdown);
        for (int i = 0; i < 3; ++i) tick();
        EXPECT_EQ(!offers.empty(), c.offered);
        player->setAlive(true);
    }
}

// With the elimination setting, nobody who has died spawns again once the first window is over.
TEST_F(PlayerUpkeepTest, EliminationRefusesSecondLives) {
    game->setRule<&GameRules::gameModeTest>(true);
    game->setRule<&GameRules::spawnWaveTime>(1.0f);
    game->setRule<&GameRules::timeToNextWave>(1.0f);
    game->setRule<&GameRules::spawnWaves>(false);
    spawnAllBut();

    VDPlayer* early = addWaitingPlayer();
    early->getRoundStats()[orn2::world::SCDeaths] = 1;
    tick();
    EXPECT_TRUE(early->isAlive()) << "within the first window a second life is allowed";

    playFor(2.1f);
    VDPlayer* died = addWaitingPlayer();
    died->getRoundStats()[orn2::world::SCDeaths] = 2;
    VDPlayer* fresh = addWaitingPlayer();
    for (int i = 0; i < 6; ++i) tick();
    EXPECT_FALSE(died->isAlive());
    EXPECT_TRUE(fresh->isAlive());

    game->setRule<&GameRules::gameModeTest>(false);
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_TRUE(died->isAlive()) << "only the elimination setting refuses";
}

// Dead players' countdowns run down to 0 and stop there; the living keep theirs.
TEST_F(PlayerUpkeepTest, RespawnCountdownsRunDownToZero) {
    game->setRule<&GameRules::spawnPlayers>(false);
    VDPlayer* dead = addPlayer(1);
    dead->setRespawnCountdown(1.2f);
    VDPlayer* alive = addLivingPlayer(2);
    alive->setRespawnCountdown(1.2f);
    tick();
    EXPECT_FLOAT_EQ(dead->getRespawnCountdown(), 1.2f - c_tick);
    tick();
    tick();
    EXPECT_EQ(dead->getRespawnCountdown(), 0.0f);
    EXPECT_FLOAT_EQ(alive->getRespawnCountdown(), 1.2f);
}

// A round opens with a window of the wave time; it closes on the first tick past it and opens again after the
// time to the next wave; a closing window sends the dead that were ready to the next one.
TEST_F(PlayerUpkeepTest, SpawnWavesOpenAndClose) {
    const float waveTime = game->getRules().spawnWaveTime;
    const float nextWave = game->getRules().timeToNextWave;
    ASSERT_EQ(game->getSpawnWaves().getCountdown(), 0.0f) << "a reset round starts open";
    VDPlayer* ready = addWaitingPlayer();
    VDPlayer* waiting = addPlayer(1);
    waiting->setRespawnCountdown(100.0f);
    VDPlayer* alive = addLivingPlayer(1);
    alive->setRespawnCountdown(0.0f);
    game->setRule<&GameRules::spawnPlayers>(false);

    std::vector<int32_t> changes;
    bool open = true;
    const int32_t ticks = static_cast<int32_t>((2 * waveTime + nextWave) / c_tick) + 4;
    for (int32_t i = 1; i <= ticks; ++i) {
        tick();
        const bool nowOpen = game->getSpawnWaves().getCountdown() == 0.0f;
        if (nowOpen != open) changes.push_back(i);
        open = nowOpen;
        if (changes.size() == 1 && i == changes[0]) {
            EXPECT_EQ(ready->getRespawnCountdown(), nextWave) << "ready, but the window closed";
            EXPECT_FLOAT_EQ(waiting->getRespawnCountdown(), 100.0f - i * c_tick);
            EXPECT_EQ(alive->getRespawnCountdown(), 0.0f);
            EXPECT_EQ(game->getSpawnWaves().getPeriod(), waveTime);
        }
    }
    const int32_t windowTicks = static_cast<int32_t>(waveTime / c_tick);
    const int32_t closedTicks = static_cast<int32_t>(nextWave / c_tick);
    const std::vector<int32_t> expected = {windowTicks + 1, windowTicks + 1 + closedTicks,
                                           windowTicks + 1 + closedTicks + windowTicks + 1};
    EXPECT_EQ(changes, expected);
}

// Damage queued by explosions is applied at the next upkeep, in order; damage dealt while the queue is worked
// off waits for the tick after, and entries of objects that are gone are dropped.
TEST_F(PlayerUpkeepTest, DeferredDamageWaitsOneTick) {
    ArmouredSeat& tank = addSeat("tank", 10.0f);
    ArmouredSeat& jeep = addSeat("jeep", 10.0f);
    tank.armor->setExplosionDamage(5.0f);

    // The tank's explosion is queued as the explosion handling will queue it.
    struct Blast final : testsupport::LayeredSimpleObjectGame {
        GameServer* server = nullptr;
        uint32_t victim = 0;
        bool damageObject(orn2::world::IObject*, float, int32_t, int32_t, int32_t, const Vec3&, int32_t, bool,
                          bool) override {
            return false;
        }
        void handleExplosion(const Vec3& at, float, int32_t, float damage, int32_t attacker, int32_t team,
                             int32_t weapon, int32_t, float, orn2::world::IObject*, float, bool, int32_t) override {
            server->getCombat().queueDeferredDamage(victim, damage, attacker, team, weapon, at);
        }
    } blast;
    blast.server = game.get();
    blast.victim = jeep.m_id;
    // Players 1 to 5: an armour remembers only an attacker that plays.
    for (int32_t id = 1; id <= 5; ++id) addPlayer(1);

    game->getCombat().queueDeferredDamage(tank.m_id, 4.0f, 3, 1, 21, Vec3(1, 2, 3));
    game->getCombat().queueDeferredDamage(999999, 50.0f, 3, 1, 21, Vec3());
    game->getCombat().queueDeferredDamage(tank.m_id, 8.0f, 5, 2, 22, Vec3(4, 5, 6));
    EXPECT_EQ(tank.armor->getHitPoints(), 10.0f) << "nothing before the upkeep";
    tick();
    EXPECT_TRUE(tank.armor->isDestroyed());
    EXPECT_EQ(tank.armor->getLastAttacker(), 5) << "the entries in the order queued";
    EXPECT_EQ(tank.armor->getLastHitPosition(), Vec3(4, 5, 6));
    EXPECT_EQ(jeep.armor->getHitPoints(), 10.0f) << "the blast's damage waits";
    EXPECT_EQ(game->getCombat().getQueuedDamageCount(), 1u);
    tick();
    EXPECT_FLOAT_EQ(jeep.armor->getHitPoints(), 5.0f);
    EXPECT_EQ(game->getCombat().getQueuedDamageCount(), 0u);
    tick();
    EXPECT_FLOAT_EQ(jeep.armor->getHitPoints(), 5.0f) << "a worked buffer is emptied";
}

// A living player whose vehicle or soldier, or the first armoured part above it, is destroyed dies.
TEST_F(PlayerUpkeepTest, DestroyedVehiclesKillTheirPlayers) {
    struct Case {
        const char* name;
        bool vehicleDestroyed;
        bool soldierDestroyed;
        bool armourOnParent;
        bool killed;
    };
    const std::vector<Case> cases = {
        {"intact", false, false, false, false},
        {"vehicle destroyed", true, false, false, true},
        {"soldier destroyed", false, true, false, true},
        {"parent's armour destroyed", true, false, true, true},
        {"both destroyed", true, true, false, true},
    };
    game->setRule<&GameRules::spawnPlayers>(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArmouredSeat* soldier = nullptr;
        VDPlayer* player = addLivingPlayer(1, &soldier);
        ArmouredSeat& vehicle = addSeat("vehicle");
        ArmouredSeat& hull = addSeat("hull");
        ArmouredSeat* armoured = &vehicle;
        if (c.armourOnParent) {
            // The seat itself has no armour: the hull's decides.
            vehicle.setComponent(orn2::world::IID_IArmor, nullptr);
            hull.addChild(&vehicle);
            armoured = &hull;
        }
        ASSERT_TRUE(player->setVehicle(&vehicle, 0));
        if (c.vehicleDestroyed) armoured->armor->addDamage(1000.0f);
        if (c.soldierDestroyed) soldier->armor->addDamage(1000.0f);
        tick();
        EXPECT_EQ(!player->isAlive(), c.killed);
        if (c.killed) {
            EXPECT_EQ(player->getVehicle(), player->getFreeCamera()) << "back in its camera";
        }
        player->setAlive(false);
        if (c.armourOnParent) vehicle.m_parent = nullptr;
    }
}

// A terrain of a given size whose material the test sets.
class FieldTerrain final : public orn2::geom::NullTerrain {
public:
    FieldTerrain() : m_saved(orn2::geom::terrain) { orn2::geom::terrain = this; }
    ~FieldTerrain() override { orn2::geom::terrain = m_saved; }
    FieldTerrain(const FieldTerrain&) = delete;
    FieldTerrain& operator=(const FieldTerrain&) = delete;
    float getWorldSizeX() override { return sizeX; }
    float getWorldSizeZ() override { return sizeZ; }
    int getMaterial(float, float) override { return material; }

    float sizeX = 100.0f;
    float sizeZ = 200.0f;
    int material = 1;

private:
    orn2::geom::ITerrain* m_saved;
};

class OutsideAreaTest : public PlayerUpkeepTest {
protected:
    void SetUp() override {
        PlayerUpkeepTest::SetUp();
        game->setRule<&GameRules::spawnPlayers>(false);
        game->setRule<&GameRules::spawnWaves>(false);
        player = addLivingPlayer(1, &soldier);
    }
    void placeAt(float x, float z) { soldier->setPosition(Vec3(x, 0.0f, z)); }

    FieldTerrain field;
    VDPlayer* player = nullptr;
    ArmouredSeat* soldier = nullptr;
};

// Inside the area, edges included, and off the damaging material, the time outside is cleared; anywhere else
// it counts up.
TEST_F(OutsideAreaTest, WhereAPlayerIsOutside) {
    struct Case {
        const char* name;
        bool combatArea;
        float x;
        float z;
        int material;
        bool outside;
    };
    const uint8_t damaging = game->getRules().materialToGiveDamage;
    const std::vector<Case> cases = {
        {"middle of the terrain", false, 50.0f, 100.0f, 1, false},
        {"terrain's near corner", false, 0.0f, 0.0f, 1, false},
        {"terrain's far corner", false, 100.0f, 200.0f, 1, false},
        {"past the terrain in x", false, 100.5f, 100.0f, 1, true},
        {"before the terrain in z", false, 50.0f, -0.5f, 1, true},
        {"damaging ground inside", false, 50.0f, 100.0f, damaging, true},
        {"area's near edge", true, 10.0f, 20.0f, 1, false},
        {"area's far edge", true, 40.0f, 60.0f, 1, false},
        {"inside the terrain, past the area", true, 40.5f, 30.0f, 1, true},
        {"before the area", true, 9.5f, 30.0f, 1, true},
        {"area on damaging ground", true, 20.0f, 30.0f, damaging, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->setUseActiveCombatArea(false);
        // Origin (10, 20), 30 wide and 40 deep.
        if (c.combatArea) game->setActiveCombatArea(10.0f, 20.0f, 30.0f, 40.0f);
        field.material = c.material;
        placeAt(c.x, c.z);
        player->setOutOfAreaTime(1.0f);
        tick();
        EXPECT_FLOAT_EQ(player->getOutOfAreaTime(), c.outside ? 1.0f + c_tick : 0.0f);
    }
}

// The grace time passes without damage; past it every tick deals its share of the damage per second, and
// stepping back in clears the time.
TEST_F(OutsideAreaTest, DamageAfterTheGraceTime) {
    const float grace = game->getMaxTimeOutsideCombatArea();
    const float perSecond = game->getRules().damageForBeingOutSideWorld;
    ASSERT_GT(grace, 0.0f);
    placeAt(-1.0f, 50.0f);
    const float full = soldier->armor->getHitPoints();
    int32_t ticks = 0;
    while ((ticks + 1) * c_tick <= grace) {
        tick();
        ++ticks;
    }
    EXPECT_EQ(soldier->armor->getHitPoints(), full) << "no damage within " << grace << " s";
    EXPECT_FLOAT_EQ(player->getOutOfAreaTime(), ticks * c_tick);
    tick();
    EXPECT_FLOAT_EQ(soldier->armor->getHitPoints(), full - c_tick * perSecond);
    EXPECT_EQ(player->getOutOfAreaTime(), grace);
    EXPECT_EQ(soldier->armor->getLastAttacker(), -1) << "no attacker";
    tick();
    EXPECT_FLOAT_EQ(soldier->armor->getHitPoints(), full - 2 * c_tick * perSecond) << "every tick past the grace";
    placeAt(50.0f, 50.0f);
    tick();
    EXPECT_EQ(player->getOutOfAreaTime(), 0.0f);
    EXPECT_FLOAT_EQ(soldier->armor->getHitPoints(), full - 2 * c_tick * perSecond);
}

// The damage goes to the player's soldier, or to its vehicle when it has a vehicle to go back to; nobody dead,
// without a vehicle or without a terrain of some extent is hurt.
TEST_F(OutsideAreaTest, WhatTakesTheDamage) {
    game->setMaxTimeOutsideCombatArea(0);
    ArmouredSeat& jeep = addSeat("jeep");
    ASSERT_TRUE(player->setVehicle(&jeep, 0));
    jeep.setPosition(Vec3(-5.0f, 0.0f, 5.0f));
    const float full = jeep.armor->getHitPoints();
    tick();
    EXPECT_LT(soldier->armor->getHitPoints(), full) << "no re-entry id: the soldier";
    EXPECT_EQ(jeep.armor->getHitPoints(), full);

    player->setReEntryId(static_cast<int32_t>(jeep.m_id));
    const float soldierLeft = soldier->armor->getHitPoints();
    tick();
    EXPECT_LT(jeep.armor->getHitPoints(), full) << "a re-entry id: the vehicle";
    EXPECT_EQ(soldier->armor->getHitPoints(), soldierLeft);

    const float jeepLeft = jeep.armor->getHitPoints();
    field.sizeX = -1.0f;
    tick();
    EXPECT_EQ(jeep.armor->getHitPoints(), jeepLeft) << "a terrain without extent has no area to leave";
    field.sizeX = 100.0f;
    player->setAlive(false);
    tick();
    EXPECT_EQ(jeep.armor->getHitPoints(), jeepLeft) << "the dead are left alone";
}

// The AI that fills the teams: it runs as many bots as it is told of and wants a number of them.
class FillingAI final : public orn2::world::IAIMain {
public:
    FillingAI() : m_saved(orn2::world::aiMain) { orn2::world::aiMain = this; }
    ~FillingAI() override { orn2::world::aiMain = m_saved; }
    FillingAI(const FillingAI&) = delete;
    FillingAI& operator=(const FillingAI&) = delete;
    void objectMoved(orn2::IBase*) override {}
    int32_t getMaxNBots() override { return maxBots; }
    int32_t getBotCount() override { return static_cast<int32_t>(bots.size()); }
    void addBotForPlayer(orn2::world::IPlayer* player, int32_t team, const std::string& name) override {
        bots.push_back({player, team, name});
    }

    struct Bot {
        orn2::world::IPlayer* player;
        int32_t team;
        std::string name;
    };
    int32_t maxBots = 0;
    std::vector<Bot> bots;

private:
    orn2::world::IAIMain* m_saved;
};

struct BotFill {
    const char* name;
    bool aiLevel;
    bool autoSpawn;
    int32_t maxBots;
    int32_t maxPlayers;
    int32_t humans;
    int32_t bots;
};

class BotFillTest : public PlayerUpkeepTest, public ::testing::WithParamInterface<BotFill> {
protected:
    // Made before the game server and gone after it: the server's players leave the AI when they go.
    FillingAI ai;
};

// On an AI level with bots on, bots fill the server up to the AI's number of bots or the player maximum,
// whichever comes first, each on a team of the team choice and under a name no player has.
TEST_P(BotFillTest, BotsFillTheTeams) {
    const BotFill& c = GetParam();
    ai.maxBots = c.maxBots;
    game->setAiLevel(c.aiLevel);
    game->setRule<&GameRules::autoSpawnBots>(c.autoSpawn);
    game->setMaxNrOfPlayers(c.maxPlayers);
    for (int32_t i = 0; i < c.humans; ++i) addPlayer(1);
    tick();
    ASSERT_EQ(static_cast<int32_t>(ai.bots.size()), c.bots);
    for (const FillingAI::Bot& bot : ai.bots) {
        ASSERT_NE(bot.player, nullptr);
        EXPECT_TRUE(bot.player->isAi());
        EXPECT_EQ(bot.player->getName(), bot.name) << "the name was free";
        EXPECT_TRUE(bot.team == 1 || bot.team == 2);
        EXPECT_EQ(toVDPlayer(bot.player)->getTeam(), bot.team);
        EXPECT_FALSE(bot.player->getGameState()->isAlive()) << "bots wait for the spawn pass";
    }
    tick();
    EXPECT_EQ(static_cast<int32_t>(ai.bots.size()), c.bots) << "a filled server stays as it is";
}

INSTANTIATE_TEST_SUITE_P(Cases, BotFillTest,
                         ::testing::Values(BotFill{"upToTheAIsNumber", true, true, 3, 16, 1, 3},
                                           BotFill{"upToThePlayerMaximum", true, true, 10, 4, 1, 3},
                                           BotFill{"aiFullAlready", true, true, 0, 16, 0, 0},
                                           BotFill{"aiAboveItsNumber", true, true, -1, 16, 0, 0},
                                           BotFill{"notAnAILevel", false, true, 3, 16, 0, 0},
                                           BotFill{"botsOff", true, false, 3, 16, 0, 0}),
                         [](const ::testing::TestParamInfo<BotFill>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace playerupkeeptest
}  // namespace kesk::vd
