// The game status from tick to tick: the countdown before a round, the round's play until a team wins or time
// runs out, and the pause after it that ends in the same map again or in the next one; and the map changes of
// administrators and votes.
#include <algorithm>
#include <iterator>
#include <vector>

#include "Engine/World/IAIMain.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/IRootObjectives.h"
#include "Engine/World/IScoreManager.h"
#include "Engine/World/ScoreManager.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GamePlayMode.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

constexpr float c_ticksPerSecond = 30.0f;


GameServer* statusServer = nullptr;

int32_t statusOfServer() { return statusServer ? statusServer->getGameStatus() : 0; }

}  // namespace

void GameServer::claimStatusSource(bool claim) {
    if (claim) {
        statusServer = this;
        world::gameStatusSource = &statusOfServer;
    } else if (statusServer == this) {
        statusServer = nullptr;
        world::gameStatusSource = nullptr;
    }
}

void GameServer::updateGameStatus(float dt) {
    const bool singlePlayer = m_owner && m_owner->isSinglePlayerGame();
    if (!m_minNrOfPlayersReached && !singlePlayer) {
        uint32_t humans = 0;
        for (world::IPlayer* listed : world::listPlayers())
            if (VDPlayer* player = toVDPlayer(listed); player && !player->isAi() && player->isJoined()) ++humans;
        if (humans >= m_minNrOfPlayers) {
            m_minNrOfPlayersReached = true;
            // The round under way started without them: everybody starts a fresh one together.
            if (m_gameStatus != c_statusPreGame) {
                restartMap();
                return;
            }
        }
    }
    switch (m_gameStatus) {
        case c_statusPreGame: updatePreGame(dt); break;
        case c_statusPlaying: updatePlaying(dt); break;
        case c_statusRoundOver:
        case c_statusRestarting: updateRoundOver(dt); break;
        default: break;
    }
    m_bans.processKicks();
}

void GameServer::updatePreGame(float dt) {
    if (m_roundStartPending) {
        beginRound();
        m_roundStartPending = false;
    }
    m_rules.delayBeforeStartingGame = std::max(m_rules.delayBeforeStartingGame - dt, 0.0f);
    if (m_rules.delayBeforeStartingGame == 0.0f) setGameStatus(c_statusPlaying);
    fillBots(true);
    // Nobody spawns before the round starts, and everybody may once it does.
    for (world::IPlayer* listed : world::listPlayers())
        if (VDPlayer* player = toVDPlayer(listed)) player->setRespawnCountdown(m_rules.delayBeforeStartingGame);
}

float GameServer::startingTicketRatio() const {
    return m_gamePlayMode == GPM_OBJECTIVEMODE ? m_rules.objectiveTicketFactor : m_rules.ticketRatio;
}

void GameServer::beginRound() {
    if (m_owner && m_owner->isEventLogOpen()) m_owner->beginEventLogRound();
    if (world::objectManager) {
        // Each spawner makes its object at once; a copy, as what they make may register spawners of its own.
        std::vector<world::IObject*> spawners;
        for (const auto& [id, spawner] : world::objectManager->getObjectSpawners()) spawners.push_back(spawner);
        for (world::IObject* spawner : spawners) spawner->frameUpdate(0.0f);
    }
    if (world::scoreManager) {
        const float ratio = startingTicketRatio();
        for (int32_t team : {2, 1})
            world::scoreManager->getTeamScore(team).setTickets(
                startingTicketCount(m_numberOfTickets[team - 1], ratio, m_maxNrOfPlayers));
        // The objective mode's ticket rules act on these counts and show them scaled by the objectives; the
        // defenders hold out on a hundred.
        if (m_gamePlayMode == GPM_OBJECTIVEMODE) {
            const int32_t defender = world::rootObjectives ? world::rootObjectives->getDefenderTeam() : 0;
            if (defender == 1 || defender == 2) world::scoreManager->getTeamScore(defender).setTickets(100);
            for (int32_t team : {1, 2})
                m_combat.setObjectiveTickets(team, world::scoreManager->getTeamScore(team).tickets);
        }
    }
}

RoundStanding GameServer::makeRoundStanding() const {
    RoundStanding standing;
    standing.mode = m_gamePlayMode;
    const float ratio = startingTicketRatio();
    for (int32_t i = 0; i < 2; ++i) {
        standing.startingTickets[i] = startingTicketValue(m_numberOfTickets[i], ratio, m_maxNrOfPlayers);
        if (world::scoreManager) {
            const world::TeamScore& team = world::scoreManager->getTeamScore(i + 1);
            standing.tickets[i] = team.tickets;
            standing.score[i] = team.counters[world::SCScore];
        }
    }
    standing.timeLimit = m_timeLimit;
    standing.roundTime = m_roundTime;
    standing.assaultTeam = m_rules.assultTeam;
    standing.minorVictory = m_rules.minorVictory;
    standing.majorVictory = m_rules.majorVictory;
    return standing;
}

void GameServer::updatePlaying(float dt) {
    if (m_roundInitPending) {
        initRound();
        m_roundInitPending = false;
    }
    ++m_roundTickCount;
    m_roundTime = m_roundTickCount * (1.0 / c_ticksPerSecond);
    if (VDPlayer* local = world::playerManager ? toVDPlayer(world::playerManager->getLocalPlayer()) : nullptr)
        local->setHitIndicationTime(std::max(local->getHitIndicationTime() - dt, 0.0f));
    updatePlayerUpkeep(dt);
    m_combat.updateTicketRules(dt);

    const RoundStanding standing = makeRoundStanding();
    const int32_t decided = decideWinner(standing);
    if (decided == c_noWinner) return;
    // Both are known before the status changes, so the round's statistics carry them.
    int32_t winner = decided;
    if (world::scoreManager) {
        world::scoreManager->setWinner(static_cast<uint8_t>(decided));
        winner = world::scoreManager->getWinner();
    }
    const uint8_t victoryType = decideVictoryType(standing, winner);
    if (world::scoreManager) world::scoreManager->setVictoryType(victoryType);
    if (m_gamePlayMode == GPM_CQ || m_gamePlayMode == GPM_COOP)
        m_campaign.roundEnded(m_rules, m_owner && m_owner->isSinglePlayerGame(),
                              world::playerManager ? world::playerManager->getLocalPlayer() : nullptr, winner,
                              victoryType);
    setGameStatus(c_statusRoundOver);
}

void GameServer::updateRoundOver(float dt) {
    if (m_roundEndPending) endRound();
    if (m_owner && m_owner->isSinglePlayerGame()) return;
    if (m_restartMapCountdown >= 0.0f) {
        m_restartMapCountdown -= dt;
        return;
    }
    if (isLeavingLevel()) {
        reexecuteOnNextLevel();
        return;
    }
    restartMap();
    --m_roundsLeft;
}

void GameServer::setGameStatus(int32_t status) {
    if (status == c_statusRoundOver && m_gameStatus != c_statusRoundOver && m_owner && m_owner->isEventLogOpen())
        m_owner->closeEventLogRound();
    m_gameStatus = status;
    sendEventToClients(GameStatusEvent(static_cast<uint8_t>(status), std::string(), std::string()), false);
}

void GameServer::runNextLevel() {
    // A round already closed as one of several has told nobody how to come back.
    const bool closedWithoutPassword = m_gameStatus == c_statusRoundOver && !m_roundEndPending && !isLeavingLevel();
    m_runNextLevel = true;
    if (closedWithoutPassword) announceReconnect();
    setGameStatus(c_statusRoundOver);
}

void GameServer::changeMapToIndex(int32_t index) {
    if (!m_owner || index < 0) return;
    const std::list<MapListEntry>& maps = m_owner->getMapEntries();
    if (static_cast<size_t>(index) >= maps.size()) return;
    m_owner->moveToLevel(*std::next(maps.begin(), index));
}

void GameServer::changeMap(const std::string& level, const std::string& gameMode, const std::string& mod) {
    if (m_owner) m_owner->moveToLevel(MapListEntry{level, parseGamePlayMode(gameMode), mod});
}


}  // namespace kesk::vd
