// A bot drives the sample mod's own tank and jeep on the hosted AI sample level: the administrator's script places
// the vehicle's spawner beside team 1's spawn points and has those points seat the bots spawned there, so the round's
// spawn pass puts the script's bot in it; the vehicle's one behaviour plans a path-finding move to a goal 300 m off,
// which the level's own entry of its kind drives through its engine (the tank's tracks, the jeep's front axle), and
// a joined client sees the hull arrive. The drive stays upright all the way, every input the bot writes is one its
// vehicle binds, and the event log has no vehicle destroyed. Ordered there with "AI.botMoveTo" instead, the level's
// own move behaviour takes the vehicle there through the ground vehicles' waypoint plan.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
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
#include "support/EventLogFiles.h"
#include "support/GameTestClient.h"
#include "support/LogCapture.h"
#include "support/VehicleReplicas.h"

namespace vehiclebotdriveleveltest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
namespace io = kesk::orn2::io;

constexpr float c_gameTick = 1.0f / 30.0f;
// A vehicle the bot drives: its template, its vehicle type in the level's AI script, its top speed there, its hull's
// armour, whether the client holds it as the jeep (with its gunner's seat) or as a hull alone, the way its spawner
// turns it, and whether it gets there sooner than a walk would. The jeep takes each bend of its path too sharp to
// drive at full lock, at the crawl of 2 a second the car's law keeps to then, on the circle its front axle's lock
// gives it: through the level's waypoint plan, whose path bends more, it now and then takes longer than a walk (up to
// some 66 s for the 300 m).
struct Vehicle {
    const char* name;
    int32_t type;
    float speed;
    float hitPoints;
    bool jeep;
    const char* rotation;
    bool outrunsAWalk;
};
// The tank turned away from the base, as the sample mod's tests place it; the jeep facing its goal.
constexpr Vehicle c_tank{"tank", 2, 10.0f, 400.0f, false, "180/0/0", true};
constexpr Vehicle c_jeep{"jeep", 1, 20.0f, 100.0f, true, "45/0/0", false};
// The hull never leans further than this from upright (the up axis's height): a jeep on its nose or side fails.
constexpr float c_leastUp = 0.5f;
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

// The vehicle the check drives.
const Vehicle* g_vehicle = &c_tank;

// The move the bot still holds, as the plan builders hand it over; a fresh one once it is gone (counted). Both
// vehicles drive by their throttle and turn by their yaw, the drive inputs of their AI templates.
int g_moves = 0;
BAPStatement* driveToTheGoal(Bot* bot) {
    if (BAPStatement* held = bot->getCurrentPlan(); held && held->getType() == BAPSTMoveTo) return held;
    ++g_moves;
    const uint32_t mask = uint32_t(resourceBit(io::c_PIThrottle) | resourceBit(io::c_PIYaw));
    return new BAPAMoveToFinding(bot, c_goal.point, g_vehicle->speed, g_vehicle->speed,
                                 new BAPConGeneric1arg(reinterpret_cast<uintptr_t>(&c_goal), &reached), mask, 0, -1,
                                 false, c_goal.within);
}

// The root of the vehicle the bot's player sits in when it is of the driven template; null otherwise.
kesk::orn2::world::IObject* vehicleOf(kesk::vd::VDPlayer& player) {
    kesk::orn2::world::IObject* vehicle = player.getVehicle();
    kesk::orn2::world::IObject* root = vehicle ? kesk::orn2::world::getRootObject(vehicle) : nullptr;
    return root && root->m_template && root->m_template->getName() == g_vehicle->name ? root : nullptr;
}
bool inTheVehicle(kesk::vd::VDPlayer& player) { return vehicleOf(player) != nullptr; }

// How a drive goes: what moves the vehicle (the behaviour this test installs, or the level's own move given an
// order), and when it has ended (the test's move planned again, or the level's move no longer bidding).
struct Drive {
    std::function<bool()> prepare;
    std::function<void()> start;
    std::function<bool()> ended;
    // Checked while the vehicle drives.
    std::function<void(BotMain&)> watch;
};

bool checkTheSeatedBotDrives(kesk::vd::GameServer& game, const Drive& drive) {
    std::ostringstream failures;
    if (!drive.prepare()) return false;
    const Vehicle& vehicle = *g_vehicle;
    // A write to an input the vehicle does not bind is a fault of its data: every one is warned of.
    vdtest::LogCapture warnings({kesk::orn2::c_DTWarning});

    // The replicas' nodes outlive the client's objects.
    vdtest::HullReplicas hulls(vehicle.hitPoints);
    vdtest::JeepReplicas jeeps;
    vdtest::GameTestClient client;
    int ticks = 0;
    kesk::vd::VDPlayer* driver = nullptr;
    float leastUp = 1.0f;
    client.setPump([&] {
        game.update(1, c_gameTick);
        kesk::orn2::world::objectManager->frameUpdateObjects(c_gameTick);
        ++ticks;
        if (kesk::orn2::world::IObject* root = driver ? vehicleOf(*driver) : nullptr)
            leastUp = std::min(leastUp, root->getTransform().row(1).y);
    });
    vdtest::GameTestClient::JoinRequest request;
    request.name = "watcher";
    // The bot's spectator camera is the first object made at run time, held as a camera; the vehicle the second.
    if (vehicle.jeep)
        jeeps.ask(client, request);
    else
        hulls.ask(client, request);
    const auto held = [&]() -> const kesk::orn2::world::SimpleObjectRecord* {
        if (vehicle.jeep) return jeeps.size() > 0 ? jeeps.only().hull() : nullptr;
        return hulls.size() > 0 ? hulls.only().hull() : nullptr;
    };
    std::vector<std::unique_ptr<kesk::vd::GameEvent>> heard;
    if (!hostedaisamplelevel::joinGame(client, request, heard)) return false;

    const auto seated = [&] {
        BotMain* bot = hostedaisamplelevel::firstBot();
        const AIPlayerRef* ref = bot ? bot->getPlayerRef() : nullptr;
        driver = ref ? kesk::vd::toVDPlayer(ref->getPlayer()) : nullptr;
        if (bot && bot->isDead()) return false;
        return driver && driver->isAlive() && inTheVehicle(*driver) && !bot->isDead() && held();
    };
    if (!client.runUntil(seated, std::chrono::seconds(60)))
        failures << "the bot did not sit alive in the " << vehicle.name << ", whose hull the client holds, after "
                 << ticks << " ticks (player " << (driver ? "made" : "none") << ", alive "
                 << (driver && driver->isAlive()) << ", in the " << vehicle.name << " "
                 << (driver && inTheVehicle(*driver)) << ", a state " << (held() != nullptr) << ")\n";
    Vec3 start;
    const auto hullAt = [&](Vec3& at) {
        const kesk::orn2::world::SimpleObjectRecord* newest = held();
        if (newest) at = newest->position;
        return newest != nullptr;
    };
    Vec3 at;
    if (failures.str().empty() && hullAt(start)) {
        drive.start();
        const int startTick = ticks;
        float nearest = std::hypot(c_goal.point.x - start.x, c_goal.point.z - start.z);
        const auto nearTheGoal = [&] {
            if (!hullAt(at)) return false;
            const float left = std::hypot(c_goal.point.x - at.x, c_goal.point.z - at.z);
            nearest = std::min(nearest, left);
            return left <= c_goal.within;
        };
        // Arrived once the move ended with the hull within the radius.
        client.runUntil(
            [&] {
                if (BotMain* bot = hostedaisamplelevel::firstBot(); bot && drive.watch) drive.watch(*bot);
                const bool near = nearTheGoal();
                return (drive.ended() && near) || ticks - startTick > c_gameTicks;
            },
            c_wallTime);
        const float drove = float(ticks - startTick) * c_gameTick;
        const float straight = std::hypot(c_goal.point.x - start.x, c_goal.point.z - start.z);
        if (!nearTheGoal())
            failures << "the " << vehicle.name << "'s hull is at " << at.x << "/" << at.y << "/" << at.z << " after "
                     << drove << " s of game time, from " << start.x << "/" << start.z << ", at the nearest "
                     << nearest << " from the goal\n";
        if (!drive.ended()) failures << "the move did not end\n";
        // No faster than the straight line at the vehicle's top speed, and then some: it drove there.
        if (drove * vehicle.speed * 1.5f < straight) failures << "arrived too soon, after " << drove << " s\n";
        if (vehicle.outrunsAWalk && drove * c_walkingSpeed > straight)
            failures << "no faster than a walk: " << straight << " in a straight line in " << drove << " s\n";
        if (!driver || !driver->isAlive() || !inTheVehicle(*driver))
            failures << "the bot left the " << vehicle.name << "\n";
        if (leastUp < c_leastUp) failures << "the hull leaned over: its up axis fell to " << leastUp << "\n";
        std::cerr << vehicle.name << " drove from " << start.x << "/" << start.z << " in " << drove
                  << " s of game time, at the nearest " << nearest << " from the goal, its up axis no lower than "
                  << leastUp << "\n";
    }
    for (const std::string& text : warnings.texts())
        if (text.find("out of range") != std::string::npos) {
            failures << "the bot wrote an input its vehicle does not bind: " << text << "\n";
            break;
        }
    client.transport().sendDisconnect(0);
    failures << vdtest::roundWithoutWrecksFaults(
        vdtest::fileBytes(vdtest::eventLogOf(std::filesystem::current_path())));
    std::cerr << failures.str();
    return failures.str().empty();
}

// The vehicle's one behaviour, this test's, plans a path-finding move to the goal; it has ended once the next plan
// is a fresh move.
bool checkTheSeatedBotDrivesToItsGoal(kesk::vd::GameServer& game) {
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
        settings->setVehicleBehaviour(g_vehicle->type, 0, behaviour);
        return true;
    };
    drive.start = [] {};
    drive.ended = [] { return g_moves > 1; };
    return checkTheSeatedBotDrives(game, drive);
}

// The level's own move behaviour, ordered to the goal as a level script orders it, drives the vehicle there through
// the ground vehicles' waypoint plan, and stops bidding once it has arrived. The plan's move keeps running: a look
// beside it that the vehicle's interpreter cannot carry out would end it at its first step, and the bot would sit
// on its idle fallback.
bool checkTheOrderedBotDrivesThroughItsWaypointPlan(kesk::vd::GameServer& game) {
    bool planned = false;
    bool foreign = false;
    Drive drive;
    // The level's move is behaviour 1 of the vehicle's kind, built with the ground vehicles' builder.
    drive.prepare = [] {
        BotBehaviour* move = aiSettings ? aiSettings->getVehicleBehaviour(g_vehicle->type, 1) : nullptr;
        if (!move || !dynamic_cast<BBPGotoWaypoint2d*>(move->getPlanGenerator())) {
            std::cerr << "the " << g_vehicle->name << "'s move is not the level's with the ground vehicles' builder\n";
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
        // Before the order and once the move has ended the vehicle's idle fallback holds the bot.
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
    const bool drove = checkTheSeatedBotDrives(game, drive);
    if (!planned) std::cerr << "no plan of the ground vehicles' waypoint builder ran\n";
    if (foreign) std::cerr << "another builder's plan ran\n";
    return drove && planned && !foreign;
}

// The administrator's bot with the kit table's assault kit, spawned at team 1's points, which seat bots, beside the
// vehicle's spawner; no fill bots, and no strategic AI to give the driver orders of its own. The client's view takes
// in the whole level, wherever the vehicle goes; the level's base vehicles are off, so the bot enters this one and
// the client holds its one hull. Event logging is on, so that a wreck would be logged.
using hostedaisamplelevel::c_eventLogging;
std::string driverScript(const Vehicle& vehicle) {
    return std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
           "game.autoSpawnBots 0\n"
           "AI.saiEnable 0\n"
           "game.viewDistance 1000\n"
           "game.setKit 1 KTAssault sample_assault\n"
           "ObjectTemplate.active spawnpoint_team1\n"
           "ObjectTemplate.setAIEnterOnSpawn 1\n"
           "Object.create " + vehicle.name + "_spawner\n"
           "Object.absolutePosition 205/38/192\n"
           "Object.rotation " + vehicle.rotation + "\n"
           "game.createUnspawnedAIPlayer driver 1\n"
           "Player.spawnGroup 1\n"
           "Player.kit 1\n"
           "AI.addUnspawnedBot driver 1 default Basic\n";
}

// The tank, which first turns about on the spot, and the jeep, which takes the turns of its path at speed and brakes
// where the ground gets rough.
TEST(VehicleBotDriveLevelTest, ABotSeatedAtItsSpawnDrivesTheShippedVehicleToItsGoalAsTheClientSees) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Vehicle* vehicle : {&c_tank, &c_jeep}) {
        SCOPED_TRACE(vehicle->name);
        g_vehicle = vehicle;
        EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(
                        [](kesk::vd::Setup& setup) { return checkTheSeatedBotDrivesToItsGoal(*setup.getGameServer()); },
                        {c_eventLogging, driverScript(*vehicle)}),
                    ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
    }
}

TEST(VehicleBotDriveLevelTest, AnOrderedBotDrivesTheShippedVehicleToThePointThroughTheLevelsMoveAsTheClientSees) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Vehicle* vehicle : {&c_tank, &c_jeep}) {
        SCOPED_TRACE(vehicle->name);
        g_vehicle = vehicle;
        EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(
                        [](kesk::vd::Setup& setup) {
                            return checkTheOrderedBotDrivesThroughItsWaypointPlan(*setup.getGameServer());
                        },
                        {c_eventLogging, driverScript(*vehicle)}),
                    ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
    }
}

}  // namespace
}  // namespace vehiclebotdriveleveltest
