// A soldier in water and in the air, as its joined client holds it: one that walks into deep water swims, held 0.4
// under the surface, and walks out on the far bank; one spawned at a paratrooper point comes down on its parachute.
#include <gtest/gtest.h>

#include <algorithm>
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
    // The sample level packed as "drop" on flat ground at 30 with water at 29 and, across it along x, a trench down
    // to 24 between z 208 and 240 (height-map rows 13 to 15, sloping over the rows on either side); team 1 spawns
    // at 200/32/150, facing the trench.
    void packTrenchLevel() {
        fs::copy(VD_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive);
        std::string init = install.read("stage/init.con");
        const size_t at = init.find("GeometryTemplate.waterLevel 20");
        ASSERT_NE(at, std::string::npos);
        init.replace(at, 30, "GeometryTemplate.waterLevel 29");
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
    // The sample level packed as "drop" as it ships, but with team 1's spawn points for paratroopers, high above
    // its base (the ground there lies near 36).
    void packDropZoneLevel() {
        fs::copy(VD_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive);
        const std::string spawns = install.read("stage/objects/spawns/spawns.con");
        const std::string team1 = "ObjectTemplate.create SpawnPoint spawnpoint_team1\n";
        const size_t at = spawns.find(team1);
        ASSERT_NE(at, std::string::npos);
        install.write("stage/objects/spawns/spawns.con",
                      std::string(spawns).insert(at + team1.size(), "ObjectTemplate.setSpawnAsParaTroper 1\n"));
        std::string placed = install.read("stage/staticobjects.con");
        for (const char* point : {"200/38/200", "210/38/200"}) {
            const size_t where = placed.find(point);
            ASSERT_NE(where, std::string::npos) << point;
            placed.replace(where + 4, 2, "96");
        }
        install.write("stage/staticobjects.con", placed);
        pack();
    }
    void pack() {
        const std::string pack = std::string(VD_OKRPACK) + " -z '" +
                                 (install.root() / "mods/vd2740/archives").string() + "' vd2740/levels/drop.okr '" +
                                 (install.root() / "stage").string() + "' > /dev/null";
        ASSERT_EQ(std::system(pack.c_str()), 0) << pack;
        install.write(c_maps, "game.addLevel drop GPM_CQ vd2740\ngame.setCurrentLevel drop GPM_CQ vd2740\n");
    }
    // Starts the server, joins a client and spawns it at group 1: its soldier's replica, or null. The lines go
    // into the server's autoexec script.
    world::VDSoldierNetworkable* spawned(vdtest::GameTestClient& client, Events& heard, const std::string& lines = "") {
        addSettings("game.serverGameStartDelay 0\n");
        install.write(c_autoexec, "game.spawnWaves 0\ngame.spawnDelay 1\n" + lines);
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

// Each new state of the replica, once, looked up by its network id each time (a replica can be replaced).
struct Seen {
    Seen(vdtest::GameTestClient& joined, uint16_t id) : client(joined), networkId(id) {}
    void sample() {
        auto* soldier = dynamic_cast<world::VDSoldierNetworkable*>(client.ghostOf(networkId));
        if (!soldier) {
            ++missing;
            return;
        }
        if (soldier->getRingCount() == 0) return;
        const world::VDSoldierRecord& newest = *soldier->getRingEntry(soldier->getNewestIndex());
        if (states.empty() || states.back().timeStamp != newest.timeStamp) states.push_back(newest);
    }
    vdtest::GameTestClient& client;
    uint16_t networkId;
    int missing = 0;
    std::vector<world::VDSoldierRecord> states;
};

// Walking forward from the spawn, the soldier comes to the trench, swims across it with its origin held 0.4 under
// the water (28.6; the floor would put it at 24.9, floating at 29), in a swim state, and walks on on the far bank.
TEST_F(SoldierWaterAndAirTest, ASoldierSwimsAcrossDeepWaterAndWalksOut) {
    packTrenchLevel();
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;
    vdtest::GameTestClient client;
    Events heard;
    world::VDSoldierNetworkable* soldier = spawned(client, heard);
    ASSERT_NE(soldier, nullptr);
    Seen seen(client, client.ownSoldierId());
    kesk::vd::PlayerInput input;
    input.setPresent(kesk::orn2::io::c_PIThrottle, true);
    input.m_values[kesk::orn2::io::c_PIThrottle] = 1.0f;
    client.holdInput(input);
    const int32_t swim = kesk::orn2::animationTools::AnimationStateMachine::getInstance()->getStateIndex("Lb_Swim");
    ASSERT_GE(swim, 0);
    const auto far = [&] { return seen.sample(), !seen.states.empty() && seen.states.back().position.z > 280.0f; };
    ASSERT_TRUE(client.runUntil(far, 60s))
        << "the soldier got to " << (seen.states.empty() ? 0.0f : seen.states.back().position.z) << ", "
        << (seen.states.empty() ? 0.0f : seen.states.back().position.y) << " after " << seen.states.size()
        << " states; its replica was missing " << seen.missing << " times\n"
        << server.err();
    EXPECT_EQ(seen.missing, 0) << "the replica stayed all the way";
    int swimming = 0;
    for (const world::VDSoldierRecord& r : seen.states) {
        if (r.lowerBodyState != swim) continue;
        ++swimming;
        EXPECT_GT(r.position.z, 195.0f);
        EXPECT_LT(r.position.z, 262.0f);
        // Held at 28.6 each tick; the state is taken after the physics step that follows, which lets the body
        // sink for one tick at the pace the water's drag leaves it (about 3.2 a second).
        if (r.position.z > 215.0f && r.position.z < 235.0f) {
            EXPECT_GT(r.position.y, 28.4f) << r.position.z;
            EXPECT_LT(r.position.y, 28.6f) << r.position.z;
        }
    }
    EXPECT_GT(swimming, 30) << "swam across";
    const world::VDSoldierRecord& out = seen.states.back();
    EXPECT_NE(out.lowerBodyState, swim);
    EXPECT_NEAR(out.position.y, 30.9f, 0.2f) << "on the far bank";
    EXPECT_FALSE(client.readFailed()) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

// Spawned at a paratrooper point 60 above the ground, the soldier falls with its parachute open (state bit 0x10),
// and the bit clears once it is down (the sample soldier carries no parachute object, so nothing slows its fall). A
// spawn completes, point options included, only with the kit handed over, and the sample level has none: this one
// gets a kit of one part.
TEST_F(SoldierWaterAndAirTest, AParatrooperFallsOnItsParachuteAndFoldsItOnLanding) {
    packDropZoneLevel();
    if (HasFatalFailure()) return;
    vdtest::SampleLevelStates states;
    vdtest::GameTestClient client;
    Events heard;
    ASSERT_NE(spawned(client, heard,
                      "NetworkableInfo.createNewInfo KitInfo\nObjectTemplate.create KitPart Vest\n"
                      "ObjectTemplate.boneName Bip01\nObjectTemplate.create Kit JumpKit\n"
                      "ObjectTemplate.networkableInfo KitInfo\nObjectTemplate.addTemplate Vest\n"
                      "game.setKit 1 KTScout JumpKit\n"),
              nullptr);
    Seen seen(client, client.ownSoldierId());
    constexpr uint32_t c_parachuteBit = 0x10, c_groundBit = 0x40;
    const auto landed = [&] {
        seen.sample();
        return !seen.states.empty() && !(seen.states.back().stateBits & c_parachuteBit) &&
               (seen.states.back().stateBits & c_groundBit) && seen.states.back().position.y < 40.0f;
    };
    ASSERT_TRUE(client.runUntil(landed, 60s))
        << seen.states.size() << " states, the last at "
        << (seen.states.empty() ? 0.0f : seen.states.back().position.y) << " with bits "
        << (seen.states.empty() ? 0u : seen.states.back().stateBits) << "\n"
        << server.err();
    int open = 0;
    float highestOpen = 0.0f;
    for (const world::VDSoldierRecord& r : seen.states) {
        if (!(r.stateBits & c_parachuteBit)) continue;
        ++open;
        highestOpen = std::max(highestOpen, r.position.y);
    }
    EXPECT_GT(open, 10) << "it came down on the parachute";
    EXPECT_GT(highestOpen, 70.0f) << "open from high up";
    for (size_t i = 1; i < seen.states.size(); ++i) {
        if (!(seen.states[i].stateBits & c_parachuteBit) && (seen.states[i - 1].stateBits & c_parachuteBit)) {
            EXPECT_LT(seen.states[i].position.y, 40.0f) << "folded only near the ground";
        }
    }
    EXPECT_FALSE(client.readFailed()) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

#endif

}  // namespace
}  // namespace soldierwaterandairtest
