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
// the landing-zone manager does.
//
// Seam: the beach and landing points on a path-finding vehicle's map (`getBeachPoint`, `getRandomLandingPoint`)
// come with the beach-landing behaviour and its path-finding checks; until then a zone offers none and answers
// false.
class AILandingZone {
public:
    AILandingZone() = default;
    // The corners are ordered: the smaller x and z into the min corner, the larger into the max corner.
    AILandingZone(std::string name, int32_t index, const orn2::Vec2& a, const orn2::Vec2& b,
                  LandingZoneDirection beach);
    virtual ~AILandingZone() = default;

    // 0 inside the rectangle, else the ground-plane distance to it.
    virtual float distanceToPosition(const orn2::Vec3& position) const;
    // A point on the beach edge for the path-finding vehicle.
    virtual bool getBeachPoint(int32_t vehicle, orn2::Vec2& out) const;
    // A fresh random point on the edge opposite the beach, usable by the vehicle; false when none was found.
    virtual bool getRandomLandingPoint(int32_t vehicle, orn2::Vec2& out, float spread) const;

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
