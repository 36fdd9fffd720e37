#pragma once
// A game server in a playing round over real player, object and template managers, with the pieces the round's
// rules read: a score manager, armoured seats players sit in, control points and spawn groups.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/World/ArmorFakes.h"
#include "Engine/World/FreeCamera.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/ScoreManager.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Game/GameServer/FakeGameServerOwner.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PlayerWorld.h"
#include "Game/GameServer/RoundOwner.h"
#include "Game/GameServer/RoundWorld.h"
#include "Game/GameServer/RoundRuleFakes.h"
#include "Game/GameServer/SpawnWorld.h"
#include "Game/Players/VDPlayer.h"

namespace vdtest {

class PlayingRound : public ::testing::Test {
protected:
    static constexpr float c_tick = 0.5f;

    void SetUp() override {
        m_round = std::make_unique<RoundWorld>(m_owner, m_realCullers);
        game = m_round->game;
        game->setGameStatus(1);
    }
    void TearDown() override {
        spawnWorld.reset();
        game = nullptr;
        seats.clear();
        points.clear();
        m_round.reset();
    }

    // A fresh round in a fresh world, for the next case of a table.
    void restart() {
        TearDown();
        SetUp();
    }
    kesk::vd::VDPlayer* addPlayer(int32_t team) {
        auto* player = game->createRemotePlayer("player", team, m_nextId++, kesk::orn2::Vec3(),
                                                kesk::orn2::Vec3(), false);
        EXPECT_NE(player, nullptr);
        return player;
    }
    // Waiting to spawn: dead, with a group and no countdown left.
    kesk::vd::VDPlayer* addWaitingPlayer(int32_t team = 1) {
        kesk::vd::VDPlayer* player = addPlayer(team);
        player->setSpawnGroup(1);
        player->setRespawnCountdown(0.0f);
        return player;
    }
    // Spawns for real from here on: a point in each team's group (1 at 10/0/10, 2 at 20/0/20), soldiers of
    // "USSoldier" and kit 0 of both teams.
    void enableSpawns() {
        if (spawnWorld) return;
        spawnWorld = std::make_unique<SpawnWorld>(*m_round->world->templates);
        spawnWorld->addPoint(1, kesk::orn2::Vec3(10.0f, 0.0f, 10.0f));
        spawnWorld->addPoint(2, kesk::orn2::Vec3(20.0f, 0.0f, 20.0f));
        spawnWorld->giveKits(*game);
    }
    // A vehicle's seat by default, or a soldier; the messages it gets go to the log when one is given.
    ArmouredSeat& addSeat(const std::string& name, float hitPoints = 100.0f, bool soldier = false,
                          std::vector<std::string>* log = nullptr) {
        seats.push_back(
            std::make_unique<ArmouredSeat>(soldier ? &m_soldierTemplate : &m_seatTemplate, name, hitPoints, log));
        return *seats.back();
    }
    // A living player sitting in a seat of its own (its soldier, or a vehicle).
    kesk::vd::VDPlayer* seated(int32_t team, ArmouredSeat** seatOut = nullptr, bool soldier = true,
                               float hitPoints = 100.0f) {
        kesk::vd::VDPlayer* player = addPlayer(team);
        ArmouredSeat& seat = addSeat(soldier ? "soldier" : "vehicle", hitPoints, soldier);
        player->setVehicle(&seat, 0);
        player->setDefaultVehicle(&seat);
        player->setAlive(true);
        seat.occupant = player;
        if (seatOut) *seatOut = &seat;
        return player;
    }
    // Alive in its soldier, which also is its default object.
    kesk::vd::VDPlayer* addLivingPlayer(int32_t team, ArmouredSeat** soldierOut = nullptr) {
        kesk::vd::VDPlayer* player = addPlayer(team);
        ArmouredSeat& soldier = addSeat("soldier");
        player->setVehicle(&soldier, 0);
        player->setDefaultVehicle(&soldier);
        player->setAlive(true);
        if (soldierOut) *soldierOut = &soldier;
        return player;
    }
    // Hits hard enough to destroy anything here, friendly fire or not.
    void destroy(ArmouredSeat& seat, kesk::vd::VDPlayer* attacker, bool countsAsTeamKill = true, int32_t weapon = -1) {
        game->getCombat().damageObject(&seat, 1000.0f, attacker ? attacker->getId() : -1,
                                       attacker ? attacker->getTeam() : -1, weapon, kesk::orn2::Vec3(), -1, false,
                                       countsAsTeamKill);
        ASSERT_TRUE(seat.armor->isDestroyed());
    }
    // The event log's entries of that name.
    std::vector<std::string> logged(const std::string& name) const {
        std::vector<std::string> lines;
        for (const std::string& line : m_owner.events)
            if (line.rfind(name + " ", 0) == 0) lines.push_back(line);
        return lines;
    }
    static int32_t count(kesk::vd::VDPlayer* player, kesk::orn2::world::ScoreCounter counter) {
        return player->getRoundStats()[counter];
    }
    static kesk::orn2::world::FreeCamera* cameraOf(kesk::vd::VDPlayer* player) {
        return dynamic_cast<kesk::orn2::world::FreeCamera*>(player->getFreeCamera());
    }
    FakeControlPoint& addControlPoint(int32_t team, bool held, uint32_t value1, uint32_t value2) {
        points.push_back(std::make_unique<FakeControlPoint>(&m_seatTemplate, team, held, value1, value2));
        m_round->world->objects->addControlPoint(points.back().get());
        return *points.back();
    }
    kesk::orn2::world::TeamScore& tickets(int32_t team) { return m_round->scores->getTeamScore(team); }
    // Plays the round on with the upkeep's spawning switched off, so only the round clock moves.
    void playFor(float seconds) {
        const bool spawning = game->getRules().spawnPlayers;
        const bool waves = game->getRules().spawnWaves;
        game->setRule<&kesk::vd::GameRules::spawnPlayers>(false);
        game->setRule<&kesk::vd::GameRules::spawnWaves>(false);
        const double end = game->getRoundFlow().getRoundTime() + seconds;
        // The clock only runs while the round does: a round that ends here would stop it for good.
        while (game->getRoundFlow().getRoundTime() < end && game->getGameStatus() == 1)
            game->simulateFrame(1.0f / 30.0f);
        EXPECT_EQ(game->getGameStatus(), 1) << "the round ended while playing on";
        game->setRule<&kesk::vd::GameRules::spawnPlayers>(spawning);
        game->setRule<&kesk::vd::GameRules::spawnWaves>(waves);
    }

    worldtest::ScopedArmorPool armorPool;
    kesk::orn2::RefPtr<kesk::vd::GameServer> game;
    std::vector<std::unique_ptr<ArmouredSeat>> seats;
    std::vector<std::unique_ptr<FakeControlPoint>> points;
    // Set by `enableSpawns`.
    std::unique_ptr<SpawnWorld> spawnWorld;

    // What the game server tells its owner: the event log among others.
    RoundOwner m_owner;
    // Set before SetUp by a fixture whose rules ask the object manager where objects are.
    bool m_realCullers = false;
    kesk::orn2::world::ObjectManager& objects() { return *m_round->world->objects; }

private:
    std::unique_ptr<RoundWorld> m_round;
    DamageableTemplate m_seatTemplate{"seat", 37999};
    DamageableTemplate m_soldierTemplate{"soldierSeat", kesk::orn2::world::CID_VDSoldierTemplate};
    int32_t m_nextId = 1;
};

}  // namespace vdtest
