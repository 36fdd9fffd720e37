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
// The cover plug-in's cover meshes and the control-information plug-ins (with the AI's infantry, turret and
// aircraft control) come with their own work; until then a template holds only these five kinds.
class AITemplatePlugIn : public std::enable_shared_from_this<AITemplatePlugIn> {
public:
    virtual ~AITemplatePlugIn() = default;
    // The plug-in of one AI object; null when it cannot be made (reported as an allocation failure).
    virtual std::unique_ptr<AIObjectPlugIn> createObjectPlugIn(AIObject& object) = 0;
    virtual AIObjectPlugInType getType() const = 0;
    virtual uint32_t getSubType() const { return 0; }
};

// What an object physically is to the AI.
class AITemplatePhysical final : public AITemplatePlugIn {
public:
    std::unique_ptr<AIObjectPlugIn> createObjectPlugIn(AIObject& object) override;
    AIObjectPlugInType getType() const override { return AIObjectPlugInType::Physical; }

    // The radius of the objects of this kind: the radius of the first owner's geometry asked for it, kept from
    // then on (0 for an owner without geometry).
    float getRadius(orn2::world::IObject* owner);

    int32_t m_strType = CSTInfantry;

private:
    float m_radius = 0.0f;
    bool m_radiusTaken = false;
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
    static constexpr uint32_t c_defaultSelectKey = 14;

    std::unique_ptr<AIObjectPlugIn> createObjectPlugIn(AIObject& object) override;
    AIObjectPlugInType getType() const override { return AIObjectPlugInType::Unit; }

    int32_t m_equipmentType = c_defaultEquipmentType;
    std::array<int32_t, c_combatStrengthTypeCount> m_battleStrength{};
    std::array<int32_t, c_strategicStrengthCount> m_strategicStrength{};
    uint32_t m_selectKey = c_defaultSelectKey;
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
};

}  // namespace kesk::vd::ai
