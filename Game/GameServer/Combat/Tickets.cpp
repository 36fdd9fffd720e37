// The tickets while a round is being played: the objective mode's unscaled counts, the elimination setting, the
// bleed of a team that is pressed or cut off, and the objectives' progress.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "Engine/World/IControlPoint.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/IRootObjectives.h"
#include "Engine/World/ISpawnGroups.h"
#include "Engine/World/ISpawnPointManager.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Game/GameServer/Combat/Combat.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

// Whether each team has a living player; the scan stops once both have.
void findLivingTeams(bool living[2]) {
    living[0] = living[1] = false;
    if (!world::playerManager) return;
    for (world::IPlayer* entry : world::playerManager->getPlayers()) {
        const VDPlayer* player = toVDPlayer(entry);
        if (!player || !player->isAlive()) continue;
        const int32_t team = player->getTeam();
        if (team == 1 || team == 2) living[team - 1] = true;
        if (living[0] && living[1]) return;
    }
}

// No root objective, or a progress that is not a number, counts as none made.
float rootObjectiveProgress(int32_t team) {
    float progress = 0.0f;
    if (!world::rootObjectives || !world::rootObjectives->getRootObjectiveProgress(team, progress)) return 0.0f;
    if (!(progress > 0.0f)) return 0.0f;
    return std::min(progress, 1.0f);
}

}  // namespace

float Combat::ticketPeriod(float ratePerMinute) {
    if (!(ratePerMinute > 0.0f)) return 0.0f;
    const float period = 60.0f / ratePerMinute;
    return std::isfinite(period) ? period : 0.0f;
}

void Combat::setObjectiveTickets(int32_t team, int32_t count) {
    const int32_t i = Game::teamIndex(team);
    if (i >= 0) m_objectiveTickets[i] = std::max(count, 0);
}

int32_t Combat::getObjectiveTickets(int32_t team) const {
    const int32_t i = Game::teamIndex(team);
    return i < 0 ? 0 : m_objectiveTickets[i];
}

float Combat::getTicketBleedTimer(int32_t team) const {
    const int32_t i = Game::teamIndex(team);
    return i < 0 ? 0.0f : m_ticketBleedTimer[i];
}

bool Combat::isFirstSpawnWindowOver() const {
    return m_server.getRoundFlow().getRoundTime() >
           static_cast<double>(m_server.getRules().spawnWaveTime + m_server.getRules().timeToNextWave);
}

void Combat::updateTicketRules(float dt) {
    if (!world::scoreManager) return;
    const bool objectiveMode = m_server.getGamePlayMode() == GPM_OBJECTIVEMODE;
    if (objectiveMode) restoreObjectiveTickets();
    eliminateDeadTeams();
    if (m_server.getGamePlayMode() == GPM_CQ || m_server.getGamePlayMode() == GPM_COOP || objectiveMode)
        bleedTickets(dt);
    if (objectiveMode) applyObjectiveProgress();
}

void Combat::restoreObjectiveTickets() {
    // The clients were shown the scaled counts; the rules act on the unscaled ones.
    for (int32_t team = 1; team <= 2; ++team)
        world::scoreManager->getTeamScore(team).setTickets(m_objectiveTickets[team - 1]);
}

void Combat::eliminateDeadTeams() {
    if (!m_server.getRules().gameModeTest || !isFirstSpawnWindowOver()) return;
    bool living[2];
    findLivingTeams(living);
    for (int32_t team = 1; team <= 2; ++team)
        if (!living[team - 1]) world::scoreManager->getTeamScore(team).setTickets(0);
}

void Combat::bleedTickets(float dt) {
    // Wide sums: fifty points of large template values must not wrap round to a small area.
    uint64_t heldArea[2] = {};
    if (world::objectManager) {
        for (world::IObject* object : world::objectManager->getControlPoints()) {
            auto* point = queryAs<world::IControlPoint>(object, world::IID_IControlPoint);
            if (!point || !point->isHeld()) continue;
            const int32_t team = point->getTeam();
            if (team == 1)
                heldArea[0] += point->getAreaValueTeam1();
            else if (team == 2)
                heldArea[1] += point->getAreaValueTeam2();
        }
    }

    // Without the game's spawn groups each team counts as owning one, so nobody is out or cut off.
    size_t groups[2] = {1, 1};
    bool cutOff[2] = {false, false};
    if (auto* spawnGroups = queryAs<world::ISpawnGroups>(world::spawnPointManager, world::IID_ISpawnGroups)) {
        for (int32_t i = 0; i < 2; ++i) {
            groups[i] = spawnGroups->getGroupsOfTeam(i + 1).size();
            cutOff[i] = groups[i] == 0 && !spawnGroups->hasChangeableGroupNotOfTeam(i + 1);
        }
    }
    // While both teams own groups nobody is counted, and both count as having nobody alive.
    bool noneAlive[2] = {true, true};
    if (groups[0] == 0 || groups[1] == 0) {
        bool living[2];
        findLivingTeams(living);
        noneAlive[0] = !living[0];
        noneAlive[1] = !living[1];
    }

    for (const int32_t i : {1, 0}) {
        const uint64_t pressure = heldArea[1 - i];
        const bool outOfPlay = noneAlive[i] || cutOff[i];
        float& timer = m_ticketBleedTimer[i];
        float period = 0.0f;
        if (groups[i] == 0 && outOfPlay) {
            period = ticketPeriod(m_scaledAlternateTicketLostPerMin);
            if (period > 0.0f) timer -= dt;
        } else if (pressure > 99) {
            period = m_ticketLossInterval[i];
            if (period > 0.0f) timer -= outOfPlay ? dt : static_cast<float>(pressure) * dt / 100.0f;
        } else {
            timer = m_ticketLossInterval[i];
            continue;
        }
        // A rate that takes no tickets leaves the timer where it was.
        if (!(period > 0.0f) || timer >= 0.0f) continue;
        const double periods = std::floor(-static_cast<double>(timer) / period) + 1.0;
        const int32_t tickets = periods < double(INT32_MAX) ? static_cast<int32_t>(periods) : INT32_MAX;
        world::scoreManager->getTeamScore(i + 1).removeTickets(tickets);
        timer = static_cast<float>(std::max(static_cast<double>(timer) + period * periods, 0.0));
    }
}

void Combat::applyObjectiveProgress() {
    world::TeamScore& team1 = world::scoreManager->getTeamScore(1);
    world::TeamScore& team2 = world::scoreManager->getTeamScore(2);
    m_objectiveTickets[0] = team1.tickets;
    m_objectiveTickets[1] = team2.tickets;
    // Each team's count shrinks with the other team's progress.
    team1.setTickets(static_cast<int32_t>(m_objectiveTickets[0] * (1.0 - rootObjectiveProgress(2))));
    team2.setTickets(static_cast<int32_t>(m_objectiveTickets[1] * (1.0 - rootObjectiveProgress(1))));
}

void Combat::setTicketLostPerMin(int32_t team, float rate) {
    const int32_t i = Game::teamIndex(team);
    if (i < 0) return;
    std::array<float, 2> rates = m_server.getRules().ticketLostPerMin;
    rates[static_cast<size_t>(i)] = rate;
    m_server.setRule<&GameRules::ticketLostPerMin>(rates);
    m_scaledTicketLostPerMin[i] = scaledTicketRate(rate);
    m_ticketLossInterval[i] = ticketPeriod(m_scaledTicketLostPerMin[i]);
    m_ticketBleedTimer[i] = m_ticketLossInterval[i];
}

float Combat::getScaledTicketLostPerMin(int32_t team) const {
    const int32_t i = Game::teamIndex(team);
    return i < 0 ? 0.0f : m_scaledTicketLostPerMin[i];
}

float Combat::getTicketLossInterval(int32_t team) const {
    const int32_t i = Game::teamIndex(team);
    return i < 0 ? 0.0f : m_ticketLossInterval[i];
}

void Combat::setAlternateTicketLostPerMin(float rate) {
    m_server.setRule<&GameRules::alternateTicketLostPerMin>(rate);
    m_scaledAlternateTicketLostPerMin = scaledTicketRate(rate);
}

float Combat::scaledTicketRate(float rate) const {
    return static_cast<float>(m_server.getMaxNrOfPlayers()) * 0.0625f * rate;
}

void Combat::setCurrentNumberOfTickets(int32_t team, uint32_t count) {
    if (Game::teamIndex(team) < 0 || !world::scoreManager) return;
    world::scoreManager->getTeamScore(team).setTickets(count > 0x7FFFFFFFu ? 0 : static_cast<int32_t>(count));
}

void Combat::setNumberOfTicketPerPlayer(int32_t team, uint32_t count) {
    if (Game::teamIndex(team) < 0) return;
    const GameRules& rules = m_server.getRules();
    const int32_t half = m_server.getMaxNrOfPlayers() / 2;
    const float ratio = team == 1 ? rules.teamRatio1 / rules.teamRatio2 : rules.teamRatio2 / rules.teamRatio1;
    const float tickets = static_cast<float>(count) * ratio * static_cast<float>(half);
    // A ratio of zero over zero, or a negative maximum, gives no tickets rather than an undefined conversion.
    const bool representable = tickets >= 0.0f && tickets < 4294967296.0f;
    m_server.setNumberOfTickets(team, representable ? static_cast<uint32_t>(tickets) : 0);
}

}  // namespace kesk::vd
