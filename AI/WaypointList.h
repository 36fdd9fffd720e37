#pragma once
#include <cstdint>
#include <list>

#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class AILandingZone;
class Bot;

// A point of a move through the strategic areas: where, and the area it lies in (-1 for none).
struct AreaPoint {
    orn2::Vec3 position;
    int32_t area = -1;
};

// A bot's movement order as a list of waypoints; the bot owns its list and deletes the one it replaces.
// Evaluating the urgency is what advances the list. The flags are read and cleared by the list's users: the
// move behaviour and plans clear `m_changed`, the strategic AI reads `m_finished`.
//
// The beach landings are given their zone (AI/AILandingZone.h) and head for its points; a zone's distance is
// squared, so `WPMoveToBeachLanding`'s 10.0 is a little over 3 units.
//
// A `WPMoveTo` point's area id names the strategic area it lies in (-1 none): a point is passed once the bot stands
// in its area, a blocked one is drawn again inside the area, and the last point pulls twice as hard while the
// bot's side does not hold its area and counts as reached inside a held one.
//
// Seams: `WPMoveToBeachLanding` keeps its points' area ids and follows the no-area rules; the forms that name a
// zone by its index (`AILandingZoneManager::getZone`) come with the orders that use them.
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
    // A held list keeps a bot's running move as it is and gives it no new one.
    void setHold(bool hold) { m_hold = hold; }
    bool isOnHold() const { return m_hold; }

    bool m_changed = true;
    bool m_finished = false;
    bool m_blocked = false;

protected:
    // The first point of a list; false for an empty one.
    static bool front(const std::list<orn2::Vec3>& points, orn2::Vec3& out);
    // Smaller (and not-a-number) arrival distances are raised to 5.0.
    static float atLeastFive(float distance);
    // The front point of a move, taken once: reached within the arrival radius (the distance rounded up, plus the
    // bot's body), or blocked with no area to look in again, it goes and the list is no longer blocked. False for
    // an empty list.
    bool passFront(std::list<AreaPoint>& points, float minDistance, const orn2::Vec3& position, Bot* bot);

private:
    bool m_hold = false;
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
    using Point = AreaPoint;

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
    const std::list<orn2::Vec3>& getPoints() const { return m_points; }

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

// A landing craft's run onto the beach of its zone: it heads for a landing point off the beach until it is in the
// zone, then for the beach. Without a zone it has nothing to do and no waypoint.
class WPBeachLanding final : public WaypointList {
public:
    // The zone (not owned) becomes the bot's landing zone too.
    WPBeachLanding(AILandingZone* zone, float extra, int32_t vehicle, Bot* bot);
    float getUrgency(const orn2::Vec3& position, Bot* bot) override;
    bool getCurrentWaypoint(orn2::Vec3& out) override;
    int32_t getType() override { return c_beachLanding; }
    float getMinDist() override { return 10.0f; }
    // Whether the last evaluation found the craft in its zone.
    bool isInZone() const { return m_inZone; }
    AILandingZone* getZone() const { return m_zone; }
    float getExtra() const { return m_extra; }

private:
    AILandingZone* m_zone;
    int32_t m_vehicle;
    bool m_inZone = false;
    float m_extra;
};

// A move through points, then a beach landing: once its points are used up it lands as `WPBeachLanding` does,
// counting 10.0 from the zone as in it. Without a zone the landing has nothing to do and no waypoint.
class WPMoveToBeachLanding final : public WaypointList {
public:
    // The zone (not owned) becomes the bot's landing zone too.
    WPMoveToBeachLanding(AILandingZone* zone, float minDistance, int32_t vehicle, int32_t tag,
                         std::list<AreaPoint> points, Bot* bot);
    float getUrgency(const orn2::Vec3& position, Bot* bot) override;
    bool getCurrentWaypoint(orn2::Vec3& out) override;
    int32_t getType() override { return c_moveToBeachLanding; }
    float getMinDist() override { return m_minDistance; }
    bool isInZone() const { return m_inZone; }
    AILandingZone* getZone() const { return m_zone; }
    int32_t getTag() const { return m_tag; }
    const std::list<AreaPoint>& getPoints() const { return m_points; }

private:
    AILandingZone* m_zone;
    int32_t m_vehicle;
    bool m_inZone = false;
    float m_minDistance;
    int32_t m_tag;
    std::list<AreaPoint> m_points;
};

}  // namespace kesk::vd::ai
