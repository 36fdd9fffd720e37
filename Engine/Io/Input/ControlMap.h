/*
 * Ties game input numbers to device sources and keeps the resulting records in two tables, one for
 * axis values and one for on/off triggers. The add methods fill the primary or secondary source of
 * a record, update takes the elapsed time, and the const getters then answer per input without a
 * time step. The tables are separate, so one input number may stand in both. A primary source has
 * to be added before a secondary one for the same input.
 */
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "Engine/Io/Input/IControlMap.h"

namespace kesk::orn2::io {

class IInputDevice;

// One source of an axis mapping. A device of 0 marks an empty source, which is never read.
struct AxisSource {
    // The field comments below refer to these numbers. The enum is unscoped, so a value goes into
    // the int32_t field without a cast.
    enum Kind : int32_t { None = 0, Axis = 1, Buttons = 2, Keys = 3, POV = 4, ButtonAndKey = 5 };
    enum Part : int32_t { Whole = 0, Positive = 1, Negative = 2 };

    int32_t device = 0;
    int32_t kind = None;
    int32_t part = Whole;
    int32_t axis = 0;
    // Buttons are single bits, not indexes: button 5 is 32, and button 31 is negative as an
    // int32_t, so a test for "greater than zero" would miss it.
    int32_t plusButton = 0;
    int32_t minusButton = 0;
    int32_t plusKey = 0;
    int32_t minusKey = 0;
    int32_t pov = 0;
    // One hat serves two inputs, and this tells the two sources apart. At 9000 hundredths of a
    // degree the sine is 1 and the cosine 0.
    bool horizontal = false;
    // Kind 5: A drives the value up, B down.
    int32_t deviceA = 0;
    int32_t deviceB = 0;
    // Either side may be the button or the key, so both sides have a field for each.
    int32_t buttonA = 0;
    int32_t keyA = 0;
    int32_t keyB = 0;
    int32_t buttonB = 0;
    // The ramp state of kinds 2 to 5, the last reading of kind 1.
    float value = 0.0f;
    bool invert = false;
};

// Each source keeps its own value beside the combined one here, so the two sources can ramp
// independently.
struct AxisMapping {
    AxisSource primary;
    AxisSource secondary;
    bool analog = false;
    float value = 0.0f;
};

struct TriggerSource {
    enum Kind : int32_t { None = 0, AxisHalf = 1, Button = 2, Key = 3 };

    int32_t device = 0;
    int32_t kind = None;
    int32_t button = 0;
    int32_t key = 0;
    int32_t part = 0;
    int32_t axis = 0;
    // Two values are special: c_CMPushAndHold (0) and c_CMNonRepetive (10000).
    float repeatInterval = 0.0f;
    double countdown = 0.0;
};

struct TriggerMapping {
    TriggerSource primary;
    TriggerSource secondary;
    bool state = false;
};

// Lives by reference count: the destructor is protected and copying is deleted, so owners call
// release instead of delete.
class ControlMap : public IControlMap {
    VD_IMPLEMENT_REFCOUNT

public:
    ControlMap() = default;
    ControlMap(const ControlMap&) = delete;
    ControlMap& operator=(const ControlMap&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;

    // Must not change while a manager has the map registered, because deletion finds the name
    // chain through getName().
    void setName(const std::string& name) override { m_name = name; }
    const std::string& getName() const override { return m_name; }
    int32_t getId() const override { return m_id; }
    // The manager files the map under this id and looks it up again by getId(), so it must stay
    // fixed after registration.
    void setId(int32_t id) override { m_id = id; }
    bool hasAxisMapping(int32_t input) const override { return m_axisMappings.count(input) != 0; }
    bool hasTriggerMapping(int32_t input) const override { return m_triggerMappings.count(input) != 0; }

    bool addAxisHalvesToAxisMappings(int32_t plusInput, int32_t minusInput, int32_t device, int32_t axis,
                                     bool invert, bool secondary) override;
    bool addAxisToAxisMapping(int32_t input, int32_t device, int32_t axis, bool invert, bool secondary) override;
    bool addButtonsToAxisMapping(int32_t input, int32_t device, int32_t plusButton, int32_t minusButton,
                                 bool secondary) override;
    bool addKeysToAxisMapping(int32_t input, int32_t device, int32_t plusKey, int32_t minusKey,
                              bool secondary) override;
    bool addPOVToAxisMappings(int32_t horizontalInput, int32_t verticalInput, int32_t device, int32_t pov,
                              int32_t unused1, int32_t unused2, bool invert) override;
    bool addButtonAndKeyToAxisMapping(int32_t input, int32_t buttonDevice, int32_t button, int32_t keyDevice,
                                      int32_t key, bool secondary) override;
    bool addKeyAndButtonToAxisMapping(int32_t input, int32_t keyDevice, int32_t key, int32_t buttonDevice,
                                      int32_t button, bool secondary) override;
    bool addButtonToTriggerMapping(int32_t input, int32_t device, int32_t button, float repeatInterval,
                                   bool secondary) override;
    bool addKeyToTriggerMapping(int32_t input, int32_t device, int32_t key, float repeatInterval,
                                bool secondary) override;
    bool addAxisToTriggerMappings(int32_t plusInput, int32_t minusInput, int32_t device, int32_t axis,
                                  bool secondary, int32_t unused1, int32_t unused2) override;
    void removeMapping(int32_t input) override;
    void clearMappings() override;
    void setButtonRiseTime(float seconds) override { m_buttonRiseTime = seconds; }
    void setButtonFallTime(float seconds) override { m_buttonFallTime = seconds; }

    float getAxisValue(int32_t input) const override;
    bool isAxisAnalog(int32_t input) const override;
    bool getTriggerState(int32_t input) const override;
    bool isValid() override { return true; }
    void update(float dt) override;

    float getButtonRiseTime() const { return m_buttonRiseTime; }
    float getButtonFallTime() const { return m_buttonFallTime; }
    // The records as the adds left them, for inspection; null for an input without that mapping.
    const AxisMapping* findAxisMapping(int32_t input) const;
    const TriggerMapping* findTriggerMapping(int32_t input) const;

protected:
    ~ControlMap() override = default;

private:
    // The source an add writes, creating the mapping for a primary source; null when a secondary source has no
    // mapping to go into.
    AxisSource* axisSourceFor(int32_t input, bool secondary);
    TriggerSource* triggerSourceFor(int32_t input, bool secondary);

    float evaluate(AxisSource& source, float dt);
    bool evaluateTrigger(TriggerSource& source, float dt);
    // Returns the new value and stores nothing, so the caller has to write it back into the
    // source.
    float ramp(float value, bool plus, bool minus, float dt) const;

    std::string m_name;
    int32_t m_id = 0;
    // Nodes of a std::map stay in place on insertion, so a pointer to a record holds until that
    // entry is erased.
    std::map<int32_t, AxisMapping> m_axisMappings;
    std::map<int32_t, TriggerMapping> m_triggerMappings;
    float m_buttonRiseTime = c_CMMinFallTime;
    float m_buttonFallTime = c_CMMinFallTime;
};

}  // namespace kesk::orn2::io
