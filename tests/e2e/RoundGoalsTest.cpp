// The round goals end to end on levels packed for the purpose: a control point held by team 1 bleeds team 2 to
// the end of a conquest round, which the clients and the event log give to team 1; a client spawned inside a
// neutral point takes it, with the point's object spawner, and a map restart puts every point back; an
// objective-mode level whose script names the defender starts that team on a hundred tickets, its timer root
// objective wins that team the round once it runs out (its progress reaching a client in 5-bit steps when it is
// replicated), and a map restart starts that timer afresh.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Engine/Io/File/System.h"
#include "Engine/World/Networkable/ObjectiveNetworkable.h"
#include "Engine/World/ScoreManager.h"
#include "Engine/World/VDSpawnPointManager.h"
#include "Game/Players/VDPlayer.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/ReplicaControlPoint.h"
#include "support/SampleLevelStates.h"
#include "support/ServerProcess.h"
#include "support/SpawnRequests.h"

namespace roundgoalstest {
namespace {

#ifdef VD_OKRPACK

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
using kesk::orn2::world::ScoreManager;

const std::string c_maps = "mods/vd2740/settings/maplist.con";
// The game status the clients hear as the round ends.
constexpr uint8_t c_roundOver = 2;
// The sample level's ground, with team 1's spawn points in its middle, on the ground there (near 34), and team 2's
// at its base.
const std::string c_spawnsInTheMiddle =
    "Object.create terrain_carrier\n"
    "Object.create spawnpoint_team1\nObject.absolutePosition 500/36/500\n"
    "Object.create spawnpoint_team1\nObject.absolutePosition 502/36/500\n"
    "Object.create spawnpoint_team2\nObject.absolutePosition 820/31/820\n";

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class RoundGoalsTest : public vdtest::HostedServerTest {
protected:
    // Packs the staged files as the level "goals", with what every level has: the spectator camera and a spawn
    // point for each team's group, placed before the objects named; and makes it the one map, in the mode.
    void packLevel(const std::string& mode, const std::string& placed) {
        install.write("stage/objects/spawns/spawns.con",
                      "ObjectTemplate.create SpawnPoint spawn_team1\nObjectTemplate.setGroup 1\n"
                      "ObjectTemplate.create SpawnPoint spawn_team2\nObjectTemplate.setGroup 2\n");
        install.write("stage/staticobjects.con",
                      "Object.create spawn_team1\nObject.absolutePosition 200/20/200\n"
                      "Object.create spawn_team2\nObject.absolutePosition 800/20/800\n" +
                          placed);
        install.write("stage/objects/cameras/cameras.con",
                      "NetworkableInfo.createNewInfo FreeCameraInfo\n"
                      "ObjectTemplate.create FreeCamera MultiPlayerFreeCamera\n"
                      "ObjectTemplate.networkableInfo FreeCameraInfo\n");
        const std::string pack = std::string(VD_OKRPACK) + " -z '" +
                                 (install.root() / "mods/vd2740/archives").string() + "' vd2740/levels/goals.okr '" +
                                 (install.root() / "stage").string() + "' > /dev/null";
        ASSERT_EQ(std::system(pack.c_str()), 0) << pack;
        install.write(c_maps, "game.addLevel goals " + mode + " vd2740\ngame.setCurrentLevel goals " + mode +
                                  " vd2740\n");
    }
    // Joins a client and answers the score manager it was told of, as its ghost.
    ScoreManager* joinForScores(vdtest::GameTestClient& client) {
        if (!client.open(gamePort) || client.connect({}) != vdtest::NetTestClient::ConnectOutcome::Accepted)
            return nullptr;
        Events received;
        if (!client.join({}, received)) return nullptr;
        uint16_t scoresId = 0;
        for (const auto& e : received)
            if (e->getType() == kesk::vd::GEDatabaseComplete)
                scoresId = static_cast<const kesk::vd::DataBaseCompleteEvent&>(*e).m_scoreManagerId;
        return scoresId ? dynamic_cast<ScoreManager*>(client.ghostOf(scoresId)) : nullptr;
    }
    // Packs the sample level as the level "goals" with other placed objects, and makes it the one map; `points`
    // follows the sample's control point templates.
    void packSampleWith(const std::string& placed, const std::string& points = std::string()) {
        fs::copy(VD_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive);
        const std::string pointTemplates = "stage/objects/controlpoints/controlpoints.con";
        install.write(pointTemplates, install.read(pointTemplates) + points);
        install.write("stage/staticobjects.con", placed);
        const std::string pack = std::string(VD_OKRPACK) + " -z '" +
                                 (install.root() / "mods/vd2740/archives").string() + "' vd2740/levels/goals.okr '" +
                                 (install.root() / "stage").string() + "' > /dev/null";
        ASSERT_EQ(std::system(pack.c_str()), 0) << pack;
        install.write(c_maps, "game.addLevel goals GPM_CQ vd2740\ngame.setCurrentLevel goals GPM_CQ vd2740\n");
    }
    // Starts the server for one round, logged, that begins at once; its end ends the process.
    void startForOneRound() {
        install.write(c_settings, install.read(c_settings) +
                                      "game.serverEventLogging 1\ngame.serverGameStartDelay 0\n"
                                      "game.serverNumberOfRounds 1\n");
        install.write(c_autoexec, "game.exitAtRestart 1\n");
        ASSERT_TRUE(server.start(install.root(), {}));
        ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
        ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    }
    // Starts the server with a round that begins at once, the start-up script's lines run before it.
    void startPlaying(const std::string& startUp = std::string()) {
        install.write(c_settings, install.read(c_settings) + "game.serverGameStartDelay 0\n");
        install.write(c_autoexec, startUp);
        ASSERT_TRUE(server.start(install.root(), {}));
        ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
        ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    }
    // The same, where a player spawns a second after asking.
    void startForSpawning() {
        startPlaying("game.spawnWaves 0\ngame.spawnDelay 1\n");
        kesk::orn2::io::initSystemTimer();
    }
    // An objective-mode level whose defenders, team 2, hold out: their root objective is a timer of 8 s that the
    // level's one object spawner makes as each round begins. Both teams are given 30 tickets. `timerLines` follow
    // the timer's template.
    void packHoldOutLevel(const std::string& timerLines = std::string()) {
        install.write("stage/init.con", "rem A level of one timer objective.\n");
        install.write("stage/gametypes/objectivemode.con", "rem Team 1 attacks, team 2 holds out.\n");
        install.write("stage/objects/objectives/objectives.con",
                      "ObjectTemplate.create TimerObjectiveTemplate hold_out\nObjectTemplate.team 2\n"
                      "ObjectTemplate.timeLimit 8\n" + timerLines +
                      "ObjectTemplate.create ObjectSpawner hold_out_spawner\n"
                      "ObjectTemplate.setObjectTemplate 0 hold_out\nObjectTemplate.nrOfObjectToSpawn 1\n");
        install.write("stage/objectivemode.con",
                      "game.setNumberOfTickets 1 30\ngame.setNumberOfTickets 2 30\n"
                      "objectiveManager.registerObjectSpawner defence\n"
                      "objectiveManager.setRootObjectSpawner 2 defence\nobjectiveManager.setDefender 2\n");
        packLevel("GPM_OBJECTIVEMODE",
                  "Object.create hold_out_spawner\nObject.absolutePosition 600/20/600\nObject.name defence\n");
    }
    // Whether the client sees the team's tickets part of the way down: fewer than `from`, not yet none.
    static bool runsDownFrom(vdtest::GameTestClient& client, ScoreManager& scores, int32_t team, int32_t from) {
        return client.runUntil(
            [&] { return scores.getTeamScore(team).tickets < from && scores.getTeamScore(team).tickets > 0; }, 20s);
    }
    // Takes what the client heard since into `heard`; whether an event the test picks is among it.
    template <typename Pick>
    static bool heardOne(vdtest::GameTestClient& client, Events& heard, Pick pick) {
        client.takeEvents(heard);
        for (const auto& e : heard)
            if (pick(*e)) return true;
        return false;
    }
    static bool heardRoundOver(vdtest::GameTestClient& client, Events& heard) {
        return heardOne(client, heard, [](const kesk::vd::GameEvent& e) {
            return e.getType() == kesk::vd::GEGameStatus &&
                   static_cast<const kesk::vd::GameStatusEvent&>(e).m_status == c_roundOver;
        });
    }
    static bool heardMapReset(vdtest::GameTestClient& client, Events& heard) {
        return heardOne(client, heard,
                        [](const kesk::vd::GameEvent& e) { return e.getType() == kesk::vd::GEResetMap; });
    }
    std::string eventLog() const {
        const fs::path folder = install.root() / "mods/vd2740/logs";
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().filename().string().rfind("ev_", 0) == 0) return contents(entry.path());
        return std::string();
    }
};

// Nobody plays; the one point, team 1's from the start, is worth 200 to it, so team 2's tickets run out at two a
// second while team 1 keeps its own. The round's statistics name team 1 the winner, and the last round's map change
// ends the process.
TEST_F(RoundGoalsTest, AHeldPointBleedsTheOtherTeamOutOfTheRound) {
    install.write("stage/init.con", "rem A level of one control point.\n");
    install.write("stage/gametypes/conquest.con", "rem Conquest over the one point.\n");
    install.write("stage/conquest.con",
                  "game.setNumberOfTickets 1 20\ngame.setNumberOfTickets 2 20\n"
                  "game.setTicketLostPerMin 1 120\ngame.setTicketLostPerMin 2 120\n");
    install.write("stage/objects/controlpoints/point.con",
                  "ObjectTemplate.create ControlPoint held_point\nObjectTemplate.team 1\n"
                  "ObjectTemplate.areaValueTeam1 200\n");
    packLevel("GPM_CQ", "Object.create held_point\nObject.absolutePosition 500/20/500\n");
    startForOneRound();
    if (HasFatalFailure()) return;
    vdtest::GameTestClient client;
    ScoreManager* scores = joinForScores(client);
    ASSERT_NE(scores, nullptr) << server.err();
    ASSERT_TRUE(client.runUntil([&] { return scores->getTeamScore(1).tickets > 0; }, 20s))
        << "the round gives the teams their tickets\n" << server.err();
    const int32_t team1 = scores->getTeamScore(1).tickets;
    EXPECT_TRUE(client.runUntil([&] { return scores->getTeamScore(2).tickets < team1 - 2; }, 20s))
        << "team 2 still has " << scores->getTeamScore(2).tickets << "\n" << server.err();
    EXPECT_EQ(scores->getTeamScore(1).tickets, team1);
    // The end as the client sees it: the round-over status, and team 1 the winner in the score manager.
    Events heard;
    EXPECT_TRUE(client.runUntil([&] { return heardRoundOver(client, heard); }, 30s)) << server.err();
    EXPECT_TRUE(client.runUntil([&] { return scores->getWinner() == 1; }, 5s))
        << "the winner is " << int(scores->getWinner());
    EXPECT_LE(scores->getTeamScore(2).tickets, 0);
    EXPECT_EQ(scores->getTeamScore(1).tickets, team1);
    EXPECT_FALSE(client.readFailed()) << server.err();

    ASSERT_TRUE(server.waitExit(60s)) << "the last round did not end the process\n" << server.err();
    EXPECT_EQ(server.exitCode(), 0) << server.err();
    const std::string log = eventLog();
    EXPECT_NE(log.find("<vd:winningteam>1</vd:winningteam>"), std::string::npos) << log;
}

// Team 1's spawn points stand inside the sample's neutral point, which hands over group 3, on the ground (near 34
// there). A client spawned there is the only player inside: after 5 s of play the point is team 1's, which the
// client sees as group 3's team in the spawn point manager's ghost, and its player has the score manager's attack
// points (5) for it.
TEST_F(RoundGoalsTest, AClientSpawnedInsideANeutralPointTakesIt) {
    packSampleWith(c_spawnsInTheMiddle + "Object.create middle_point\nObject.absolutePosition 500/34/500\n");
    if (HasFatalFailure()) return;
    startForSpawning();
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;
    vdtest::GameTestClient client;
    ASSERT_TRUE(client.open(gamePort));
    ASSERT_EQ(client.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.err();
    Events heard;
    ASSERT_TRUE(client.join({}, heard)) << server.err();
    const int32_t id = client.transport().connectionId();
    uint16_t spawnsId = 0, playerId = 0;
    for (const auto& e : heard) {
        if (e->getType() == kesk::vd::GEDatabaseComplete)
            spawnsId = static_cast<const kesk::vd::DataBaseCompleteEvent&>(*e).m_spawnPointManagerId;
        if (e->getType() == kesk::vd::GECreatePlayer &&
            static_cast<const kesk::vd::CreatePlayerEvent&>(*e).m_playerId == id)
            playerId = static_cast<const kesk::vd::CreatePlayerEvent&>(*e).m_playerNetworkId;
    }
    auto* spawns = dynamic_cast<kesk::vd::VDSpawnPointManager*>(client.ghostOf(spawnsId));
    ASSERT_NE(spawns, nullptr);
    ASSERT_NE(playerId, 0);
    auto player = kesk::orn2::RefPtr<kesk::vd::VDPlayer>::adopt(new kesk::vd::VDPlayer());
    ASSERT_TRUE(player->init(nullptr));
    ASSERT_TRUE(client.holdGhost(playerId, player.get()));
    // Group 3 is the third of the client's groups; no owner goes as 15.
    const auto groupThreeTeam = [&]() -> uint32_t {
        const kesk::vd::VDSpawnPointManager::Snapshot* groups =
            spawns->getRingCount() > 0 ? spawns->getSnapshot(spawns->getNewestIndex()) : nullptr;
        return groups ? (*groups)[2].team : 0;
    };
    ASSERT_TRUE(client.runUntil([&] { return groupThreeTeam() == 15; }, 10s)) << "neutral at first";

    vdtest::askToSpawn(client, 1, 1);
    ASSERT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreSpawned, id, 1)) << server.err();
    // Round ticks of the server's packets, 30 a second.
    const uint32_t spawnedAt = client.ghosts().getPacketTick();
    ASSERT_TRUE(client.runUntil([&] { return groupThreeTeam() == 1; }, 20s))
        << "group 3 still of team " << groupThreeTeam() << "\n" << server.err();
    EXPECT_GE(client.ghosts().getPacketTick() - spawnedAt, 135u)
        << "taken over the point's five seconds, not at once";
    EXPECT_TRUE(client.runUntil([&] { return player->getNewestRecord().score == 5; }, 10s))
        << "the score is " << player->getNewestRecord().score;
    EXPECT_EQ(player->getNewestRecord().attacks, 1);
    EXPECT_FALSE(client.readFailed()) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

// The level's objective-mode script makes team 2 the defender: it starts on a hundred tickets, team 1 on its own
// count. On the sample conquest level no objective manager exists, so its commands are unknown there.
TEST_F(RoundGoalsTest, TheDefenderOfAnObjectiveLevelStartsOnAHundred) {
    install.write("stage/init.con", "rem A level of objectives.\n");
    install.write("stage/gametypes/objectivemode.con", "rem Team 1 attacks, team 2 defends.\n");
    install.write("stage/objectivemode.con",
                  "game.setNumberOfTickets 1 30\ngame.setNumberOfTickets 2 30\nobjectiveManager.setDefender 2\n");
    packLevel("GPM_OBJECTIVEMODE", "");
    install.write(c_settings, install.read(c_settings) + "game.serverGameStartDelay 0\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    vdtest::GameTestClient client;
    ScoreManager* scores = joinForScores(client);
    ASSERT_NE(scores, nullptr) << server.err();
    EXPECT_TRUE(client.runUntil([&] { return scores->getTeamScore(2).tickets == 100; }, 20s))
        << "team 2 has " << scores->getTeamScore(2).tickets << "\n" << server.err();
    EXPECT_GT(scores->getTeamScore(1).tickets, 0);
    EXPECT_NE(scores->getTeamScore(1).tickets, 100);
    // The manager exists, so its command is known; the remote console is not let run it.
    EXPECT_EQ(ask("objectiveManager.defenderLoseTicketsOnDeath"), "Unauthorised method!") << server.err();
    EXPECT_FALSE(client.readFailed()) << server.err();
}

// Team 2 defends and holds out: its root objective is a timer of 8 s that the level's one object spawner makes as
// the round begins. Team 1's tickets run down by the timer's share of its time while team 2 keeps its hundred; once
// the time has run out the round is team 2's by objective (victory type 3), which a joined client reads from the
// score manager and hears as the round's end, and which the event log's round statistics give.
TEST_F(RoundGoalsTest, ADefenderWhoseTimerRunsOutWinsTheRound) {
    packHoldOutLevel();
    if (HasFatalFailure()) return;
    startForOneRound();
    if (HasFatalFailure()) return;
    vdtest::GameTestClient client;
    ScoreManager* scores = joinForScores(client);
    ASSERT_NE(scores, nullptr) << server.err();
    Events heard;
    const auto roundOverHeard = [&] { return heardRoundOver(client, heard); };
    ASSERT_TRUE(client.runUntil([&] { return scores->getTeamScore(2).tickets == 100; }, 20s))
        << "the defenders hold out on a hundred\n" << server.err();
    ASSERT_TRUE(client.runUntil([&] { return scores->getTeamScore(1).tickets > 0; }, 20s)) << server.err();
    const int32_t attackers = scores->getTeamScore(1).tickets;
    EXPECT_TRUE(runsDownFrom(client, *scores, 1, attackers))
        << "team 1 has " << scores->getTeamScore(1).tickets << "\n" << server.err();
    ASSERT_TRUE(client.runUntil(roundOverHeard, 30s)) << server.err();
    EXPECT_TRUE(client.runUntil([&] { return scores->getVictoryType() == 3; }, 5s))
        << "victory type " << int(scores->getVictoryType());
    EXPECT_EQ(scores->getWinner(), 2);
    EXPECT_EQ(scores->getTeamScore(1).tickets, 0) << "the timer's whole time takes every ticket";
    EXPECT_EQ(scores->getTeamScore(2).tickets, 100);
    EXPECT_FALSE(client.readFailed()) << server.err();

    ASSERT_TRUE(server.waitExit(60s)) << "the last round did not end the process\n" << server.err();
    EXPECT_EQ(server.exitCode(), 0) << server.err();
    const std::string log = eventLog();
    EXPECT_NE(log.find("<vd:winningteam>2</vd:winningteam>"), std::string::npos) << log;
    EXPECT_NE(log.find("<vd:victorytype>3</vd:victorytype>"), std::string::npos) << log;
}

// The defenders' timer under an info that sends it to every client: a joined client holds the objective the
// spawner makes and reads its progress as the timer runs, in the field's 5-bit steps (2/31 apart from -1), rising
// step by step from the timer's start to the whole.
TEST_F(RoundGoalsTest, TheTimersProgressReachesAClientInFiveBitSteps) {
    packHoldOutLevel("NetworkableInfo.createNewInfo TimerInfo\nNetworkableInfo.setBasePriority -1\n"
                     "ObjectTemplate.active hold_out\nObjectTemplate.networkableInfo TimerInfo\n");
    if (HasFatalFailure()) return;
    startPlaying();
    if (HasFatalFailure()) return;
    vdtest::GameTestClient client;
    ASSERT_TRUE(client.open(gamePort));
    ASSERT_EQ(client.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.err();
    vdtest::GameTestClient::JoinRequest request;
    request.runTimeClasses = {kesk::orn2::world::ObjectiveNetworkableTraits::c_classId};
    Events received;
    ASSERT_TRUE(client.join(request, received)) << server.err();

    // The objective comes with the world or as the round begins after it.
    kesk::orn2::world::ObjectiveNetworkable* timer = nullptr;
    std::vector<int32_t> steps;
    std::vector<float> offGrid;
    const auto wholeReached = [&] {
        client.takeEvents(received);
        if (!timer) {
            const std::vector<uint16_t> ids = vdtest::GameTestClient::runTimeObjectIds(received);
            if (!ids.empty())
                timer = dynamic_cast<kesk::orn2::world::ObjectiveNetworkable*>(client.ghostOf(ids.front()));
        }
        if (!timer || timer->getRingCount() == 0) return false;
        const float progress = timer->getRingEntry(timer->getNewestIndex())->progress;
        const float code = (progress + 1.0f) * 31.0f / 2.0f;
        const int32_t step = int32_t(std::lround(code));
        if (std::fabs(code - float(step)) > 1e-4f) offGrid.push_back(progress);
        if (steps.empty() || steps.back() != step) steps.push_back(step);
        return step == 31;
    };
    EXPECT_TRUE(client.runUntil(wholeReached, 30s)) << server.err();
    ASSERT_NE(timer, nullptr) << "the timer never reached the client\n" << server.err();
    EXPECT_TRUE(offGrid.empty()) << offGrid.size() << " values between the steps, the first " << offGrid.front();
    ASSERT_FALSE(steps.empty());
    // No progress is the code 15 (-1/31); the timer is seen rising from at most a quarter of its time.
    EXPECT_LE(steps.front(), 19);
    EXPECT_GE(steps.size(), 8u) << "the steps seen: " << steps.size();
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_GT(steps[i], steps[i - 1]) << "step " << i;
    EXPECT_FALSE(client.readFailed()) << server.err();
}

// A map restart while the defenders' timer runs takes the objective away with the round, and the round that
// follows makes it afresh: team 1's tickets are back at their start and run down again, and the round is team 2's
// once the new timer's whole 8 s have been played, not earlier.
TEST_F(RoundGoalsTest, AMapRestartStartsTheDefendersTimerAfresh) {
    packHoldOutLevel();
    if (HasFatalFailure()) return;
    startPlaying();
    if (HasFatalFailure()) return;
    vdtest::GameTestClient client;
    ScoreManager* scores = joinForScores(client);
    ASSERT_NE(scores, nullptr) << server.err();
    ASSERT_TRUE(client.runUntil([&] { return scores->getTeamScore(2).tickets == 100; }, 20s)) << server.err();
    const int32_t attackers = scores->getTeamScore(1).tickets;
    ASSERT_GT(attackers, 0);
    // A third of the timer's time gone.
    ASSERT_TRUE(client.runUntil([&] { return scores->getTeamScore(1).tickets <= attackers * 2 / 3; }, 20s))
        << "team 1 has " << scores->getTeamScore(1).tickets << "\n" << server.err();
    ASSERT_NE(ask("admin.restartMap"), "no login");
    Events heard;
    ASSERT_TRUE(client.runUntil([&] { return heardMapReset(client, heard); }, 20s)) << server.err();
    EXPECT_TRUE(client.runUntil([&] { return scores->getTeamScore(1).tickets == attackers; }, 20s))
        << "team 1 has " << scores->getTeamScore(1).tickets << "\n" << server.err();
    EXPECT_TRUE(runsDownFrom(client, *scores, 1, attackers))
        << "team 1 has " << scores->getTeamScore(1).tickets << "\n" << server.err();
    ASSERT_TRUE(client.runUntil([&] { return heardRoundOver(client, heard); }, 30s)) << server.err();
    // Round ticks of the server's packets, 30 a second, counted afresh from the restart.
    EXPECT_GE(client.ghosts().getPacketTick(), 225u) << "won before the new timer's 8 s were played";
    EXPECT_TRUE(client.runUntil([&] { return scores->getVictoryType() == 3; }, 5s))
        << "victory type " << int(scores->getVictoryType());
    EXPECT_EQ(scores->getWinner(), 2);
    EXPECT_FALSE(client.readFailed()) << server.err();
}

// The sample level's three points as they ship, with team 1's spawn points inside the neutral one: a client
// spawned there takes it; after "admin.restartMap" over the remote console the client sees every point back at
// its start team, the bases' teams 1 and 2 held and the middle one neutral, not held.
TEST_F(RoundGoalsTest, AMapRestartPutsEveryPointBackAtItsStartTeam) {
    packSampleWith(c_spawnsInTheMiddle + "Object.create base_point_team1\nObject.absolutePosition 205/36/200\n"
                                         "Object.create base_point_team2\nObject.absolutePosition 815/29/820\n"
                                         "Object.create middle_point\nObject.absolutePosition 500/34/500\n");
    if (HasFatalFailure()) return;
    startForSpawning();
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;

    // The level's order: base 1, base 2, the middle.
    std::vector<vdtest::ReplicaControlPoint*> shown;
    vdtest::GameTestClient client;
    vdtest::GameTestClient::JoinRequest request;
    for (int i = 0; i < 3; ++i) request.levelGhosts.push_back(vdtest::replicaPointGhost(shown));
    Events heard;
    const int32_t id = join(client, request, heard);
    ASSERT_GE(id, 0) << server.err();
    ASSERT_EQ(shown.size(), 3u);
    const auto showsStart = [&] {
        return shown[0]->team == 1 && shown[0]->held && shown[1]->team == 2 && shown[1]->held &&
               shown[2]->team == 0 && !shown[2]->held;
    };
    ASSERT_TRUE(client.runUntil(showsStart, 10s)) << "the points at their start teams\n" << server.err();

    vdtest::askToSpawn(client, 1, 1);
    ASSERT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreSpawned, id, 1)) << server.err();
    ASSERT_TRUE(client.runUntil([&] { return shown[2]->team == 1 && shown[2]->held; }, 20s))
        << "the middle point still shows team " << shown[2]->team << "\n" << server.err();

    ASSERT_NE(ask("admin.restartMap"), "no login");
    EXPECT_TRUE(client.runUntil([&] { return heardMapReset(client, heard); }, 20s)) << server.err();
    EXPECT_TRUE(client.runUntil(showsStart, 20s))
        << "the middle point shows team " << shown[2]->team << (shown[2]->held ? ", held" : "") << "\n"
        << server.err();
    EXPECT_FALSE(client.readFailed()) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

// The sample's neutral point switches the object spawners of OS id 7 to its owner: the level's one spawner there
// makes a crate for team 1 only. Nothing appears at the spawner until the client spawned in the point has taken it;
// then the crate is made there and the client is told of it.
TEST_F(RoundGoalsTest, APointHandsItsObjectSpawnerToTheTeamThatTakesIt) {
    packSampleWith(c_spawnsInTheMiddle + "Object.create middle_point\nObject.absolutePosition 500/34/500\n"
                                         "Object.create crate_spawner\nObject.absolutePosition 530/40/530\n"
                                         "Object.setOSId 7\n",
                   "ObjectTemplate.active middle_point\nObjectTemplate.objectSpawnerId 7\n"
                   "ObjectTemplate.create ObjectSpawner crate_spawner\n"
                   "ObjectTemplate.setObjectTemplate 1 movable_crate\n");
    if (HasFatalFailure()) return;
    startForSpawning();
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;
    vdtest::GameTestClient client;
    Events heard;
    const int32_t id = join(client, vdtest::GameTestClient::JoinRequest(), heard);
    ASSERT_GE(id, 0) << server.err();
    const auto madeAtSpawner = [&] {
        client.takeEvents(heard);
        for (const kesk::vd::CreateObjectEvent* created : vdtest::GameTestClient::objectsCreated(heard))
            if (created->m_hasTransform && std::fabs(created->m_position.x - 530.0f) < 0.01f &&
                std::fabs(created->m_position.z - 530.0f) < 0.01f)
                return true;
        return false;
    };
    vdtest::askToSpawn(client, 1, 1);
    ASSERT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreSpawned, id, 1)) << server.err();
    // Most of the point's five seconds, with nobody's spawner making anything.
    client.runUntil([] { return false; }, 3s);
    EXPECT_FALSE(madeAtSpawner()) << "made before the point was taken";
    EXPECT_TRUE(client.runUntil(madeAtSpawner, 20s)) << server.err();
    EXPECT_FALSE(client.readFailed()) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

TEST_F(RoundGoalsTest, AConquestLevelHasNoObjectiveManager) {
    ASSERT_TRUE(server.start(install.root(), {}));
    EXPECT_EQ(ask("objectiveManager.setDefender 1"), "Unknown object or method!") << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

#endif

}  // namespace
}  // namespace roundgoalstest
