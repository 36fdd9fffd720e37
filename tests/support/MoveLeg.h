#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveToObject.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"

namespace testsupport {

// A move whose waypoint, arrival radius, validity and option the test sets; it counts the path updates.
struct LegState {
    kesk::orn2::Vec2 waypoint{100.5f, 150.5f};
    float radius = 2.0f;
    bool valid = true;
    bool option = false;
    // Whether the move finds paths (its entries then ask the path map about the steps).
    bool pathfinding = false;
    int pathUpdates = 0;
};

template <typename Base>
class MoveLeg final : public Base {
public:
    template <typename... Args>
    explicit MoveLeg(Args&&... args) : Base(std::forward<Args>(args)...) {}
    // A plain move takes its end condition here; a move to an object takes it with its target.
    void ends(kesk::vd::ai::BAPCondition* end, float maxSpeed) {
        this->setMove(kesk::orn2::Vec3(), maxSpeed, 5.0f, end, 0, 0, -1);
    }

    bool execute(kesk::vd::ai::Bot*, bool*, bool*) override { return true; }
    const kesk::orn2::Vec2* getTargetPoint() override { return &s.waypoint; }
    const kesk::orn2::Vec2* getTargetArea(kesk::orn2::Vec2*, kesk::orn2::Vec2*, kesk::vd::ai::Bot*) override { return &s.waypoint; }
    const kesk::orn2::Vec2* getWaypoint(bool* valid) override {
        *valid = s.valid;
        return &s.waypoint;
    }
    float getArrivalRadius() override { return s.radius; }
    bool getOption() const override { return s.option; }
    void resetPath() override {}
    bool updatePath(kesk::vd::ai::Bot*) override {
        ++s.pathUpdates;
        return false;
    }
    bool usesPathfinding() const override { return s.pathfinding; }

    LegState s;
};
// A move along a direction through fixed points; the next point is invalid past the last. It keeps the tank's turn
// mode and the boat's phase, and counts the advances.
class DirectionTrack : public kesk::vd::ai::BAPAMoveToDirection {
public:
    DirectionTrack(std::vector<kesk::orn2::Vec2> points, kesk::vd::ai::BAPCondition* end,
                   kesk::vd::ai::BAPCondition* follow, const kesk::orn2::Vec3& direction, float maxSpeed)
        : m_points(std::move(points)) {
        m_endCondition = end;
        m_followCondition = follow;
        m_direction = direction;
        m_maxSpeed = maxSpeed;
    }
    bool execute(kesk::vd::ai::Bot*, bool*, bool*) override { return true; }
    const kesk::orn2::Vec2* getStartPoint() override { return &m_points[m_at]; }
    const kesk::orn2::Vec2* getTargetArea(kesk::orn2::Vec2*, kesk::orn2::Vec2*, kesk::vd::ai::Bot*) override {
        return &m_points[m_at];
    }
    const kesk::orn2::Vec2* getWaypoint(bool* valid) override {
        *valid = m_at + 1 < m_points.size();
        return &m_points[std::min(m_at + 1, m_points.size() - 1)];
    }
    void advance(kesk::vd::ai::Bot*, bool* moved) override {
        ++advances;
        *moved = m_at + 1 < m_points.size();
        if (*moved) ++m_at;
    }
    bool getMode() const override { return turning; }
    void setMode(bool value) override { turning = value; }
    int32_t getPhase() const override { return phase; }
    void setPhase(int32_t value) override { phase = value; }

    int advances = 0;
    bool turning = false;
    int32_t phase = 0;

private:
    std::vector<kesk::orn2::Vec2> m_points;
    size_t m_at = 0;
};

}  // namespace testsupport
