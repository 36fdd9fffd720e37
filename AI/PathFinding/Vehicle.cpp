/*
 * Holds one search type's step costs and its access to the level maps, and finds the coarsest free
 * cell around a point by asking those maps from coarse to fine.
 */
#include "AI/PathFinding/Vehicle.h"

#include "AI/PathFinding/CellMap.h"
#include "AI/PathFinding/LevelMapSet.h"

namespace kesk::vd::ai {

Vehicle::Vehicle(LevelMapSet& levelMaps, uint32_t vehicleIndex, uint32_t level, uint32_t value)
    : m_levelMaps(&levelMaps),
      m_vehicleIndex(vehicleIndex),
      m_level(level),
      m_lastLevel(levelMaps.getLastLevel()),
      m_value(value) {
    m_levelCosts.reserve(m_lastLevel + 1);
    for (uint32_t i = 0; i <= m_lastLevel; ++i) m_levelCosts.push_back(m_lastLevel - i);
}

void Vehicle::setLocalLevelCost(const std::vector<uint32_t>& costs) {
    for (size_t i = 0; i < costs.size() && i < m_levelCosts.size(); ++i) m_levelCosts[i] = costs[i];
}

CellMap* Vehicle::getLevelMap() const { return m_levelMaps->getLevelMap(m_level); }
CellMap* Vehicle::getLevelMap(uint32_t level) const { return m_levelMaps->getLevelMap(level); }

int32_t findLevel(const Vehicle& vehicle, MapPos& p) {
    // The signed 64-bit counter can drop to -1 and so end the loop when the vehicle's own level is
    // 0; an unsigned one would wrap.
    for (int64_t level = vehicle.getLastLevel(); level >= int64_t(vehicle.getLevel()); --level) {
        const CellMap* map = vehicle.getLevelMap(uint32_t(level));
        if (!map || map->getValue(p) != 0) continue;
        // At level 3 the mask is -8 and half is 4, so x = 21 becomes 16 + 4 = 20.
        const int32_t mask = -(int32_t(1) << level);
        const int32_t half = level > 0 ? int32_t(1) << (level - 1) : 0;
        p = MapPos{(p.x & mask) + half, 0, (p.z & mask) + half};
        return int32_t(level);
    }
    return -1;
}

}  // namespace kesk::vd::ai
