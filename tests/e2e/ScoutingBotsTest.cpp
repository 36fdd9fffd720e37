// Scouting and roaming bots on the running server, on a copy of the AI sample level whose soldiers have the roam
// behaviour beside the level's own (idle, the look around and the rest). A bot of team 2 added on foot and left
// alone looks around: a client sees its soldier's heading take four directions 45 degrees or more apart within 30 s
// while it stays in place. A client of team 1 standing 60 m from such a bot, hidden from it behind the rock, is
// gone looking for: the bot's soldier comes within 20 m of him within 60 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Io/Net/NetworkableMath.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/Kits/Kit.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "support/Aiming.h"
#include "support/BotSoldiers.h"
#include "support/GameTestClient.h"
#include "support/KitRifle.h"
#include "support/ListedServerTest.h"
#include "support/SampleLevelStates.h"
#include "support/SampleVehicles.h"
#include "support/SpawnRequests.h"
#include "support/StagedLevel.h"

namespace scoutingbotstest {
namespace {

#if defined(VD_OKRPACK) && defined(VD_MKMESH)

using namespace std::chrono_literals;
namespace io = kesk::orn2::io;
namespace world = kesk::orn2::world;
using kesk::orn2::Mat4;
using kesk::orn2::Vec3;

constexpr float c_pi = 3.14159265f;

std::string at(const Vec3& p) {
    return std::to_string(p.x) + "/" + std::to_string(p.y) + "/" + std::to_string(p.z);
}

float groundDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

kesk::vd::PlayerInput press(uint32_t id) {
    kesk::vd::PlayerInput input;
    input.setPresent(id, true);
    input.m_values[id] = 1.0f;
    return input;
}

class ScoutingBotsTest : public vdtest::ListedServerTest {
protected:
    // The newest state of the client's replica of the soldier; null before its first.
    static const world::VDSoldierRecord* newest(vdtest::GameTestClient& client, uint16_t id) {
        auto* soldier = dynamic_cast<world::VDSoldierNetworkable*>(client.ghostOf(id));
        if (!soldier || soldier->getRingCount() == 0) return nullptr;
        return soldier->getRingEntry(soldier->getNewestIndex());
    }
    // The ground heading of the rotation's forward axis, in radians.
    static float heading(const kesk::orn2::Quat& q) {
        const float fx = 2.0f * (q.x * q.z + q.w * q.y);
        const float fz = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
        return std::atan2(fx, fz);
    }
    static float apart(float a, float b) { return std::fabs(std::remainder(a - b, 2.0f * c_pi)); }

    // Stages the AI sample level with the soldiers' roam behaviour (id 6), the static objects `placed` in place of
    // the level's own when given. The roam weighs 2, as the walk to waypoints does: its bid of 0.8 then wins over
    // the look around's, at most 1, and loses to fire and cover, so a bot that sees or is shot at by the enemy he
    // went looking for fights rather than walks on.
    void stageRoamingLevel(const std::string& placed = {}) {
        namespace fs = std::filesystem;
        fs::copy(VD_AI_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive);
        const std::pair<const char*, const char*> edits[] = {
            {"aiSettings.setNBehaviours 6\n", "aiSettings.setNBehaviours 7\n"},
            {"aiSettings.setBehaviour 5 Scout\n", "aiSettings.setBehaviour 5 Scout\naiSettings.setBehaviour 6 Roam\n"},
            {"aiSettings.setBehaviourModifier Scout 1\n",
             "aiSettings.setBehaviourModifier Scout 1\naiSettings.setBehaviourModifier Roam 2\n"},
            {"aiSettings.setVehicleBehaviour Soldier Scout BBScout BBPScoutInfantery 0 0 One Basic\n",
             "aiSettings.setVehicleBehaviour Soldier Scout BBScout BBPScoutInfantery 0 0 One Basic\n"
             "aiSettings.setVehicleBehaviour Soldier Roam BBRoam BBPRoam2d 0 0 One Basic\n"},
        };
        for (const auto& [from, to] : edits)
            ASSERT_TRUE(vdtest::editStaged(install, "objects/ai/ai.con", from, to)) << from;
        if (!placed.empty()) install.write("stage/staticobjects.con", placed);
    }
    // Packs the staged level and makes it the one level.
    void hostStaged() {
        ASSERT_TRUE(vdtest::hostStagedLevel(install, "ai_roam"));
        addSettings("game.serverGameStartDelay 0\n");
    }

    // The administrator's start-up: the base vehicles off (a bot on foot beside one would take it), no strategic
    // AI to send the bot anywhere, and the bot of team 2 on foot where `bot` is, with the assault kit.
    void addTheBot(const std::string& name, const Vec3& bot, const std::string& more = {}) {
        install.write(c_autoexec, std::string(vdtest::c_withoutTheAILevelsBaseVehicles) +
                                      "game.autoSpawnBots 0\nAI.saiEnable 0\n"
                                      "game.setKit 1 KTAssault sample_assault\n"
                                      "game.setKit 2 KTAssault sample_assault\n" +
                                      more + "game.createAIPlayer " + name + " 2 KTAssault " + at(bot) +
                                      "\nPlayer.spawnGroup 2\nAI.addUnspawnedBot " + name + " 2 default Basic\n");
    }

    void stop(vdtest::GameTestClient& client) {
        leaveAndQuit(client);
    }
};

TEST_F(ScoutingBotsTest, ABotOfTeamTwoLeftAloneOnFootTurnsItsViewThroughTheSectors) {
    ASSERT_NO_FATAL_FAILURE(stageRoamingLevel());
    ASSERT_NO_FATAL_FAILURE(hostStaged());
    // Beside team 2's spawn point, far from anyone.
    addTheBot("Scout", Vec3(820, 31, 820));
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    ASSERT_NO_FATAL_FAILURE(awaitListing());

    vdtest::SampleLevelStates states;
    vdtest::GameTestClient client;
    Events heard;
    vdtest::GameTestClient::JoinRequest request;
    request.name = "Watcher";
    // Of the bot's team: a client's view starts at his team's place, and he is told only of what lies near it.
    request.team = 2;
    ASSERT_GE(join(client, request, heard), 0) << server.out();
    uint16_t soldier = 0;
    ASSERT_TRUE(client.runUntil(
        [&] {
            client.takeEvents(heard);
            soldier = vdtest::soldierOfBot(heard, "Scout");
            return soldier != 0;
        },
        20s))
        << server.out();
    ASSERT_EQ(client.holdGhostOfClass(soldier, world::VDSoldierNetworkableTraits::c_classId, true), soldier);
    ASSERT_TRUE(client.runUntil([&] { return newest(client, soldier) != nullptr; }, 10s)) << server.out();
    // Down on the ground first.
    client.runUntil([] { return false; }, 2s);
    const Vec3 landed = newest(client, soldier)->position;

    std::vector<float> headings;
    float drift = 0.0f;
    client.runUntil(
        [&] {
            const world::VDSoldierRecord* state = newest(client, soldier);
            if (!state) return false;
            drift = std::max(drift, groundDistance(state->position, landed));
            const float h = heading(state->rotation);
            if (std::all_of(headings.begin(), headings.end(), [&](float seen) { return apart(seen, h) >= c_pi / 4; }))
                headings.push_back(h);
            return headings.size() >= 4;
        },
        30s);
    EXPECT_GE(headings.size(), 4u) << server.out();
    EXPECT_LT(drift, 1.0f) << "the scout stays where it stands";
    ASSERT_NO_FATAL_FAILURE(stop(client));
}

// The bot stands 60 m south of the client, on ground falling gently to the north, the rock between them. The rock
// is staged with a body: a box 10 m wide and 4 m deep about 500/20/540, its top 6 m above the ground, which stops a
// line of sight as a crate does. The client, standing 5 m behind it, turns away from the bot and fires once, to the
// north, far from the bot's line, so the bot is not shot at. The bot's side knows of the client; the bot does not
// see him, goes looking for him and walks until it is within 20 m.
TEST_F(ScoutingBotsTest, ABotGoesLookingForAnEnemyHiddenBehindTheRockAndComesWithinTwentyMetres) {
    const Vec3 bot(500, 36, 487);
    const Vec3 shooter(500, 33, 547);
    ASSERT_NO_FATAL_FAILURE(stageRoamingLevel("Object.create terrain_carrier\n"
                                             "Object.create spawnpoint_team1\nObject.absolutePosition " +
                                             at(shooter) +
                                             "\nObject.create spawnpoint_team2\nObject.absolutePosition " + at(bot) +
                                             "\nObject.create rock\nObject.absolutePosition 500/20/540\n"));
    const std::string mesh = std::string(VD_MKMESH) + " '" +
                             (install.root() / "stage/standardmesh/rock.sm").string() + "' 5 18 2 > /dev/null";
    ASSERT_EQ(std::system(mesh.c_str()), 0);
    const std::string rock = "ObjectTemplate.create SimpleObject rock\n";
    const std::string body = "ObjectTemplate.geometry StandardMesh:rock\nObjectTemplate.hasCollisionPhysics 1\n";
    ASSERT_TRUE(vdtest::editStaged(install, "objects/props/props.con", rock, rock + body));
    ASSERT_NO_FATAL_FAILURE(hostStaged());
    // The round under way is the one the bot spawned in: with two humans the game would start afresh, and a bot
    // added by hand spawns only once. The client spawns as soon as he asks, not at the next of the spawn waves, and
    // before he spawns his camera looks on from above where he is to stand, so that he is told of the bot.
    addTheBot("Roamer", bot,
              "game.setMinNrOfPlayers 3\ngame.spawnWaves 0\ngame.spawnDelay 1\ngame.setBeforeSpawnCameraPosition 1 " +
                  at(Vec3(shooter.x, shooter.y + 10.0f, shooter.z)) + "\n");
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    ASSERT_NO_FATAL_FAILURE(awaitListing());

    vdtest::SampleLevelStates states;
    vdtest::GameTestClient client;
    Events heard;
    // The rifles of the kits made, by the kits' network ids.
    std::map<uint16_t, vdtest::ReplicaFireArms*> rifles;
    vdtest::GameTestClient::JoinRequest request;
    request.name = "Hidden";
    request.team = 1;
    vdtest::askForSoldiersAndKitRifles(client, request, rifles);
    const int32_t id = join(client, request, heard);
    ASSERT_GE(id, 0) << server.out();
    // The bot stands where he was put while nobody is about.
    uint16_t roamer = 0;
    ASSERT_TRUE(client.runUntil(
        [&] {
            client.takeEvents(heard);
            roamer = vdtest::soldierOfBot(heard, "Roamer");
            return roamer != 0 && newest(client, roamer);
        },
        20s))
        << server.out();
    client.runUntil([] { return false; }, 1s);
    ASSERT_LT(groundDistance(newest(client, roamer)->position, bot), 1.0f) << at(newest(client, roamer)->position);

    vdtest::askToSpawn(client, 1, 1, kesk::vd::KTAssault);
    ASSERT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreSpawned, id, 1)) << server.out();
    // From here on the bot's side knows of the client.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.runUntil([&] { return client.ownSoldierId() != 0; }, 20s)) << server.out();
    const uint16_t own = client.ownSoldierId();
    // The client's own rifle: that of the first kit made after his soldier.
    const auto ownRifle = [&]() -> vdtest::ReplicaFireArms* {
        const auto found = rifles.upper_bound(own);
        return found == rifles.end() ? nullptr : found->second;
    };
    ASSERT_TRUE(client.runUntil(
        [&] {
            const vdtest::ReplicaFireArms* rifle = ownRifle();
            return newest(client, roamer) && newest(client, own) && rifle && !rifle->magazines.empty();
        },
        20s))
        << "the bot's soldier " << roamer << ", the client's " << own << "\n" << server.out();
    std::ostringstream seen;
    const auto describe = [&] {
        const world::VDSoldierRecord* b = newest(client, roamer);
        const world::VDSoldierRecord* c = newest(client, own);
        if (!b || !c) {
            seen << "a soldier's replica is gone\n";
            return;
        }
        const auto since = std::chrono::steady_clock::now() - started;
        seen << "the bot at " << at(b->position) << " (" << b->hitPoints << " hit points), the client at "
             << at(c->position) << " (" << c->hitPoints << "), " << groundDistance(b->position, c->position)
             << " apart after " << std::chrono::duration_cast<std::chrono::milliseconds>(since).count() << " ms\n";
    };
    describe();
    ASSERT_LT(groundDistance(newest(client, own)->position, shooter), 1.0f) << seen.str();

    // Turned to the north, the rifle drawn with its item key, then fire held until a round has left.
    const Vec3 north(shooter.x, shooter.y, shooter.z + 100.0f);
    ASSERT_TRUE(client.runUntil(
        [&] {
            const world::VDSoldierRecord* self = newest(client, own);
            if (!self) return false;
            Mat4 m = Mat4::identity();
            world::quaternionToMatrix(self->rotation, m);
            m.setRow(3, self->position);
            client.holdInput(vdtest::lookToward(m, north, press(io::c_PIMenuSelect3)));
            // Degrees.
            return std::fabs(vdtest::yawToward(m, north)) < 5.0f;
        },
        10s))
        << server.out();
    client.holdInput(kesk::vd::PlayerInput());
    client.runUntil([] { return false; }, 500ms);
    vdtest::ReplicaFireArms& rifle = *ownRifle();
    const int32_t full = rifle.magazines.front();
    client.holdInput(press(io::c_PIFire));
    ASSERT_TRUE(client.runUntil([&] { return rifle.magazines.front() < full; }, 10s)) << "the client fired no round\n"
                                                                                       << server.out();
    client.holdInput(kesk::vd::PlayerInput());

    float nearest = 1e9f;
    const bool approached = client.runUntil(
        [&] {
            const world::VDSoldierRecord* b = newest(client, roamer);
            const world::VDSoldierRecord* c = newest(client, own);
            if (!b || !c) return false;
            nearest = std::min(nearest, groundDistance(b->position, c->position));
            return nearest < 20.0f;
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(60s - (std::chrono::steady_clock::now() - started)));
    describe();
    std::cerr << seen.str();
    EXPECT_TRUE(approached) << "nearest " << nearest << "\n" << seen.str() << server.out();
    ASSERT_NO_FATAL_FAILURE(stop(client));
}

#endif

}  // namespace
}  // namespace scoutingbotstest
