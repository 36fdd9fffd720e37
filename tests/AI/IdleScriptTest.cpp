// End to end in the process: an AI script run through the real console configures idle as the soldiers' only and
// default behaviour, and a bot the real bot manager drives in a fake soldier idles: the AI's own queries answer
// its urgency and weight and its behaviour, it runs the idle loop, and every record its player's action list gets
// has every input released. (The loop's reset statement runs its own step, which writes nothing: what lets go of
// held inputs is the bot's own reset at each change of plan or vehicle.)
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/BBIdle.h"
#include "AI/BotFixture.h"
#include "AI/BotMain.h"
#include "AI/BotManager.h"
#include "AI/Module.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Game/GameServer/PlayingRound.h"
#include "Game/PlayerActions/ActionBuffer.h"
#include "Game/PlayerActions/PlayerInput.h"
#include "Game/Players/VDPlayer.h"
#include "support/RestoreGlobal.h"

namespace idlescripttest {
namespace {

using namespace kesk::vd::ai;

class IdleScriptTest : public vdtest::PlayingRound {
protected:
    void SetUp() override {
        PlayingRound::SetUp();
        m_keepGame = std::make_unique<vdtest::RestoreGlobal<kesk::orn2::IBase*>>(
            kesk::vd::game, static_cast<kesk::orn2::IBase*>(static_cast<kesk::vd::IGame*>(game.get())));
        m_module = new Module();
        ASSERT_TRUE(m_module->init());
    }
    void TearDown() override {
        // The soldier and its AI object go while the AI does; the bots with the AI.
        m_soldier.reset();
        PlayingRound::TearDown();
        m_keepGame.reset();
        m_module->shutdown();
        m_module->release();
    }

    static std::string ask(const std::string& line) {
        std::string result;
        kesk::orn2::io::mainConsole.executeString(line + "\n", result, false, false, false, true, true);
        return result;
    }

    Module* m_module = nullptr;
    std::unique_ptr<vdtest::RestoreGlobal<kesk::orn2::IBase*>> m_keepGame;
    vdtest::DamageableTemplate m_soldierTemplate{"stanceSoldier", kesk::orn2::world::CID_VDSoldierTemplate};
    std::unique_ptr<vdtest::StanceSeat> m_soldier;
};

TEST_F(IdleScriptTest, ABotInASoldierIdlesByTheScriptsSettings) {
    const std::vector<std::string> script = {
        "aiSettings.setMaxNBots 4",
        "aiSettings.setNBehaviours 1",
        "aiSettings.setNVehiclesTypes 1",
        "aiSettings.setVehicle 0 Soldier",
        "aiSettings.activateDefaultInterpreter Soldier BAPSTWhile 0",
        "aiSettings.activateDefaultInterpreter Soldier BAPSTResetControls 0",
        "aiSettings.setBehaviour 0 Idle",
        "aiSettings.createUCConstant One 1",
        "aiSettings.createBehaviourModifiers Basic",
        "aiSettings.setBehaviourModifier Idle 1",
        "aiSettings.setVehicleBehaviour Soldier Idle BBIdle BBPIdleInfantery 0 0 One Basic",
        "aiSettings.setVehicleDefaultBehaviour Soldier Idle",
        "AI.init 0",
        "AITemplatePlugIn.create Physical SoldierPhysical",
        "AITemplatePlugIn.create Unit SoldierUnit",
        "AITemplatePlugIn.equipmentType 0",
        "AITemplate.create soldierAI",
        "AITemplate.addType ITSoldier",
        "AITemplate.addPlugIn SoldierPhysical",
        "AITemplate.addPlugIn SoldierUnit",
    };
    for (const std::string& line : script) ask(line);
    ASSERT_NE(AIMain::getInstance(), nullptr);

    const int32_t id = game->createUnspawnedAIPlayer("idler", 1);
    auto* player = kesk::vd::toVDPlayer(kesk::orn2::world::playerManager->getPlayer(id));
    ASSERT_NE(player, nullptr);
    m_soldier = std::make_unique<vdtest::StanceSeat>(&m_soldierTemplate);
    AIMain::getInstance()->attachAIData(m_soldier.get(), "soldierAI");
    ASSERT_NE(aiObjectOf(m_soldier.get()), nullptr);
    aiObjectOf(m_soldier.get())->setSide(1);
    player->setVehicle(m_soldier.get(), 0);
    player->setDefaultVehicle(m_soldier.get());
    player->setAlive(true);
    ASSERT_EQ(ask("AI.addBot idler 1 default Basic NoEquipment"), "0");

    BotManager& manager = *AIMain::getInstance()->getBotManager();
    auto* bot = dynamic_cast<BotMain*>(manager.getBotChecked(0));
    ASSERT_NE(bot, nullptr);
    kesk::vd::ActionBuffer& actions = player->getActionBuffer();
    kesk::vd::PlayerAction action;
    while (actions.pop(action)) {
    }
    int committed = 0;
    int held = 0;
    for (int step = 0; step < 5; ++step) {
        manager.action(1.0);
        for (; actions.pop(action); ++committed) {
            kesk::vd::PlayerInput values;
            kesk::vd::unpackPlayerInput(action.m_input, values);
            for (uint32_t input = 0; input < kesk::vd::c_playerInputCount; ++input)
                held += values.m_values[input] != 0.0f;
        }
    }
    EXPECT_EQ(committed, 5) << "one record a step";
    EXPECT_EQ(held, 0);

    EXPECT_EQ(ask("AI.getBehaviourInfo 0 0"), "1 1\n");
    EXPECT_EQ(ask("AI.getActiveBehaviour 0"), "0");
    EXPECT_NE(dynamic_cast<BBIdle*>(bot->getCurrentBehaviour()), nullptr) << "idle won the decision";
    ASSERT_NE(bot->getCurrentPlan(), nullptr);
    EXPECT_EQ(bot->getCurrentPlan()->getType(), BAPSTWhile);
    EXPECT_TRUE(bot->hasPlan());
}

}  // namespace
}  // namespace idlescripttest
