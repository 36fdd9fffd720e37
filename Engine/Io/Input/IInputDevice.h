#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::io {

// Control maps ask a device for this interface before reading an axis as a trigger; a device answers itself.
constexpr uint32_t IID_IInputDevice = 0x5C6228FE;
constexpr uint32_t IID_IInputDeviceManager = 0x547701FE;
constexpr uint32_t CID_NullInputDeviceManager = 0xB89556FC;
constexpr const char* c_nullInputDeviceManagerClassName = "kesk.orn2.io.InputDeviceManager.Null";

// One input device as a control map reads it. The server implements none.
class IInputDevice : public IBase {
public:
    // An InputDeviceTypes value.
    virtual int32_t getDeviceType() = 0;
    virtual bool isKeyDown(uint8_t key) = 0;
    // Went down since the previous poll.
    virtual bool wasKeyPressed(uint8_t key) = 0;
    // `button` is one InputDeviceButtons bit.
    virtual bool isButtonDown(int32_t button) = 0;
    virtual bool wasButtonPressed(int32_t button) = 0;
    // Control maps always read mode 1.
    virtual float getAxis(int32_t axis, int32_t mode) = 0;
    // Hundredths of a degree, -1 when the hat is centred.
    virtual int32_t getPOV(int32_t pov) = 0;
    virtual void setInvertAxis(int32_t axis, bool invert) = 0;
    virtual void setAxisScale(int32_t axis, float scale) = 0;
};

class IInputDeviceManager : public IBase {
public:
    virtual bool initDevices() = 0;
    // The device an InputDeviceFlags value selects, without a reference added; null when there is none.
    virtual IInputDevice* getDevice(int32_t device) = 0;
    virtual int32_t getDeviceCount() = 0;
    virtual bool acquireDevices() = 0;
    virtual bool pollDevices() = 0;
    virtual void releaseDevices() = 0;
    virtual int32_t getLastError() = 0;
};

// Filled by the class manager when the io singletons are created. The server replaces the class of this
// singleton by one nobody registers, so it stays null there and every user must treat null as "no devices".
inline IInputDeviceManager* inputDeviceManager = nullptr;

// The manager of a machine without input devices: every answer is fixed.
class NullInputDeviceManager : public IInputDeviceManager {
    VD_IMPLEMENT_REFCOUNT

public:
    IBase* queryInterface(uint32_t interfaceId) override {
        if (interfaceId == IID_IBase || interfaceId == IID_IInputDeviceManager)
            return interfaceOf<IInputDeviceManager>(this);
        return nullptr;
    }
    bool initDevices() override { return true; }
    IInputDevice* getDevice(int32_t) override { return nullptr; }
    int32_t getDeviceCount() override { return 0; }
    bool acquireDevices() override { return true; }
    bool pollDevices() override { return true; }
    void releaseDevices() override {}
    int32_t getLastError() override { return 0; }

protected:
    ~NullInputDeviceManager() override = default;
};

}  // namespace kesk::orn2::io
