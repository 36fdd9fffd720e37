// A bot at the wheel of the sample mod's jeep or tank on the hosted AI sample level, with no order and nothing to
// sense, still runs a plan: the level gives both kinds the soldiers' idle as their fallback. The spawn seats the
// administrator's bot in the whole vehicle beside team 2's spawn points, with no other bot and no strategic AI to
// send it anywhere; once seated it holds the idle plan and keeps its place.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIPlayerRef.h"
#include "AI/BotMain.h"
#include "Engine/Object/IObjectManager.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "HostedAISampleLevel.h"
#include "support/SampleVehicles.h"

namespace idlevehicleleveltest {
namespace {

using namespace kesk::vd::ai;
using hostedaisamplelevel::firstBot;

constexpr float c_gameTick = 1.0f / 30.0f;
// The level's idle behaviour.
constexpr uint8_t c_idleId = 0;
constexpr int c_spawnTicks = int(60.0f / c_gameTick);
constexpr int c_seatedTicks = int(10.0f / c_gameTick);

kesk::vd::VDPlayer* botPlayer() {
    const AIPlayerRef* ref = firstBot() ? firstBot()->getPlayerRef() : nullptr;
    return ref ? kesk::vd::toVDPlayer(ref->getPlayer()) : nullptr;
}

std::string vehicleName;

bool inTheVehicle(kesk::vd::VDPlayer* player) {
    kesk::orn2::world::IObject* at = player ? player->getVehicle() : nullptr;
    const kesk::orn2::world::IObject* root = at ? kesk::orn2::world::getRootObject(at) : nullptr;
    return root && root->m_template && root->m_template->getName() == vehicleName;
}

bool checkTheSeatedBotRunsTheIdlePlan(kesk::vd::GameServer& game) {
    const auto step = [&game] {
        game.update(1, c_gameTick);
        kesk::orn2::world::objectManager->frameUpdateObjects(c_gameTick);
    };
    const auto seated = [] { return botPlayer() && botPlayer()->isAlive() && inTheVehicle(botPlayer()); };
    int spawnTicks = 0;
    for (; spawnTicks < c_spawnTicks && !seated(); ++spawnTicks) step();
    if (!firstBot() || !seated()) {
        std::cerr << "no living bot in the " << vehicleName << " after " << float(spawnTicks) * c_gameTick << " s\n";
        return false;
    }
    // Ticks of the last half of the run without the idle plan.
    int without = 0;
    for (int tick = 0; tick < c_seatedTicks && seated(); ++tick) {
        step();
        const BAPStatement* plan = firstBot()->getCurrentPlan();
        if (tick >= c_seatedTicks / 2 && !(plan && plan->getBehaviourId() == c_idleId)) ++without;
    }
    std::ostringstream failures;
    if (!seated()) failures << "the bot left the " << vehicleName << "\n";
    if (without > 0) failures << "the bot ran no idle plan in " << without << " ticks of the last 5 s\n";
    std::cerr << failures.str();
    return failures.str().empty();
}

// The vehicle's spawner at team 2's spawn points, which seat the bots they spawn; the administrator's bot of team 2
// with the kit table's assault kit; no fill bots, no strategic AI, nor the level's base vehicles.
std::string seatedScript(const std::string& vehicle) {
    return std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
           "game.autoSpawnBots 0\n"
           "AI.saiEnable 0\n"
           "game.setKit 2 KTAssault sample_assault\n"
           "ObjectTemplate.active spawnpoint_team2\nObjectTemplate.setAIEnterOnSpawn 1\n"
           "Object.create " + vehicle + "_spawner\nObject.absolutePosition 815/31/812\n"
           "game.createUnspawnedAIPlayer driver 2\n"
           "Player.spawnGroup 2\n"
           "Player.kit 1\n"
           "AI.addUnspawnedBot driver 2 default Basic\n";
}

class IdleVehicleLevelTest : public ::testing::TestWithParam<const char*> {};

TEST_P(IdleVehicleLevelTest, ABotAtTheWheelWithNothingToDoRunsTheIdlePlan) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    vehicleName = GetParam();
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkTheSeatedBotRunsTheIdlePlan, seatedScript(vehicleName)),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

INSTANTIATE_TEST_SUITE_P(GroundVehicles, IdleVehicleLevelTest, ::testing::Values("jeep", "tank"));

}  // namespace
}  // namespace idlevehicleleveltest
