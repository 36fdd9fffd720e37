#pragma once
#include <cstdint>
#include <deque>

#include "AI/BotMain.h"
#include "AI/PathFinding/IPathBuffer.h"
#include "AI/PathFinding/MapPos.h"
#include "Engine/Core/Vec2.h"

namespace kesk::vd::ai {

// One path of a bot: the cells it asked for, the coarse (strategic) path, the fine (local) path it steers along
// and its progress on it. The bot's path search and path following drive the state and fill the fields; a
// search's result reaches it through `addPoint`, which only the two search states take.
class BotMain::Path final : public IPathBuffer {
public:
    enum State : int32_t {
        StrategicSearch = 0,  // the strategic search is wanted; its nodes go to the coarse path
        LocalSearch = 1,      // a local search runs; its nodes go to the points
        Following = 2,        // the bot follows the last local path
        Idle = 3,             // nothing to do, or the search failed
    };
    enum Flag : uint32_t {
        Stuck = 1u << 0,
        CoarsePointReached = 1u << 1,
        // The potential obstacles changed: the detour is rebuilt.
        ObstaclesChanged = 1u << 2,
    };

    Path() = default;

    // Appends at the back of the queue of the current search state; otherwise ignored. Nothing is cleared here:
    // whoever starts a search empties the queue it fills.
    void addPoint(const MapPos& point) override;

    // Progress towards the next point: 0, 1 or 2.
    int32_t m_progress = 0;
    // The point of `m_points` the bot steers to.
    int32_t m_nextIndex = 0;
    int32_t m_state = Idle;
    MapPos m_goalCell;
    // The strategic search's two ends; y holds the region.
    MapPos m_startRegionCell;
    MapPos m_goalRegionCell;
    MapPos m_lastCell;
    // The requested destination (x, z).
    orn2::Vec2 m_goal;
    // The bot's search budget for the current step, in seconds.
    double m_stepState = 0.0;
    MapPos m_lastCoarsePoint;
    float m_arrivalRadius = 0.0f;
    float m_localWeight = 0.0f;
    MapPos m_localTarget;
    std::deque<MapPos> m_coarsePoints;
    std::deque<MapPos> m_points;
    uint32_t m_flags = 0;
};

}  // namespace kesk::vd::ai
