// The buttons of a player's action that the game server acts on itself, on one jeep of three positions, a soldier
// and their cameras, and the radio the bots hear.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Game/GameServer/JeepRound.h"

namespace kesk::vd {
namespace playerbuttonstest {
namespace {

using namespace jeepround;

// Adds nothing to the fixture. The rows below take it by reference in their callbacks, so one
// table can arrange and inspect the round that restart() builds anew for every row.
class PlayerButtonsTest : public JeepRound {};

using io::c_PIAltFire;
using io::c_PICameraMode1;
using io::c_PICameraMode2;
using io::c_PICameraMode3;
using io::c_PIDrop;
using io::c_PIFire;
using io::c_PIMenuSelect1;
using io::c_PIMenuSelect2;
using io::c_PIMenuSelect3;
using io::c_PIReload;
using io::c_PIShowScoreBoard;
using io::c_PIToggleCamera;
using io::c_PIToggleCameraMode;
using io::c_PIUse;

// Each row: a fresh round, set up, then the presses in order, each after the round has played on for its wait.
// The log holds the entries and exits, the messages to what the player controls, the camera switches, the
// searches for a vehicle, the pick-ups and the bot manager's requests.
TEST_F(PlayerButtonsTest, EachButtonActsAsItsRulesSay) {
    struct Step {
        // Seconds of play before the press; 0 presses at once. Waits add up over a row: the use
        // row presses at 0, 0.5 and 1.1 seconds. The second press is refused, and the third works
        // though it comes just 0.6 after the refused one, so a refused press does not start the
        // second again. The kit row shows the same at 0, 1.0 and 2.1 seconds.
        float wait;
        std::vector<std::pair<uint32_t, float>> buttons;
    };
    struct Case {
        const char* name;
        std::function<void(PlayerButtonsTest&)> setUp;
        std::vector<Step> steps;
        // Compared whole and in order, so an empty log claims that the presses caused no logged
        // action at all.
        Log logged;
        std::function<void(PlayerButtonsTest&)> check;
    };
    // Seating this way leaves no entry in the log, so rows that start in the driver's seat list
    // just what their presses cause.
    const auto inDriver = [](PlayerButtonsTest& t) { t.seat(*t.driver); };
    const auto nothing = [](PlayerButtonsTest&) {};
    // The player is dead and its free camera is both what it controls and its default vehicle. The
    // two rows that use this differ in the flag alone, so the flag decides whether use searches
    // for a vehicle.
    const auto deadInCamera = [](PlayerButtonsTest& t, bool flag) {
        t.player->setAlive(false);
        t.player->setVehicle(t.player->getFreeCamera(), -1);
        t.player->setDefaultVehicle(t.player->getFreeCamera());
        t.game->setDebugFreeCameraEnter(flag);
    };
    const std::vector<Case> cases = {
        {"fire at exactly 0.5 is not pressed", nothing, {{0, {{c_PIFire, 0.5f}}}}, {},
         [](PlayerButtonsTest& t) { EXPECT_FALSE(t.player->isFireHeld()); }},
        {"fire at 0.51 is", nothing, {{0, {{c_PIFire, 0.51f}}}}, {"soldier 6"},
         [](PlayerButtonsTest& t) { EXPECT_TRUE(t.player->isFireHeld()); }},
        {"a value without its mask bit is not pressed", nothing, {}, {},
         [](PlayerButtonsTest& t) {
             // The input is filled by hand because the value must be set without its mask bit. At
             // 1.0 it is well over the 0.5 limit, so the missing bit is what keeps fire from
             // counting. The row has no steps; the press happens here.
             PlayerInput input;
             input.m_values[c_PIFire] = 1.0f;
             t.game->handlePlayerActions(t.player, input);
             EXPECT_FALSE(t.player->isFireHeld());
         }},
        {"alternate fire and reload, held and released", nothing,
         {{0, {{c_PIAltFire, 1.0f}, {c_PIReload, 1.0f}, {c_PIShowScoreBoard, 1.0f}}}},
         {"soldier 7", "soldier 9"},
         [](PlayerButtonsTest& t) {
             EXPECT_TRUE(t.player->isAltFireHeld());
             EXPECT_TRUE(t.player->isScoreboardShown());
             // An input without the buttons is what releases them. The log has been compared by
             // now, so this call is judged by the player's state alone.
             t.game->handlePlayerActions(t.player, press({}));
             EXPECT_FALSE(t.player->isAltFireHeld());
             EXPECT_FALSE(t.player->isScoreboardShown());
         }},
        {"use enters, again within a second does nothing, after a second leaves", nothing,
         {{0, {{c_PIUse, 1.0f}}}, {0.5f, {{c_PIUse, 1.0f}}}, {0.6f, {{c_PIUse, 1.0f}}}},
         {"search", "enter driver", "exit driver"},
         [](PlayerButtonsTest& t) { EXPECT_EQ(t.player->getVehicle(), t.soldier.get()); }},
        {"dead in its free camera, use does nothing", [&](PlayerButtonsTest& t) { deadInCamera(t, false); },
         {{0, {{c_PIUse, 1.0f}}}}, {}, nothing},
        {"with the free-camera enter flag it does", [&](PlayerButtonsTest& t) { deadInCamera(t, true); },
         {{0, {{c_PIUse, 1.0f}}}}, {"search", "enter driver"}, nothing},
        {"a kit at 1.0 m is picked up, once in two seconds", [](PlayerButtonsTest& t) { t.lay(1.0f); },
         {{0, {{c_PIDrop, 1.0f}}}, {1.0f, {{c_PIDrop, 1.0f}}}, {1.1f, {{c_PIDrop, 1.0f}}}},
         {"kit picked up", "kit picked up"}, nothing},
        {"a kit at 1.2 m is not", [](PlayerButtonsTest& t) { t.lay(1.2f); }, {{0, {{c_PIDrop, 1.0f}}}}, {},
         nothing},
        {"a kit of another item type is not", [](PlayerButtonsTest& t) { t.lay(0.5f, 2); },
         {{0, {{c_PIDrop, 1.0f}}}}, {}, nothing},
        {"a soldier busy with its weapon picks up nothing",
         [](PlayerButtonsTest& t) {
             t.lay(0.5f);
             // The kit lies at 0.5 m, nearer than the 1.0 m that is still picked up, so this flag
             // is what prevents the pick-up.
             t.soldier->ready = false;
         },
         {{0, {{c_PIDrop, 1.0f}}}}, {}, nothing},
        {"on foot both item keys count", nothing, {{0, {{c_PIMenuSelect2, 1.0f}, {c_PIMenuSelect3, 1.0f}}}},
         {"soldier 11", "soldier 12"}, nothing},
        {"in the jeep, key 3 moves to position 2", inDriver, {{0, {{c_PIMenuSelect3, 1.0f}}}},
         {"exit driver", "enter rear"},
         [](PlayerButtonsTest& t) {
             EXPECT_EQ(t.player->getVehicle(), t.rear.get());
             // Changing seats logs an exit and an entry as use does, but leaves the time of last
             // use at 0, so the one-second wait after a use does not apply.
             EXPECT_EQ(t.player->getLastVehicleUseTime(), 0.0f) << "a use right after is not held back";
         }},
        {"keys 2 and 3 together ask for position 1", inDriver,
         {{0, {{c_PIMenuSelect2, 1.0f}, {c_PIMenuSelect3, 1.0f}}}}, {"exit driver", "enter gunner"},
         [](PlayerButtonsTest& t) { EXPECT_EQ(t.player->getVehicle(), t.gunner.get()); }},
        {"the key of the present position does nothing", inDriver, {{0, {{c_PIMenuSelect1, 1.0f}}}}, {},
         nothing},
        {"a position not allowed from the present one",
         [&](PlayerButtonsTest& t) {
             inDriver(t);
             // From the driver's seat position 1 alone may be reached, while key 3 asks for
             // position 2. The empty log also shows that the driver is not taken out of its seat
             // before the refusal.
             t.driver->allowed = {1};
         },
         {{0, {{c_PIMenuSelect3, 1.0f}}}}, {}, nothing},
        {"a position the jeep does not have", inDriver, {{0, {{c_PIMenuSelect1 + 5, 1.0f}}}}, {}, nothing},
        {"external views off: the vehicle's camera still switches, the view keys do nothing",
         [&](PlayerButtonsTest& t) {
             inDriver(t);
             t.game->setRule<&GameRules::externalViews>(false);
         },
         {{0, {{c_PIToggleCamera, 1.0f}, {c_PIToggleCameraMode, 1.0f}, {c_PICameraMode2, 1.0f}}}},
         {"driver next camera"},
         [](PlayerButtonsTest& t) {
             // Not even offered: the rule stops the view keys before the camera is asked, so the
             // mode stays at 3.
             EXPECT_TRUE(t.driver->camera.offered.empty());
             EXPECT_EQ(t.driver->camera.viewMode, 3);
         }},
        {"view keys 2 to 4 ask for 12, 13 and 14", inDriver,
         {{0, {{c_PICameraMode2, 1.0f}}}, {0, {{c_PICameraMode3, 1.0f}}}, {0, {{c_PICameraMode1 + 3, 1.0f}}}}, {},
         [](PlayerButtonsTest& t) {
             EXPECT_EQ(t.driver->camera.offered, (std::vector<int32_t>{12, 13, 14}));
             EXPECT_EQ(t.driver->camera.viewMode, 14);
         }},
        {"mode 18, then the next mode offers 0",
         [&](PlayerButtonsTest& t) {
             inDriver(t);
             // Modes run from 0 to 18, so the one after 18 is (18 + 1) % 19 = 0.
             t.driver->camera.viewMode = 18;
         },
         {{0, {{c_PIToggleCameraMode, 1.0f}}}}, {},
         [](PlayerButtonsTest& t) {
             EXPECT_EQ(t.driver->camera.offered, (std::vector<int32_t>{0}));
             EXPECT_EQ(t.driver->camera.viewMode, 0);
         }},
        {"the cycle goes on to the next mode taken",
         [&](PlayerButtonsTest& t) { inDriver(t); },
         {{0, {{c_PIToggleCameraMode, 1.0f}}}}, {},
         [](PlayerButtonsTest& t) {
             // From the inside view without a nose position: 4 to 11 refused, then the chase view.
             EXPECT_EQ(t.driver->camera.offered, (std::vector<int32_t>{4, 5, 6, 7, 8, 9, 10, 11, 12}));
             EXPECT_EQ(t.driver->camera.viewMode, 12);
         }},
        {"a camera that takes no mode is offered each once and stays",
         [&](PlayerButtonsTest& t) {
             inDriver(t);
             // With nothing accepted, the search must end by itself after one full round.
             t.driver->camera.accepts.clear();
             t.driver->camera.viewMode = 5;
         },
         {{0, {{c_PIToggleCameraMode, 1.0f}}}}, {},
         [](PlayerButtonsTest& t) {
             std::vector<int32_t> all;
             // From mode 5 the offers run 6 to 18, then 0 to 5: 19 in all, the present mode coming
             // last.
             for (int32_t m = 6; m < 25; ++m) all.push_back(m % 19);
             EXPECT_EQ(t.driver->camera.offered, all);
             EXPECT_EQ(t.driver->camera.viewMode, 5);
         }},
        {"in the inside view key 1 toggles the nose view, and not without the nose camera allowed",
         [&](PlayerButtonsTest& t) { inDriver(t); },
         {{0, {{c_PICameraMode1, 1.0f}}}, {0, {{c_PICameraMode1, 1.0f}}}}, {},
         [](PlayerButtonsTest& t) {
             EXPECT_FALSE(t.driver->camera.nose) << "on, then off again";
             // Both presses ask for mode 3 again, since the nose view is a flag beside the inside
             // view and has no mode number of its own.
             EXPECT_EQ(t.driver->camera.offered, (std::vector<int32_t>{3, 3}));
             t.game->handlePlayerActions(t.player, press({{c_PICameraMode1, 1.0f}}));
             EXPECT_TRUE(t.driver->camera.nose);
             // The nose view is on at this point, so the next press shows that without the rule
             // key 1 still turns it off.
             t.game->setRule<&GameRules::allowNoseCam>(false);
             t.game->handlePlayerActions(t.player, press({{c_PICameraMode1, 1.0f}}));
             EXPECT_FALSE(t.driver->camera.nose);
         }},
        {"a human asks the bot in the seat it wants to make room",
         [&](PlayerButtonsTest& t) {
             inDriver(t);
             t.game->setAiLevel(true);
             VDPlayer* bot = t.addPlayer(1);
             bot->setAi(true);
             // The bot is put in the seat directly, without an entry, so the log holds the request
             // alone.
             t.gunner->occupant = bot;
         },
         {{0, {{c_PIMenuSelect2, 1.0f}}}}, {"room for a human from a bot"},
         [](PlayerButtonsTest& t) {
             // Asking moves nobody within the same call: the human stays in the driver's seat.
             EXPECT_EQ(t.player->getVehicle(), t.driver.get());
             // Clears the seat by hand, so it no longer points to the bot when restart() replaces
             // the round.
             t.gunner->occupant = nullptr;
         }},
        {"not on a level without bots", 
         [&](PlayerButtonsTest& t) {
             inDriver(t);
             VDPlayer* bot = t.addPlayer(1);
             bot->setAi(true);
             // Same seats as the row before, but without setAiLevel(true), so the level is what
             // silences the request.
             t.gunner->occupant = bot;
         },
         {{0, {{c_PIMenuSelect2, 1.0f}}}}, {}, [](PlayerButtonsTest& t) { t.gunner->occupant = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // A fatal failure inside restart() returns from restart() alone; without this line the row
        // would go on with a round that was not fully set up.
        if (HasFatalFailure()) return;
        RoomAI ai(log);
        c.setUp(*this);
        for (const Step& step : c.steps) {
            if (step.wait > 0.0f) playFor(step.wait);
            game->handlePlayerActions(player, press(step.buttons));
        }
        // Compared before check runs, because some checks press further buttons themselves.
        EXPECT_EQ(log, c.logged);
        c.check(*this);
    }
}

// The nose view: from the inside view the next mode is the nose view when the camera's template places one and it
// is not on yet; else the cycle.
TEST_F(PlayerButtonsTest, TheNextModeFromInsideIsTheNoseViewWhereTheCameraHasOne) {
    auto* cameraTemplate = dynamic_cast<world::CameraTemplate*>(
        static_cast<world::IObjectTemplate*>(world::CameraTemplate::create(world::IID_IObjectTemplate, 0)));
    ASSERT_NE(cameraTemplate, nullptr);
    playertest::LoggedObject eye(cameraTemplate, "eye", nullptr);
    seat(*driver);
    driver->camera.view = &eye;
    // One input serves all the cases with no release between them, so the switch acts on every
    // call that carries the button.
    const PlayerInput next = press({{c_PIToggleCameraMode, 1.0f}});
    struct Case {
        const char* name;
        Vec3 nosePosition;
        bool noseOn;
        bool allowed;
        int32_t mode;
        bool nose;
    };
    const Case cases[] = {
        {"a nose position: the nose view", Vec3(0.0f, 0.2f, 0.5f), false, true, 3, true},
        {"the nose view on: the cycle", Vec3(0.0f, 0.2f, 0.5f), true, true, 12, false},
        {"no nose position: the cycle", Vec3(), false, true, 12, false},
        {"nose camera not allowed: the cycle", Vec3(0.0f, 0.2f, 0.5f), false, false, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The nose position is read from this field of the template; a default Vec3() counts as
        // none.
        cameraTemplate->m_outsideHudOffset = c.nosePosition;
        game->setRule<&GameRules::allowNoseCam>(c.allowed);
        // Set again for each case, since the cycle leaves the camera in mode 12.
        driver->camera.viewMode = 3;
        driver->camera.nose = c.noseOn;
        game->handlePlayerActions(player, next);
        // The nose view keeps mode 3 and sets the flag; the cycle passes the refused modes 4 to
        // 11, takes 12 and clears the flag.
        EXPECT_EQ(driver->camera.viewMode, c.mode);
        EXPECT_EQ(driver->camera.nose, c.nose);
    }
    // The driver's seat belongs to the fixture and outlives eye, a local of this test, so the
    // pointer must go first.
    driver->camera.view = nullptr;
    cameraTemplate->release();
}

// The bots hear a radio message only on a level with bots, with the speaker's team, id and the place it speaks from.
TEST_F(PlayerButtonsTest, BotsHearTheRadioOnALevelWithBots) {
    // Present from the start, so the first silence comes from the level's setting and not from a
    // lack of bots' ears.
    RoomAI ai(log);
    player->setNetwork(false);
    game->getChat().sendRadioMessage(-1, 12, true);
    EXPECT_TRUE(log.empty()) << "no bots on this level";
    game->setAiLevel(true);
    game->getChat().sendRadioMessage(-1, 12, true);
    // The last argument of the call, true here, is what adds "to all"; the next message passes
    // false and lacks it.
    EXPECT_EQ(log, Log{"heard 12 team 1 from " + std::to_string(player->getId()) + " at 100 to all"});
    log.clear();
    game->getChat().sendRadioMessage(-1, 44, false);
    EXPECT_EQ(log, Log{"heard 44 team 1 from " + std::to_string(player->getId()) + " at 100"})
        << "a message for those near is no broadcast";
    log.clear();
    // The level still has bots, so the silence that follows is due to the speaker being dead.
    player->setAlive(false);
    game->getChat().sendRadioMessage(-1, 13, false);
    EXPECT_TRUE(log.empty()) << "a dead speaker says nothing";
}

}  // namespace
}  // namespace playerbuttonstest
}  // namespace kesk::vd
