// The sample mod as scripts/run lays it out, played end to end: game modes of the map list play a round on their
// levels to the end their own rules give, which the event log holds. (That no level's script has a line the
// console refuses is tests/VDMainNewRend/ShippedLevelsTest.cpp's.)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Io/File/System.h"
#include "Engine/Io/Net/NetworkableMath.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/ScoreManager.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "Game/PlayerActions/PlayerInput.h"
#include "support/Aiming.h"
#include "support/EventLogFiles.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/SampleLevelStates.h"
#include "support/ServerProcess.h"
#include "support/SpawnRequests.h"
#include "support/VehicleReplicas.h"
#include "support/SampleVehicles.h"

namespace samplemodtest {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
namespace io = kesk::orn2::io;
namespace world = kesk::orn2::world;

kesk::vd::PlayerInput pressing(uint32_t id, float value = 1.0f) {
    kesk::vd::PlayerInput input;
    input.setPresent(id, true);
    input.m_values[id] = value;
    return input;
}

// What a client's replica shows of a vehicle's hull, state by state (the server sends one when the hull strays from
// what the last foretold, a few a second): its newest axes, the least height of its up axis and the turn of its
// forward axis about the vertical (positive towards its right, summed).
struct HullTrack {
    kesk::orn2::Mat4 axes = kesk::orn2::Mat4::identity();
    float leastUp = 1.0f;
    float turned = 0.0f;
    // The ground distance between the states seen, summed.
    float travelled = 0.0f;

    void see(const world::SimpleObjectRecord& at) {
        world::quaternionToMatrix(at.rotation, axes);
        leastUp = std::min(leastUp, axes.row(1).y);
        const kesk::orn2::Vec3 forward = axes.row(2);
        if (!(m_lastForward == kesk::orn2::Vec3())) {
            const float across = m_lastForward.z * forward.x - m_lastForward.x * forward.z;
            turned += std::atan2(across, m_lastForward.x * forward.x + m_lastForward.z * forward.z);
            travelled += std::hypot(at.position.x - m_lastPosition.x, at.position.z - m_lastPosition.z);
        }
        m_lastForward = forward;
        m_lastPosition = at.position;
    }

private:
    kesk::orn2::Vec3 m_lastForward;
    kesk::orn2::Vec3 m_lastPosition;
};

// A joined client of the test: what it heard and its player's connection id.
struct Player {
    vdtest::GameTestClient client;
    Events heard;
    int32_t id = -1;
};

class SampleModTest : public vdtest::HostedServerTest {
protected:
    // The jeeps each client holds; they outlive the clients, whose replicas rest on them.
    std::map<const Player*, vdtest::JeepReplicas> jeeps;
    // The hulls of the other vehicles each client holds, made by the join that asks for them.
    std::map<const Player*, vdtest::HullReplicas> hulls;
    // The vehicles of every template each client holds, as the level's spawners placed them.
    std::map<const Player*, vdtest::VehicleReplicas> vehicles;
    // The test's clients; each one that runs keeps the others talking.
    std::deque<Player> players;

    void startLogged(const std::string& autoexec) {
        install.write(c_settings, install.read(c_settings) + "game.serverGameStartDelay 0\ngame.serverEventLogging 1\n"
                                                             "game.serverEventLogCompression 0\n");
        install.write(c_autoexec, autoexec);
        ASSERT_TRUE(server.start(install.root(), {}));
        ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
        ASSERT_TRUE(vdtest::bringUpGameEventSystem());
        io::initSystemTimer();
    }

    // Joins a client to the team, with what else the request asks; null when it could not join.
    Player* joinPlayer(const std::string& name, uint8_t team,
                       const std::function<void(Player&, vdtest::GameTestClient::JoinRequest&)>& ask = {}) {
        Player& p = players.emplace_back();
        for (Player& other : players)
            if (&other != &p) other.client.setPump([this, &other] { pumpAllBut(&other); });
        p.client.setPump([this, &p] { pumpAllBut(&p); });
        vdtest::GameTestClient::JoinRequest request;
        request.name = name;
        request.team = team;
        if (ask) ask(p, request);
        p.id = join(p.client, request, p.heard);
        return p.id >= 0 ? &p : nullptr;
    }
    // Joins a client to team 1 that holds the hull of the vehicle the start-up script placed, of those hit points.
    Player* joinHoldingTheHull(const std::string& name, float maxHitPoints) {
        return joinPlayer(name, 1, [this, maxHitPoints](Player& p, vdtest::GameTestClient::JoinRequest& request) {
            hulls.emplace(&p, maxHitPoints).first->second.ask(p.client, request);
        });
    }
    void pumpAllBut(Player* running) {
        for (Player& other : players)
            if (&other != running && other.id >= 0) {
                other.client.sendPacket();
                other.client.poll();
                other.client.takeEvents(other.heard);
            }
    }
    // Asks to spawn in the group with the kit and waits for the spawn and for the soldier's first state.
    bool spawn(Player& p, uint8_t team, uint8_t group, uint8_t kit) {
        vdtest::askToSpawn(p.client, team, group, kit);
        if (!vdtest::awaitScores(p.client, p.heard, vdtest::c_scoreSpawned, p.id, 1)) return false;
        return p.client.runUntil([&] { return newestOf(p) != nullptr; }, 10s);
    }
    static const world::VDSoldierRecord* newestOf(Player& p) {
        auto* soldier = dynamic_cast<world::VDSoldierNetworkable*>(p.client.ghostOf(p.client.ownSoldierId()));
        if (!soldier || soldier->getRingCount() == 0) return nullptr;
        return soldier->getRingEntry(soldier->getNewestIndex());
    }
    // Two clients of team 1 on a level where only the jeep stands (its spawner between their spawn points), each
    // holding its replica and spawned, once it has settled on its wheels. Fails fatally when a step does not.
    void joinTwoByTheJeep(const std::string& firstName, const std::string& secondName, Player*& first,
                          Player*& second) {
        startLogged("game.spawnWaves 0\ngame.spawnDelay 1\n" +
                    vdtest::withoutTheSampleLevelsVehiclesBut(vdtest::c_sampleJeep));
        if (HasFatalFailure()) return;
        const auto holdJeeps = [&](Player& p, vdtest::GameTestClient::JoinRequest& request) {
            jeeps[&p].ask(p.client, request);
        };
        first = joinPlayer(firstName, 1, holdJeeps);
        ASSERT_NE(first, nullptr) << server.err();
        second = joinPlayer(secondName, 1, holdJeeps);
        ASSERT_NE(second, nullptr) << server.err();
        for (Player* p : {first, second}) {
            ASSERT_EQ(jeeps[p].size(), 1u) << "the spawner's jeep, held by each client\n" << server.err();
            ASSERT_TRUE(spawn(*p, 1, 1, 0)) << server.err();
        }
        second->client.runUntil([] { return false; }, 2s);
        for (Player* p : {first, second}) ASSERT_TRUE(jeeps[p].only().hull()) << p->id << "\n" << server.err();
    }
    std::string eventLog() const { return vdtest::fileBytes(vdtest::eventLogOf(install.root())); }
    // Two clients by the jeep as above, the second then in its driver's seat by the use key (within 10 s).
    void joinAWatcherAndADriverAtTheWheel(Player*& watcher, Player*& driver) {
        joinTwoByTheJeep("Watcher", "Driver", watcher, driver);
        if (HasFatalFailure()) return;
        driver->client.holdInput(pressing(io::c_PIUse));
        ASSERT_TRUE(driver->client.runUntil([&] { return seatedIn(*driver) == jeeps[driver].only().rootId; }, 10s))
            << "in the driver's seat\n" << server.err();
        driver->client.holdInput(kesk::vd::PlayerInput());
    }
    // The driver holds the throttle and the yaw for the time while the track takes in each state of the jeep's hull
    // that the watcher's replica shows (the server sends one when the hull strays from what the last foretold).
    static void driveTheJeep(Player& driver, const vdtest::JeepReplica& seen, HullTrack& track, float throttle,
                             float yaw, std::chrono::milliseconds time) {
        kesk::vd::PlayerInput input;
        input.setPresent(io::c_PIThrottle, true);
        input.m_values[io::c_PIThrottle] = throttle;
        input.setPresent(io::c_PIYaw, true);
        input.m_values[io::c_PIYaw] = yaw;
        driver.client.holdInput(input);
        driver.client.runUntil(
            [&] {
                if (const world::SimpleObjectRecord* at = seen.hull()) track.see(*at);
                return false;
            },
            time);
    }
    // The network id of the position the player was last seated in, as his client heard it; 0 before.
    // Walks the player's soldier straight on at the throttle with the use key held until it takes him into the
    // vehicle's driver's seat (within 20 s), then lets go and lets the seat settle.
    bool walkIntoTheSeat(Player& p, uint16_t vehicleId, float walk) {
        kesk::vd::PlayerInput walking = pressing(io::c_PIThrottle, walk);
        walking.setPresent(io::c_PIUse, true);
        walking.m_values[io::c_PIUse] = 1.0f;
        p.client.holdInput(walking);
        const bool seated = p.client.runUntil([&] { return seatedIn(p) == vehicleId; }, 20s);
        p.client.holdInput(kesk::vd::PlayerInput());
        p.client.runUntil([] { return false; }, 300ms);
        return seated;
    }
    static uint16_t seatedIn(Player& p) {
        p.client.takeEvents(p.heard);
        uint16_t in = 0;
        for (const auto& e : p.heard)
            if (e->getType() == kesk::vd::GESetVehicle &&
                static_cast<const kesk::vd::SetVehicleEvent&>(*e).m_playerId == p.id)
                in = static_cast<const kesk::vd::SetVehicleEvent&>(*e).m_networkId;
        return in;
    }
};

// The rounds of the modes end by their own rules; each test hosts the shipped map list at the mode's entry, plays
// its round to the end and reads the end from the event log, which the round's statistics reach once the server
// moves on to the next level.
class SampleModRoundsTest : public SampleModTest {
protected:
    void startAt(const std::string& level, const std::string& mode, const std::string& settings,
                 const std::string& autoexec) {
        const std::string maps = "mods/vd2740/settings/maplist.con";
        const std::string shipped = install.read(maps);
        const std::string current = "game.setCurrentLevel sample GPM_CQ vd2740\n";
        ASSERT_NE(shipped.find(current), std::string::npos) << shipped;
        install.write(maps, shipped.substr(0, shipped.find(current)) + "game.setCurrentLevel " + level + " " + mode +
                                " vd2740\n");
        install.write(c_settings, install.read(c_settings) + settings);
        startLogged("game.spawnWaves 0\ngame.spawnDelay 1\n" + autoexec);
    }
    // The round's end as the event log gives it: its winning team and victory type, once written.
    bool roundEndLogged(Player& p, int32_t winner) {
        const std::string team = "<vd:winningteam>" + std::to_string(winner) + "</vd:winningteam>";
        return p.client.runUntil([&] { return eventLog().find(team) != std::string::npos; }, 90s);
    }
    void suicide(Player& p) {
        kesk::vd::SuicideEvent event;
        vdtest::sendNow(p.client, event);
    }
};

struct TicketModeCase {
    const char* level;
    const char* mode;
};
class SampleModTicketRoundsTest : public SampleModRoundsTest, public ::testing::WithParamInterface<TicketModeCase> {};

// Conquest on the sample level and the cooperative mode on the AI level (humans alone until the AI plays), with one
// ticket for team 1 (the administrator's start-up script sets it): the death of team 1's soldier ends the round,
// team 2's.
TEST_P(SampleModTicketRoundsTest, TheRoundEndsWhenATeamsTicketsRunOut) {
    startAt(GetParam().level, GetParam().mode, "", "game.setNumberOfTickets 1 1\n");
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;
    Player* soldier = joinPlayer("Soldier", 1);
    ASSERT_NE(soldier, nullptr) << server.err();
    ASSERT_TRUE(spawn(*soldier, 1, 1, kesk::vd::KTAssault)) << server.err();
    suicide(*soldier);
    EXPECT_TRUE(roundEndLogged(*soldier, 2)) << eventLog() << server.err();
    EXPECT_FALSE(soldier->client.readFailed()) << server.err();
}

INSTANTIATE_TEST_SUITE_P(Modes, SampleModTicketRoundsTest,
                         ::testing::Values(TicketModeCase{"sample", "GPM_CQ"}, TicketModeCase{"ai_sample", "GPM_COOP"}),
                         [](const ::testing::TestParamInfo<TicketModeCase>& item) {
                             return std::string(item.param.mode + 4);
                         });

// Capture the flag on the skirmish field with a score limit of one capture: team 1's soldier walks forward past his
// own base to the enemy's, takes its flag (the event log's "pickupFlag") and walks back to his base, where the
// capture wins team 1 the round.
TEST_F(SampleModRoundsTest, CaptureTheFlagEndsAtTheScoreLimitsCaptures) {
    startAt("skirmish", "GPM_CTF", "game.serverScoreLimit 1\n", "");
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;
    Player* runner = joinPlayer("Runner", 1);
    ASSERT_NE(runner, nullptr) << server.err();
    ASSERT_TRUE(spawn(*runner, 1, 1, kesk::vd::KTAssault)) << server.err();
    const auto holdsFlag = [&](bool pickedUp) {
        runner->client.takeEvents(runner->heard);
        for (const auto& e : runner->heard)
            if (e->getType() == kesk::vd::GEFlagHolder) {
                const auto& holder = static_cast<const kesk::vd::FlagHolderEvent&>(*e);
                if (holder.m_pickedUp == pickedUp && holder.m_playerId == runner->id) return true;
            }
        return false;
    };
    runner->client.holdInput(pressing(io::c_PIThrottle));
    ASSERT_TRUE(runner->client.runUntil([&] { return holdsFlag(true); }, 30s))
        << "the enemy's flag taken\n" << server.err();
    runner->client.holdInput(pressing(io::c_PIThrottle, -1.0f));
    EXPECT_TRUE(runner->client.runUntil([&] { return holdsFlag(false); }, 30s))
        << "the flag let go at the capture\n" << server.err();
    runner->client.holdInput(kesk::vd::PlayerInput());
    EXPECT_TRUE(roundEndLogged(*runner, 1)) << eventLog() << server.err();
    EXPECT_NE(eventLog().find("pickupFlag"), std::string::npos);
    EXPECT_FALSE(runner->client.readFailed()) << server.err();
}

// The objective mode on the skirmish field, as the map list plays it: team 2 defends the supply crate on a hundred
// tickets, and team 1 is given its own by the level (a team given none could join but never spawn). Team 1's
// soldier draws his rifle and fires at the crate, 10 ahead of his spawn point; team 2's tickets fall with the
// crate's hit points, none of the round has ended before, and the crate's destruction wins team 1 the round.
TEST_F(SampleModRoundsTest, TheObjectiveModeEndsWhenTheAttackersDestroyTheCrate) {
    startAt("skirmish", "GPM_OBJECTIVEMODE", "", "game.setKit 1 KTAssault sample_assault\n");
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;
    Player* attacker = joinPlayer("Attacker", 1);
    ASSERT_NE(attacker, nullptr) << server.err();
    uint16_t scoresId = 0;
    for (const auto& e : attacker->heard)
        if (e->getType() == kesk::vd::GEDatabaseComplete)
            scoresId = static_cast<const kesk::vd::DataBaseCompleteEvent&>(*e).m_scoreManagerId;
    auto* scores = dynamic_cast<world::ScoreManager*>(attacker->client.ghostOf(scoresId));
    ASSERT_NE(scores, nullptr) << server.err();
    ASSERT_TRUE(spawn(*attacker, 1, 1, kesk::vd::KTAssault)) << server.err();
    ASSERT_TRUE(attacker->client.runUntil([&] { return scores->getTeamScore(2).tickets == 100; }, 20s))
        << "the defenders have " << scores->getTeamScore(2).tickets << "\n" << server.err();
    EXPECT_EQ(eventLog().find("<vd:winningteam>"), std::string::npos) << "no end before the crate is hit";

    attacker->client.holdInput(pressing(io::c_PIMenuSelect3));
    attacker->client.runUntil([] { return false; }, 500ms);
    // Turned toward the crate with the look axis, fire held once it is in line.
    const kesk::orn2::Vec3 crate(360.0f, 32.4f, 650.0f);
    float yaw = 180.0f;
    kesk::orn2::Vec3 at;
    const auto firingAtTheCrate = [&](const std::function<bool()>& done) {
        return attacker->client.runUntil(
            [&] {
                const world::VDSoldierRecord* s = newestOf(*attacker);
                if (!s) return false;
                kesk::orn2::Mat4 facing = kesk::orn2::Mat4::identity();
                world::quaternionToMatrix(s->rotation, facing);
                facing.setRow(3, s->position);
                at = s->position;
                yaw = vdtest::yawToward(facing, crate);
                attacker->client.holdInput(vdtest::lookToward(
                    facing, crate, std::fabs(yaw) < 2.0f ? pressing(io::c_PIFire) : kesk::vd::PlayerInput()));
                return done();
            },
            30s);
    };
    EXPECT_TRUE(firingAtTheCrate(
        [&] { return scores->getTeamScore(2).tickets < 100 && scores->getTeamScore(2).tickets > 0; }))
        << "the defenders still have " << scores->getTeamScore(2).tickets << ", the soldier at " << at.x << "/"
        << at.y << "/" << at.z << " " << yaw << " degrees off\n" << server.err();
    // Fire held at the crate until it breaks; the round's end reaches the event log as the next level starts.
    EXPECT_TRUE(roundEndLogged(*attacker, 1)) << eventLog() << server.err();
    attacker->client.holdInput(kesk::vd::PlayerInput());
    EXPECT_FALSE(attacker->client.readFailed()) << server.err();
}

// Team deathmatch on the skirmish field with a score limit of one: team 1's soldier walks up the field toward team
// 2's standing soldier, turns to him and fires until he is killed; the kill's score reaches the limit, which wins
// team 1 the round, and the event log holds the kill and the round's end.
TEST_F(SampleModRoundsTest, TeamDeathmatchEndsAtTheScoreLimitsKills) {
    startAt("skirmish", "GPM_TDM", "game.serverScoreLimit 1\n", "game.setKit 1 KTAssault sample_assault\n");
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;
    Player* shooter = joinPlayer("Shooter", 1);
    ASSERT_NE(shooter, nullptr) << server.err();
    Player* target = joinPlayer("Target", 2);
    ASSERT_NE(target, nullptr) << server.err();
    ASSERT_TRUE(spawn(*shooter, 1, 1, kesk::vd::KTAssault)) << server.err();
    ASSERT_TRUE(spawn(*target, 2, 2, kesk::vd::KTAssault)) << server.err();
    const world::VDSoldierRecord* standing = newestOf(*target);
    ASSERT_NE(standing, nullptr);
    const kesk::orn2::Vec3 enemy = standing->position;
    shooter->client.runUntil([] { return false; }, 2s);
    ASSERT_EQ(eventLog().find("<vd:winningteam>"), std::string::npos) << "no end before the kill\n" << eventLog();

    shooter->client.holdInput(pressing(io::c_PIMenuSelect3));
    shooter->client.runUntil([] { return false; }, 500ms);
    float yaw = 0.0f;
    float apart = 0.0f;
    // The kill's score event names its victim; the log holds it once the round is over.
    const std::string kill = "<vd:param type=\"string\" name=\"score_type\">Kill</vd:param>\n    "
                             "<vd:param type=\"int\" name=\"victim_id\">" +
                             std::to_string(target->id) + "</vd:param>";
    const bool killed = shooter->client.runUntil(
        [&] {
            target->client.takeEvents(target->heard);
            // The log first: the kill ends the round, and the shooter's soldier may be gone from his client before
            // the log holds the kill.
            if (eventLog().find(kill) != std::string::npos) return true;
            const world::VDSoldierRecord* s = newestOf(*shooter);
            if (!s) return false;
            kesk::orn2::Mat4 facing = kesk::orn2::Mat4::identity();
            world::quaternionToMatrix(s->rotation, facing);
            facing.setRow(3, s->position);
            yaw = vdtest::yawToward(facing, enemy);
            apart = std::hypot(enemy.x - s->position.x, enemy.z - s->position.z);
            // Up the field to within 10, then fire once in line.
            const kesk::vd::PlayerInput step = apart > 10.0f ? pressing(io::c_PIThrottle)
                                               : std::fabs(yaw) < 2.0f ? pressing(io::c_PIFire)
                                                                        : kesk::vd::PlayerInput();
            shooter->client.holdInput(vdtest::lookToward(facing, enemy, step));
            return false;
        },
        60s);
    shooter->client.holdInput(kesk::vd::PlayerInput());
    EXPECT_TRUE(killed) << apart << " apart, " << yaw << " degrees off\n" << eventLog() << server.err();
    EXPECT_TRUE(roundEndLogged(*shooter, 1)) << eventLog() << server.err();
    EXPECT_FALSE(shooter->client.readFailed()) << server.err();
}

// The sample mod's jeep, as two clients of team 1 use it: the level places its spawner between their spawn points
// (the level's other vehicles are off), the jeep stands there once the round starts, and both hold its replica. The
// first in takes the driver's seat and moves to the gunner's; the second takes the free driver's seat. The driver's
// throttle takes the jeep away from where it stood, and the gunner's fire spends the rounds of its gun, which every
// client's replica shows.
TEST_F(SampleModTest, ADriverDrivesTheJeepWhileItsGunnerFires) {
    vdtest::SampleLevelStates states;
    Player* gunner = nullptr;
    Player* driver = nullptr;
    joinTwoByTheJeep("Gunner", "Driver", gunner, driver);
    if (HasFatalFailure()) return;
    const vdtest::JeepReplica& seen = jeeps[driver].only();
    const kesk::orn2::Vec3 stood = seen.hull()->position;
    EXPECT_LT(kesk::orn2::distance(stood, kesk::orn2::Vec3(205.0f, stood.y, 200.0f)), 2.0f)
        << stood.x << "/" << stood.y << "/" << stood.z;

    const auto press = [](Player& p, uint32_t button, const std::function<bool()>& done) {
        p.client.holdInput(pressing(button));
        const bool reached = p.client.runUntil(done, 10s);
        p.client.holdInput(kesk::vd::PlayerInput());
        p.client.runUntil([] { return false; }, 300ms);
        return reached;
    };
    ASSERT_TRUE(press(*gunner, io::c_PIUse, [&] { return seatedIn(*gunner) == seen.rootId; }))
        << "in the driver's seat\n" << server.err();
    ASSERT_TRUE(press(*gunner, io::c_PIMenuSelect2, [&] { return seatedIn(*gunner) == seen.gunnerSeatId; }))
        << "in the gunner's seat\n" << server.err();
    ASSERT_TRUE(press(*driver, io::c_PIUse, [&] { return seatedIn(*driver) == seen.rootId; }))
        << "the driver in the free seat\n" << server.err();

    driver->client.holdInput(pressing(io::c_PIThrottle));
    EXPECT_TRUE(driver->client.runUntil(
        [&] { return seen.hull() && kesk::orn2::distance(seen.hull()->position, stood) > 10.0f; }, 30s))
        << "driven from " << stood.x << "/" << stood.z << " to " << seen.hull()->position.x << "/"
        << seen.hull()->position.z << "\n" << server.err();
    driver->client.holdInput(kesk::vd::PlayerInput());

    const vdtest::JeepReplica& gunnersView = jeeps[gunner].only();
    ASSERT_TRUE(gunner->client.runUntil([&] { return gunnersView.rounds() == 100; }, 10s))
        << "a full belt: " << gunnersView.rounds();
    gunner->client.holdInput(pressing(io::c_PIFire));
    EXPECT_TRUE(gunner->client.runUntil([&] { return gunnersView.rounds() >= 0 && gunnersView.rounds() < 90; }, 10s))
        << "fired down to " << gunnersView.rounds() << "\n" << server.err();
    gunner->client.holdInput(kesk::vd::PlayerInput());
    EXPECT_TRUE(driver->client.runUntil([&] { return seen.rounds() >= 0 && seen.rounds() < 90; }, 10s))
        << "the driver's replica of the gun: " << seen.rounds();
    for (Player* p : {gunner, driver}) EXPECT_FALSE(p->client.readFailed()) << p->id << "\n" << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

// The sample mod's jeep driven hard by a client, as a bot drives it (the level's other vehicles off), while another
// client of team 1 watches its replica: full throttle from rest, then full reverse at speed, which brakes it; full
// throttle again with the yaw held right, and the yaw held with the throttle let go, which a bot does in a turn too
// sharp to drive. The watcher sees it drive off straight, turn right, to its yaw's side, by a good part of a circle,
// and keep on its wheels throughout.
TEST_F(SampleModTest, AJeepDrivenHardBrakesAndTurnsToItsYawsSideOnItsWheelsAsAnotherClientSees) {
    vdtest::SampleLevelStates states;
    Player* watcher = nullptr;
    Player* driver = nullptr;
    joinAWatcherAndADriverAtTheWheel(watcher, driver);
    if (HasFatalFailure()) return;
    const vdtest::JeepReplica& seen = jeeps[watcher].only();

    // What the watcher's replica shows, state by state (the server sends one when the hull strays from what the
    // last foretold, a few a second): where it is, the least height of the hull's up axis and the turn of its
    // forward axis (positive towards its right, summed).
    const kesk::orn2::Vec3 stood = seen.hull()->position;
    HullTrack track;
    const auto drive = [&](float throttle, float yaw, std::chrono::milliseconds time) {
        driveTheJeep(*driver, seen, track, throttle, yaw, time);
    };
    drive(1.0f, 0.0f, 4s);
    const kesk::orn2::Vec3 sped = seen.hull()->position;
    EXPECT_GT(kesk::orn2::distance(sped, stood), 15.0f) << "full throttle from rest";
    EXPECT_LT(std::fabs(track.turned), 0.15f) << "straight ahead, turned " << track.turned;
    drive(-1.0f, 0.0f, 2s);
    const float before = track.turned;
    drive(1.0f, 1.0f, 5s);
    drive(0.0f, 1.0f, 1500ms);
    drive(0.0f, 0.0f, 2s);
    EXPECT_GT(track.turned - before, 0.35f) << "turned right by " << track.turned - before << " radians";
    EXPECT_GT(track.leastUp, 0.7f) << "on its wheels throughout";
    std::cerr << "driven " << kesk::orn2::distance(sped, stood) << " in 4 s, turned " << track.turned - before
              << " radians, its up axis no lower than " << track.leastUp << "\n";
    for (Player* p : {watcher, driver}) EXPECT_FALSE(p->client.readFailed()) << p->id << "\n" << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

// The sample mod's jeep at a crawl at full lock, as a bot takes a turn too sharp to drive: its front wheels, on the axle
// the yaw turns 30 degrees, hold the ground while a client drives it, so it turns on a circle near the one that lock
// gives its 3 m between the axles (5.4 m out at its middle, and a little wider by its sideways slip), as another
// client sees: the length of the hull's path over the angle it turned. Had they lifted off the ground, it would ride on
// its nose and circle some 60 m out.
TEST_F(SampleModTest, AJeepAtACrawlAtFullLockTurnsOnTheCircleItsAxlesLockGivesAsAnotherClientSees) {
    vdtest::SampleLevelStates states;
    Player* watcher = nullptr;
    Player* driver = nullptr;
    joinAWatcherAndADriverAtTheWheel(watcher, driver);
    if (HasFatalFailure()) return;
    const vdtest::JeepReplica& seen = jeeps[watcher].only();

    // A tenth of the throttle holds the wheels near 3 a second; the first two seconds bring it up to that.
    HullTrack track;
    driveTheJeep(*driver, seen, track, 0.1f, 1.0f, 2s);
    const HullTrack from = track;
    driveTheJeep(*driver, seen, track, 0.1f, 1.0f, 10s);
    driveTheJeep(*driver, seen, track, 0.0f, 0.0f, 1s);
    const float turned = track.turned - from.turned;
    const float travelled = track.travelled - from.travelled;
    const float radius = turned > 0.0f ? travelled / turned : 0.0f;
    EXPECT_GT(travelled, 15.0f) << "it crawled on";
    EXPECT_GT(turned, 2.0f) << "to the right, by " << turned << " radians over " << travelled;
    EXPECT_LT(radius, 12.0f) << "on a circle " << radius << " out, " << turned << " radians over " << travelled;
    EXPECT_GT(track.leastUp, 0.9f) << "on its wheels throughout";
    std::cerr << "crawled " << travelled << " at full lock, turned " << turned << " radians: a circle " << radius
              << " out\n";
    for (Player* p : {watcher, driver}) EXPECT_FALSE(p->client.readFailed()) << p->id << "\n" << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

// The level's jeep, lost and made anew by its spawner (the level's other vehicles off): an engineer of team 1, who
// holds the jeeps the server makes, goes to the jeep's west side (round its front from the east spawn point), walks
// up to within 3 to 5 of it and throws a grenade at it, then backs off out of the blast, until a blast destroys it
// (the event log's "destroyVehicle").
// The spawner's delay runs while its jeep is lost: after at least its least (30 s) and within its longest (60 s,
// set as the empty server's level made the first jeep) the client is told of a second jeep, which stands whole where
// the first was made.
TEST_F(SampleModTest, TheJeepsSpawnerMakesItAnewOnceAGrenadeDestroysIt) {
    startLogged("game.spawnWaves 0\ngame.spawnDelay 1\ngame.setKit 1 KTEngineer sample_engineer\n" +
                vdtest::withoutTheSampleLevelsVehiclesBut(vdtest::c_sampleJeep));
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;
    auto jeepOnly = std::make_shared<vdtest::PlacedVehicleTemplates>(
        std::vector<const vdtest::SampleVehicleTemplate*>{&vdtest::c_sampleVehicleTemplates[0]});
    Player* thrower = joinPlayer("Thrower", 1, [&](Player& p, vdtest::GameTestClient::JoinRequest& request) {
        vehicles.emplace(&p, [jeepOnly](uint32_t templateId) { return jeepOnly->of(templateId); })
            .first->second.ask(p.client, request);
    });
    ASSERT_NE(thrower, nullptr) << server.err();
    const vdtest::VehicleReplicas& held = vehicles.at(thrower);
    ASSERT_EQ(held.jeeps().size(), 1u) << "the spawner's jeep\n" << server.err();
    ASSERT_TRUE(spawn(*thrower, 1, 1, kesk::vd::KTEngineer)) << server.err();
    thrower->client.runUntil([] { return false; }, 2s);
    const vdtest::JeepReplica& first = held.jeeps().front();
    ASSERT_TRUE(first.hull()) << server.err();
    const kesk::orn2::Vec3 made = first.hull()->position;
    ASSERT_LT(std::hypot(made.x - 205.0f, made.z - 200.0f), 2.0f) << made.x << "/" << made.z;

    const auto destroyed = [&] { return eventLog().find("\"destroyVehicle\"") != std::string::npos; };
    // Turned toward the jeep and `near` to `far` from it, walking up or backing off; false when not so in time.
    const auto standOff = [&](float near, float far, std::chrono::seconds within) {
        float apart = 0.0f;
        return thrower->client.runUntil(
            [&] {
                const world::VDSoldierRecord* s = newestOf(*thrower);
                if (!s || !first.hull()) return false;
                kesk::orn2::Mat4 facing = kesk::orn2::Mat4::identity();
                world::quaternionToMatrix(s->rotation, facing);
                facing.setRow(3, s->position);
                const kesk::orn2::Vec3 jeep = first.hull()->position;
                apart = std::hypot(jeep.x - s->position.x, jeep.z - s->position.z);
                const bool inLine = std::fabs(vdtest::yawToward(facing, jeep)) < 2.0f;
                const float step = !inLine ? 0.0f : apart > far ? 1.0f : apart < near ? -1.0f : 0.0f;
                thrower->client.holdInput(vdtest::lookToward(
                    facing, jeep, step != 0.0f ? pressing(io::c_PIThrottle, step) : kesk::vd::PlayerInput()));
                return step == 0.0f && inLine;
            },
            within);
    };
    // Walked up to within a metre of the point, facing it as he goes.
    const auto walkTo = [&](const kesk::orn2::Vec3& point) {
        const bool reached = thrower->client.runUntil(
            [&] {
                const world::VDSoldierRecord* s = newestOf(*thrower);
                if (!s) return false;
                kesk::orn2::Mat4 facing = kesk::orn2::Mat4::identity();
                world::quaternionToMatrix(s->rotation, facing);
                facing.setRow(3, s->position);
                if (std::hypot(point.x - s->position.x, point.z - s->position.z) < 1.0f) return true;
                const bool inLine = std::fabs(vdtest::yawToward(facing, point)) < 10.0f;
                thrower->client.holdInput(vdtest::lookToward(
                    facing, point, inLine ? pressing(io::c_PIThrottle) : kesk::vd::PlayerInput()));
                return false;
            },
            20s);
        thrower->client.holdInput(kesk::vd::PlayerInput());
        return reached;
    };
    const auto tap = [&](uint32_t button) {
        thrower->client.holdInput(pressing(button));
        thrower->client.runUntil([] { return false; }, 300ms);
        thrower->client.holdInput(kesk::vd::PlayerInput());
        thrower->client.runUntil([] { return false; }, 300ms);
    };
    // The throws go from the jeep's west side, where a grenade comes to rest beside it: a soldier at the east spawn
    // point walks round its front first.
    if (const world::VDSoldierRecord* s = newestOf(*thrower); s && s->position.x > made.x) {
        for (const kesk::orn2::Vec3& point : {kesk::orn2::Vec3(made.x + 5.0f, made.y, made.z + 6.0f),
                                              kesk::orn2::Vec3(made.x - 5.0f, made.y, made.z + 6.0f),
                                              kesk::orn2::Vec3(made.x - 5.0f, made.y, made.z)})
            ASSERT_TRUE(walkTo(point)) << "round the jeep to " << point.x << "/" << point.z << "\n" << server.err();
    }
    tap(io::c_PIMenuSelect4);
    int throws = 0;
    for (; throws < 4 && !destroyed(); ++throws) {
        // Each grenade is a magazine of its own, which the reload key takes up in a second.
        if (throws > 0) {
            tap(io::c_PIReload);
            thrower->client.runUntil([] { return false; }, 1s);
        }
        ASSERT_TRUE(standOff(3.0f, 5.0f, 20s)) << "facing the jeep for throw " << throws << "\n" << server.err();
        tap(io::c_PIFire);
        // Out of the blast before the fuse ends, then the blast.
        thrower->client.holdInput(pressing(io::c_PIThrottle, -1.0f));
        thrower->client.runUntil([] { return false; }, 2s);
        thrower->client.holdInput(kesk::vd::PlayerInput());
        thrower->client.runUntil(destroyed, 3s);
    }
    ASSERT_TRUE(destroyed()) << throws << " grenades; the jeep's hit points " << first.hull()->hitPoints << "\n"
                             << eventLog() << server.err();
    const auto lost = std::chrono::steady_clock::now();

    EXPECT_TRUE(thrower->client.runUntil([&] { return held.jeeps().size() >= 2 && held.jeeps()[1].hull(); }, 75s))
        << held.jeeps().size() << " jeeps held\n" << server.err();
    ASSERT_EQ(held.jeeps().size(), 2u) << server.err();
    EXPECT_GE(std::chrono::steady_clock::now() - lost, 30s) << "made anew at once, not after the spawner's delay";
    const vdtest::JeepReplica& again = held.jeeps()[1];
    EXPECT_NE(again.rootId, first.rootId);
    const kesk::orn2::Vec3 at = again.hull()->position;
    EXPECT_LT(std::hypot(at.x - made.x, at.z - made.z), 2.0f) << at.x << "/" << at.z;
    // Whole, but what settling onto its wheels costs it.
    EXPECT_GE(again.hull()->hitPoints, 95) << "a new jeep's armour";
    // The wreck lay at the spawner, where the new jeep stands; it is gone, and the client was told.
    const kesk::orn2::Vec3 wreck = first.hull()->position;
    ASSERT_LT(std::hypot(wreck.x - made.x, wreck.z - made.z), 4.0f) << wreck.x << "/" << wreck.z;
    const auto wreckGone = [&] {
        thrower->client.takeEvents(thrower->heard);
        return std::any_of(thrower->heard.begin(), thrower->heard.end(), [&](const auto& e) {
            return e->getType() == kesk::vd::GEDestroyObject &&
                   static_cast<const kesk::vd::DestroyObjectEvent&>(*e).m_networkId == first.rootId;
        });
    };
    EXPECT_TRUE(thrower->client.runUntil(wreckGone, 5s)) << "the wreck taken away\n" << server.err();
    EXPECT_FALSE(thrower->client.readFailed()) << thrower->client.readFailure() << "\n" << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

// Every vehicle the sample level's spawners make, as a client holds them when it knows each template by the order
// the level's own script places the spawners: the jeep with its gunner's seat, the tank, the
// aircraft and the boat as their hulls, each of its template's hit points. Seated in the jeep the client reads it as
// its control object, and each vehicle's state, packet after packet; one it did not hold, or held of the wrong
// template, fails the read.
TEST_F(SampleModTest, AClientHoldingThePlacedVehiclesReadsOnOnceSeatedInOne) {
    startLogged("game.spawnWaves 0\ngame.spawnDelay 1\n");
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;
    std::ifstream levelVehicles(std::string(VD_SOURCE_DIR) + "/data/vd2740/levels/sample/staticvehicles.con");
    std::stringstream placing;
    placing << levelVehicles.rdbuf();
    auto placed = std::make_shared<vdtest::PlacedVehicleTemplates>(vdtest::vehiclesPlacedBy(placing.str()));
    Player* rider = joinPlayer("Rider", 1, [&](Player& p, vdtest::GameTestClient::JoinRequest& request) {
        vehicles.emplace(&p, [placed](uint32_t templateId) { return placed->of(templateId); })
            .first->second.ask(p.client, request);
    });
    ASSERT_NE(rider, nullptr) << server.err();
    const vdtest::VehicleReplicas& held = vehicles.at(rider);
    ASSERT_EQ(held.jeeps().size(), 1u) << server.err();
    std::vector<std::string> hullsHeld;
    for (const auto& [vehicle, hull] : held.hulls()) hullsHeld.push_back(vehicle->name);
    EXPECT_EQ(hullsHeld, (std::vector<std::string>{"tank", "aircraft", "boat"})) << server.err();
    ASSERT_TRUE(spawn(*rider, 1, 1, 0)) << server.err();

    const vdtest::JeepReplica& jeep = held.jeeps().front();
    rider->client.holdInput(pressing(io::c_PIUse));
    ASSERT_TRUE(rider->client.runUntil([&] { return seatedIn(*rider) == jeep.rootId; }, 10s))
        << "in the jeep's driver's seat\n" << rider->client.readFailure() << "\n" << server.err();
    rider->client.holdInput(pressing(io::c_PIThrottle));
    const auto everyStateRead = [&] {
        bool all = jeep.hull() && jeep.rounds() == vdtest::JeepReplica::c_beltRounds;
        for (const auto& [vehicle, hull] : held.hulls()) all = all && hull.hull();
        return all;
    };
    EXPECT_TRUE(rider->client.runUntil(everyStateRead, 10s)) << server.err();
    // Some seconds of driving, the jeep's state read each packet as the client's control object.
    rider->client.runUntil([] { return false; }, 3s);
    rider->client.holdInput(kesk::vd::PlayerInput());
    EXPECT_EQ(seatedIn(*rider), jeep.rootId);
    EXPECT_FALSE(rider->client.readFailed()) << rider->client.readFailure() << "\n" << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

// The sample mod's vehicles that their driver moves alone, where the level places their spawners (its other vehicles
// off): the tank behind team 1's spawn points, turned away from the base, and the aircraft at the south end of its
// strip north of them. A client of team 1 walks from his spawn point to the vehicle's door (back to the tank,
// on to the strip's edge) with the use key held, which takes him into its driver's seat, and his throttle moves it:
// the tank drives off along the ground, the aircraft gathers speed along its strip and climbs off it. A second
// client of the team, standing where he spawned, sees it go.
struct DrivenVehicleCase {
    const char* name;
    // The name of its spawner on the level.
    const char* spawner;
    // The most hit points of its armour, as its template gives them.
    float maxHitPoints;
    // The throttle that walks the soldier to its door.
    float walk;
    // How far the watcher sees it go from where it stood, and how far above that it climbs (below 0 for a vehicle
    // that keeps to the ground, asked nothing of its height).
    float distance;
    float climb;
};
class SampleModDrivenVehiclesTest : public SampleModTest, public ::testing::WithParamInterface<DrivenVehicleCase> {};

TEST_P(SampleModDrivenVehiclesTest, ItsDriverMovesItAndAnotherClientSeesIt) {
    const DrivenVehicleCase& vehicle = GetParam();
    startLogged("game.spawnWaves 0\ngame.spawnDelay 1\n" + vdtest::withoutTheSampleLevelsVehiclesBut(vehicle.spawner));
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;
    Player* driver = joinHoldingTheHull("Driver", vehicle.maxHitPoints);
    ASSERT_NE(driver, nullptr) << server.err();
    Player* watcher = joinHoldingTheHull("Watcher", vehicle.maxHitPoints);
    ASSERT_NE(watcher, nullptr) << server.err();
    for (Player* p : {driver, watcher}) {
        ASSERT_EQ(hulls.at(p).size(), 1u) << "the spawner's vehicle, held by each client\n" << server.err();
        ASSERT_TRUE(spawn(*p, 1, 1, 0)) << server.err();
    }
    const vdtest::HullReplica& seen = hulls.at(watcher).only();
    // Settled where it was made by the time the soldiers stand.
    watcher->client.runUntil([] { return false; }, 2s);
    ASSERT_TRUE(seen.hull()) << server.err();
    const kesk::orn2::Vec3 stood = seen.hull()->position;

    ASSERT_TRUE(walkIntoTheSeat(*driver, seen.rootId, vehicle.walk)) << "in the driver's seat\n" << server.err();

    driver->client.holdInput(pressing(io::c_PIThrottle));
    float highest = stood.y;
    kesk::orn2::Vec3 at = stood;
    EXPECT_TRUE(driver->client.runUntil(
        [&] {
            if (!seen.hull()) return false;
            at = seen.hull()->position;
            highest = std::max(highest, at.y);
            return kesk::orn2::distance(at, stood) > vehicle.distance && highest - stood.y > vehicle.climb;
        },
        40s))
        << "moved from " << stood.x << "/" << stood.y << "/" << stood.z << " to " << at.x << "/" << at.y << "/"
        << at.z << ", " << highest - stood.y << " above at the highest\n" << server.err();
    driver->client.holdInput(kesk::vd::PlayerInput());
    for (Player* p : {driver, watcher}) EXPECT_FALSE(p->client.readFailed()) << p->id << "\n" << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

INSTANTIATE_TEST_SUITE_P(
    Vehicles, SampleModDrivenVehiclesTest,
    ::testing::Values(
        DrivenVehicleCase{"Tank", vdtest::c_sampleTank, 400.0f, -1.0f, 10.0f, -100.0f},
        DrivenVehicleCase{"Aircraft", vdtest::c_sampleAircraft, 100.0f, 1.0f, 30.0f, 5.0f}),
    [](const ::testing::TestParamInfo<DrivenVehicleCase>& item) { return std::string(item.param.name); });

// The aircraft flown by a client, from the south end of its strip where the level places its spawner (its other
// vehicles off), at full throttle throughout: down the strip, the stick pulled back (the pitch input negative, as a
// bot pulls up) lifts it off, and let go it climbs; the roll input held right banks it, right wing down, and it
// turns right, and held left it comes level again; the yaw input held left swings its nose left; let go once more
// it flies on upright and stays high above every hill (the highest near 50), and it is never destroyed. The client
// follows it in his own replica, which his seat's camera keeps in view.
TEST_F(SampleModTest, AClientFliesTheAircraftOffTheStripAndItClimbsBanksTurnsAndYawsByHisInputs) {
    startLogged("game.spawnWaves 0\ngame.spawnDelay 1\n" +
                vdtest::withoutTheSampleLevelsVehiclesBut(vdtest::c_sampleAircraft));
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;
    Player* pilot = joinHoldingTheHull("Pilot", 100.0f);
    ASSERT_NE(pilot, nullptr) << server.err();
    ASSERT_EQ(hulls.at(pilot).size(), 1u) << "the spawner's aircraft\n" << server.err();
    ASSERT_TRUE(spawn(*pilot, 1, 1, 0)) << server.err();
    const vdtest::HullReplica& seen = hulls.at(pilot).only();
    pilot->client.runUntil([] { return false; }, 2s);
    ASSERT_TRUE(seen.hull()) << server.err();
    const kesk::orn2::Vec3 stood = seen.hull()->position;
    ASSERT_TRUE(walkIntoTheSeat(*pilot, seen.rootId, 1.0f)) << "in the pilot's seat\n" << server.err();

    // Each phase's lowest height and least up axis.
    HullTrack track;
    kesk::orn2::Vec3 at = stood;
    float lowest = at.y, leastUp = 1.0f;
    const auto watch = [&] {
        if (const world::SimpleObjectRecord* state = seen.hull()) {
            track.see(*state);
            at = state->position;
            lowest = std::min(lowest, at.y);
            leastUp = std::min(leastUp, track.axes.row(1).y);
        }
        return false;
    };
    // Holds the stick for the time or until the condition holds, and says whether it did.
    const auto fly = [&](float pitch, float roll, float yaw, std::chrono::milliseconds time,
                         const std::function<bool()>& until = [] { return false; }) {
        kesk::vd::PlayerInput input = pressing(io::c_PIThrottle);
        for (const auto& [id, value] : {std::pair{io::c_PIPitch, pitch}, {io::c_PIRoll, roll}, {io::c_PIYaw, yaw}}) {
            input.setPresent(id, true);
            input.m_values[id] = value;
        }
        pilot->client.holdInput(input);
        lowest = at.y;
        leastUp = 1.0f;
        return pilot->client.runUntil([&] { return watch() || until(); }, time);
    };
    const auto position = [&] {
        return std::to_string(at.x) + "/" + std::to_string(at.y) + "/" + std::to_string(at.z);
    };

    fly(0.0f, 0.0f, 0.0f, 6s);
    EXPECT_GT(at.z - stood.z, 50.0f) << "down the strip: " << position();
    EXPECT_TRUE(fly(-1.0f, 0.0f, 0.0f, 4s, [&] { return at.y > stood.y + 5.0f; }))
        << "off the ground, pulled up: " << position() << "\n" << server.err();
    fly(0.0f, 0.0f, 0.0f, 8s);
    EXPECT_GT(at.y, stood.y + 50.0f) << "climbing: " << position();
    EXPECT_GT(leastUp, 0.5f) << "upright";

    const float straight = track.turned;
    fly(0.0f, 1.0f, 0.0f, 1s);
    float bank = track.axes.row(0).y;
    fly(0.0f, 0.0f, 0.0f, 3s);
    bank = std::min(bank, track.axes.row(0).y);
    EXPECT_LT(bank, -0.3f) << "banked, its right wing down";
    EXPECT_GT(track.turned - straight, 0.3f) << "turned right by " << track.turned - straight << " radians";
    EXPECT_TRUE(fly(0.0f, -1.0f, 0.0f, 3s, [&] { return track.axes.row(0).y > -0.05f; }))
        << "level again; its right axis' height " << track.axes.row(0).y;

    const float ahead = track.turned;
    fly(0.0f, 0.0f, -1.0f, 1s);
    EXPECT_LT(track.turned - ahead, -0.2f) << "its nose swung left by " << ahead - track.turned << " radians";

    fly(0.0f, 0.0f, 0.0f, 10s);
    EXPECT_GT(leastUp, 0.0f) << "never over on its back";
    EXPECT_GT(lowest, 60.0f) << "high above the hills: " << position();
    std::cerr << "flown to " << position() << ", its up axis no lower than " << leastUp << " let go\n";
    pilot->client.holdInput(kesk::vd::PlayerInput());
    EXPECT_EQ(eventLog().find("destroyVehicle"), std::string::npos) << eventLog();
    EXPECT_FALSE(pilot->client.readFailed()) << pilot->client.readFailure() << "\n" << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

// The boat on the lake west of the middle, moored where the level places its spawner (its other vehicles off): a
// client that stands at his base sees it float there, on the water (at 20), at a steady height for seconds on end.
TEST_F(SampleModTest, TheBoatFloatsOnTheLake) {
    startLogged("game.spawnWaves 0\ngame.spawnDelay 1\n" +
                vdtest::withoutTheSampleLevelsVehiclesBut(vdtest::c_sampleBoat));
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;
    Player* watcher = joinHoldingTheHull("Watcher", 100.0f);
    ASSERT_NE(watcher, nullptr) << server.err();
    ASSERT_EQ(hulls.at(watcher).size(), 1u) << "the spawner's boat\n" << server.err();
    ASSERT_TRUE(spawn(*watcher, 1, 1, 0)) << server.err();
    const vdtest::HullReplica& seen = hulls.at(watcher).only();
    watcher->client.runUntil([] { return false; }, 3s);
    ASSERT_TRUE(seen.hull()) << server.err();
    constexpr float c_water = 20.0f;
    float low = seen.hull()->position.y, high = low;
    watcher->client.runUntil(
        [&] {
            low = std::min(low, seen.hull()->position.y);
            high = std::max(high, seen.hull()->position.y);
            return false;
        },
        5s);
    const kesk::orn2::Vec3 at = seen.hull()->position;
    // The hull's bottom is 1 below its centre (the crate's half size).
    EXPECT_GT(low - 1.0f, c_water - 0.5f) << "afloat, its hull's bottom near the surface";
    EXPECT_LT(high - 1.0f, c_water + 0.5f) << "riding on the water";
    EXPECT_LT(high - low, 0.3f) << "at a steady height";
    EXPECT_LT(kesk::orn2::distance(at, kesk::orn2::Vec3(300.0f, at.y, 500.0f)), 3.0f) << at.x << "/" << at.z;
    EXPECT_FALSE(watcher->client.readFailed()) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

// The engineer kit's grenade, as a client throws it: team 1's thrower turns to his team mate and walks up to within
// 2.5 to 4 of him, takes the grenade (the fourth item key) and throws it once. It lands beside the mate and rests
// on the ground, and its fuse, 3 s after the throw, blasts it there: the mate, whose hit points stood whole until
// then, loses some tens of them.
TEST_F(SampleModTest, AThrownGrenadeHurtsTheSoldierBesideItAtTheEndOfItsFuse) {
    // The level's jeep, between the two spawn points, would stand in the thrower's way to his mate.
    startLogged("game.spawnWaves 0\ngame.spawnDelay 1\ngame.setKit 1 KTEngineer sample_engineer\n" +
                vdtest::withoutTheSampleLevelsVehiclesBut());
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;
    Player* thrower = joinPlayer("Thrower", 1);
    ASSERT_NE(thrower, nullptr) << server.err();
    Player* mate = joinPlayer("Mate", 1);
    ASSERT_NE(mate, nullptr) << server.err();
    ASSERT_TRUE(spawn(*thrower, 1, 1, kesk::vd::KTEngineer)) << server.err();
    ASSERT_TRUE(spawn(*mate, 1, 1, 0)) << server.err();
    thrower->client.runUntil([] { return false; }, 2s);
    const world::VDSoldierRecord* standing = newestOf(*mate);
    ASSERT_NE(standing, nullptr);
    ASSERT_EQ(standing->hitPoints, 100);
    const kesk::orn2::Vec3 at = standing->position;

    float apart = 0.0f;
    kesk::orn2::Mat4 facing = kesk::orn2::Mat4::identity();
    const auto face = [&] {
        const world::VDSoldierRecord* s = newestOf(*thrower);
        if (!s) return false;
        facing = kesk::orn2::Mat4::identity();
        world::quaternionToMatrix(s->rotation, facing);
        facing.setRow(3, s->position);
        apart = std::hypot(at.x - s->position.x, at.z - s->position.z);
        return true;
    };
    // Turned toward him, 2.5 to 4 from him (walking up or backing off), then still and in line: a throw from there
    // lands a few beyond him.
    EXPECT_TRUE(thrower->client.runUntil(
        [&] {
            if (!face()) return false;
            const bool inLine = std::fabs(vdtest::yawToward(facing, at)) < 2.0f;
            const float step = !inLine ? 0.0f : apart > 4.0f ? 1.0f : apart < 2.5f ? -1.0f : 0.0f;
            thrower->client.holdInput(vdtest::lookToward(
                facing, at, step != 0.0f ? pressing(io::c_PIThrottle, step) : kesk::vd::PlayerInput()));
            return step == 0.0f && inLine;
        },
        20s))
        << apart << " apart\n" << server.err();
    thrower->client.holdInput(pressing(io::c_PIMenuSelect4));
    thrower->client.runUntil([] { return false; }, 500ms);
    thrower->client.holdInput(kesk::vd::PlayerInput());
    thrower->client.runUntil([] { return false; }, 500ms);
    ASSERT_EQ(newestOf(*mate)->hitPoints, 100) << server.err();

    const auto thrown = std::chrono::steady_clock::now();
    thrower->client.holdInput(pressing(io::c_PIFire));
    thrower->client.runUntil([] { return false; }, 300ms);
    thrower->client.holdInput(kesk::vd::PlayerInput());
    int32_t left = 100;
    const bool hurt = mate->client.runUntil(
        [&] {
            const world::VDSoldierRecord* s = newestOf(*mate);
            if (s) left = s->hitPoints;
            return left < 100;
        },
        15s);
    EXPECT_TRUE(hurt) << "the mate still has " << left << "\n" << server.err();
    EXPECT_GE(std::chrono::steady_clock::now() - thrown, 2500ms) << "hurt by the fuse's blast, not at the throw";
    // A few away, standing in full view: some tens of points, not all of them.
    EXPECT_LT(left, 90) << "the blast beside him";
    EXPECT_GT(left, 0) << "a blast beside him, not a hit";
    for (Player* p : {thrower, mate}) EXPECT_FALSE(p->client.readFailed()) << server.err();
}

// The boat moored off the lake's east shore, where the level places its spawner (its other vehicles off), and a
// client of team 1 that spawns in the team's lakeside group: his soldier stands on the shore, walks down into the
// shallows toward the boat's east door with the use key held, which takes him into its driver's seat, and his
// throttle moves the boat off across the water.
TEST_F(SampleModTest, ASoldierSpawnedByTheLakeBoardsTheBoatAndSailsIt) {
    startLogged("game.spawnWaves 0\ngame.spawnDelay 1\n" +
                vdtest::withoutTheSampleLevelsVehiclesBut(vdtest::c_sampleBoat));
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;
    Player* sailor = joinHoldingTheHull("Sailor", 100.0f);
    ASSERT_NE(sailor, nullptr) << server.err();
    ASSERT_EQ(hulls.at(sailor).size(), 1u) << "the spawner's boat\n" << server.err();
    constexpr uint8_t c_lakeside = 4;
    ASSERT_TRUE(spawn(*sailor, 1, c_lakeside, 0)) << server.err();
    sailor->client.runUntil([] { return false; }, 2s);
    const world::VDSoldierRecord* standing = newestOf(*sailor);
    ASSERT_NE(standing, nullptr);
    EXPECT_LT(std::hypot(standing->position.x - 335.0f, standing->position.z - 500.0f), 1.0f)
        << "on the shore: " << standing->position.x << "/" << standing->position.z;
    EXPECT_GT(standing->position.y, 20.0f) << "above the water";
    const vdtest::HullReplica& seen = hulls.at(sailor).only();
    ASSERT_TRUE(seen.hull()) << server.err();
    const kesk::orn2::Vec3 moored = seen.hull()->position;
    const kesk::orn2::Vec3 door(moored.x + 3.0f, moored.y, moored.z);

    kesk::vd::PlayerInput walking = pressing(io::c_PIThrottle);
    walking.setPresent(io::c_PIUse, true);
    walking.m_values[io::c_PIUse] = 1.0f;
    kesk::orn2::Vec3 at = standing->position;
    EXPECT_TRUE(sailor->client.runUntil(
        [&] {
            if (const world::VDSoldierRecord* s = newestOf(*sailor)) {
                kesk::orn2::Mat4 facing = kesk::orn2::Mat4::identity();
                world::quaternionToMatrix(s->rotation, facing);
                facing.setRow(3, s->position);
                at = s->position;
                sailor->client.holdInput(vdtest::lookToward(facing, door, walking));
            }
            return seatedIn(*sailor) == seen.rootId;
        },
        40s))
        << "in the boat's driver's seat; the soldier at " << at.x << "/" << at.y << "/" << at.z << "\n"
        << server.err();
    sailor->client.holdInput(kesk::vd::PlayerInput());
    sailor->client.runUntil([] { return false; }, 300ms);

    const kesk::orn2::Vec3 boarded = seen.hull()->position;
    sailor->client.holdInput(pressing(io::c_PIThrottle));
    kesk::orn2::Vec3 sailed = boarded;
    float lowest = boarded.y;
    EXPECT_TRUE(sailor->client.runUntil(
        [&] {
            sailed = seen.hull()->position;
            lowest = std::min(lowest, sailed.y);
            return kesk::orn2::distance(sailed, boarded) > 10.0f;
        },
        30s))
        << "sailed from " << boarded.x << "/" << boarded.z << " to " << sailed.x << "/" << sailed.z << "\n"
        << server.err();
    sailor->client.holdInput(kesk::vd::PlayerInput());
    // The hull's bottom is 1 below its centre.
    EXPECT_GT(lowest - 1.0f, 19.0f) << "afloat all the way";
    EXPECT_FALSE(sailor->client.readFailed()) << server.err();
}

// The sample mod's tank, aircraft and boat: where it stands at rest (the tank behind team 1's spawn points and the
// aircraft at the south end of its strip, as the level places them; the boat where the start-up script places a
// spawner of its own, on the lake's deep water) it stands and keeps its armour, so even a slow drain at rest shows,
// and let go 2 above the ground by a spawner of the start-up script's (the aircraft onto its wheels) it lands and
// stands. The level's own vehicles that a case does not use are off. The event log holds no destroyed vehicle, and a
// client of team 1 sees it where it was placed, at rest.
struct StandingVehicleCase {
    const char* name;
    const char* spawner;
    float x, z;
    // The height of its centre as it stands there, and how far above that its spawner is placed.
    float rest;
    float drop;
    // Its spawner's turn, when it has one.
    const char* rotation;
    // The most hit points of its armour, as its template gives them.
    float maxHitPoints;
    std::chrono::seconds watched;
    // How far from its place it may come to rest: the aircraft's wheels roll it a little down the slope it lands on.
    float roll = 3.0f;
    // The name of the level's own spawner of it that stands there, or null for a spawner the start-up script places.
    const char* shipped = nullptr;
};
class SampleModStandingVehicleTest : public SampleModTest, public ::testing::WithParamInterface<StandingVehicleCase> {
protected:
    // Hosts the map list's level (the sample level unless the test wrote another) after the start-up lines `before`
    // (by default those that switch off the sample level's own vehicles), with the vehicle's spawner placed `drop`
    // above where it rests unless the level's own stands there, and joins a client of team 1 that holds the vehicle
    // and stands at his base; null when that failed.
    Player* placeAndWatch(const StandingVehicleCase& v, float drop,
                          const std::string& before = vdtest::withoutTheSampleLevelsVehiclesBut()) {
        std::string placement = before + "game.spawnWaves 0\ngame.spawnDelay 1\n";
        if (!v.shipped) {
            placement += std::string("Object.create ") + v.spawner + "\nObject.absolutePosition " +
                         std::to_string(v.x) + "/" + std::to_string(v.rest + drop) + "/" + std::to_string(v.z) + "\n";
            if (v.rotation) placement += std::string("Object.rotation ") + v.rotation + "\n";
        }
        startLogged(placement);
        if (HasFatalFailure()) return nullptr;
        Player* watcher = joinPlayer("Watcher", 1, [&](Player& p, vdtest::GameTestClient::JoinRequest& request) {
            hulls.emplace(&p, v.maxHitPoints).first->second.ask(p.client, request);
        });
        if (!watcher || hulls.at(watcher).size() != 1 || !spawn(*watcher, 1, 1, 0)) return nullptr;
        return watcher;
    }
    // Whether the event log names a destroyed vehicle within the time; `each` looks at the client's state on every
    // step.
    bool destroyedWithin(Player& watcher, std::chrono::seconds watched, const std::function<void()>& each = {}) {
        return watcher.client.runUntil(
            [&] {
                if (each) each();
                return eventLog().find("\"destroyVehicle\"") != std::string::npos;
            },
            watched);
    }
};

TEST_P(SampleModStandingVehicleTest, ItStandsUnharmedWhereItWasPlaced) {
    const StandingVehicleCase& v = GetParam();
    vdtest::SampleLevelStates states;
    Player* watcher = placeAndWatch(v, v.drop, vdtest::withoutTheSampleLevelsVehiclesBut(v.shipped));
    if (HasFatalFailure()) return;
    ASSERT_NE(watcher, nullptr) << "the spawner's vehicle, held by the client\n" << server.err();
    const vdtest::HullReplica& seen = hulls.at(watcher).only();
    // The hit points of the hull's first state the client saw; -1 before one arrived.
    int32_t firstSeen = -1;
    EXPECT_FALSE(destroyedWithin(*watcher, v.watched, [&] {
        if (firstSeen < 0 && seen.hull()) firstSeen = seen.hull()->hitPoints;
    })) << eventLog();
    ASSERT_TRUE(seen.hull()) << server.err();
    const kesk::orn2::Vec3 at = seen.hull()->position;
    EXPECT_LT(kesk::orn2::distance(at, kesk::orn2::Vec3(v.x, at.y, v.z)), v.roll) << at.x << "/" << at.z;
    EXPECT_NEAR(at.y, v.rest, 0.5f) << "at rest on the ground or the water";
    if (v.drop == 0.0f) {
        // Placed where it rests it loses at most a twentieth settling onto its wheels (the tank's track wheels bump
        // the ground as it appears), and nothing while it stands: the server sends whole hit points, rounded up, so
        // a drain of one point in the watch shows.
        EXPECT_GE(firstSeen, 0.95f * v.maxHitPoints) << "its armour as it came to rest";
        EXPECT_EQ(seen.hull()->hitPoints, firstSeen) << "its armour, unchanged while it stood";
    } else {
        EXPECT_GT(seen.hull()->hitPoints, 0.5f * v.maxHitPoints) << "its armour as the client sees it";
    }
    EXPECT_FALSE(watcher->client.readFailed()) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

INSTANTIATE_TEST_SUITE_P(
    Vehicles, SampleModStandingVehicleTest,
    ::testing::Values(
        StandingVehicleCase{"TankAtRest", "tank_spawner", 205.0f, 185.0f, 37.75f, 0.0f, "180/0/0", 400.0f, 20s, 3.0f,
                            vdtest::c_sampleTank},
        StandingVehicleCase{"AircraftAtRest", "aircraft_spawner", 205.0f, 265.0f, 38.59f, 0.0f, nullptr, 100.0f, 20s,
                            3.0f, vdtest::c_sampleAircraft},
        StandingVehicleCase{"BoatAtRest", "boat_spawner", 265.0f, 500.0f, 21.15f, 0.0f, nullptr, 100.0f, 20s},
        StandingVehicleCase{"TankDropped", "tank_spawner", 205.0f, 185.0f, 37.75f, 2.0f, "180/0/0", 400.0f, 10s},
        StandingVehicleCase{"AircraftDropped", "aircraft_spawner", 205.0f, 185.0f, 37.2f, 2.0f, nullptr, 100.0f, 10s,
                            15.0f},
        StandingVehicleCase{"BoatDropped", "boat_spawner", 220.0f, 185.0f, 38.83f, 2.0f, nullptr, 100.0f, 10s}),
    [](const ::testing::TestParamInfo<StandingVehicleCase>& item) { return std::string(item.param.name); });

// What spares a landing still destroys a crash: the aircraft let go 20 above the ground, where it lands at some 20.
TEST_F(SampleModStandingVehicleTest, TheAircraftIsDestroyedByAFallOf20) {
    vdtest::SampleLevelStates states;
    const StandingVehicleCase aircraft{"", "aircraft_spawner", 205.0f, 185.0f, 37.2f, 0.0f, nullptr, 100.0f, 10s};
    Player* watcher = placeAndWatch(aircraft, 20.0f);
    if (HasFatalFailure()) return;
    ASSERT_NE(watcher, nullptr) << server.err();
    EXPECT_TRUE(destroyedWithin(*watcher, 10s)) << eventLog();
    const std::string log = eventLog();
    EXPECT_NE(log.find("<vd:param type=\"string\" name=\"vehicle\">aircraft</vd:param>"), std::string::npos) << log;
    EXPECT_TRUE(server.running()) << server.err();
}

// The AI level's own script takes the place of the sample level's and keeps its reach of what a client is sent: a
// client of team 1 at his base there sees the aircraft its spawner made at the strip's south end, 65 away, standing
// whole where it was placed. No bots fill the teams and the level's base vehicles are off, so the aircraft is the
// first object made at run time.
TEST_F(SampleModStandingVehicleTest, OnTheAILevelAClientAtHisBaseSeesTheAircraftStandingOnTheStrip) {
    install.write("mods/vd2740/settings/maplist.con",
                  "game.addLevel ai_sample GPM_CQ vd2740\ngame.setCurrentLevel ai_sample GPM_CQ vd2740\n");
    vdtest::SampleLevelStates states;
    const StandingVehicleCase aircraft{"", "aircraft_spawner", 205.0f, 265.0f, 38.59f, 0.0f, nullptr, 100.0f, 5s};
    Player* watcher =
        placeAndWatch(aircraft, 0.0f, std::string(vdtest::c_withoutTheAILevelsBaseVehicles) + "game.autoSpawnBots 0\n");
    if (HasFatalFailure()) return;
    ASSERT_NE(watcher, nullptr) << server.err();
    const vdtest::HullReplica& seen = hulls.at(watcher).only();
    EXPECT_FALSE(destroyedWithin(*watcher, aircraft.watched)) << eventLog();
    ASSERT_TRUE(seen.hull()) << "the aircraft's hull, 65 from the client's soldier\n" << server.err();
    const kesk::orn2::Vec3 at = seen.hull()->position;
    EXPECT_LT(kesk::orn2::distance(at, kesk::orn2::Vec3(aircraft.x, at.y, aircraft.z)), aircraft.roll)
        << at.x << "/" << at.z;
    EXPECT_NEAR(at.y, aircraft.rest, 0.5f) << "on its wheels on the strip";
    EXPECT_EQ(seen.hull()->hitPoints, 100) << "its armour";
    EXPECT_FALSE(watcher->client.readFailed()) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

// The kits the event log says each player picked up, by player id, in the log's order.
std::map<int32_t, std::vector<std::string>> kitsLoggedByPlayer(const std::string& log) {
    std::map<int32_t, std::vector<std::string>> kits;
    for (const vdtest::LoggedEvent& event : vdtest::eventsOf(log))
        if (event.name == "pickupKit" && !event.param("player_id").empty() && !event.param("kit").empty())
            kits[std::atoi(event.param("player_id").c_str())].push_back(event.param("kit"));
    return kits;
}

// The ghost of the first kit the player was heard to pick up; null before.
const kesk::vd::CreateObjectEvent* kitPickedUpBy(const Events& heard, int32_t id) {
    for (const auto& e : heard) {
        if (e->getType() != kesk::vd::GEHandlePickup) continue;
        const auto& pickup = static_cast<const kesk::vd::HandlePickupEvent&>(*e);
        if (pickup.m_playerId != id) continue;
        for (const kesk::vd::CreateObjectEvent* created : vdtest::GameTestClient::objectsCreated(heard))
            if (created->m_networkId == pickup.m_itemNetworkId) return created;
    }
    return nullptr;
}

// The kit table as the sample level ships it, the start-up script naming no kit: a client of either team that spawns
// with the type of one of the level's three roles is handed that role's kit. He hears his pick-up of it and the kit's
// ghost made, of one template for each role whichever his team, and the event log names the kit for him. A client
// asking for a type the level does not hand out lives on without a kit.
TEST_F(SampleModTest, TheSampleLevelHandsOutTheKitOfEachRoleToEitherTeam) {
    const struct {
        uint8_t team;
        uint8_t type;
        const char* kit;  // null: none
    } cases[] = {{1, kesk::vd::KTScout, nullptr},
                 {2, kesk::vd::KTAT, nullptr},
                 {1, kesk::vd::KTAssault, "sample_assault"},
                 {1, kesk::vd::KTMedic, "sample_medic"},
                 {1, kesk::vd::KTEngineer, "sample_engineer"},
                 {2, kesk::vd::KTAssault, "sample_assault"},
                 {2, kesk::vd::KTMedic, "sample_medic"},
                 {2, kesk::vd::KTEngineer, "sample_engineer"}};
    startLogged("game.spawnWaves 0\ngame.spawnDelay 1\n");
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;
    // The template of each kit, as the clients' ghosts of it give it.
    std::map<std::string, uint32_t> templateOf;
    std::vector<Player*> soldiers;
    for (const auto& c : cases) {
        const std::string name = std::string(c.kit ? c.kit : "none") + std::to_string(c.team);
        SCOPED_TRACE(name);
        Player* soldier = joinPlayer(name, c.team);
        ASSERT_NE(soldier, nullptr) << server.err();
        soldiers.push_back(soldier);
        ASSERT_TRUE(spawn(*soldier, c.team, c.team, c.type)) << server.err();
        if (!c.kit) continue;
        // His pick-up and his kit's ghost, whose template is the role's.
        const kesk::vd::CreateObjectEvent* made = nullptr;
        const bool handedOver = soldier->client.runUntil(
            [&] {
                soldier->client.takeEvents(soldier->heard);
                return (made = kitPickedUpBy(soldier->heard, soldier->id)) != nullptr;
            },
            10s);
        EXPECT_TRUE(handedOver) << "no kit picked up\n" << server.err();
        if (made) {
            EXPECT_EQ(templateOf.emplace(c.kit, made->m_templateId).first->second, made->m_templateId);
        }
    }
    EXPECT_EQ(templateOf.size(), 3u);
    std::map<uint32_t, std::string> roleOf;
    for (const auto& [kit, templateId] : templateOf)
        EXPECT_TRUE(roleOf.emplace(templateId, kit).second) << kit << " shares a template with " << roleOf[templateId];

    // The log is written as the kits are handed out: once the last soldier's is there, so would be any of those
    // who spawned before him, the kitless ones first.
    std::map<int32_t, std::vector<std::string>> logged;
    soldiers.back()->client.runUntil(
        [&] {
            logged = kitsLoggedByPlayer(eventLog());
            return logged.count(soldiers.back()->id) != 0;
        },
        10s);
    for (size_t i = 0; i < soldiers.size(); ++i) {
        Player& p = *soldiers[i];
        SCOPED_TRACE(std::to_string(cases[i].team) + " asks for kit type " + std::to_string(cases[i].type));
        const std::vector<std::string> expected =
            cases[i].kit ? std::vector<std::string>{cases[i].kit} : std::vector<std::string>{};
        EXPECT_EQ(logged[p.id], expected) << eventLog();
        if (!cases[i].kit) {
            p.client.takeEvents(p.heard);
            for (const auto& e : p.heard)
                EXPECT_FALSE(e->getType() == kesk::vd::GEHandlePickup &&
                             static_cast<const kesk::vd::HandlePickupEvent&>(*e).m_playerId == p.id)
                    << "a pick-up told of the kitless soldier";
            const world::VDSoldierRecord* standing = newestOf(p);
            ASSERT_NE(standing, nullptr);
            EXPECT_GT(standing->hitPoints, 0) << "he lives";
        }
        EXPECT_FALSE(p.client.readFailed()) << server.err();
    }
    EXPECT_TRUE(server.running()) << server.err();
}

}  // namespace
}  // namespace samplemodtest
