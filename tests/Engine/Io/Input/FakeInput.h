#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/ModuleBase.h"
#include "Engine/Io/Input/IInputDevice.h"
#include "Engine/Io/Input/InputRecords.h"

namespace inputtest {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

// A device whose state the test sets directly. "Pressed" holds for one poll: `endFrame` forgets it.
class FakeInputDevice : public IInputDevice {
public:
    explicit FakeInputDevice(int32_t deviceType) : type(deviceType) {}

    // The count is constant and release deletes nothing, so a fake can live on the stack. It must
    // outlive each pointer handed out.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    // With `answersDeviceInterface` off, the device still answers as IBase but refuses
    // IInputDevice, which lets a test play an object of the wrong kind.
    IBase* queryInterface(uint32_t id) override {
        if (id == IID_IBase || (id == IID_IInputDevice && answersDeviceInterface)) return this;
        return nullptr;
    }
    int32_t getDeviceType() override { return type; }
    bool isKeyDown(uint8_t key) override { return keysDown.count(key) != 0; }
    bool wasKeyPressed(uint8_t key) override { return keysPressed.count(key) != 0; }
    // Buttons are bit masks, so a mask of several buttons is true when at least one is down: with
    // buttonsDown 5, asking for 6 gives 4, which is true.
    bool isButtonDown(int32_t button) override { return (buttonsDown & button) != 0; }
    bool wasButtonPressed(int32_t button) override { return (buttonsPressed & button) != 0; }
    float getAxis(int32_t axis, int32_t mode) override {
        // The mode is logged before the lookup, so a query for an axis without a value is recorded
        // too.
        axisModes.push_back(mode);
        auto it = axes.find(axis);
        return it == axes.end() ? 0.0f : it->second;
    }
    int32_t getPOV(int32_t pov) override {
        auto it = povs.find(pov);
        // An unset POV reads as -1, because 0 could be a real position.
        return it == povs.end() ? -1 : it->second;
    }
    // Inversion and scale are recorded but not applied: `getAxis` returns the raw value from
    // `axes`.
    void setInvertAxis(int32_t axis, bool invert) override { inverted[axis] = invert; }
    void setAxisScale(int32_t axis, float scale) override { scales[axis] = scale; }

    // A key or button goes down and counts as pressed in this frame.
    void pressKey(uint8_t key) {
        keysDown.insert(key);
        keysPressed.insert(key);
    }
    void releaseKey(uint8_t key) { keysDown.erase(key); }
    void pressButton(int32_t button) {
        buttonsDown |= button;
        buttonsPressed |= button;
    }
    void releaseButton(int32_t button) { buttonsDown &= ~button; }
    // Held keys and buttons stay down. `pollDevices` of the fake manager does not call this, so
    // the test has to end the frame itself.
    void endFrame() {
        keysPressed.clear();
        buttonsPressed = 0;
    }

    int32_t type;
    bool answersDeviceInterface = true;
    std::set<uint8_t> keysDown, keysPressed;
    int32_t buttonsDown = 0, buttonsPressed = 0;
    std::map<int32_t, float> axes;
    std::map<int32_t, int32_t> povs;
    std::map<int32_t, bool> inverted;
    std::map<int32_t, float> scales;
    std::vector<int32_t> axisModes;
};

// Hands out the devices by their exact selector.
class FakeInputDeviceManager : public IInputDeviceManager {
public:
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t id) override {
        return (id == IID_IBase || id == IID_IInputDeviceManager) ? this : nullptr;
    }
    bool initDevices() override { return true; }
    IInputDevice* getDevice(int32_t device) override {
        // The selector is looked up whole, not bit by bit: 3 does not find devices stored under 1
        // and 2.
        auto it = devices.find(device);
        return it == devices.end() ? nullptr : it->second;
    }
    int32_t getDeviceCount() override { return static_cast<int32_t>(devices.size()); }
    bool acquireDevices() override { return true; }
    bool pollDevices() override { return true; }
    void releaseDevices() override {}
    int32_t getLastError() override { return 0; }

    // Not owned; the test keeps the devices alive.
    std::map<int32_t, IInputDevice*> devices;
};

// Reports the input classes and singletons, as the io module does.
class InputTestModule : public ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override {
        classes.push_back(controlMapClassInfo());
        classes.push_back(nullInputDeviceManagerClassInfo());
        classes.push_back(controlMapManagerClassInfo());
    }
    void getSingletons(std::vector<SingletonInfo>& singletons) override {
        singletons.push_back(inputDeviceManagerSingletonInfo());
        singletons.push_back(controlMapManagerSingletonInfo());
    }

protected:
    // Protected, so a module cannot sit on the stack or be deleted from outside; it has to end
    // through `release`.
    ~InputTestModule() override = default;
};

// A class manager of its own that knows the input classes, swapped in for the process's one.
class ScopedInputClasses {
public:
    // Without the module the manager starts with no input classes, for tests of what happens when
    // they are unknown.
    explicit ScopedInputClasses(bool withModule = true) : m_saved(classManager) {
        m_manager = new ClassManager();
        if (withModule) {
            InputTestModule* module = new InputTestModule();
            m_manager->registerModule(module);
            module->release();
        }
        classManager = m_manager;
    }
    ~ScopedInputClasses() {
        // The global is put back before the release, so it does not point at a manager that may be
        // gone. Nested scopes must end in reverse order.
        classManager = m_saved;
        m_manager->release();
    }
    ClassManager* manager() { return m_manager; }

private:
    IClassManager* m_saved;
    ClassManager* m_manager;
};

}  // namespace inputtest
