/*
 * Exposes input device settings and control map editing as console commands. Static objects
 * register each command in one shared list while the program starts. A device command goes through
 * a free function that looks the device up; a control map command goes through a small stateless
 * class whose active() tells whether its target exists. Creating a map makes it active, so the add
 * commands that follow fill that map.
 */
#include "Engine/Io/Input/InputConsoleObjects.h"

#include <string>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Input/IControlMap.h"
#include "Engine/Io/Input/IInputDevice.h"
#include "Engine/Io/Input/InputIdentifiers.h"

namespace kesk::orn2::io {

// The list is built on the first call, so registration during static initialisation finds it
// ready, whichever source file is initialised first.
ConsoleObjectList& inputConsoleObjects() {
    static ConsoleObjectList list;
    return list;
}

// Looked up afresh on each call and returned without an added reference, so a caller that keeps
// the map must add one.
IControlMap* getActiveControlMap() { return controlMapManager ? controlMapManager->getActiveControlMap() : nullptr; }

// The device comes without a reference added, so callers must not release it.
IInputDevice* getInputDevice(int32_t device) {
    return inputDeviceManager ? inputDeviceManager->getDevice(device) : nullptr;
}

// The result tells only whether a device was found; the axis number is passed on unchecked.
bool setDeviceInvertAxis(int32_t device, int32_t axis, bool invert) {
    IInputDevice* d = getInputDevice(device);
    if (!d) return false;
    d->setInvertAxis(axis, invert);
    return true;
}

bool setDeviceAxisScale(int32_t device, int32_t axis, float scale) {
    IInputDevice* d = getInputDevice(device);
    if (!d) return false;
    d->setAxisScale(axis, scale);
    return true;
}

namespace inputconsoleobjects {
namespace {

// The command forms take the identifier types, so that their arguments are read by the identifier readers.
bool inputDevicesSetInvertAxis(InputDeviceFlags device, InputDeviceAxes axis, bool invert) {
    return setDeviceInvertAxis(device, axis, invert);
}
bool inputDevicesSetAxisScale(InputDeviceFlags device, InputDeviceAxes axis, float scale) {
    return setDeviceAxisScale(device, axis, scale);
}

// The commands that need the manager; active while it exists.
class ControlMapManagerCommands {
public:
    // The object holds no data. Its address only says that the manager exists, and null says that
    // it does not.
    static ControlMapManagerCommands* active() {
        static ControlMapManagerCommands commands;
        return controlMapManager ? &commands : nullptr;
    }
    // Uses the manager without a null test, so it must run only after active() has returned an
    // object. If the name is already taken, that existing map becomes active again and keeps its
    // mappings.
    void create(const std::string& name) { controlMapManager->createControlMap(name); }
    // A deleted map that is still active stays active, so add commands keep reaching it until
    // another map takes its place. An unknown name does nothing.
    void deleteControlMap(const std::string& name) { controlMapManager->deleteControlMapByName(name); }
};

// The commands that fill the active map; active while there is one. Results of the adds are dropped.
class ActiveControlMapCommands {
public:
    // Returns this command object and not the map itself, because the active map may change
    // between commands.
    static ActiveControlMapCommands* active() {
        static ActiveControlMapCommands commands;
        return getActiveControlMap() ? &commands : nullptr;
    }
    // This and the methods below use map() without a null test and rely on active() having been
    // asked first.
    void setButtonRiseTime(float seconds) { map()->setButtonRiseTime(seconds); }
    void setButtonFallTime(float seconds) { map()->setButtonFallTime(seconds); }
    void addAxisToAxisMapping(int32_t input, InputDeviceFlags device, InputDeviceAxes axis, bool invert,
                              bool secondary) {
        map()->addAxisToAxisMapping(input, device, axis, invert, secondary);
    }
    void addButtonsToAxisMapping(int32_t input, InputDeviceFlags device, InputDeviceButtons plusButton,
                                 InputDeviceButtons minusButton, bool secondary) {
        map()->addButtonsToAxisMapping(input, device, plusButton, minusButton, secondary);
    }
    // Each device stands directly before its own key or button. Here the key drives the value up
    // and the button down; the next command swaps the roles.
    void addKeyAndButtonToAxisMapping(int32_t input, InputDeviceFlags keyDevice, InputDeviceKeys key,
                                      InputDeviceFlags buttonDevice, InputDeviceButtons button, bool secondary) {
        map()->addKeyAndButtonToAxisMapping(input, keyDevice, key, buttonDevice, button, secondary);
    }
    void addButtonAndKeyToAxisMapping(int32_t input, InputDeviceFlags buttonDevice, InputDeviceButtons button,
                                      InputDeviceFlags keyDevice, InputDeviceKeys key, bool secondary) {
        map()->addButtonAndKeyToAxisMapping(input, buttonDevice, button, keyDevice, key, secondary);
    }
    // Both keys belong to the same device, unlike in the two mixed commands above, which name a
    // device for each side.
    void addKeysToAxisMapping(int32_t input, InputDeviceFlags device, InputDeviceKeys plusKey,
                              InputDeviceKeys minusKey, bool secondary) {
        map()->addKeysToAxisMapping(input, device, plusKey, minusKey, secondary);
    }
    // An interval of 0 means push and hold, and 10000 means no repeat.
    void addButtonToTriggerMapping(int32_t input, InputDeviceFlags device, InputDeviceButtons button,
                                   float repeatInterval, bool secondary) {
        map()->addButtonToTriggerMapping(input, device, button, repeatInterval, secondary);
    }
    void addKeyToTriggerMapping(int32_t input, InputDeviceFlags device, InputDeviceKeys key, float repeatInterval,
                                bool secondary) {
        map()->addKeyToTriggerMapping(input, device, key, repeatInterval, secondary);
    }
    // One axis serves two trigger inputs. The two zeros fill parameters that the interface names
    // as unused.
    void addAxisToTriggerMapping(int32_t plusInput, int32_t minusInput, InputDeviceFlags device,
                                 InputDeviceAxes axis, bool secondary) {
        map()->addAxisToTriggerMappings(plusInput, minusInput, device, axis, secondary, 0, 0);
    }

private:
    // Looked up at every call: a command may run after a script changed the active map.
    static IControlMap* map() { return getActiveControlMap(); }
};

using Manager = ControlMapManagerCommands;
using Active = ActiveControlMapCommands;

// Has to stand before the command objects: within one source file, statics are initialised in
// order of declaration, and each constructor below takes this reference.
ConsoleObjectList& list = inputConsoleObjects();

ConsoleCategory s_inputDevices("InputDevices", c_fullAccess);
// The device commands have no active() check, because the functions behind them handle a missing
// device themselves by returning false.
ConsoleMethod<&inputDevicesSetInvertAxis> s_setInvertAxis(list, "setInvertAxis");
ConsoleMethod<&inputDevicesSetAxisScale> s_setAxisScale(list, "setAxisScale");

ConsoleCategory s_controlMap("ControlMap", c_fullAccess);
// The order of these declarations is the order of the commands in the list, so moving one changes
// the list.
ConsoleMethod<&Manager::create> s_create(list, "create", &Manager::active);
ConsoleMethod<&Manager::deleteControlMap> s_deleteControlMap(list, "deleteControlMap", &Manager::active);
// From here on the commands are gated by the active map and no longer just by the manager: with a
// manager but no active map, "create" is available and these are not.
ConsoleMethod<&Active::setButtonRiseTime> s_setButtonRiseTime(list, "setButtonRiseTime", &Active::active);
ConsoleMethod<&Active::setButtonFallTime> s_setButtonFallTime(list, "setButtonFallTime", &Active::active);
ConsoleMethod<&Active::addAxisToAxisMapping> s_addAxisToAxisMapping(list, "addAxisToAxisMapping", &Active::active,
                                                                    false);
ConsoleMethod<&Active::addButtonsToAxisMapping> s_addButtonsToAxisMapping(list, "addButtonsToAxisMapping",
                                                                          &Active::active, false);
ConsoleMethod<&Active::addKeyAndButtonToAxisMapping> s_addKeyAndButtonToAxisMapping(
    list, "addKeyAndButtonToAxisMapping", &Active::active, false);
ConsoleMethod<&Active::addButtonAndKeyToAxisMapping> s_addButtonAndKeyToAxisMapping(
    list, "addButtonAndKeyToAxisMapping", &Active::active, false);
ConsoleMethod<&Active::addKeysToAxisMapping> s_addKeysToAxisMapping(list, "addKeysToAxisMapping", &Active::active,
                                                                    false);
ConsoleMethod<&Active::addButtonToTriggerMapping> s_addButtonToTriggerMapping(list, "addButtonToTriggerMapping",
                                                                              &Active::active, false);
ConsoleMethod<&Active::addKeyToTriggerMapping> s_addKeyToTriggerMapping(list, "AddKeyToTriggerMapping",
                                                                        &Active::active, false);
ConsoleMethod<&Active::addAxisToTriggerMapping> s_addAxisToTriggerMapping(list, "addAxisToTriggerMapping",
                                                                          &Active::active, false);

}  // namespace
}  // namespace inputconsoleobjects

}  // namespace kesk::orn2::io
