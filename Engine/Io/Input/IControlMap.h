#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::io {

constexpr uint32_t IID_IControlMap = 0xA4EE47FC;
constexpr uint32_t IID_IControlMapManager = 0x355FC2FF;
constexpr uint32_t CID_ControlMap = 0xC4CD20FB;
constexpr uint32_t CID_ControlMapManager = 0xC90479FB;
constexpr const char* c_controlMapClassName = "kesk.orn2.io.ControlMap.Standard";
constexpr const char* c_controlMapManagerClassName = "kesk.orn2.io.ControlMapManager.Standard";

// Special repeat intervals of a trigger mapping, and the default rise and fall time of a map.
constexpr float c_CMPushAndHold = 0.0f;
constexpr float c_CMNonRepetive = 10000.0f;
constexpr float c_CMMinFallTime = 0.001f;

// Turns device state into the values of game inputs. Inputs, devices, axes, buttons and keys are the plain ints
// of the input identifiers; `secondary` picks the mapping's second source, which needs the mapping to exist.
class IControlMap : public IBase {
public:
    virtual void setName(const std::string& name) = 0;
    virtual const std::string& getName() const = 0;
    virtual int32_t getId() const = 0;
    virtual void setId(int32_t id) = 0;
    virtual bool hasAxisMapping(int32_t input) const = 0;
    virtual bool hasTriggerMapping(int32_t input) const = 0;

    virtual bool addAxisHalvesToAxisMappings(int32_t plusInput, int32_t minusInput, int32_t device, int32_t axis,
                                             bool invert, bool secondary) = 0;
    virtual bool addAxisToAxisMapping(int32_t input, int32_t device, int32_t axis, bool invert, bool secondary) = 0;
    virtual bool addButtonsToAxisMapping(int32_t input, int32_t device, int32_t plusButton, int32_t minusButton,
                                         bool secondary) = 0;
    virtual bool addKeysToAxisMapping(int32_t input, int32_t device, int32_t plusKey, int32_t minusKey,
                                      bool secondary) = 0;
    // Two primary hat sources: the sine of the angle for the first input, the cosine for the second.
    virtual bool addPOVToAxisMappings(int32_t horizontalInput, int32_t verticalInput, int32_t device, int32_t pov,
                                      int32_t unused1, int32_t unused2, bool invert) = 0;
    // The button drives the value up, the key down.
    virtual bool addButtonAndKeyToAxisMapping(int32_t input, int32_t buttonDevice, int32_t button,
                                              int32_t keyDevice, int32_t key, bool secondary) = 0;
    // The key drives the value up, the button down.
    virtual bool addKeyAndButtonToAxisMapping(int32_t input, int32_t keyDevice, int32_t key, int32_t buttonDevice,
                                              int32_t button, bool secondary) = 0;
    virtual bool addButtonToTriggerMapping(int32_t input, int32_t device, int32_t button, float repeatInterval,
                                           bool secondary) = 0;
    virtual bool addKeyToTriggerMapping(int32_t input, int32_t device, int32_t key, float repeatInterval,
                                        bool secondary) = 0;
    virtual bool addAxisToTriggerMappings(int32_t plusInput, int32_t minusInput, int32_t device, int32_t axis,
                                          bool secondary, int32_t unused1, int32_t unused2) = 0;
    // Drops the trigger mapping of the input, or else its axis mapping.
    virtual void removeMapping(int32_t input) = 0;
    virtual void clearMappings() = 0;
    virtual void setButtonRiseTime(float seconds) = 0;
    virtual void setButtonFallTime(float seconds) = 0;

    // 0 or false for an input without that mapping.
    virtual float getAxisValue(int32_t input) const = 0;
    virtual bool isAxisAnalog(int32_t input) const = 0;
    virtual bool getTriggerState(int32_t input) const = 0;
    // Kept for the layout of the interface; always true.
    virtual bool isValid() = 0;
    virtual void update(float dt) = 0;

protected:
    ~IControlMap() override = default;
};

// Owns the named maps and the one active map; a map lives while it is named or active.
class IControlMapManager : public IBase {
public:
    virtual void update(float dt) = 0;
    // The map of that exact name, made if new; it becomes the active map. Null when no map can be made.
    virtual IControlMap* createControlMap(const std::string& name) = 0;
    virtual IControlMap* getControlMapByName(const std::string& name) = 0;
    virtual IControlMap* getControlMapById(int32_t id) = 0;
    virtual void deleteControlMapByName(const std::string& name) = 0;
    virtual void deleteControlMapById(int32_t id) = 0;
    // Forgets the map's name and id; an active map stays alive and active until another one replaces it.
    virtual void deleteControlMap(IControlMap* map) = 0;
    virtual void setActiveControlMap(IControlMap* map) = 0;
    virtual IControlMap* getActiveControlMap() = 0;

protected:
    ~IControlMapManager() override = default;
};

// Filled by the class manager when the io singletons are created.
inline IControlMapManager* controlMapManager = nullptr;

}  // namespace kesk::orn2::io
