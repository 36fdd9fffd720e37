#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/BoundingBox.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/Bundle.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/GameTemplateClassIds.h"

namespace kesk::orn2::world {

// The template of an area on the ground: a trigger radius and a closed polyline of points in the x/z plane,
// relative to the area object, with the box that holds them. The box only grows.
class AreaObjectTemplate final : public BundleTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_AreaObjectTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;
    // The bundle's lines, then the radius and every point.
    bool saveAsScript(io::IStream* out) override;

    // Appends the point and grows the box by it moved twice the trigger radius away from the origin in x and z.
    void addLinePoint(const Vec2& point);
    // The absolute value; the box grows to twice it either way on every axis.
    void setTriggerRadius(float radius);
    float getTriggerRadius() { return m_triggerRadius; }
    const std::vector<Vec2>& getLinePoints() const { return m_linePoints; }
    const BoundingBox& getAreaBox() const { return m_areaBox; }
    const Vec3& getBoundsMin() const { return m_areaBox.min; }
    const Vec3& getBoundsMax() const { return m_areaBox.max; }

private:
    AreaObjectTemplate() = default;
    ~AreaObjectTemplate() override = default;

    std::vector<Vec2> m_linePoints;
    float m_triggerRadius = 0.0f;
    BoundingBox m_areaBox;
};

// The template's marker of a new point, when a template of this name exists.
constexpr const char* c_directionArrowTemplate = "DirectionArrow";

// Where a viewer stands against an area: whether it was tested at all (three points at least), inside the box,
// and the nearest point of the closed line with its squared distance in the x/z plane.
struct AreaTest {
    bool tested = false;
    bool inBox = false;
    bool withinRadius = false;
    Vec3 nearest;
    float distanceSquared = 0.0f;
};

// A placed area. Each frame it measures how far the object manager's camera is from its line; within the radius
// its sound would sit at the nearest point and play. No object has a sound on this server, so the test changes
// nothing here.
// Seam: the sound side (place, play, stop) has no interface on this server; `m_sound` stays null.
class AreaObject final : public Bundle {
public:
    explicit AreaObject(AreaObjectTemplate* objectTemplate);

    void init() override;
    void frameUpdate(float dt) override;

    // The camera's position relative to this object becomes a point of the template (so of every area of it),
    // marked by a "DirectionArrow" object when that template exists.
    void addAbsolutePoint();
    AreaObjectTemplate* getAreaTemplate() const;
    // The area test of a viewer at `viewer` (only x and z count).
    AreaTest testViewer(const Vec3& viewer);
    const Mat4& getSoundMatrix() const { return m_soundMatrix; }

private:
    ~AreaObject() override;

    Mat4 m_soundMatrix;
};

static_assert(sizeof(AreaObject) <= c_objectPoolElementSize, "AreaObject does not fit objectPool");

// The last area object made; null once any area object goes. The set-up answers it.
inline AreaObject* currentAreaObject = nullptr;

// "Object.renderLines": drawing the area lines; the server never reads it.
inline bool renderAreaLines = false;

}  // namespace kesk::orn2::world
