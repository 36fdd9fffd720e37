/*
 * Checks what the world's objects learn about a round through the global simpleObjectGame, which
 * points at a view of the game server. The tests run on the PlayingRound fixture; two of them
 * change the round through game and read the answers back through the global, so that the view's
 * registration and its answers are covered together. The other replaces the global for a while and
 * puts it back before it ends.
 */
#include <gtest/gtest.h>

#include "Engine/Object/SimpleObjectGame.h"
#include "Game/GameServer/PlayingRound.h"
#include "Game/GameServer/SimpleObjectView.h"

namespace simpleobjectviewtest {
namespace {

using kesk::orn2::world::ISimpleObjectGame;
using kesk::orn2::world::serverGame;
using kesk::orn2::world::simpleObjectGame;

class SimpleObjectViewTest : public vdtest::PlayingRound {};

// The one road up from the world is the game server's view, as its server part, while the view lives.
TEST_F(SimpleObjectViewTest, HoldsTheWorldsRoadOnlyWhileItLives) {
    // Kept because a second view takes over the global, and its destructor leaves null there
    // rather than the earlier pointer.
    ISimpleObjectGame* own = simpleObjectGame;
    ASSERT_NE(own, nullptr) << "the game server's own view";
    EXPECT_EQ(serverGame(), own) << "the game server is the server part";
    {
        kesk::vd::SimpleObjectView other(*game);
        EXPECT_EQ(simpleObjectGame, &other);
    }
    EXPECT_EQ(simpleObjectGame, nullptr);
    EXPECT_EQ(serverGame(), nullptr);
    simpleObjectGame = own;
}

TEST_F(SimpleObjectViewTest, TellsTheCombatAreaTheDamagingGroundAndTheRoundsTime) {
    float area[4] = {-1, -1, -1, -1};
    EXPECT_FALSE(simpleObjectGame->getActiveCombatArea(area[0], area[1], area[2], area[3])) << "none in use";
    game->setActiveCombatArea(100.0f, 150.0f, 300.0f, 250.0f);
    ASSERT_TRUE(simpleObjectGame->getActiveCombatArea(area[0], area[1], area[2], area[3]));
    EXPECT_EQ(area[0], 100.0f);
    EXPECT_EQ(area[1], 150.0f);
    EXPECT_EQ(area[2], 300.0f);
    EXPECT_EQ(area[3], 250.0f);
    game->setUseActiveCombatArea(false);
    EXPECT_FALSE(simpleObjectGame->getActiveCombatArea(area[0], area[1], area[2], area[3]));

    // 7 is the answer before the test sets the rule; the second read shows that the view follows a
    // rule changed after the view was made.
    EXPECT_EQ(simpleObjectGame->getMaterialToGiveDamage(), 7);
    game->setRule<&kesk::vd::GameRules::materialToGiveDamage>(40);
    EXPECT_EQ(simpleObjectGame->getMaterialToGiveDamage(), 40);

    EXPECT_EQ(simpleObjectGame->getRoundTime(), 0.0);
    playFor(1.0f);
    EXPECT_NEAR(simpleObjectGame->getRoundTime(), 1.0, 1e-9) << "thirty ticks of the round";
}

// The spectator cameras read the round's status, the owner's camera settings and each player's own camera.
TEST_F(SimpleObjectViewTest, AnswersTheSpectatorCameras) {
    EXPECT_EQ(simpleObjectGame->getGameStatus(), kesk::vd::GameServer::c_statusPlaying);
    game->setGameStatus(kesk::vd::GameServer::c_statusPaused);
    // Set with the server's constant and read against the interface's own, so the two numberings
    // have to agree.
    EXPECT_EQ(simpleObjectGame->getGameStatus(), ISimpleObjectGame::c_statusPaused);
    EXPECT_EQ(simpleObjectGame->getDeathCameraType(), 1);
    EXPECT_EQ(simpleObjectGame->getBeforeSpawnCameraPosition(2), kesk::orn2::Vec3(2.0f, 100.0f, 0.0f));

    kesk::vd::VDPlayer* player = addPlayer(1);
    EXPECT_NE(player->getFreeCamera(), nullptr);
    EXPECT_EQ(static_cast<kesk::orn2::world::IObject*>(simpleObjectGame->getFreeCamera(player)),
              player->getFreeCamera());
    EXPECT_EQ(simpleObjectGame->getFreeCamera(nullptr), nullptr);
}

}  // namespace
}  // namespace simpleobjectviewtest
