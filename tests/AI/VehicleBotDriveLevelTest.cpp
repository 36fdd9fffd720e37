// A bot drives the sample mod's own tank on the hosted AI sample level: the administrator's script places the tank's
// spawner beside team 1's spawn points and has those points seat the bots spawned there, so the round's spawn pass
// puts the script's bot in the tank; the tank's one behaviour plans a path-finding move to a goal 300 m off, which
// the level's own tank entry drives through the tank's engine and tracks, and a joined client sees the tank's hull
// arrive. Ordered there with "AI.botMoveTo" instead, the level's own move behaviour takes the tank there through the
// ground vehicles' waypoint plan.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIMain.h"
#include "AI/AIPlayerRef.h"
#include "AI/BotBehaviour.h"
#include "AI/BBPGotoWaypoint.h"
#include "AI/BotMain.h"
#include "AI/BotManager.h"
#include "AI/IAISettings.h"
#include "AI/Information.h"
#include "AI/WaypointList.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "HostedAISampleLevel.h"
#include "PlanGoal.h"
#include "support/BotFakes.h"
#include "support/GameTestClient.h"
#include "support/VehicleReplicas.h"

namespace vehiclebotdriveleveltest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
namespace io = kesk::orn2::io;

constexpr float c_gameTick = 1.0f / 30.0f;
// The tank's vehicle type in the level's AI script, its top speed there and its hull's armour.
constexpr int32_t c_tankType = 2;
constexpr float c_tankSpeed = 10.0f;
constexpr float c_tankHitPoints = 400.0f;
// The level's idle, the tank's fallback.
constexpr uint8_t c_idleId = 0;
// The level's soldiers walk at 5 a second: a bot that drives the tank gets there sooner than on foot.
constexpr float c_walkingSpeed = 5.0f;
// The drive's longest time in game time (it takes some 40 s), and in the test's own.
constexpr int c_gameTicks = int(200.0f / c_gameTick);
constexpr std::chrono::seconds c_wallTime(180);

using plangoal::Goal;
using plangoal::reached;
// Some 300 m from the tank's spawner, over the hills towards the middle.
const Goal c_goal{Vec3(420, 0, 400), 5.0f};

// The move the bot still holds, as the plan builders hand it over; a fresh one once it is gone (counted). The tank
// drives by its throttle and turns by its yaw, the drive inputs of its AI template.
int g_moves = 0;
BAPStatement* driveToTheGoal(Bot* bot) {
    if (BAPStatement* held = bot->getCurrentPlan(); held && held->getType() == BAPSTMoveTo) return held;
    ++g_moves;
    const uint32_t mask = uint32_t(resourceBit(io::c_PIThrottle) | resourceBit(io::c_PIYaw));
    return new BAPAMoveToFinding(bot, c_goal.point, c_tankSpeed, c_tankSpeed,
                                 new BAPConGeneric1arg(reinterpret_cast<uintptr_t>(&c_goal), &reached), mask, 0, -1,
                                 false, c_goal.within);
}

// The bot's player sits in the level's one tank.
bool inTheTank(kesk::vd::VDPlayer& player) {
    kesk::orn2::world::IObject* vehicle = player.getVehicle();
    const kesk::orn2::world::IObject* root = vehicle ? kesk::orn2::world::getRootObject(vehicle) : nullptr;
    return root && root->m_template && root->m_template->getName() == "tank";
}

// How a drive goes: what moves the tank (the behaviour this test installs, or the level's own move given an order),
// and when it has ended (the test's move planned again, or the level's move no longer bidding).
struct Drive {
    std::function<bool()> prepare;
    std::function<void()> start;
    std::function<bool()> ended;
    // Checked while the tank drives.
    std::function<void(BotMain&)> watch;
};

bool checkTheSeatedBotDrivesTheTank(kesk::vd::GameServer& game, const Drive& drive) {
    std::ostringstream failures;
    if (!drive.prepare()) return false;

    // The replicas' nodes outlive the client's objects.
    vdtest::HullReplicas tanks(c_tankHitPoints);
    vdtest::GameTestClient client;
    int ticks = 0;
    kesk::vd::VDPlayer* driver = nullptr;
    client.setPump([&] {
        game.update(1, c_gameTick);
        kesk::orn2::world::objectManager->frameUpdateObjects(c_gameTick);
        ++ticks;
    });
    vdtest::GameTestClient::JoinRequest request;
    request.name = "watcher";
    // The bot's spectator camera is the first object made at run time, held as a camera; the tank the second.
    tanks.ask(client, request);
    std::vector<std::unique_ptr<kesk::vd::GameEvent>> heard;
    const uint16_t port = hostedlevel::gamePort;
    if (port == 0 || !client.open(port) ||
        client.connect({}) != vdtest::NetTestClient::ConnectOutcome::Accepted || !client.join(request, heard)) {
        std::cerr << "the client did not join on port " << port << "\n";
        return false;
    }

    const auto seated = [&] {
        BotMain* bot = hostedaisamplelevel::firstBot();
        const AIPlayerRef* ref = bot ? bot->getPlayerRef() : nullptr;
        driver = ref ? kesk::vd::toVDPlayer(ref->getPlayer()) : nullptr;
        if (bot && bot->isDead()) return false;
        return driver && driver->isAlive() && inTheTank(*driver) && !bot->isDead() && tanks.size() > 0 &&
               tanks.only().hull();
    };
    if (!client.runUntil(seated, std::chrono::seconds(60)))
        failures << "the bot did not sit alive in the tank, whose hull the client holds, after " << ticks
                 << " ticks (player " << (driver ? "made" : "none") << ", alive " << (driver && driver->isAlive())
                 << ", in the tank " << (driver && inTheTank(*driver)) << ", hulls held " << tanks.size() << ", a state " << (tanks.size() > 0 && tanks.only().hull())
                 << ")\n";
    Vec3 start;
    const auto hullAt = [&](Vec3& at) {
        const kesk::orn2::world::SimpleObjectRecord* newest = tanks.size() > 0 ? tanks.only().hull() : nullptr;
        if (newest) at = newest->position;
        return newest != nullptr;
    };
    Vec3 at;
    if (failures.str().empty() && hullAt(start)) {
        drive.start();
        const int startTick = ticks;
        const auto nearTheGoal = [&] {
            return hullAt(at) && std::hypot(c_goal.point.x - at.x, c_goal.point.z - at.z) <= c_goal.within;
        };
        // Arrived once the move ended with the hull within the radius.
        client.runUntil(
            [&] {
                if (BotMain* bot = hostedaisamplelevel::firstBot(); bot && drive.watch) drive.watch(*bot);
                return (drive.ended() && nearTheGoal()) || ticks - startTick > c_gameTicks;
            },
            c_wallTime);
        const float drove = float(ticks - startTick) * c_gameTick;
        if (!nearTheGoal())
            failures << "the tank's hull is at " << at.x << "/" << at.y << "/" << at.z << " after " << drove
                     << " s of game time, from " << start.x << "/" << start.z << "\n";
        if (!drive.ended()) failures << "the move did not end\n";
        // No faster than the straight line at the tank's top speed, and then some: it drove there.
        const float straight = std::hypot(c_goal.point.x - start.x, c_goal.point.z - start.z);
        if (drove * c_tankSpeed * 1.5f < straight) failures << "arrived too soon, after " << drove << " s\n";
        if (drove * c_walkingSpeed > straight)
            failures << "no faster than a walk: " << straight << " in a straight line in " << drove << " s\n";
        if (!driver || !driver->isAlive() || !inTheTank(*driver)) failures << "the bot left the tank\n";
        std::cerr << "drove from " << start.x << "/" << start.z << " in " << drove << " s of game time\n";
    }
    client.transport().sendDisconnect(0);
    std::cerr << failures.str();
    return failures.str().empty();
}

// The tank's one behaviour, this test's, plans a path-finding move to the goal; it has ended once the next plan is
// a fresh move.
bool checkTheSeatedBotDrivesTheTankToItsGoal(kesk::vd::GameServer& game) {
    Drive drive;
    drive.prepare = [] {
        IAISettingsModifier* settings = aiSettingsModifier;
        if (!settings) {
            std::cerr << "no AI settings\n";
            return false;
        }
        auto* behaviour = new testsupport::FakeBehaviour(0, 0);
        behaviour->urgency = 1.0f;
        behaviour->botPlanMaker = &driveToTheGoal;
        settings->setVehicleBehaviour(c_tankType, 0, behaviour);
        return true;
    };
    drive.start = [] {};
    drive.ended = [] { return g_moves > 1; };
    return checkTheSeatedBotDrivesTheTank(game, drive);
}

// The level's own move behaviour, ordered to the goal as a level script orders it, drives the tank there through
// the ground vehicles' waypoint plan, and stops bidding once the tank has arrived.
bool checkTheOrderedBotDrivesTheTankThroughItsWaypointPlan(kesk::vd::GameServer& game) {
    bool planned = false;
    bool foreign = false;
    Drive drive;
    // The level's move is behaviour 1 of the tank's kind, built with the ground vehicles' builder.
    drive.prepare = [] {
        BotBehaviour* move = aiSettings ? aiSettings->getVehicleBehaviour(c_tankType, 1) : nullptr;
        if (!move || !dynamic_cast<BBPGotoWaypoint2d*>(move->getPlanGenerator())) {
            std::cerr << "the tank's move is not the level's with the ground vehicles' builder\n";
            return false;
        }
        return true;
    };
    drive.start = [] {
        std::string answer;
        kesk::orn2::io::mainConsole.executeString("AI.botMoveTo 5 420/0/400 0\n", answer, false, false, false, true,
                                                  true);
    };
    drive.watch = [&](BotMain& bot) {
        const BAPStatement* plan = bot.getCurrentPlan();
        // Before the order and once the move has ended the tank's idle fallback holds the bot.
        if (!plan || plan->getBehaviourId() == c_idleId) return;
        // The builder's tree: the move under a wrapper that keeps the ordered point.
        const bool ground = plan->getBehaviourId() == 1 && plan->getType() == BAPSTInfoWrapper &&
                            static_cast<const BAPInfoWrapper*>(plan)->getInfoKind() == BAPInfoWrapper::c_moveTo &&
                            static_cast<const BAPIWMoveTo*>(plan)->getPosition().x == c_goal.point.x;
        planned = planned || ground;
        foreign = foreign || !ground;
    };
    drive.ended = [&] {
        BotMain* bot = hostedaisamplelevel::firstBot();
        WaypointList* list = bot ? bot->getWaypointList() : nullptr;
        const BAPStatement* plan = bot ? bot->getCurrentPlan() : nullptr;
        return planned && list && (!plan || plan->getBehaviourId() == c_idleId);
    };
    const bool drove = checkTheSeatedBotDrivesTheTank(game, drive);
    if (!planned) std::cerr << "no plan of the ground vehicles' waypoint builder ran\n";
    if (foreign) std::cerr << "another builder's plan ran\n";
    return drove && planned && !foreign;
}

// The administrator's bot with the kit table's assault kit, spawned at team 1's points, which seat bots, beside the
// tank's spawner (turned away from the base, as the sample mod's tests place it); no fill bots, and no strategic AI
// to give the driver orders of its own. The client's view takes in the whole level, wherever the tank goes; the
// level's base vehicles are off, so the bot enters this tank and the client holds its one hull.
const std::string c_driverScript = std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
    "game.autoSpawnBots 0\n"
    "AI.saiEnable 0\n"
    "game.viewDistance 1000\n"
    "game.setKit 1 KTAssault sample_assault\n"
    "ObjectTemplate.active spawnpoint_team1\n"
    "ObjectTemplate.setAIEnterOnSpawn 1\n"
    "Object.create tank_spawner\n"
    "Object.absolutePosition 205/38/192\n"
    "Object.rotation 180/0/0\n"
    "game.createUnspawnedAIPlayer driver 1\n"
    "Player.spawnGroup 1\n"
    "Player.kit 1\n"
    "AI.addUnspawnedBot driver 1 default Basic\n";

TEST(VehicleBotDriveLevelTest, ABotSeatedAtItsSpawnDrivesTheShippedTankToItsGoalAsTheClientSees) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkTheSeatedBotDrivesTheTankToItsGoal, c_driverScript),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

TEST(VehicleBotDriveLevelTest, AnOrderedBotDrivesTheShippedTankToThePointThroughTheLevelsMoveAsTheClientSees) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        hostedaisamplelevel::hostAndCheck(&checkTheOrderedBotDrivesTheTankThroughItsWaypointPlan, c_driverScript),
        ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace vehiclebotdriveleveltest
