// The bots' level of detail on the AI sample level hosted in this process (HostedAISampleLevel.h), with a test
// client that joined and spawned a soldier: the administrator's script makes the level-of-detail manager (basic
// distance 100, factor 2) and three bots; bots set down 50, 150 and 250 from the client's soldier are graded full,
// medium and light by the AI's frame, and a bot the client walks its soldier up to is full by the first AI frame
// after the soldier came within 100 of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "AI/AIPlayerRef.h"
#include "AI/Bot.h"
#include "AI/IAITimer.h"
#include "AI/IBotManager.h"
#include "AI/VDEnvironment.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "HostedAISampleLevel.h"
#include "VDMainNewRend/Setup.h"
#include "support/GameTestClient.h"
#include "support/SpawnRequests.h"

namespace botlodleveltest {
namespace {

using namespace std::chrono_literals;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
namespace world = kesk::orn2::world;

constexpr float c_basic = 100.0f;
const char* const c_bots[] = {"near", "middle", "far"};

// Team 1's bots, spawned at its group 1 as the client will be, no bots of the game's fill, and spawns a second
// after they are asked for.
const char* const c_autoexec =
    "aiSettings.createLODManager 100 2\n"
    "game.autoSpawnBots 0\n"
    "game.spawnWaves 0\ngame.spawnDelay 1\n"
    "game.createUnspawnedAIPlayer near 1\nPlayer.spawnGroup 1\nAI.addUnspawnedBot near 1 default Basic\n"
    "game.createUnspawnedAIPlayer middle 1\nPlayer.spawnGroup 1\nAI.addUnspawnedBot middle 1 default Basic\n"
    "game.createUnspawnedAIPlayer far 1\nPlayer.spawnGroup 1\nAI.addUnspawnedBot far 1 default Basic\n";

Bot* botNamed(const std::string& name) {
    for (uint32_t i = 0; botManager && i < botManager->getBotCount(); ++i) {
        Bot* bot = botManager->getBot(i);
        const AIPlayerRef* ref = bot ? bot->getPlayerRef() : nullptr;
        if (ref && ref->getPlayer() && ref->getPlayer()->getName() == name) return bot;
    }
    return nullptr;
}

world::IObject* bodyOf(Bot* bot) {
    const AIPlayerRef* ref = bot ? bot->getPlayerRef() : nullptr;
    return ref && ref->getPlayer() ? ref->getPlayer()->getVehicle() : nullptr;
}

// The client's soldier: what its player controls, once that is the level's soldier rather than its camera.
world::IObject* humanSoldier() {
    for (world::IPlayer* player : world::listPlayers()) {
        world::IObject* vehicle = player && !player->isAi() ? player->getVehicle() : nullptr;
        if (vehicle && vehicle->m_template && vehicle->m_template->getName() == "USSoldier") return vehicle;
    }
    return nullptr;
}

float distanceOf(world::IObject& a, world::IObject& b) { return kesk::orn2::distance(a.getPosition(), b.getPosition()); }

// Sets the body down on the ground at (x, z), at the height above the ground that the reference stands at.
void setDown(world::IObject& body, float x, float z, world::IObject& reference) {
    const Vec3 at = reference.getPosition();
    const float above = at.y - vdEnvironment->getHeight(at.x, at.z);
    kesk::orn2::Mat4 m = body.getTransform();
    m.setRow(3, Vec3(x, vdEnvironment->getHeight(x, z) + above, z));
    body.setTransform(m);
}

kesk::vd::PlayerInput throttle() {
    kesk::vd::PlayerInput input;
    input.setPresent(kesk::orn2::io::c_PIThrottle, true);
    input.m_values[kesk::orn2::io::c_PIThrottle] = 1.0f;
    return input;
}

const char* levelName(BotLodLevel level) {
    static const char* const names[] = {"full", "medium", "light", "none"};
    return level <= BLLNone ? names[level] : "?";
}

bool checkLevels(kesk::vd::Setup& setup) {
    std::ostringstream failures;
    vdtest::GameTestClient client;
    client.setPump([&setup] { setup.frame(); });
    std::vector<std::unique_ptr<kesk::vd::GameEvent>> heard;
    vdtest::GameTestClient::JoinRequest request;
    request.name = "Walker";
    request.team = 1;
    if (!hostedaisamplelevel::joinGame(client, request, heard)) return false;
    vdtest::askToSpawn(client, 1, 1);
    const int32_t id = client.transport().connectionId();

    // Each bot steps off the spawn point as soon as it has spawned, so the next one and the client find it free.
    std::vector<bool> stepped(3, false);
    const bool spawned = client.runUntil(
        [&] {
            client.takeEvents(heard);
            for (size_t i = 0; i < 3; ++i) {
                world::IObject* body = bodyOf(botNamed(c_bots[i]));
                if (body && !stepped[i]) {
                    const Vec3 at = body->getPosition();
                    setDown(*body, at.x - 20.0f * float(i + 1), at.z - 20.0f, *body);
                    stepped[i] = true;
                }
            }
            return vdtest::scoresOf(heard, vdtest::c_scoreSpawned, id) == 1 && humanSoldier() && stepped[0] &&
                   stepped[1] && stepped[2];
        },
        60s);
    if (!spawned || !aiTimer) {
        std::cerr << "not every soldier spawned: the client's " << (humanSoldier() ? "did" : "did not") << ", bots "
                  << stepped[0] << stepped[1] << stepped[2] << "\n";
        return false;
    }
    world::IObject& soldier = *humanSoldier();

    // Frames until the AI has run twice: the first may have started before the bodies were set down.
    const auto aiFrames = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            const float before = aiTimer->getTime();
            if (!client.runUntil([&] { return aiTimer->getTime() != before; }, 10s)) return false;
        }
        return true;
    };
    const Vec3 from = soldier.getPosition();
    const float along[3] = {50.0f, 150.0f, 250.0f};
    for (size_t i = 0; i < 3; ++i) setDown(*bodyOf(botNamed(c_bots[i])), from.x + along[i], from.z, soldier);
    if (!aiFrames(2)) failures << "the AI ran no frame\n";
    const BotLodLevel expected[3] = {BLLFull, BLLMedium, BLLLight};
    for (size_t i = 0; i < 3; ++i) {
        Bot* bot = botNamed(c_bots[i]);
        const float distance = distanceOf(*bodyOf(bot), soldier);
        if (bot->getLodLevel() != expected[i])
            failures << c_bots[i] << " at " << distance << " is " << levelName(bot->getLodLevel()) << ", not "
                     << levelName(expected[i]) << "\n";
    }

    // The client walks; once its soldier's way is known the far bot is set down on it, a few steps beyond the
    // basic distance ahead.
    Bot* farBot = botNamed("far");
    world::IObject& farBody = *bodyOf(farBot);
    const Vec3 start = soldier.getPosition();
    const auto moved = [&] {
        const Vec3 at = soldier.getPosition();
        return std::hypot(at.x - start.x, at.z - start.z);
    };
    client.holdInput(throttle());
    if (!client.runUntil([&] { return moved() > 1.0f; }, 20s)) {
        std::cerr << failures.str() << "the client's soldier does not walk\n";
        return false;
    }
    const Vec3 here = soldier.getPosition();
    const float way = moved();
    const Vec3 ahead((here.x - start.x) / way, 0.0f, (here.z - start.z) / way);
    setDown(farBody, here.x + ahead.x * (c_basic + 6.0f), here.z + ahead.z * (c_basic + 6.0f), soldier);
    if (!aiFrames(2)) failures << "the AI ran no frame\n";
    const float medium = distanceOf(farBody, soldier);
    if (medium <= c_basic || farBot->getLodLevel() != BLLMedium)
        failures << "the far bot, set down " << medium << " ahead, is " << levelName(farBot->getLodLevel())
                 << ", not medium\n";
    // The distance the soldier stood at when last looked at; once it was within the basic distance, the next AI
    // frame graded the bot by a position at least that near.
    float lastDistance = distanceOf(farBody, soldier);
    float lastTime = aiTimer->getTime();
    float closest = lastDistance;
    BotLodLevel graded = BLLNone;
    const bool walked = client.runUntil(
        [&] {
            const float now = aiTimer->getTime();
            const bool ran = now != lastTime;
            lastTime = now;
            if (ran && lastDistance <= c_basic) {
                graded = farBot->getLodLevel();
                return true;
            }
            lastDistance = distanceOf(farBody, soldier);
            closest = std::min(closest, lastDistance);
            return false;
        },
        30s);
    client.holdInput(kesk::vd::PlayerInput());
    if (!walked)
        failures << "the soldier did not come within " << c_basic << " of the far bot: closest " << closest << "\n";
    else if (graded != BLLFull)
        failures << "the far bot, the soldier " << lastDistance << " from it, is " << levelName(graded)
                 << " after an AI frame\n";

    std::cerr << failures.str();
    return failures.str().empty();
}

TEST(BotLodLevelTest, BotsAreGradedByTheirDistanceFromTheClientsSoldierAndAWalkUpMakesOneFull) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkLevels, {"game.serverGameStartDelay 0\n", c_autoexec}),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace botlodleveltest
