// A bot at the wheel of the sample mod's damaged jeep gets out on the hosted AI sample level: the administrator's
// script makes the jeep at a share of its 100 hit points and the spawn seats the bot in it. At a fifth, with the
// bail-out behaviour the test gives the jeep's vehicle type; at a tenth, by the change behaviour the level's own
// script gives it, which weighs the bot's feet above the wreck. The bot presses Use and the game takes its player
// out onto its feet, alive.
// Out of the wreck at a tenth, the bot sees an enemy rifleman 60 ahead of him, standing idle with his back to him,
// and shoots him: were he let out where the wreck's hull and wheels stand above his eyes, he would see nothing ahead.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIPlayerRef.h"
#include "AI/BBBailOut.h"
#include "AI/BBPBailOut.h"
#include "AI/BotMain.h"
#include "AI/BotManager.h"
#include "AI/IAISettings.h"
#include "AI/VDEnvironment.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IArmor.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "HostedAISampleLevel.h"

namespace bailoutleveltest {
namespace {

using namespace kesk::vd::ai;
using hostedaisamplelevel::firstBot;

constexpr float c_gameTick = 1.0f / 30.0f;
// The jeep's vehicle type on the level, and the behaviour id its move would have (the jeep has none).
constexpr int32_t c_jeepType = 1;
constexpr uint8_t c_bailOutId = 1;
// The level's own change behaviour.
constexpr uint8_t c_levelsChangeId = 4;
constexpr int c_gameTicks = int(15.0f / c_gameTick);
constexpr int c_spawnTicks = int(60.0f / c_gameTick);

kesk::vd::VDPlayer* playerOf(Bot* bot) {
    const AIPlayerRef* ref = bot ? bot->getPlayerRef() : nullptr;
    return ref ? kesk::vd::toVDPlayer(ref->getPlayer()) : nullptr;
}

kesk::vd::VDPlayer* botPlayer() { return playerOf(firstBot()); }

bool inTheJeep(kesk::vd::VDPlayer* player) {
    kesk::orn2::world::IObject* at = player ? player->getVehicle() : nullptr;
    const kesk::orn2::world::IObject* root = at ? kesk::orn2::world::getRootObject(at) : nullptr;
    return root && root->m_template && root->m_template->getName() == "jeep";
}

// The behaviour that is to take the bot out; the test installs the bail-out in the jeep's move's place.
bool checkTheBotGetsOutOfTheDamagedJeep(kesk::vd::GameServer& game, uint8_t leavingId) {
    std::ostringstream failures;
    const auto step = [&game] {
        game.update(1, c_gameTick);
        kesk::orn2::world::objectManager->frameUpdateObjects(c_gameTick);
    };
    // The spawn pass seats the bot in the jeep first; the 15 s run from then.
    int spawnTicks = 0;
    const auto seated = [] { return botPlayer() && botPlayer()->isAlive() && inTheJeep(botPlayer()); };
    for (; spawnTicks < c_spawnTicks && !seated(); ++spawnTicks) step();
    BotMain* bot = firstBot();
    if (!aiSettingsModifier || !bot || !seated()) {
        std::cerr << "no living bot in the jeep after " << float(spawnTicks) * c_gameTick << " s of game time\n";
        return false;
    }
    if (leavingId == c_bailOutId) {
        auto* bailOut = new BBBailOut(c_bailOutId, 0, new BBPBailOut(c_bailOutId), nullptr, nullptr);
        aiSettingsModifier->setVehicleBehaviour(c_jeepType, c_bailOutId, bailOut);
        bot->setupBehaviours();
    }
    int ticks = 0;
    bool planned = false;
    for (; ticks < c_gameTicks && inTheJeep(botPlayer()); ++ticks) {
        step();
        const BAPStatement* plan = firstBot() ? firstBot()->getCurrentPlan() : nullptr;
        planned = planned || (plan && plan->getBehaviourId() == leavingId);
    }
    std::cerr << "spawned after " << float(spawnTicks) * c_gameTick << " s of game time, then ran "
              << float(ticks) * c_gameTick << " s; behaviour " << int(leavingId) << " planned " << planned << "\n";
    if (!planned) failures << "the bot never ran the plan of behaviour " << int(leavingId) << "\n";
    if (inTheJeep(botPlayer())) failures << "the bot's player is still in the jeep\n";
    else if (!botPlayer() || !botPlayer()->isAlive()) failures << "the bot's player is not alive on foot\n";
    std::cerr << failures.str();
    return failures.str().empty();
}

// The jeep's spawner at team 2's spawn points, which seat the bots they spawn, its jeeps made at `hitPoints` of their
// 100, not burning; the administrator's bot of team 2 with the kit table's assault kit; no fill bots and no strategic
// AI, nor the level's base vehicles, one of which the spawn might seat the bot in. `plans` are the lines that give
// the jeep's kind the interpreter's kinds of the test's plan.
std::string driverScript(int hitPoints, const std::string& plans) {
    return std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
           "game.autoSpawnBots 0\n"
           "AI.saiEnable 0\n" + plans +
           "game.setKit 2 KTAssault sample_assault\n"
           "ObjectTemplate.active spawnpoint_team2\nObjectTemplate.setAIEnterOnSpawn 1\n"
           "ObjectTemplate.active jeep\n"
           "ObjectTemplate.hitPoints " + std::to_string(hitPoints) + "\n"
           "Object.create jeep_spawner\nObject.absolutePosition 815/31/812\n"
           "game.createUnspawnedAIPlayer driver 2\n"
           "Player.spawnGroup 2\n"
           "Player.kit 1\n"
           "AI.addUnspawnedBot driver 2 default Basic\n";
}

TEST(BailOutLevelTest, ABotAtTheWheelOfAJeepAtAFifthOfItsHitPointsGetsOutOnFoot) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(
                    +[](kesk::vd::GameServer& game) { return checkTheBotGetsOutOfTheDamagedJeep(game, c_bailOutId); },
                    // The bail-out plan's serial block and vehicle update run their own steps; its press is a
                    // trigger.
                    driverScript(20, "aiSettings.addInterpreterEntry Jeep BAPSTTrigger\n"
                                     "aiSettings.activateDefaultInterpreter Jeep BAPSTSerial 0\n"
                                     "aiSettings.activateDefaultInterpreter Jeep BAPSTUpdateVehicle 0\n")),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

TEST(BailOutLevelTest, ABotAtTheWheelOfAJeepAtATenthOfItsHitPointsGetsOutByTheLevelsChange) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(
                    +[](kesk::vd::GameServer& game) { return checkTheBotGetsOutOfTheDamagedJeep(game, c_levelsChangeId); },
                    // The change plan's kinds are the level's script's.
                    driverScript(10, "")),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

// The bot manager's second bot, the rifleman of the script below, once he lives on foot; null before.
Bot* livingRifleman() {
    BotManager* bots = AIMain::getInstance() ? AIMain::getInstance()->getBotManager() : nullptr;
    Bot* bot = bots && bots->getBotCount() > 1 ? bots->getBot(1) : nullptr;
    kesk::vd::VDPlayer* player = playerOf(bot);
    return player && player->isAlive() && player->getVehicle() ? bot : nullptr;
}

float hitPointsOf(kesk::orn2::world::IObject* object) {
    void* held = object ? object->getComponent(kesk::orn2::world::IID_IArmor, kesk::orn2::world::IID_IArmor) : nullptr;
    return held ? static_cast<kesk::orn2::world::IArmor*>(static_cast<kesk::orn2::IBase*>(held))->getHitPoints()
                : 0.0f;
}

// The rifleman's bot bids only to idle, weighed as the level weighs it: he never looks round. With the level's other
// weights he would turn to the bot, see him and fire back, and which of the two fired first would hang on their AIs'
// budgets on the wall clock, not on the game's time.
constexpr const char* c_standingRifleman =
    "aiSettings.createBehaviourModifiers Standing\n"
    "aiSettings.setBehaviourModifier Idle 0.05\n"
    "AI.addUnspawnedBot rifleman 1 default Standing\n";

bool checkTheBotOutOfTheWreckShootsTheRiflemanAhead(kesk::vd::GameServer& game) {
    if (!checkTheBotGetsOutOfTheDamagedJeep(game, c_levelsChangeId)) return false;
    Bot* rifleman = livingRifleman();
    BotMain* bot = firstBot();
    if (!rifleman || !bot || !vdEnvironment) {
        std::cerr << "no living rifleman on foot when the bot got out\n";
        return false;
    }
    // 60 ahead of the bot's view, looking the same way.
    kesk::orn2::Mat4 at = kesk::orn2::world::getRootObject(botPlayer()->getVehicle())->getTransform();
    kesk::orn2::Vec3 ahead = bot->getPlayerRef()->getViewMatrix().row(2);
    ahead.y = 0.0f;
    ahead.normalize();
    const kesk::orn2::Vec3 from = at.row(3);
    const float x = from.x + 60.0f * ahead.x, z = from.z + 60.0f * ahead.z;
    at.setRow(3, kesk::orn2::Vec3(x, vdEnvironment->getHeight(x, z) + 1.0f, z));
    kesk::orn2::world::IObject* target = kesk::orn2::world::getRootObject(playerOf(rifleman)->getVehicle());
    target->setTransform(at);
    const float whole = hitPointsOf(target);
    bool pressed = false;
    int ticks = 0;
    for (; ticks < c_gameTicks && livingRifleman() && hitPointsOf(target) >= whole; ++ticks) {
        game.update(1, c_gameTick);
        kesk::orn2::world::objectManager->frameUpdateObjects(c_gameTick);
        pressed = pressed || bot->getPlayerInput()->m_values[kesk::orn2::io::c_PIFire] != 0.0f;
    }
    // The run stops at his first loss, so the press came before the hit.
    const bool hit = !livingRifleman() || hitPointsOf(target) < whole;
    std::cerr << "after " << float(ticks) * c_gameTick << " s the bot had pressed his trigger " << pressed
              << ", the rifleman hit " << hit << "\n";
    if (!botPlayer() || !botPlayer()->isAlive()) std::cerr << "the bot died first\n";
    return pressed && hit;
}

TEST(BailOutLevelTest, ABotOutOfAJeepAtATenthOfItsHitPointsShootsAnEnemyRiflemanAheadOfHim) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkTheBotOutOfTheWreckShootsTheRiflemanAhead,
                                                  driverScript(10, "") +
                                                      "game.setKit 1 KTAssault sample_assault\n"
                                                      "game.createUnspawnedAIPlayer rifleman 1\n"
                                                      "Player.spawnGroup 1\nPlayer.kit 1\n" +
                                                      c_standingRifleman),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace bailoutleveltest
