// The cameras the game server moves for a player: the follow of an object from a position that shows the player's
// camera, a client's scout request, and the wreck camera of a player that came back to a vehicle.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Game/GameServer/JeepRound.h"

namespace kesk::vd {
namespace camerastest {
namespace {

using namespace jeepround;

class CamerasTest : public JeepRound {};

// A player's camera follows an object only from a position that shows the player's camera; the follow keeps the
// camera's mode and field of view, and an object that is gone brings them back to the machine's own player. A
// scout request by network id moves the named player's camera and keeps no followed object.
TEST_F(CamerasTest, TheCameraFollowsFromAPositionThatShowsItAndComesBack) {
    playertest::ClassTemplate shellTemplate("shell", 37999);
    orn2::io::NetworkManager net;
    vdtest::RestoreGlobal<orn2::io::NetworkManager*> keepNet{orn2::io::networkManager};
    struct Case {
        const char* name;
        bool artPos;
        std::function<void(CamerasTest&, int32_t shellId)> act;
        int32_t viewMode;
        bool followsShell;
        int32_t followedId;  // -2: the shell's
        float fov;
    };
    constexpr float c_fov = 1.2f;
    const Case cases[] = {
        {"found", true, [](CamerasTest& t, int32_t shell) { t.cameras().followObjectWithCamera(shell); }, 17,
         true, -2, c_fov},
        {"a position that does not show the player's camera", false,
         [](CamerasTest& t, int32_t shell) { t.cameras().followObjectWithCamera(shell); }, 3, false, -1,
         c_fov},
        {"not found, with a follow running: back to the mode and field of view kept", true,
         [](CamerasTest& t, int32_t shell) {
             t.cameras().followObjectWithCamera(shell);
             t.player->getRenderView()->setFov(0.3f);
             t.cameras().followObjectWithCamera(shell + 1000);
         },
         3, false, -1, c_fov},
        {"the machine's own player leaving the artillery position ends it", true,
         [](CamerasTest& t, int32_t shell) {
             t.cameras().followObjectWithCamera(shell);
             t.player->getRenderView()->setFov(0.3f);
             EXPECT_TRUE(t.game->exitVehicle(t.player, false));
         },
         3, false, -1, c_fov},
        {"not found, nothing running", true,
         [](CamerasTest& t, int32_t shell) { t.cameras().followObjectWithCamera(shell + 1000); }, 3, false,
         -1, c_fov},
        {"a scout request by network id", true,
         [](CamerasTest& t, int32_t) {
             t.cameras().requestScoutCamera(42, static_cast<uint8_t>(t.player->getId()));
         },
         17, true, -1, c_fov},
        {"a scout request for an unknown network id", true,
         [](CamerasTest& t, int32_t) {
             t.cameras().requestScoutCamera(43, static_cast<uint8_t>(t.player->getId()));
         },
         3, false, -1, c_fov},
        {"a second scout request keeps what the first kept", true,
         [](CamerasTest& t, int32_t) {
             t.cameras().requestScoutCamera(42, static_cast<uint8_t>(t.player->getId()));
             t.cameras().requestScoutCamera(42, static_cast<uint8_t>(t.player->getId()));
             EXPECT_EQ(t.cameras().getCameraFollow().getSavedViewMode(), 3);
         },
         17, true, -1, c_fov},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        if (HasFatalFailure()) return;
        orn2::io::networkManager = &net;
        playertest::LoggedObject shell(&shellTemplate, "shell", nullptr);
        place(shell, Vec3(300.0f, 40.0f, 200.0f));
        net.getObjects()[42] = &shell;
        world::playerManager->setLocalPlayer(player);
        player->setRenderView(std::make_unique<orn2::RenderView>());
        seat(*driver);
        driver->artPos = c.artPos;
        driver->camera.accepts.insert(17);
        player->getRenderView()->setFov(c_fov);
        const auto shellId = static_cast<int32_t>(shell.m_id);
        ASSERT_EQ(world::objectManager->getCollidingObjectById(shell.m_id), &shell);
        c.act(*this, shellId);
        EXPECT_EQ(driver->camera.viewMode, c.viewMode);
        EXPECT_EQ(driver->camera.matrix.row(3), c.followsShell ? shell.getPosition() : Vec3());
        EXPECT_EQ(game->getCameras().getCameraFollow().getFollowedId(), c.followedId == -2 ? shellId : c.followedId);
        EXPECT_FLOAT_EQ(player->getRenderView()->getFov(), c.fov);
        net.getObjects().erase(42);
        world::playerManager->setLocalPlayer(nullptr);
    }
}

// A player that had come back to the jeep by a fake entry from a truck leaves the destroyed jeep for the truck, and
// with a delay time set watches the wreck through the truck's first camera from behind it.
TEST_F(CamerasTest, AReturnedOccupantWatchesTheWreckForTheDelayTime) {
    KindTemplate truckTemplate("truck", world::CID_PlayerControlObjectTemplate);
    for (const float delay : {0.0f, 2.0f}) {
        SCOPED_TRACE(delay);
        restart();
        if (HasFatalFailure()) return;
        Position truck(&truckTemplate, "truck", 0, log);
        place(truck, Vec3(50.0f, 1.0f, 50.0f));
        vehicleTemplate.settings->m_cameraDelayTime = delay;
        vehicleTemplate.settings->m_cameraDelayDistance = 4.0f;
        driver->setPosition(Vec3(10.0f, 2.0f, 30.0f));
        seat(*driver);
        player->setReEntryId(static_cast<int32_t>(truck.m_id));
        game->getCameras().sendVehicleDeathCamera(driver.get(), player, driver.get());
        EXPECT_EQ(player->getVehicle(), &truck) << "back where it came from";
        EXPECT_EQ(player->getReEntryId(), -1);
        if (delay == 0.0f) {
            EXPECT_TRUE(truck.camera.traces.empty());
        } else {
            ASSERT_EQ(truck.camera.traces.size(), 1u);
            // The jeep faces +z: the view stands 4 behind it.
            EXPECT_EQ(truck.camera.traces[0].first.row(3), Vec3(10.0f, 2.0f, 26.0f));
            EXPECT_EQ(truck.camera.traces[0].second, 2.0f);
        }
        EXPECT_TRUE(driver->camera.traces.empty());
        truck.exit(false);
        player->setVehicle(soldier.get(), 0);
    }
}

// A player destroyed in a vehicle it had come back to by a fake entry watches the wreck first, and dies only when
// the way back left it inside; without a way back it dies at once.
TEST_F(CamerasTest, AnOccupantThatCameBackWatchesTheWreckAndDiesOnlyInsideIt) {
    KindTemplate truckTemplate("truck", world::CID_PlayerControlObjectTemplate);
    enum Back { None, Truck, TheWreck };
    struct Case {
        const char* name;
        Back back;
        bool dies;
        bool watches;
    };
    const Case cases[] = {
        {"no way back: dead at once", None, true, false},
        {"back to the truck: it watches from there and lives", Truck, false, true},
        {"back into the wreck itself: it dies there", TheWreck, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        if (HasFatalFailure()) return;
        Position truck(&truckTemplate, "truck", 0, log);
        place(truck, Vec3(50.0f, 1.0f, 50.0f));
        vehicleTemplate.takesDamage = true;
        vehicleTemplate.settings->m_cameraDelayTime = 2.0f;
        auto* armor = new world::Armor(nullptr);
        armor->setOwner(driver.get());
        armor->setMaxHitPoints(100.0f);
        armor->setHitPoints(100.0f);
        driver->setComponent(world::IID_IArmor, armor);
        armor->release();
        seat(*driver);
        if (c.back == Truck) player->setReEntryId(static_cast<int32_t>(truck.m_id));
        if (c.back == TheWreck) player->setReEntryId(static_cast<int32_t>(driver->m_id));
        place(*driver, Vec3(10.0f, 2.0f, 30.0f));
        game->getCombat().damageObject(driver.get(), 1000.0f, -1, -1, -1, Vec3(), -1, false, false);
        EXPECT_EQ(player->isAlive(), !c.dies);
        EXPECT_EQ(truck.camera.traces.size(), c.watches ? 1u : 0u);
        if (!c.dies) {
            EXPECT_EQ(player->getVehicle(), &truck);
        }
        vehicleTemplate.takesDamage = false;
        if (player->getVehicle() == &truck) truck.exit(false);
        player->setVehicle(soldier.get(), 0);
        driver->setComponent(world::IID_IArmor, nullptr);
    }
}

}  // namespace
}  // namespace camerastest
}  // namespace kesk::vd
