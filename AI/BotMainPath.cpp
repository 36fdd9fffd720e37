/*
 * Sorts incoming path cells into the coarse or the fine queue by the current search state.
 */
#include "AI/BotMainPath.h"

namespace kesk::vd::ai {

void BotMain::Path::addPoint(const MapPos& point) {
    if (m_state == StrategicSearch) m_coarsePoints.push_back(point);
    else if (m_state == LocalSearch) m_points.push_back(point);
}

}  // namespace kesk::vd::ai
