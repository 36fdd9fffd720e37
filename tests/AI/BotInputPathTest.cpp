// End to end in the process: the bot manager runs a real bot, whose plan's inputs it commits to the bot's
// player, and the game's simulation tick applies them to what the player controls (its free camera here).
#include <gtest/gtest.h>

#include <memory>

#include "AI/BotFixture.h"
#include "AI/BotMain.h"
#include "AI/BotManager.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/FreeCamera.h"
#include "Game/PlayerActions/ActionBuffer.h"
#include "Game/PlayerActions/PlayerInput.h"
#include "Game/Players/VDPlayer.h"
#include "support/BotFakes.h"
#include "support/RestoreGlobal.h"

namespace botinputpathtest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;
using kesk::orn2::world::FreeCamera;

class BotInputPathTest : public vdtest::BotFixture {};

TEST_F(BotInputPathTest, ABotsCommittedThrottleMovesItsPlayersFreeCameraThroughTheSimulationTick) {
    vdtest::RestoreGlobal<bool> keepFlight{FreeCamera::m_enableFreeCamera, true};
    testsupport::FakeBehaviour& fallback = behaviour(0, 0, 0.0f);
    fallback.freshPlans = true;
    m_settings->setVehicleDefaultBehaviour(0, 0);
    m_interpreter->writes = {{kesk::orn2::io::c_PIThrottle, 1.0f}};

    kesk::vd::VDPlayer* player = newPlayer();
    FreeCamera* camera = cameraOf(player);
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(player->setVehicle(camera, 0));
    player->setAlive(true);
    // The camera stands in for a vehicle the AI knows.
    m_main->attachAIData(camera, "carAI");

    BotManager& manager = *m_main->getBotManager();
    managedBot(player);

    kesk::vd::ActionBuffer& actions = player->getActionBuffer();
    kesk::vd::PlayerAction action;
    while (actions.pop(action)) {
    }
    const Vec3 start = camera->getPosition();
    const Vec3 forward = camera->getTransform().row(2);
    manager.action(1.0);
    ASSERT_EQ(m_interpreter->plans.size(), 1u) << "the bot acted on its vehicle kind's default plan";
    ASSERT_EQ(actions.getCount(), 1u) << "one committed record";
    ASSERT_TRUE(game->applyPlayerInput(*player, 1.0f / 30.0f));
    const Vec3 moved = kesk::orn2::sub(camera->getPosition(), start);
    EXPECT_GT(kesk::orn2::dot(moved, forward), 0.0f) << "the camera flew forward";
    EXPECT_EQ(actions.getCount(), 0u);
}

}  // namespace
}  // namespace botinputpathtest
