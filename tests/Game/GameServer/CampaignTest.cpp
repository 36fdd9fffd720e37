// The single-player campaign's score from round to round: the victory type's move, the mission's bounds, the
// failed campaign, and the rounds that leave it alone.
#include "Game/GameServer/Campaign.h"

#include <gtest/gtest.h>

#include "Engine/Core/RefPtr.h"
#include "Game/GameServer/GameRules.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {
namespace campaigntest {
namespace {

using orn2::RefPtr;

// Fields are filled by position in the table below, so a new or moved field shifts the meaning of
// every row.
struct Case {
    const char* name;
    bool singlePlayer;
    bool local;
    // The winner passed is always team 2, so 2 here makes the round a win for the local player and
    // 1 a loss.
    int32_t localTeam;
    int32_t mission;
    int32_t score;
    // Team 2 wins with this victory type.
    uint8_t victoryType;
    int32_t newScore;
    // The score before the round, which stays 0 when there is no local player, even though that
    // row starts from 9.
    int32_t previous;
    bool failed;
    // Where the score lies between the mission's bounds. Mission 1 runs from -2 to 5, so a score
    // of 3 gives (3 + 2) / 7; a failed score is not held at the lower bound, and -6 gives -4 / 7.
    float progress;
};

TEST(CampaignTest, TheScoreMovesByTheVictoryTypeWithinTheMissionsBounds) {
    const Case cases[] = {
        {"a win", true, true, 2, 1, 0, 3, 3, 0, false, 5.0f / 7.0f},
        {"a loss counts twice", true, true, 1, 1, 0, 1, -2, 0, false, 0.0f},
        {"a loss below the lower bound fails", true, true, 1, 1, 0, 3, -6, 0, true, -4.0f / 7.0f},
        {"a win held at the upper bound", true, true, 2, 2, 6, 3, 7, 6, false, 1.0f},
        {"the last mission's bounds", true, true, 1, 16, 0, 2, -4, 0, false, 0.0f},
        {"without a local player the score is only held", true, false, 2, 1, 9, 3, 5, 0, false, 1.0f},
        {"not a single-player game", false, true, 2, 1, 0, 3, 0, 0, false, 0.0f},
        {"before the first mission", true, true, 2, 0, 0, 3, 0, 0, false, 0.0f},
        {"past the last mission", true, true, 2, 17, 0, 3, 0, 0, false, 0.0f},
    };
    for (const Case& c : cases) {
        // A fresh campaign for each row, so that rows whose round is ignored show the initial
        // zeros and not the row before.
        Campaign campaign;
        GameRules rules;
        rules.missionNumber = c.mission;
        rules.campaignScore = c.score;
        RefPtr<VDPlayer> local = RefPtr<VDPlayer>::adopt(new VDPlayer());
        local->setTeam(c.localTeam);
        campaign.roundEnded(rules, c.singlePlayer, c.local ? local.get() : nullptr, 2, c.victoryType);
        EXPECT_EQ(rules.campaignScore, c.newScore) << c.name;
        EXPECT_EQ(campaign.getPreviousScore(), c.previous) << c.name;
        EXPECT_EQ(campaign.isFailed(), c.failed) << c.name;
        EXPECT_FLOAT_EQ(campaign.getProgress(), c.progress) << c.name;
    }
}

TEST(CampaignTest, TheNextRoundRemembersTheScoreBeforeIt) {
    Campaign campaign;
    GameRules rules;
    rules.missionNumber = 9;
    RefPtr<VDPlayer> local = RefPtr<VDPlayer>::adopt(new VDPlayer());
    local->setTeam(2);
    // The win of type 2 takes the score from 0 to 2; the loss of type 1 then costs double, 2 - 2 =
    // 0. Both calls need the same rules and campaign, since the second starts from the score the
    // first left.
    campaign.roundEnded(rules, true, local.get(), 2, 2);
    campaign.roundEnded(rules, true, local.get(), 1, 1);
    EXPECT_EQ(rules.campaignScore, 0);
    EXPECT_EQ(campaign.getPreviousScore(), 2);
    EXPECT_FALSE(campaign.isFailed());
}

}  // namespace
}  // namespace campaigntest
}  // namespace kesk::vd
