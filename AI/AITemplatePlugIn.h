#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "AI/AIPlugInTypes.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::world {
class IObject;
}

namespace kesk::vd::ai {

class AIObject;
class AIObjectPlugIn;

// One aspect of a kind of world object as the AI sees it, shared by every AI object built from the templates that
// hold it: each such object gets a plug-in of its own made from it. Held by shared ownership: the templates and
// the objects built from them keep it while any of them lives, so an "AI.kill" that empties the templates leaves
// the objects of the running level whole. Always made with std::make_shared.
//
// The cover plug-in's cover meshes come with the cover search.
class AITemplatePlugIn : public std::enable_shared_from_this<AITemplatePlugIn> {
public:
    virtual ~AITemplatePlugIn() = default;
    // The plug-in of one AI object; null when it cannot be made (reported as an allocation failure).
    virtual std::unique_ptr<AIObjectPlugIn> createObjectPlugIn(AIObject& object) = 0;
    virtual AIObjectPlugInType getType() const = 0;
    virtual uint32_t getSubType() const { return 0; }
};

// A player-input id as a template binds it, shown by its name in console text ("PIThrottle"); a word that names
// no input binds -1.
struct PlayerInputBinding {
    static constexpr int32_t c_none = 55;  // "PINone"
    int32_t id = c_none;
    friend constexpr bool operator==(PlayerInputBinding, PlayerInputBinding) = default;
    // The bit of the id in the masks of the inputs a plan uses: 1 << (id mod 32).
    int32_t bit() const { return int32_t(1u << (static_cast<uint32_t>(id) % 32u)); }
};

// What an object physically is to the AI.
class AITemplatePhysical final : public AITemplatePlugIn {
public:
    std::unique_ptr<AIObjectPlugIn> createObjectPlugIn(AIObject& object) override;
    AIObjectPlugInType getType() const override { return AIObjectPlugInType::Physical; }

    // The radius of the objects of this kind: the radius of the first owner's geometry asked for it, kept from
    // then on (0 for an owner without geometry).
    float getRadius(orn2::world::IObject* owner);
    // The mass of the objects of this kind: that of the first owner's physics node asked for it, kept from then
    // on; 1e12 for a node that does not move, 0 for an owner without a node.
    float getMass(orn2::world::IObject* owner);

    int32_t getStrType() const { return m_strType; }
    // Stored as given, the fallback of an unknown name included.
    void setStrType(CombatStrengthType type) { m_strType = type; }

    int32_t m_strType = CSTInfantry;

private:
    float m_radius = 0.0f;
    bool m_radiusTaken = false;
    float m_mass = 0.0f;
    bool m_massTaken = false;
};

// How an object moves, and how loud it is and how well it hears while it does.
class AITemplateMobile final : public AITemplatePlugIn {
public:
    std::unique_ptr<AIObjectPlugIn> createObjectPlugIn(AIObject& object) override;
    AIObjectPlugInType getType() const override { return AIObjectPlugInType::Mobile; }

    void setSoundSphereRadius(float still, float fast) {
        m_soundSphereRadiusStill = still;
        m_soundSphereRadiusFast = fast;
    }
    void setHearingProbability(float still, float fast) {
        m_hearingProbabilityStill = still;
        m_hearingProbabilityFast = fast;
    }

    // The path-finding vehicle the object moves as; -1 for none.
    int32_t m_vehicleNumber = -1;
    // The top speed the AI drives at, and the speed from which the object sounds and hears at its loudest.
    float m_maxSpeed = 0.0f;
    float m_turnRadius = 0.0f;
    float m_coverSearchRadius = 0.0f;
    // The height above ground at which reduced-detail movement places the object.
    float m_lodHeight = 0.75f;
    float m_soundSphereRadiusStill = 10.0f;
    float m_soundSphereRadiusFast = 100.0f;
    float m_hearingProbabilityStill = 0.01f;
    float m_hearingProbabilityFast = 0.1f;
    float m_avoidCollisionLookAhead = 5.0f;
    bool m_isTurnable = false;
};

// What kind of unit an object is: its strengths, the vehicle type its bots behave by and how a bot takes it.
class AITemplateUnit final : public AITemplatePlugIn {
public:
    static constexpr int32_t c_defaultEquipmentType = 777;
    // "PIMenuSelect1".
    static constexpr int32_t c_defaultSelectKey = 14;

    std::unique_ptr<AIObjectPlugIn> createObjectPlugIn(AIObject& object) override;
    AIObjectPlugInType getType() const override { return AIObjectPlugInType::Unit; }

    // An index past the table changes nothing and is told as a warning.
    void setBattleStrength(int32_t index, int32_t value);
    // 0 for a type outside the table.
    int32_t getBattleStrength(int32_t type) const {
        return type >= 0 && uint32_t(type) < c_combatStrengthTypeCount ? m_battleStrength[size_t(type)] : 0;
    }
    void setStrategicStrength(int32_t index, int32_t value);
    void setUseNoPathfindingToGetToObject(bool on) { m_useNoPathfindingToGetToObject = on; }
    void setHasExposedSoldier(bool on) { m_hasExposedSoldier = on; }
    void setAlwaysTargetSoldier(bool on) { m_alwaysTargetSoldier = on; }

    int32_t m_equipmentType = c_defaultEquipmentType;
    std::array<int32_t, c_combatStrengthTypeCount> m_battleStrength{};
    std::array<int32_t, c_strategicStrengthCount> m_strategicStrength{};
    PlayerInputBinding m_selectKey{c_defaultSelectKey};
    bool m_useNoPathfindingToGetToObject = false;
    // The driver of such a vehicle can be seen apart from the vehicle.
    bool m_hasExposedSoldier = false;
    bool m_alwaysTargetSoldier = false;
};

// That an object is armed.
class AITemplateArmament final : public AITemplatePlugIn {
public:
    std::unique_ptr<AIObjectPlugIn> createObjectPlugIn(AIObject& object) override;
    AIObjectPlugInType getType() const override { return AIObjectPlugInType::Armament; }

    void setIsAntiAircraft(bool on) { m_isAntiAircraft = on; }

    bool m_isAntiAircraft = false;
};

// What shelter objects of a kind give: their cover value, how much a line of sight sees through them, and the
// entrances of their doorways, one point and one vector in the object's frame per portal of the object's portal
// mesh, in the portals' order. The cover meshes ("AIMeshes/" + prefix + "_a1.aim", `readAIMeshFile`) come with the
// cover search.
class AITemplateCover final : public AITemplatePlugIn {
public:
    std::unique_ptr<AIObjectPlugIn> createObjectPlugIn(AIObject& object) override;
    AIObjectPlugInType getType() const override { return AIObjectPlugInType::Cover; }

    float m_coverValue = 1.0f;
    float m_transparency = 0.0f;
    std::vector<orn2::Vec3> m_coverPoints;
    std::vector<orn2::Vec3> m_coverPointVectors;
    // Per cover point, the widths used when the danger lies on the positive side of its vector and otherwise.
    std::vector<float> m_coverPointValuesA;
    std::vector<float> m_coverPointValuesB;
};

// On which player inputs a bot drives, aims and looks with one kind of vehicle or weapon position, and how
// strongly and how early it reacts on each axis. Its object plug-in (`AIObjectControlInfo`) checks aiming
// directions against the rotation limits.
class AITemplateControlInfo : public AITemplatePlugIn {
public:
    static constexpr float c_pi = 3.1415927f;

    std::unique_ptr<AIObjectPlugIn> createObjectPlugIn(AIObject& object) override;
    AIObjectPlugInType getType() const override { return AIObjectPlugInType::ControlInfo; }

    // The inputs the controls write, as bit masks (PlayerInputBinding::bit), computed afresh on each call.
    virtual int32_t getDriveControls() const { return m_driveThrottleControl.bit() | m_driveTurnControl.bit(); }
    virtual int32_t getAimControls() const { return m_aimVerticalControl.bit() | m_aimHorizontalControl.bit(); }
    virtual int32_t getLookControls() const { return m_lookVerticalControl.bit() | m_lookHorizontalControl.bit(); }

    // Each component turned to radians and limited to -pi..pi; the other limit is left as it is.
    void setCameraRelativeMinRotationDeg(const orn2::Vec3& degrees);
    void setCameraRelativeMaxRotationDeg(const orn2::Vec3& degrees);

    float m_throttleSensitivity = 0.0f;
    float m_pitchSensitivity = 0.0f;
    float m_rollSensitivity = 0.0f;
    float m_yawSensitivity = 0.0f;
    // Seconds ahead that the control law predicts each axis's error.
    float m_throttleLookAhead = 0.0f;
    float m_pitchLookAhead = 0.0f;
    float m_rollLookAhead = 0.0f;
    float m_yawLookAhead = 0.0f;
    // Degrees: the dead band and the steps of the control law's gain are multiples of them.
    float m_throttleScale = 0.0f;
    float m_pitchScale = 0.0f;
    float m_rollScale = 0.0f;
    float m_yawScale = 0.0f;
    float m_lookVerticalSensitivity = 0.0f;
    float m_lookHorizontalSensitivity = 0.0f;
    float m_lookVerticalLookAhead = 0.0f;
    float m_lookHorizontalLookAhead = 0.0f;
    float m_lookVerticalScale = 0.0f;
    float m_lookHorizontalScale = 0.0f;
    float m_maxSpeedBumpinessFallOff = 0.002f;
    PlayerInputBinding m_driveThrottleControl;
    PlayerInputBinding m_driveTurnControl;
    PlayerInputBinding m_aimVerticalControl;
    PlayerInputBinding m_aimHorizontalControl;
    PlayerInputBinding m_lookVerticalControl;
    PlayerInputBinding m_lookHorizontalControl;
    // Radians, relative to the vehicle's camera: yaw, pitch and a third kept with them. -pi..pi leaves an angle
    // free.
    orn2::Vec3 m_cameraRelativeMinRotation{-c_pi, -c_pi, -c_pi};
    orn2::Vec3 m_cameraRelativeMaxRotation{c_pi, c_pi, c_pi};
};

// The control information of an aircraft: how far it climbs and banks, and its roll, pitch and further aiming
// inputs.
class AITemplateControlInfo3d final : public AITemplateControlInfo {
public:
    uint32_t getSubType() const override { return 1; }

    int32_t getDriveControls() const override {
        return AITemplateControlInfo::getDriveControls() | m_driveRollControl.bit() | m_drivePitchControl.bit();
    }
    int32_t getAimControls() const override {
        return AITemplateControlInfo::getAimControls() | m_aimThrottleControl.bit() | m_aimRollControl.bit();
    }

    // Radians.
    float m_maxClimbAngle = 0.0f;
    // The bound of the roll term the aircraft control commands.
    float m_maxRollAngle = 0.0f;
    PlayerInputBinding m_driveRollControl;
    PlayerInputBinding m_drivePitchControl;
    PlayerInputBinding m_aimThrottleControl;
    PlayerInputBinding m_aimRollControl;
};

}  // namespace kesk::vd::ai
