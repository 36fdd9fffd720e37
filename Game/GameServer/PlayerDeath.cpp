// A player's death: scored, seen from where it happened, its body finished, its respawn countdown with the spawn
// waves and the team-kill penalty, its team's tickets, and the bots and the team balance kept in order.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Engine/World/FreeCamera.h"
#include "Engine/World/IAIMain.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/IRootObjectives.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

// Slower than this the camera keeps the vehicle's own view.
constexpr float c_stillSpeed = 0.05f;
// The death camera stands this share of a second's motion behind the vehicle and looks a second ahead.
constexpr float c_deathCameraLag = 0.25f;
// Enough to destroy any body whatever it has left.
constexpr float c_finishingDamage = 100000.0f;
constexpr float c_longestRespawnCountdown = 127.0f;
// What a vehicle is told as its player goes: it is leaving, then it has left.
constexpr uint32_t c_deathLeavingMessage = 5;
constexpr uint32_t c_deathLeftMessage = 3;

bool isRoundClosing(int32_t status) {
    return status == GameServer::c_statusRoundOver || status == GameServer::c_statusRestarting;
}

}  // namespace

void GameServer::killPlayerInternal(VDPlayer& player, bool diedByKill) {
    if (!player.isAlive()) return;
    player.setAlive(false);
    handleScoreEvent(&player, diedByKill ? world::SEDeathNoMsg : world::SEDeath, nullptr, -1, -1);
    // The tagged player is marked as a carrier without holding a flag.
    if (player.isFlagCarrier() && player.getId() != m_tagPlayerId)
        m_pickups.dropCarriedFlag(player, player.getDefaultVehicle());

    world::IObject* vehicle = player.getVehicle();
    world::IObject* formerDefault = player.getDefaultVehicle();
    placeDeathCamera(player, vehicle);
    releaseHeldKitPart(player, formerDefault);
    // The vehicle is told first that its player goes (messages 5, then 3); the player then leaves it for its camera,
    // which becomes its own object.
    if (vehicle) {
        vehicle->handleMessage(c_deathLeavingMessage, 0);
        vehicle->handleMessage(c_deathLeftMessage, 0);
    }
    world::IObject* camera = player.getFreeCamera();
    if (camera)
        if (auto* freeCamera = m_freeCameraView.getFreeCamera(&player)) freeCamera->setActive(true, vehicle);
    exitVehicle(&player, false);
    if (camera) enterVehicle(&player, camera, true, false);

    if (!isRoundClosing(getGameStatus()) && isSoldier(formerDefault)) {
        void* found = formerDefault->getComponent(world::IID_IArmor, world::IID_IArmor);
        auto* armor = static_cast<world::IArmor*>(static_cast<IBase*>(found));
        if (armor && !armor->isDestroyed())
            damageObject(formerDefault, armor->getHitPoints() + c_finishingDamage, -1, -1, -1, Vec3(), -1, false,
                         true);
        if (!player.isNetwork())
            if (world::IGameSoldier* soldier = world::gameSoldierOf(formerDefault)) soldier->setFirstPerson(false);
    }

    player.setRespawnCountdown(deathRespawnCountdown(player));
    if (!isRoundClosing(getGameStatus())) chargeDeathTickets(player);
    balanceAfterDeath(player);
}

void GameServer::releaseHeldKitPart(VDPlayer& player, world::IObject* formerDefault) {
    world::IGameSoldier* soldier = world::gameSoldierOf(formerDefault);
    if (!soldier) return;
    const int32_t id = soldier->getConnectedKitPartId();
    world::IObject* part = nullptr;
    if (id != -1 && world::objectManager) {
        const auto objectId = static_cast<world::ObjectId>(id);
        part = world::objectManager->getCollidingObjectById(objectId);
        if (!part) part = world::objectManager->getNonCollidingObjectById(objectId);
    }
    soldier->releaseConnectedKitPart();
    // On foot the part stays where the soldier put it; a part held in a vehicle goes with the player.
    if (part && formerDefault != player.getVehicle()) destroyObject(part);
}

void GameServer::placeDeathCamera(VDPlayer& player, world::IObject* vehicle) {
    world::IObject* camera = player.getFreeCamera();
    if (!camera || !vehicle) return;
    auto* node = queryAs<world::IPhysicsNode>(vehicle->m_physicsNode, world::IID_IPhysicsNode);
    const Vec3 v = node ? node->getVelocity() : Vec3();
    // Written so that a speed that is no number counts as standing still.
    if (!(dot(v, v) > c_stillSpeed * c_stillSpeed)) {
        camera->setTransform(vehicle->getTransform());
        return;
    }
    // Looking along the motion from a little behind.
    const Vec3 at = vehicle->getPosition();
    const Vec3 eye(at.x - c_deathCameraLag * v.x, at.y - c_deathCameraLag * v.y, at.z - c_deathCameraLag * v.z);
    Mat4 look;
    Mat4::setLookAt(look, eye, Vec3(at.x + v.x, at.y + v.y, at.z + v.z), Vec3(0.0f, 1.0f, 0.0f));
    camera->setTransform(look);
}

float GameServer::deathRespawnCountdown(VDPlayer& player) {
    float countdown = m_spawnDelay;
    if (m_spawnWaves) {
        // Inside the open window the player waits for the next one, after the window under way and the gap.
        const float base = m_spawnWaveTime < m_waveCountdown ? m_waveCountdown
                                                             : m_waveCountdown + m_currentWavePeriod + m_timeToNextWave;
        const float waves = std::ceil(static_cast<float>(player.getTeamKillsSinceDeath()) * m_spawnDelayPenaltyForTK);
        countdown = base + waves * (m_spawnWaveTime + m_timeToNextWave);
        player.setTeamKillsSinceDeath(0);
        // The victims' team kills no longer count among the killer's since its death: a forgiveness afterwards
        // lowers only its total. A victim without a marker (-1) has no killer to keep.
        const int32_t id = player.getId();
        if (world::playerManager)
            for (world::IPlayer* listed : world::playerManager->getPlayers())
                if (VDPlayer* victim = toVDPlayer(listed)) {
                    const int32_t marker = victim->getTeamKillPunishMarker();
                    if (marker != -1 && (marker & 0xFF) == id) victim->setTeamKillPunishMarker(marker & 0xFF);
                }
    }
    // Written so that a countdown that is no number is none.
    if (!(countdown > 0.0f)) return 0.0f;
    return std::min(countdown, c_longestRespawnCountdown);
}

void GameServer::chargeDeathTickets(VDPlayer& player) {
    const int32_t team = player.getTeam();
    if (teamIndex(team) < 0) return;
    if (m_gamePlayMode == GPM_CQ || m_gamePlayMode == GPM_COOP) {
        if (!world::scoreManager) return;
        const bool singlePlayerHuman = m_owner && m_owner->isSinglePlayerGame() && !player.isAi();
        world::scoreManager->getTeamScore(team).removeTickets(singlePlayerHuman ? m_ticketsLostPerDeath : 1);
    } else if (m_gamePlayMode == GPM_OBJECTIVEMODE) {
        world::IRootObjectives* objectives = world::rootObjectives;
        if (!objectives) return;
        // Every team that does not defend attacks, both of them while no defender is set.
        const bool attacker = team != objectives->getDefenderTeam();
        if (attacker ? !objectives->getAttackerLoseTicketsOnDeath() : !objectives->getDefenderLoseTicketsOnDeath())
            return;
        const int64_t left = int64_t(getObjectiveTickets(team)) - m_ticketsLostPerDeath;
        setObjectiveTickets(team, static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX)));
    }
}

void GameServer::balanceAfterDeath(VDPlayer& player) {
    world::IPlayerManager* players = world::playerManager;
    const bool closing = isRoundClosing(getGameStatus());
    const int32_t id = player.getId();
    if (m_aiLevel && player.isAi()) {
        if (world::aiMain) world::aiMain->onBotDied(id);
        if (closing || !players) return;
        const int64_t room = int64_t(m_maxNrOfPlayers) + int64_t(m_botRemovalQueue.size());
        if (m_playerCount <= room || player.getTeam() == players->chooseTeam(m_teamRatio1, m_teamRatio2)) return;
        if (world::aiMain) world::aiMain->deactivateBot(id);
        // A bot that came back and died again is queued once.
        if (std::find(m_botRemovalQueue.begin(), m_botRemovalQueue.end(), id) == m_botRemovalQueue.end())
            m_botRemovalQueue.push_back(id);
        player.setSpawnGroup(0);
        return;
    }
    if (closing || !m_autoBalanceTeam || !players) return;
    // The player is dead by now, so the team change does not kill it a second time.
    if (std::abs(players->countPlayersOfTeam(1) - players->countPlayersOfTeam(2)) > 1)
        setPlayerTeam(&player, players->chooseTeam(m_teamRatio1, m_teamRatio2));
}

void GameServer::removeQueuedBots() {
    for (auto it = m_botRemovalQueue.begin(); it != m_botRemovalQueue.end();) {
        VDPlayer* bot = findVDPlayer(*it);
        // Alive again: it goes at a later frame, once it is dead.
        if (bot && bot->isAlive()) {
            ++it;
            continue;
        }
        it = m_botRemovalQueue.erase(it);
        if (!bot) continue;
        destroyObjectByNetworkId(world::networkIdOf(bot->getFreeCamera()));
        destroyPlayer(bot);
    }
}

bool GameServer::killPlayer(int32_t playerId) {
    world::IPlayer* found = world::playerManager ? world::playerManager->getPlayer(playerId) : nullptr;
    if (VDPlayer* player = toVDPlayer(found)) killPlayerInternal(*player, false);
    return found != nullptr;
}

void GameServer::suicide(int32_t playerId) {
    if (getGameStatus() != c_statusPlaying) return;
    VDPlayer* player = toVDPlayer(playerId == -1 ? findLocalPlayer() : findVDPlayer(playerId));
    if (!player || !player->isAlive()) return;
    // Points and counts only: nobody is told and nothing is logged.
    if (world::scoreManager) world::scoreManager->addScoreEvent(player, world::SETK);
    killPlayerInternal(*player, false);
}

}  // namespace kesk::vd
