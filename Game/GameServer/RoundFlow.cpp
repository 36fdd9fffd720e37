// The game status from tick to tick: the countdown before a round, the round's play until a team wins or time
// runs out, and the pause after it that ends in the same map again or in the next one.
#include "Game/GameServer/RoundFlow.h"

#include <algorithm>
#include <iterator>
#include <list>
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
#include "Game/GameServer/Campaign.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/IGameServerOwner.h"
#include "Game/GameServer/GameRules.h"
#include "Game/GameServer/SpawnWaves.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

// Turns the tick count into round time: 90 playing ticks make 3.0 seconds.
constexpr float c_ticksPerSecond = 30.0f;


// world::gameStatusSource takes a plain function, which carries no object, so the server it
// answers for is kept here.
GameServer* statusServer = nullptr;

int32_t statusOfServer() { return statusServer ? statusServer->getGameStatus() : 0; }

}  // namespace

// Pointer and function are set and cleared together. Letting go first checks that this server
// still holds them, as another may have claimed them in the meantime.
void RoundFlow::claimStatusSource(bool claim) {
    if (claim) {
        statusServer = &m_server;
        world::gameStatusSource = &statusOfServer;
    } else if (statusServer == &m_server) {
        statusServer = nullptr;
        world::gameStatusSource = nullptr;
    }
}

// Touches the clock only: the pending flags keep their state, so a reset alone does not make the
// round's first-tick steps run again.
void RoundFlow::resetClock() {
    m_roundTickCount = 0;
    m_roundTime = 0.0;
    m_restartMapCountdown = 10.0f;
}

void RoundFlow::update(float dt) {
    const bool singlePlayer = m_server.getOwner() && m_server.getOwner()->isSinglePlayerGame();
    // Players are counted only while the server still lacks enough of them, and a single-player
    // game does not wait. Bots and players who have not joined do not count.
    if (!m_server.isEnoughPlayers() && !singlePlayer) {
        uint32_t humans = 0;
        // Only counted, so the players' own list is walked, not a copy.
        if (world::playerManager)
            for (world::IPlayer* listed : world::playerManager->getPlayers())
                if (VDPlayer* player = toVDPlayer(listed); player && !player->isAi() && player->isJoined()) ++humans;
        if (humans >= m_server.getMinNrOfPlayers()) {
            m_server.setEnoughPlayers(true);
            // The round under way started without them: everybody starts a fresh one together.
            if (m_server.getGameStatus() != GameServer::c_statusPreGame) {
                // The tick ends here because the round is back in pre-game: the status step and
                // the queued kicks wait for the next tick.
                restartMap();
                return;
            }
        }
    }
    switch (m_server.getGameStatus()) {
        case GameServer::c_statusPreGame: updatePreGame(dt); break;
        case GameServer::c_statusPlaying: updatePlaying(dt); break;
        case GameServer::c_statusRoundOver:
        case GameServer::c_statusRestarting: updateRoundOver(dt); break;
        default: break;
    }
    m_server.getBans().processKicks();
}

void RoundFlow::updatePreGame(float dt) {
    // Done before the countdown moves, so objects and tickets are in place even if the delay runs
    // out in this very tick.
    if (m_roundStartPending) {
        beginRound();
        m_roundStartPending = false;
    }
    // Clamped so that the last step lands on exactly 0, which the equality test below relies on:
    // 0.02 s left with a dt of 0.033 gives 0, not -0.013. The first playing step comes with the
    // next tick, as this one has already chosen its step.
    m_rules.delayBeforeStartingGame = std::max(m_rules.delayBeforeStartingGame - dt, 0.0f);
    if (m_rules.delayBeforeStartingGame == 0.0f) m_server.setGameStatus(GameServer::c_statusPlaying);
    m_server.fillBots(true);
    // Nobody spawns before the round starts, and everybody may once it does.
    for (world::IPlayer* listed : world::listPlayers())
        if (VDPlayer* player = toVDPlayer(listed)) player->setRespawnCountdown(m_rules.delayBeforeStartingGame);
}

// beginRound() and makeRoundStanding() both take the ratio from here, so a team's remaining share
// is measured with the same factor its tickets were set with.
float RoundFlow::startingTicketRatio() const {
    return m_server.getGamePlayMode() == GPM_OBJECTIVEMODE ? m_rules.objectiveTicketFactor : m_rules.ticketRatio;
}

void RoundFlow::beginRound() {
    if (m_server.getOwner() && m_server.getOwner()->isEventLogOpen()) m_server.getOwner()->beginEventLogRound();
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
                startingTicketCount(m_server.getNumberOfTickets(team), ratio, m_server.getMaxNrOfPlayers()));
        // The objective mode's ticket rules act on these counts and show them scaled by the objectives; the
        // defenders hold out on a hundred.
        if (m_server.getGamePlayMode() == GPM_OBJECTIVEMODE) {
            // Without root objectives the defender is 0 and neither team gets the hundred.
            const int32_t defender = world::rootObjectives ? world::rootObjectives->getDefenderTeam() : 0;
            if (defender == 1 || defender == 2) world::scoreManager->getTeamScore(defender).setTickets(100);
            // Copied after the defender's count is set, so the combat rules start from the hundred
            // and not from the computed number.
            for (int32_t team : {1, 2})
                m_server.getCombat().setObjectiveTickets(team, world::scoreManager->getTeamScore(team).tickets);
        }
    }
}

// A snapshot, so that winner and victory type are decided from the same numbers. Without a score
// manager both ticket counts stay 0, which decideWinner() takes for a draw in the ticket modes.
RoundStanding RoundFlow::makeRoundStanding() const {
    RoundStanding standing;
    standing.mode = m_server.getGamePlayMode();
    const float ratio = startingTicketRatio();
    for (int32_t i = 0; i < 2; ++i) {
        standing.startingTickets[i] =
            startingTicketValue(m_server.getNumberOfTickets(i + 1), ratio, m_server.getMaxNrOfPlayers());
        if (world::scoreManager) {
            const world::TeamScore& team = world::scoreManager->getTeamScore(i + 1);
            standing.tickets[i] = team.tickets;
            standing.score[i] = team.counters[world::SCScore];
        }
    }
    standing.timeLimit = m_server.getTimeLimit();
    standing.roundTime = m_roundTime;
    standing.assaultTeam = m_rules.assultTeam;
    standing.minorVictory = m_rules.minorVictory;
    standing.majorVictory = m_rules.majorVictory;
    return standing;
}

void RoundFlow::updatePlaying(float dt) {
    if (m_roundInitPending) {
        initRound();
        m_roundInitPending = false;
    }
    // The time is derived from the tick count and not summed from dt, so rounding errors do not
    // pile up over a long round.
    ++m_roundTickCount;
    m_roundTime = m_roundTickCount * (1.0 / c_ticksPerSecond);
    if (VDPlayer* local = world::playerManager ? toVDPlayer(world::playerManager->getLocalPlayer()) : nullptr)
        local->setHitIndicationTime(std::max(local->getHitIndicationTime() - dt, 0.0f));
    m_server.updatePlayerUpkeep(dt);
    m_server.getCombat().updateTicketRules(dt);

    // Taken after the upkeep and the ticket rules, so what they change in the scores this tick
    // already counts.
    const RoundStanding standing = makeRoundStanding();
    const int32_t decided = decideWinner(standing);
    if (decided == c_noWinner) return;
    // Both are known before the status changes, so the round's statistics carry them.
    int32_t winner = decided;
    if (world::scoreManager) {
        // The cast loses nothing, as c_noWinner (-1) has returned above and 0 to 2 remain. The
        // winner is then read back, so the victory type and the campaign go by the value the score
        // manager holds.
        world::scoreManager->setWinner(static_cast<uint8_t>(decided));
        winner = world::scoreManager->getWinner();
    }
    const uint8_t victoryType = decideVictoryType(standing, winner);
    if (world::scoreManager) world::scoreManager->setVictoryType(victoryType);
    if (m_server.getGamePlayMode() == GPM_CQ || m_server.getGamePlayMode() == GPM_COOP)
        m_campaign.roundEnded(m_rules, m_server.getOwner() && m_server.getOwner()->isSinglePlayerGame(),
                              world::playerManager ? world::playerManager->getLocalPlayer() : nullptr, winner,
                              victoryType);
    m_server.setGameStatus(GameServer::c_statusRoundOver);
}

void RoundFlow::updateRoundOver(float dt) {
    if (m_roundEndPending) endRound();
    // A single-player game stays in round over: no countdown runs, and neither a restart nor a
    // change of level starts from here.
    if (m_server.getOwner() && m_server.getOwner()->isSinglePlayerGame()) return;
    // Tested before the subtraction, so the tick that passes zero still waits: 0.02 s left with a
    // dt of 0.033 becomes -0.013, and the next tick goes on.
    if (m_restartMapCountdown >= 0.0f) {
        m_restartMapCountdown -= dt;
        return;
    }
    if (isLeavingLevel()) {
        reexecuteOnNextLevel();
        return;
    }
    restartMap();
    // Counted after isLeavingLevel() was asked: from 3, two rounds end in restarts (leaving 2,
    // then 1) and the third leaves the level.
    --m_roundsLeft;
}

void RoundFlow::runNextLevel() {
    // A round already closed as one of several has told nobody how to come back.
    const bool closedWithoutPassword =
        m_server.getGameStatus() == GameServer::c_statusRoundOver && !m_roundEndPending && !isLeavingLevel();
    // Set only after the test above, since isLeavingLevel() is true as soon as this flag is, and
    // before the status changes, so that the end of the round already sees the level as leaving.
    m_runNextLevel = true;
    if (closedWithoutPassword) announceReconnect();
    m_server.setGameStatus(GameServer::c_statusRoundOver);
}

void RoundFlow::changeMapToIndex(int32_t index) {
    IGameServerOwner* owner = m_server.getOwner();
    if (!owner || index < 0) return;
    const std::list<MapListEntry>& maps = owner->getMapEntries();
    // std::next() does not stop at the list's end, so the index is checked first: with three maps,
    // 0 to 2 go on and 3 does nothing.
    if (static_cast<size_t>(index) >= maps.size()) return;
    owner->moveToLevel(*std::next(maps.begin(), index));
}

void RoundFlow::changeMap(const std::string& level, const std::string& gameMode, const std::string& mod) {
    if (IGameServerOwner* owner = m_server.getOwner())
        owner->moveToLevel(MapListEntry{level, parseGamePlayMode(gameMode), mod});
}

}  // namespace kesk::vd
