#include <gtest/gtest.h>

#include <cstdint>

#include "AI/AIDebugRenderer.h"
#include "AI/AIMain.h"
#include "AI/AISettings.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/World/Player.h"
#include "support/RecordingAIDebugRenderer.h"

namespace aimaintest {
namespace {

using kesk::vd::ai::AIMain;
using kesk::vd::ai::AISettings;

TEST(AIMainTest, IsNotInitialisedUntilItsInitAndHoldsTheDefaultShares) {
    AIMain main;
    EXPECT_EQ(AIMain::getInstance(), &main);
    EXPECT_EQ(kesk::vd::ai::aiTimer, &main);
    EXPECT_NE(kesk::vd::ai::aiDebugRenderer, nullptr);
    EXPECT_FALSE(main.isInitialized());
    EXPECT_EQ(main.init(0), "AIMain initiated.");
    EXPECT_TRUE(main.isInitialized());
    EXPECT_EQ(main.getAISystemQuotient(), 0.2);
    EXPECT_EQ(main.getBotManagerQuotient(), 0.875);
    EXPECT_EQ(main.getSAIQuotient(), 0.125);
    EXPECT_EQ(main.getBotStatisticUpdateSpeed(), 3.0);
    EXPECT_EQ(main.getSAI(1), nullptr);
}

TEST(AIMainTest, WithoutItThePointersAreClear) {
    { AIMain main; }
    EXPECT_EQ(AIMain::getInstance(), nullptr);
    EXPECT_EQ(kesk::vd::ai::aiTimer, nullptr);
    EXPECT_EQ(kesk::vd::ai::aiDebugRenderer, nullptr);
}

// The game time sums the ticks, the frame time is the last one, and the wall clock counts from the AI's start.
TEST(AIMainTest, TheClockFollowsTheTicks) {
    AIMain main;
    EXPECT_EQ(main.getTime(), 0.0f);
    main.advanceTime(0.5f);
    main.advanceTime(0.25f);
    EXPECT_EQ(main.getTime(), 0.75f);
    EXPECT_EQ(main.getFrameTime(), 0.25f);
    const double first = main.getWallClock();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 60.0) << "seconds since this AI started, not since 1970";
    EXPECT_GE(main.getWallClock(), first);
}

// Each frame the AI may use its share of the frame, and the bots get 0.95 of that while no strategic AI runs.
TEST(AIMainTest, TheBotsGetTheirShareOfEachFrame) {
    struct Case {
        float tick;
        double quotient;
        double botTime;
    };
    // 1/30 × 0.2 × 0.95; 0.1 × 0.5 × 0.95; nothing of a zero share.
    const Case cases[] = {{1.0f / 30.0f, 0.2, 0.0063333}, {0.1f, 0.5, 0.0475}, {0.1f, 0.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quotient);
        AIMain main;
        main.setAISystemQuotient(c.quotient);
        main.advanceTime(c.tick);
        EXPECT_TRUE(main.update());
        EXPECT_NEAR(main.getBotManagerTime(), c.botTime, 1e-7);
    }
}

// What the AI draws goes to the renderer installed when it draws, a test's in place of the AI's own.
TEST(AIMainTest, EachFrameUpdatesTheInstalledDebugRenderer) {
    AIMain main;
    {
        testsupport::RecordingAIDebugRenderer recording;
        EXPECT_EQ(kesk::vd::ai::aiDebugRenderer, &recording);
        main.update();
        main.update();
        EXPECT_EQ(recording.updates, 2);
    }
    EXPECT_NE(kesk::vd::ai::aiDebugRenderer, nullptr) << "the AI's own renderer is back";
    EXPECT_TRUE(main.update());
}

TEST(AIMainTest, ComponentWeightsBecomeSharesOfTheirSum) {
    struct Case {
        uint32_t botManager;
        uint32_t sai;
        double botManagerQuotient;
        double saiQuotient;
    };
    const Case cases[] = {
        {3, 1, 0.75, 0.25},
        {1, 0, 1.0, 0.0},
        {0, 0, 0.875, 0.125},                  // a sum of 0 changes nothing
        {0xFFFFFFFFu, 1, 0.875, 0.125},        // the 32-bit sum is 0
        {0x80000000u, 0x80000000u, 0.875, 0.125},
        {1, 3, 0.25, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.botManager) + " " + std::to_string(c.sai));
        AIMain main;
        main.setAISystemComponentsQuotient(c.botManager, c.sai);
        EXPECT_EQ(main.getBotManagerQuotient(), c.botManagerQuotient);
        EXPECT_EQ(main.getSAIQuotient(), c.saiQuotient);
    }
}

TEST(AIMainTest, TheStatisticsSpeedIsNeverNegative) {
    AIMain main;
    main.setBotStatisticUpdateSpeed(-2.0);
    EXPECT_EQ(main.getBotStatisticUpdateSpeed(), 2.0);
    main.setBotStatisticUpdateSpeed(0.5);
    EXPECT_EQ(main.getBotStatisticUpdateSpeed(), 0.5);
}

// The game reads the bot count, the view distance and the count it fills the teams to through the AI main
// object; they follow the settings, and the bots are the bot manager's records, not the players the AI holds.
TEST(AIMainTest, TheGameReadsTheSettingsAndTheBots) {
    AIMain main;
    kesk::orn2::world::IAIMain& game = main;
    EXPECT_EQ(game.getMaxNBots(), -1);
    EXPECT_EQ(game.getViewDistance(), 600.0f);
    {
        AISettings settings;
        EXPECT_EQ(game.getMaxNBots(), -1);
        settings.setMaxNBots(4);
        settings.setViewDistance(150.0f);
        EXPECT_EQ(game.getMaxNBots(), 4);
        EXPECT_EQ(game.getViewDistance(), 150.0f);
    }
    EXPECT_EQ(game.getMaxNBots(), -1);
    EXPECT_EQ(game.getBotCount(), 0);
    using kesk::orn2::RefPtr;
    using kesk::orn2::world::Player;
    const auto first = RefPtr<Player>::adopt(new Player());
    const auto second = RefPtr<Player>::adopt(new Player());
    game.addPlayer(first.get());
    game.addPlayer(second.get());
    game.addPlayer(first.get());
    EXPECT_EQ(main.getPlayers().size(), 2u);
    EXPECT_EQ(game.getBotCount(), 0) << "players the AI is given are no bots until it records them";
    game.removePlayer(first.get());
    EXPECT_EQ(main.getPlayers().size(), 1u);
    EXPECT_EQ(game.chooseSpawnGroup(1), 0);
}

}  // namespace
}  // namespace aimaintest
