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
#include "Engine/Object/ObjectMessages.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/IRootObjectives.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Game/GameServer/Combat/Combat.h"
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

bool isRoundClosing(int32_t status) {
    return status == GameServer::c_statusRoundOver || status == GameServer::c_statusRestarting;
}

}  // namespace

void Combat::killPlayerInHit(VDPlayer& player, bool diedByKill, const world::IArmor* landing) {
    if (!player.isAlive()) return;
    player.setAlive(false);
    handleScoreEvent(&player, diedByKill ? world::SEDeathNoMsg : world::SEDeath, nullptr, -1, -1);
    // The tagged player is marked as a carrier without holding a flag.
    if (player.isFlagCarrier() && player.getId() != m_server.getTagPlayerId())
        m_server.getPickupRules().dropCarriedFlag(player, player.getDefaultVehicle());

    world::IObject* vehicle = player.getVehicle();
    world::IObject* formerDefault = player.getDefaultVehicle();
    placeDeathCamera(player, vehicle);
    releaseHeldKitPart(player, formerDefault);
    // The vehicle is told first that its player goes (messages 5, then 3); the player then leaves it for its camera,
    // which becomes its own object.
    if (vehicle) {
        vehicle->handleMessage(world::c_messageLeaving, 0);
        vehicle->handleMessage(world::c_messageLeft, 0);
    }
    world::IObject* camera = player.getFreeCamera();
    if (camera)
        if (auto* freeCamera = dynamic_cast<world::FreeCamera*>(player.getFreeCamera()))
            freeCamera->setActive(true, vehicle);
    m_server.exitVehicle(&player, false);
    if (camera) m_server.enterVehicle(&player, camera, true, false);

    if (!isRoundClosing(m_server.getGameStatus()) && isSoldier(formerDefault)) {
        void* found = formerDefault->getComponent(world::IID_IArmor, world::IID_IArmor);
        auto* armor = static_cast<world::IArmor*>(static_cast<IBase*>(found));
        // A body the hit under way destroys is left to it: finished here first, it would be destroyed twice.
        if (armor && !armor->isDestroyed() && armor != landing)
            damageObject(formerDefault, armor->getHitPoints() + c_finishingDamage, -1, -1, -1, Vec3(), -1, false, true);
        if (!player.isNetwork())
            if (world::IGameSoldier* soldier = world::gameSoldierOf(formerDefault)) soldier->setFirstPerson(false);
    }

    player.setRespawnCountdown(deathRespawnCountdown(player));
    if (!isRoundClosing(m_server.getGameStatus())) chargeDeathTickets(player);
    balanceAfterDeath(player);
}

void Combat::releaseHeldKitPart(VDPlayer& player, world::IObject* formerDefault) {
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
    if (part && formerDefault != player.getVehicle()) m_server.destroyObject(part);
}

void Combat::placeDeathCamera(VDPlayer& player, world::IObject* vehicle) {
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

float Combat::deathRespawnCountdown(VDPlayer& player) {
    float countdown = m_server.getRules().spawnDelay;
    if (m_server.getRules().spawnWaves) {
        // Inside the open window the player waits for the next one, after the window under way and the gap.
        const SpawnWaves& wave = m_server.getSpawnWaves();
        const float base = m_server.getRules().spawnWaveTime < wave.getCountdown()
                               ? wave.getCountdown()
                               : wave.getCountdown() + wave.getPeriod() + m_server.getRules().timeToNextWave;
        const float waves =
            std::ceil(static_cast<float>(player.getTeamKillsSinceDeath()) * m_server.getRules().spawnDelayPenaltyForTK);
        countdown = base + waves * (m_server.getRules().spawnWaveTime + m_server.getRules().timeToNextWave);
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

void Combat::chargeDeathTickets(VDPlayer& player) {
    const int32_t team = player.getTeam();
    if (Game::teamIndex(team) < 0) return;
    if (m_server.getGamePlayMode() == GPM_CQ || m_server.getGamePlayMode() == GPM_COOP) {
        if (!world::scoreManager) return;
        const bool singlePlayerHuman =
            m_server.getOwner() && m_server.getOwner()->isSinglePlayerGame() && !player.isAi();
        world::scoreManager->getTeamScore(team).removeTickets(
            singlePlayerHuman ? m_server.getRules().ticketsLostPerDeath : 1);
    } else if (m_server.getGamePlayMode() == GPM_OBJECTIVEMODE) {
        world::IRootObjectives* objectives = world::rootObjectives;
        if (!objectives) return;
        // Every team that does not defend attacks, both of them while no defender is set.
        const bool attacker = team != objectives->getDefenderTeam();
        if (attacker ? !objectives->getAttackerLoseTicketsOnDeath() : !objectives->getDefenderLoseTicketsOnDeath())
            return;
        const int64_t left = int64_t(getObjectiveTickets(team)) - m_server.getRules().ticketsLostPerDeath;
        setObjectiveTickets(team, static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX)));
    }
}

void Combat::balanceAfterDeath(VDPlayer& player) {
    world::IPlayerManager* players = world::playerManager;
    const bool closing = isRoundClosing(m_server.getGameStatus());
    const int32_t id = player.getId();
    if (m_server.isAiLevel() && player.isAi()) {
        if (world::aiMain) world::aiMain->onBotDied(id);
        if (closing || !players) return;
        const int64_t room = int64_t(m_server.getMaxNrOfPlayers()) + int64_t(m_server.getBotRemovalQueue().size());
        if (m_server.getPlayerCount() <= room ||
            player.getTeam() == players->chooseTeam(m_server.getRules().teamRatio1, m_server.getRules().teamRatio2))
            return;
        if (world::aiMain) world::aiMain->deactivateBot(id);
        // A bot that came back and died again is queued once.
        m_server.queueBotRemoval(id);
        player.setSpawnGroup(0);
        return;
    }
    if (closing || !m_server.getRules().autoBalanceTeam || !players) return;
    // The player is dead by now, so the team change does not kill it a second time.
    if (std::abs(players->countPlayersOfTeam(1) - players->countPlayersOfTeam(2)) > 1)
        m_server.setPlayerTeam(&player,
                               players->chooseTeam(m_server.getRules().teamRatio1, m_server.getRules().teamRatio2));
}

void Combat::forgiveTeamKill(int32_t victimId) {
    if (m_server.getRules().tkPunishMode) return;
    VDPlayer* victim = findVDPlayer(victimId);
    if (!victim || victim->getTeamKillPunishMarker() == -1) return;
    const int32_t marker = victim->getTeamKillPunishMarker();
    victim->setTeamKillPunishMarker(-1);
    VDPlayer* killer = findVDPlayer(marker & 0xFF);
    if (!killer) return;
    killer->setTotalTeamKills(std::max(0, killer->getTotalTeamKills() - 1));
    if (marker & VDPlayer::c_markCountedSinceDeath)
        killer->setTeamKillsSinceDeath(std::max(0, killer->getTeamKillsSinceDeath() - 1));
}

bool Combat::punishTeamKill(int32_t victimId) {
    if (!m_server.getRules().tkPunishMode) return false;
    VDPlayer* victim = findVDPlayer(victimId);
    if (!victim || victim->getTeamKillPunishMarker() == -1) return false;
    const int32_t marker = victim->getTeamKillPunishMarker();
    victim->setTeamKillPunishMarker(-1);
    VDPlayer* killer = findVDPlayer(marker & 0xFF);
    if (!killer) return false;
    killer->setTotalTeamKills(killer->getTotalTeamKills() + 1);
    killer->setTeamKillsSinceDeath(killer->getTeamKillsSinceDeath() + 1);
    if (m_server.getRules().nrOfTKToKick == 0.0f || static_cast<float>(killer->getTotalTeamKills()) < m_server.getRules().nrOfTKToKick)
        return false;
    m_server.getBans().kickPlayer(killer->getId());
    return true;
}

void Combat::TKForgive() {
    if (world::IPlayer* local = findLocalPlayer()) forgiveTeamKill(local->getId());
}

void Combat::TKPunish() {
    if (world::IPlayer* local = findLocalPlayer()) punishTeamKill(local->getId());
}

}  // namespace kesk::vd
