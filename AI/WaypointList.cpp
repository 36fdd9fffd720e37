/*
 * Turns a bot's movement orders into one target point at a time. A caller evaluates getUrgency
 * with the bot's position, which drops, rotates or redraws the front point or notes a crossing
 * into a landing zone, and then reads the target with getCurrentWaypoint, which leaves the list as
 * it is. Asked in the other order, the target is the one left by the previous evaluation.
 * m_blocked is set from outside and cleared by some lists but left standing by others, while
 * m_changed and m_finished carry results out.
 */
#include "AI/WaypointList.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "AI/AIGeometry.h"
#include "AI/AILandingZone.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/Bot.h"

namespace kesk::vd::ai {

namespace waypointlist {
namespace {

// The share of an area a blocked point is drawn again in.
constexpr float c_redrawScale = 0.9f;

// The front point goes to the back.
void rotate(std::list<orn2::Vec3>& points) { points.splice(points.end(), points, points.begin()); }

}  // namespace
}  // namespace waypointlist

using orn2::distanceSquared;

bool WaypointList::front(const std::list<orn2::Vec3>& points, orn2::Vec3& out) {
    if (points.empty()) return false;
    out = points.front();
    return true;
}

// The test is written so that not-a-number fails it and gives 5.0; the reverse test, distance <
// 5.0, would let it through.
float WaypointList::atLeastFive(float distance) { return distance >= 5.0f ? distance : 5.0f; }

// Takes at most one point a call. True means the list had a point on entry, not that one is left,
// so a caller must test for emptiness again. A minimum distance of 5.2 and a body radius of 1 give
// an arrival radius of 6 + 1 = 7, compared as 49.
bool WaypointList::passFront(std::list<AreaPoint>& points, float minDistance, const orn2::Vec3& position, Bot* bot) {
    if (points.empty()) return false;
    const float radius = std::ceil(minDistance) + (bot ? bot->getBodyRadius() : 0.0f);
    if (distanceSquaredXZ(position, points.front().position) < radius * radius || m_blocked) {
        points.pop_front();
        m_changed = true;
        m_blocked = false;
    }
    return true;
}

float WPEmpty::getUrgency(const orn2::Vec3& position, Bot*) {
    m_point = position;
    m_changed = true;
    return 0.0f;
}

bool WPEmpty::getCurrentWaypoint(orn2::Vec3& out) {
    out = m_point;
    return true;
}

WPMoveTo::WPMoveTo(float minDistance, int32_t tag, const std::list<orn2::Vec3>& points, int32_t area)
    : m_minDistance(atLeastFive(minDistance)), m_tag(tag) {
    for (const orn2::Vec3& point : points) m_points.push_back({point, -1});
    // Points before the last keep -1, so they pass by distance or by being blocked. The check
    // keeps back() off an empty list, where it is undefined.
    if (!m_points.empty()) m_points.back().area = area;
}

WPMoveTo::WPMoveTo(float minDistance, int32_t tag, std::list<Point> points)
    : m_minDistance(atLeastFive(minDistance)), m_tag(tag), m_points(std::move(points)) {}

float WPMoveTo::getUrgency(const orn2::Vec3& position, Bot* bot) {
    if (m_points.empty()) {
        m_finished = true;
        return 0.0f;
    }
    const float radius = std::ceil(m_minDistance) + (bot ? bot->getBodyRadius() : 0.0f);
    const float r2 = radius * radius;
    float d = distanceSquaredXZ(position, m_points.front().position);
    const int32_t side = bot ? static_cast<int32_t>(bot->getSide()) : 0;
    // Without a manager the area is null and the no-area rules apply.
    AIStrategicArea* area = aiStrategicObjectManager ? aiStrategicObjectManager->getArea(m_points.front().area) : nullptr;
    // A blocked point of an area is drawn again inside it.
    auto redraw = [&] {
        // Only x and z are drawn, so the point keeps its old height. The area is used unchecked:
        // both calls below are reached only when there is one.
        orn2::Vec2 point;
        area->getRandomPosition(side, waypointlist::c_redrawScale, point);
        m_points.front().position.x = point.x;
        m_points.front().position.z = point.y;
        m_blocked = false;
    };
    if (m_points.size() >= 2) {
        // Passed when reached, when its area holds the bot already, or when blocked with no area to look in.
        if (d < r2 || (area ? area->containsPosition(position) : m_blocked)) {
            // The area fetched above belongs to the point removed here; the next point's area is
            // looked up at the next evaluation.
            m_points.pop_front();
            m_changed = true;
            m_blocked = false;
        } else if (m_blocked) {
            redraw();
        }
        return 1.0f;
    }
    // Tested before the area's status, so arriving at the last point finishes the move even if the
    // side does not hold the area.
    if (d < r2) {
        m_finished = true;
        m_blocked = false;
        return 0.0f;
    }
    // Blocked without an area there is no other point to try: it stays blocked, with no urgency. An area not held
    // pulls twice as hard; one held counts as reached inside it and from its edge outside.
    float factor = m_blocked ? 0.0f : 1.0f;
    if (area) {
        if (area->getStatus(side) != StatusMap::Owned) {
            factor = 2.0f;
        } else if (area->containsPosition(position)) {
            // Zero distance makes the list finished below; the zero factor is needed as well,
            // because the 0.1 floor would otherwise leave some urgency.
            d = 0.0f;
            factor = 0.0f;
        } else {
            // A difference of squares, not the squared distance to the edge: 41 from the point
            // with an area radius of 40 gives 1681 - 1600 = 81. It can go negative, which ends as
            // finished with urgency 0.1.
            const float s = area->getRadius(side);
            d -= s * s;
            factor = 1.0f;
        }
        // The distance was measured to the old point, so the new one first counts at the next
        // evaluation.
        if (m_blocked) redraw();
    }
    // Worked out afresh each time, so it can turn false again. With an arrival radius of 6, the
    // list is finished below 72, while urgency reaches its full value at 144: 10 units away gives
    // 100 / 144, about 0.69, and is not finished.
    m_finished = d < 2.0f * r2;
    return std::min(std::max(d / (4.0f * r2), 0.1f), 1.0f) * factor;
}

bool WPMoveTo::getCurrentWaypoint(orn2::Vec3& out) {
    if (m_points.empty()) return false;
    out = m_points.front().position;
    return true;
}

WPPatrol::WPPatrol(float minDistance, int32_t tag, std::list<orn2::Vec3> points)
    : m_minDistance(atLeastFive(minDistance)), m_tag(tag), m_points(std::move(points)) {}

float WPPatrol::getUrgency(const orn2::Vec3& position, Bot*) {
    if (m_points.empty()) {
        m_finished = true;
        return 0.0f;
    }
    // A blocked patrol keeps its front point and stays idle until the flag is cleared from
    // outside.
    if (m_blocked) return 0.0f;
    // Height counts here and the bot's body radius does not, unlike in WPMoveTo.
    if (distanceSquared(position, m_points.front()) < m_minDistance * m_minDistance) {
        waypointlist::rotate(m_points);
        m_changed = true;
    }
    return 1.0f;
}

bool WPPatrol::getCurrentWaypoint(orn2::Vec3& out) { return front(m_points, out); }

WPAltitudeMoveTo::WPAltitudeMoveTo(float horizontal, float vertical, float extra, int32_t tag,
                                   std::list<orn2::Vec3> points)
    : m_horizontal(horizontal), m_vertical(vertical), m_extra(extra), m_tag(tag), m_points(std::move(points)) {}

float WPAltitudeMoveTo::getUrgency(const orn2::Vec3& position, Bot*) {
    if (m_blocked) return 0.0f;
    if (m_points.empty()) {
        m_finished = true;
        return 0.0f;
    }
    const float r = m_horizontal * m_horizontal;
    const float v = m_vertical * m_vertical;
    const orn2::Vec3 target = m_points.front();
    const float d = distanceSquaredXZ(position, target);
    const float y = (position.y - target.y) * (position.y - target.y);
    // With limits of 30 and 10, a bot 20 away and 5 above the last point gets (400 + 25) / (900 +
    // 100) = 0.425.
    if (m_points.size() == 1) return d >= r || y >= v ? 1.0f : (d + y) / (r + v);
    // Arrived, or moving away from it: passed.
    if ((d < r && y < v) || d > m_previous) {
        m_points.pop_front();
        m_changed = true;
    }
    m_previous = d;
    return d >= r || y <= v ? 1.0f : (d + y) / (r + v);
}

bool WPAltitudeMoveTo::getCurrentWaypoint(orn2::Vec3& out) { return front(m_points, out); }

WPAltitudePatrol::WPAltitudePatrol(float horizontal, float vertical, float extra, int32_t tag,
                                   std::list<orn2::Vec3> points)
    : m_horizontal(horizontal), m_vertical(vertical), m_extra(extra), m_tag(tag), m_points(std::move(points)) {}

float WPAltitudePatrol::getUrgency(const orn2::Vec3& position, Bot*) {
    if (m_points.empty()) {
        m_finished = true;
        return 0.0f;
    }
    if (m_blocked) return 0.0f;
    const orn2::Vec3& target = m_points.front();
    // Both limits must hold: with 30 and 10, a bot 20 away but 15 above has not arrived.
    if (distanceSquaredXZ(position, target) < m_horizontal * m_horizontal &&
        std::fabs(position.y - target.y) < m_vertical) {
        waypointlist::rotate(m_points);
        m_changed = true;
    }
    return 1.0f;
}

bool WPAltitudePatrol::getCurrentWaypoint(orn2::Vec3& out) { return front(m_points, out); }

// Beach landings

namespace waypointlist {
namespace {

// The zone's landing point off the beach outside it, its beach point inside it, on the ground plane.
bool landingWaypoint(const AILandingZone* zone, int32_t vehicle, bool inZone, orn2::Vec3& out) {
    if (!zone) return false;
    orn2::Vec2 point;
    const bool found =
        inZone ? zone->getBeachPoint(vehicle, point) : zone->getRandomLandingPoint(vehicle, point, 10.0f);
    // Written even when no point was found, so callers must go by the returned value. The plane's
    // second coordinate becomes z.
    out = orn2::Vec3(point.x, 0.0f, point.y);
    return found;
}

}  // namespace
}  // namespace waypointlist

WPBeachLanding::WPBeachLanding(AILandingZone* zone, float extra, int32_t vehicle, Bot* bot)
    : m_zone(zone), m_vehicle(vehicle), m_extra(extra) {
    // A null zone is passed on to the bot too.
    if (bot) bot->setLandingZone(zone);
}

float WPBeachLanding::getUrgency(const orn2::Vec3& position, Bot*) {
    if (m_blocked || !m_zone) return 0.0f;
    const bool inZone = m_zone->distanceToPosition(position) == 0.0f;
    // Compared before m_inZone is updated, so it is true only for the evaluation that crosses the
    // edge.
    m_changed = inZone != m_inZone;
    m_inZone = inZone;
    return 1.0f;
}

bool WPBeachLanding::getCurrentWaypoint(orn2::Vec3& out) {
    return waypointlist::landingWaypoint(m_zone, m_vehicle, m_inZone, out);
}

WPMoveToBeachLanding::WPMoveToBeachLanding(AILandingZone* zone, float minDistance, int32_t vehicle, int32_t tag,
                                           std::list<AreaPoint> points, Bot* bot)
    : m_zone(zone), m_vehicle(vehicle), m_minDistance(atLeastFive(minDistance)), m_tag(tag),
      m_points(std::move(points)) {
    if (bot) bot->setLandingZone(zone);
}

float WPMoveToBeachLanding::getUrgency(const orn2::Vec3& position, Bot* bot) {
    // The result is not needed: when the last point goes, this same call carries on with the
    // landing.
    passFront(m_points, m_minDistance, position, bot);
    if (!m_points.empty()) return 1.0f;
    if (!m_zone) return 0.0f;
    const bool inZone = m_zone->distanceToPosition(position) < 10.0f;
    m_changed = inZone != m_inZone;
    m_inZone = inZone;
    return 1.0f;
}

bool WPMoveToBeachLanding::getCurrentWaypoint(orn2::Vec3& out) {
    if (!m_points.empty()) {
        out = m_points.front().position;
        return true;
    }
    return waypointlist::landingWaypoint(m_zone, m_vehicle, m_inZone, out);
}

}  // namespace kesk::vd::ai
