// A bot sails the sample mod's boat on a copy of the hosted AI sample level whose lake holds water (26; the level's
// own 8 leaves it dry). The copy's AI script gives the boat a water search map of its own (open where the water is
// 1.5 deep or more, levels 0 to 3) as its path-finding vehicle, and the level's move and idle fallback, which the
// tank has; the administrator's script builds the maps with "AI.createAllMaps", and the lakeside spawn point, moved
// into the water beside the boat's spawner, seats the script's bot in the boat. Ordered with "AI.botMoveTo" some
// 300 m off along the lake, the bot sails there through the boat's own waypoint plan, and a joined client sees the
// boat's hull arrive, never over dry ground anywhere within its reach.
// The water map's closed cells are not the shore: they close water under 1.5 deep and a metre round it, the margins
// the search plans by. A boat may be swept onto them in a sharp bend: taken at speed, a turn of more than 30 degrees
// puts the boat's law into its turn, reverse throttle down to 3 and then full rudder ahead and astern, and the hull
// slides on sideways the while. At the lake's bend at 244/412 that now and then carries it 30 m into the western
// bay's shallows for some 15 s, to water under half a metre deep, before it finds its way back to its path (a few
// runs in a hundred, as the bot's searches take more or fewer ticks). How long it lay over them is told, not held to.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIMain.h"
#include "AI/AIPlayerRef.h"
#include "AI/BBPGotoWaypoint.h"
#include "AI/BotBehaviour.h"
#include "AI/BotMain.h"
#include "AI/IAISettings.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/VDEnvironment.h"
#include "AI/WaypointList.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Object/IObjectManager.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "HostedAISampleLevel.h"
#include "support/EventLogFiles.h"
#include "support/GameTestClient.h"
#include "support/StagedLevel.h"
#include "support/VehicleReplicas.h"

namespace boatdriveleveltest {
namespace {

using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

// The level is staged by the build's packer, as the end-to-end tests stage theirs.
#if defined(VD_OKRPACK) && defined(VD_AI_SAMPLE_LEVEL_STAGE)

constexpr float c_gameTick = 1.0f / 30.0f;
// The boat's vehicle type in the level's AI script, its top speed there and its hull's armour.
constexpr int32_t c_boatType = 3;
constexpr float c_boatSpeed = 10.0f;
constexpr float c_boatHitPoints = 100.0f;
// The level's idle, the boat's fallback, and its move.
constexpr uint8_t c_idleId = 0;
constexpr uint8_t c_moveId = 1;
// The copy's water level.
constexpr float c_waterLevel = 26.0f;
// The water map's search type, which the copy adds after the soldiers'.
constexpr int32_t c_waterVehicle = 1;
// Where the spawner makes the boat, facing +z, and the order: 300 m off to the north-west along the lake, 37
// degrees to the left of the bow, within 10 m.
const Vec3 c_start(330, 27, 390);
const Vec3 c_goal(150, 0, 630);
constexpr float c_orderRadius = 10.0f;
// Team 1's base, on dry land.
const Vec2 c_dryLand(200, 200);
// How far the hull reaches from its middle: the corners of its deck, where its floats are, 1.2 by 2.2 off it.
constexpr float c_hullReach = 2.51f;
// The sail's longest time in game time (it takes some 80 s, turning out of the bays the lake's shores make), and in
// the test's own.
constexpr int c_gameTicks = int(200.0f / c_gameTick);
constexpr std::chrono::seconds c_wallTime(180);
constexpr int c_coastTicks = int(3.0f / c_gameTick);

// The AI level as it ships, but for the water over the lake, the boat's search map and behaviours, and the lakeside
// spawn point moved into the water 10 m east of where the script makes the boat.
bool stageTheFilledLake(const vdtest::Installation& install) {
    std::error_code error;
    std::filesystem::copy(VD_AI_SAMPLE_LEVEL_STAGE, install.root() / "stage", std::filesystem::copy_options::recursive,
                          error);
    const std::string ai = "objects/ai/ai.con";
    return !error &&
           vdtest::editStaged(install, "init.con", "GeometryTemplate.waterLevel 8\n",
                              "GeometryTemplate.waterLevel " + std::to_string(int(c_waterLevel)) + "\n") &&
           vdtest::editStaged(install, ai, "AI.addSearchType Soldier 0 0\n",
                              "AI.addSearchType Soldier 0 0\n"
                              "AI.addSearchMap Water 1 1.5 45 1 0.5 1.5 1 0 3\n"
                              "AI.addSearchType Boat 1 0\n") &&
           vdtest::editStaged(install, ai, "AITemplatePlugIn.create Mobile BoatMobile\n",
                              "AITemplatePlugIn.create Mobile BoatMobile\nAITemplatePlugIn.vehicleNumber 1\n") &&
           vdtest::editStaged(install, ai, "aiSettings.setVehicleDefaultBehaviour Tank Idle\n",
                              "aiSettings.setVehicleDefaultBehaviour Tank Idle\n"
                              "aiSettings.setVehicleBehaviour Boat MoveTo BBMoveTo BBPGotoWaypointBoat 0 0 One Basic\n"
                              "aiSettings.activateDefaultInterpreter Boat BAPSTInfoWrapper 0\n"
                              "aiSettings.setVehicleBehaviour Boat Idle BBIdle BBPIdle2d 0 0 One Basic\n"
                              "aiSettings.activateDefaultInterpreter Boat BAPSTWhile 0\n"
                              "aiSettings.setVehicleDefaultBehaviour Boat Idle\n") &&
           vdtest::editStaged(install, "staticobjects.con", "335/23/500", "340/27/390") &&
           vdtest::hostStagedLevel(install, "ai_lake");
}

// Event logging on, so that a wreck would be logged; the administrator's bot with the kit table's assault kit,
// spawned at the lakeside point; no fill bots and no strategic AI to give it orders of its own; the level's base
// vehicles off, so the client holds the boat's one hull, and its view takes in the whole lake.
const hostedlevel::Scripts c_skipperScripts{
    hostedaisamplelevel::c_eventLogging,
    std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
        "game.autoSpawnBots 0\n"
        "AI.saiEnable 0\n"
        "game.viewDistance 1000\n"
        "AI.createAllMaps\n"
        "game.setKit 1 KTAssault sample_assault\n"
        "ObjectTemplate.active spawnpoint_lakeside\n"
        "ObjectTemplate.setAIEnterOnSpawn 1\n"
        "Object.create boat_spawner\n"
        "Object.absolutePosition 330/27/390\n"
        "game.createUnspawnedAIPlayer skipper 1\n"
        "Player.spawnGroup 4\n"
        "Player.kit 1\n"
        "AI.addUnspawnedBot skipper 1 default Basic\n"};

bool inTheBoat(kesk::vd::VDPlayer& player) {
    kesk::orn2::world::IObject* vehicle = player.getVehicle();
    const kesk::orn2::world::IObject* root = vehicle ? kesk::orn2::world::getRootObject(vehicle) : nullptr;
    return root && root->m_template && root->m_template->getName() == "boat";
}

bool openOnTheWaterMap(float x, float z) { return aiPathfinding->isPositionValid(c_waterVehicle, Vec2(x, z), 0); }

// The highest ground under the hull's middle and at eight points round it at its reach, whatever way it heads.
float highestGroundUnderTheHull(float x, float z) {
    float highest = vdEnvironment->getHeight(x, z);
    for (int i = 0; i < 8; ++i) {
        const float angle = float(i) * 0.7853982f;
        highest = std::max(highest, vdEnvironment->getHeight(x + c_hullReach * std::cos(angle),
                                                             z + c_hullReach * std::sin(angle)));
    }
    return highest;
}

bool checkTheOrderedBotSailsTheBoatToThePoint(kesk::vd::GameServer& game) {
    std::ostringstream failures;
    BotBehaviour* move = aiSettings ? aiSettings->getVehicleBehaviour(c_boatType, c_moveId) : nullptr;
    if (!move || !dynamic_cast<BBPGotoWaypointBoat*>(move->getPlanGenerator())) {
        std::cerr << "the boat's move is not the level's with the boat's builder\n";
        return false;
    }
    // The water map was built: open at both ends of the sail, closed on the land.
    if (!aiPathfinding || aiPathfinding->getVehicleIndex("Boat") != c_waterVehicle ||
        !openOnTheWaterMap(c_start.x, c_start.z) || !openOnTheWaterMap(c_goal.x, c_goal.z) ||
        openOnTheWaterMap(c_dryLand.x, c_dryLand.y)) {
        std::cerr << "the water map is not the lake's\n";
        return false;
    }
    // The ground reads dry on the land and wet round the boat's spawn.
    if (highestGroundUnderTheHull(c_dryLand.x, c_dryLand.y) < c_waterLevel ||
        highestGroundUnderTheHull(c_start.x, c_start.z) >= c_waterLevel) {
        std::cerr << "the ground is not the lake's\n";
        return false;
    }

    // The replicas' nodes outlive the client's objects.
    vdtest::HullReplicas boats(c_boatHitPoints);
    vdtest::GameTestClient client;
    int ticks = 0;
    std::vector<std::unique_ptr<kesk::vd::GameEvent>> heard;
    if (!hostedaisamplelevel::joinWatcher(
            game, client, c_gameTick, ticks,
            [&](vdtest::GameTestClient::JoinRequest& request) { boats.ask(client, request); }, heard))
        return false;

    BotMain* bot = nullptr;
    kesk::vd::VDPlayer* skipper = nullptr;
    const auto hull = [&]() -> const kesk::orn2::world::SimpleObjectRecord* {
        return boats.size() > 0 ? boats.only().hull() : nullptr;
    };
    const auto seated = [&] {
        bot = hostedaisamplelevel::firstBot();
        const AIPlayerRef* ref = bot ? bot->getPlayerRef() : nullptr;
        skipper = ref ? kesk::vd::toVDPlayer(ref->getPlayer()) : nullptr;
        return skipper && skipper->isAlive() && inTheBoat(*skipper) && !bot->isDead() && hull();
    };
    if (!client.runUntil(seated, std::chrono::seconds(60))) {
        std::cerr << "the bot did not sit alive in the boat, whose hull the client holds, after " << ticks
                  << " ticks (player " << (skipper ? "made" : "none") << ", in the boat "
                  << (skipper && inTheBoat(*skipper)) << ", hulls held " << boats.size() << ")\n";
        return false;
    }
    const Vec3 start = hull()->position;
    if (std::hypot(start.x - c_start.x, start.z - c_start.z) > 5.0f)
        failures << "the boat is at " << start.x << "/" << start.z << " as it is boarded\n";

    std::string answer;
    kesk::orn2::io::mainConsole.executeString("AI.botMoveTo " + std::to_string(c_orderRadius) + " " +
                                                  std::to_string(c_goal.x) + "/0/" + std::to_string(c_goal.z) + " 0\n",
                                              answer, false, false, false, true, true);
    const int startTick = ticks;
    bool planned = false, foreign = false;
    float closest = 1e9f;
    int dryStates = 0, closedStates = 0;
    // The highest ground under the hull while its middle lay over closed cells of the water map.
    float shallowest = -1e9f;
    Vec3 at = start, firstDry;
    // Where the hull was every 5 s of game time, for a failure's message; and from a second before it was first
    // over dry ground, every 5 ticks with the point of the path it made for, and the path then ahead.
    std::ostringstream trail, pathAhead, dryTrack;
    std::vector<Vec3> recent;
    const auto ended = [&] {
        const BAPStatement* plan = bot->getCurrentPlan();
        return planned && bot->getWaypointList() && (!plan || plan->getBehaviourId() == c_idleId);
    };
    int endTick = -1;
    client.runUntil(
        [&] {
            if (const kesk::orn2::world::SimpleObjectRecord* now = hull()) {
                at = now->position;
                closest = std::min(closest, std::hypot(at.x - c_goal.x, at.z - c_goal.z));
                if (!openOnTheWaterMap(at.x, at.z)) {
                    ++closedStates;
                    shallowest = std::max(shallowest, vdEnvironment->getHeight(at.x, at.z));
                }
                const bool dry = highestGroundUnderTheHull(at.x, at.z) >= c_waterLevel;
                if (dry && dryStates++ == 0) {
                    firstDry = at;
                    for (uint32_t i = 0; i < bot->getPathPointCount(); ++i)
                        pathAhead << " " << bot->getPathPoint(int32_t(i)).x << "/" << bot->getPathPoint(int32_t(i)).z;
                    pathAhead << " (making for " << bot->getNextPathIndex() << ")";
                    for (const Vec3& p : recent) dryTrack << " " << p.x << "/" << p.z;
                    dryTrack << " |";
                }
                if ((ticks - startTick) % 5 == 0) {
                    if (dryStates > 0 && dryStates < 1000) {
                        const int32_t next = bot->getNextPathIndex();
                        const MapPos to = next >= 0 ? bot->getPathPoint(next) : MapPos{};
                        dryTrack << " " << at.x << "/" << at.z << (dry ? "*" : "") << ">" << to.x << "/" << to.z;
                    }
                    recent.push_back(at);
                    if (recent.size() > 6) recent.erase(recent.begin());
                }
            }
            if ((ticks - startTick) % 150 == 0) trail << " " << int(at.x) << "/" << int(at.z);
            // Past the order the boat's idle fallback holds the bot, before it its move of the boat's builder: the
            // move under a wrapper that keeps the ordered point.
            if (const BAPStatement* plan = bot->getCurrentPlan(); plan && plan->getBehaviourId() != c_idleId) {
                const bool boat = plan->getBehaviourId() == c_moveId && plan->getType() == BAPSTInfoWrapper &&
                                  static_cast<const BAPInfoWrapper*>(plan)->getInfoKind() == BAPInfoWrapper::c_moveTo &&
                                  static_cast<const BAPIWMoveTo*>(plan)->getPosition().x == c_goal.x;
                planned = planned || boat;
                foreign = foreign || !boat;
            }
            if (endTick < 0 && ended()) endTick = ticks;
            // The client reads the hull's states a few ticks after the server made them, and the boat coasts on
            // once its throttle is let go: it is watched for a while after the move ended.
            return (endTick >= 0 && ticks - endTick > c_coastTicks) || ticks - startTick > c_gameTicks;
        },
        c_wallTime);
    const float sailed = float((endTick >= 0 ? endTick : ticks) - startTick) * c_gameTick;
    // The order's list counts its point reached within the radius rounded up and the bot's body radius.
    const float arrival = std::ceil(c_orderRadius) + bot->getBodyRadius();
    if (closest > arrival)
        failures << "the hull came no nearer than " << closest << " to the goal, not within " << arrival
                 << "; it is at " << at.x << "/" << at.y << "/" << at.z << " after " << sailed << " s, by way of"
                 << trail.str() << "\n";
    if (!planned) failures << "no plan of the boat's waypoint builder ran\n";
    if (foreign) failures << "another builder's plan ran\n";
    if (endTick < 0 || !ended()) failures << "the move did not end, or began again\n";
    if (dryStates > 0)
        failures << dryStates << " of the hull's states lie over dry ground, the first at " << firstDry.x << "/"
                 << firstDry.z << " (the ground within its reach " << highestGroundUnderTheHull(firstDry.x, firstDry.z)
                 << " high, the water at " << c_waterLevel << "); the path ahead then" << pathAhead.str()
                 << "; the hull's track (* dry, > the point made for)" << dryTrack.str() << "\n";
    // No faster than the straight line at the boat's top speed, and then some: it sailed there.
    const float straight = std::hypot(c_goal.x - start.x, c_goal.z - start.z);
    if (sailed * c_boatSpeed * 1.5f < straight) failures << "arrived too soon, after " << sailed << " s\n";
    if (!skipper->isAlive() || !inTheBoat(*skipper)) failures << "the bot left the boat\n";
    if (client.readFailed()) failures << "the client could not read a packet the server sent it\n";
    client.transport().sendDisconnect(0);
    failures << vdtest::roundWithoutWrecksFaults(
        vdtest::fileBytes(vdtest::eventLogOf(std::filesystem::current_path())));
    std::cerr << "sailed from " << start.x << "/" << start.z << " in " << sailed << " s of game time, to within "
              << closest << " of the goal (arriving within " << arrival << "), " << closedStates
              << " of its states over closed cells of the water map";
    if (closedStates > 0) std::cerr << ", over water no shallower than " << c_waterLevel - shallowest;
    std::cerr << "\n";
    std::cerr << failures.str();
    return failures.str().empty();
}

TEST(BoatDriveLevelTest, AnOrderedBotSailsTheShippedBoatAcrossTheFilledLakeOnItsWaterMapAsTheClientSees) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(
                    [](kesk::vd::Setup& setup) {
                        return checkTheOrderedBotSailsTheBoatToThePoint(*setup.getGameServer());
                    },
                    c_skipperScripts, &stageTheFilledLake),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

#endif

}  // namespace
}  // namespace boatdriveleveltest
