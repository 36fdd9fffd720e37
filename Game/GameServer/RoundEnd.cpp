// What happens between two rounds: the round's end with its statistics and places, the replay of the same level in
// place, and the change of level, which ends this process and starts the next.
#include <vector>

#include "Engine/Core/Mat4.h"
#include "Engine/World/FreeCamera.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IAIMain.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/IRoundReset.h"
#include "Engine/World/IScoreManager.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Objectives/ControlPoint.h"
#include "Engine/World/Objectives/ObjectiveManager.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "Game/GameServer/Campaign.h"
#include "Game/GameServer/GameRules.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/RoundFlow.h"
#include "Game/GameServer/SpawnWaves.h"
#include "Game/Ghosts/GhostManager.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

// A non-null answer from the template counts as a match; an object without a template is of no
// class.
bool isOfClass(world::IObject* object, uint32_t classId) {
    return object->m_template && object->m_template->queryClass(classId) != nullptr;
}

// The objects the test picks, taken out of the map first: destroying one may change the map under a walk.
template <typename Pick>
std::vector<world::IObject*> objectsWhere(Pick pick) {
    // Without an object manager the result is empty, so the callers' loops do nothing.
    std::vector<world::IObject*> picked;
    if (!world::objectManager) return picked;
    for (const auto& [id, object] : world::objectManager->getAllObjects())
        if (object && !object->isKilled() && pick(object)) picked.push_back(object);
    return picked;
}

// One tally in pages of at most ten entries, by increasing template id; an empty tally sends nothing.
template <typename Event>
void sendTally(GameServer& server, const TemplateTally& tally, int32_t playerId) {
    // The outer loop has no step of its own: the inner one advances the same iterator, so each
    // page starts where the last one stopped. With pages of ten, a tally of 23 entries goes out as
    // 10, 10 and 3, with last indexes 9, 9 and 2.
    for (auto it = tally.begin(); it != tally.end();) {
        Event event;
        event.m_playerId = static_cast<uint8_t>(playerId);
        uint32_t count = 0;
        for (; it != tally.end() && count < PlayerStatsEvent::c_entries; ++it, ++count) {
            event.m_keys[count] = it->first;
            event.m_counts[count] = it->second;
        }
        // The outer condition guarantees at least one entry on the page, so the unsigned count
        // cannot wrap below zero here.
        event.m_lastIndex = static_cast<uint8_t>(count - 1);
        server.sendEventToClients(event, true);
    }
}

void setTeamTickets(int32_t team, int32_t tickets) {
    if (world::scoreManager) world::scoreManager->getTeamScore(team).setTickets(tickets);
}

// Reads 0 when there is no score manager, so the log events still carry a number.
int32_t teamTickets(int32_t team) { return world::scoreManager ? world::scoreManager->getTeamScore(team).tickets : 0; }

}  // namespace

// Replays the level in place. The old round's objects are destroyed or reset first, then scores,
// tickets and the flow's own state; the clients get their reset event last, once the server side
// is back at its start.
void RoundFlow::restartMap() {
    // Has to come before clearRound, which kills the players, and before resetToPreGame, which
    // changes the status tested here.
    if (m_server.getGamePlayMode() == GPM_CTF && m_server.getGameStatus() == GameServer::c_statusPlaying)
        m_server.getPickupRules().dropFlagsInPlay();
    for (world::IObject* objective : objectsWhere([](world::IObject* o) {
             return isOfClass(o, world::CID_ObjectiveTemplate);
         }))
        m_server.destroyObject(objective);
    clearRound();
    // Control points and supply depots are reset rather than destroyed, so the same objects serve
    // the next round.
    if (world::objectManager)
        for (world::IObject* object : world::objectManager->getControlPoints())
            if (auto* point = dynamic_cast<world::ControlPoint*>(object)) point->reset();
    if (world::objectManager)
        for (const auto& [id, depot] : world::objectManager->getSupplyDepots())
            if (world::IRoundReset* reset = world::roundResetOf(depot)) reset->resetForRestart();
    // Spawners start again; projectiles go.
    for (world::IObject* object : objectsWhere([](world::IObject* o) {
             return isOfClass(o, world::CID_ObjectSpawnerTemplate) || isOfClass(o, world::CID_ProjectileTemplate);
         })) {
        // The spawner test decides first, so an object is destroyed only if it was picked as a
        // projectile alone. A spawner that offers no round reset is left as it is.
        if (!isOfClass(object, world::CID_ObjectSpawnerTemplate))
            m_server.destroyObject(object);
        else if (world::IRoundReset* reset = world::roundResetOf(object))
            reset->resetForRestart();
    }
    // Comes before the tickets are written below, so this reset cannot overwrite the new counts.
    if (world::scoreManager) world::scoreManager->resetTeamScores();
    if (m_server.getGamePlayMode() == GPM_OBJECTIVEMODE && world::objectiveManager)
        world::objectiveManager->clearObjectives();
    for (world::IPlayer* listed : world::listPlayers())
        if (VDPlayer* player = toVDPlayer(listed)) player->resetRoundStatistics();
    // The ratio is taken once and used for both teams; what differs between them is their own
    // number of tickets.
    const float ratio = startingTicketRatio();
    for (int32_t team : {1, 2})
        setTeamTickets(team,
                       startingTicketCount(m_server.getNumberOfTickets(team), ratio, m_server.getMaxNrOfPlayers()));
    // Logged after the tickets are set, so the entry shows what the new round starts with, not
    // what the old one ended on.
    m_server.logEvent("restartMap", -1,
                      {{"tickets_team1", teamTickets(1), std::string(), false},
                       {"tickets_team2", teamTickets(2), std::string(), false}});
    resetToPreGame();
    if (world::aiMain) world::aiMain->onRestartMap();
    // Runs after the destroys above and before the network id is recomputed for the reset event.
    if (world::objectManager) world::objectManager->deleteKilledObjects();
    if (m_server.getPacketPump())
        for (const auto& [id, connection] : m_server.getPacketPump()->getConnections()) {
            // Only a ghost manager of this game's type is reset, but every connection loses its
            // map-ready mark.
            if (auto* ghosts = dynamic_cast<GhostManager*>(&connection->getGhostManager())) ghosts->reset();
            connection->setMapReady(false);
        }
    ResetMapEvent reset;
    // Without a network manager the event carries -1 in place of an id.
    reset.m_highestNetworkId = io::networkManager ? io::networkManager->recomputeNextNetworkId() : -1;
    m_server.sendEventToClients(reset, true);
}

// Rewinds the flow to the state before a round: the clock returns to zero, the countdowns are
// loaded again from the rules, and the pending flags are raised so that start, init and end can
// each happen once more.
void RoundFlow::resetToPreGame() {
    m_roundTickCount = 0;
    m_roundTime = 0.0;
    m_server.setGameStatus(GameServer::c_statusPreGame);
    m_server.broadcastRules();
    // From here on the start delay is the one meant for rounds, whatever value it held before.
    m_rules.delayBeforeStartingGame = m_rules.roundDelayBeforeStartingGame;
    m_waves.reset(m_rules.spawnWaveTime);
    m_restartMapCountdown = m_rules.timeBeforeRestartMap;
    // endRound clears this one, so without raising it here the replayed round would begin with its
    // end already marked as done.
    m_roundEndPending = true;
    m_roundStartPending = true;
    m_roundInitPending = true;
    m_runNextLevel = false;
    m_rules.campaignScore = m_campaign.getPreviousScore();
    m_server.setLevelLoadStartTime(0.0);
}

// Runs at the round's end and again on a restart, so it has to cope with a round already cleared:
// dead players are not killed again and killed objects are passed over.
void RoundFlow::clearRound() {
    for (world::IPlayer* listed : world::listPlayers()) {
        VDPlayer* player = toVDPlayer(listed);
        if (!player) continue;
        if (player->isAlive()) {
            m_server.getCombat().killPlayer(*player, false);
            // The vehicle is asked for after the kill, so it is moved only if the bot still has
            // one by then.
            if (player->isAi())
                if (world::IObject* left = player->getVehicle()) left->setPosition(Vec3());
        }
        // Bots stop here; only human players get their free camera switched on and placed at the
        // team's view.
        if (player->isAi()) continue;
        if (auto* camera = dynamic_cast<world::FreeCamera*>(player->getFreeCamera())) {
            camera->setActive(true, nullptr);
            // The identity clears the old rotation and must come before the position, which it
            // would otherwise overwrite.
            camera->setTransform(Mat4::identity());
            camera->setPosition(
                m_server.getOwner() ? m_server.getOwner()->getBeforeSpawnCameraPosition(player->getTeam()) : Vec3());
        }
    }
    if (!world::objectManager) return;
    // Soldiers and vehicles go from the root down; what sits in a vehicle goes with it. Each destroy may change
    // the map, so every pass starts over.
    for (bool destroyed = true; destroyed;) {
        destroyed = false;
        // The walk breaks off after a successful destroy, as its iterator may no longer be valid,
        // and ends with a full pass that destroys nothing. Three parked vehicles therefore take
        // four passes. An object whose destroy is refused does not hold the loop up: the pass
        // moves on to the next.
        for (const auto& [id, object] : world::objectManager->getPlayerControlObjects())
            if (object && !object->m_parent && !object->isKilled()) {
                destroyed = m_server.destroyObject(object);
                if (destroyed) break;
            }
    }
    // Picked only now, after soldiers and vehicles are gone, so kits left behind by them are
    // included and nothing that went with them is in the list.
    for (world::IObject* object : objectsWhere([](world::IObject* o) {
             return isOfClass(o, world::CID_KitTemplate) ||
                    (o->m_template && (o->m_template->getFlags() & world::removeAtRestart));
         }))
        m_server.destroyObject(object);
}

void RoundFlow::initRound() {
    m_server.logEvent("roundInit", -1,
                      {{"tickets_team1", teamTickets(1), std::string(), false},
                       {"tickets_team2", teamTickets(2), std::string(), false}});
    // Outside the game mode test the log entry is all this step does.
    if (!m_rules.gameModeTest) return;
    // Bots are filled in before the player list is copied below, so those added here can start in
    // the same pass. The copy keeps the walk steady if a spawn changes the list.
    m_server.fillBots(false);
    // Everybody waiting starts at once, not one a pass as in the playing step.
    if (m_rules.spawnPlayers && world::playerManager)
        for (world::IPlayer* listed : std::vector(world::playerManager->getPlayers()))
            if (VDPlayer* player = toVDPlayer(listed); player && player->getSpawnGroup() != 0 && !player->isAlive())
                m_server.performSpawn(player);
}

// The statistics go out before clearRound kills the living, so those deaths cannot affect what is
// sent.
void RoundFlow::endRound() {
    sendRoundStatistics();
    clearRound();
    if (isLeavingLevel()) announceReconnect();
    m_server.sendEventToClients(GameStatusEvent(GameServer::c_statusRoundOver, std::string(), std::string()), false);
    awardTopThree();
    m_roundEndPending = false;
}

void RoundFlow::announceReconnect() {
    // Made once and stored, because reexecuteOnNextLevel sends the same password again and hands
    // it to the next process.
    m_server.setReconnectPassword(makeReconnectPassword());
    // One slot for each connection held now: with 12 connected, 12 slots are kept; without a
    // packet pump, none.
    m_server.getHostSettings().setReconnectSlots(
        m_server.getPacketPump() ? static_cast<int32_t>(m_server.getPacketPump()->getConnectionCount()) : 0);
    // The password lets the players back in; only those admitted to this round hear it.
    m_server.sendEventToClients(
        GameStatusEvent(GameServer::c_statusRestarting, m_server.getReconnectPassword(),
                        m_server.getOwner() ? m_server.getOwner()->getNextLevelModName() : std::string()),
        true);
}

// Places count only when there are enough players or the game is single player; otherwise nobody's
// totals change.
void RoundFlow::awardTopThree() {
    if (!world::playerManager ||
        !(m_server.isEnoughPlayers() || (m_server.getOwner() && m_server.getOwner()->isSinglePlayerGame())))
        return;
    const std::vector<world::IPlayer*> ranked = world::playerManager->getSortedPlayers();
    // With two players only places 0 and 1 are given. A ranked player that is not a VDPlayer still
    // uses up its place, so nobody moves up.
    for (uint32_t place = 0; place < 3 && place < ranked.size(); ++place)
        if (VDPlayer* player = toVDPlayer(ranked[place]))
            player->setPlaceCount(place, player->getPlaceCount(place) + 1);
}

// Each tally is paged separately for each player: 12 vehicle entries, 3 of shots and none of hits
// make 2 + 1 + 0 = 3 events.
void RoundFlow::sendRoundStatistics() {
    for (world::IPlayer* listed : world::listPlayers()) {
        VDPlayer* player = toVDPlayer(listed);
        if (!player) continue;
        sendTally<StatsKillsEvent>(m_server, player->getVehiclesDestroyed(), player->getId());
        sendTally<StatsShotsEvent>(m_server, player->getBulletsFired(), player->getId());
        sendTally<StatsHitsEvent>(m_server, player->getBulletsGivingDamage(), player->getId());
    }
}

void RoundFlow::reexecuteOnNextLevel() {
    // The settings must be written while this process still runs, so this precedes the restart at
    // the end.
    if (m_server.getOwner()) m_server.getOwner()->writeCurrentServerSettings();
    m_server.sendEventToClients(
        GameStatusEvent(GameServer::c_statusRestarting, m_server.getReconnectPassword(),
                        m_server.getOwner() ? m_server.getOwner()->getNextLevelModName() : std::string()),
        true);
    if (m_server.getNetServer() && m_server.getPacketPump()) {
        // The notice must leave before the drops take the connections and what they still hold.
        m_server.getPacketPump()->sendToClients(false);
        // The first connection is looked up afresh on every pass because a drop changes the map.
        // The loop relies on each drop taking its entry out.
        while (!m_server.getPacketPump()->getConnections().empty())
            m_server.getPacketPump()->dropConnection(m_server.getPacketPump()->getConnections().begin()->first,
                                                     GameServer::c_serverRestartReason, "");
    }
    const bool dedicated = !m_server.getOwner() || m_server.getOwner()->isDedicatedServer();
    // The new process receives the password and slot count set by announceReconnect, which is how
    // it can recognise the returning players. Without an owner there is nothing to start it.
    if (m_server.getOwner())
        m_server.getOwner()->restartExecutable(
            buildReconnectOptions(dedicated, m_server.getReconnectPassword(), m_server.getHostSettings().getReconnectSlots()));
}

}  // namespace kesk::vd
