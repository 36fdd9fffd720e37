#pragma once
#include <cstdint>
#include <vector>

#include "AI/PathFinding/MapPos.h"

namespace kesk::vd::ai {

class CellMap;
class LevelMapSet;
class StrategicMap;

// One search type as the searches see it: the level maps it is tested against, its strategic map, its finest level
// (whose map decides whether a cell is valid), the search map's last level, and the extra cost of a step onto each
// level. The search type owns it; the level maps are the search map's and the strategic map the search type's.
class Vehicle {
public:
    // `value` is kept and has no further use. The level costs start at lastLevel - i for level i.
    Vehicle(LevelMapSet& levelMaps, uint32_t vehicleIndex, uint32_t level, uint32_t value);

    // costs[i] becomes the cost of level i, for as many levels as both hold; the rest keep theirs.
    void setLocalLevelCost(const std::vector<uint32_t>& costs);
    // The map of the vehicle's level; null when the search map keeps no such level.
    CellMap* getLevelMap() const;
    CellMap* getLevelMap(uint32_t level) const;

    LevelMapSet& getLevelMaps() const { return *m_levelMaps; }
    // Null until the search type hands over the strategic map it owns.
    StrategicMap* getStrategicMap() const { return m_strategicMap; }
    void setStrategicMap(StrategicMap* map) { m_strategicMap = map; }
    const std::vector<uint32_t>& getLevelCosts() const { return m_levelCosts; }
    uint32_t getVehicleIndex() const { return m_vehicleIndex; }
    uint32_t getLevel() const { return m_level; }
    uint32_t getLastLevel() const { return m_lastLevel; }
    uint32_t getValue() const { return m_value; }

private:
    LevelMapSet* m_levelMaps;
    StrategicMap* m_strategicMap = nullptr;
    std::vector<uint32_t> m_levelCosts;
    uint32_t m_vehicleIndex;
    uint32_t m_level;
    uint32_t m_lastLevel;
    uint32_t m_value;
};

// The coarsest level L, from the vehicle's last level down to its own, whose map holds 0 (free) at p; p then
// moves to the centre of that level-L cell ((p & -2^L) + 2^(L-1) on x and z, the corner for level 0) with y 0.
// -1, p unchanged, when no level is free there. p must lie inside the map.
int32_t findLevel(const Vehicle& vehicle, MapPos& p);

}  // namespace kesk::vd::ai
