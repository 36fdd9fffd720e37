// The first kill of a round as the running server serves it: two joined clients of opposing teams spawn with the
// sample mod's assault kit a few metres apart, one soldier turns to face the other with the look input a client
// sends and fires his rifle until the other dies; each client, the score manager's tickets and the event log show it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Io/File/System.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Io/Net/NetworkableMath.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/Kits/Kit.h"
#include "Engine/World/ScoreManager.h"
#include "Engine/Object/ScoreManagerTypes.h"
#include "Engine/World/Weapons/Projectile.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "support/Aiming.h"
#include "support/EventLogFiles.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/SampleLevelStates.h"
#include "support/ServerProcess.h"
#include "support/SpawnRequests.h"
#include "support/StagedLevel.h"

namespace killingtest {
namespace {

#ifdef VD_OKRPACK

using namespace std::chrono_literals;
namespace io = kesk::orn2::io;
namespace world = kesk::orn2::world;
using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
using kesk::orn2::Mat4;
using kesk::orn2::Vec3;

constexpr uint32_t c_scoreDeathNoMessage = world::SEDeathNoMsg;

kesk::vd::PlayerInput press(uint32_t id) {
    kesk::vd::PlayerInput input;
    input.setPresent(id, true);
    input.m_values[id] = 1.0f;
    return input;
}

using vdtest::killsOf;

// The network id of the soldier the player was last given, as every client is told; 0 before.
uint16_t soldierOf(const Events& heard, int32_t player) {
    uint16_t id = 0;
    for (const auto& e : heard)
        if (e->getType() == kesk::vd::GESetDefaultVehicle) {
            const auto& set = static_cast<const kesk::vd::SetDefaultVehicleEvent&>(*e);
            if (set.m_playerId == player) id = set.m_networkId;
        }
    return id;
}

uint16_t scoreManagerOf(const Events& heard) {
    for (const auto& e : heard)
        if (e->getType() == kesk::vd::GEDatabaseComplete)
            return static_cast<const kesk::vd::DataBaseCompleteEvent&>(*e).m_scoreManagerId;
    return 0;
}

// The newest state a client holds of a soldier; null before any.
const world::VDSoldierRecord* newestOf(world::INetworkable* ghost) {
    auto* soldier = dynamic_cast<world::VDSoldierNetworkable*>(ghost);
    if (!soldier || soldier->getRingCount() == 0) return nullptr;
    return soldier->getRingEntry(soldier->getNewestIndex());
}

// The score events of an event log, each its lines from the opening tag to the closing one.
std::vector<std::string> scoreEventsOf(const std::string& log) {
    std::vector<std::string> events;
    const std::string open = "<vd:event name=\"scoreEvent\"";
    for (size_t from = log.find(open); from != std::string::npos; from = log.find(open, from + 1)) {
        const size_t end = log.find("</vd:event>", from);
        events.push_back(log.substr(from, end == std::string::npos ? std::string::npos : end - from));
    }
    return events;
}

std::string param(const char* type, const char* name, const std::string& value) {
    return std::string("<vd:param type=\"") + type + "\" name=\"" + name + "\">" + value + "</vd:param>";
}

Mat4 transformOf(const world::VDSoldierRecord& record) {
    Mat4 m = Mat4::identity();
    world::quaternionToMatrix(record.rotation, m);
    m.setRow(3, record.position);
    return m;
}

class KillingTest : public vdtest::HostedServerTest {
protected:
    // The sample level with only the ground and one spawn point for each team: team 2's stands 10 m to the side of
    // team 1's, on the same stretch of ground (near 34), out of the line a fresh soldier faces.
    void hostDuelLevel() {
        namespace fs = std::filesystem;
        fs::copy(VD_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive);
        install.write("stage/staticobjects.con",
                      "Object.create terrain_carrier\n"
                      "Object.create spawnpoint_team1\nObject.absolutePosition 500/36/500\n"
                      "Object.create spawnpoint_team2\nObject.absolutePosition 510/36/500\n");
        ASSERT_TRUE(vdtest::hostStagedLevel(install, "duel"));
    }
    vdtest::GameTestClient::JoinRequest requestOf(const std::string& name, uint8_t team) {
        vdtest::GameTestClient::JoinRequest request;
        request.name = name;
        request.team = team;
        // In the order the server first announces an object of each template: a soldier, its rifle's rounds, its
        // kit.
        request.runTimeClasses = {world::VDSoldierNetworkableTraits::c_classId, world::CID_ProjectileNetworkable,
                                  world::CID_KitNetworkable};
        return request;
    }
};

// A's soldier turns to face B's with its client's look input and fires until B's soldier dies: B's client hears
// its death and sees its soldier's hit points at 0, A's client hears the kill and sees B's soldier dead, B's team
// loses the one ticket a death costs (A's keeps its own), and the event log holds the kill and the death.
TEST_F(KillingTest, ASoldierShootsAnEnemyDeadAndTheDeathCostsHisTeamATicket) {
    hostDuelLevel();
    if (HasFatalFailure()) return;
    install.write(c_settings, install.read(c_settings) +
                                  "game.serverGameStartDelay 0\ngame.serverEventLogging 1\n"
                                  "game.serverEventLogCompression 0\n");
    install.write(c_autoexec,
                  "game.spawnWaves 0\ngame.spawnDelay 30\n"
                  "game.setKit 1 KTAssault sample_assault\ngame.setKit 2 KTAssault sample_assault\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    io::initSystemTimer();
    vdtest::SampleLevelStates states;

    vdtest::GameTestClient a;
    vdtest::GameTestClient b;
    Events aHeard;
    Events bHeard;
    const int32_t aId = join(a, requestOf("Shooter", 1), aHeard);
    ASSERT_GE(aId, 0) << server.err();
    b.setPump([&] { a.sendPacket(), a.poll(), a.takeEvents(aHeard); });
    const int32_t bId = join(b, requestOf("Target", 2), bHeard);
    ASSERT_GE(bId, 0) << server.err();
    b.setPump({});
    a.setPump([&] { b.sendPacket(), b.poll(), b.takeEvents(bHeard); });

    auto* scores = dynamic_cast<world::ScoreManager*>(b.ghostOf(scoreManagerOf(bHeard)));
    ASSERT_NE(scores, nullptr);

    vdtest::askToSpawn(a, 1, 1, kesk::vd::KTAssault);
    ASSERT_TRUE(vdtest::awaitScores(a, aHeard, vdtest::c_scoreSpawned, aId, 1)) << server.err();
    vdtest::askToSpawn(b, 2, 2, kesk::vd::KTAssault);
    ASSERT_TRUE(vdtest::awaitScores(a, aHeard, vdtest::c_scoreSpawned, bId, 1)) << server.err();

    world::INetworkable* shooter = a.ghostOf(a.ownSoldierId());
    ASSERT_NE(shooter, nullptr);
    ASSERT_TRUE(a.runUntil([&] { return a.takeEvents(aHeard), soldierOf(aHeard, bId) != 0; }, 10s));
    const uint16_t targetId = soldierOf(aHeard, bId);
    world::INetworkable* targetSeenByA = a.ghostOf(targetId);
    ASSERT_NE(targetSeenByA, nullptr);
    ASSERT_TRUE(a.runUntil([&] { return b.ownSoldierId() != 0; }, 10s));
    // Looked up by id whenever read: a client may drop the ghost of its own soldier once it dies.
    const uint16_t ownTargetId = b.ownSoldierId();
    ASSERT_NE(b.ghostOf(ownTargetId), nullptr);

    // Both alive in A's view (a spawned soldier drops a little onto the ground), the round's tickets given.
    ASSERT_TRUE(a.runUntil(
        [&] {
            const world::VDSoldierRecord* s = newestOf(shooter);
            const world::VDSoldierRecord* t = newestOf(targetSeenByA);
            return s && t && s->hitPoints > 90 && t->hitPoints > 90 && scores->getTeamScore(2).tickets > 0;
        },
        20s))
        << server.err();
    const int32_t ticketsBefore[2] = {scores->getTeamScore(1).tickets, scores->getTeamScore(2).tickets};

    // The rifle drawn with its item key.
    a.holdInput(press(io::c_PIMenuSelect3));
    a.runUntil([] { return false; }, 500ms);

    // A fresh soldier faces along his spawn point, well off the line to the target.
    const float startYaw = vdtest::yawToward(transformOf(*newestOf(shooter)), newestOf(targetSeenByA)->position);
    EXPECT_GT(std::fabs(startYaw), 45.0f);
    // A dying state of a standing soldier, with no hit points left.
    const auto deadOnFoot = [&](world::INetworkable* ghost) {
        const world::VDSoldierRecord* at = newestOf(ghost);
        if (!at || at->hitPoints != 0) return false;
        for (const char* name : {"Lb_DieChestStand", "Lb_DieBackStand", "Lb_DieSlow", "Lb_DieHead"})
            if (at->lowerBodyState == states.index(name)) return true;
        return false;
    };
    // B's own view of its dying, kept once seen: the window before its client drops the ghost can be short.
    bool bSawItsDeath = false;
    const auto watchOwnDeath = [&] { return bSawItsDeath = bSawItsDeath || deadOnFoot(b.ghostOf(ownTargetId)); };
    // Turned toward the target with the look axis; fire held once it is in line, until the target dies.
    float lastYaw = startYaw;
    const bool killed = a.runUntil(
        [&] {
            a.takeEvents(aHeard);
            b.takeEvents(bHeard);
            watchOwnDeath();
            const world::VDSoldierRecord* s = newestOf(shooter);
            const world::VDSoldierRecord* t = newestOf(targetSeenByA);
            if (!s || !t) return false;
            const Mat4 facing = transformOf(*s);
            lastYaw = vdtest::yawToward(facing, t->position);
            const bool inLine = std::fabs(lastYaw) < 2.0f;
            a.holdInput(vdtest::lookToward(facing, t->position,
                                           inLine ? press(io::c_PIFire) : kesk::vd::PlayerInput()));
            return vdtest::scoresOf(bHeard, c_scoreDeathNoMessage, bId) == 1;
        },
        60s);
    a.holdInput(kesk::vd::PlayerInput());
    ASSERT_TRUE(killed) << "yaw still " << lastYaw << " degrees of " << startYaw << "\n" << server.err();

    const auto describe = [&](world::INetworkable* ghost) {
        std::ostringstream text;
        if (const world::VDSoldierRecord* at = newestOf(ghost))
            text << at->hitPoints << " hit points, lower body state " << at->lowerBodyState;
        return text.str();
    };
    // B's own client: the kill of its player and its soldier dying.
    EXPECT_TRUE(a.runUntil([&] { return watchOwnDeath(), b.takeEvents(bHeard), killsOf(bHeard, aId, bId) == 1; },
                           10s));
    EXPECT_TRUE(a.runUntil(watchOwnDeath, 10s)) << "B's client sees " << describe(b.ghostOf(ownTargetId));
    // A's client: its kill, and B's soldier dead in its view.
    EXPECT_TRUE(a.runUntil([&] { return a.takeEvents(aHeard), killsOf(aHeard, aId, bId) == 1; }, 10s));
    EXPECT_TRUE(a.runUntil([&] { return deadOnFoot(a.ghostOf(targetId)); }, 10s))
        << "A's client sees " << describe(a.ghostOf(targetId));
    EXPECT_EQ(vdtest::scoresOf(aHeard, c_scoreDeathNoMessage, aId), 0u) << "the shooter lives";
    // The death costs B's team one ticket; A's team keeps its own. The kill and the death are counted.
    EXPECT_TRUE(a.runUntil([&] { return scores->getTeamScore(2).tickets == ticketsBefore[1] - 1; }, 10s))
        << "team 2 has " << scores->getTeamScore(2).tickets << " of " << ticketsBefore[1];
    EXPECT_EQ(scores->getTeamScore(1).tickets, ticketsBefore[0]);
    EXPECT_TRUE(a.runUntil([&] { return scores->getTeamScore(1).counters[world::SCKills] == 1; }, 10s));
    EXPECT_EQ(scores->getTeamScore(2).counters[world::SCDeaths], 1);
    EXPECT_FALSE(a.readFailed()) << server.err();
    EXPECT_FALSE(b.readFailed()) << server.err();

    // The event log: A's kill of B with the rifle, then B's death by it.
    const std::vector<std::string> logged = scoreEventsOf(vdtest::fileBytes(vdtest::eventLogOf(install.root())));
    const auto at = [&](const std::vector<std::string>& lines) {
        for (size_t i = 0; i < logged.size(); ++i) {
            bool all = true;
            for (const std::string& line : lines) all = all && logged[i].find(line) != std::string::npos;
            if (all) return static_cast<int32_t>(i);
        }
        return -1;
    };
    const int32_t kill = at({param("int", "player_id", std::to_string(aId)), param("string", "score_type", "Kill"),
                             param("int", "victim_id", std::to_string(bId)), param("string", "weapon", "sample_rifle")});
    const int32_t death =
        at({param("int", "player_id", std::to_string(bId)), param("string", "score_type", "DeathNoMsg")});
    EXPECT_GE(kill, 0);
    EXPECT_GT(death, kill);

    EXPECT_TRUE(server.running()) << server.err();
}

// A round that ends with an armed soldier in play: team 2 has no spawn point, so its tickets run out while the
// client's soldier stands with his rifle; the round's end takes the soldier and his rifle (replicated under an id of
// its own) out of the game, and the server runs on into the next round, replicating to the client.
TEST_F(KillingTest, ARoundEndingUnderAnArmedSoldierGoesOn) {
    namespace fs = std::filesystem;
    fs::copy(VD_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive);
    install.write("stage/staticobjects.con",
                  "Object.create terrain_carrier\nObject.create spawnpoint_team1\nObject.absolutePosition 500/36/500\n");
    ASSERT_TRUE(vdtest::hostStagedLevel(install, "lonely"));
    install.write(c_settings, install.read(c_settings) + "game.serverGameStartDelay 0\n");
    install.write(c_autoexec, "game.spawnWaves 0\ngame.spawnDelay 1\ngame.setKit 1 KTAssault sample_assault\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    io::initSystemTimer();
    vdtest::SampleLevelStates states;

    vdtest::GameTestClient client;
    Events heard;
    const int32_t id = join(client, requestOf("Last", 1), heard);
    ASSERT_GE(id, 0) << server.err();
    auto* scores = dynamic_cast<world::ScoreManager*>(client.ghostOf(scoreManagerOf(heard)));
    ASSERT_NE(scores, nullptr);
    vdtest::askToSpawn(client, 1, 1, kesk::vd::KTAssault);
    ASSERT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreSpawned, id, 1)) << server.err();
    // The round's end kills him (his death's score) and a new round hands out the tickets again.
    ASSERT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreDeath, id, 1, 60s)) << server.err();
    EXPECT_TRUE(client.runUntil([&] { return scores->getTeamScore(2).tickets > 0; }, 60s))
        << "no new round\n" << server.err();
    EXPECT_NE(ask("admin.votingTime"), "no login") << server.err();
    EXPECT_FALSE(client.readFailed()) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

#endif

}  // namespace
}  // namespace killingtest
