/*
 * Turns device readings into named-by-number inputs: axes with a value and triggers that are on or
 * off. The add methods describe a primary and an optional secondary source for an input, and
 * `update` evaluates them once per call and stores the results, which the getters return unchanged
 * until the next call. Sources hold device selectors, resolved anew at each evaluation. Ramps and
 * repeat countdowns live in the sources and advance by `dt`, so `update` should run once per frame
 * with the time since the last one.
 */
#include "Engine/Io/Input/ControlMap.h"

#include <algorithm>
#include <cmath>

#include "Engine/Io/Input/IInputDevice.h"
#include "Engine/Io/Input/InputIdentifiers.h"

namespace kesk::orn2::io {

namespace {

// Without an input device manager, as on the server, no selector finds a device.
IInputDevice* deviceFor(int32_t device) { return inputDeviceManager ? inputDeviceManager->getDevice(device) : nullptr; }

// Keeps the low eight bits: a code of 300 would be read as 44.
uint8_t keyByte(int32_t key) { return static_cast<uint8_t>(key); }

constexpr float c_degreesToRadians = 0.017453292f;
constexpr float c_povThreshold = 0.001f;

}  // namespace

IBase* ControlMap::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IControlMap) return interfaceOf<IControlMap>(this);
    return nullptr;
}

// Finds the source to write to. A primary creates its mapping on demand, but a secondary is
// refused with null until the input has one, so primaries have to be added first. Adding a primary
// again reuses the mapping and leaves its secondary in place.
AxisSource* ControlMap::axisSourceFor(int32_t input, bool secondary) {
    auto it = m_axisMappings.find(input);
    if (it == m_axisMappings.end()) {
        if (secondary) return nullptr;
        it = m_axisMappings.emplace(input, AxisMapping()).first;
    }
    return secondary ? &it->second.secondary : &it->second.primary;
}

TriggerSource* ControlMap::triggerSourceFor(int32_t input, bool secondary) {
    auto it = m_triggerMappings.find(input);
    if (it == m_triggerMappings.end()) {
        if (secondary) return nullptr;
        it = m_triggerMappings.emplace(input, TriggerMapping()).first;
    }
    return secondary ? &it->second.secondary : &it->second.primary;
}

// Overwrites the source in place. Only the fields this kind uses are set; those of an earlier
// binding remain but are not read.
bool ControlMap::addAxisToAxisMapping(int32_t input, int32_t device, int32_t axis, bool invert, bool secondary) {
    AxisSource* s = axisSourceFor(input, secondary);
    if (!s) return false;
    s->device = device;
    s->kind = AxisSource::Axis;
    s->part = AxisSource::Whole;
    s->axis = axis;
    s->invert = invert;
    return true;
}

// Splits one axis over two inputs, each counting from 0 upwards: a reading of -0.6 gives 0 for
// `plusInput` and 0.6 for `minusInput`. `invert` then flips the sign of each result; it does not
// swap the halves.
bool ControlMap::addAxisHalvesToAxisMappings(int32_t plusInput, int32_t minusInput, int32_t device, int32_t axis,
                                             bool invert, bool secondary) {
    // Both halves are written even when the first one fails.
    bool ok = true;
    const int32_t inputs[2] = {plusInput, minusInput};
    const int32_t parts[2] = {AxisSource::Positive, AxisSource::Negative};
    for (int i = 0; i < 2; ++i) {
        AxisSource* s = axisSourceFor(inputs[i], secondary);
        if (!s) {
            ok = false;
            continue;
        }
        s->device = device;
        s->kind = AxisSource::Axis;
        s->part = parts[i];
        s->axis = axis;
        s->invert = invert;
    }
    return ok;
}

bool ControlMap::addButtonsToAxisMapping(int32_t input, int32_t device, int32_t plusButton, int32_t minusButton,
                                         bool secondary) {
    AxisSource* s = axisSourceFor(input, secondary);
    if (!s) return false;
    s->device = device;
    s->kind = AxisSource::Buttons;
    s->plusButton = plusButton;
    s->minusButton = minusButton;
    // Cleared because `evaluate` applies it to every kind; a flag left from an earlier axis
    // binding would otherwise turn the buttons round.
    s->invert = false;
    return true;
}

bool ControlMap::addKeysToAxisMapping(int32_t input, int32_t device, int32_t plusKey, int32_t minusKey,
                                      bool secondary) {
    AxisSource* s = axisSourceFor(input, secondary);
    if (!s) return false;
    s->device = device;
    s->kind = AxisSource::Keys;
    s->plusKey = plusKey;
    s->minusKey = minusKey;
    s->invert = false;
    return true;
}

// Feeds two inputs from one hat, the first horizontally and the second vertically. Both are
// primary sources, which are created on demand, so there is no null to check for.
bool ControlMap::addPOVToAxisMappings(int32_t horizontalInput, int32_t verticalInput, int32_t device, int32_t pov,
                                      int32_t, int32_t, bool invert) {
    const int32_t inputs[2] = {horizontalInput, verticalInput};
    for (int i = 0; i < 2; ++i) {
        AxisSource* s = axisSourceFor(inputs[i], false);
        s->device = device;
        s->kind = AxisSource::POV;
        s->pov = pov;
        s->horizontal = (i == 0);
        s->invert = invert;
    }
    return true;
}

// The button drives the value up and the key drives it down; `addKeyAndButtonToAxisMapping` is the
// reverse.
bool ControlMap::addButtonAndKeyToAxisMapping(int32_t input, int32_t buttonDevice, int32_t button, int32_t keyDevice,
                                              int32_t key, bool secondary) {
    AxisSource* s = axisSourceFor(input, secondary);
    if (!s) return false;
    s->device = buttonDevice;
    s->kind = AxisSource::ButtonAndKey;
    s->deviceA = buttonDevice;
    s->buttonA = button;
    s->deviceB = keyDevice;
    s->keyB = key;
    s->invert = false;
    return true;
}

bool ControlMap::addKeyAndButtonToAxisMapping(int32_t input, int32_t keyDevice, int32_t key, int32_t buttonDevice,
                                              int32_t button, bool secondary) {
    AxisSource* s = axisSourceFor(input, secondary);
    if (!s) return false;
    // The button's device here too, although the key comes first: `evaluate` reads buttons through
    // `device` and uses `deviceA` and `deviceB` to tell which side is the keyboard.
    s->device = buttonDevice;
    s->kind = AxisSource::ButtonAndKey;
    s->deviceA = keyDevice;
    s->keyA = key;
    s->deviceB = buttonDevice;
    s->buttonB = button;
    s->invert = false;
    return true;
}

// `repeatInterval` is either one of the two special constants tested in `evaluateTrigger` or the
// seconds between firings while held.
bool ControlMap::addButtonToTriggerMapping(int32_t input, int32_t device, int32_t button, float repeatInterval,
                                           bool secondary) {
    TriggerSource* s = triggerSourceFor(input, secondary);
    if (!s) return false;
    s->device = device;
    s->kind = TriggerSource::Button;
    s->button = button;
    s->repeatInterval = repeatInterval;
    return true;
}

bool ControlMap::addKeyToTriggerMapping(int32_t input, int32_t device, int32_t key, float repeatInterval,
                                        bool secondary) {
    TriggerSource* s = triggerSourceFor(input, secondary);
    if (!s) return false;
    s->device = device;
    s->kind = TriggerSource::Key;
    s->key = key;
    s->repeatInterval = repeatInterval;
    return true;
}

bool ControlMap::addAxisToTriggerMappings(int32_t plusInput, int32_t minusInput, int32_t device, int32_t axis,
                                          bool secondary, int32_t, int32_t) {
    bool ok = true;
    const int32_t inputs[2] = {plusInput, minusInput};
    const int32_t parts[2] = {AxisSource::Positive, AxisSource::Negative};
    for (int i = 0; i < 2; ++i) {
        TriggerSource* s = triggerSourceFor(inputs[i], secondary);
        if (!s) {
            ok = false;
            continue;
        }
        s->device = device;
        s->kind = TriggerSource::AxisHalf;
        s->part = parts[i];
        s->axis = axis;
        // `evaluateTrigger` answers false for an axis half with any other interval, so one left by
        // an earlier button binding must not survive.
        s->repeatInterval = 0.0f;
    }
    return ok;
}

// An input number found in both tables loses only its trigger here; a second call removes the
// axis.
void ControlMap::removeMapping(int32_t input) {
    if (m_triggerMappings.erase(input) == 0) m_axisMappings.erase(input);
}

void ControlMap::clearMappings() {
    m_axisMappings.clear();
    m_triggerMappings.clear();
}

// The value stored by the last `update`; 0 for an input without a mapping. No device is read here.
float ControlMap::getAxisValue(int32_t input) const {
    const AxisMapping* m = findAxisMapping(input);
    return m ? m->value : 0.0f;
}

// True when the source that supplied the current value is a device axis, so it can change from one
// update to the next as primary and secondary take turns.
bool ControlMap::isAxisAnalog(int32_t input) const {
    const AxisMapping* m = findAxisMapping(input);
    return m && m->analog;
}

bool ControlMap::getTriggerState(int32_t input) const {
    const TriggerMapping* m = findTriggerMapping(input);
    return m && m->state;
}

const AxisMapping* ControlMap::findAxisMapping(int32_t input) const {
    auto it = m_axisMappings.find(input);
    return it == m_axisMappings.end() ? nullptr : &it->second;
}

const TriggerMapping* ControlMap::findTriggerMapping(int32_t input) const {
    auto it = m_triggerMappings.find(input);
    return it == m_triggerMappings.end() ? nullptr : &it->second;
}

void ControlMap::update(float dt) {
    for (auto& [input, m] : m_axisMappings) {
        // Device 0 marks a source that is not set. Without a primary the secondary is not looked
        // at either, and the stored value stays as it was.
        if (m.primary.device == 0) continue;
        m.value = evaluate(m.primary, dt);
        m.analog = m.primary.kind == AxisSource::Axis;
        if (m.secondary.device != 0) {
            // Evaluated at every update, even if the primary wins, so that a button or key ramp in
            // the secondary keeps moving. With 0.3 from the primary and -0.8 from the secondary
            // the input reads -0.8.
            const float w = evaluate(m.secondary, dt);
            // On equal magnitude the primary stays.
            if (std::fabs(w) > std::fabs(m.value)) {
                m.value = w;
                m.analog = m.secondary.kind == AxisSource::Axis;
            }
        }
    }
    for (auto& [input, m] : m_triggerMappings) {
        if (m.primary.device == 0) continue;
        m.state = evaluateTrigger(m.primary, dt);
        // The secondary runs even when the primary is on, so that its repeat countdown keeps time.
        if (m.secondary.device != 0 && evaluateTrigger(m.secondary, dt)) m.state = true;
    }
}

// Moves a digital input gradually towards 1, -1 or back to 0. With a rise time of 0.5 s and `dt`
// of 0.1 s a held button adds 0.2 per update and is at full value after about five. Plus wins when
// both are held, and a change of direction passes through the values between instead of jumping.
float ControlMap::ramp(float v, bool plus, bool minus, float dt) const {
    if (plus) {
        v += dt / m_buttonRiseTime;
        if (v > 1.0f) v = 1.0f;
    } else if (minus) {
        v -= dt / m_buttonRiseTime;
        if (v < -1.0f) v = -1.0f;
    } else {
        const float sign = v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
        // Works on the magnitude and stops it at 0, so a large step cannot carry the value past
        // rest to the other side: -0.3 with a step of 0.4 gives 0, not 0.1.
        v = std::max(std::fabs(v) - dt / m_buttonFallTime, 0.0f) * sign;
    }
    return v;
}

// Reads one source and returns its value, inverted if asked. A missing device gives 0 but leaves
// `s.value` alone, so a ramp goes on from where it stopped once the device is back.
float ControlMap::evaluate(AxisSource& s, float dt) {
    IInputDevice* dev = deviceFor(s.device);
    if (!dev) return 0.0f;
    float result = 0.0f;
    switch (s.kind) {
    case AxisSource::Axis: {
        const float r = dev->getAxis(s.axis, 1);
        if (s.part == AxisSource::Positive) result = r >= 0.0f ? r : 0.0f;
        else if (s.part == AxisSource::Negative) result = r <= 0.0f ? -r : 0.0f;
        else result = r;
        s.value = result;
        break;
    }
    case AxisSource::Buttons:
    case AxisSource::Keys: {
        // The device decides how the pair is read, not the kind the script chose.
        bool plus, minus;
        if (dev->getDeviceType() == IDTKeyboard) {
            plus = dev->isKeyDown(keyByte(s.plusKey));
            minus = dev->isKeyDown(keyByte(s.minusKey));
        } else {
            plus = dev->isButtonDown(s.plusButton);
            minus = dev->isButtonDown(s.minusButton);
        }
        result = s.value = ramp(s.value, plus, minus, dt);
        break;
    }
    case AxisSource::POV: {
        const int32_t p = dev->getPOV(s.pov);
        bool plus = false, minus = false;
        // -1 means the hat is centred; both directions then stay false and the value falls back to
        // 0.
        if (p != -1) {
            // The hat reports hundredths of a degree: 9000 is 90 degrees, whose sine of 1 means
            // plus on the horizontal input. 4500 acts on both inputs at once, as sine and cosine
            // are both about 0.707.
            const float a = std::clamp(static_cast<float>(p) / 100.0f * c_degreesToRadians, -1000.0f, 1000.0f);
            if (s.horizontal) {
                // The threshold absorbs rounding: in floating point the sine of 180 degrees is not
                // exactly 0, and without it a hat pulled straight back would also creep sideways.
                const float sn = std::sin(a);
                plus = sn > c_povThreshold;
                minus = sn < -c_povThreshold;
            } else {
                // A hat pushed forward (0) drives the vertical value down.
                const float c = std::cos(a);
                plus = c < -c_povThreshold;
                minus = c > c_povThreshold;
            }
        }
        result = s.value = ramp(s.value, plus, minus, dt);
        break;
    }
    case AxisSource::ButtonAndKey: {
        IInputDevice* a = deviceFor(s.deviceA);
        IInputDevice* b = deviceFor(s.deviceB);
        // Both devices are needed: with one gone, the other's button or key has no effect either.
        if (!a || !b) return 0.0f;
        const bool plus = s.deviceA == IDFKeyboard ? a->isKeyDown(keyByte(s.keyA)) : dev->isButtonDown(s.buttonA);
        const bool minus = s.deviceB == IDFKeyboard ? b->isKeyDown(keyByte(s.keyB)) : dev->isButtonDown(s.buttonB);
        result = s.value = ramp(s.value, plus, minus, dt);
        break;
    }
    default:
        return 0.0f;
    }
    // Applied to the returned value only. `s.value` keeps the sign before inversion, because the
    // next `ramp` starts from it and would otherwise be turned round at every update.
    return s.invert ? -result : result;
}

// Tells whether the trigger is on in this update. For buttons and keys the device type decides
// which code is read, so the kind only sets them apart from axis halves.
bool ControlMap::evaluateTrigger(TriggerSource& s, float dt) {
    IInputDevice* dev = deviceFor(s.device);
    if (!dev) return false;
    switch (s.kind) {
    case TriggerSource::AxisHalf: {
        IInputDevice* i = queryAs<IInputDevice>(dev, IID_IInputDevice);
        if (!i || s.repeatInterval != 0.0f) return false;
        switch (i->getDeviceType()) {
        case IDTMouse: {
            const float r = i->getAxis(s.axis, 1);
            return r > 0.0f || (s.part == AxisSource::Negative && r < 0.0f);
        }
        // Axis triggers leave these codes at 0; such devices answer for them as they see fit.
        case IDTGameController:
            return i->isButtonDown(s.button);
        case IDTKeyboard:
            return i->isKeyDown(keyByte(s.key));
        default:
            return false;
        }
    }
    case TriggerSource::Button:
    case TriggerSource::Key: {
        const bool keyboard = dev->getDeviceType() == IDTKeyboard;
        const bool down = keyboard ? dev->isKeyDown(keyByte(s.key)) : dev->isButtonDown(s.button);
        const bool pressed = keyboard ? dev->wasKeyPressed(keyByte(s.key)) : dev->wasButtonPressed(s.button);
        // The two special intervals are settled first and never touch the countdown: one follows
        // the button as long as it is down, the other reports only a new press.
        if (s.repeatInterval == c_CMPushAndHold) return down;
        if (s.repeatInterval == c_CMNonRepetive) return pressed;
        bool fire = false;
        if (down) {
            // While time is left only a new press fires; once it has run out, holding is enough.
            // With an interval of 0.5 and `dt` of 0.25 a held button fires, leaves 0.25, waits,
            // leaves 0, and fires again on the third update.
            fire = s.countdown > 0.0 ? pressed : true;
            if (fire) s.countdown = s.repeatInterval;
        }
        // Runs while the button is up as well, so the wait is over by itself if the button is
        // pressed again later.
        s.countdown -= dt;
        return fire;
    }
    default:
        return false;
    }
}

}  // namespace kesk::orn2::io
