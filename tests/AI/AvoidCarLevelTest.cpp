// A bot on foot gets out of a car's way on the AI sample level hosted in this process (HostedAISampleLevel.h). The
// staged copy gives the soldiers the avoid behaviour in place of their vehicle change, which would have the bot
// walk off for the car, with a look-ahead of 6 s, and sets team 2's forward spawn point on the open ground south of
// team 2's base; spawns come a second after they are asked for. A joined client of team 2 gets into the jeep a
// spawner makes between team 2's spawn points and drives it south at about 15 a second; the administrator's bot,
// spawned at the forward point, is ordered ("AI.botMoveTo") across the jeep's line just as the jeep would reach the
// crossing. The client sees the bot's soldier off the jeep's line by more than the jeep's radius as the jeep passes
// him, and the event log has no death of the bot.
// A bot's soldier walks at 4.2 to 6 a second, as his speed factor is drawn when he is given it (his template's 5 is
// only what his side plans by): the order and the drive go by his pace and the jeep's measured one, so that they
// meet whatever the draw. The avoid behaviour looks for cars only within his look-ahead times his own speed, so the
// slower he walks the later he senses a fast car: at 4 s a bot drawn slow sensed the jeep some 3 m from its line
// and stood 1.7 m off it as it passed; at 6 s he senses it half as far again, in time.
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

#include "AI/AIObject.h"
#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIHandleTable.h"
#include "AI/BotMain.h"
#include "AI/Information.h"
#include "AI/IAITimer.h"
#include "AI/InformationPlugIns.h"
#include "AI/VDEnvironment.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Io/Net/NetworkableMath.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "Engine/World/Soldier/SoldierSettings.h"
#include "Engine/World/Soldier/VDSoldier.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameServer/GameServer.h"
#include "Game/PlayerActions/PlayerInput.h"
#include "HostedAISampleLevel.h"
#include "ReplicaClasses.h"
#include "support/BotSoldiers.h"
#include "support/EventLogFiles.h"
#include "support/GameTestClient.h"
#include "support/SpawnRequests.h"
#include "support/StagedLevel.h"
#include "support/VehicleReplicas.h"

namespace avoidcarleveltest {
namespace {

#if defined(VD_OKRPACK) && defined(VD_AI_SAMPLE_LEVEL_STAGE)

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
namespace io = kesk::orn2::io;
namespace world = kesk::orn2::world;
using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;

// The jeep's line: south along x = 815 from between team 2's spawn points.
constexpr float c_lineX = 815.0f;
constexpr float c_carSpeed = 15.0f;
// Where the bot's order crosses the line, and the bot's start and goal either side of it.
constexpr float c_crossingZ = 700.0f;
constexpr float c_botStartX = 835.0f;
constexpr float c_botGoalX = 795.0f;
// How long after his order the bot's walk, counted at his own pace, is under way (he turns to his goal and gets
// going): found by running the case.
constexpr float c_setOff = 0.5f;
// How far from the crossing the driver keeps the pace he has: farther than the bot's look-ahead reaches.
constexpr float c_keptFrom = 40.0f;
// The most the driver's pace strays from 15 to meet the bot's walk.
constexpr float c_paceLeeway = 4.0f;
// The avoid behaviour's id in the staged AI script.
constexpr uint8_t c_avoidId = 6;

bool stageTheAvoidingSoldiers(const vdtest::Installation& install) {
    std::error_code error;
    std::filesystem::copy(VD_AI_SAMPLE_LEVEL_STAGE, install.root() / "stage", std::filesystem::copy_options::recursive,
                          error);
    const std::string ai = "objects/ai/ai.con";
    return !error &&
           vdtest::editStaged(install, ai, "aiSettings.setNBehaviours 6\n", "aiSettings.setNBehaviours 7\n") &&
           vdtest::editStaged(install, ai, "aiSettings.setBehaviour 5 Scout\n",
                              "aiSettings.setBehaviour 5 Scout\naiSettings.setBehaviour 6 Avoid\n") &&
           vdtest::editStaged(install, ai, "aiSettings.setBehaviourModifier Scout 1\n",
                              "aiSettings.setBehaviourModifier Scout 1\naiSettings.setBehaviourModifier Avoid 1\n") &&
           vdtest::editStaged(install, ai,
                              "aiSettings.setVehicleBehaviour Soldier Change BBChange BBPChange 0 0 One Basic\n",
                              "aiSettings.setVehicleBehaviour Soldier Avoid BBAvoid BBPAvoidCollisionInfantery 0 0 "
                              "One Basic\n") &&
           vdtest::editStaged(install, ai, "AITemplatePlugIn.maxSpeed 5\n",
                              "AITemplatePlugIn.maxSpeed 5\nAITemplatePlugIn.avoidCollisionLookAhead 6\n") &&
           // A little above the ground there (near 33), so that the bot lands unhurt.
           vdtest::editStaged(install, "objects/spawns/spawns_ai.con", "665/42/500",
                              std::to_string(int(c_botStartX)) + "/34/" + std::to_string(int(c_crossingZ))) &&
           vdtest::hostStagedLevel(install, "ai_avoid");
}

const hostedlevel::Scripts c_scripts{
    hostedaisamplelevel::c_eventLogging,
    std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
        "game.autoSpawnBots 0\n"
        "AI.saiEnable 0\n"
        "game.spawnWaves 0\n"
        "game.spawnDelay 1\n"
        "game.setKit 2 KTAssault sample_assault\n"
        "Object.create jeep_spawner\n"
        "Object.absolutePosition 815/31/820\n"
        "Object.rotation 180/0/0\n"
        "game.createUnspawnedAIPlayer walker 2\n"
        "Player.spawnGroup 5\n"
        "Player.kit 1\n"
        "AI.addUnspawnedBot walker 2 default Basic\n"};

kesk::vd::PlayerInput pressing(uint32_t id, float value = 1.0f) {
    kesk::vd::PlayerInput input;
    input.setPresent(id, true);
    input.m_values[id] = value;
    return input;
}

using replicaclasses::newestOf;

// The moving body's path as the client saw it: each new state of its replica, by the server's game time.
struct Sample {
    float time;
    Vec3 at;
};
// The last state at or before the time; null for none.
const Sample* stateAt(const std::vector<Sample>& path, float time) {
    const Sample* found = nullptr;
    for (const Sample& s : path)
        if (s.time <= time) found = &s;
    return found;
}

// Where the car passed the bot: the first state of the car beyond him along its way, and how far he stood from the
// car's line through that state and the one before (x and z).
struct Pass {
    bool passed = false;
    float time = 0.0f;
    float apart = 0.0f;
};
Pass passOf(const std::vector<Sample>& car, const std::vector<Sample>& bot) {
    Pass pass;
    for (size_t i = 1; i < car.size(); ++i) {
        const Sample* him = stateAt(bot, car[i].time);
        Vec3 way(car[i].at.x - car[i - 1].at.x, 0.0f, car[i].at.z - car[i - 1].at.z);
        if (!him || kesk::orn2::length(way) < 0.01f) continue;
        way.normalize();
        const Vec3 off(him->at.x - car[i].at.x, 0.0f, him->at.z - car[i].at.z);
        if (kesk::orn2::dot(off, way) > 0.0f) continue;
        pass = {true, car[i].time, std::fabs(off.x * way.z - off.z * way.x)};
        break;
    }
    return pass;
}

// The bounding radius of the first object of the template as the side knows it: the radius the avoid behaviour
// counts. 0 for none.
float radiusOf(const std::string& templateName, int32_t side) {
    for (const auto& [id, object] : world::objectManager->getAllObjects()) {
        AIObject* ai =
            object->m_template && object->m_template->getName() == templateName ? aiObjectOf(object) : nullptr;
        Information* information =
            ai && aiHandleTable ? aiHandleTable->resolve(ai->getInformationHandle(side)) : nullptr;
        if (information && information->getPhysical()) return information->getPhysical()->getBoundingRadius();
    }
    return 0.0f;
}

bool checkTheBotStepsOutOfTheCarsWay(kesk::vd::Setup& setup) {
    std::ostringstream failures;
    // The replicas' nodes outlive the client's objects.
    vdtest::JeepReplicas jeeps;
    vdtest::GameTestClient client;
    Events heard;
    // Each frame waits for the frame clock, as the server's loop does: the client's input then reaches the jeep
    // at a player's pace.
    client.setPump([&setup] { setup.frame(); });
    const auto now = [] { return aiTimer->getTime(); };
    vdtest::GameTestClient::JoinRequest request;
    request.name = "driver";
    request.team = 2;
    jeeps.ask(client, request);
    // The jeep's hull and the soldiers.
    request.runTimeClassOf = &replicaclasses::jeepOrSoldierClassOf;
    if (!hostedaisamplelevel::joinGame(client, request, heard)) return false;
    vdtest::askToSpawn(client, 2, 2, kesk::vd::KTAssault);
    world::IPlayer* walker = world::playerManager->findPlayerByName("walker");
    world::IPlayer* driver = world::playerManager->findPlayerByName("driver");
    const auto spawned = [&] {
        client.takeEvents(heard);
        return walker && kesk::vd::toVDPlayer(walker)->isAlive() && client.ownSoldierId() != 0 &&
               newestOf(client.ghostOf(client.ownSoldierId())) && jeeps.size() > 0 && jeeps.only().hull();
    };
    if (!driver || !client.runUntil(spawned, std::chrono::seconds(60))) {
        std::cerr << "the bot, the client and the jeep were not all there after " << now() << " s\n";
        return false;
    }
    // Settled on the ground first.
    client.runUntil([] { return false; }, std::chrono::milliseconds(1500));
    const vdtest::JeepReplica& jeep = jeeps.only();
    const auto seatedIn = [&] {
        client.takeEvents(heard);
        uint16_t in = 0;
        for (const auto& e : heard)
            if (e->getType() == kesk::vd::GESetVehicle &&
                static_cast<const kesk::vd::SetVehicleEvent&>(*e).m_playerId == driver->getId())
                in = static_cast<const kesk::vd::SetVehicleEvent&>(*e).m_networkId;
        return in;
    };
    // A tap of the use key at the jeep's door beside the spawn point, as a player gives it: held a few frames,
    // then let go until the seat is heard of. Held on until then, it would take him out again.
    bool seated = false;
    for (int tap = 0; tap < 3 && !seated; ++tap) {
        const float pressedAt = now();
        client.holdInput(pressing(io::c_PIUse));
        client.runUntil([&] { return now() - pressedAt >= 0.1f; }, std::chrono::seconds(2));
        client.holdInput(kesk::vd::PlayerInput());
        seated = client.runUntil([&] { return seatedIn() == jeep.rootId; }, std::chrono::seconds(3));
    }
    const vdtest::BotBody body = vdtest::bodyOfBot(heard, "walker");
    if (!seated || body.soldier == 0 || body.vehicle != 0) {
        std::cerr << "the client is not at the wheel (" << seated << ") or the bot not on foot\n";
        return false;
    }
    if (!client.ghostOf(body.soldier))
        client.holdGhostOfClass(body.soldier, world::VDSoldierNetworkableTraits::c_classId, true);
    const float radius = radiusOf("jeep", 2);
    const float bodies = radius + radiusOf("USSoldier", 2);
    BotMain* bot = hostedaisamplelevel::firstBot();
    if (radius <= 0.0f || bodies <= radius || !bot) {
        std::cerr << "no jeep known to team 2, or no bot\n";
        return false;
    }

    // The bot's pace on foot: his soldier's, which a bot draws when he is given it (up to 6 a second, his
    // template's 5 being only what his side plans by), until his walk shows its own.
    const auto* soldier = dynamic_cast<const world::VDSoldier*>(walker->getVehicle());
    if (!soldier) {
        std::cerr << "the bot has no soldier\n";
        return false;
    }
    const float stride = soldier->getSpeedFactor() * world::soldierSettings.forwardSpeed[0][0];

    // The drive: full throttle up to the pace, none above it, steered at a point 20 ahead on the line. The order
    // goes once the jeep, at the pace it has, is as far from the crossing as it drives in the bot's walk there
    // and the while he takes to set off; until the jeep is near, the driver then keeps the pace that brings it to
    // the crossing as the bot's walk, as measured, brings him there.
    std::vector<Sample> car, him;
    float orderedAt = -1.0f;
    float target = c_carSpeed;
    bool avoided = false;
    const auto paceOf = [](const std::vector<Sample>& path, float time, float along(const Vec3&)) {
        const Sample* before = stateAt(path, time - 0.5f);
        return before && !path.empty() && path.back().time - before->time > 0.25f
                   ? (along(before->at) - along(path.back().at)) / (path.back().time - before->time)
                   : 0.0f;
    };
    const auto drive = [&] {
        const world::SimpleObjectRecord* hull = jeep.hull();
        if (!hull) return false;
        const float time = now();
        if (car.empty() || !(car.back().at == hull->position)) car.push_back({time, hull->position});
        if (const world::VDSoldierRecord* s = newestOf(client.ghostOf(body.soldier)))
            if (him.empty() || !(him.back().at == s->position)) him.push_back({time, s->position});
        if (const BAPStatement* plan = bot->getCurrentPlan(); plan && plan->getBehaviourId() == c_avoidId)
            avoided = true;
        const float speed = paceOf(car, time, [](const Vec3& at) { return at.z; });
        kesk::orn2::Mat4 m;
        world::quaternionToMatrix(hull->rotation, m);
        const float lateral = kesk::orn2::dot(Vec3(c_lineX - hull->position.x, 0.0f, -20.0f), m.row(0)) / 20.0f;
        const float toCrossing = hull->position.z - c_crossingZ;
        if (orderedAt >= 0.0f && toCrossing > c_keptFrom && !him.empty()) {
            // When the bot will be at the line: at his measured pace once he walks, at his soldier's until then.
            const float walked = paceOf(him, time, [](const Vec3& at) { return at.x; });
            const float left = him.back().at.x - c_lineX;
            const float there = walked > 0.6f * stride ? time + left / walked
                                                       : std::max(time, orderedAt + c_setOff) + left / stride;
            if (there > time + 0.1f)
                target = std::clamp(toCrossing / (there - time), c_carSpeed - c_paceLeeway, c_carSpeed + c_paceLeeway);
        }
        kesk::vd::PlayerInput input = pressing(io::c_PIThrottle, speed < target ? 1.0f : 0.0f);
        input.setPresent(io::c_PIYaw, true);
        input.m_values[io::c_PIYaw] = std::clamp(2.0f * lateral, -1.0f, 1.0f);
        client.holdInput(input);
        const float walk = std::fabs(c_botStartX - c_lineX) / stride + c_setOff;
        if (orderedAt < 0.0f && toCrossing <= std::max(speed, c_carSpeed) * walk) {
            orderedAt = time;
            std::string answer;
            io::mainConsole.executeString("AI.botMoveTo 2 " + std::to_string(c_botGoalX) + "/0/" +
                                              std::to_string(c_crossingZ) + " 0\n",
                                          answer, false, false, false, true, true);
        }
        return hull->position.z < c_crossingZ - 40.0f;
    };
    if (!client.runUntil(drive, std::chrono::seconds(40))) failures << "the jeep did not drive past the crossing\n";
    client.holdInput(kesk::vd::PlayerInput());
    client.runUntil([] { return false; }, std::chrono::seconds(1));

    const Pass pass = passOf(car, him);
    // The bot's walk as it went three seconds before the jeep came to the crossing, before it came within his
    // look-ahead's reach (some 2 s before): held on, it would have brought him within the two bodies' radii of the
    // jeep's line as the jeep came there. (Stepping aside he may go along the jeep's way, and be passed later.)
    const auto atCrossing = std::find_if(car.begin(), car.end(), [](const Sample& s) { return s.at.z <= c_crossingZ; });
    const float arrival = atCrossing != car.end() ? atCrossing->time : pass.time;
    const Sample* early = stateAt(him, arrival - 3.0f);
    const Sample* earlier = stateAt(him, arrival - 3.5f);
    Vec3 course;
    if (early && earlier && early->time > earlier->time) {
        const float pace = (early->at.x - earlier->at.x) / (early->time - earlier->time);
        course = Vec3(early->at.x + pace * (arrival - early->time), 0.0f, early->at.z);
    }
    if (!pass.passed) {
        failures << "the jeep never passed the bot\n";
    } else {
        if (!early || !earlier || std::fabs(course.x - c_lineX) > bodies)
            failures << "the bot's walk would not have met the jeep at the crossing (held on, at "
                     << course.x << ")\n";
        if (pass.apart <= radius)
            failures << "the bot stood " << pass.apart << " from the jeep's line as it passed, within its radius "
                     << radius << "\n";
    }
    if (!avoided) failures << "the bot's avoid plan never ran\n";
    if (!kesk::vd::toVDPlayer(walker)->isAlive()) failures << "the bot is dead\n";
    client.transport().sendDisconnect(0);
    for (const vdtest::LoggedEvent& event :
         vdtest::eventsOf(vdtest::fileBytes(vdtest::eventLogOf(std::filesystem::current_path()))))
        if (event.name == "scoreEvent" && event.param("score_type") == "Death" &&
            event.param("player_id") == std::to_string(walker->getId()))
            failures << "the event log has the bot's death\n";
    if (client.readFailed()) failures << "the client could not read a packet the server sent it\n";
    const float setOff = early && earlier && early->at.x < earlier->at.x
                             ? early->time - (c_botStartX - early->at.x) * (early->time - earlier->time) /
                                                 (earlier->at.x - early->at.x) - orderedAt
                             : -1.0f;
    std::cerr << "the bot's soldier walks at " << stride << ", set off " << setOff << " s after his order; "
              << "the jeep's last pace " << target << "\n";
    std::cerr << "ordered at " << orderedAt << " s; the jeep passed at " << pass.time << " s, the bot " << pass.apart
              << " from its line (its radius " << radius << "), his walk held on at " << course.x << "\n";
    if (!failures.str().empty()) {
        for (const Sample& s : car) std::cerr << "car " << s.time << " " << s.at.x << "/" << s.at.z << "\n";
        for (const Sample& s : him) std::cerr << "bot " << s.time << " " << s.at.x << "/" << s.at.z << "\n";
    }
    std::cerr << failures.str();
    return failures.str().empty();
}

TEST(AvoidCarLevelTest, ABotOnFootOrderedAcrossADrivenJeepsLineIsOffItAsTheJeepPasses) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(
                    &checkTheBotStepsOutOfTheCarsWay,
                    c_scripts, &stageTheAvoidingSoldiers),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

#endif

}  // namespace
}  // namespace avoidcarleveltest
