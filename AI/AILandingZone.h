#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

// The edge of a landing zone on which its beach lies.
enum LandingZoneDirection : int32_t { LZXMin = 0, LZZMin = 1, LZXMax = 2, LZZMax = 3, LZUndefined = 4 };

// "LZXMin" ... "LZUndefined"; any other word is LZUndefined.
LandingZoneDirection parseLandingZoneDirection(const std::string& word);
// Empty for a value that is not a direction.
const char* landingZoneDirectionName(LandingZoneDirection direction);

// A named rectangle of the ground (x and z) where landing craft put troops ashore, with the edge its beach lies on,
// as the AI scripts make it ("AILandingZone.*") and the bots' beach-landing orders ask it. Bots do not own zones;
// the landing-zone manager does. Points on its edges are drawn from the global random generator, two draws a
// point; a landing point must be one that path finding accepts for the search type (-1 accepts every point).
class AILandingZone {
public:
    static constexpr int32_t c_landingPointTries = 20;

    AILandingZone() = default;
    // The corners are ordered: the smaller x and z into the min corner, the larger into the max corner.
    AILandingZone(std::string name, int32_t index, const orn2::Vec2& a, const orn2::Vec2& b,
                  LandingZoneDirection beach);
    virtual ~AILandingZone() = default;

    // The boundary counts as inside; a position is taken on the ground plane.
    bool contains(const orn2::Vec2& point) const;
    bool containsPosition(const orn2::Vec3& position) const;
    // 0 inside; outside the squared distance to where the ray from the centre towards the point leaves the zone
    // (not the nearest point's, and squared).
    float distanceTo(const orn2::Vec2& point) const;
    virtual float distanceToPosition(const orn2::Vec3& position) const;
    // A random point on the edge (a `LandingZoneDirection`) moved inward by the offset; no number in either
    // coordinate for any other edge. The search type is not used.
    void getEdgePoint(int32_t edge, int32_t searchType, orn2::Vec2& out, float offset) const;
    // A point on the beach edge; false, with nothing written or drawn, for a zone without a beach.
    virtual bool getBeachPoint(int32_t searchType, orn2::Vec2& out) const;
    // A point on the edge opposite the beach (a zone without a beach lands on its max x edge) that path finding
    // accepts; false after 20 refusals, `out` holding a last point that was not tested.
    virtual bool getRandomLandingPoint(int32_t searchType, orn2::Vec2& out, float offset) const;

    const std::string& getName() const { return m_name; }
    int32_t getIndex() const { return m_index; }
    // Corners as x and z of the ground plane. Set as given: a script may put the min corner past the max one.
    const orn2::Vec2& getMinCorner() const { return m_minCorner; }
    const orn2::Vec2& getMaxCorner() const { return m_maxCorner; }
    LandingZoneDirection getBeachDirection() const { return m_beachDirection; }
    void setMinCorner(orn2::Vec2 corner) { m_minCorner = corner; }
    void setMaxCorner(orn2::Vec2 corner) { m_maxCorner = corner; }
    void setBeachDirection(LandingZoneDirection direction) { m_beachDirection = direction; }

private:
    orn2::Vec2 m_minCorner;
    orn2::Vec2 m_maxCorner;
    LandingZoneDirection m_beachDirection = LZUndefined;
    std::string m_name;
    int32_t m_index = -1;
};

}  // namespace kesk::vd::ai
