#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Game/GameEvents/ObjectEvents.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/NetTestClient.h"
#include "support/RemoteConsoleWire.h"
#include "support/SampleVehicles.h"
#include "support/HostedServerTest.h"
#include "support/ServerProcess.h"
#include "support/UdpPeer.h"

// Objects the running game makes on the sample level, as the clients that join see them.
namespace networkedobjectstest {
namespace {

using namespace std::chrono_literals;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;

class NetworkedObjectsTest : public vdtest::HostedServerTest {
protected:
    // Connects and joins; the objects the client was told to create.
    std::vector<kesk::vd::CreateObjectEvent> joinAndList(vdtest::GameTestClient& client) {
        std::vector<kesk::vd::CreateObjectEvent> objects;
        EXPECT_TRUE(client.open(gamePort));
        EXPECT_EQ(client.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.err();
        Events received;
        EXPECT_TRUE(client.join({}, received)) << server.err();
        for (const kesk::vd::CreateObjectEvent* created : vdtest::GameTestClient::objectsCreated(received))
            objects.push_back(*created);
        return objects;
    }
};

// The server's start-up script places the level's replicating crate: every client that joins is told to create
// it where it stands, turned as placed, under the same ids. The remote console's level cannot place one, and the
// script's other attempts answer 0.
TEST_F(NetworkedObjectsTest, ASpawnedCrateIsInTheWorldOfEveryClientThatJoins) {
    // The level's vehicles off, so the crate is the one object made at run time.
    install.write(c_autoexec,
                  vdtest::withoutTheSampleLevelsVehiclesBut() +
                      "game.spawnObjectAt movable_crate 500/20/520 90/0/0 -> v_placed\n"
                      "game.spawnObjectAt no_such_template 1/2/3 0/0/0 -> v_unknown\n"
                      "game.spawnObject movable_crate -> v_atCamera\n"
                      // The answers go where the remote console reads them; players would take the clients' ids.
                      "if v_placed == 1\n"
                      "admin.votingTime 41\n"
                      "endIf\n"
                      "if v_unknown == 0\n"
                      "admin.voteMapMajority 0.42\n"
                      "endIf\n"
                      "if v_atCamera == 0\n"
                      "admin.voteKickPlayerMajority 0.43\n"
                      "endIf\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_EQ(ask("game.spawnObjectAt movable_crate 1/1/1 0/0/0"), "Unauthorised method!") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());

    vdtest::GameTestClient first;
    const auto atFirst = joinAndList(first);
    // Hosting had started, so the script has run: placed; unknown template; no local player's camera on a
    // dedicated server.
    EXPECT_EQ(ask("admin.votingTime"), "41");
    EXPECT_EQ(ask("admin.voteMapMajority"), "0.42");
    EXPECT_EQ(ask("admin.voteKickPlayerMajority"), "0.43");
    // Besides the crate, each player's spectator camera, under the id next to its player's.
    const auto objectsOf = [](const std::vector<kesk::vd::CreateObjectEvent>& all, bool cameras) {
        std::vector<kesk::vd::CreateObjectEvent> some;
        for (const auto& o : all)
            if ((o.m_networkId < 512) == cameras) some.push_back(o);
        return some;
    };
    EXPECT_EQ(objectsOf(atFirst, true).size(), 1u) << "the first client's own camera";
    ASSERT_EQ(objectsOf(atFirst, false).size(), 1u) << server.err();
    const kesk::vd::CreateObjectEvent crate = objectsOf(atFirst, false).front();
    EXPECT_GE(crate.m_networkId, 512) << "run-time objects take ids above the players'";
    EXPECT_TRUE(crate.m_hasTransform);
    EXPECT_EQ(crate.m_position, kesk::orn2::Vec3(500, 20, 520));
    EXPECT_NEAR(crate.m_rotation.x, 90.0f, 0.01f);
    EXPECT_NEAR(crate.m_rotation.y, 0.0f, 0.01f);
    EXPECT_NEAR(crate.m_rotation.z, 0.0f, 0.01f);

    vdtest::GameTestClient second;
    const auto atSecond = objectsOf(joinAndList(second), false);
    ASSERT_EQ(atSecond.size(), 1u) << server.err();
    EXPECT_EQ(atSecond.front().m_networkId, crate.m_networkId);
    EXPECT_EQ(atSecond.front().m_templateId, crate.m_templateId);
    EXPECT_EQ(atSecond.front().m_position, crate.m_position);

    first.runUntil([] { return false; }, 500ms);
    EXPECT_EQ(first.transport().countOfType(vdtest::NetTestClient::c_disconnect), 0u) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

}  // namespace
}  // namespace networkedobjectstest
