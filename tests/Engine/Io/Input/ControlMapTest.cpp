/*
 * Drives a ControlMap with fake devices and checks the axis values and trigger states that come
 * out of it. A test adds mappings, sets what the fakes report and calls step, which updates the
 * map and then ends the frame on each device; only after that are the results read. Key, button
 * and hat sources ramp over time and triggers count down between repeats, so their state lives in
 * the map from one frame to the next. The map finds its devices through the global
 * inputDeviceManager, which the fixture replaces and later restores. The last test copies a map's
 * results into a GameInput record.
 */
#include "Engine/Io/Input/ControlMap.h"

#include <gtest/gtest.h>

#include <vector>

#include "Engine/Io/Input/GameInput.h"
#include "Engine/Io/Input/InputIdentifiers.h"
#include "FakeInput.h"

namespace controlmaptest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

using inputtest::FakeInputDevice;
using inputtest::FakeInputDeviceManager;

// Input numbers that the tests bind. Other tests also use plain numbers such as 2, 3 and 4 for
// further inputs.
constexpr int32_t c_yaw = 0;
constexpr int32_t c_pitch = 1;
constexpr int32_t c_fire = 8;
constexpr int32_t c_action = 9;

// A fresh map over a mouse, a keyboard and one game controller.
class ControlMapTest : public ::testing::Test {
protected:
    ControlMapTest() {
        devices.devices[IDFMouse] = &mouse;
        devices.devices[IDFKeyboard] = &keyboard;
        devices.devices[IDFGameController_0] = &pad;
        // The global is saved before it is replaced, because the destructor has to put the old
        // manager back.
        m_saved = inputDeviceManager;
        inputDeviceManager = &devices;
    }
    // Restoring happens in the body, before the members are destroyed, so the global never points
    // at a fake manager that is gone.
    ~ControlMapTest() override {
        inputDeviceManager = m_saved;
        map->release();
    }

    // Runs frames of dt, ending each device frame so that presses last one frame.
    void frames(int count, float dt) {
        for (int i = 0; i < count; ++i) step(dt);
    }
    void step(float dt) {
        // The map has to read the devices before endFrame, or a press made for this frame would
        // already be over.
        map->update(dt);
        mouse.endFrame();
        keyboard.endFrame();
        pad.endFrame();
    }

    FakeInputDevice mouse{IDTMouse};
    FakeInputDevice keyboard{IDTKeyboard};
    FakeInputDevice pad{IDTGameController};
    FakeInputDeviceManager devices;
    // The fixture owns the one reference from new and gives it back in its destructor.
    ControlMap* map = new ControlMap();

private:
    IInputDeviceManager* m_saved;
};

TEST_F(ControlMapTest, NewMapAnswersItsInterfacesAndDefaults) {
    // The expected pointer goes through IControlMap so that both sides are the same base address;
    // a direct comparison would depend on how the class is laid out.
    EXPECT_EQ(map->queryInterface(IID_IControlMap), static_cast<IBase*>(static_cast<IControlMap*>(map)));
    EXPECT_NE(map->queryInterface(IID_IBase), nullptr);
    EXPECT_EQ(map->queryInterface(IID_IControlMapManager), nullptr);
    // Times are in seconds from rest to full travel. At 0.001 a frame of 0.01 s would move a ramp
    // by 10, which is cut to 1, so many tests below see full travel after one frame.
    EXPECT_FLOAT_EQ(map->getButtonRiseTime(), 0.001f);
    EXPECT_FLOAT_EQ(map->getButtonFallTime(), 0.001f);
    EXPECT_EQ(map->getAxisValue(c_yaw), 0.0f);
    EXPECT_FALSE(map->isAxisAnalog(c_yaw));
    EXPECT_FALSE(map->getTriggerState(c_fire));
    EXPECT_TRUE(map->isValid());
}

TEST_F(ControlMapTest, WithoutDeviceManagerNothingMoves) {
    // The destructor puts the saved manager back, so the test can leave the global at null.
    inputDeviceManager = nullptr;
    map->addKeysToAxisMapping(c_yaw, IDFKeyboard, IDKey_D, IDKey_A, false);
    map->addAxisToAxisMapping(c_pitch, IDFMouse, IDAxis_1, false, false);
    map->addKeyToTriggerMapping(c_fire, IDFKeyboard, IDKey_Space, c_CMPushAndHold, false);
    map->addButtonToTriggerMapping(c_action, IDFMouse, IDButton_0, 0.5f, false);
    keyboard.pressKey(IDKey_D);
    keyboard.pressKey(IDKey_Space);
    mouse.axes[IDAxis_1] = 0.7f;
    frames(3, 0.1f);
    EXPECT_EQ(map->getAxisValue(c_yaw), 0.0f);
    EXPECT_EQ(map->getAxisValue(c_pitch), 0.0f);
    EXPECT_FALSE(map->getTriggerState(c_fire));
    EXPECT_FALSE(map->getTriggerState(c_action));
    // The stored state has to stay at rest as well, so that no half-started ramp or repeat
    // interval shows once devices appear.
    EXPECT_EQ(map->findAxisMapping(c_yaw)->primary.value, 0.0f);
    EXPECT_EQ(map->findTriggerMapping(c_action)->primary.countdown, 0.0);
}

// A held key moves the value by dt/rise towards its end, and with no key down the value moves by
// dt/fall towards 0. Each case lists the keys per frame and the value expected after that frame.
TEST_F(ControlMapTest, KeyRampsRiseAndFall) {
    struct Frame {
        bool plus, minus;
        float expected;
    };
    struct Case {
        const char* name;
        float rise, fall, dt, start;
        std::vector<Frame> frames;
    };
    const float dt = 1.0f / 30.0f;
    // In the second case a frame falls by 0.1/0.5 = 0.2, so 1 passes 0.8 and 0.6 on its way to 0
    // and stays there. In the fifth a frame rises by 0.4/0.5 = 0.8, so the second one would give
    // -1.6 and is cut to -1.
    const std::vector<Case> cases = {
        {"one frame at the default rise time reaches 1", 0.001f, 0.5f, dt, 0.0f, {{true, false, 1.0f}}},
        {"release falls by dt/fall and stops at 0",
         0.001f,
         0.5f,
         0.1f,
         0.0f,
         {{true, false, 1.0f},
          {false, false, 0.8f},
          {false, false, 0.6f},
          {false, false, 0.4f},
          {false, false, 0.2f},
          {false, false, 0.0f},
          {false, false, 0.0f}}},
        {"from -1 the plus key climbs through 0 to 1",
         0.5f,
         0.5f,
         0.25f,
         -1.0f,
         {{true, false, -0.5f}, {true, false, 0.0f}, {true, false, 0.5f}, {true, false, 1.0f}, {true, false, 1.0f}}},
        {"plus wins over minus", 0.5f, 0.5f, 0.25f, 0.0f, {{true, true, 0.5f}}},
        {"minus clamps at -1", 0.5f, 0.5f, 0.4f, 0.0f, {{false, true, -0.8f}, {false, true, -1.0f}}},
        {"a negative value falls towards 0", 0.5f, 1.0f, 0.25f, -1.0f, {{false, false, -0.75f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the source with its ramp value, so each case begins at 0.
        map->clearMappings();
        map->setButtonRiseTime(c.rise);
        map->setButtonFallTime(c.fall);
        map->addKeysToAxisMapping(c_yaw, IDFKeyboard, IDKey_D, IDKey_A, false);
        // The ramp state lives in the source; an add keeps it.
        keyboard.keysDown.clear();
        if (c.start != 0.0f) {
            keyboard.keysDown = {static_cast<uint8_t>(c.start > 0 ? IDKey_D : IDKey_A)};
            // Reaches the start value in a single frame: a rise of 0.5 becomes 0.0005, and
            // 0.25/0.0005 is far more than full travel.
            map->setButtonRiseTime(c.rise / 1000.0f);
            step(c.dt);
            map->setButtonRiseTime(c.rise);
            // Adding the same mapping again must not reset the value, which the check below
            // confirms before the frames run.
            map->addKeysToAxisMapping(c_yaw, IDFKeyboard, IDKey_D, IDKey_A, false);
            ASSERT_FLOAT_EQ(map->getAxisValue(c_yaw), c.start);
        }
        for (size_t i = 0; i < c.frames.size(); ++i) {
            keyboard.keysDown.clear();
            // Both keys can be down in one frame; plus is then the one that counts.
            if (c.frames[i].plus) keyboard.keysDown.insert(IDKey_D);
            if (c.frames[i].minus) keyboard.keysDown.insert(IDKey_A);
            step(c.dt);
            EXPECT_NEAR(map->getAxisValue(c_yaw), c.frames[i].expected, 1e-5f) << "frame " << i + 1;
            EXPECT_FALSE(map->isAxisAnalog(c_yaw));
        }
    }
}

TEST_F(ControlMapTest, DeviceTypeDecidesBetweenKeysAndButtons) {
    // A button pair on the keyboard reads the key fields (0 here); a key pair on the pad reads its buttons.
    map->addButtonsToAxisMapping(c_yaw, IDFKeyboard, IDButton_0, IDButton_1, false);
    map->addKeysToAxisMapping(c_pitch, IDFGameController_0, IDKey_W, IDKey_S, false);
    // Both key fields of the keyboard pair are 0, so key 0 counts as plus and as minus at once,
    // and plus wins. That gives the 1 expected below.
    keyboard.keysDown = {0};
    keyboard.buttonsDown = IDButton_0;
    // The held W is not looked at: the pad reads the button fields, which the key add left at 0,
    // and no button matches those.
    pad.keysDown = {IDKey_W};
    step(0.01f);
    EXPECT_FLOAT_EQ(map->getAxisValue(c_yaw), 1.0f);
    EXPECT_FLOAT_EQ(map->getAxisValue(c_pitch), 0.0f);

    // Now the button fields are filled in, and the second button of the pair drives the input to
    // -1.
    map->addButtonsToAxisMapping(c_pitch, IDFGameController_0, IDButton_2, IDButton_3, false);
    pad.buttonsDown = IDButton_3;
    step(0.01f);
    EXPECT_FLOAT_EQ(map->getAxisValue(c_pitch), -1.0f);
}

TEST_F(ControlMapTest, AxisReadingsWholeAndHalves) {
    struct Case {
        float reading;
        float whole, positive, negative;
    };
    // A half gives the size of the reading on its own side and 0 on the other: -0.4 is 0 for the
    // positive half and 0.4 for the negative one.
    const std::vector<Case> cases = {
        {0.4f, 0.4f, 0.4f, 0.0f}, {-0.4f, -0.4f, 0.0f, 0.4f}, {0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}};
    // Four mappings read the same mouse axis: whole, positive half, negative half and inverted.
    map->addAxisToAxisMapping(c_yaw, IDFMouse, IDAxis_0, false, false);
    map->addAxisHalvesToAxisMappings(2, 3, IDFMouse, IDAxis_0, false, false);
    map->addAxisToAxisMapping(4, IDFMouse, IDAxis_0, true, false);
    for (const Case& c : cases) {
        mouse.axes[IDAxis_0] = c.reading;
        step(0.01f);
        EXPECT_FLOAT_EQ(map->getAxisValue(c_yaw), c.whole) << c.reading;
        EXPECT_FLOAT_EQ(map->getAxisValue(2), c.positive) << c.reading;
        EXPECT_FLOAT_EQ(map->getAxisValue(3), c.negative) << c.reading;
        // Invert negates the result; the stored reading keeps its sign.
        EXPECT_FLOAT_EQ(map->getAxisValue(4), -c.whole) << c.reading;
        EXPECT_FLOAT_EQ(map->findAxisMapping(4)->primary.value, c.whole);
        EXPECT_TRUE(map->isAxisAnalog(c_yaw));
    }
    for (int32_t mode : mouse.axisModes) EXPECT_EQ(mode, 1);
}

// A hat reports hundredths of a degree clockwise from the top, and -1 when centred. A diagonal
// drives both inputs at full strength: 4500 gives 1 and -1.
TEST_F(ControlMapTest, PovHatDrivesHorizontalAndVertical) {
    struct Case {
        int32_t reading;
        float horizontal, vertical;
    };
    // 0 drives the vertical input down, 18000 up; 9000 is right, 27000 left.
    const std::vector<Case> cases = {{-1, 0, 0}, {0, 0, -1}, {9000, 1, 0}, {18000, 0, 1}, {27000, -1, 0},
                                     {4500, 1, -1}};
    map->addPOVToAxisMappings(c_yaw, c_pitch, IDFGameController_0, IDPOV_1, 0, 0, false);
    // The last argument negates both results, so inputs 2 and 3 mirror the first pair.
    map->addPOVToAxisMappings(2, 3, IDFGameController_0, IDPOV_1, 0, 0, true);
    for (const Case& c : cases) {
        // The cases share one map, so each starts from the previous result. Going from 27000 to
        // 4500 swings the horizontal input from -1 to 1 within one frame.
        pad.povs[IDPOV_1] = c.reading;
        // The hat ramps like a key pair; the default rise reaches full travel in one frame, and the fall to 0.
        step(0.1f);
        EXPECT_FLOAT_EQ(map->getAxisValue(c_yaw), c.horizontal) << c.reading;
        EXPECT_FLOAT_EQ(map->getAxisValue(c_pitch), c.vertical) << c.reading;
        EXPECT_FLOAT_EQ(map->getAxisValue(2), -c.horizontal) << c.reading;
        EXPECT_FLOAT_EQ(map->getAxisValue(3), -c.vertical) << c.reading;
    }
}

TEST_F(ControlMapTest, ButtonAndKeyPairs) {
    // The first control named is the plus side and the second the minus side, whichever of the two
    // is the key.
    map->addButtonAndKeyToAxisMapping(c_yaw, IDFGameController_0, IDButton_4, IDFKeyboard, IDKey_Q, false);
    map->addKeyAndButtonToAxisMapping(c_pitch, IDFKeyboard, IDKey_E, IDFGameController_0, IDButton_5, false);
    const AxisSource& s = map->findAxisMapping(c_pitch)->primary;
    // The source also records the game controller as its own device, although here the controller
    // is only the minus side.
    EXPECT_EQ(s.device, IDFGameController_0);
    EXPECT_EQ(s.deviceA, IDFKeyboard);
    EXPECT_EQ(s.keyA, IDKey_E);
    EXPECT_EQ(s.deviceB, IDFGameController_0);
    EXPECT_EQ(s.buttonB, IDButton_5);

    // Button 4 is the plus side of yaw and button 5 the minus side of pitch, so one reading gives
    // 1 and -1.
    pad.buttonsDown = IDButton_4 | IDButton_5;
    step(0.01f);
    EXPECT_FLOAT_EQ(map->getAxisValue(c_yaw), 1.0f);
    EXPECT_FLOAT_EQ(map->getAxisValue(c_pitch), -1.0f);

    pad.buttonsDown = 0;
    // The keys are the opposite sides, so both values have to swing across to the other end.
    keyboard.keysDown = {IDKey_Q, IDKey_E};
    frames(2, 0.01f);
    EXPECT_FLOAT_EQ(map->getAxisValue(c_yaw), -1.0f);
    EXPECT_FLOAT_EQ(map->getAxisValue(c_pitch), 1.0f);

    // Both devices must exist.
    devices.devices.erase(IDFKeyboard);
    keyboard.keysDown.clear();
    // The pad's button is down and its pad is present, but without the keyboard the pair gives 0
    // instead of working with one half.
    pad.buttonsDown = IDButton_4;
    step(0.01f);
    EXPECT_EQ(map->getAxisValue(c_yaw), 0.0f);
}

// The analog flag follows the source that wins. In a tie, as with -1 from the mouse and 1 from the
// pad, the primary's value and flag are kept.
TEST_F(ControlMapTest, LargerMagnitudeOfPrimaryAndSecondaryWins) {
    struct Case {
        float mouse, pad;
        float expected;
        bool analog;
    };
    // Primary: mouse axis (analog). Secondary: pad buttons ramped to +-1 at once.
    const std::vector<Case> cases = {
        {0.3f, 0, 0.3f, true}, {0.3f, 1, 1.0f, false}, {-1.0f, 1, -1.0f, true}, {0.0f, -1, -1.0f, false}};
    map->addAxisToAxisMapping(c_yaw, IDFMouse, IDAxis_0, false, false);
    EXPECT_TRUE(map->addButtonsToAxisMapping(c_yaw, IDFGameController_0, IDButton_0, IDButton_1, true));
    for (const Case& c : cases) {
        mouse.axes[IDAxis_0] = c.mouse;
        // The sign picks the button: 1 holds the plus button, -1 the minus button and 0 neither.
        pad.buttonsDown = c.pad > 0 ? IDButton_0 : (c.pad < 0 ? IDButton_1 : 0);
        // At the default rise and fall times the buttons reach full travel, or rest, in one frame.
        step(0.01f);
        EXPECT_FLOAT_EQ(map->getAxisValue(c_yaw), c.expected) << c.mouse << " " << c.pad;
        EXPECT_EQ(map->isAxisAnalog(c_yaw), c.analog) << c.mouse << " " << c.pad;
    }
}

TEST_F(ControlMapTest, SecondaryAddsNeedAMapping) {
    // The last argument asks for the secondary source. It can only join an existing mapping, so
    // the add fails and creates nothing.
    EXPECT_FALSE(map->addAxisToAxisMapping(c_yaw, IDFMouse, IDAxis_0, false, true));
    EXPECT_FALSE(map->addKeyToTriggerMapping(c_fire, IDFKeyboard, IDKey_Space, 0.0f, true));
    EXPECT_FALSE(map->hasAxisMapping(c_yaw));
    EXPECT_FALSE(map->hasTriggerMapping(c_fire));

    // A paired add writes the half that has a mapping and still reports failure.
    map->addAxisToAxisMapping(2, IDFMouse, IDAxis_0, false, false);
    EXPECT_FALSE(map->addAxisHalvesToAxisMappings(2, 3, IDFGameController_0, IDAxis_1, true, true));
    EXPECT_EQ(map->findAxisMapping(2)->secondary.device, IDFGameController_0);
    EXPECT_EQ(map->findAxisMapping(2)->secondary.part, AxisSource::Positive);
    EXPECT_TRUE(map->findAxisMapping(2)->secondary.invert);
    EXPECT_FALSE(map->hasAxisMapping(3));

    map->addKeyToTriggerMapping(5, IDFKeyboard, IDKey_X, 0.0f, false);
    // Input 4 has no trigger mapping, so the call reports failure, yet input 5 has one and takes
    // the negative half as its secondary.
    EXPECT_FALSE(map->addAxisToTriggerMappings(4, 5, IDFMouse, IDAxis_2, true, 0, 0));
    EXPECT_FALSE(map->hasTriggerMapping(4));
    EXPECT_EQ(map->findTriggerMapping(5)->secondary.kind, TriggerSource::AxisHalf);
    EXPECT_EQ(map->findTriggerMapping(5)->secondary.part, AxisSource::Negative);
    // As a primary add the same call needs no earlier mapping and creates the missing one for
    // input 4.
    EXPECT_TRUE(map->addAxisToTriggerMappings(4, 5, IDFMouse, IDAxis_2, false, 0, 0));

    // An axis mapping and a trigger mapping of one input are independent.
    EXPECT_TRUE(map->addKeyToTriggerMapping(2, IDFKeyboard, IDKey_Space, 0.0f, false));
    EXPECT_TRUE(map->hasAxisMapping(2));
    EXPECT_TRUE(map->hasTriggerMapping(2));
}

TEST_F(ControlMapTest, AddsRewriteTheSourceAndKeepOtherFields) {
    map->addKeysToAxisMapping(c_yaw, IDFKeyboard, IDKey_D, IDKey_A, false);
    // The second add switches the source to buttons on another device but leaves the key fields
    // alone, so plusKey still holds D.
    map->addButtonsToAxisMapping(c_yaw, IDFGameController_0, IDButton_2, IDButton_3, false);
    const AxisSource& s = map->findAxisMapping(c_yaw)->primary;
    EXPECT_EQ(s.kind, AxisSource::Buttons);
    EXPECT_EQ(s.device, IDFGameController_0);
    EXPECT_EQ(s.plusKey, IDKey_D);
    EXPECT_EQ(s.plusButton, IDButton_2);
    // Button and key sources never store an invert.
    map->addAxisToAxisMapping(c_pitch, IDFMouse, IDAxis_0, true, false);
    // The source held an inverted axis before, so the false below shows that a key add clears the
    // flag.
    map->addKeysToAxisMapping(c_pitch, IDFKeyboard, IDKey_W, IDKey_S, false);
    EXPECT_FALSE(map->findAxisMapping(c_pitch)->primary.invert);
}

// Plays the same pattern of presses on a mouse button and on a key, and compares for each frame
// whether the trigger fired.
TEST_F(ControlMapTest, TriggerRepeatTiming) {
    struct Case {
        const char* name;
        float interval;
        // Per frame of 0.1 s: whether the button is down, and whether it went down in this frame.
        std::vector<int> held;
        std::vector<int> fires;
    };
    // Twelve frames held down, long enough for an interval of 0.5 s to fire in frames 1, 6 and 11.
    const std::vector<int> tenHeld(12, 1);
    // In the last case the button is up in frame 3 and pressed again in frame 4. That press fires
    // at once and restarts the interval, so the next repeat is five frames on, in frame 9, and not
    // in frame 6.
    const std::vector<Case> cases = {
        {"repeat 0.5 at 10 fps", 0.5f, tenHeld, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
        {"non-repetitive fires once per press", c_CMNonRepetive, {1, 1, 1, 0, 1, 1}, {1, 0, 0, 0, 1, 0}},
        {"push and hold fires while held", c_CMPushAndHold, {1, 1, 0, 1}, {1, 1, 0, 1}},
        // A new press inside the interval fires at once and restarts it.
        {"a new press restarts the interval", 0.5f, {1, 1, 0, 1, 1, 1, 1, 1, 1}, {1, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int device = 0; device < 2; ++device) {
            // Makes a new mapping for each run, so no countdown is carried over from the one
            // before.
            map->clearMappings();
            FakeInputDevice& dev = device ? keyboard : mouse;
            if (device) map->addKeyToTriggerMapping(c_fire, IDFKeyboard, IDKey_Space, c.interval, false);
            else map->addButtonToTriggerMapping(c_fire, IDFMouse, IDButton_1, c.interval, false);
            dev.keysDown.clear();
            dev.buttonsDown = 0;
            bool wasDown = false;
            for (size_t f = 0; f < c.held.size(); ++f) {
                // Only the first held frame is a press. In later ones the button is merely down,
                // and the non-repetitive and timed cases depend on that difference.
                if (c.held[f] && !wasDown) {
                    dev.pressKey(IDKey_Space);
                    dev.pressButton(IDButton_1);
                } else if (!c.held[f]) {
                    dev.releaseKey(IDKey_Space);
                    dev.releaseButton(IDButton_1);
                }
                wasDown = c.held[f] != 0;
                step(0.1f);
                EXPECT_EQ(map->getTriggerState(c_fire), c.fires[f] != 0) << "device " << device << " frame " << f + 1;
            }
        }
    }
}

// Each source of a trigger runs its own timing, even in a frame where the other one already gives
// the result.
TEST_F(ControlMapTest, SecondaryTriggerKeepsItsOwnCountdown) {
    map->addKeyToTriggerMapping(c_fire, IDFKeyboard, IDKey_Space, c_CMPushAndHold, false);
    map->addButtonToTriggerMapping(c_fire, IDFMouse, IDButton_0, 0.5f, true);
    keyboard.pressKey(IDKey_Space);
    mouse.pressButton(IDButton_0);
    step(0.1f);
    EXPECT_TRUE(map->getTriggerState(c_fire));
    // The primary was on, yet the secondary's interval started.
    EXPECT_NEAR(map->findTriggerMapping(c_fire)->secondary.countdown, 0.4, 1e-6);
    // With the key up only the mouse button can fire. Its countdown goes 0.4, 0.3, 0.2, 0.1, 0
    // over frames 1 to 5, and it fires again in frame 6.
    keyboard.releaseKey(IDKey_Space);
    step(0.1f);
    EXPECT_FALSE(map->getTriggerState(c_fire));
    frames(3, 0.1f);
    EXPECT_FALSE(map->getTriggerState(c_fire));
    step(0.1f);
    EXPECT_TRUE(map->getTriggerState(c_fire));
}

TEST_F(ControlMapTest, AxisTriggers) {
    // The first input gets the positive half of the axis and the second the negative half.
    map->addAxisToTriggerMappings(c_fire, c_action, IDFMouse, IDAxis_2, false, 0, 0);
    struct Case {
        float reading;
        bool plus, minus;
    };
    // The negative half also answers a positive reading.
    const std::vector<Case> cases = {{0.5f, true, true}, {-0.5f, false, true}, {0.0f, false, false}};
    for (const Case& c : cases) {
        mouse.axes[IDAxis_2] = c.reading;
        step(0.01f);
        EXPECT_EQ(map->getTriggerState(c_fire), c.plus) << c.reading;
        EXPECT_EQ(map->getTriggerState(c_action), c.minus) << c.reading;
    }

    // A device that does not answer the device interface gives no trigger.
    mouse.answersDeviceInterface = false;
    // The same reading fired the trigger above, so only the refused interface can keep it off now.
    mouse.axes[IDAxis_2] = 0.5f;
    step(0.01f);
    EXPECT_FALSE(map->getTriggerState(c_fire));
    // Put back so that the fake behaves normally for the rest of the test.
    mouse.answersDeviceInterface = true;

    // A game controller answers its button field, which the axis add leaves at 0.
    map->addAxisToTriggerMappings(c_fire, c_action, IDFGameController_0, IDAxis_2, false, 0, 0);
    // Full travel on the axis, which would fire the trigger if a game controller's axis were read
    // here.
    pad.axes[IDAxis_2] = 1.0f;
    step(0.01f);
    EXPECT_FALSE(map->getTriggerState(c_fire));
}

TEST_F(ControlMapTest, EmptyPrimaryIsSkippedAndKeepsItsValue) {
    map->addKeysToAxisMapping(c_yaw, IDFKeyboard, IDKey_D, IDKey_A, false);
    keyboard.keysDown = {IDKey_D};
    step(0.1f);
    ASSERT_FLOAT_EQ(map->getAxisValue(c_yaw), 1.0f);
    // An unknown device word reads as IDFNone: stored, never evaluated.
    map->addKeysToAxisMapping(c_yaw, IDFNone, IDKey_D, IDKey_A, false);
    // The key is up, so an evaluated source would fall to 0 in this frame. The value stays at 1
    // because the source is skipped.
    keyboard.keysDown.clear();
    step(0.1f);
    EXPECT_FLOAT_EQ(map->getAxisValue(c_yaw), 1.0f);
}

TEST_F(ControlMapTest, RemoveMappingTakesTheTriggerFirst) {
    map->addKeysToAxisMapping(c_yaw, IDFKeyboard, IDKey_D, IDKey_A, false);
    map->addKeyToTriggerMapping(c_yaw, IDFKeyboard, IDKey_Space, 0.0f, false);
    // Each call removes one mapping at most, so an input with both kinds needs two calls. A third
    // call finds nothing and does no harm.
    map->removeMapping(c_yaw);
    EXPECT_FALSE(map->hasTriggerMapping(c_yaw));
    EXPECT_TRUE(map->hasAxisMapping(c_yaw));
    map->removeMapping(c_yaw);
    EXPECT_FALSE(map->hasAxisMapping(c_yaw));
    map->removeMapping(c_yaw);

    map->addKeysToAxisMapping(c_yaw, IDFKeyboard, IDKey_D, IDKey_A, false);
    map->addKeyToTriggerMapping(c_fire, IDFKeyboard, IDKey_Space, 0.0f, false);
    // Unlike removeMapping, this drops axis and trigger mappings together, for every input.
    map->clearMappings();
    EXPECT_FALSE(map->hasAxisMapping(c_yaw));
    EXPECT_FALSE(map->hasTriggerMapping(c_fire));
}

// Reads the state the map has after its update, so step has to come before readControlMap.
TEST_F(ControlMapTest, ReadIntoGameInput) {
    map->addKeyToTriggerMapping(0, IDFKeyboard, IDKey_Escape, 0.0f, false);
    map->addKeyToTriggerMapping(3, IDFKeyboard, IDKey_ArrowUp, 0.0f, false);
    map->addAxisToAxisMapping(26, IDFMouse, IDAxis_0, false, false);
    // Both mappings: the axis value wins.
    map->addKeyToTriggerMapping(27, IDFKeyboard, IDKey_Escape, 0.0f, false);
    map->addKeysToAxisMapping(27, IDFKeyboard, IDKey_W, IDKey_S, false);
    // Escape fires the trigger of input 27 while S drives its axis to -1, so the result shows
    // which of the two is taken.
    keyboard.keysDown = {IDKey_Escape, IDKey_S};
    mouse.axes[IDAxis_0] = 0.25f;
    step(0.1f);

    GameInput input;
    // Stale contents: the read has to clear both the value and the mask bits of inputs without a
    // mapping.
    input.values[10] = 5.0f;
    input.presentMask = ~uint64_t{0};
    readControlMap(map, input);
    EXPECT_EQ(input.values[0], 1.0f);
    EXPECT_EQ(input.values[3], 0.0f);
    EXPECT_EQ(input.values[26], 0.25f);
    EXPECT_EQ(input.values[27], -1.0f);
    EXPECT_EQ(input.values[10], 0.0f);
    // A bit says that the input has a mapping, not that it is active, so input 3 is present with
    // the value 0.
    EXPECT_EQ(input.presentMask, (1ull << 0) | (1ull << 3) | (1ull << 26) | (1ull << 27));
    // Only the mouse axis is analog; the key pair on input 27 is not.
    EXPECT_EQ(input.analogMask, 1ull << 26);
    EXPECT_TRUE(input.isInputSet(3));
    EXPECT_FALSE(input.isInputSet(4));
    EXPECT_FALSE(input.isInputSet(47));
    EXPECT_FALSE(input.isInputSet(63));

    // A null map leaves the record alone.
    readControlMap(nullptr, input);
    EXPECT_EQ(input.values[0], 1.0f);
}

}  // namespace
}  // namespace controlmaptest
