#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/World/CompositeObject.h"
#include "Engine/World/Networkable/INetworkable.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/IProjectileReplication.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Weapons/FireArms.h"
#include "Engine/World/Weapons/Projectile.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/ReplicaFireArms.h"
#include "support/ReplicaShell.h"
#include "support/SampleVehicles.h"
#include "support/ServerProcess.h"

// A level script's gun that fires by itself, as the server runs it and a joined client sees its shells fly.
namespace firingtest {
namespace {

using namespace std::chrono_literals;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
namespace world = kesk::orn2::world;
using kesk::orn2::Vec3;

// The gun stands here and aims along +z; the ground below lies lower.
constexpr float c_gunX = 500.0f, c_gunY = 40.0f, c_gunZ = 520.0f;

// What the sentry script makes: shells of a networked template, and a gun firing them by itself at two rounds a
// second from magazines of five, reloading an empty one at once. The shells' time to live is the line given.
std::string sentryScript(const std::string& timeToLive, bool networkedShell) {
    return std::string("NetworkableInfo.createNewInfo SentryInfo\n"
                       "NetworkableInfo.setBasePriority -1\n"
                       "ObjectTemplate.create Projectile sentry_shell\n") +
           (networkedShell ? "ObjectTemplate.networkableInfo SentryInfo\n" : "") +
           "ObjectTemplate.timeToLive " + timeToLive +
           "\n"
           "ObjectTemplate.damageType 1\n"
           "ObjectTemplate.hasCollisionEffect 1\n"
           "ObjectTemplate.create FireArms sentry_gun\n"
           "ObjectTemplate.networkableInfo SentryInfo\n"
           "ObjectTemplate.projectileTemplate sentry_shell\n"
           "ObjectTemplate.autoFire 1\n"
           "ObjectTemplate.autoReload 1\n"
           "ObjectTemplate.roundOfFire 2\n"
           "ObjectTemplate.reloadTime 1\n"
           "ObjectTemplate.magSize 5\n"
           "ObjectTemplate.numOfMag 3\n"
           "ObjectTemplate.velocity 30\n"
           "ObjectTemplate.projectilePosition 0/0/1\n"
           "game.spawnObjectAt sentry_gun 500/40/520 0/0/0\n";
}

// One shell's flight as the client saw it, sample by sample, until the shell's next launch.
struct Flight {
    std::vector<Vec3> positions;
    // Its launch came while the client watched (not one under way at the first look).
    bool fromLaunch = false;
};

class FiringTest : public vdtest::HostedServerTest {
protected:
    // The newest decoded state of the ghost shown on its object, as a client shows it each frame.
    void show(uint16_t id) {
        auto* held = static_cast<world::NetworkableBase*>(client.ghostOf(id));
        if (!held || held->getRingCount() == 0) return;
        if (kesk::orn2::IBase* part = held->queryInterface(world::IID_INetworkableObject))
            static_cast<world::INetworkableObject*>(part)->predict(0.0f);
    }

    vdtest::GameTestClient client;
};

// The gun fires by itself from the level script's start: a joined client holds a ghost of each of its reserve's
// shells, sees them start one flight after another (the flight count moves on by one a launch), each appearing at
// the muzzle and falling under gravity along the gun's aim until it ends on the ground; the gun's rounds run down
// and an empty magazine is replaced by the next.
TEST_F(FiringTest, ASentryGunsShellsFlyAndFallAsAClientSeesThem) {
    install.write(c_settings, install.read(c_settings) + "game.serverGameStartDelay 0\n");
    // The level's vehicles off: they would be the first run-time objects, ahead of the ones the test makes.
    install.write(c_autoexec, vdtest::withoutTheSampleLevelsVehiclesBut() +
                                  "game.setBeforeSpawnCameraPosition 1 500/45/515\n" +
                                  sentryScript("CRD_NONE/3/0/0", true));
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    ASSERT_TRUE(client.open(gamePort));
    ASSERT_EQ(client.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.err();

    // The shells are the objects of the one template announced many times; the gun is the other one.
    Events received;
    std::map<uint16_t, vdtest::ReplicaShell*> shells;
    vdtest::ReplicaFireArms* gun = nullptr;
    uint16_t gunId = 0;
    vdtest::GameTestClient::JoinRequest request;
    request.whileLoading = [&] {
        std::map<uint32_t, std::vector<uint16_t>> byTemplate;
        for (const kesk::vd::CreateObjectEvent* created : vdtest::GameTestClient::objectsCreated(received))
            if (created->m_networkId >= kesk::orn2::io::NetworkManager::c_firstAutomaticId)
                byTemplate[created->m_templateId].push_back(created->m_networkId);
        for (const auto& [templateId, ids] : byTemplate) {
            const bool isShell = ids.size() > 1;
            for (uint16_t id : ids) {
                if (client.ghostOf(id)) continue;
                client.holdGhostTree(id, [&, isShell, id]() -> world::IObject* {
                    world::IObject* object = nullptr;
                    if (isShell) {
                        auto* shell = new vdtest::ReplicaShell();
                        shells[id] = shell;
                        object = shell;
                    } else {
                        gun = new vdtest::ReplicaFireArms(5, 3);
                        gunId = id;
                        object = gun;
                    }
                    vdtest::GameTestClient::attachReplica(object, isShell ? world::CID_ProjectileNetworkable
                                                                          : world::CID_FireArmsNetworkable);
                    return object;
                });
            }
        }
    };
    ASSERT_TRUE(client.join(request, received)) << server.err();
    ASSERT_NE(gun, nullptr) << server.err();
    EXPECT_EQ(shells.size(), 8u) << "the shots of one flight time (2 a second, 3 s, reload 1 s) and one";
    for (const auto& [id, shell] : shells)
        static_cast<world::NetworkableBase*>(client.ghostOf(id))->setApplyLock(false);
    static_cast<world::NetworkableBase*>(client.ghostOf(gunId))->setApplyLock(false);

    // Sampled as the packets come, each shell's flights: a new one begins when its flight count moves on.
    std::map<uint16_t, int32_t> seenFlights;
    std::map<uint16_t, Flight> current;
    std::vector<Flight> finished;
    std::vector<int32_t> firstRounds;
    std::vector<size_t> magazineCounts;
    const auto sample = [&] {
        for (const auto& [id, shell] : shells) {
            show(id);
            const bool firstLook = seenFlights.find(id) == seenFlights.end();
            if (firstLook || shell->flights != seenFlights[id]) {
                if (!current[id].positions.empty()) finished.push_back(current[id]);
                current[id] = Flight();
                current[id].fromLaunch = !firstLook;
                seenFlights[id] = shell->flights;
            }
            if (shell->flights != 0) current[id].positions.push_back(shell->getPosition());
        }
        show(gunId);
        if (!gun->magazines.empty()) {
            if (firstRounds.empty() || firstRounds.back() != gun->magazines.front())
                firstRounds.push_back(gun->magazines.front());
            if (magazineCounts.empty() || magazineCounts.back() != gun->magazines.size())
                magazineCounts.push_back(gun->magazines.size());
        }
        const auto whole = std::count_if(finished.begin(), finished.end(), [](const Flight& f) { return f.fromLaunch; });
        return whole >= 3 && magazineCounts.size() >= 3;
    };
    const bool seen = client.runUntil(sample, 40s);
    EXPECT_TRUE(seen) << finished.size() << " flights, " << magazineCounts.size() << " magazine counts\n"
                      << server.err();
    EXPECT_FALSE(client.readFailed()) << server.err();
    // A shell is reused only after its flight has ended: each flight seen to its end starts at the muzzle, flies
    // forward along the aim, falls, and lies still on the ground (below the gun's height) until its next launch.
    // The first state a client decodes may come some ticks after the launch (30 m a second), and on a loaded
    // machine the samples thin out: every flight lies on the path ahead of the gun, and one at least is seen from
    // the muzzle.
    int whole = 0, fromTheMuzzle = 0;
    for (const Flight& flight : finished) {
        if (!flight.fromLaunch || flight.positions.size() < 3) continue;
        ++whole;
        const Vec3& first = flight.positions.front();
        const Vec3& last = flight.positions.back();
        EXPECT_NEAR(first.x, c_gunX, 0.5f) << "along the aim";
        EXPECT_NEAR(last.x, c_gunX, 0.5f) << "along the aim";
        EXPECT_LT(first.y, c_gunY + 3.0f) << "not above the muzzle";
        EXPECT_GE(first.z, c_gunZ) << "ahead of the gun";
        fromTheMuzzle += std::fabs(first.y - c_gunY) < 3.0f && first.z < c_gunZ + 25.0f;
        EXPECT_GT(last.z, first.z) << "flown forward";
        EXPECT_LT(last.y, c_gunY - 5.0f) << "fallen to the ground";
        const Vec3& before = flight.positions[flight.positions.size() - 2];
        EXPECT_EQ(before, last) << "at rest on the ground";
        EXPECT_LT(flight.positions[flight.positions.size() / 2].y, c_gunY) << "falling on the way";
    }
    EXPECT_GE(whole, 1) << "a flight seen to the ground";
    EXPECT_GE(fromTheMuzzle, 1) << "a flight seen from the muzzle";
    ASSERT_FALSE(firstRounds.empty());
    EXPECT_TRUE(std::any_of(firstRounds.begin(), firstRounds.end(), [](int32_t r) { return r < 5; }))
        << "the rounds run down";
    ASSERT_GE(magazineCounts.size(), 2u);
    EXPECT_EQ(magazineCounts[0], 3u);
    EXPECT_EQ(magazineCounts[1], 2u) << "the empty magazine was replaced";
    // The flight counts the client read moved on with every launch: each shell of the ring flew, in turn.
    int32_t flights = 0;
    for (const auto& [id, shell] : shells) {
        EXPECT_GE(shell->flights, 1) << "shell " << id;
        flights += shell->flights;
    }
    EXPECT_GE(flights, 11) << "two magazines and more fired";
    EXPECT_TRUE(server.running()) << server.err();
}

struct SetUpCase {
    std::string what;
    std::string timeToLive;
    bool networkedShell;
    bool ends;
};

// The shells' set-up: a networked shell whose time to live has no bound is broken mod data and ends the server
// at the level's start; a fixed time, or a shell without a networkable (made per shot, no reserve), runs on.
TEST_F(FiringTest, ASentryWithoutABoundedFlightTimeEndsTheServer) {
    const std::vector<SetUpCase> cases = {
        {"exponential time", "CRD_EXPONENTIAL/3/0/0", true, true},
        {"fixed time", "CRD_NONE/3/0/0", true, false},
        {"plain shell", "CRD_EXPONENTIAL/3/0/0", false, false},
    };
    for (const SetUpCase& c : cases) {
        install.write(c_autoexec, sentryScript(c.timeToLive, c.networkedShell));
        vdtest::ServerProcess run;
        ASSERT_TRUE(run.start(install.root(), {})) << c.what;
        if (c.ends) {
            ASSERT_TRUE(run.waitExit(60s)) << c.what << run.err();
            EXPECT_EQ(run.exitCode(), 1) << c.what << run.err();
            EXPECT_NE(run.err().find("Indefinitive timeToliveParam"), std::string::npos) << c.what << run.err();
            continue;
        }
        EXPECT_NE(ask("admin.votingTime"), "no login") << c.what << run.err();
        EXPECT_TRUE(run.running()) << c.what << run.err();
        EXPECT_EQ(run.err().find("Indefinitive"), std::string::npos) << c.what << run.err();
        run.kill();
        ASSERT_TRUE(run.waitExit(30s)) << c.what;
    }
}

}  // namespace
}  // namespace firingtest
