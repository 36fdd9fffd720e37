#pragma once
#include <cstdint>
#include <list>

#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class Bot;

// A bot's movement order as a list of waypoints; the bot owns its list and deletes the one it replaces.
// Evaluating the urgency is what advances the list. The flags are read and cleared by the list's users: the
// move behaviour and plans clear `m_changed`, the strategic AI reads `m_finished`.
//
// Seam: the beach landings (`WPBeachLanding`, `WPMoveToBeachLanding`, types 3 and 4) need the landing zones of
// the strategic AI and come with them; `WPMoveTo` keeps its points' area ids, but until the strategic areas
// land no id names an area, so every point follows the no-area rules.
class WaypointList {
public:
    enum Type : int32_t {
        c_moveTo = 1,
        c_patrol = 2,
        c_beachLanding = 3,
        c_moveToBeachLanding = 4,
        c_altitudeMoveTo = 6,
        c_altitudePatrol = 7,
        c_empty = 8,
    };

    virtual ~WaypointList() = default;
    // The urgency of moving on from the position: 0.0 for nothing to do, 1.0 to keep going.
    virtual float getUrgency(const orn2::Vec3& position, Bot* bot) = 0;
    // False for none.
    virtual bool getCurrentWaypoint(orn2::Vec3& out) = 0;
    virtual int32_t getType() = 0;
    virtual void setBlocked(bool blocked) { m_blocked = blocked; }
    virtual bool isBlocked() { return m_blocked; }
    // The arrival distance.
    virtual float getMinDist() { return 0.0f; }

    bool m_changed = true;
    bool m_finished = false;
    bool m_blocked = false;

protected:
    // The first point of a list; false for an empty one.
    static bool front(const std::list<orn2::Vec3>& points, orn2::Vec3& out);
    // Smaller (and not-a-number) arrival distances are raised to 5.0.
    static float atLeastFive(float distance);
};

// Stays where the bot was last evaluated, with no urgency: the list of a bot without an order.
class WPEmpty final : public WaypointList {
public:
    explicit WPEmpty(const orn2::Vec3& position) : m_point(position) {}
    float getUrgency(const orn2::Vec3& position, Bot* bot) override;
    bool getCurrentWaypoint(orn2::Vec3& out) override;
    int32_t getType() override { return c_empty; }

private:
    orn2::Vec3 m_point;
};

// A move through points on the ground; the last point is never removed, and the urgency falls off near it.
class WPMoveTo final : public WaypointList {
public:
    struct Point {
        orn2::Vec3 position;
        // The strategic area the point lies in; -1 for none.
        int32_t area = -1;
    };

    // The last point takes the area id.
    WPMoveTo(float minDistance, int32_t tag, const std::list<orn2::Vec3>& points, int32_t area);
    WPMoveTo(float minDistance, int32_t tag, std::list<Point> points);
    float getUrgency(const orn2::Vec3& position, Bot* bot) override;
    bool getCurrentWaypoint(orn2::Vec3& out) override;
    int32_t getType() override { return c_moveTo; }
    float getMinDist() override { return m_minDistance; }
    const std::list<Point>& getPoints() const { return m_points; }
    int32_t getTag() const { return m_tag; }

private:
    void removeFront();

    float m_minDistance;
    int32_t m_tag;
    std::list<Point> m_points;
};

// Visits its points in order, for ever.
class WPPatrol final : public WaypointList {
public:
    WPPatrol(float minDistance, int32_t tag, std::list<orn2::Vec3> points);
    float getUrgency(const orn2::Vec3& position, Bot* bot) override;
    bool getCurrentWaypoint(orn2::Vec3& out) override;
    int32_t getType() override { return c_patrol; }
    float getMinDist() override { return m_minDistance; }
    int32_t getTag() const { return m_tag; }
    const std::list<orn2::Vec3>& getPoints() const { return m_points; }

private:
    float m_minDistance;
    int32_t m_tag;
    std::list<orn2::Vec3> m_points;
};

// A flight through points: arrival is within the horizontal distance and the vertical tolerance, and a point
// the bot moves away from counts as passed. The last point is never removed.
class WPAltitudeMoveTo final : public WaypointList {
public:
    WPAltitudeMoveTo(float horizontal, float vertical, float extra, int32_t tag, std::list<orn2::Vec3> points);
    float getUrgency(const orn2::Vec3& position, Bot* bot) override;
    bool getCurrentWaypoint(orn2::Vec3& out) override;
    int32_t getType() override { return c_altitudeMoveTo; }
    float getMinDist() override { return m_horizontal; }
    // Kept for the order's issuer; the list does not read them.
    int32_t getTag() const { return m_tag; }
    float getExtra() const { return m_extra; }

private:
    float m_horizontal;
    float m_vertical;
    // The squared ground distance to the front point at the last evaluation.
    float m_previous = 1000000000.0f;
    float m_extra;
    int32_t m_tag;
    std::list<orn2::Vec3> m_points;
};

// A patrol in the air, arriving as `WPAltitudeMoveTo` does.
class WPAltitudePatrol final : public WaypointList {
public:
    WPAltitudePatrol(float horizontal, float vertical, float extra, int32_t tag, std::list<orn2::Vec3> points);
    float getUrgency(const orn2::Vec3& position, Bot* bot) override;
    bool getCurrentWaypoint(orn2::Vec3& out) override;
    int32_t getType() override { return c_altitudePatrol; }
    float getMinDist() override { return m_horizontal; }
    // Kept for the order's issuer; the list does not read them.
    int32_t getTag() const { return m_tag; }
    float getExtra() const { return m_extra; }
    const std::list<orn2::Vec3>& getPoints() const { return m_points; }

private:
    float m_horizontal;
    float m_vertical;
    float m_extra;
    int32_t m_tag;
    std::list<orn2::Vec3> m_points;
};

}  // namespace kesk::vd::ai
