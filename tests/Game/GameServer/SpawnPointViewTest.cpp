/*
 * Checks what spawn points learn about a round through the global spawnPointGame, which points at
 * a view of the game server. One test follows the global while a second view lives and after it is
 * gone; the other changes the round through game and compares the answers with the values set.
 */
#include <gtest/gtest.h>

#include "Engine/World/SpawnPointGame.h"
#include "Game/GameServer/PlayingRound.h"
#include "Game/GameServer/SpawnPointView.h"

namespace spawnpointviewtest {
namespace {

using kesk::orn2::world::ISpawnPointGame;
using kesk::orn2::world::spawnPointGame;

class SpawnPointViewTest : public vdtest::PlayingRound {};

TEST_F(SpawnPointViewTest, AnswersTheSpawnPointsOnlyWhileItLives) {
    // Saved for the end of the test, since the second view's destructor sets the global to null
    // instead of restoring this one.
    ISpawnPointGame* own = spawnPointGame;
    ASSERT_NE(own, nullptr) << "the game server's own view";
    {
        kesk::vd::SpawnPointView other(*game);
        EXPECT_EQ(spawnPointGame, &other);
    }
    EXPECT_EQ(spawnPointGame, nullptr);
    spawnPointGame = own;
}

TEST_F(SpawnPointViewTest, TellsTheCombatAreaTheDamagingGroundAndTheRoundsTime) {
    float area[4] = {-1, -1, -1, -1};
    EXPECT_FALSE(spawnPointGame->getActiveCombatArea(area[0], area[1], area[2], area[3])) << "none in use";
    game->setActiveCombatArea(100.0f, 150.0f, 300.0f, 250.0f);
    ASSERT_TRUE(spawnPointGame->getActiveCombatArea(area[0], area[1], area[2], area[3]));
    EXPECT_EQ(area[0], 100.0f);
    EXPECT_EQ(area[1], 150.0f);
    EXPECT_EQ(area[2], 300.0f);
    EXPECT_EQ(area[3], 250.0f);
    // Only the use of the area is switched off, and that alone makes the answer false again.
    game->setUseActiveCombatArea(false);
    EXPECT_FALSE(spawnPointGame->getActiveCombatArea(area[0], area[1], area[2], area[3]));

    EXPECT_EQ(spawnPointGame->getMaterialToGiveDamage(), 7);
    game->setRule<&kesk::vd::GameRules::materialToGiveDamage>(40);
    EXPECT_EQ(spawnPointGame->getMaterialToGiveDamage(), 40);

    EXPECT_EQ(spawnPointGame->getGameTime(), 0.0);
    playFor(1.0f);
    EXPECT_NEAR(spawnPointGame->getGameTime(), 1.0, 1e-9) << "thirty ticks of the round";
}

}  // namespace
}  // namespace spawnpointviewtest
