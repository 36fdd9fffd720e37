// A bot on foot takes the sample mod's jeep on the hosted AI sample level by its own change behaviour: the
// administrator's script places the jeep's spawner some 8 m from team 1's spawn points, which seat no bots, and the
// test gives the soldiers the change behaviour with its plan builder in place of the level's move. The bot presses
// Use where it stands, without a walk, and the game seats its player in the jeep, where it stays.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <string>

#include "AI/AIMain.h"
#include "AI/AIPlayerRef.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/BBChange.h"
#include "AI/BBPChange.h"
#include "AI/BotMain.h"
#include "AI/BotManager.h"
#include "AI/IAISettings.h"
#include "Engine/Object/IObjectManager.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "HostedAISampleLevel.h"

namespace changevehicleleveltest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
using hostedaisamplelevel::firstBot;

constexpr float c_gameTick = 1.0f / 30.0f;
// The soldiers' move to their waypoints on the level; the test's change behaviour takes its place.
constexpr uint8_t c_changeId = 1;
// Half a minute of game time to get in.
constexpr int c_gameTicks = int(30.0f / c_gameTick);
// How near the bot must stand for its plan to press Use without walking first.
constexpr float c_pressReach = 12.375f;

kesk::vd::VDPlayer* playerOf(BotMain* bot) {
    const AIPlayerRef* ref = bot ? bot->getPlayerRef() : nullptr;
    return ref ? kesk::vd::toVDPlayer(ref->getPlayer()) : nullptr;
}

kesk::vd::VDPlayer* botPlayer() { return playerOf(firstBot()); }

kesk::orn2::world::IObject* rootOf(kesk::orn2::world::IObject* object) {
    return object ? kesk::orn2::world::getRootObject(object) : nullptr;
}

bool inTheJeep(kesk::vd::VDPlayer* player) {
    const kesk::orn2::world::IObject* root = player ? rootOf(player->getVehicle()) : nullptr;
    return root && root->m_template && root->m_template->getName() == "jeep";
}

bool checkTheBotOnFootGetsIntoTheJeepBesideIt(kesk::vd::GameServer& game) {
    if (!aiSettingsModifier) {
        std::cerr << "no AI settings\n";
        return false;
    }
    aiSettingsModifier->setVehicleBehaviour(0, c_changeId,
                                            new BBChange(c_changeId, 0, new BBPChange(c_changeId), nullptr, nullptr));
    std::ostringstream failures;
    const auto step = [&game] {
        game.update(1, c_gameTick);
        kesk::orn2::world::objectManager->frameUpdateObjects(c_gameTick);
    };
    // The spawn pass makes the bot's soldier first; the half minute runs from then.
    int spawnTicks = 0;
    for (; spawnTicks < c_gameTicks && !(botPlayer() && botPlayer()->isAlive()); ++spawnTicks) step();
    bool planned = false;
    float plannedAt = -1.0f;
    int ticks = 0;
    for (; ticks < c_gameTicks && !inTheJeep(botPlayer()); ++ticks) {
        step();
        BotMain* bot = firstBot();
        const BAPStatement* plan = bot ? bot->getCurrentPlan() : nullptr;
        if (planned || !plan || plan->getBehaviourId() != c_changeId || plan->getType() != BAPSTInfoWrapper ||
            static_cast<const BAPInfoWrapper*>(plan)->getInfoKind() != BAPInfoWrapper::c_change)
            continue;
        planned = true;
        kesk::vd::VDPlayer* player = playerOf(bot);
        kesk::orn2::world::IObject* soldier = player ? rootOf(player->getVehicle()) : nullptr;
        kesk::orn2::world::IObject* jeep = hostedaisamplelevel::placedWithAI("jeep");
        if (soldier && jeep) {
            const Vec3 a = kesk::orn2::world::worldPositionOf(soldier);
            const Vec3 b = kesk::orn2::world::worldPositionOf(jeep);
            plannedAt = std::hypot(a.x - b.x, a.z - b.z);
        }
    }
    std::cerr << "spawned after " << float(spawnTicks) * c_gameTick << " s of game time, then ran "
              << float(ticks) * c_gameTick << " s; the change planned " << plannedAt << " m from the jeep\n";
    if (!planned) failures << "the change behaviour planned no change\n";
    if (plannedAt < 0.0f || plannedAt > c_pressReach)
        failures << "the change was not planned within the reach of Use\n";
    if (!inTheJeep(botPlayer())) {
        failures << "the bot's player is not in the jeep\n";
    } else {
        // Seated in the whole jeep, it stays: the level's change of the jeep's kind weighs the jeep above its feet.
        for (int more = 0; more < int(3.0f / c_gameTick); ++more) step();
        if (!inTheJeep(botPlayer())) failures << "the bot left the jeep\n";
    }
    std::cerr << failures.str();
    return failures.str().empty();
}

// The administrator's bot with the kit table's assault kit, spawned on foot at team 1's points, with the jeep's
// spawner within 8 m of either point; no fill bots, no strategic AI to give the bot orders of its own, and none of
// the level's base vehicles, which a bot on foot there weighs as it weighs the jeep. The change plan's blocks, its
// walk's wait and its hold on the change run their own steps.
const std::string c_walkerScript = std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
    "game.autoSpawnBots 0\n"
    "AI.saiEnable 0\n"
    "game.setKit 1 KTAssault sample_assault\n"
    "aiSettings.activateDefaultInterpreter Soldier BAPSTParallel 0\n"
    "aiSettings.activateDefaultInterpreter Soldier BAPSTWait 0\n"
    "aiSettings.activateDefaultInterpreter Soldier BAPSTICChangeVehicle 0\n"
    "Object.create jeep_spawner\n"
    "Object.absolutePosition 205/38/206\n"
    "game.createUnspawnedAIPlayer walker 1\n"
    "Player.spawnGroup 1\n"
    "Player.kit 1\n"
    "AI.addUnspawnedBot walker 1 default Basic\n";

TEST(ChangeVehicleLevelTest, ABotOnFoot8mFromTheFreeJeepPressesUseAndTheJeepTakesItIn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkTheBotOnFootGetsIntoTheJeepBesideIt, c_walkerScript),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace changevehicleleveltest
