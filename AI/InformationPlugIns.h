#pragma once
#include <cstdint>
#include <vector>

#include "AI/AIPlugInTypes.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class AIObjectArmament;
class AIObjectControlInfo;
class AIObjectCover;
class AIObjectMobile;
class AIObjectPhysical;
class AIObjectUnit;
class Information;
class Weapon;

// One aspect of what a side knows of an object: the mirror, in an `Information`, of the AI object's plug-in of
// the same kind, which it reads. Every record is live knowledge, so each answers what the object is now.
class InformationPlugIn {
public:
    explicit InformationPlugIn(Information& information) : m_information(information) {}
    virtual ~InformationPlugIn() = default;
    InformationPlugIn(const InformationPlugIn&) = delete;
    InformationPlugIn& operator=(const InformationPlugIn&) = delete;

    virtual InformationPlugInType getType() const = 0;
    Information& getInformation() const { return m_information; }

private:
    Information& m_information;
};

class IPIPhysical final : public InformationPlugIn {
public:
    IPIPhysical(Information& information, AIObjectPhysical& source)
        : InformationPlugIn(information), m_source(source) {}
    InformationPlugInType getType() const override { return InformationPlugInType::Physical; }
    AIObjectPhysical& getSource() const { return m_source; }

    // The bounding sphere in object coordinates.
    orn2::Vec3 getCenter() const;
    float getBoundingRadius() const;
    float getMass() const;
    // The radius the physical template keeps for the kind.
    float getRadius() const;
    // Min x, y, z, then max x, y, z.
    const float* getBoundingBox() const;
    // A share of the maximum: 0 or below once destroyed.
    float getHealth() const;
    float getMaxHealth() const;
    int32_t getStrengthType() const;
    // The class the strategic AI counts the object by: its combat-strength type.
    int32_t getPhysicalClass() const { return getStrengthType(); }
    // The object rests on dry ground: the bottom of its box within `c_landContact` above the terrain (or below
    // it), where the terrain is not under water. `out` is the terrain point under its origin.
    bool isTouchingLand(orn2::Vec3& out) const;
    // Standing on something: while its physics is awake, what its collision response says (filling `out` with
    // the contact point); while at rest, true for an object that does not move by itself and for one whose own
    // path map refuses the ground under it (a boat run aground).
    bool hasGroundContact(orn2::Vec3& out) const;

    static constexpr float c_landContact = 0.5f;

private:
    AIObjectPhysical& m_source;
};

class IPIMobile final : public InformationPlugIn {
public:
    IPIMobile(Information& information, AIObjectMobile& source) : InformationPlugIn(information), m_source(source) {}
    InformationPlugInType getType() const override { return InformationPlugInType::Mobile; }
    AIObjectMobile& getSource() const { return m_source; }

    const orn2::Vec3& getVelocity() const;
    const orn2::Vec3& getAngularVelocity() const;
    float getSpeed() const;
    // Where the object is believed to be now.
    void getCurrentPosition(orn2::Vec3& out) const;
    // The last place it stood on a passable cell of its path map; false while none is known.
    bool getLastPassablePosition(orn2::Vec3* out) const;
    // For that side: the handle of the object whose portal sector the object is in; `c_noHandle` outside every
    // sector (or where nothing follows it through portals).
    uint32_t getShelterHandle(int32_t side) const;
    // The same handle, by the name the take-cover code asks it.
    uint32_t getInteriorHandle(int32_t side) const { return getShelterHandle(side); }

private:
    AIObjectMobile& m_source;
};

class IPIUnit final : public InformationPlugIn {
public:
    IPIUnit(Information& information, AIObjectUnit& source) : InformationPlugIn(information), m_source(source) {}
    InformationPlugInType getType() const override { return InformationPlugInType::Unit; }
    AIObjectUnit& getSource() const { return m_source; }

    // For that side: the handle of the vehicle this soldier sits in, and of this vehicle's driver;
    // `c_noHandle` when there is none.
    uint32_t getVehicleHandle(int32_t side) const;
    uint32_t getDriverHandle(int32_t side) const;
    // The template's battle strength of the combat-strength type, and its strategic strength of the category
    // (0 attack, 1 defence); 0 outside the tables.
    float getCombatStrength(int32_t type) const;
    float getStrategicStrength(int32_t category) const;

private:
    AIObjectUnit& m_source;
};

class IPIArmament final : public InformationPlugIn {
public:
    IPIArmament(Information& information, AIObjectArmament& source)
        : InformationPlugIn(information), m_source(source) {}
    InformationPlugInType getType() const override { return InformationPlugInType::Armament; }
    AIObjectArmament& getSource() const { return m_source; }

    // -1 for none.
    int32_t getCurrentWeaponIndex() const;
    // Null for an index outside the list.
    Weapon* getWeapon(int32_t index) const;
    const std::vector<Weapon*>& getWeapons() const;
    bool isAntiAircraft() const;
    // The armed object's weapons regain ammunition for the step, when the object is of the side.
    void addAmmoTime(float step, uint32_t side);

private:
    AIObjectArmament& m_source;
};

// The mirror of the aiming limits; the controls reach the template and the limits through its source.
class IPIControlInfo final : public InformationPlugIn {
public:
    IPIControlInfo(Information& information, AIObjectControlInfo& source)
        : InformationPlugIn(information), m_source(source) {}
    InformationPlugInType getType() const override { return InformationPlugInType::ControlInfo; }
    AIObjectControlInfo& getSource() const { return m_source; }

private:
    AIObjectControlInfo& m_source;
};

// The mirror of a cover object: its worth, portals and cover points are read through its source.
class IPICover final : public InformationPlugIn {
public:
    IPICover(Information& information, AIObjectCover& source) : InformationPlugIn(information), m_source(source) {}
    InformationPlugInType getType() const override { return InformationPlugInType::Cover; }
    AIObjectCover& getSource() const { return m_source; }

private:
    AIObjectCover& m_source;
};

}  // namespace kesk::vd::ai
