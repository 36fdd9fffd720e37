// Both sides' strategic maps on the AI sample level hosted in this process (HostedAISampleLevel.h), with its areas
// and strategies: each map runs whole cycles within the slices the AI's frames give it, and its tables carry the
// level's tickets, control points and areas, which a constant condition on the tickets reads. With the game's fill of
// four bots on team 1 and a client joined on team 2, side 1's map comes to know the client's soldier once he has
// spawned and walked into the middle's radius, which a condition of the administrator's script on the hostile
// infantry reads; a bot killed from the console costs its side a ticket, logged as its death, which its map follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AIPlayerRef.h"
#include "AI/BotManager.h"
#include "AI/IAITimer.h"
#include "AI/SAI.h"
#include "AI/SAIMap.h"
#include "AI/StrategyCondition.h"
#include "AI/StrategyManager.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Io/Net/NetworkableMath.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/IScoreManager.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Game/GameServer/GameServer.h"
#include "Game/PlayerActions/PlayerInput.h"
#include "Game/Players/VDPlayer.h"
#include "VDMainNewRend/Setup.h"
#include "HostedAISampleLevel.h"
#include "ReplicaClasses.h"
#include "support/EventLogFiles.h"
#include "support/GameTestClient.h"
#include "support/SpawnRequests.h"

namespace strategicmapleveltest {
namespace {

using namespace kesk::vd::ai;
using SC = StrategyCondition;

bool checkMaps(kesk::vd::Setup& setup) {
    std::ostringstream failures;
    const auto expect = [&failures](bool holds, const std::string& what) {
        if (!holds) failures << what << "\n";
    };
    AIMain* main = AIMain::getInstance();
    SAI* sais[2] = {main ? main->getSAI(1) : nullptr, main ? main->getSAI(2) : nullptr};
    if (!sais[0] || !sais[1] || !main->isSaiEnabled()) {
        std::cerr << "the level's strategic AIs are not on\n";
        return false;
    }
    // What both sides know of: a jeep of side 1 and an aircraft of side 2, each a unit of its kind.
    kesk::vd::GameServer& game = *setup.getGameServer();
    expect(hostedaisamplelevel::placeFor(game, "jeep", 300, 300, 1), "no jeep");
    expect(hostedaisamplelevel::placeFor(game, "aircraft", 700, 700, 2), "no aircraft");
    kesk::orn2::world::objectManager->updateCullers();

    // The frames' slices, until each map has finished three cycles (a cycle ends with the buffers' swap).
    int32_t cycles[2] = {}, current[2] = {sais[0]->getMap()->getCurrent(), sais[1]->getMap()->getCurrent()};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((cycles[0] < 3 || cycles[1] < 3) && std::chrono::steady_clock::now() < deadline) {
        setup.frame();
        for (int32_t s = 0; s < 2; ++s)
            if (sais[s]->getMap()->getCurrent() != current[s]) {
                current[s] = sais[s]->getMap()->getCurrent();
                ++cycles[s];
            }
    }
    expect(cycles[0] >= 3 && cycles[1] >= 3,
           "map cycles: " + std::to_string(cycles[0]) + " and " + std::to_string(cycles[1]));

    for (int32_t s = 0; s < 2; ++s) {
        const std::string side = "side " + std::to_string(s + 1) + ": ";
        const SAIMap& map = *sais[s]->getMap();
        const float* f = map.getFriendlyStatistics();
        const float* h = map.getHostileStatistics();
        expect(f[SC::CTTicket] == 100.0f && h[SC::CTTicket] == 100.0f,
               side + "tickets " + std::to_string(f[SC::CTTicket]) + " / " + std::to_string(h[SC::CTTicket]));
        const SCConstant hundred("HundredTickets", SC::Crisp, SC::EqualGreater, SC::Friendly, SC::CTTicket, 100.0f,
                                 0.0f);
        const SCConstant more("MoreTickets", SC::Crisp, SC::EqualGreater, SC::Friendly, SC::CTTicket, 101.0f, 0.0f);
        expect(hundred.evaluate(f, h, s + 1) == 1.0f && more.evaluate(f, h, s + 1) == -1.0f,
               side + "the condition on the tickets does not see 100");
        // Each base's control point is its team's, the middle one nobody's.
        expect(f[SC::CTControlPoint] == 1.0f && h[SC::CTControlPoint] == 1.0f, side + "control points");
        expect(f[SC::CTNumberOfFriendlyAreas] == 1.0f && f[SC::CTNumberOfHostileAreas] == 1.0f &&
                   f[SC::CTNumberOfNeutralAreas] == 1.0f && f[SC::CTBase] == 1.0f,
               side + "the areas by status");
        expect(f[SC::CTTime] > 0.0f, side + "no time");
        // One cell for the world: the own unit's weight less the enemy's, ground 2 and air 1.
        const float balance = s == 0 ? 1.0f : -1.0f;
        expect(map.getPresenceBalance().at(0, 0) == balance,
               side + "balance " + std::to_string(map.getPresenceBalance().at(0, 0)));
        expect(map.getStatus().at(0, 0) == StatusMap::Neutral, side + "a cell both sides stand in changed hands");
    }
    if (!failures.str().empty()) std::cerr << failures.str();
    return failures.str().empty();
}

TEST(StrategicMapLevelTest, EachSidesMapRunsWholeCyclesAndItsTablesCarryTheLevelsTickets) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A strategic step every second of the level's time, so that the cycles follow each other.
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck([](kesk::vd::Setup& setup) { return checkMaps(setup); },
                                                  {{}, "aiSettings.setSAIUpdateFrequency 1\n"}),
                ::testing::ExitedWithCode(0), "the sample level answered as it stands");
}

namespace world = kesk::orn2::world;
namespace io = kesk::orn2::io;
using kesk::orn2::Vec3;

constexpr float c_tick = 1.0f / 30.0f;
// The probe the administrator's script defines: side 1 knows at least one soldier of the other side. The hostile
// table's infantry entry is what the map makes of the enemy's soldiers, each adding his unit's battle strengths
// (10 and 2 on this level): a soldier's worth of it is one hostile soldier counted.
constexpr const char* c_probeName = "HostileSoldier";
constexpr float c_soldierStrength = 12.0f;
// Team 2's forward spawn group, on the hill east of the middle.
constexpr uint8_t c_forwardGroup = 5;
// The middle's capture radius, as its conquest script sets it.
constexpr float c_middleRadius = 40.0f;

// Counts the cycles a map completes: a cycle ends with the buffers' swap.
struct Cycles {
    const SAIMap& map;
    int32_t current;
    int done = 0;
    explicit Cycles(const SAIMap& m) : map(m), current(m.getCurrent()) {}
    bool swapped() {
        if (map.getCurrent() == current) return false;
        current = map.getCurrent();
        ++done;
        return true;
    }
};

// The client's soldier walks towards `goal` as a player steers him: forward held, turned by the look's sideways
// axis towards where he must go, read off the state the client holds of him. Null for no state yet.
const world::VDSoldierRecord* steer(vdtest::GameTestClient& client, const Vec3& goal) {
    const world::VDSoldierRecord* seen = replicaclasses::newestOf(client.ghostOf(client.ownSoldierId()));
    if (!seen) return nullptr;
    kesk::orn2::Mat4 m;
    world::quaternionToMatrix(seen->rotation, m);
    const Vec3 facing = m.row(2);
    const float dx = goal.x - seen->position.x, dz = goal.z - seen->position.z;
    // The signed angle on the ground from his facing to the goal, which the look's sideways axis turns him through.
    const float across = facing.z * dx - facing.x * dz;
    const float along = facing.x * dx + facing.z * dz;
    const float off = std::atan2(across, along);
    kesk::vd::PlayerInput input;
    input.setPresent(io::c_PIThrottle, true);
    input.m_values[io::c_PIThrottle] = std::fabs(off) < 1.0f ? 1.0f : 0.3f;
    // The look's sideways axis turns him by its value in degrees a tick: a tenth of the way off each tick.
    input.setPresent(io::c_PIMouseLookX, true);
    input.m_values[io::c_PIMouseLookX] = std::clamp(0.1f * off * 57.3f, -6.0f, 6.0f);
    client.holdInput(input);
    return seen;
}

bool checkTheMapKnowsTheClientAndCountsTheKill(kesk::vd::Setup& setup) {
    std::ostringstream failures;
    const auto expect = [&failures](bool holds, const std::string& what) {
        if (!holds) failures << what << "\n";
        return holds;
    };
    kesk::vd::GameServer& game = *setup.getGameServer();
    AIMain* main = AIMain::getInstance();
    BotManager* bots = main ? main->getBotManager() : nullptr;
    SAI* sai = main ? main->getSAI(1) : nullptr;
    const StrategyCondition* probe = strategyManager ? strategyManager->findCondition(c_probeName) : nullptr;
    world::IObject* middle = nullptr;
    for (const auto& [id, object] : world::objectManager->getAllObjects())
        if (object->m_template && object->m_template->getName() == "middle_point") middle = object;
    if (!bots || !sai || !main->getSAI(2) || !main->isSaiEnabled() || !probe || !middle || !world::scoreManager ||
        !setup.isEventLogOpen()) {
        std::cerr << "the strategic AIs, the bots, the script's probe, the middle or the event log are missing\n";
        return false;
    }
    const SAIMap& map = *sai->getMap();
    const auto probed = [&] { return probe->evaluate(map.getFriendlyStatistics(), map.getHostileStatistics(), 1); };
    const auto hostileAt = [&](const Vec3& at) {
        int32_t column = 0, row = 0;
        return map.worldToCell(column, row, at) ? map.getHostileStrength().at(column, row) : -1.0f;
    };
    const auto playerOf = [](Bot* bot) {
        const AIPlayerRef* ref = bot ? bot->getPlayerRef() : nullptr;
        return ref ? kesk::vd::toVDPlayer(ref->getPlayer()) : nullptr;
    };
    const auto botsAlive = [&] {
        int alive = 0;
        for (uint32_t i = 0; i < bots->getBotCount(); ++i) {
            kesk::vd::VDPlayer* player = playerOf(bots->getBot(i));
            alive += player && player->isAlive() && player->getTeam() == 1;
        }
        return alive;
    };
    // The fill's four bots, all of team 1.
    const auto teamOneOnly = [&] {
        bool only = bots->getBotCount() == 4;
        for (uint32_t i = 0; i < bots->getBotCount(); ++i)
            only = only && playerOf(bots->getBot(i)) && playerOf(bots->getBot(i))->getTeam() == 1;
        return only;
    };

    vdtest::GameTestClient client;
    std::vector<std::unique_ptr<kesk::vd::GameEvent>> heard;
    int ticks = 0;
    const auto played = [] { return std::to_string(int(aiTimer ? aiTimer->getTime() : 0.0f)) + " s"; };
    if (!hostedaisamplelevel::joinWatcher(
            game, client, c_tick, ticks,
            [](vdtest::GameTestClient::JoinRequest& request) {
                request.team = 2;
                request.runTimeClassOf = [](uint32_t id) { return replicaclasses::replicaClassOf(id, false); };
            },
            heard))
        return false;
    // While the client walks each frame waits for the frame clock, as the server's loop does, so that the client's
    // input reaches his soldier at a player's pace; while nothing but the AI's cycles is awaited, ticks as fast as
    // they come.
    bool paced = false;
    client.setPump([&] {
        if (paced) {
            setup.frame();
        } else {
            game.update(1, c_tick);
            world::objectManager->frameUpdateObjects(c_tick);
        }
        ++ticks;
    });

    // Every cycle of side 1's map before the client's soldier is there knows no hostile soldier, while the fill's
    // bots, all on team 1, spawn. The client asks to spawn at team 2's forward point after one that saw a bot alive.
    world::IPlayer* watcher = world::playerManager->findPlayerByName("watcher");
    kesk::vd::VDPlayer* own = watcher ? kesk::vd::toVDPlayer(watcher) : nullptr;
    Cycles cycles(map);
    int before = 0, aliveBots = 0;
    const auto unknown = [&] {
        if (!cycles.swapped()) return false;
        ++before;
        expect(map.getHostileStatistics()[SC::CTInfantery] == 0.0f && probed() == -1.0f &&
                   hostileAt(middle->getPosition()) == 0.0f,
               "side 1 knew a hostile soldier before the client's spawned, at " + played());
        aliveBots = std::max(aliveBots, botsAlive());
        return true;
    };
    client.runUntil([&] { return unknown() && botsAlive() > 0; }, std::chrono::seconds(30));
    vdtest::askToSpawn(client, 2, c_forwardGroup, kesk::vd::KTAssault);
    const bool spawned = client.runUntil(
        [&] {
            if (own && own->isAlive())
                return replicaclasses::newestOf(client.ghostOf(client.ownSoldierId())) != nullptr;
            unknown();
            return false;
        },
        std::chrono::seconds(60));
    if (!expect(spawned && before > 0 && aliveBots > 0 && teamOneOnly(),
                "the client's soldier spawned " + std::to_string(spawned) + " after " + std::to_string(before) +
                    " cycles of side 1's map, with at most " + std::to_string(aliveBots) +
                    " bots of team 1 alive, by " + played())) {
        std::cerr << failures.str();
        return false;
    }
    const Vec3 goal = middle->getPosition();
    Vec3 at = own->getVehicle()->getPosition();
    std::cerr << "the client spawned at " << at.x << "/" << at.z << " at " << played() << "\n";
    expect(std::hypot(at.x - 665.0f, at.z - 500.0f) < 10.0f, "not at the forward spawn point");
    const auto inside = [&] {
        const world::VDSoldierRecord* seen = steer(client, goal);
        if (seen) at = seen->position;
        return own->isAlive() && seen && std::hypot(at.x - goal.x, at.z - goal.z) < c_middleRadius - 5.0f;
    };
    paced = true;
    float diedAt = -1.0f;
    const bool walked = client.runUntil(
        [&] {
            if (!own->isAlive() && diedAt < 0.0f) diedAt = aiTimer->getTime();
            return inside() || diedAt >= 0.0f;
        },
        std::chrono::seconds(120)) && diedAt < 0.0f;
    client.holdInput(kesk::vd::PlayerInput());
    paced = false;
    if (!expect(walked, "the client's soldier is at " + std::to_string(at.x) + "/" + std::to_string(at.z) +
                            (diedAt < 0.0f ? "" : ", dead since " + std::to_string(diedAt) + " s,") + " at " +
                            played() + ", outside the middle's radius")) {
        std::cerr << failures.str();
        return false;
    }
    std::cerr << "in the middle's radius at " << played() << "\n";
    // Side 1's next cycles count him, a hostile unit in the cell he stands in. A cell's unit counts last only
    // through the cycle that adds them up; the hostile strength the same unit adds to its cell stays in the map.
    cycles.done = 0;
    bool known = false;
    client.runUntil(
        [&] {
            if (cycles.swapped())
                known = probed() == 1.0f && own->getVehicle() && hostileAt(own->getVehicle()->getPosition()) > 0.0f;
            return known || cycles.done >= 2 || !own->isAlive();
        },
        std::chrono::seconds(90));
    expect(known, "side 1's map did not count the client's soldier within two cycles (hostile infantry " +
                      std::to_string(map.getHostileStatistics()[SC::CTInfantery]) + ", alive " +
                      std::to_string(own->isAlive()) + ", " + played() + ")");
    expect(map.getHostileStatistics()[SC::CTInfantery] == c_soldierStrength,
           "hostile infantry " + std::to_string(map.getHostileStatistics()[SC::CTInfantery]));

    // Bot 0 killed as the administrator's script kills it: its team loses a ticket, its side's map follows.
    kesk::vd::VDPlayer* dying = playerOf(bots->getBot(0));
    if (!expect(dying && dying->isAlive(), "bot 0 is not alive to be killed")) {
        std::cerr << failures.str();
        return false;
    }
    const int32_t team = dying->getTeam();
    const SAIMap& side = *main->getSAI(team)->getMap();
    const int32_t tickets = world::scoreManager->getTeamScore(team).tickets;
    expect(side.getFriendlyStatistics()[SC::CTTicket] == float(tickets),
           "the map's tickets " + std::to_string(side.getFriendlyStatistics()[SC::CTTicket]) +
               " before the kill, the game's " + std::to_string(tickets));
    std::string answer;
    io::mainConsole.executeString("AI.killBotId 0\n", answer, false, false, false, true, true);
    client.runUntil([&] { return !dying->isAlive(); }, std::chrono::seconds(5));
    expect(!dying->isAlive(), "bot 0 lives on: " + answer);
    expect(world::scoreManager->getTeamScore(team).tickets == tickets - 1,
           "team " + std::to_string(team) + " has " + std::to_string(world::scoreManager->getTeamScore(team).tickets) +
               " tickets after the kill, from " + std::to_string(tickets));
    Cycles after(side);
    const bool followed = client.runUntil(
        [&] { return after.swapped() && side.getFriendlyStatistics()[SC::CTTicket] == float(tickets - 1); },
        std::chrono::seconds(90));
    expect(followed && after.done <= 2, "side " + std::to_string(team) + "'s tickets " +
                                            std::to_string(side.getFriendlyStatistics()[SC::CTTicket]) + " after " +
                                            std::to_string(after.done) + " cycles");
    std::cerr << "bot 0 killed, its map followed at " << played() << "\n";

    client.transport().sendDisconnect(0);
    setup.closeEventLog();
    bool logged = false;
    for (const vdtest::LoggedEvent& event :
         vdtest::eventsOf(vdtest::fileBytes(vdtest::eventLogOf(std::filesystem::current_path()))))
        logged = logged || (event.name == "scoreEvent" && event.param("score_type") == "Death" &&
                            event.param("player_id") == std::to_string(dying->getId()));
    expect(logged, "the log holds no scoreEvent Death of bot 0's player");
    if (!failures.str().empty()) std::cerr << failures.str();
    return failures.str().empty();
}

// The fill's four bots all go to team 1 (team 2's share of the fill is none), so that the client's soldier is the
// one soldier of side 2 that side 1 can know of. The middle stays with nobody, so that no side bleeds tickets and
// only deaths take them. A strategic step every second of the level's time, so that the cycles follow each other.
TEST(StrategicMapLevelTest, SideOnesMapCountsTheClientsSoldierInTheMiddleAndAKilledBotsTicket) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string autoexec = std::string("aiSettings.setMaxNBots 4\naiSettings.setSAIUpdateFrequency 1\n") +
                                 hostedaisamplelevel::c_middleHeldNeutral +
                                 "aiStrategy.createConstantCondition " + c_probeName +
                                 " Crisp EqualGreater Enemy Infantery 12\n";
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(
                    [](kesk::vd::Setup& setup) { return checkTheMapKnowsTheClientAndCountsTheKill(setup); },
                    {"game.serverEventLogging 1\ngame.serverEventLogCompression 0\ngame.serverAlliedTeamRatio 0\n",
                     autoexec}),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace strategicmapleveltest
