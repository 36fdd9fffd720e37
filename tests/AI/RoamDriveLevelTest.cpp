// The roam drive on the AI sample level hosted in this process: a bot on foot whose side knows of an enemy soldier
// 60 m away, and who does not sense him, goes looking for him. Its roam behaviour hands the surface plan the enemy's
// position at every decision, each a new path-finding move, which the soldiers' own move entry walks on the level's
// path maps; the bot's kinematic soldier turns by the horizontal look and walks by the throttle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIPlanInterpreter/PlanInterpreter.h"
#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AIPlayerRef.h"
#include "AI/AITemplate.h"
#include "AI/AITemplateManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPRoam.h"
#include "AI/BBRoam.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotMain.h"
#include "AI/BotMainPath.h"
#include "AI/VDEnvironment.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "HostedAISampleLevel.h"
#include "support/KinematicSoldier.h"
#include "support/SoldierControls.h"

namespace roamdriveleveltest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
namespace io = kesk::orn2::io;

constexpr float c_tick = 0.1f;
constexpr int c_maxTicks = 600;
constexpr float c_topSpeed = 5.0f;
constexpr float c_lookTurnRate = 3.0f;
constexpr int32_t c_botSide = 2;
constexpr int32_t c_enemySide = 1;

// A soldier somebody is in, as a client's is.
class MannedSoldier final : public testsupport::KinematicSoldier {
public:
    using KinematicSoldier::KinematicSoldier;
    bool isOccupied() override { return true; }
};

bool checkABotGoesLookingForAnEnemyItsSideKnows(kesk::vd::GameServer& server) {
    std::ostringstream failures;
    // The bot's soldier as the path tests make one: the soldiers' vehicle type, walking at 5 and turning by the
    // horizontal look.
    aiTemplateManager->create("roamerAI");
    AITemplate& kind = *aiTemplateManager->findTemplate("roamerAI");
    kind.addPlugIn(std::make_shared<AITemplatePhysical>());
    auto mobile = std::make_shared<AITemplateMobile>();
    mobile->m_vehicleNumber = 0;
    mobile->m_maxSpeed = c_topSpeed;
    kind.addPlugIn(mobile);
    auto unit = std::make_shared<AITemplateUnit>();
    unit->m_equipmentType = 0;
    kind.addPlugIn(unit);
    kind.addPlugIn(testsupport::mouseLookControls(c_topSpeed));
    kind.m_types = int32_t(1u << ITSoldier);

    // The enemy is a soldier of the level's own AI template, 60 m east of the bot in team 1's spawn area (north of
    // it lies the aircraft's strip).
    const Vec3 start(200, 0, 200);
    const Vec3 enemyAt(260, 0, 200);
    MannedSoldier enemy(enemyAt, c_topSpeed, c_lookTurnRate);
    AIMain::getInstance()->attachAIData(&enemy, "USSoldier");
    AIObject* enemyObject = aiObjectOf(&enemy);
    if (!enemyObject) {
        std::cerr << "the level has no soldiers' AI template\n";
        return false;
    }
    enemyObject->setSide(c_enemySide);
    vdEnvironment->objectMoved(*enemyObject);

    testsupport::KinematicSoldier soldier(start, c_topSpeed, c_lookTurnRate);
    AIMain::getInstance()->attachAIData(&soldier, "roamerAI");
    aiObjectOf(&soldier)->setSide(c_botSide);
    vdEnvironment->objectMoved(*aiObjectOf(&soldier));
    kesk::vd::VDPlayer* player = hostedaisamplelevel::seatedBotPlayer(server, "roamer", c_botSide, soldier);
    if (!player) return false;
    std::vector<float> weights(8, 1.0f);
    BotOrder order{weights.data(), 255};
    {
        BotMain bot(new AIPlayerRef(player), 0, nullptr, 1.0f, 0, 0.5f, &order, nullptr, new BehaviourRecord,
                    nullptr, uint32_t(c_botSide), nullptr, nullptr);
        bot.updateVehicle(nullptr);
        bot.setupBehaviours();
        if (!bot.getInterpreter()) failures << "the bot has no soldiers' interpreter\n";
        kesk::vd::PlayerInput& input = *bot.getPlayerInput();
        for (uint32_t index : {io::c_PIThrottle, io::c_PIMouseLookX, io::c_PIMouseLookY}) input.setPresent(index, true);
        BBRoam roam(6, 0, static_cast<BBPRoam*>(BBPRoam::build("BBPRoam2d", 6)), std::list<unsigned char>{}, nullptr,
                    nullptr);
        const uint32_t enemyHandle = enemyObject->getInformationHandle(c_botSide);
        int tick = 0, walking = 0;
        float nearest = 60.0f;
        for (; tick < c_maxTicks && failures.str().empty() && bot.getInterpreter(); ++tick) {
            // A decision every tick, as a bot manager with nothing else to decide gives it: each hands over a new
            // move.
            if (roam.updateUrge(&bot, true, 1.0f) != BBRoam::c_urgency) {
                failures << "no bid at tick " << tick << "\n";
                break;
            }
            if (roam.getTargetSlot(&bot) != int32_t(enemyHandle)) failures << "another target at tick " << tick << "\n";
            BAPStatement* plan = roam.getPlan(&bot);
            bot.setCurrentPlan(plan);
            auto* move = dynamic_cast<BAPAMoveToFinding*>(plan);
            if (!move) {
                failures << "no path move at tick " << tick << "\n";
                break;
            }
            if (!(*move->getTarget() == enemyAt)) failures << "the move goes elsewhere at tick " << tick << "\n";
            // The path pass's share of a tick: false while no search runs, as the bot manager takes it.
            double budget = 0.002;
            bool started = false, retry = false;
            bot.updatePathfinding(&budget, &started, &retry);
            bool ok = true, finished = false;
            if (!bot.getInterpreter()->execute(plan, &bot, &ok, &finished))
                failures << "no entry ran the move at tick " << tick << "\n";
            if (!ok)
                failures << "the move failed at tick " << tick << ", path state " << bot.getCurrentPath().m_state
                         << "\n";
            walking += input.m_values[io::c_PIThrottle] > 0.0f;
            soldier.step(input, c_tick, io::c_PIMouseLookX);
            vdEnvironment->objectMoved(*aiObjectOf(&soldier));
            const Vec3& at = soldier.getPosition();
            nearest = std::min(nearest, std::hypot(enemyAt.x - at.x, enemyAt.z - at.z));
            if (finished) break;
        }
        const Vec3& end = soldier.getPosition();
        const float left = std::hypot(enemyAt.x - end.x, enemyAt.z - end.z);
        // The plan's arrival: within four of the bot's radii.
        if (left > 20.0f)
            failures << "still " << left << " away after " << tick << " ticks (nearest " << nearest << ")\n";
        // It walked there, nearly straight, at its top speed: no faster, and not held up by the new moves.
        const float walked = float(walking) * c_tick * c_topSpeed;
        if (walked < 60.0f - 20.0f) failures << "walked only " << walking << " ticks\n";
        if (float(tick) * c_tick > 2.0f * 60.0f / c_topSpeed) failures << "took " << tick << " ticks\n";
        std::cerr << "within " << left << " after " << tick << " ticks (" << float(tick) * c_tick << " s), walking in "
                  << walking << "\n";
    }
    std::cerr << failures.str();
    return failures.str().empty();
}

TEST(RoamDriveLevelTest, ABotGoesLookingForAnEnemySoldierItsSideKnowsSixtyMetresAwayAndWalksUpToHim) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        hostedaisamplelevel::hostAndCheck(&checkABotGoesLookingForAnEnemyItsSideKnows, "game.autoSpawnBots 0\n"),
        ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace roamdriveleveltest
