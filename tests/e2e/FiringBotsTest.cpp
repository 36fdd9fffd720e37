// A bot firing on the running server: a copy of the AI sample level with its soldiers' behaviours as shipped, a bot
// of team 1 on foot and a joined client of team 2 standing 30 m east of him, doing nothing. The client watches the
// bot's rifle through its replica (the rounds of its magazine) and the bot's soldier through his: the bot fires at
// him from the pose his line to the client allows, trying lying first, then crouching, then standing. In the open
// he lies down and every round leaves from there. Behind a crate sunk into the ground, its top 0.8 above it 1.5 m
// before him, which cuts every line from a lying eye (0.4 above the ground) to the client and none from a
// crouching one (1.1), he fires crouching and never lies down.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Core/Vec3.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/Kits/Kit.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "support/BotSoldiers.h"
#include "support/GameTestClient.h"
#include "support/KitRifle.h"
#include "support/ListedServerTest.h"
#include "support/SampleLevelStates.h"
#include "support/SampleVehicles.h"
#include "support/SpawnRequests.h"
#include "support/StagedLevel.h"

namespace firingbotstest {
namespace {

#ifdef VD_OKRPACK

using namespace std::chrono_literals;
namespace world = kesk::orn2::world;
using kesk::orn2::Vec3;
using Clock = std::chrono::steady_clock;

std::string at(const Vec3& p) { return std::to_string(p.x) + "/" + std::to_string(p.y) + "/" + std::to_string(p.z); }

class FiringBotsTest : public vdtest::ListedServerTest {
protected:
    // Where the bot and the client spawn, each a little above the ground (near 34 there), the client due east.
    static constexpr Vec3 c_bot{500, 36, 490};
    static constexpr Vec3 c_client{530, 36, 490};

    // What the client read of the bot: each drop of his rifle's magazine with his soldier's lower body state then,
    // every lower body state of his soldier from the client's spawn on, and the client's own hit points, all told
    // in the order read.
    struct Drop {
        int32_t rounds;
        int32_t lowerBodyState;
    };
    struct Seen {
        std::vector<Drop> drops;
        std::set<int32_t> lowerBodyStates;
        int32_t clientHitPoints = 100;
        std::string log;
        int32_t fired() const {
            int32_t n = 0;
            for (const Drop& drop : drops) n += drop.rounds;
            return n;
        }
    };

    // The AI sample level with `placed` among its static objects, team 1's spawn point where the bot is to stand
    // and team 2's where the client is; the bot added on foot there with the assault kit.
    void hostFiringLevel(const std::string& placed) {
        namespace fs = std::filesystem;
        fs::copy(VD_AI_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive);
        install.write("stage/staticobjects.con",
                      "Object.create terrain_carrier\nObject.create spawnpoint_team1\nObject.absolutePosition " +
                          at(c_bot) + "\nObject.create spawnpoint_team2\nObject.absolutePosition " + at(c_client) +
                          "\n" + placed);
        ASSERT_TRUE(vdtest::hostStagedLevel(install, "ai_fire"));
        addSettings("game.serverGameStartDelay 0\n");
        // The base vehicles are off (a bot on foot beside one would take it), and no strategic AI sends the bot
        // anywhere. The round under way is the one the bot spawned in: with two humans the game would start
        // afresh, and a bot added by hand spawns only once.
        install.write(c_autoexec, std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
                                      "game.autoSpawnBots 0\ngame.setMinNrOfPlayers 3\nAI.saiEnable 0\n"
                                      "game.setKit 1 KTAssault sample_assault\n"
                                      "game.setKit 2 KTAssault sample_assault\n"
                                      "game.createAIPlayer Gunner 1 KTAssault " +
                                      at(c_bot) + "\nPlayer.spawnGroup 1\nAI.addUnspawnedBot Gunner 1 default Basic\n");
    }

    // Starts the server, joins the client to team 2 with the assault kit, and watches the bot until `done` holds
    // of what was seen or `window` has passed since the client spawned.
    void watchTheBot(Seen& seen, const std::function<bool(const Seen&)>& done, std::chrono::milliseconds window) {
        ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
        ASSERT_NO_FATAL_FAILURE(awaitListing());
        // The rifles of the kits made, by the kits' network ids.
        std::map<uint16_t, vdtest::ReplicaFireArms*> rifles;
        vdtest::GameTestClient::JoinRequest request;
        request.name = "Target";
        request.team = 2;
        vdtest::askForSoldiersAndKitRifles(client, request, rifles);
        const int32_t id = join(client, request, heard);
        ASSERT_GE(id, 0) << server.out();
        vdtest::askToSpawn(client, 2, 2, kesk::vd::KTAssault);
        ASSERT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreSpawned, id, 1)) << server.out();
        const Clock::time_point spawned = Clock::now();
        uint16_t bot = 0;
        ASSERT_TRUE(client.runUntil(
            [&] {
                client.takeEvents(heard);
                bot = vdtest::soldierOfBot(heard, "Gunner");
                return bot != 0 && client.ownSoldierId() != 0;
            },
            20s))
            << server.out();
        const uint16_t own = client.ownSoldierId();
        // The bot's rifle: that of the first kit made after his soldier.
        const auto botRifle = [&]() -> vdtest::ReplicaFireArms* {
            const auto found = rifles.upper_bound(bot);
            return found == rifles.end() || (own > bot && found->first > own) ? nullptr : found->second;
        };
        ASSERT_TRUE(client.runUntil(
            [&] {
                const vdtest::ReplicaFireArms* rifle = botRifle();
                return vdtest::newestSoldierState(client, bot) && vdtest::newestSoldierState(client, own) && rifle &&
                       !rifle->magazines.empty();
            },
            20s))
            << "the bot's soldier " << bot << ", the client's " << own << "\n" << server.out();
        vdtest::ReplicaFireArms& rifle = *botRifle();
        int32_t last = rifle.magazines.front();
        size_t magazines = rifle.magazines.size();
        int32_t lastState = -1;
        std::ostringstream log;
        const auto stamp = [&] {
            return std::to_string(
                       std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - spawned).count()) +
                   " ms: ";
        };
        client.runUntil(
            [&] {
                client.takeEvents(heard);
                const world::VDSoldierRecord* gunner = vdtest::newestSoldierState(client, bot);
                const world::VDSoldierRecord* target = vdtest::newestSoldierState(client, own);
                if (!gunner || !target || rifle.magazines.empty()) return false;
                if (target->hitPoints != seen.clientHitPoints)
                    log << stamp() << "the client " << target->hitPoints << "\n";
                seen.clientHitPoints = target->hitPoints;
                if (gunner->lowerBodyState != lastState)
                    log << stamp() << "lower body state " << gunner->lowerBodyState << " at " << at(gunner->position)
                        << "\n";
                lastState = gunner->lowerBodyState;
                seen.lowerBodyStates.insert(lastState);
                const int32_t rounds = rifle.magazines.front();
                // A reload starts a new magazine: no round left with it.
                if (rifle.magazines.size() == magazines && rounds < last) {
                    seen.drops.push_back({last - rounds, lastState});
                    log << stamp() << last - rounds << " fired\n";
                }
                magazines = rifle.magazines.size();
                last = rounds;
                return done(seen) || Clock::now() - spawned > window;
            },
            window + 20s);
        seen.log = log.str();
    }

    void stop() {
        leaveAndQuit(client);
    }

    vdtest::SampleLevelStates states;
    vdtest::GameTestClient client;
    Events heard;
};

// Where the bot fires from: the static objects placed beside the spawn points, and the pose his rounds leave from,
// the lower body states of his soldier in it. The crouch is held with its key, which each new plan lets go of
// (a plan is made anew after each round), so a crouching bot is seen going down again as well as down.
struct FiringCase {
    const char* name;
    std::string placed;
    std::vector<const char*> firingStates;
};

class FiringPoseTest : public FiringBotsTest, public ::testing::WithParamInterface<FiringCase> {};

// The client's soldier is hit, the bot's rounds leave from the case's pose alone, and he never lies down where he
// does not fire lying. Each of his rounds takes 35 of the client's 100 hit points, so he is seen on until he has
// fired twice or the client is down.
TEST_P(FiringPoseTest, TheBotFiresAtTheClientFromThePoseHisLineAllows) {
    const FiringCase& c = GetParam();
    hostFiringLevel(c.placed);
    if (HasFatalFailure()) return;
    Seen seen;
    ASSERT_NO_FATAL_FAILURE(watchTheBot(
        seen, [](const Seen& s) { return s.fired() >= 2 && s.clientHitPoints < 100; }, 30s));
    std::set<int32_t> firing;
    for (const char* name : c.firingStates) firing.insert(states.index(name));
    ASSERT_EQ(firing.count(-1), 0u);
    EXPECT_GE(seen.fired(), 2) << seen.log << server.out();
    EXPECT_LT(seen.clientHitPoints, 100) << seen.log;
    for (const Drop& drop : seen.drops)
        EXPECT_EQ(firing.count(drop.lowerBodyState), 1u) << "a round left in state " << drop.lowerBodyState << "\n"
                                                        << seen.log;
    if (std::string(c.firingStates.front()) != "Lb_Lie") {
        for (const char* lying : {"Lb_StandToLie", "Lb_CrouchToLie", "Lb_Lie"})
            EXPECT_EQ(seen.lowerBodyStates.count(states.index(lying)), 0u) << lying << "\n" << seen.log;
    }
    ASSERT_NO_FATAL_FAILURE(stop());
}

INSTANTIATE_TEST_SUITE_P(
    Poses, FiringPoseTest,
    ::testing::Values(FiringCase{"InTheOpenLying", "", {"Lb_Lie"}},
                      // The ground is near 34.1 there, 34.2 under the bot and 33.8 under the client.
                      FiringCase{"BehindASunkenCrateCrouching",
                                 "Object.create crate\nObject.absolutePosition 502.5/33.93/490\n",
                                 {"Lb_StandToCrouch", "Lb_Crouch"}}),
    [](const ::testing::TestParamInfo<FiringCase>& row) { return std::string(row.param.name); });

#endif

}  // namespace
}  // namespace firingbotstest
