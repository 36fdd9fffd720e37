// End to end in the process: the bot manager runs a real bot in a soldier whose plan is a serial combiner of a
// crouch statement and two triggers, through the real interpreter and the pose and trigger entries; its player's
// action list shows the crouch key first, then each press and release in order.
#include <gtest/gtest.h>

#include <vector>

#include "AI/AIBotActionPlan/BAPASoldierPose.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/AIPlanInterpreter/EntryBookkeeping.h"
#include "AI/AIPlanInterpreter/EntryTrigger.h"
#include "AI/BotFixture.h"
#include "AI/BotMain.h"
#include "AI/BotManager.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Game/PlayerActions/ActionBuffer.h"
#include "Game/PlayerActions/PlayerInput.h"
#include "Game/Players/VDPlayer.h"
#include "support/BotFakes.h"

namespace botposeplantest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::io::c_PICrouch;
using kesk::orn2::io::c_PIMenuSelect1;
using kesk::orn2::io::c_PIMenuSelect2;

class BotPosePlanTest : public vdtest::BotFixture {};

BAPStatement* crouchThenTwoPresses() {
    return new BAPCombinerSerial({new BAPASoldierPose(c_poseCrouch, new BAPConTrue, -1),
                                  new BAPATrigger(c_PIMenuSelect1, new BAPConTrue, new BAPConFalse,
                                                  uint32_t(resourceBit(c_PIMenuSelect1)), 0, -1),
                                  new BAPATrigger(c_PIMenuSelect2, new BAPConTrue, new BAPConFalse,
                                                  uint32_t(resourceBit(c_PIMenuSelect2)), 0, -1)},
                                 -1);
}

TEST_F(BotPosePlanTest, ASoldierCrouchesThenPressesEachKeyInTurn) {
    auto* interpreter = new BAPInterpreter;
    EntryTrigger trigger;
    EntrySoldierPose pose;
    ASSERT_TRUE(interpreter->addEntry(&trigger));
    ASSERT_TRUE(interpreter->addEntry(&pose));
    ASSERT_TRUE(interpreter->activateDefault(BAPSTSerial, 0));
    m_settings->setInterpreter(0, interpreter);
    testsupport::FakeBehaviour& fallback = behaviour(0, 0, 0.0f);
    fallback.planMaker = &crouchThenTwoPresses;
    m_settings->setVehicleDefaultBehaviour(0, 0);

    kesk::vd::VDPlayer* player = seatedBot("soldierAI");
    vdtest::StanceSeat& soldier = *m_stanceSeats.back();
    BotManager& manager = *m_main->getBotManager();
    BotMain* made = &managedBot(player);
    ASSERT_EQ(made->getInterpreter(), interpreter);
    // Past the hold time of a pose change.
    m_main->advanceTime(20.0f);

    kesk::vd::ActionBuffer& actions = player->getActionBuffer();
    kesk::vd::PlayerAction action;
    while (actions.pop(action)) {
    }
    struct Keys {
        float crouch;
        float first;
        float second;
        bool operator==(const Keys&) const = default;
    };
    std::vector<Keys> seen;
    std::vector<bool> planOn;
    for (int step = 0; step < 6; ++step) {
        manager.action(1.0);
        ASSERT_EQ(actions.getCount(), 1u) << "one committed record a step";
        ASSERT_TRUE(actions.pop(action));
        kesk::vd::PlayerInput input;
        kesk::vd::unpackPlayerInput(action.m_input, input);
        seen.push_back({input.m_values[c_PICrouch], input.m_values[c_PIMenuSelect1], input.m_values[c_PIMenuSelect2]});
        planOn.push_back(made->hasPlan());
        // The soldier takes the pose its key asks for.
        if (input.m_values[c_PICrouch] == 1.0f) soldier.stance = 1;
    }
    // Step 1 asks for the crouch. The bot's first decision then takes a fresh plan from the behaviour it
    // chose, so step 2 starts the plan again with the soldier crouching: the pose statement finishes at once.
    // Then each trigger presses and releases; the crouch key stays down after the plan, as the pose stays.
    const std::vector<Keys> expected{
        {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}, {1, 0, 1}, {1, 0, 0},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].crouch, expected[i].crouch) << "step " << i;
        EXPECT_EQ(seen[i].first, expected[i].first) << "step " << i;
        EXPECT_EQ(seen[i].second, expected[i].second) << "step " << i;
    }
    EXPECT_EQ(planOn, (std::vector<bool>{false, true, true, true, true, false})) << "finished with the last release";
    EXPECT_EQ(fallback.planAsks, 2);
}

}  // namespace
}  // namespace botposeplantest
