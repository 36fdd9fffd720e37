// Soldiers in water and in the air, as their joined clients hold them: one that walks into deep water swims, held
// 0.4 under the surface, and walks out on the far bank; one spawned at a paratrooper spawn point comes down under
// its open parachute (the state word's bit 0x10), and the bit clears when it lands.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Animation/AnimationStateMachine.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "support/GameTestClient.h"
#include "support/ListedServerTest.h"
#include "support/SampleLevelStates.h"
#include "support/SpawnRequests.h"

namespace soldierwaterandairtest {
namespace {

#ifdef VD_OKRPACK

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace world = kesk::orn2::world;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;

const std::string c_maps = "mods/vd2740/settings/maplist.con";

class SoldierWaterAndAirTest : public vdtest::ListedServerTest {
protected:
    // The sample level packed as "drop", team 1's only spawn point a paratrooper's 50 above the ground near 36.
    void packDropLevel() {
        fs::copy(VD_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive);
        install.write("stage/objects/spawns/drop.con",
                      "ObjectTemplate.create SpawnPoint drop_team1\nObjectTemplate.setGroup 1\n"
                      "ObjectTemplate.setSpawnAsParaTroper 1\n");
        install.write("stage/staticobjects.con",
                      "Object.create terrain_carrier\n"
                      "Object.create drop_team1\nObject.absolutePosition 200/86/200\n"
                      "Object.create spawnpoint_team2\nObject.absolutePosition 820/31/820\n");
        pack();
    }
    // The sample level packed as "drop" on flat ground at 30 with water at 29 and, across it along x, a trench down
    // to 24 between z 208 and 240 (height-map rows 13 to 15, sloping over the rows on either side); team 1 spawns
    // at 200/32/150, facing the trench.
    void packTrenchLevel() {
        fs::copy(VD_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive);
        std::string init = install.read("stage/init.con");
        const size_t at = init.find("GeometryTemplate.waterLevel 8");
        ASSERT_NE(at, std::string::npos);
        init.replace(at, 29, "GeometryTemplate.waterLevel 29");
        install.write("stage/init.con", init);
        // A sample's height is its value x 0.6 / 256.
        std::ofstream map(install.root() / "stage/heightmap.raw", std::ios::binary | std::ios::trunc);
        for (int z = 0; z < 64; ++z)
            for (int x = 0; x < 64; ++x) {
                const uint16_t sample = z >= 13 && z <= 15 ? 10240 : 12800;
                map.put(static_cast<char>(sample & 0xFF)).put(static_cast<char>(sample >> 8));
            }
        map.close();
        install.write("stage/staticobjects.con",
                      "Object.create terrain_carrier\n"
                      "Object.create spawnpoint_team1\nObject.absolutePosition 200/32/150\n"
                      "Object.create spawnpoint_team2\nObject.absolutePosition 820/32/820\n");
        pack();
    }
    void pack() {
        const std::string pack = std::string(VD_OKRPACK) + " -z '" +
                                 (install.root() / "mods/vd2740/archives").string() + "' vd2740/levels/drop.okr '" +
                                 (install.root() / "stage").string() + "' > /dev/null";
        ASSERT_EQ(std::system(pack.c_str()), 0) << pack;
        install.write(c_maps, "game.addLevel drop GPM_CQ vd2740\ngame.setCurrentLevel drop GPM_CQ vd2740\n");
    }
    // Starts the server, joins a client and spawns it at group 1: its soldier's replica, or null.
    world::VDSoldierNetworkable* spawned(vdtest::GameTestClient& client, Events& heard) {
        addSettings("game.serverGameStartDelay 0\n");
        install.write(c_autoexec, "game.spawnWaves 0\ngame.spawnDelay 1\n");
        EXPECT_TRUE(server.start(install.root(), {}));
        awaitListing();
        if (HasFailure()) return nullptr;
        const int32_t id = join(client, "Soldier", 1, heard);
        EXPECT_GE(id, 0) << server.err();
        if (id < 0) return nullptr;
        vdtest::askToSpawn(client, 1, 1);
        EXPECT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreSpawned, id, 1)) << server.err();
        return dynamic_cast<world::VDSoldierNetworkable*>(client.ghostOf(client.ownSoldierId()));
    }
};

// Each new state of the replica, once.
struct Seen {
    explicit Seen(world::VDSoldierNetworkable& replica) : soldier(replica) {}
    void sample() {
        if (soldier.getRingCount() == 0) return;
        const world::VDSoldierRecord& newest = *soldier.getRingEntry(soldier.getNewestIndex());
        if (states.empty() || states.back().timeStamp != newest.timeStamp) states.push_back(newest);
    }
    world::VDSoldierNetworkable& soldier;
    std::vector<world::VDSoldierRecord> states;
};

// Walking forward from the spawn, the soldier comes to the trench, swims across it with its origin 0.4 under the
// water (28.6; the floor would put it at 24.9), in a state with the swimming flag, and walks on on the far bank.
TEST_F(SoldierWaterAndAirTest, ASoldierSwimsAcrossDeepWaterAndWalksOut) {
    packTrenchLevel();
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;
    vdtest::GameTestClient client;
    Events heard;
    world::VDSoldierNetworkable* soldier = spawned(client, heard);
    ASSERT_NE(soldier, nullptr);
    Seen seen(*soldier);
    kesk::vd::PlayerInput input;
    input.setPresent(kesk::orn2::io::c_PIThrottle, true);
    input.m_values[kesk::orn2::io::c_PIThrottle] = 1.0f;
    client.holdInput(input);
    const int32_t swim = kesk::orn2::animationTools::AnimationStateMachine::getInstance()->getStateIndex("Lb_Swim");
    ASSERT_GE(swim, 0);
    const auto far = [&] { return seen.sample(), !seen.states.empty() && seen.states.back().position.z > 280.0f; };
    ASSERT_TRUE(client.runUntil(far, 60s))
        << "the soldier got to " << (seen.states.empty() ? 0.0f : seen.states.back().position.z) << "\n"
        << server.err();
    int swimming = 0;
    for (const world::VDSoldierRecord& r : seen.states) {
        if (r.lowerBodyState != swim) continue;
        ++swimming;
        EXPECT_GT(r.position.z, 195.0f);
        EXPECT_LT(r.position.z, 262.0f);
        if (r.position.z > 215.0f && r.position.z < 235.0f) EXPECT_NEAR(r.position.y, 28.6f, 0.05f) << r.position.z;
    }
    EXPECT_GT(swimming, 30) << "swam across";
    const world::VDSoldierRecord& out = seen.states.back();
    EXPECT_NE(out.lowerBodyState, swim);
    EXPECT_NEAR(out.position.y, 30.9f, 0.2f) << "on the far bank";
    EXPECT_FALSE(client.readFailed()) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

TEST_F(SoldierWaterAndAirTest, AParatrooperFallsUnderItsParachuteUntilItLands) {
    packDropLevel();
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;
    vdtest::GameTestClient client;
    Events heard;
    world::VDSoldierNetworkable* soldier = spawned(client, heard);
    ASSERT_NE(soldier, nullptr);

    std::vector<world::VDSoldierRecord> seen;
    const auto sample = [&] {
        if (soldier->getRingCount() == 0) return;
        const world::VDSoldierRecord& newest = *soldier->getRingEntry(soldier->getNewestIndex());
        if (seen.empty() || seen.back().timeStamp != newest.timeStamp) seen.push_back(newest);
    };
    const auto open = [](const world::VDSoldierRecord& r) { return (r.stateBits & 0x10) != 0; };
    ASSERT_TRUE(client.runUntil([&] { return sample(), !seen.empty() && open(seen.back()); }, 10s))
        << "no open parachute seen\n" << server.err();
    const world::VDSoldierRecord high = seen.back();
    EXPECT_GT(high.position.y, 60.0f) << "seen open high above the ground";
    EXPECT_LT(high.velocity.y, 0.0f) << "falling";
    ASSERT_TRUE(client.runUntil([&] { return sample(), !open(seen.back()); }, 30s))
        << "the parachute stayed open at " << seen.back().position.y << "\n" << server.err();
    const world::VDSoldierRecord landed = seen.back();
    EXPECT_LT(landed.position.y, 40.0f) << "closed on the ground (near 36 there)";
    EXPECT_LT(std::fabs(landed.velocity.y), 2.0f) << "at rest when it closed";
    EXPECT_FALSE(client.readFailed()) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

#endif

}  // namespace
}  // namespace soldierwaterandairtest
