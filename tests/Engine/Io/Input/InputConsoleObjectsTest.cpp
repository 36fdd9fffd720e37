/*
 * Runs the input console commands as text lines and checks what they do to control maps and
 * devices. The fixture puts a fresh control map manager into the global pointer, and each test
 * sends lines through a console and then inspects the manager, the active map or a fake device.
 * The command objects are registered once and shared by all tests, while the managers are swapped
 * in for each test and put back afterwards. Most commands act on the active map, so a test has to
 * run `controlMap.create` before them.
 */
#include "Engine/Io/Input/InputConsoleObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/Input/ControlMap.h"
#include "Engine/Io/Input/ControlMapManager.h"
#include "Engine/Io/Input/InputIdentifiers.h"
#include "FakeInput.h"

namespace inputconsoleobjectstest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

void registerInputCommandsOnce() {
    // The static local is initialised on the first call alone, so later fixtures do not register
    // the same command objects again.
    static bool registered = consoleRegistry.registerConsoleObjects(inputConsoleObjects());
    (void)registered;
}

// The commands in a console over a fresh control-map manager, without input devices unless a test adds some.
class InputCommandsTest : public ::testing::Test {
protected:
    // The member initialisers have already run here, so the test's class manager is in place and
    // `manager` exists before the globals are saved and replaced.
    InputCommandsTest() {
        registerInputCommandsOnce();
        m_savedMaps = controlMapManager;
        m_savedDevices = inputDeviceManager;
        controlMapManager = manager;
        // Starts without devices even if the process had some, so results do not depend on what
        // ran before.
        inputDeviceManager = nullptr;
        // The scripts use these names in place of numbers, while the checks use the numbers:
        // c_PIFire in a line is trigger 8 in the map, c_PIThrottle is axis 3.
        for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
                 {"c_PIYaw", "0"}, {"c_PIPitch", "1"}, {"c_PIThrottle", "3"}, {"c_PIFire", "8"},
                 {"c_PIAltFire", "23"}, {"c_CMNonRepetive", "10000"}, {"c_CMPushAndHold", "0"}})
            console.defineConstant(name, value);
    }
    // The globals are restored before the release so they do not keep the old manager. Members are
    // destroyed after this body, so `classes` still holds the test's class manager while the
    // control maps go.
    ~InputCommandsTest() override {
        controlMapManager = m_savedMaps;
        inputDeviceManager = m_savedDevices;
        manager->release();
    }

    // The line's result text, or "error: " and the console's message.
    std::string run(const std::string& line) {
        // The same string carries a command's output or the error message; the return code tells
        // which, and the prefix keeps the two apart in comparisons.
        std::string result;
        const int32_t code = console.interpretLine(line, result, c_fullAccess);
        return code == CLCError ? "error: " + result : result;
    }

    // The cast is unchecked and gives null when no map is active, so tests create a map before
    // using the result.
    ControlMap* active() { return static_cast<ControlMap*>(manager->getActiveControlMap()); }

    // Must stay the first member: members are built in this order and destroyed in reverse, so the
    // input classes are known before the control map manager is made and until after the console
    // is gone.
    inputtest::ScopedInputClasses classes;
    ControlMapManager* manager = new ControlMapManager();
    OldConsole console{true};

private:
    IControlMapManager* m_savedMaps;
    IInputDeviceManager* m_savedDevices;
};

// Compares the command list with the table by position, so a changed order fails as well as a
// changed signature. The other tests rely on this order when they address commands by index.
TEST_F(InputCommandsTest, FourteenCommandsWithTheirSignatures) {
    struct Row {
        const char* object;
        const char* method;
        const char* result;
        std::vector<const char*> arguments;
        // Arguments past this count are optional: addKeysToAxisMapping lists five types with a
        // minimum of 4, so its closing bool may be left out.
        int32_t minimum;
        bool dynamic;
    };
    const char* F = "InputDeviceFlags";
    const char* A = "InputDeviceAxes";
    const char* B = "InputDeviceButtons";
    const char* K = "InputDeviceKeys";
    const std::vector<Row> rows = {
        {"InputDevices", "setInvertAxis", "bool", {F, A, "bool"}, 3, false},
        {"InputDevices", "setAxisScale", "bool", {F, A, "float"}, 3, false},
        {"controlMap", "create", "void", {"std::string"}, 1, true},
        {"controlMap", "deleteControlMap", "void", {"std::string"}, 1, true},
        {"controlMap", "setButtonRiseTime", "void", {"float"}, 1, true},
        {"controlMap", "setButtonFallTime", "void", {"float"}, 1, true},
        {"controlMap", "addAxisToAxisMapping", "void", {"int", F, A, "bool", "bool"}, 4, true},
        {"controlMap", "addButtonsToAxisMapping", "void", {"int", F, B, B, "bool"}, 4, true},
        {"controlMap", "addKeyAndButtonToAxisMapping", "void", {"int", F, K, F, B, "bool"}, 5, true},
        {"controlMap", "addButtonAndKeyToAxisMapping", "void", {"int", F, B, F, K, "bool"}, 5, true},
        {"controlMap", "addKeysToAxisMapping", "void", {"int", F, K, K, "bool"}, 4, true},
        {"controlMap", "addButtonToTriggerMapping", "void", {"int", F, B, "float", "bool"}, 4, true},
        {"controlMap", "AddKeyToTriggerMapping", "void", {"int", F, K, "float", "bool"}, 4, true},
        {"controlMap", "addAxisToTriggerMapping", "void", {"int", "int", F, A, "bool"}, 4, true},
    };
    const ConsoleObjectList& list = inputConsoleObjects();
    // Has to be an ASSERT: with a shorter list, going on would index past its end.
    ASSERT_EQ(list.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        ConsoleObject* c = list[i];
        SCOPED_TRACE(r.method);
        EXPECT_STREQ(c->getObjectName(), r.object);
        EXPECT_STREQ(c->getMethodName(), r.method);
        EXPECT_EQ(c->getKind(), CBKMethod);
        EXPECT_EQ(c->getAccessMask(), c_fullAccess);
        EXPECT_STREQ(c->getReturnType(), r.result);
        EXPECT_EQ(c->getMinArguments(), r.minimum);
        EXPECT_EQ(c->getMaxArguments(), static_cast<int32_t>(r.arguments.size()));
        for (size_t a = 0; a < r.arguments.size(); ++a)
            EXPECT_STREQ(c->getArgumentType(static_cast<int32_t>(a)), r.arguments[a]) << a;
        EXPECT_EQ(c->isDynamic(), r.dynamic);
    }
}

// Walks through three states: a manager without an active map, no manager at all, and a manager
// with an active map. Each one changes which commands the console accepts.
TEST_F(InputCommandsTest, ActivityFollowsManagerAndActiveMap) {
    // The list order: InputDevices (2), then create, deleteControlMap, then the ten that need an active map.
    const ConsoleObjectList& list = inputConsoleObjects();
    // Asks the commands afresh on each call, since their activity depends on globals that the test
    // changes in between.
    auto activeFlags = [&list] {
        std::vector<bool> flags;
        for (ConsoleObject* c : list) flags.push_back(c->isActive());
        return flags;
    };
    std::vector<bool> expected(list.size(), false);
    // With a manager but no active map, the two InputDevices commands, create and deleteControlMap
    // are usable; the other ten stay off.
    expected[0] = expected[1] = expected[2] = expected[3] = true;
    EXPECT_EQ(activeFlags(), expected);
    // The console refuses an inactive command and runs nothing.
    EXPECT_TRUE(run("controlMap.setButtonRiseTime 0.2").starts_with("error: "));
    EXPECT_TRUE(run("controlMap.addKeysToAxisMapping c_PIYaw IDFKeyboard IDKey_D IDKey_A").starts_with("error: "));
    // The device commands need no manager to be active. This one runs and answers 0 because no
    // device took the scale.
    EXPECT_EQ(run("InputDevices.setAxisScale IDFMouse IDAxis_0 2.5"), "0");

    // Without a manager even create is off, leaving just the two device commands. The pointer is
    // set back below, before the steps that need a manager.
    controlMapManager = nullptr;
    EXPECT_EQ(activeFlags(), std::vector<bool>({true, true, false, false, false, false, false, false, false, false,
                                                false, false, false, false}));
    EXPECT_TRUE(run("controlMap.create keys").starts_with("error: "));
    controlMapManager = manager;
    EXPECT_EQ(manager->getActiveControlMap(), nullptr);

    // Object names are found in any case, as the capital C shows. The new map becomes the active
    // one, which turns on all the commands.
    EXPECT_EQ(run("ControlMap.create keys"), "");
    EXPECT_EQ(activeFlags(), std::vector<bool>(list.size(), true));
    EXPECT_EQ(run("controlMap.setButtonRiseTime 0.2"), "");
    EXPECT_FLOAT_EQ(active()->getButtonRiseTime(), 0.2f);
    EXPECT_EQ(run("controlMap.setButtonFallTime 0.25"), "");
    EXPECT_FLOAT_EQ(active()->getButtonFallTime(), 0.25f);
}

// Creating a map under a name already in use selects the existing map and keeps its mappings, so a
// script can return to an earlier map and go on filling it.
TEST_F(InputCommandsTest, CreateKeepsEarlierMapsAndTheirMappings) {
    run("controlMap.create keys");
    ControlMap* keys = active();
    run("controlMap.addKeysToAxisMapping c_PIThrottle IDFKeyboard IDKey_W IDKey_S");
    run("controlMap.create pad");
    EXPECT_NE(active(), keys);
    EXPECT_FALSE(active()->hasAxisMapping(3));
    run("controlMap.create keys");
    EXPECT_EQ(active(), keys);
    EXPECT_TRUE(keys->hasAxisMapping(3));
    // Ids follow the order of creation: keys came first, so pad has 1.
    EXPECT_EQ(manager->getControlMapByName("pad")->getId(), 1);

    run("controlMap.deleteControlMap pad");
    EXPECT_EQ(manager->getControlMapByName("pad"), nullptr);
    // Deleting an unknown name is no error and gives an empty result.
    EXPECT_EQ(run("controlMap.deleteControlMap nothing"), "");
}

// Runs each add command and reads the stored source back. The optional last argument of 1 puts the
// source into the secondary slot; without it the primary slot is filled.
TEST_F(InputCommandsTest, AddCommandsFillTheActiveMap) {
    run("controlMap.create keys");
    ControlMap* map = active();

    // A secondary before any primary changes nothing.
    EXPECT_EQ(run("controlMap.addAxisToAxisMapping c_PIYaw IDFMouse IDAxis_0 0 1"), "");
    EXPECT_FALSE(map->hasAxisMapping(0));
    EXPECT_EQ(run("controlMap.addAxisToAxisMapping c_PIYaw IDFMouse IDAxis_0 0"), "");
    const AxisSource& yaw = map->findAxisMapping(0)->primary;
    EXPECT_EQ(yaw.device, IDFMouse);
    EXPECT_EQ(yaw.kind, AxisSource::Axis);
    EXPECT_EQ(yaw.axis, IDAxis_0);
    EXPECT_FALSE(yaw.invert);
    // The two closing numbers are separate switches: the first inverts the axis, the second
    // selects the secondary slot. The primary mouse source stays beside it.
    run("controlMap.addAxisToAxisMapping c_PIYaw IDFGameController_1 IDAxis_3 1 1");
    EXPECT_EQ(map->findAxisMapping(0)->secondary.device, IDFGameController_1);
    EXPECT_TRUE(map->findAxisMapping(0)->secondary.invert);

    run("controlMap.addButtonsToAxisMapping c_PIPitch IDFGameController_0 IDButton_2 IDButton_31");
    // Button 31 is the top bit of the mask, which is negative as int32_t, hence the cast from the
    // unsigned value.
    EXPECT_EQ(map->findAxisMapping(1)->primary.minusButton, static_cast<int32_t>(0x80000000u));

    run("controlMap.addKeyAndButtonToAxisMapping 5 IDFKeyboard IDKey_f5 IDFMouse IDButton_1");
    const AxisSource& kb = map->findAxisMapping(5)->primary;
    // The line names two devices, but the source has one device field, and it holds the button's
    // device here, not the keyboard.
    EXPECT_EQ(kb.device, IDFMouse);
    // The line spelled the key with a small f; both spellings give the same key code.
    EXPECT_EQ(kb.keyA, IDKey_F5);
    EXPECT_EQ(kb.buttonB, IDButton_1);
    run("controlMap.addButtonAndKeyToAxisMapping 6 IDFMouse IDButton_0 IDFKeyboard IDKey_Q");
    EXPECT_EQ(map->findAxisMapping(6)->primary.buttonA, IDButton_0);
    EXPECT_EQ(map->findAxisMapping(6)->primary.keyB, IDKey_Q);

    // The command name is found in any case.
    EXPECT_EQ(run("controlMap.addkeytotriggermapping c_PIFire IDFKeyboard IDKey_Space c_CMNonRepetive"), "");
    const TriggerSource& fire = map->findTriggerMapping(8)->primary;
    EXPECT_EQ(fire.key, IDKey_Space);
    EXPECT_FLOAT_EQ(fire.repeatInterval, 10000.0f);
    // The 0.25 is the repeat interval and the closing 1 picks the secondary slot, so the space key
    // remains the primary source.
    run("controlMap.addButtonToTriggerMapping c_PIFire IDFMouse IDButton_0 0.25 1");
    EXPECT_EQ(map->findTriggerMapping(8)->secondary.button, IDButton_0);
    EXPECT_FLOAT_EQ(map->findTriggerMapping(8)->secondary.repeatInterval, 0.25f);

    // One axis serves two triggers: the first number gets part 1 of the axis and the second gets
    // part 2.
    run("controlMap.addAxisToTriggerMapping 31 32 IDFMouse IDAxis_2");
    EXPECT_EQ(map->findTriggerMapping(31)->primary.part, 1);
    EXPECT_EQ(map->findTriggerMapping(32)->primary.part, 2);

    // Unrecognised words: device IDFNone, key IDKey_Unknown. The mapping is stored all the same.
    run("controlMap.addKeysToAxisMapping 7 IDFJoystick IDKey_Nothing IDKey_A");
    EXPECT_EQ(map->findAxisMapping(7)->primary.device, IDFNone);
    EXPECT_EQ(map->findAxisMapping(7)->primary.plusKey, IDKey_Unknown);
}

// The console checks the count against each command's own limits: three arguments are under the
// minimum of 4, six are over the maximum of 5.
TEST_F(InputCommandsTest, ArgumentCountsAreChecked) {
    run("controlMap.create keys");
    EXPECT_EQ(run("controlMap.addKeysToAxisMapping 1 IDFKeyboard IDKey_W"),
              "error: Too few arguments, the min no of arguments is 4!");
    EXPECT_EQ(run("controlMap.addKeysToAxisMapping 1 IDFKeyboard IDKey_W IDKey_S 0 0"),
              "error: Too many arguments, the max no of arguments is 5!");
    EXPECT_EQ(run("InputDevices.setInvertAxis IDFMouse IDAxis_1"),
              "error: Too few arguments, the min no of arguments is 3!");
    // The refused lines did not reach the map, so no half-filled mapping is left behind.
    EXPECT_FALSE(active()->hasAxisMapping(1));
}

// The result is 1 when a device for the selector received the setting and 0 otherwise, first
// without a device manager and then with one that knows just a mouse.
TEST_F(InputCommandsTest, InputDevicesAnswerWhetherADeviceTookTheSetting) {
    EXPECT_EQ(run("InputDevices.setInvertAxis IDFMouse IDAxis_1 1"), "0");
    EXPECT_FALSE(setDeviceAxisScale(IDFMouse, IDAxis_0, 2.0f));
    EXPECT_EQ(getInputDevice(IDFMouse), nullptr);

    inputtest::FakeInputDevice mouse(IDTMouse);
    inputtest::FakeInputDeviceManager devices;
    devices.devices[IDFMouse] = &mouse;
    // Points at a local object; the fixture's destructor replaces the pointer with the saved one.
    inputDeviceManager = &devices;
    EXPECT_EQ(run("InputDevices.setInvertAxis IDFMouse IDAxis_1 1"), "1");
    EXPECT_EQ(run("InputDevices.setAxisScale IDFMouse IDAxis_2 2.5"), "1");
    EXPECT_TRUE(mouse.inverted.at(IDAxis_1));
    EXPECT_FLOAT_EQ(mouse.scales.at(IDAxis_2), 2.5f);
    // A device manager alone is not enough: nothing is stored under the keyboard selector, so the
    // answer is still 0.
    EXPECT_EQ(run("InputDevices.setAxisScale IDFKeyboard IDAxis_2 2.5"), "0");
}

TEST_F(InputCommandsTest, ControlScriptRunsWithoutErrorsOnTheServer) {
    // A mod's control script as the server meets it: no input devices, maps built and never evaluated.
    const std::vector<std::string> script = {
        "controlMap.create defaultGameControlMap",
        "controlMap.setButtonRiseTime 0.001",
        "controlMap.setButtonFallTime 0.001",
        "controlMap.addAxisToAxisMapping c_PIYaw IDFMouse IDAxis_0 0",
        "controlMap.addAxisToAxisMapping c_PIPitch IDFMouse IDAxis_1 1",
        "controlMap.addKeysToAxisMapping c_PIThrottle IDFKeyboard IDKey_W IDKey_S",
        "controlMap.addKeysToAxisMapping c_PIYaw IDFKeyboard IDKey_D IDKey_A 1",
        "controlMap.addButtonToTriggerMapping c_PIFire IDFMouse IDButton_0 c_CMPushAndHold",
        "controlMap.AddKeyToTriggerMapping c_PIAltFire IDFKeyboard IDKey_F1 c_CMNonRepetive",
        "controlMap.addAxisToTriggerMapping 46 47 IDFMouse IDAxis_2",
        "InputDevices.setInvertAxis IDFMouse IDAxis_1 0",
        "InputDevices.setAxisScale IDFMouse IDAxis_0 1.5",
        "controlMap.create vehicleControlMap",
        "controlMap.addButtonsToAxisMapping c_PIYaw IDFGameController_0 IDButton_4 IDButton_5",
        "controlMap.addKeyAndButtonToAxisMapping c_PIPitch IDFKeyboard IDKey_ArrowUp IDFMouse IDButton_1",
        "controlMap.addButtonAndKeyToAxisMapping c_PIThrottle IDFMouse IDButton_2 IDFKeyboard IDKey_ArrowDown",
        "controlMap.create defaultGameControlMap",
    };
    for (const std::string& line : script) {
        std::string result;
        // EXPECT lets the loop go on after a failure, so one run shows every bad line with its
        // message. The results themselves are not compared, since the device commands answer 0
        // here.
        EXPECT_NE(console.interpretLine(line, result, c_fullAccess), CLCError) << line << ": " << result;
    }
    // The last script line names the first map again, which makes it active in place of
    // vehicleControlMap.
    EXPECT_EQ(manager->getActiveControlMap(), manager->getControlMapByName("defaultGameControlMap"));
    // An update without a device manager has to work: mapped sources read as idle, so yaw (axis 0)
    // stays at 0 and fire (trigger 8) stays off.
    manager->update(0.1f);
    EXPECT_EQ(active()->getAxisValue(0), 0.0f);
    EXPECT_FALSE(active()->getTriggerState(8));
}

}  // namespace
}  // namespace inputconsoleobjectstest
