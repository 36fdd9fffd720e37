#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/Bundle.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/GameTemplateClassIds.h"

namespace kesk::orn2::world {

// The template of an area on the ground: a trigger radius and a polyline of points in the x/z plane, relative to
// the area object, with the bounds that hold them.
//
// Seam: what the area is tested for (whether a point lies inside, the portals and sectors that use it) comes
// with the area objects' own work; here are the points, the radius and the bounds the console edits.
class AreaObjectTemplate final : public BundleTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_AreaObjectTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;

    // Appends the point and grows the bounds by it, moved twice the trigger radius away from the origin in x and
    // in z.
    void addLinePoint(const Vec2& point);
    // The absolute value; the bounds grow by twice it either way.
    void setTriggerRadius(float radius);
    float getTriggerRadius() { return m_triggerRadius; }
    const std::vector<Vec2>& getLinePoints() const { return m_linePoints; }
    // x and z of the corners; y stays 0.
    const Vec3& getBoundsMin() const { return m_boundsMin; }
    const Vec3& getBoundsMax() const { return m_boundsMax; }

private:
    AreaObjectTemplate() = default;
    ~AreaObjectTemplate() override = default;

    void grow(float x, float z);

    float m_triggerRadius = 0.0f;
    std::vector<Vec2> m_linePoints;
    Vec3 m_boundsMin;
    Vec3 m_boundsMax;
};

// The template's marker of a new point, when a template of this name exists.
constexpr const char* c_directionArrowTemplate = "DirectionArrow";

// A placed area.
class AreaObject final : public Bundle {
public:
    explicit AreaObject(AreaObjectTemplate* objectTemplate) : Bundle(objectTemplate) {}

    // The object manager's camera position relative to this object becomes a point of the template (so of every
    // area of it), marked by a "DirectionArrow" object when that template exists.
    void addAbsolutePoint();
    AreaObjectTemplate* getAreaTemplate() const;

private:
    ~AreaObject() override = default;
};

static_assert(sizeof(AreaObject) <= c_objectPoolElementSize, "AreaObject does not fit objectPool");

// "Object.renderLines": drawing the area lines; the server never reads it.
inline bool renderAreaLines = false;

}  // namespace kesk::orn2::world
