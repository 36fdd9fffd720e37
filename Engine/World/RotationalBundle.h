#pragma once
#include <cstdint>

#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/Bundle.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/IRotationalBundleSettings.h"
#include "Engine/World/ObjTemplBaseModule.h"

namespace kesk::orn2::world {

constexpr uint32_t CID_RotationalBundleNetworkable = 39001;

// The message the player code sends to a part that its player stops controlling.
constexpr uint32_t c_releaseControlMessage = 3;

// Input beyond one unit a tick that a part with remembered input keeps for later ticks, at most.
constexpr float c_maxExcessInput = 40.0f;
// The share of its input that a critically damaged part still takes.
constexpr float c_criticalDamageInputScale = 0.2f;

// The template of a part that turns about a pivot on its parent, driven by player input: per-axis limits, speed,
// acceleration, constant spin and the input ids that drive yaw, pitch and roll. Angles are in degrees.
class RotationalBundleTemplate : public BundleTemplate, public IRotationalBundleSettings {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_RotationalBundleTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;
    bool saveAsScript(io::IStream* out) override;

    bool getAutomaticReset() const override { return m_automaticReset; }
    int32_t getInputToYaw() const override { return m_inputToYaw; }
    int32_t getInputToPitch() const override { return m_inputToPitch; }
    int32_t getInputToRoll() const override { return m_inputToRoll; }
    const Vec3& getMaxRotation() const override { return m_maxRotation; }
    const Vec3& getMinRotation() const override { return m_minRotation; }
    const Vec3& getMaxSpeed() const override { return m_maxSpeed; }
    const Vec3& getAcceleration() const override { return m_acceleration; }

    // An id outside the player inputs counts as none: it would index past the input record.
    void setInputToYaw(int32_t id) { m_inputToYaw = inputOrNone(id); }
    void setInputToPitch(int32_t id) { m_inputToPitch = inputOrNone(id); }
    void setInputToRoll(int32_t id) { m_inputToRoll = inputOrNone(id); }
    int32_t getInputTo(int32_t axis) const;
    bool getRememberExcessInput() const { return m_rememberExcessInput; }
    void setRememberExcessInput(bool on) { m_rememberExcessInput = on; }
    float getLesserYawAtSpeed() const { return m_lesserYawAtSpeed; }
    // Only a positive speed is taken, and it turns the scaling on for good.
    void setLesserYawAtSpeed(float speed);
    bool hasLesserYawAtSpeed() const { return m_hasLesserYawAtSpeed; }

    Vec3 m_minRotation;
    // Also the full-input angle in automatic-reset mode.
    Vec3 m_maxRotation;
    Vec3 m_pivotPosition;
    Vec3 m_maxSpeed{1.0f, 1.0f, 1.0f};
    // Its sign turns the input's direction.
    Vec3 m_acceleration{0.1f, 0.1f, 0.1f};
    Vec3 m_continousRotationSpeed;
    // Position mode: the input sets a target angle and the part returns toward 0 when it is released.
    bool m_automaticReset = false;
    // Stored and saved for the vehicle parts; turning does not read them.
    bool m_automaticYawStabilization = false;
    bool m_automaticPitchStabilization = false;

protected:
    RotationalBundleTemplate() = default;
    ~RotationalBundleTemplate() override = default;

private:
    static int32_t inputOrNone(int32_t id);

    int32_t m_inputToYaw = io::c_PINone;
    int32_t m_inputToPitch = io::c_PINone;
    int32_t m_inputToRoll = io::c_PINone;
    bool m_rememberExcessInput = false;
    float m_lesserYawAtSpeed = 0.0f;
    bool m_hasLesserYawAtSpeed = false;
};

// A part that turns with its controlling player's input: a turret, a gun mount, a rudder, a propeller. Its
// transform on its parent is the pivot offset, then the rotation, then its own entry's matrix. It turns only while
// it has a parent. The replication sets the angles, speeds and remembered input and then calls applyRotation.
class RotationalBundle : public Bundle {
public:
    explicit RotationalBundle(RotationalBundleTemplate* objectTemplate);

    void update(float dt, uint32_t updateFlags) override;
    // One axis (0 yaw, 1 pitch, 2 roll) of the turning step; the derived parts call it from their own updates.
    void updateAxis(RotationalBundleTemplate* t, int32_t axis, float dt);
    // Clamps the angles in automatic-reset mode and places the part from them.
    void applyRotation();
    void handleInput(const vd::PlayerInput& input) override;
    void handleMessage(uint32_t message, uint32_t argument) override;
    bool createNetworkable() override;
    void updateSound() override;

    RotationalBundleTemplate* getRotationalTemplate() const;
    // The turning sound's level: the fastest axis's spin plus speed, 0 while the last step ended at a limit.
    float soundLevel() const;

    // Yaw, pitch, roll in degrees relative to the mounting.
    Vec3 m_rotation;
    // Per axis, in speed mode only.
    Vec3 m_rotationSpeed;
    Vec3 m_input;
    // Input not yet spent, with rememberExcessInput only.
    Vec3 m_excessInput;
    // The forward row of the absolute transform after the last update.
    Vec3 m_forward{0.0f, 0.0f, 1.0f};
    bool m_firstUpdate = true;
    bool m_atLimit = false;

protected:
    ~RotationalBundle() override = default;

    // Pivot offset x rotation x the entry's own matrix.
    void placeFromAngles();
    // Scales the yaw down while the whole vehicle moves faster than the template's speed.
    void lessenYawAtSpeed(RotationalBundleTemplate* t);
};

static_assert(sizeof(RotationalBundle) <= c_objectPoolElementSize, "RotationalBundle does not fit objectPool");

}  // namespace kesk::orn2::world
