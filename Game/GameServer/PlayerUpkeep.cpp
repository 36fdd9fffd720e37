// The players' upkeep while a round is being played: bots to fill the teams, the respawn countdowns, a spawn every
// third tick, the spawn waves, the damage explosions left queued, the players whose vehicle is destroyed and those
// who stay outside the combat area.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/IAIMain.h"
#include "Engine/World/IArmor.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/GameServer/GameServer.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

bool isDestroyed(world::IObject* object) {
    world::IArmor* armor = ArmorDamageRoad::nearestArmor(object);
    return armor && armor->isDestroyed();
}

// Visits the players by index, so a visit that adds or removes players never reads a moved list.
template <typename Visit>
void forEachPlayer(Visit visit) {
    if (!world::playerManager) return;
    const std::vector<world::IPlayer*>& players = world::playerManager->getPlayers();
    for (size_t i = 0; i < players.size(); ++i)
        if (VDPlayer* player = toVDPlayer(players[i])) {
            if (!visit(*player)) return;
        }
}

}  // namespace

void GameServer::updatePlayerUpkeep(float dt) {
    fillBots(false);
    countDownRespawns(dt);
    if (m_spawnPlayers) runSpawnPass();
    if (m_spawnWaves) updateSpawnWaves(dt);
    applyDeferredDamage();
    killPlayersOfDestroyedVehicles();
    damagePlayersOutsideArea(dt);
}

bool GameServer::performSpawn(VDPlayer* player) {
    if (!player) return false;
    // Bots may be placed before the round starts; humans come in with it.
    if (!player->isAi() && getGameStatus() != c_statusPlaying) return false;
    // The team kill that reached the limit killed the player; it is kicked when it asks to come back.
    if (m_nrOfTKToKick != 0.0f && static_cast<float>(player->getTotalTeamKills()) >= m_nrOfTKToKick) {
        kickPlayer(player->getId());
        return false;
    }
    // A client's spawn waits while the network ids its soldier and kit would take run short.
    if (player->isNetwork() && !m_eventBudget.networkIdsFor(player->getId(), ClientRequest::SpawnRequest))
        return false;
    return m_spawner.spawn(*player);
}

bool GameServer::spawnPlayer(int32_t playerId) {
    ClientConnection* connection = m_packetPump ? m_packetPump->findConnectionByPlayerId(playerId) : nullptr;
    if (!connection) return false;
    performSpawn(playerOf(*connection));
    return true;
}

bool GameServer::respawnPlayer(VDPlayer* player) { return player && m_spawner.respawn(*player); }

void GameServer::queueDeferredDamage(uint32_t objectId, float damage, int32_t attacker, int32_t attackerTeam,
                                     int32_t weapon, const Vec3& position) {
    m_deferredDamage[m_deferredDamageBuffer].push_back({objectId, damage, attacker, attackerTeam, weapon, position});
}

void GameServer::fillBots(bool usePlacements) {
    world::IAIMain* ai = world::aiMain;
    world::IPlayerManager* players = world::playerManager;
    // Without the AI a bot has nobody to drive it, and its player cannot be made.
    if (!m_aiLevel || !m_autoSpawnBots || !ai || !players) return;
    const auto isTaken = [players](const std::string& name) { return players->findPlayerByName(name) != nullptr; };
    // Bounded: a placed bot the AI does not count must not keep the tick here.
    for (int32_t pass = 0; pass < c_maxPlayersCap && m_playerCount < m_maxNrOfPlayers; ++pass) {
        if (ai->getBotCount() >= ai->getMaxNBots()) return;
        const int32_t team = players->chooseTeam(m_teamRatio1, m_teamRatio2);
        const std::string name = getRandomNameForTeam(team, isTaken);
        if (usePlacements && ai->spawnBot(team)) continue;
        const int32_t id = createUnspawnedAIPlayer(name, team);
        world::IPlayer* bot = id < 0 ? nullptr : players->getPlayer(id);
        if (!bot) return;
        ai->addBotForPlayer(bot, team, name);
    }
}

void GameServer::countDownRespawns(float dt) {
    forEachPlayer([dt](VDPlayer& player) {
        if (!player.isAlive()) player.setRespawnCountdown(std::max(player.getRespawnCountdown() - dt, 0.0f));
        return true;
    });
}

void GameServer::runSpawnPass() {
    if (m_spawnPassCounter > 0) {
        --m_spawnPassCounter;
        return;
    }
    m_spawnPassCounter = 2;
    const bool secondLivesRefused = m_gameModeTest && isFirstSpawnWindowOver();
    // One spawn a pass; a player that cannot spawn leaves the pass to the next.
    forEachPlayer([this, secondLivesRefused](VDPlayer& player) {
        if (player.getSpawnGroup() == 0 || player.isAlive() || player.getRespawnCountdown() > 0.0f) return true;
        if (secondLivesRefused && player.getRoundStats()[world::SCDeaths] != 0) return true;
        performSpawn(&player);
        return !player.isAlive();
    });
}

void GameServer::updateSpawnWaves(float dt) {
    m_waveCountdown -= dt;
    if (m_waveCountdown >= 0.0f) return;
    // The overshoot comes off the open window, which stays open while any of it is left.
    m_currentWavePeriod += m_waveCountdown;
    if (m_currentWavePeriod >= 0.0f) {
        m_waveCountdown = 0.0f;
        return;
    }
    m_waveCountdown = m_timeToNextWave;
    m_currentWavePeriod = m_spawnWaveTime;
    const float nextWave = m_timeToNextWave;
    forEachPlayer([nextWave](VDPlayer& player) {
        if (!player.isAlive() && player.getRespawnCountdown() == 0.0f) player.setRespawnCountdown(nextWave);
        return true;
    });
}

void GameServer::applyDeferredDamage() {
    // Damage dealt from here on, by what this damage sets off, goes to the other buffer and the next tick.
    std::vector<DeferredDamage>& due = m_deferredDamage[m_deferredDamageBuffer];
    m_deferredDamageBuffer ^= 1;
    world::IObjectManager* objects = world::objectManager;
    for (size_t i = 0; objects && i < due.size(); ++i) {
        const DeferredDamage entry = due[i];
        world::IObject* object = objects->getCollidingObjectById(entry.objectId);
        if (!object) {
            world::ObjectMap& all = objects->getAllObjects();
            const auto found = all.find(entry.objectId);
            object = found == all.end() ? nullptr : found->second;
        }
        if (object)
            applyDamage(object, entry.damage, entry.attacker, entry.attackerTeam, entry.weapon, entry.position, -1,
                        true, true, true);
    }
    due.clear();
}

void GameServer::killPlayersOfDestroyedVehicles() {
    forEachPlayer([this](VDPlayer& player) {
        // A dead player is out of its vehicle already; this also kills a player found twice only once.
        if (player.isAlive() && (isDestroyed(player.getVehicle()) || isDestroyed(player.getDefaultVehicle())))
            killPlayerInternal(player, false);
        return true;
    });
}

void GameServer::damagePlayersOutsideArea(float dt) {
    float minX = 0.0f, minZ = 0.0f, width = 0.0f, depth = 0.0f;
    geom::ITerrain* ground = geom::terrain;
    if (m_useActiveCombatArea) {
        getActiveCombatArea(minX, minZ, width, depth);
    } else {
        // Without a terrain of some extent there is no area to leave.
        if (!ground || !(ground->getWorldSizeX() > 0.0f) || !(ground->getWorldSizeZ() > 0.0f)) return;
        width = ground->getWorldSizeX();
        depth = ground->getWorldSizeZ();
    }
    const float grace = static_cast<float>(m_maxTimeOutsideCombatArea);
    forEachPlayer([&](VDPlayer& player) {
        world::IObject* vehicle = player.getVehicle();
        if (!player.isAlive() || !vehicle) return true;
        const Vec3 at = vehicle->getPosition();
        // The edges are inside.
        const bool inside = at.x >= minX && at.x <= minX + width && at.z >= minZ && at.z <= minZ + depth;
        const bool damagingGround = ground && ground->getMaterial(at.x, at.z) == int(m_materialToGiveDamage);
        if (inside && !damagingGround) {
            player.setOutOfAreaTime(0.0f);
            return true;
        }
        const float outside = player.getOutOfAreaTime() + dt;
        if (outside <= grace) {
            player.setOutOfAreaTime(outside);
            return true;
        }
        world::IObject* target = player.getReEntryId() == -1 ? player.getDefaultVehicle() : vehicle;
        if (target)
            damageObject(target, dt * m_damageForBeingOutSideWorld, -1, -1, -1, Vec3(0.0f, 0.0f, 0.0f), -1, false,
                         true);
        // From now on every tick outside deals damage again.
        player.setOutOfAreaTime(grace);
        return true;
    });
}

}  // namespace kesk::vd
