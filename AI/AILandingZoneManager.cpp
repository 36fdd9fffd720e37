/*
 * Keeps the AI's landing zones, upright rectangles on the ground plane, and answers where on their
 * edges boats and landings can go. A flat point's y holds the world's z throughout, so the
 * position methods only drop the height and call their flat twins. The edge queries share one
 * random edge point routine, which takes its draws from the global generator. The manager's list
 * owns the zones, while the name map and the active pointer only refer to them, so both must be
 * dropped whenever the list is emptied.
 */
#include "AI/AILandingZoneManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "AI/AIPlanInterpreter/ControlFunctions.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "Engine/Core/RandomGenerator.h"
#include "Engine/Io/ConsoleVectors.h"

namespace kesk::vd::ai {

namespace {

// Indexed by the direction's number, so the order must stay that of the enum, with the undefined
// direction last.
constexpr const char* c_directionNames[] = {"LZXMin", "LZZMin", "LZXMax", "LZZMax", "LZUndefined"};

}  // namespace

LandingZoneDirection parseLandingZoneDirection(const std::string& word) {
    // The loop stops before the last name, so "LZUndefined" and an unknown word reach the same
    // answer below. The match is exact, including case.
    for (int32_t i = 0; i < LZUndefined; ++i)
        if (word == c_directionNames[i]) return LandingZoneDirection(i);
    return LZUndefined;
}

const char* landingZoneDirectionName(LandingZoneDirection direction) {
    return direction >= LZXMin && direction <= LZUndefined ? c_directionNames[direction] : "";
}

// The two corners may come in any order: a = (10, 5) and b = (2, 8) give the minimum (2, 5) and
// the maximum (10, 8).
AILandingZone::AILandingZone(std::string name, int32_t index, const orn2::Vec2& a, const orn2::Vec2& b,
                             LandingZoneDirection beach)
    : m_minCorner(std::min(a.x, b.x), std::min(a.y, b.y)),
      m_maxCorner(std::max(a.x, b.x), std::max(a.y, b.y)),
      m_beachDirection(beach),
      m_name(std::move(name)),
      m_index(index) {}

bool AILandingZone::contains(const orn2::Vec2& p) const {
    return m_minCorner.x <= p.x && p.x <= m_maxCorner.x && m_minCorner.y <= p.y && p.y <= m_maxCorner.y;
}

bool AILandingZone::containsPosition(const orn2::Vec3& position) const {
    return contains(orn2::Vec2(position.x, position.z));
}

// The answer is a squared distance, 0 inside, and is measured from where the line from the centre
// to the point leaves the zone, not from the nearest edge point. For a zone from (0, 0) to (10,
// 10) and the point (20, 10), the line leaves at about (10, 6.67), which gives 100 + 11.1 = 111.1,
// where the nearest corner would give 100.
float AILandingZone::distanceTo(const orn2::Vec2& p) const {
    if (contains(p)) return 0.0f;
    const orn2::Vec2 centre((m_minCorner.x + m_maxCorner.x) * 0.5f, (m_minCorner.y + m_maxCorner.y) * 0.5f);
    orn2::Vec2 direction(p.x - centre.x, p.y - centre.y);
    const float lengthSquared = direction.x * direction.x + direction.y * direction.y;
    if (std::fabs(lengthSquared - 1.0f) > 1.1920929e-7f) {
        // Guards the division below. A point this close to the centre yet outside needs a zone of
        // almost no size.
        if (lengthSquared <= 1.4210855e-14f) {
            direction = orn2::Vec2();
        } else {
            const float length = std::sqrt(lengthSquared);
            direction = orn2::Vec2(direction.x / length, direction.y / length);
        }
    }
    // Where the ray from the centre leaves; the centre itself when no edge is crossed.
    orn2::Vec2 exit = centre;
    getBoxExitPoint(m_minCorner, m_maxCorner, direction, centre, exit);
    const float dx = p.x - exit.x;
    const float dz = p.y - exit.y;
    return dx * dx + dz * dz;
}

float AILandingZone::distanceToPosition(const orn2::Vec3& position) const {
    return distanceTo(orn2::Vec2(position.x, position.z));
}

// The offset moves the point inward from the edge but does not shorten the edge's own range. For a
// zone from (0, 0) to (10, 20), LZXMax with offset 2 gives x = 8 and z = 20 times the second draw.
// An edge outside the four leaves both coordinates NaN, so callers must choose a real edge.
void AILandingZone::getEdgePoint(int32_t edge, int32_t, orn2::Vec2& out, float offset) const {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float x0 = nan, x1 = nan, z0 = nan, z1 = nan;
    switch (edge) {
        case LZXMin: x0 = x1 = m_minCorner.x + offset, z0 = m_minCorner.y, z1 = m_maxCorner.y; break;
        case LZZMin: x0 = m_minCorner.x, x1 = m_maxCorner.x, z0 = z1 = m_minCorner.y + offset; break;
        case LZXMax: x0 = x1 = m_maxCorner.x - offset, z0 = m_minCorner.y, z1 = m_maxCorner.y; break;
        case LZZMax: x0 = m_minCorner.x, x1 = m_maxCorner.x, z0 = z1 = m_maxCorner.y - offset; break;
        default: break;
    }
    // Two draws on every call, also for a range of one value.
    const float u1 = orn2::globalRandom.uniform();
    // A statement of its own fixes which draw goes to which axis; as arguments of one call their
    // order would be unspecified.
    const float u2 = orn2::globalRandom.uniform();
    out = orn2::Vec2(x0 + u1 * (x1 - x0), z0 + u2 * (z1 - z0));
}

bool AILandingZone::getBeachPoint(int32_t searchType, orn2::Vec2& out) const {
    // Without a beach the point would have no number for a coordinate, which path finding must not get.
    if (m_beachDirection < LZXMin || m_beachDirection > LZZMax) return false;
    getEdgePoint(m_beachDirection, searchType, out, 0.0f);
    return true;
}

// Picks on the edge opposite the beach, two places further round the four: LZXMin (0) gives LZXMax
// (2), and LZZMax (3) gives 5 % 4 = 1, LZZMin. Without a beach it is LZXMax.
bool AILandingZone::getRandomLandingPoint(int32_t searchType, orn2::Vec2& out, float offset) const {
    const int32_t edge = m_beachDirection >= LZXMin && m_beachDirection <= LZZMax ? (m_beachDirection + 2) % 4 : 2;
    getEdgePoint(edge, searchType, out, offset);
    // Each failed test is followed by a new draw, so after the last try the output holds a point
    // that was not tested; callers must go by the result. Search type -1 accepts the first point,
    // while other types fail when there is no path finding.
    for (int32_t tries = 0; tries < c_landingPointTries; ++tries) {
        const bool usable = searchType == -1 || (aiPathfinding && aiPathfinding->isPositionValid(searchType, out));
        if (usable) return true;
        getEdgePoint(edge, searchType, out, offset);
    }
    return false;
}

AILandingZoneManager::AILandingZoneManager() { aiLandingZoneManager = this; }

AILandingZoneManager::~AILandingZoneManager() {
    // A manager made later has taken the pointer over and must keep it.
    if (aiLandingZoneManager == this) aiLandingZoneManager = nullptr;
}

void AILandingZoneManager::createLandingZone(const std::string& name, const orn2::Vec2& a, const orn2::Vec2& b,
                                             LandingZoneDirection beach) {
    // The list holds pointers, so the zones stay in place when it grows and the map and the active
    // pointer remain valid.
    m_zones.push_back(std::make_unique<AILandingZone>(name, static_cast<int32_t>(m_zones.size()), a, b, beach));
    AILandingZone& made = *m_zones.back();
    m_byName.emplace(name, &made);
    m_active = &made;
}

std::string AILandingZoneManager::setActiveZone(const std::string& name) {
    m_active = findZone(name);
    return getActiveZoneName();
}

std::string AILandingZoneManager::getActiveZoneName() const {
    return m_active ? m_active->getName() : std::string(c_noActiveZone);
}

AILandingZone* AILandingZoneManager::findZone(const std::string& name) const {
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

bool AILandingZoneManager::isInLandingZone(const orn2::Vec3& position) const {
    return std::any_of(m_byName.begin(), m_byName.end(),
                       [&](const auto& named) { return named.second->containsPosition(position); });
}

AILandingZone* AILandingZoneManager::getZone(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < m_zones.size() ? m_zones[index].get() : nullptr;
}

std::string AILandingZoneManager::listZones() const {
    std::string out;
    for (const auto& zone : m_zones) {
        out += zone->getName();
        for (const orn2::Vec2& corner : {zone->getMinCorner(), zone->getMaxCorner()}) {
            out += ' ';
            orn2::ConsoleValueIo<orn2::Vec2>::write(out, corner);
        }
        out += ' ';
        orn2::consolevalue::write(out, static_cast<int32_t>(zone->getBeachDirection()));
        out += '\n';
    }
    return out;
}

// The next zone created after this gets index 0 again, and pointers handed out earlier are dead.
void AILandingZoneManager::clear() {
    m_active = nullptr;
    m_byName.clear();
    m_zones.clear();
}

}  // namespace kesk::vd::ai
