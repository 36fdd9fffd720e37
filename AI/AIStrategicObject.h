#pragma once
// What each side knows and plans about one strategic object of the map: its status as the side sees it and the
// status the level gave it, its temperature (how much the object matters to the side), the force estimates seen
// in it, the units the side keeps there and may send on, and which vehicle groups and types may go there. Sides
// are 1 and 2; every per-side value is kept at side - 1, and a side outside 1..2 reads the type's default and
// changes nothing.
//
// Seam: the recruiting and ordering of its units (`orderPresentUnit`) come with the areas' orders.
#include <cstdint>
#include <memory>
#include <set>

#include "AI/StrategicObjectTypes.h"
#include "AI/StrategicStrength.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class AIStrategicArea;
class ISAI;
class Strategy;

// The rectangle from the corner to its mirror through the centre (2 × centre − corner), every edge inside.
bool cornerRectangleHolds(const orn2::Vec2& corner, const orn2::Vec2& centre, const orn2::Vec2& point);

class AIStrategicObject {
public:
    using StrategicObjectType = ai::StrategicObjectType;
    using UnitSet = std::set<uint32_t>;

    static constexpr int32_t c_kindArea = 0;
    static constexpr int32_t c_kindObject = 3;
    // The type bit a non-area object reports as its mask.
    static constexpr uint32_t c_objectTypeMask = 1u << SOTUnknown;
    // The two strategic categories of `getStrategicStrength`.
    static constexpr int32_t c_attackCategory = 0;
    static constexpr int32_t c_defenceCategory = 1;

    explicit AIStrategicObject(float basicTemperature);
    virtual ~AIStrategicObject();
    AIStrategicObject(const AIStrategicObject&) = delete;
    AIStrategicObject& operator=(const AIStrategicObject&) = delete;

    static bool isSide(int32_t side) { return side == 1 || side == 2; }

    virtual int32_t getStrategicObjectKind() const { return c_kindObject; }
    virtual const orn2::Vec2& getPosition(int32_t side) const;
    virtual void setPositionForSide(int32_t side, const orn2::Vec2& position);
    virtual const orn2::Vec2& getOrderPosition(int32_t searchMap, int32_t side) const = 0;
    // The side's temperature scaled by the strategy's modifiers for the object, plus what objectives add.
    virtual float modifyTemperature(const Strategy& strategy, int32_t side) = 0;
    // One assessment for the side: who stands in the object, who holds it, how hot it is and what strength the
    // side needs there; ownershipChanged when the side came to own it or lost it.
    virtual void update(int32_t side, const ISAI& sai, bool& ownershipChanged) = 0;
    virtual float getDefenceValue(int32_t side) const = 0;
    // Less the attack cost.
    virtual float getAttackValue(int32_t side) const = 0;
    virtual float getAttackCost(int32_t side) const = 0;
    virtual bool isNeighbour(const AIStrategicArea* area) const = 0;
    virtual bool hasNeighbourWithStatus(StatusMap::Status status, int32_t side) const = 0;
    virtual bool isNeighbourOf(const AIStrategicArea* area) const = 0;
    virtual bool hasNeighbourOfWithStatus(StatusMap::Status status, int32_t side) const = 0;
    virtual uint32_t getObjectTypeFlags() const { return c_objectTypeMask; }
    virtual bool hasObjectTypeFlag(int32_t) const { return false; }
    virtual bool hasAllObjectTypeFlags(uint32_t) const { return false; }
    virtual int32_t getSideLimit(int32_t side) const = 0;
    virtual float getInfluenceAt(const orn2::Vec3&, int32_t) const { return 0.0f; }
    virtual float getInfluenceAtPoint(const orn2::Vec2&, int32_t) const { return 0.0f; }
    virtual float getWidth(int32_t side) const;
    virtual float getDepth(int32_t side) const;

    // Side 1 owns it (Owned for 1, Hostile for 2) or side 2 does, as the level starts and restarts; any other
    // side makes the start neutral and leaves the current status as it is.
    void setSide(int32_t side);
    // The side whose start status is Owned, 0 for none.
    int32_t getSide() const;
    void resetStatus();
    StatusMap::Status getStatus(int32_t side) const;
    // The current and the start status of the side.
    void setStatus(int32_t side, StatusMap::Status status);
    // The current status only, as the side's assessment finds it; a restart puts the start status back.
    void setCurrentStatus(int32_t side, StatusMap::Status status);
    StatusMap::Status getInitialStatus(int32_t side) const;

    float getBasicTemperature() const { return m_basicTemperature; }
    // The base only: the sides' temperatures follow at their next assessment.
    void setBasicTemperature(float temperature) { m_basicTemperature = temperature; }
    float getTemperature(int32_t side) const;
    void setTemperature(int32_t side, float temperature);
    float getRadius(int32_t side) const;
    float getPressure(int32_t side) const;
    // Of the last assessment: the friendly share of the combat value seen, and the hostile value.
    float getFriendlyRatio(int32_t side) const;
    float getHostileStrength(int32_t side) const;

    bool getAttackMode(int32_t side) const;
    void setAttackMode(bool attack, int32_t side);
    bool isTakeable(int32_t side) const;
    void setTakeable(int32_t side, bool takeable);

    // The side's six-category estimate of the hostile units seen here, and the same by attack and defence.
    StrategicStrength* getCombatStrength(int32_t side) const;
    StrategicStrength* getStrategicStrength(int32_t side) const;

    bool addAvailableAttacker(uint32_t bot, int32_t side);
    bool addAvailableDefender(uint32_t bot, int32_t side);
    bool removeAvailableAttacker(uint32_t bot, int32_t side);
    bool removeAvailableDefender(uint32_t bot, int32_t side);
    // The size the set had.
    size_t clearAvailableAttackers(int32_t side);
    size_t clearAvailableDefenders(int32_t side);
    const UnitSet& getAvailableUnits(bool attackers, int32_t side) const;
    const UnitSet& getAvailableAttackers(int32_t side) const { return getAvailableUnits(true, side); }
    const UnitSet& getAvailableDefenders(int32_t side) const { return getAvailableUnits(false, side); }
    const UnitSet& getAssignedUnits(int32_t side) const;
    const UnitSet& getPresentUnits(int32_t side) const;
    size_t getNumberOfAvailableAttackers(int32_t side) const { return getAvailableAttackers(side).size(); }
    size_t getNumberOfAvailableDefenders(int32_t side) const { return getAvailableDefenders(side).size(); }
    size_t getNumberOfAssignedUnits(int32_t side) const { return getAssignedUnits(side).size(); }
    size_t getNumberOfPresentUnits(int32_t side) const { return getPresentUnits(side).size(); }
    bool addAssignedUnit(uint32_t bot, int32_t side);
    void removeAssignedUnit(uint32_t bot, int32_t side);
    bool addPresentUnit(uint32_t bot, int32_t side);
    bool isPresentUnit(uint32_t bot, int32_t side) const;
    void removePresentUnit(uint32_t bot, int32_t side);
    // The side's strategic AI cancels every order it gave to this object.
    void releaseAssignedUnits(int32_t side);
    // A new move order for a unit already standing in the object; false when its record lacks the plug-ins.
    virtual bool orderPresentUnit(int32_t side, uint32_t bot) = 0;
    // Recruits from the areas that reach this one, cheapest first, until the assigned strength meets the
    // required one (true then); `recruited` counts them.
    virtual bool gatherUnits(int32_t side, int32_t& recruited) = 0;
    // Up to that many units whatever the strengths; how many.
    virtual int32_t gatherUnitCount(int32_t maxUnits, int32_t side) = 0;
    // The side's reach through the neighbour links is built again at the next use.
    virtual void markReachDirty(int32_t side) = 0;
    // Gives up one assigned unit while the rest still hold 1.1 times the required strength; false only while
    // the assigned strength is below the required one.
    virtual bool releaseSurplusUnit(int32_t side) = 0;

    // The side's required and assigned strategic strength; the ratio is their whole quotient, 1.0 with nothing
    // required.
    int32_t getRequiredStrength(int32_t side) const;
    void setRequiredStrength(int32_t side, int32_t strength);
    int32_t getAssignedStrength(int32_t side) const;
    void setAssignedStrength(int32_t side, int32_t strength);
    float getAssignmentRatio(int32_t side) const;

    // A point of the side's rectangle from two draws of the global generator: with scale 1 anywhere in it, with a
    // smaller scale in the part that starts at the corner.
    void getRandomPosition(int32_t side, float scale, orn2::Vec2& out) const;

    // Every vehicle group may come until the first group is allowed; from then on only the groups allowed. A
    // type or group outside 0..31 sets no bit and tests false.
    void addAllowedUnit(int32_t vehicleType);
    void addAllowedVehicleGroup(const std::string& groupName);
    bool isVehicleGroupAllowed(int32_t group) const;
    bool isAnyVehicleGroupAllowed(uint32_t mask) const { return (m_allowedVehicleGroups & mask) != 0; }
    uint32_t getAllowedVehicleGroups() const { return m_allowedVehicleGroups; }
    void addExpelledUnit(int32_t vehicleType);
    bool isUnitExpelled(int32_t vehicleType) const;
    uint32_t getExpelledVehicleTypes() const { return m_expelledVehicleTypes; }

    int32_t getId() const { return m_id; }
    void setId(int32_t id) { m_id = id; }
    int32_t getCategory() const { return m_category; }
    void setCategory(int32_t category) { m_category = category; }

protected:
    // Side 1 or 2 to its slot; -1 for any other.
    static int32_t slot(int32_t side) { return isSide(side) ? side - 1 : -1; }
    static bool bitOf(int32_t index, uint32_t& bit);
    void setAssessment(int32_t side, float friendlyRatio, float hostileStrength);

    float m_basicTemperature;
    float m_radius[2] = {};

private:
    std::unique_ptr<StrategicStrength> m_combatStrength[2];
    std::unique_ptr<StrategicStrength> m_strategicStrength[2];
    UnitSet m_availableAttackers[2];
    UnitSet m_availableDefenders[2];
    UnitSet m_assignedUnits[2];
    UnitSet m_presentUnits[2];
    StatusMap::Status m_status[2] = {StatusMap::Neutral, StatusMap::Neutral};
    StatusMap::Status m_initialStatus[2] = {StatusMap::Neutral, StatusMap::Neutral};
    orn2::Vec2 m_position[2];
    float m_temperature[2];
    float m_pressure[2] = {};
    float m_friendlyRatio[2] = {};
    float m_hostileStrength[2] = {};
    int32_t m_requiredStrength[2] = {};
    int32_t m_assignedStrength[2] = {};
    bool m_attackMode[2] = {true, true};
    bool m_takeable[2] = {true, true};
    int32_t m_id = -1;
    uint32_t m_allowedVehicleGroups = ~0u;
    uint32_t m_expelledVehicleTypes = 0;
    int32_t m_category = -1;
};

}  // namespace kesk::vd::ai
