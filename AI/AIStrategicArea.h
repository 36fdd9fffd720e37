#pragma once
// A strategic area: a named rectangle of the ground plane (x and z) that the level's AI script lays over a base,
// a control point, a bridge and the like, from its top-left corner to the mirror of that corner through its
// position. It carries type bits, directed neighbour links, the control point inside it, attached landing zones,
// which vehicle types must land on them, and one order position per path-finding search map.
//
// The radius (and the vehicle search radius taken from it) is the half diagonal at creation: later moves of the
// corner or the position leave both as they were.
//
// Each strategic cycle assesses the area for a side (AI/AIStrategicAreaAssessment.cpp): the units and objects in
// its rectangle, its status by presence or by its control point's owner, its temperature and the strength the
// side needs there.
//
// For each side and vehicle group it knows which areas reach it through the neighbour links and at what cost
// (a neutral area's leg counts 1.1 times, a hostile one's 5 times), rebuilt only for groups marked dirty, and
// gives up surplus assigned units (AI/AIStrategicAreaReach.cpp).
//
// It recruits units along that reach and orders them here with waypoint lists (AI/AIStrategicAreaOrders.cpp).
//
// Around itself it finds the free vehicles a spawning bot could take (`findFreeVehicles`, `FreeUnitPred`).
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "AI/AIStrategicObject.h"
#include "AI/IAIEnvironment.h"

namespace kesk::vd::ai {

class AILandingZone;
class Bot;

// A vehicle for a bot to take: a mobile unit that is no boat and no soldier, whose own AI object or one of its
// parts is a unit nobody sits in.
class FreeUnitPred final : public InformationFilter {
public:
    explicit FreeUnitPred(int32_t forSide) : side(forSide) {}
    bool accept(Information& information) override;

    int32_t side;
};

class AIStrategicArea final : public AIStrategicObject {
public:
    static constexpr const char* c_noZoneFound = "No zone by that name found";

    // The order positions are one per search map of the path-finding service, none without it.
    AIStrategicArea(std::string name, const orn2::Vec2& topLeftCorner, const orn2::Vec2& position,
                    float basicTemperature);
    ~AIStrategicArea() override;

    int32_t getStrategicObjectKind() const override { return c_kindArea; }
    // The search map's own position, or the side's position for an index outside them.
    const orn2::Vec2& getOrderPosition(int32_t searchMap, int32_t side) const override;
    float modifyTemperature(const Strategy& strategy, int32_t side) override;
    // (AI/AIStrategicAreaAssessment.cpp)
    void update(int32_t side, const ISAI& sai, bool& ownershipChanged) override;
    float getDefenceValue(int32_t side) const override;
    float getAttackValue(int32_t side) const override;
    float getAttackCost(int32_t side) const override;
    // (AI/AIStrategicAreaReach.cpp)
    void markReachDirty(int32_t side) override;
    bool releaseSurplusUnit(int32_t side) override;
    // (AI/AIStrategicAreaOrders.cpp)
    bool orderPresentUnit(int32_t side, uint32_t bot) override;
    bool gatherUnits(int32_t side, int32_t& recruited) override;
    int32_t gatherUnitCount(int32_t maxUnits, int32_t side) override;
    // The bot's new waypoint list: along the chain of areas (the first where it stands), or within this area
    // for an empty chain; a unit that lands on this area's or a chain area's zones gets a beach landing.
    void orderUnit(int32_t side, const std::vector<AIStrategicArea*>& chain, Bot& bot);
    // The side's information handles of the free vehicles within the vehicle search radius of the area.
    void findFreeVehicles(std::vector<uint32_t>& out, int32_t side) const;

    // One reachable area by its travel cost from here; per side and vehicle group, ascending by cost, equal
    // costs by area id.
    struct Reach {
        float cost;
        AIStrategicArea* area;
    };
    // All groups' reach merged, one entry per distinct cost, with the groups that reach it at that cost.
    struct MergedReach {
        uint32_t groupMask;
        AIStrategicArea* area;
        float cost;
    };
    // The vehicle groups' reach data are built when dirty, then merged.
    void updateReach(int32_t side);
    const std::vector<Reach>& getReachList(int32_t side, int32_t group) const;
    // The chain of areas from the reached area to this one (this one last); empty for an area not reached.
    const std::vector<AIStrategicArea*>& getReachPath(int32_t side, int32_t group, const AIStrategicArea* to) const;
    const std::list<MergedReach>& getMergedReach(int32_t side) const;
    int32_t getReachGroupCount() const { return static_cast<int32_t>(m_reach[0].size()); }
    bool isNeighbour(const AIStrategicArea* area) const override;
    bool hasNeighbourWithStatus(StatusMap::Status status, int32_t side) const override;
    bool isNeighbourOf(const AIStrategicArea* area) const override;
    bool hasNeighbourOfWithStatus(StatusMap::Status status, int32_t side) const override;
    uint32_t getObjectTypeFlags() const override { return m_objectTypeFlags; }
    bool hasObjectTypeFlag(int32_t type) const override;
    bool hasAllObjectTypeFlags(uint32_t mask) const override { return (m_objectTypeFlags & mask) == mask; }
    int32_t getSideLimit(int32_t side) const override;
    float getInfluenceAt(const orn2::Vec3& position, int32_t side) const override;
    float getInfluenceAtPoint(const orn2::Vec2& point, int32_t side) const override;
    float getWidth(int32_t side) const override;
    float getDepth(int32_t side) const override;
    // The side's radius within a metre of the position, falling with the square of the distance beyond.
    float influence(float distance, int32_t side) const;

    const std::string& getName() const { return m_name; }
    // Both sides' position.
    bool setPosition(const orn2::Vec2& position);
    bool setTopLeftCorner(const orn2::Vec2& corner);
    const orn2::Vec2& getTopLeftCorner() const { return m_topLeftCorner; }
    // False for an index outside the search maps.
    bool setOrderPosition(int32_t searchMap, const orn2::Vec2& position);
    int32_t getOrderPositionCount() const { return static_cast<int32_t>(m_orderPositions.size()); }

    // Neither checks for repeats.
    void addNeighbour(AIStrategicArea* area) { m_neighbours.push_back(area); }
    void addNeighbourOf(AIStrategicArea* area) { m_neighbourOf.push_back(area); }
    const std::vector<AIStrategicArea*>& getNeighbours() const { return m_neighbours; }
    const std::vector<AIStrategicArea*>& getNeighbourOf() const { return m_neighbourOf; }
    void removeNeighbours() { m_neighbours.clear(); }

    // With the ControlPoint bit set, the control point inside the rectangle is looked up again.
    uint32_t setObjectTypeFlags(uint32_t mask);
    uint32_t addObjectTypeFlag(int32_t type);
    // Flips the bit; the control point stays.
    uint32_t toggleObjectTypeFlag(int32_t type);
    bool containsPosition(const orn2::Vec3& position) const;
    bool containsPoint(const orn2::Vec2& point) const;
    // The index in the world's control-point list, -1 for none found or none looked for.
    int32_t getControlPoint() const { return m_controlPoint; }

    // The zone's name, or the text above for a name no zone has.
    std::string attachLandingZone(const std::string& name);
    std::string listLandingZones() const;
    const std::vector<AILandingZone*>& getLandingZones() const { return m_landingZones; }
    void detachLandingZones() { m_landingZones.clear(); }
    void addLandingZoneUnit(int32_t vehicleType);
    bool isLandingZoneUnit(int32_t vehicleType) const;
    // Of equal distances the earlier zone; null with none attached.
    AILandingZone* getNearestLandingZone(const orn2::Vec2& point) const;
    AILandingZone* getNearestLandingZone(const orn2::Vec3& position) const;

    void addObjectiveWeight(float weight) { m_objectiveValue += weight; }
    void removeObjectiveWeight(float weight) { m_objectiveValue -= weight; }
    float getObjectiveValue() const { return m_objectiveValue; }

    float getVehicleSearchRadius() const { return m_vehicleSearchRadius; }
    void setVehicleSearchRadius(float radius) { m_vehicleSearchRadius = radius; }
    bool getShowNeighbours() const { return m_showNeighbours; }
    void setShowNeighbours(bool show) { m_showNeighbours = show; }

private:
    void findControlPoint();

    orn2::Vec2 m_topLeftCorner;
    std::vector<orn2::Vec2> m_orderPositions;
    std::vector<AIStrategicArea*> m_neighbours;
    std::vector<AIStrategicArea*> m_neighbourOf;
    std::string m_name;
    uint32_t m_objectTypeFlags = 0;
    int32_t m_controlPoint = -1;
    int32_t m_sideLimit[2] = {25, 25};
    std::vector<AILandingZone*> m_landingZones;
    uint32_t m_landingZoneVehicleTypes = 0;
    bool m_showNeighbours = false;
    float m_vehicleSearchRadius;
    float m_objectiveValue = 0.0f;

    struct GroupReach {
        bool dirty = true;
        std::vector<Reach> list;
        std::map<const AIStrategicArea*, std::vector<AIStrategicArea*>> paths;
        std::map<const AIStrategicArea*, float> costs;
    };
    void searchReach(int32_t side, int32_t group);
    // Recruiting from the merged reach: with `untilRequired` it stops once the strength is met and does not
    // order a unit already assigned here again; else up to `maxUnits`.
    int32_t recruit(int32_t side, bool untilRequired, int32_t maxUnits, bool& satisfied);
    // Per side, one entry per vehicle group (at least one).
    std::vector<GroupReach> m_reach[2];
    std::list<MergedReach> m_mergedReach[2];
    // Nodes of merges made before, for the next.
    std::list<MergedReach> m_spareReach;
    // The handles an update found in the area, kept with their room for the next update.
    std::vector<uint32_t> m_foundHandles;
};

}  // namespace kesk::vd::ai
