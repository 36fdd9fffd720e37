// A car a server script places by the team's spawn points, as a joined client's soldier uses it: in with the use
// button, driven with the throttle out of the combat area, whose damage the client hears of, and out again with
// the use button at the car's new place; and a two-seat car's seats and views as its client changes them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Io/File/System.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/Networkable/VDSoldierNetworkable.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/Players/VDPlayer.h"
#include "support/EventLogFiles.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/SampleLevelStates.h"
#include "support/SampleVehicles.h"
#include "support/SpawnRequests.h"
#include "support/StagedCar.h"

namespace drivingtest {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
namespace io = kesk::orn2::io;

// The staged car, level with the two spawn points of team 1 (200/38/200 and 210/38/200) when it stands between them.
const std::string c_car =
    std::string(vdtest::c_stagedCarTemplates) + "Object.create car\nObject.absolutePosition 205/40/200\n";

// The car with a second seat: a gunner's position on the hull, with a camera of its own, which is an artillery
// position whose camera shows a followed object. Its driver gets out by the left door, where he can get in again.
const std::string c_twoSeater = std::string(vdtest::c_stagedCarTemplates) +
                                "ObjectTemplate.create Camera gunner_camera\nObjectTemplate.CVMExternTrace 1\n"
                                "ObjectTemplate.create PlayerControlObject car_gunner\n"
                                "ObjectTemplate.networkableInfo CarInfo\nObjectTemplate.artPos 1\n"
                                "ObjectTemplate.addTemplate gunner_camera\n"
                                "ObjectTemplate.active car\nObjectTemplate.addTemplate car_gunner\n"
                                "ObjectTemplate.setPosition 0/1/-1\n"
                                "ObjectTemplate.setSoldierExitLocation -5/0/0 0/0/0\n"
                                "Object.create car\nObject.absolutePosition 205/40/200\n";

kesk::vd::PlayerInput pressing(uint32_t id) {
    kesk::vd::PlayerInput input;
    input.setPresent(id, true);
    input.m_values[id] = 1.0f;
    return input;
}

size_t countOf(const Events& heard, kesk::vd::GameEventType type, size_t from = 0) {
    size_t n = 0;
    for (size_t i = from; i < heard.size(); ++i)
        if (heard[i]->getType() == type) ++n;
    return n;
}

// The staged car stands where the sample level's jeep does: the level's vehicles are off.
class DrivingTest : public vdtest::HostedServerTest {};

// The client's soldier at a spawn point presses use and is told it entered the car; driven for some seconds with
// the throttle, past the combat area's far edge, it hears of the area's hits while inside; pressing use again puts
// its soldier at the exit point of the car's new place, well away from where it got in.
TEST_F(DrivingTest, AClientDrivesACarOutOfTheAreaAndLeavesItFarFromWhereItGotIn) {
    install.write(c_settings, install.read(c_settings) + "game.serverGameStartDelay 0\n");
    // The area ends 8 units past the spawn points; its damage is slight, so the driver lives through it.
    install.write(c_autoexec, std::string("game.spawnWaves 0\ngame.spawnDelay 1\n"
                                          "game.setActiveCombatArea 150 150 100 58\n"
                                          "game.damageForBeingOutSideWorld 1\n") +
                                  vdtest::withoutTheSampleLevelsVehiclesBut() + c_car);
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    io::initSystemTimer();
    vdtest::SampleLevelStates states;

    vdtest::GameTestClient client;
    Events heard;
    const int32_t id = join(client, "Driver", 1, heard);
    ASSERT_GE(id, 0) << server.err();
    vdtest::askToSpawn(client, 1, 1);
    ASSERT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreSpawned, id, 1)) << server.err();
    auto* soldier = dynamic_cast<kesk::orn2::world::VDSoldierNetworkable*>(client.ghostOf(client.ownSoldierId()));
    ASSERT_NE(soldier, nullptr);
    const auto newest = [&] { return soldier->getRingEntry(soldier->getNewestIndex()); };
    ASSERT_TRUE(client.runUntil([&] { return soldier->getRingCount() > 0; }, 10s)) << server.err();
    // The car has dropped onto its wheels by the time the soldier is ready.
    client.runUntil([] { return false; }, 2s);
    const kesk::orn2::Vec3 gotIn = newest()->position;

    const auto entered = [&] {
        client.takeEvents(heard);
        for (const auto& e : heard)
            if (e->getType() == kesk::vd::GESetVehicle &&
                static_cast<const kesk::vd::SetVehicleEvent&>(*e).m_playerId == id)
                return true;
        return false;
    };
    client.holdInput(pressing(io::c_PIUse));
    ASSERT_TRUE(client.runUntil(entered, 10s)) << "in the car\n" << server.err();
    const size_t inside = heard.size();

    client.holdInput(pressing(io::c_PIThrottle));
    const auto hitsInside = [&] {
        client.takeEvents(heard);
        return countOf(heard, kesk::vd::GEHitFromPos, inside);
    };
    EXPECT_TRUE(client.runUntil([&] { return hitsInside() >= 2; }, 30s))
        << "the area's hits while driving outside it\n" << server.err();
    EXPECT_EQ(countOf(heard, kesk::vd::GEExitVehicle, inside), 0u) << "still driving";

    client.holdInput(pressing(io::c_PIUse));
    const auto left = [&] {
        client.takeEvents(heard);
        return countOf(heard, kesk::vd::GEExitVehicle, inside) > 0;
    };
    ASSERT_TRUE(client.runUntil(left, 10s)) << "out again\n" << server.err();
    client.holdInput(kesk::vd::PlayerInput());
    const auto farAway = [&] {
        const kesk::orn2::world::VDSoldierRecord* at = newest();
        return at && kesk::orn2::distance(at->position, gotIn) > 8.0f && at->position.z > 208.0f;
    };
    EXPECT_TRUE(client.runUntil(farAway, 10s))
        << "got in at " << gotIn.x << "/" << gotIn.y << "/" << gotIn.z << ", stands at " << newest()->position.x
        << "/" << newest()->position.y << "/" << newest()->position.z << "\n"
        << server.err();
    EXPECT_FALSE(client.readFailed());
    client.transport().sendDisconnect(0);
    EXPECT_TRUE(server.running()) << server.err();
}

// The events from the index `from` on that tell of the player sitting down or getting out (with the exit's flag:
// set for a dead player's).
struct Seating {
    bool in;
    bool flag;
};
std::vector<Seating> seatingsOf(const Events& heard, int32_t playerId, size_t from) {
    std::vector<Seating> seen;
    for (size_t i = from; i < heard.size(); ++i)
        if (heard[i]->getType() == kesk::vd::GESetVehicle) {
            if (static_cast<const kesk::vd::SetVehicleEvent&>(*heard[i]).m_playerId == playerId)
                seen.push_back({true, false});
        } else if (heard[i]->getType() == kesk::vd::GEExitVehicle) {
            const auto& exit = static_cast<const kesk::vd::ExitVehicleEvent&>(*heard[i]);
            if (exit.m_playerId == playerId) seen.push_back({false, exit.m_flag});
        }
    return seen;
}

// The times of the log's events of that name, in order.
std::vector<double> timesOf(const std::string& log, const std::string& name) {
    std::vector<double> times;
    const std::string head = "<vd:event name=\"" + name + "\" timestamp=\"";
    for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1))
        times.push_back(std::stod(log.substr(at + head.size())));
    return times;
}

// A two-seat car by the spawn points, as its client uses it: a held use button enters the driving seat and
// leaves it only once a second has passed. In again, the second camera key shows the chase view in the player's
// replicated state, which the camera keys no longer change once the administrator turns external views off; the
// second menu key moves it to the gunner's seat, from whose artillery position a scout request, whatever player it
// names, moves the sender's own camera to the followed view; use takes it out. The event log has each seat's
// position id.
TEST_F(DrivingTest, AClientChangesSeatsAndViewsInATwoSeatCar) {
    install.write(c_settings, install.read(c_settings) + "game.serverGameStartDelay 0\ngame.serverEventLogging 1\n"
                                                         "game.serverEventLogCompression 0\n");
    install.write(c_autoexec,
                  "game.spawnWaves 0\ngame.spawnDelay 1\n" + vdtest::withoutTheSampleLevelsVehiclesBut() + c_twoSeater);
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    io::initSystemTimer();
    vdtest::SampleLevelStates states;

    vdtest::GameTestClient client;
    Events heard;
    const int32_t id = join(client, "Driver", 1, heard);
    ASSERT_GE(id, 0) << server.err();
    uint16_t playerGhost = 0;
    for (const auto& e : heard)
        if (e->getType() == kesk::vd::GECreatePlayer &&
            static_cast<const kesk::vd::CreatePlayerEvent&>(*e).m_playerId == id)
            playerGhost = static_cast<const kesk::vd::CreatePlayerEvent&>(*e).m_playerNetworkId;
    ASSERT_NE(playerGhost, 0);
    auto driver = kesk::orn2::RefPtr<kesk::vd::VDPlayer>::adopt(new kesk::vd::VDPlayer());
    ASSERT_TRUE(driver->init(nullptr));
    ASSERT_TRUE(client.holdGhost(playerGhost, driver.get()));
    const auto viewMode = [&] { return driver->getNewestRecord().viewMode; };

    vdtest::askToSpawn(client, 1, 1);
    ASSERT_TRUE(vdtest::awaitScores(client, heard, vdtest::c_scoreSpawned, id, 1)) << server.err();
    client.runUntil([] { return false; }, 2s);
    const size_t ready = heard.size();
    const auto seatings = [&] {
        client.takeEvents(heard);
        return seatingsOf(heard, id, ready);
    };
    // Buttons are held until another input replaces them.
    const auto press = [&](uint32_t button, const std::function<bool()>& done,
                           std::chrono::milliseconds timeout = 10s) {
        client.holdInput(pressing(button));
        const bool reached = client.runUntil(done, timeout);
        client.holdInput(kesk::vd::PlayerInput());
        client.runUntil([] { return false; }, 300ms);
        return reached;
    };

    // Held, the use button is pressed at every tick: it enters, and leaves only once a second has passed.
    ASSERT_TRUE(press(io::c_PIUse, [&] { return seatings().size() == 2; })) << "in and out\n" << server.err();
    EXPECT_TRUE(seatings()[0].in);
    EXPECT_FALSE(seatings()[1].in);
    client.runUntil([] { return false; }, 1200ms);
    ASSERT_TRUE(press(io::c_PIUse, [&] { return seatings().size() == 3; })) << "in again\n" << server.err();
    EXPECT_TRUE(press(io::c_PICameraMode2, [&] { return viewMode() == 12; })) << "the chase view: " << viewMode();
    ASSERT_EQ(ask("admin.externalViews 0"), "");
    // Long enough for the key to have been applied many times over.
    EXPECT_FALSE(press(io::c_PICameraMode3, [&] { return viewMode() != 12; }, 2s)) << "no external views";

    ASSERT_TRUE(press(io::c_PIMenuSelect2, [&] { return seatings().size() == 5; }))
        << "in the gunner's seat\n" << server.err();
    EXPECT_FALSE(seatings()[3].in) << "out of the driving seat first";
    EXPECT_TRUE(seatings()[4].in);

    kesk::vd::ReqScoutCameraEvent scout;
    scout.m_request = static_cast<uint8_t>(id + 1);
    scout.m_networkId = client.ownSoldierId();
    ASSERT_NE(scout.m_networkId, 0);
    vdtest::sendNow(client, scout);
    EXPECT_TRUE(client.runUntil([&] { return viewMode() == 17; }, 10s)) << "the scout's view: " << viewMode();

    ASSERT_TRUE(press(io::c_PIUse, [&] { return seatings().size() == 6; })) << "out of the car\n" << server.err();
    EXPECT_FALSE(seatings()[5].in);
    EXPECT_FALSE(seatings()[5].flag) << "a living player's exit";
    EXPECT_FALSE(client.readFailed());
    ASSERT_TRUE(server.running()) << server.err();

    // Read while the client is still in: its leaving logs its camera's exit too.
    const std::string log = vdtest::fileBytes(vdtest::eventLogOf(install.root()));
    for (const auto& [seat, times] : {std::pair{"car</vd:param>\n    <vd:param type=\"int\" name=\"pco_id\">0<", 2u},
                                      std::pair{"car_gunner</vd:param>\n    <vd:param type=\"int\" name=\"pco_id\">1<", 1u}}) {
        const std::string entered = std::string("<vd:param type=\"string\" name=\"vehicle\">") + seat;
        EXPECT_EQ(occurrencesIn(log, entered), times) << entered << "\n" << log;
    }
    const std::vector<double> in = timesOf(log, "enterVehicle");
    const std::vector<double> out = timesOf(log, "exitVehicle");
    ASSERT_EQ(in.size(), 3u) << log;
    ASSERT_EQ(out.size(), 3u) << log;
    // The server's clock runs no faster than its ticks; a loaded one may drop a few.
    EXPECT_GE(out[0] - in[0], 0.95) << "the held use waited a second";
    client.transport().sendDisconnect(0);
}

}  // namespace
}  // namespace drivingtest
