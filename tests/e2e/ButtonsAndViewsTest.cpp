// A joined client's buttons as the running server acts on them: its player's replicated state shows the fire button
// held and its camera's view mode, which the view keys change only while external views are allowed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "Game/Players/VDPlayer.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/ListedServerTest.h"
#include "support/SampleLevelStates.h"
#include "support/SampleVehicles.h"
#include "support/SpawnRequests.h"

namespace buttonsandviewstest {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
namespace io = kesk::orn2::io;
namespace world = kesk::orn2::world;

class ButtonsAndViewsTest : public vdtest::ListedServerTest {
protected:
    void SetUp() override {
        ListedServerTest::SetUp();
        if (HasFatalFailure()) return;
        addSettings("game.serverGameStartDelay 0\n");
        // The level's vehicles off: they would be the first run-time objects, ahead of the classes the join lists.
        install.write(c_autoexec,
                      vdtest::withoutTheSampleLevelsVehiclesBut() + "game.spawnWaves 0\ngame.spawnDelay 1\n");
    }
    // The input with only that button down, at that value.
    static kesk::vd::PlayerInput press(uint32_t id, float value) {
        kesk::vd::PlayerInput input;
        input.setPresent(id, true);
        input.m_values[id] = value;
        return input;
    }
};

// Spawned on the sample level, a client holding fire sees its player's fire flag set, and cleared at a value of
// exactly one half. The chase-view key puts its soldier's eye camera in view mode 12; once "admin.externalViews 0"
// is set over the remote console, the front-chase key changes nothing. A scout request naming another player's id
// moves nobody's camera: the sender's soldier is no position that shows a followed object.
TEST_F(ButtonsAndViewsTest, AClientsFireAndViewKeysReachItsPlayersState) {
    ASSERT_TRUE(server.start(install.root(), {}));
    awaitListing();
    if (HasFatalFailure()) return;
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    vdtest::SampleLevelStates states;
    vdtest::GameTestClient client;
    Events heard;
    vdtest::GameTestClient::JoinRequest request;
    request.name = "Presser";
    request.runTimeClasses = {world::VDSoldierNetworkableTraits::c_classId};
    const int32_t id = join(client, request, heard);
    ASSERT_GE(id, 0) << server.err();
    uint16_t playerGhost = 0;
    for (const auto& e : heard)
        if (e->getType() == kesk::vd::GECreatePlayer &&
            static_cast<const kesk::vd::CreatePlayerEvent&>(*e).m_playerId == id)
            playerGhost = static_cast<const kesk::vd::CreatePlayerEvent&>(*e).m_playerNetworkId;
    ASSERT_NE(playerGhost, 0);
    auto replica = kesk::orn2::RefPtr<kesk::vd::VDPlayer>::adopt(new kesk::vd::VDPlayer());
    ASSERT_TRUE(replica->init(nullptr));
    ASSERT_TRUE(client.holdGhost(playerGhost, replica.get()));
    vdtest::askToSpawn(client, 1, 1);
    ASSERT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreSpawned, id, 1)) << server.err();
    const auto state = [&] { return replica->getNewestRecord(); };

    client.holdInput(press(io::c_PIFire, 1.0f));
    EXPECT_TRUE(client.runUntil([&] { return state().firstByte == 1; }, 10s)) << "fire held\n" << server.err();
    client.holdInput(press(io::c_PIFire, 0.5f));
    EXPECT_TRUE(client.runUntil([&] { return state().firstByte == 0; }, 10s)) << "0.5 is not pressed\n"
                                                                              << server.err();

    const int32_t before = state().viewMode;
    client.holdInput(press(io::c_PICameraMode2, 1.0f));
    EXPECT_TRUE(client.runUntil([&] { return state().viewMode == 12; }, 10s))
        << "view mode " << state().viewMode << " (was " << before << ")\n" << server.err();

    ASSERT_NE(ask("admin.externalViews 0"), "no login") << server.err();
    ASSERT_EQ(ask("admin.externalViews"), "0") << server.err();
    client.holdInput(press(io::c_PICameraMode3, 1.0f));
    // Long enough for the key to have been applied many times over.
    EXPECT_FALSE(client.runUntil([&] { return state().viewMode != 12; }, 2s))
        << "view mode " << state().viewMode << " with external views off";

    client.holdInput(kesk::vd::PlayerInput());
    kesk::vd::ReqScoutCameraEvent scout;
    scout.m_request = static_cast<uint8_t>(id == 1 ? 2 : 1);
    scout.m_networkId = client.ownSoldierId();
    vdtest::sendNow(client, scout);
    EXPECT_FALSE(client.runUntil([&] { return state().viewMode != 12; }, 2s)) << "no follow from a soldier";
    EXPECT_FALSE(client.readFailed()) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

}  // namespace
}  // namespace buttonsandviewstest
