// A bot's path across the AI sample level, on the path maps the level's script loaded from its archive, leads a
// soldier from one spawn area to the other. Nothing in the server steers a bot along its path yet: the move
// statements of the bot's plans (issue #140) will, and then this test drives the bot through its plan and a real
// soldier on the hosted level. Until then the test itself asks for the path, runs the bot's path search and
// progress each tick, and steers a kinematic soldier (it turns by a yaw input and moves along its heading by a
// throttle) towards the point the bot's path following gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AIPlayerRef.h"
#include "AI/AITemplate.h"
#include "AI/AITemplateManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotMain.h"
#include "AI/BotMainPath.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "HostedAISampleLevel.h"
#include "support/KinematicSoldier.h"

namespace botpathleveltest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

constexpr float c_tick = 0.1f;
constexpr int c_maxTicks = 3000;
constexpr float c_topSpeed = 5.0f;
constexpr float c_turnRate = 6.0f;
constexpr uint32_t c_side = 1;

// From one team's spawn area to the other's: the path is asked for once, and the test steers the soldier along it
// until it has arrived.
bool checkABotsPathLeadsBetweenTheSpawnAreas(kesk::vd::GameServer& server) {
    std::ostringstream failures;
    aiTemplateManager->create("walkerAI");
    AITemplate& kind = *aiTemplateManager->findTemplate("walkerAI");
    kind.addPlugIn(std::make_shared<AITemplatePhysical>());
    auto mobile = std::make_shared<AITemplateMobile>();
    mobile->m_vehicleNumber = 0;
    mobile->m_maxSpeed = c_topSpeed;
    kind.addPlugIn(mobile);
    kind.m_types = int32_t(1u << ITSoldier);

    const Vec3 start(200, 0, 200), goal(820, 0, 820);
    testsupport::KinematicSoldier soldier(start, c_topSpeed, c_turnRate);
    AIMain::getInstance()->attachAIData(&soldier, "walkerAI");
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
        if (!bot.requestPath(goal, 1, 2.0f))
            failures << "the request was refused (handle " << bot.getAIHandle() << ", vehicle "
                     << (player->getVehicle() == &soldier) << ", AI object " << (aiObjectOf(&soldier) != nullptr)
                     << ", info " << aiObjectOf(&soldier)->getInformationHandle(int32_t(c_side)) << ")\n";
        kesk::vd::PlayerInput& input = *bot.getPlayerInput();
        input.setPresent(kesk::orn2::io::c_PIYaw, true);
        input.setPresent(kesk::orn2::io::c_PIThrottle, true);
        int tick = 0;
        bool arrived = false;
        size_t searches = 0;
        for (; tick < c_maxTicks && failures.str().empty() && !arrived; ++tick) {
            // A share of the tick for the bot's path search, then the test's own steering.
            double budget = 0.002;
            bool started = false, retry = false;
            if (!bot.updatePathfinding(&budget, &started, &retry)) failures << "the path search failed\n";
            searches += started;
            bot.updatePathProgress();
            MapPos cell;
            bool atEnd = false;
            if (!bot.getNextPathPoint(&atEnd, &cell)) {
                if (bot.getCurrentPath().m_state == BotMain::Path::Idle) failures << "the path failed\n";
                continue;
            }
            const Vec3& at = soldier.getPosition();
            const float dx = float(cell.x) - at.x, dz = float(cell.z) - at.z;
            arrived = atEnd && std::hypot(goal.x - at.x, goal.z - at.z) < 3.0f;
            float turn = std::atan2(dx, dz) - soldier.heading();
            while (turn > float(M_PI)) turn -= 2.0f * float(M_PI);
            while (turn < -float(M_PI)) turn += 2.0f * float(M_PI);
            input.m_values[kesk::orn2::io::c_PIYaw] = turn / (c_turnRate * c_tick);
            input.m_values[kesk::orn2::io::c_PIThrottle] = std::abs(turn) < 1.0f ? 1.0f : 0.2f;
            soldier.step(input, c_tick);
        }
        const Vec3& end = soldier.getPosition();
        // No faster than the straight line at top speed: it was steered there along the path.
        const float straight = std::hypot(goal.x - start.x, goal.z - start.z) - 3.0f;
        if (arrived && float(tick) * c_tick * c_topSpeed < straight) failures << "arrived too soon\n";
        if (!arrived)
            failures << "not arrived after " << tick << " ticks: at " << end.x << "," << end.z << ", path state "
                     << bot.getCurrentPath().m_state << "\n";
        std::cerr << "arrived after " << tick << " ticks (" << tick * c_tick << " s), " << searches
                  << " slices that left a search running\n";
    }
    // The bot's end took its player out of the game.
    std::cerr << failures.str();
    return failures.str().empty();
}

TEST(BotPathLevelTest, ABotsPathOnTheShippedMapsLeadsASteeredSoldierBetweenTheSpawnAreas) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkABotsPathLeadsBetweenTheSpawnAreas), ::testing::ExitedWithCode(0),
                hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace botpathleveltest
