// A soldier bot walks across the AI sample level on the path maps the level's script loaded from its archive,
// through the soldiers' own move entry: "aiSettings.addInterpreterEntry Soldier InfanteryMoveTo" gives the
// soldiers' interpreter the entry, the bot's plan is a path-finding move, and each tick the entry turns the bot's
// view by the mouse law and walks it by the throttle. The kinematic soldier it controls turns by the horizontal
// look input and moves along its heading by the throttle, its view its own body; nothing else moves it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIHandleTable.h"
#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AIPlayerRef.h"
#include "AI/AITemplate.h"
#include "AI/AITemplateManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotMain.h"
#include "AI/BotMainPath.h"
#include "AI/Information.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "HostedAISampleLevel.h"
#include "support/KinematicSoldier.h"

namespace infantrywalkleveltest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
namespace io = kesk::orn2::io;

constexpr float c_tick = 0.1f;
constexpr int c_maxTicks = 3000;
constexpr float c_topSpeed = 5.0f;
constexpr float c_turnRate = 3.0f;
constexpr uint32_t c_side = 1;

struct Goal {
    Vec3 point;
    float within;
};
// Within a unit of the goal, at the end of the path: the plan builders' kind of end condition.
bool reached(uintptr_t argument, Bot* bot) {
    const Goal& goal = *reinterpret_cast<const Goal*>(argument);
    const Information* own = aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
    if (!own || !bot->hasArrived()) return false;
    const Vec3 at = own->getPosition();
    return std::hypot(goal.point.x - at.x, goal.point.z - at.z) <= goal.within;
}

// A soldier's AI template as the level's, with the controls a soldier turns and walks by.
void makeKind() {
    aiTemplateManager->create("infantryAI");
    AITemplate& kind = *aiTemplateManager->findTemplate("infantryAI");
    kind.addPlugIn(std::make_shared<AITemplatePhysical>());
    auto mobile = std::make_shared<AITemplateMobile>();
    mobile->m_vehicleNumber = 0;
    mobile->m_maxSpeed = c_topSpeed;
    kind.addPlugIn(mobile);
    auto unit = std::make_shared<AITemplateUnit>();
    unit->m_equipmentType = 0;  // the soldiers' vehicle type
    kind.addPlugIn(unit);
    auto controls = std::make_shared<AITemplateControlInfo>();
    controls->m_lookHorizontalControl.id = io::c_PIMouseLookX;
    controls->m_lookVerticalControl.id = io::c_PIMouseLookY;
    controls->m_rollSensitivity = -1.0f;  // a positive look value turns right
    controls->m_rollScale = 1.0f;
    controls->m_pitchSensitivity = 1.0f;
    controls->m_pitchScale = 1.0f;
    controls->m_throttleSensitivity = c_topSpeed;
    kind.addPlugIn(controls);
    kind.m_types = int32_t(1u << ITSoldier);
}

// From team 1's spawn area to the middle of the level.
bool checkASoldierWalksItsPathThroughItsEntry(kesk::vd::GameServer& server) {
    std::ostringstream failures;
    std::string answer;
    kesk::orn2::io::mainConsole.executeString("aiSettings.addInterpreterEntry Soldier InfanteryMoveTo\n", answer,
                                              false, false, false, true, true);
    makeKind();
    const Vec3 start(200, 0, 200);
    const Goal goal{Vec3(600, 0, 600), 1.0f};
    testsupport::KinematicSoldier soldier(start, c_topSpeed, c_turnRate);
    AIMain::getInstance()->attachAIData(&soldier, "infantryAI");
    aiObjectOf(&soldier)->setSide(int32_t(c_side));
    const int32_t id = server.createUnspawnedAIPlayer("walker", int32_t(c_side));
    kesk::vd::VDPlayer* player = kesk::vd::toVDPlayer(kesk::orn2::world::playerManager->getPlayer(id));
    if (!player) {
        std::cerr << "no player for the bot\n";
        return false;
    }
    player->setVehicle(&soldier, 0);
    player->setDefaultVehicle(&soldier);
    player->setAlive(true);
    std::vector<float> weights(8, 1.0f);
    BotOrder order{weights.data(), 255};
    {
        BotMain bot(new AIPlayerRef(player), 0, nullptr, 1.0f, 0, 0.5f, &order, nullptr, new BehaviourRecord,
                    nullptr, c_side, nullptr, nullptr);
        bot.updateVehicle(nullptr);
        bot.setupBehaviours();
        if (!bot.getInterpreter()) failures << "the bot has no soldiers' interpreter\n";
        kesk::vd::PlayerInput& input = *bot.getPlayerInput();
        for (uint32_t index : {io::c_PIThrottle, io::c_PIMouseLookX, io::c_PIMouseLookY}) input.setPresent(index, true);
        std::unique_ptr<BAPAMoveToFinding> move(new BAPAMoveToFinding(
            &bot, goal.point, c_topSpeed, c_topSpeed,
            new BAPConGeneric1arg(reinterpret_cast<uintptr_t>(&goal), &reached), 0, 0, -1, false, 0.0f));
        bool valid = false;
        move->getWaypoint(&valid);
        if (!valid) failures << "the move has no path\n";
        int tick = 0, walking = 0;
        bool finished = false;
        for (; tick < c_maxTicks && failures.str().empty() && !finished && bot.getInterpreter(); ++tick) {
            double budget = 0.002;
            bool started = false, retry = false;
            if (!bot.updatePathfinding(&budget, &started, &retry)) failures << "the path search failed\n";
            bool ok = true;
            if (!bot.getInterpreter()->execute(move.get(), &bot, &ok, &finished))
                failures << "no entry ran the move at tick " << tick << "\n";
            if (!ok) failures << "the move failed at tick " << tick << "\n";
            if (finished) break;
            walking += input.m_values[io::c_PIThrottle] > 0.0f;
            soldier.step(input, c_tick, io::c_PIMouseLookX);
        }
        const Vec3& end = soldier.getPosition();
        const float left = std::hypot(goal.point.x - end.x, goal.point.z - end.z);
        const float straight = std::hypot(goal.point.x - start.x, goal.point.z - start.z) - goal.within;
        // No faster than the straight line at top speed: it walked there, and the throttle did it.
        if (finished && float(walking) * c_tick * c_topSpeed < straight)
            failures << "arrived after walking only " << walking << " ticks\n";
        if (!finished || left > goal.within)
            failures << "not arrived after " << tick << " ticks: at " << end.x << "," << end.z << ", path state "
                     << bot.getCurrentPath().m_state << "\n";
        std::cerr << "arrived after " << tick << " ticks (" << tick * c_tick << " s), walking in " << walking
                  << "\n";
    }
    std::cerr << failures.str();
    return failures.str().empty();
}

TEST(InfantryWalkLevelTest, ASoldierBotWalksItsFoundPathOverTheSampleLevelThroughTheInfantryMoveEntry) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkASoldierWalksItsPathThroughItsEntry, "game.autoSpawnBots 0\n"),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace infantrywalkleveltest
