// End to end in the process: the bot manager runs a real bot whose plan, the trigger of the bot's built-in plan,
// steps through the real interpreter of its vehicle type and the trigger entry registered there; its player's
// action list shows the press in the first act step and the release in the second, when the plan finishes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/AIPlanInterpreter/EntryTrigger.h"
#include "AI/BotFixture.h"
#include "AI/BotMain.h"
#include "AI/BotManager.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/FreeCamera.h"
#include "Game/PlayerActions/ActionBuffer.h"
#include "Game/PlayerActions/PlayerInput.h"
#include "Game/Players/VDPlayer.h"
#include "support/BotFakes.h"

namespace botplantest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::io::c_PIMenuSelect1;

class BotPlanTest : public vdtest::BotFixture {};

// The built-in plan: one press of the first menu key on its own resource bit, for no behaviour.
BAPStatement* builtInTrigger() {
    return new BAPATrigger(c_PIMenuSelect1, new BAPConTrue, new BAPConFalse, 0x4000, 0, -1);
}

TEST_F(BotPlanTest, TheBuiltInTriggerPressesInTheFirstActStepAndReleasesAndFinishesInTheSecond) {
    auto* interpreter = new BAPInterpreter;
    EntryTrigger trigger;
    ASSERT_TRUE(interpreter->addEntry(&trigger));
    m_settings->setInterpreter(0, interpreter);
    testsupport::FakeBehaviour& fallback = behaviour(0, 0, 0.0f);
    fallback.planMaker = &builtInTrigger;
    m_settings->setVehicleDefaultBehaviour(0, 0);

    kesk::vd::VDPlayer* player = newPlayer();
    auto* camera = cameraOf(player);
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(player->setVehicle(camera, 0));
    player->setAlive(true);
    m_main->attachAIData(camera, "carAI");

    BotManager& manager = *m_main->getBotManager();
    BotMain* made = &managedBot(player);
    ASSERT_EQ(made->getInterpreter(), interpreter);

    kesk::vd::ActionBuffer& actions = player->getActionBuffer();
    kesk::vd::PlayerAction action;
    while (actions.pop(action)) {
    }
    std::vector<float> presses;
    std::vector<bool> planOn;
    for (int step = 0; step < 2; ++step) {
        manager.action(1.0);
        ASSERT_EQ(actions.getCount(), 1u) << "one committed record a step";
        ASSERT_TRUE(actions.pop(action));
        kesk::vd::PlayerInput input;
        kesk::vd::unpackPlayerInput(action.m_input, input);
        presses.push_back(input.m_values[c_PIMenuSelect1]);
        planOn.push_back(made->hasPlan());
    }
    EXPECT_EQ(presses, (std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ(planOn, (std::vector<bool>{true, false})) << "the plan finished in the second step";
    EXPECT_EQ(fallback.planAsks, 1);
}

}  // namespace
}  // namespace botplantest
