// A bot taking cover on the running server: a copy of the AI sample level, its soldiers' take-cover behaviour and
// cover search radius as shipped, keeps their fire behaviour from bidding, so what a shot-at bot does is his cover
// alone. A bot of team 2 stands on foot and a joined client of team 1 30 m from him fires his rifle past him in
// bursts as a real client fires it, the rounds striking the ground beyond him. Between the level's two crates
// (the bot at 500/20/490, the shooter east of him) he runs behind one; with no crate in reach, on a slope in the
// level's south-east, he lies down and crawls downhill away from the shooter. At the wheel of the shipped jeep he
// drives it behind a crate. What he does is read off the shooter's own replica of his soldier, or of the jeep.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Io/Net/NetworkableMath.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "support/Aiming.h"
#include "support/BotSoldiers.h"
#include "support/EventLogFiles.h"
#include "support/GameTestClient.h"
#include "support/ListedServerTest.h"
#include "support/SampleLevelStates.h"
#include "support/SpawnRequests.h"
#include "support/StagedLevel.h"
#include "support/SampleVehicles.h"
#include "support/VehicleReplicas.h"

namespace coverbotstest {
namespace {

#ifdef VD_OKRPACK

using namespace std::chrono_literals;
namespace io = kesk::orn2::io;
namespace world = kesk::orn2::world;
using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
using Clock = std::chrono::steady_clock;

kesk::vd::PlayerInput press(uint32_t id) {
    kesk::vd::PlayerInput input;
    input.setPresent(id, true);
    input.m_values[id] = 1.0f;
    return input;
}

const world::VDSoldierRecord* newestOf(vdtest::GameTestClient& client, uint16_t id) {
    auto* soldier = dynamic_cast<world::VDSoldierNetworkable*>(client.ghostOf(id));
    if (!soldier || soldier->getRingCount() == 0) return nullptr;
    return soldier->getRingEntry(soldier->getNewestIndex());
}

float groundDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Firing for 3.5 s of every 5, reloading (a second) in the rest; the gap stays within a fire event's 3 s life.
bool inBurst(std::chrono::steady_clock::duration sinceFirstShot) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(sinceFirstShot).count() % 5000 < 3500;
}

// Whether the segment misses a crate, the cube of side 2 about its position, unturned.
bool missesCrate(const Vec3& from, const Vec3& to, const Vec3& crate) {
    const float start[3] = {from.x, from.y, from.z}, end[3] = {to.x, to.y, to.z};
    const float centre[3] = {crate.x, crate.y, crate.z};
    float enter = 0.0f, leave = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float low = centre[axis] - 1.0f, high = centre[axis] + 1.0f, step = end[axis] - start[axis];
        if (std::fabs(step) < 1e-6f) {
            if (start[axis] < low || start[axis] > high) return true;
            continue;
        }
        float a = (low - start[axis]) / step, b = (high - start[axis]) / step;
        if (a > b) std::swap(a, b);
        enter = std::max(enter, a);
        leave = std::min(leave, b);
        if (enter > leave) return true;
    }
    return false;
}

class CoverBotsTest : public vdtest::ListedServerTest {
protected:
    // Where the bot and the shooter spawn, each a little above the ground there, and the point 4 m beside the bot
    // on the ground that the shooter aims at, so that the rounds pass him by.
    struct Ground {
        Vec3 bot;
        Vec3 shooter;
        Vec3 aim;
    };
    // Between the crates, the ground near 34: the shooter 30 m east, the rounds passing south of the bot.
    static constexpr Ground c_middle{Vec3(500, 36, 490), Vec3(530, 36, 490), Vec3(500, 0, 486)};

    static std::string at(const Vec3& p) {
        return std::to_string(p.x) + "/" + std::to_string(p.y) + "/" + std::to_string(p.z);
    }

    // The AI sample level with the soldiers' fire silenced, the crates placed by `crates`, team 2's spawn point where
    // the bot is to stand and team 1's where the shooter is. `seating` comes in the start-up script before the bot's
    // player is made.
    void hostCoverLevel(const std::string& crates, const Ground& ground = c_middle, const std::string& seating = {}) {
        m_ground = ground;
        namespace fs = std::filesystem;
        fs::copy(VD_AI_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive);
        const auto edit = [&](const std::string& from, const std::string& to) {
            ASSERT_TRUE(vdtest::editStaged(install, "objects/ai/ai.con", from, to)) << from;
        };
        // Staged still: the bot does not answer the shots, so what he does is his cover alone. As shipped he sees
        // the shooter and shoots back, the level weighing fire above cover.
        edit("aiSettings.setBehaviourModifier Fire 8\n", "aiSettings.setBehaviourModifier Fire 0\n");
        if (HasFatalFailure()) return;
        install.write("stage/staticobjects.con", "Object.create terrain_carrier\n"
                                                 "Object.create spawnpoint_team1\nObject.absolutePosition " +
                                                     at(ground.shooter) +
                                                     "\nObject.create spawnpoint_team2\nObject.absolutePosition " +
                                                     at(ground.bot) + "\n" + crates);
        ASSERT_TRUE(vdtest::hostStagedLevel(install, "ai_cover"));
        addSettings("game.serverGameStartDelay 0\n");
        // The level's base vehicles are off: the clients know the objects made at run time by the order the
        // server first announces them, which the vehicles would head.
        install.write(c_autoexec,
                      std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
                      "game.autoSpawnBots 0\n"
                      // The round under way is the one the bot spawned in: with two humans the game would start
                      // afresh, and a bot added by hand spawns only once.
                      "game.setMinNrOfPlayers 3\n"
                      "AI.saiEnable 0\n"
                      "game.setKit 1 KTAssault sample_assault\ngame.setKit 2 KTAssault sample_assault\n" + seating +
                      "game.createAIPlayer Hider 2 KTAssault " + at(ground.bot) + "\nPlayer.spawnGroup 2\n"
                      "AI.addUnspawnedBot Hider 2 default Basic\n");
    }

    // What the shooter saw of the bot's soldier: where he first stood, and each newest state from the first round
    // on.
    struct Seen {
        Vec3 landed;
        Vec3 shooter;
        std::vector<world::VDSoldierRecord> states;
        // When and where he was first seen lying, from his first state on, and how long after that he was first
        // seen up.
        std::optional<Clock::time_point> laid;
        Vec3 lyingAt;
        std::optional<Clock::duration> upAfter;
    };

    // Called with each newest state of the bot from the first wait on.
    void watch(Seen& seen, const world::VDSoldierRecord& hider) const {
        const Clock::time_point now = Clock::now();
        if (lying(hider)) {
            if (!seen.laid) {
                seen.laid = now;
                seen.lyingAt = hider.position;
            }
        } else if (seen.laid && !seen.upAfter) {
            seen.upAfter = now - *seen.laid;
        }
    }

    // Starts the server and joins the shooter to team 1 with the assault kit, `ask` adding what else the client is
    // to hold; returns once he has spawned.
    void joinTheShooter(const std::function<void(vdtest::GameTestClient::JoinRequest&)>& ask) {
        ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
        ASSERT_NO_FATAL_FAILURE(awaitListing());
        vdtest::GameTestClient::JoinRequest request;
        request.name = "Shooter";
        request.team = 1;
        ask(request);
        const int32_t id = join(client, request, heard);
        ASSERT_GE(id, 0) << server.out();
        vdtest::askToSpawn(client, 1, 1, kesk::vd::KTAssault);
        ASSERT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreSpawned, id, 1)) << server.out();
        const auto spawned = [&] { return client.ownSoldierId() != 0 && newestOf(client, client.ownSoldierId()); };
        ASSERT_TRUE(client.runUntil(spawned, 20s)) << server.out();
    }

    // Once the bot is in place: the shooter draws his rifle (2 s, `watch` called at each packet), turns toward the
    // aim point beside the bot, his view tilted a little down, and fires in bursts. `watch` is called at every
    // packet, told whether the shooter is firing yet, until it returns true or `window` has passed since the first
    // round. Where the shooter stood goes to `shooterAt`.
    void fireBesideTheBot(const std::function<bool(bool firing)>& watch, std::chrono::milliseconds window,
                          Vec3& shooterAt) {
        const uint16_t own = client.ownSoldierId();
        // Down on the ground first, the rifle drawn with its item key.
        client.holdInput(press(io::c_PIMenuSelect3));
        client.runUntil(
            [&] {
                client.takeEvents(heard);
                watch(false);
                return false;
            },
            2s);
        client.holdInput(kesk::vd::PlayerInput());
        shooterAt = newestOf(client, own)->position;
        ASSERT_LT(groundDistance(shooterAt, m_ground.shooter), 1.0f);
        const Vec3 aim(m_ground.aim.x, shooterAt.y, m_ground.aim.z);

        bool firing = false;
        int32_t ticks = 0;
        std::chrono::steady_clock::time_point firstShot;
        client.runUntil(
            [&] {
                client.takeEvents(heard);
                const world::VDSoldierRecord* shooter = newestOf(client, own);
                if (!shooter) return false;
                Mat4 facing = Mat4::identity();
                world::quaternionToMatrix(shooter->rotation, facing);
                facing.setRow(3, shooter->position);
                const bool inLine = std::fabs(vdtest::yawToward(facing, aim)) < 0.3f;
                if (inLine && !firing) firing = true, firstShot = std::chrono::steady_clock::now();
                // The rifle's magazine of thirty lasts three seconds and it does not reload by itself, so the
                // shooter reloads between bursts: without it the fire, and the danger, would end after one.
                kesk::vd::PlayerInput held;
                if (firing) held = inBurst(std::chrono::steady_clock::now() - firstShot) ? press(io::c_PIFire)
                                                                                          : press(io::c_PIReload);
                // The vertical look, down (a positive value looks up), for the first 40 packets: the rounds leave a
                // little below level, so they come down on the ground short of their reach rather than end in the
                // air, where nobody hears of them: a bot is warned of a round only where it lands or hits.
                held.setPresent(io::c_PIMouseLookY, true);
                held.m_values[io::c_PIMouseLookY] = ++ticks <= 40 ? -0.05f : 0.0f;
                client.holdInput(vdtest::lookToward(facing, aim, held, 0.1f));
                const bool done = watch(firing);
                return firing && (done || std::chrono::steady_clock::now() - firstShot > window);
            },
            window + 20s);
        client.holdInput(kesk::vd::PlayerInput());
        ASSERT_TRUE(firing) << "the shooter never turned toward his aim";
    }

    // The bot on foot: starts the server, joins the shooter, and once both soldiers stand on the ground fires
    // beside the bot until `done` holds of the bot's newest state or `window` has passed since the first round.
    void fireAtTheBot(Seen& seen, const std::function<bool(const world::VDSoldierRecord&)>& done,
                      std::chrono::milliseconds window) {
        // In the order the server first announces an object of each template after the bot's camera (held as a
        // camera): the soldiers; nothing of the rest.
        ASSERT_NO_FATAL_FAILURE(joinTheShooter([](vdtest::GameTestClient::JoinRequest& request) {
            request.runTimeClasses = {world::VDSoldierNetworkableTraits::c_classId, 0};
        }));
        uint16_t bot = 0;
        ASSERT_TRUE(client.runUntil(
            [&] {
                client.takeEvents(heard);
                bot = vdtest::soldierOfBot(heard, "Hider");
                return bot != 0 && newestOf(client, bot);
            },
            20s))
            << "the bot's soldier " << bot << "\n" << server.out();
        // Where the bot first stands, taken at his first state: once he has looked round and seen the shooter,
        // the shooter alone is a danger he may start to take cover from before the first round.
        seen.landed = newestOf(client, bot)->position;
        ASSERT_LT(groundDistance(seen.landed, m_ground.bot), 1.0f) << "the bot stands where it was put";
        ASSERT_NO_FATAL_FAILURE(fireBesideTheBot(
            [&](bool firing) {
                const world::VDSoldierRecord* hider = newestOf(client, bot);
                if (!hider) return false;
                watch(seen, *hider);
                if (!firing) return false;
                seen.states.push_back(*hider);
                return done(*hider);
            },
            window, seen.shooter));
        ASSERT_FALSE(seen.states.empty());
    }

    bool lying(const world::VDSoldierRecord& state) const { return state.lowerBodyState == states.index("Lb_Lie"); }

    static std::string describe(const Seen& seen) {
        std::ostringstream text;
        const world::VDSoldierRecord& last = seen.states.back();
        text << "landed at " << seen.landed.x << "/" << seen.landed.y << "/" << seen.landed.z << ", shooter at "
             << seen.shooter.x << "/" << seen.shooter.y << "/" << seen.shooter.z << "; last " << last.position.x
             << "/" << last.position.y << "/" << last.position.z << ", " << last.hitPoints
             << " hit points, lower body state " << last.lowerBodyState << "\n";
        return text.str();
    }

    void stop() {
        leaveAndQuit(client);
    }

    Ground m_ground = c_middle;
    vdtest::SampleLevelStates states;
    // The jeeps the shooter holds; they outlive the client, whose replicas rest on them.
    vdtest::JeepReplicas jeeps;
    vdtest::GameTestClient client;
    Events heard;
};

// With no crate within reach the bot takes cover on open ground: the shooter 30 m north, up the slope, and the
// lowest free ground of the 100 m box beyond the bot some 10 m below him to the south. Down at once (he lies as
// soon as he sees the shooter), unhurt by the rounds that pass west of him, he crawls off downhill, away from the
// shooter. The crawl is a move with a pose rule of its own, redecided every 10 s: lie while his threat level is
// above a threshold it draws between 1 and 90, else stand. A bot keeps a pose for 10 s after the key that took it
// unless he is to lie, so he lies through that hold whatever the rule says; after it, with his threat level at or
// below the threshold, he stands and runs on, the danger not gone and his cover still the winning behaviour.
// Watched to the end of the hold: he never stands up before it, and by then he is well off. His path runs through
// the path map's region points on the way to the low ground, and which of the routes of equal cost it takes (the
// search breaks ties with draws of the global random generator, which vary from run to run) decides its first leg:
// south-east down the slope, east along it nearly level, or even west through a region point nearer the shooter.
// So he is seen on, up to a bound, until he lies (or stands) farther from the shooter and clearly lower than where
// he first lay, against his own lying height so that the lower pose alone does not count.
TEST_F(CoverBotsTest, WithNoCrateInReachAShotAtBotLiesThroughThePoseHoldCrawlingDownhillAwayFromTheShooter) {
    hostCoverLevel("Object.create crate\nObject.absolutePosition 480/20/900\n"
                   "Object.create crate\nObject.absolutePosition 520/20/900\n",
                   Ground{Vec3(844, 34.3f, 260), Vec3(844, 37.8f, 290), Vec3(840, 0, 260)});
    if (HasFatalFailure()) return;
    // The hold as the shooter sees it: from his first lying state he is seen up again 9.95 s later.
    constexpr auto heldDown = 9s;
    Seen seen;
    const auto away = [&](const world::VDSoldierRecord& state) {
        return groundDistance(state.position, seen.landed) > 2.0f;
    };
    const auto fartherOff = [&](const world::VDSoldierRecord& state) {
        return groundDistance(state.position, seen.shooter) > groundDistance(seen.landed, seen.shooter) + 1.0f;
    };
    // Well above the replica's rounding and the 0.05 that a standing soldier stands higher than a lying one.
    const auto lower = [&](const world::VDSoldierRecord& state) { return state.position.y < seen.lyingAt.y - 0.2f; };
    std::optional<world::VDSoldierRecord> held;
    ASSERT_NO_FATAL_FAILURE(fireAtTheBot(
        seen,
        [&](const world::VDSoldierRecord& state) {
            if (!seen.laid || Clock::now() - *seen.laid < heldDown) return false;
            if (!held) held = state;
            return lower(state) && fartherOff(state);
        },
        45s));
    const world::VDSoldierRecord& last = seen.states.back();
    ASSERT_TRUE(held) << describe(seen) << server.out();
    EXPECT_FALSE(seen.upAfter && *seen.upAfter < heldDown)
        << "up " << std::chrono::duration_cast<std::chrono::milliseconds>(*seen.upAfter).count()
        << " ms after he was first seen lying\n" << describe(seen);
    EXPECT_TRUE(away(*held)) << describe(seen) << server.out();
    EXPECT_TRUE(fartherOff(last)) << describe(seen) << server.out();
    EXPECT_TRUE(lower(last)) << "first lay at height " << seen.lyingAt.y << "\n" << describe(seen) << server.out();
    EXPECT_EQ(last.hitPoints, 100) << describe(seen);
    ASSERT_NO_FATAL_FAILURE(stop());
}

// Between the two crates, stood on the ground, the bot runs to the far side of one from the shooter and takes the
// pose his line to the shooter gives there: lying where the line clears the crates (the rounds' line passes him
// by), standing where a crate hides him. Which of the two depends on where within the arrival radius he stops.
TEST_F(CoverBotsTest, BetweenTwoCratesAShotAtBotTakesCoverOnTheFarSideOfOne) {
    const std::vector<Vec3> crates = {Vec3(480, 34.7f, 500), Vec3(520, 34.4f, 500)};
    std::string placed;
    for (const Vec3& crate : crates)
        placed += "Object.create crate\nObject.absolutePosition " + std::to_string(crate.x) + "/" +
                  std::to_string(crate.y) + "/" + std::to_string(crate.z) + "\n";
    hostCoverLevel(placed);
    if (HasFatalFailure()) return;
    Seen seen;
    // The cover spot lies up to twice a crate's radius (at most its half diagonal, 1.7) behind it, and the bot
    // stops within his arrival radius (2.5) of it.
    const auto behind = [&](const world::VDSoldierRecord& state) {
        for (const Vec3& crate : crates)
            if (groundDistance(state.position, crate) < 6.0f && state.position.x < crate.x - 1.0f &&
                groundDistance(state.position, seen.shooter) > groundDistance(crate, seen.shooter))
                return true;
        return false;
    };
    const auto inLineOfFire = [&](const world::VDSoldierRecord& state) {
        return std::all_of(crates.begin(), crates.end(),
                           [&](const Vec3& crate) { return missesCrate(state.position, seen.shooter, crate); });
    };
    ASSERT_NO_FATAL_FAILURE(fireAtTheBot(
        seen,
        [&](const world::VDSoldierRecord& state) { return behind(state) && lying(state) == inLineOfFire(state); },
        10s));
    const world::VDSoldierRecord& last = seen.states.back();
    EXPECT_TRUE(behind(last)) << describe(seen) << server.out();
    EXPECT_EQ(lying(last), inLineOfFire(last)) << describe(seen) << server.out();
    EXPECT_EQ(last.hitPoints, 100) << describe(seen);
    ASSERT_NO_FATAL_FAILURE(stop());
}


// The bot at the wheel of the shipped jeep, which a spawn point of team 2 that seats bots puts him in as he spawns
// beside its spawner, 20 m east of a crate; the shooter 30 m south of the jeep fires past its east side. The jeep
// drives behind the crate: the shooter's replica of its hull comes to rest on the crate's far side from him, within
// the jeep's arrival radius of the crate (half its top speed of 20) and hidden behind it from where the shooter
// stands, the jeep whole. The bot sat in the jeep from his spawn on (the event log's one "enterVehicle") and never
// got out. The spawner turns the jeep toward the crate, as in tests/AI/JeepCoverLevelTest.cpp, where the jeep turns
// too wide to come round to a spot beside it. The rounds pass the jeep and strike the ground some 45 m beyond it,
// down the slope to the north; only there is the bot warned of them.
TEST_F(CoverBotsTest, AShotAtBotAtTheWheelOfAJeepDrivesItBehindACrateTwentyMetresOff) {
    const Vec3 crate(480, 34.7f, 500);
    hostCoverLevel("Object.create crate\nObject.absolutePosition " + at(crate) + "\n",
                   Ground{Vec3(505, 36, 500), Vec3(500, 36, 470), Vec3(504, 0, 502)},
                   "ObjectTemplate.active spawnpoint_team2\nObjectTemplate.setAIEnterOnSpawn 1\n"
                   "Object.create jeep_spawner\nObject.absolutePosition 500/35/500\nObject.rotation -90/0/0\n");
    if (HasFatalFailure()) return;
    addSettings("game.serverEventLogging 1\ngame.serverEventLogCompression 0\n");
    const auto logged = [&] {
        const std::filesystem::path file = vdtest::eventLogOf(install.root());
        return file.empty() ? std::vector<vdtest::LoggedEvent>() : vdtest::eventsOf(vdtest::fileBytes(file));
    };
    const auto named = [](const std::vector<vdtest::LoggedEvent>& events, const std::string& name) {
        std::vector<vdtest::LoggedEvent> found;
        std::copy_if(events.begin(), events.end(), std::back_inserter(found),
                     [&](const vdtest::LoggedEvent& event) { return event.name == name; });
        return found;
    };
    ASSERT_NO_FATAL_FAILURE(
        joinTheShooter([&](vdtest::GameTestClient::JoinRequest& request) { jeeps.ask(client, request); }));
    ASSERT_EQ(jeeps.size(), 1u) << "the spawner's jeep\n" << server.out();
    const vdtest::JeepReplica& jeep = jeeps.only();
    ASSERT_TRUE(client.runUntil(
        [&] {
            client.takeEvents(heard);
            return jeep.hull() && !named(logged(), "enterVehicle").empty();
        },
        20s))
        << "the bot in the jeep\n" << server.out();
    const Vec3 made = jeep.hull()->position;
    ASSERT_LT(std::hypot(made.x - 500.0f, made.z - 500.0f), 2.0f) << at(made);

    Vec3 shooter;
    std::vector<world::SimpleObjectRecord> hulls;
    // On the ground plane: how far past the crate's middle the hull is, away from the shooter, and whether the line
    // from the shooter to the hull's middle meets the crate.
    const auto past = [&](const Vec3& p) {
        const float dx = crate.x - shooter.x, dz = crate.z - shooter.z, length = std::hypot(dx, dz);
        return ((p.x - crate.x) * dx + (p.z - crate.z) * dz) / length;
    };
    const auto behind = [&](const world::SimpleObjectRecord& hull) {
        return past(hull.position) > 1.0f && groundDistance(hull.position, crate) < 10.0f &&
               !missesCrate(shooter, hull.position, crate);
    };
    const auto resting = [](const world::SimpleObjectRecord& hull) { return kesk::orn2::length(hull.velocity) < 0.5f; };
    ASSERT_NO_FATAL_FAILURE(fireBesideTheBot(
        [&](bool firing) {
            if (!firing || !jeep.hull()) return false;
            hulls.push_back(*jeep.hull());
            return behind(hulls.back()) && resting(hulls.back());
        },
        20s, shooter));
    ASSERT_FALSE(hulls.empty());
    const world::SimpleObjectRecord& last = hulls.back();
    std::ostringstream trail;
    for (size_t i = 0; i < hulls.size(); i += 30) trail << " " << at(hulls[i].position);
    const std::string told = "made at " + at(made) + ", shooter at " + at(shooter) + "; last " + at(last.position) +
                             ", " + std::to_string(last.hitPoints) + " hit points; by way of" + trail.str() + "\n";
    EXPECT_TRUE(behind(last)) << told << server.out();
    EXPECT_TRUE(resting(last)) << told;
    EXPECT_EQ(last.hitPoints, 100) << told;
    ASSERT_NO_FATAL_FAILURE(stop());
    const std::vector<vdtest::LoggedEvent> events = logged();
    const std::vector<vdtest::LoggedEvent> entered = named(events, "enterVehicle");
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0].param("vehicle"), "jeep");
    // The shooter's own exit, from his camera as he leaves, is logged too.
    for (const vdtest::LoggedEvent& exit : named(events, "exitVehicle"))
        EXPECT_NE(exit.param("player_id"), entered[0].param("player_id")) << exit.param("vehicle");
}

#endif

}  // namespace
}  // namespace coverbotstest
