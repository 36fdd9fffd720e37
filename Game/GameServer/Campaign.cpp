/*
 * Moves the campaign score when a round ends and derives from it, against the mission's bounds,
 * the failure and the progress. The score itself lives in the rules passed in; only what is worked
 * out from it is kept here.
 */
#include "Game/GameServer/Campaign.h"

#include <algorithm>

#include "Engine/World/IPlayer.h"
#include "Game/GameServer/GameRules.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

// The bounds of the campaign score, by mission 1 to 16.
constexpr int32_t c_campaignUpperBounds[16] = {5, 7, 9, 11, 13, 15, 17, 17, 17, 19, 20, 21, 22, 23, 24, 25};

int32_t campaignLowerBound(int32_t mission) { return mission <= 4 ? -2 : mission <= 8 ? -3 : -4; }

}  // namespace

void Campaign::roundEnded(GameRules& rules, bool singlePlayer, world::IPlayer* local, int32_t winner,
                          uint8_t victoryType) {
    if (!singlePlayer || rules.missionNumber < c_firstMission || rules.missionNumber > c_lastMission) return;
    if (local) {
        m_previousScore = rules.campaignScore;
        // A local player without a game state counts as having lost.
        world::IPlayerGameState* state = local->getGameState();
        const bool won = state && state->getTeam() == winner;
        rules.campaignScore += won ? victoryType : -2 * victoryType;
    }
    const int32_t lower = campaignLowerBound(rules.missionNumber);
    const int32_t upper = c_campaignUpperBounds[rules.missionNumber - 1];
    m_failed = rules.campaignScore < lower;
    rules.campaignScore = std::min(rules.campaignScore, upper);
    // Mission 1 runs from -2 to 5, so a score of 3 gives 5 / 7, about 0.71.
    m_progress = static_cast<float>(rules.campaignScore - lower) / static_cast<float>(upper - lower);
}

}  // namespace kesk::vd
