// The players' upkeep while a round is being played: bots to fill the teams, the respawn countdowns, a spawn every
// third tick and the spawn waves (SpawnWaves); then the round's damage (Combat).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/World/IAIMain.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PlayerVisit.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

void GameServer::updatePlayerUpkeep(float dt) {
    fillBots(false);
    SpawnWaves::countDownRespawns(dt);
    if (m_rules.spawnPlayers && m_waves.spawnPassDue()) runSpawnPass();
    if (m_rules.spawnWaves) m_waves.update(dt, m_rules);
    m_combat.updateDamage(dt);
}

bool GameServer::performSpawn(VDPlayer* player) {
    if (!player) return false;
    // Bots may be placed before the round starts; humans come in with it.
    if (!player->isAi() && getGameStatus() != c_statusPlaying) return false;
    // The team kill that reached the limit killed the player; it is kicked when it asks to come back.
    if (m_rules.nrOfTKToKick != 0.0f && static_cast<float>(player->getTotalTeamKills()) >= m_rules.nrOfTKToKick) {
        m_bans.kickPlayer(player->getId());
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

void GameServer::fillBots(bool usePlacements) {
    world::IAIMain* ai = world::aiMain;
    world::IPlayerManager* players = world::playerManager;
    // Without the AI a bot has nobody to drive it, and its player cannot be made.
    if (!m_aiLevel || !m_rules.autoSpawnBots || !ai || !players) return;
    const auto isTaken = [players](const std::string& name) { return players->findPlayerByName(name) != nullptr; };
    // Bounded: a placed bot the AI does not count must not keep the tick here.
    for (int32_t pass = 0; pass < c_maxPlayersCap && m_playerCount < m_maxNrOfPlayers; ++pass) {
        if (ai->getBotCount() >= ai->getMaxNBots()) return;
        const int32_t team = players->chooseTeam(m_rules.teamRatio1, m_rules.teamRatio2);
        const std::string name = getRandomNameForTeam(team, isTaken);
        if (usePlacements && ai->spawnBot(team)) continue;
        const int32_t id = createUnspawnedAIPlayer(name, team);
        world::IPlayer* bot = id < 0 ? nullptr : players->getPlayer(id);
        if (!bot) return;
        ai->addBotForPlayer(bot, team, name);
    }
}

void GameServer::runSpawnPass() {
    const bool secondLivesRefused = m_rules.gameModeTest && m_combat.isFirstSpawnWindowOver();
    // One spawn a pass; a player that cannot spawn leaves the pass to the next.
    forEachGamePlayer([this, secondLivesRefused](VDPlayer& player) {
        if (player.getSpawnGroup() == 0 || player.isAlive() || player.getRespawnCountdown() > 0.0f) return true;
        if (secondLivesRefused && player.getRoundStats()[world::SCDeaths] != 0) return true;
        performSpawn(&player);
        return !player.isAlive();
    });
}

}  // namespace kesk::vd
