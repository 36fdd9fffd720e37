// A bot flies the sample mod's own aircraft on the hosted AI sample level: the test sets the aircraft down at rest on
// its wheels at the strip's south end, where the sample level's spawner makes it, and seats the script's bot in it
// once his soldier has spawned, as a player sits down; the aircraft's one behaviour gives the bot a flying move to a
// point 1,000 m off to the north-east at height 150, which the level's plane entry flies through the aircraft's
// tailplane, ailerons, rudder and throttle. A joined client's replica of the aircraft leaves the ground, holds its
// heading while it climbs out until the bot's air flag is refreshed (more than 50 above the ground), then turns and
// passes within the move's radius of the point; once airborne it never comes lower than the move's minimum height
// above the ground, the bot flies it on the one flight he was given, and the event log holds no destroyed vehicle.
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
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIHandleTable.h"
#include "AI/AIPlayerRef.h"
#include "AI/BotMain.h"
#include "AI/IAISettings.h"
#include "AI/Information.h"
#include "AI/VDEnvironment.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Io/Net/NetworkableMath.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "HostedAISampleLevel.h"
#include "support/BotFakes.h"
#include "support/EventLogFiles.h"
#include "support/GameTestClient.h"
#include "support/VehicleReplicas.h"

namespace aircraftflightleveltest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
namespace io = kesk::orn2::io;

constexpr float c_gameTick = 1.0f / 30.0f;
// The aircraft's vehicle type in the level's AI script and its top speed there.
constexpr int32_t c_aircraftType = 4;
constexpr float c_topSpeed = 60.0f;
// Where the test sets it down, facing north along the strip, and the move: 1,000 m off to the north-east at
// height 150, some 45 degrees right of the nose, reached within 80, never lower than 40 above the ground.
const Vec3 c_strip(205, 0, 265);
const Vec3 c_point(900, 150, 990);
constexpr float c_radius = 80.0f;
constexpr float c_minimumHeight = 40.0f;
// Off the ground once this far above it.
constexpr float c_airborne = 5.0f;
// The flight's longest time in game time (it takes well under a minute at its speed), and in the test's own.
constexpr int c_gameTicks = int(120.0f / c_gameTick);
constexpr std::chrono::seconds c_wallTime(240);

// The move's end: the bot's own record within the radius of the point (remembered once it holds).
bool g_reached = false;
bool atThePoint(uintptr_t, Bot* bot) {
    const Information* own = aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
    g_reached = g_reached || (own && kesk::orn2::distance(own->getPosition(), c_point) <= c_radius);
    return g_reached;
}

// The flight the bot still holds; a fresh one once it is gone before the point was reached (counted), and none
// after, as a move's behaviour gives up its plan at its goal: the server's aircraft reaches the point a moment
// before the client's replica shows it there, and each flight made in between would end at its first step.
int g_flights = 0;
BAPStatement* flyToThePoint(Bot* bot) {
    if (BAPStatement* held = bot->getCurrentPlan(); held && held->getType() == BAPSTMoveTo) return held;
    if (g_reached) return nullptr;
    ++g_flights;
    const uint32_t mask = uint32_t(resourceBit(io::c_PIThrottle) | resourceBit(io::c_PIPitch) |
                                   resourceBit(io::c_PIRoll) | resourceBit(io::c_PIYaw));
    return new BAPAMoveTo3d(bot, c_point, c_topSpeed, c_topSpeed, new BAPConGeneric1arg(0, &atThePoint), mask, 0,
                            c_minimumHeight, -1);
}

// The sample aircraft for the server's template of it; null for any other.
const vdtest::SampleVehicleTemplate* theAircraft(uint32_t templateId) {
    namespace world = kesk::orn2::world;
    const world::IObjectTemplate* made =
        world::objectTemplateManager ? world::objectTemplateManager->getTemplateById(templateId) : nullptr;
    for (const vdtest::SampleVehicleTemplate& vehicle : vdtest::c_sampleVehicleTemplates)
        if (made && made->getName() == "aircraft" && made->getName() == vehicle.name) return &vehicle;
    return nullptr;
}

bool inTheAircraft(kesk::vd::VDPlayer& player) {
    kesk::orn2::world::IObject* vehicle = player.getVehicle();
    const kesk::orn2::world::IObject* root = vehicle ? kesk::orn2::world::getRootObject(vehicle) : nullptr;
    return root && root->m_template && root->m_template->getName() == "aircraft";
}

float aboveTheGround(const Vec3& at) {
    return at.y - std::max(vdEnvironment->getHeight(at.x, at.z), vdEnvironment->getWaterHeight(at.x, at.z));
}

bool checkTheBotFliesTheAircraftToThePoint(kesk::vd::GameServer& game) {
    std::ostringstream failures;
    IAISettingsModifier* settings = aiSettingsModifier;
    if (!settings) {
        std::cerr << "no AI settings\n";
        return false;
    }
    auto* behaviour = new testsupport::FakeBehaviour(0, 0);
    behaviour->urgency = 1.0f;
    behaviour->botPlanMaker = &flyToThePoint;
    settings->setVehicleBehaviour(c_aircraftType, 0, behaviour);

    // The client holds the aircraft as its hull, and none of the other objects the server makes at run time. The
    // replicas' nodes outlive the client's objects.
    vdtest::VehicleReplicas vehicles(&theAircraft);
    vdtest::GameTestClient client;
    int ticks = 0;
    std::vector<std::unique_ptr<kesk::vd::GameEvent>> heard;
    if (!hostedaisamplelevel::joinWatcher(
            game, client, c_gameTick, ticks,
            [&](vdtest::GameTestClient::JoinRequest& request) { vehicles.ask(client, request); }, heard))
        return false;
    const auto held = [&]() -> const kesk::orn2::world::SimpleObjectRecord* {
        return vehicles.hulls().size() == 1 ? vehicles.hulls().front().second.hull() : nullptr;
    };

    // The aircraft at rest on its wheels at the strip's south end, nose north along it, and the bot's soldier spawned.
    if (!hostedaisamplelevel::placeFor(game, "aircraft", c_strip.x, c_strip.z, 1)) {
        std::cerr << "no aircraft with an AI object was made on the strip\n";
        return false;
    }
    kesk::orn2::world::IObject* plane = nullptr;
    for (const auto& [id, object] : kesk::orn2::world::objectManager->getAllObjects())
        if (!object->m_parent && object->m_template && object->m_template->getName() == "aircraft") plane = object;
    BotMain* bot = nullptr;
    kesk::vd::VDPlayer* pilot = nullptr;
    const auto spawned = [&] {
        bot = hostedaisamplelevel::firstBot();
        const AIPlayerRef* ref = bot ? bot->getPlayerRef() : nullptr;
        pilot = ref ? kesk::vd::toVDPlayer(ref->getPlayer()) : nullptr;
        return pilot && ref->isAlive() && kesk::orn2::world::gameSoldierOf(pilot->getVehicle()) && held() &&
               ticks > 90;
    };
    if (!plane || !client.runUntil(spawned, std::chrono::seconds(60))) {
        std::cerr << "after " << ticks << " ticks: the bot " << (pilot ? "spawned" : "did not spawn")
                  << ", the client holds " << vehicles.hulls().size() << " hulls\n";
        return false;
    }
    if (!game.enterVehicle(pilot, plane, false, false) || !inTheAircraft(*pilot)) {
        std::cerr << "the bot did not sit down in the aircraft\n";
        return false;
    }
    // What the client's replica shows of the hull, state by state.
    Vec3 at;
    kesk::orn2::Mat4 axes = kesk::orn2::Mat4::identity();
    const auto see = [&] {
        const kesk::orn2::world::SimpleObjectRecord* seen = held();
        if (!seen) return false;
        at = seen->position;
        kesk::orn2::world::quaternionToMatrix(seen->rotation, axes);
        return true;
    };
    see();
    const Vec3 start = at;
    if (std::hypot(start.x - c_strip.x, start.z - c_strip.z) > 5.0f || aboveTheGround(start) > c_airborne)
        failures << "the aircraft is at " << start.x << "/" << start.y << "/" << start.z << " as it is boarded\n";
    const int startTick = ticks;
    bool airborne = false, refreshed = false, sentSinceRefresh = false, turnedEarly = false;
    float nearest = 1e9f, lowest = 1e9f, heightAtRefresh = 0.0f, leastUp = 1.0f, highest = -1e9f;
    Vec3 lowestAt, lastAt = start, atRefresh;
    std::ostringstream trail;
    client.runUntil(
        [&] {
            if (!inTheAircraft(*pilot) || !see()) return true;
            const float height = aboveTheGround(at);
            highest = std::max(highest, height);
            airborne = airborne || height > c_airborne;
            if (!refreshed && bot->getAirFlag()) {
                refreshed = true;
                heightAtRefresh = aboveTheGround(plane->getPosition());
                atRefresh = at;
            }
            // The replica's states come a few a second: the one it holds as the flag is refreshed is older.
            sentSinceRefresh = sentSinceRefresh || (refreshed && kesk::orn2::distance(at, atRefresh) > 0.0f);
            // Its nose along the strip, north, until the flag is refreshed.
            if (!refreshed && std::fabs(axes.row(2).x) > 0.05f) turnedEarly = true;
            if (airborne) leastUp = std::min(leastUp, axes.row(1).y);
            if (sentSinceRefresh && height < lowest) {
                lowest = height;
                lowestAt = at;
            }
            nearest = std::min(nearest, kesk::orn2::distance(at, c_point));
            // Each second, the replica's state and the inputs the bot writes.
            if ((ticks - startTick) % 30 == 0) {
                const kesk::vd::PlayerInput& in = *bot->getPlayerInput();
                trail << "\n " << (ticks - startTick) / 30 << " s: at " << int(at.x) << "/" << int(at.y) << "/"
                      << int(at.z) << ", " << int(height) << " up, " << int(kesk::orn2::distance(at, lastAt))
                      << " a second, nose " << axes.row(2).y << " right " << axes.row(0).y << " up " << axes.row(1).y
                      << "; throttle " << in.m_values[io::c_PIThrottle] << " pitch " << in.m_values[io::c_PIPitch]
                      << " roll " << in.m_values[io::c_PIRoll] << " yaw " << in.m_values[io::c_PIYaw] << ", flag "
                      << bot->getAirFlag();
                lastAt = at;
            }
            return nearest <= c_radius || ticks - startTick > c_gameTicks;
        },
        c_wallTime);
    const float flown = float(ticks - startTick) * c_gameTick;
    if (!airborne) failures << "it never left the ground\n";
    if (!refreshed) failures << "the bot's air flag was never refreshed\n";
    else if (heightAtRefresh <= 50.0f) failures << "the air flag was refreshed at " << heightAtRefresh << " up\n";
    if (turnedEarly) failures << "it turned off the strip's heading before it had climbed out\n";
    if (nearest > c_radius) failures << "it came no nearer than " << nearest << " to the point\n";
    // Lifting off it is lower; the law holds the minimum once the flag says it flies.
    if (refreshed && lowest < c_minimumHeight)
        failures << "it fell to " << lowest << " above the ground at " << lowestAt.x << "/" << lowestAt.z << "\n";
    if (leastUp < 0.0f) failures << "it went over on its back (its up axis down to " << leastUp << ")\n";
    if (!pilot->isAlive() || !inTheAircraft(*pilot)) failures << "the bot left the aircraft\n";
    // One flight from the strip to the point: none of its steps failed and nothing took it from the bot.
    if (g_flights != 1) failures << "the flight was planned " << g_flights << " times\n";
    if (client.readFailed())
        failures << "the client could not read a packet the server sent it: " << client.readFailure() << "\n";
    client.transport().sendDisconnect(0);
    failures << vdtest::roundWithoutWrecksFaults(
        vdtest::fileBytes(vdtest::eventLogOf(std::filesystem::current_path())));
    std::cerr << "flown from " << start.x << "/" << start.z << " for " << flown << " s of game time, to within "
              << nearest << " of the point; the flag refreshed at " << heightAtRefresh << " up, lowest " << lowest
              << " and highest " << highest << " above the ground once airborne, planned " << g_flights
              << " times, by way of" << trail.str() << "\n";
    std::cerr << failures.str();
    return failures.str().empty();
}

// Event logging on, so that a wreck would be logged; the level's base vehicles off; no fill bots and no strategic AI
// to give the pilot orders of its own; the client's view takes in the flight.
const hostedlevel::Scripts c_pilotScripts{
    hostedaisamplelevel::c_eventLogging,
    std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
        "game.autoSpawnBots 0\n"
        "AI.saiEnable 0\n"
        "game.viewDistance 1500\n"
        "game.createUnspawnedAIPlayer pilot 1\n"
        "Player.spawnGroup 1\n"
        "Player.kit 1\n"
        "AI.addUnspawnedBot pilot 1 default Basic\n"};

TEST(AircraftFlightLevelTest, ASeatedBotFliesTheShippedAircraftOffTheStripToAFarPointAsTheClientSees) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(
                    [](kesk::vd::Setup& setup) {
                        return checkTheBotFliesTheAircraftToThePoint(*setup.getGameServer());
                    },
                    c_pilotScripts),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace aircraftflightleveltest
