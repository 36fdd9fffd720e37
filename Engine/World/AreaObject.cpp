/*
 * Measures how near a viewer is to a closed ground line that many placed areas can share through
 * their template. Script commands feed points and a radius into the template, which also grows a
 * coarse box; each placed area adds its own position to those points when it tests a viewer. The
 * box rejects distant viewers cheaply before the walk over the segments. The console bindings at
 * the end reach either the active template or the active placed object.
 */
#include "Engine/World/AreaObject.h"

#include <cmath>
#include <sstream>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IObjectTemplateManager.h"

namespace kesk::orn2::world {

// Refuses to be made as part of an outer object; an interface the new template does not answer
// ends in its release.
IBase* AreaObjectTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new AreaObjectTemplate(), interfaceId);
}

IObjectTemplate* AreaObjectTemplate::queryClass(uint32_t classId) {
    if (classId == CID_AreaObjectTemplate) return this;
    return BundleTemplate::queryClass(classId);
}

IObject* AreaObjectTemplate::createObject() { return new AreaObject(this); }

// The radius has to be written before the points: on replay addLinePoint grows the box by the
// radius in force at that moment.
bool AreaObjectTemplate::saveAsScript(io::IStream* out) {
    if (!BundleTemplate::saveAsScript(out)) return false;
    std::ostringstream text;
    text << "ObjectTemplate.triggerRadius " << m_triggerRadius << '\n';
    for (const Vec2& point : m_linePoints) text << "ObjectTemplate.addLinePoint " << point << '\n';
    writeScript(out, text.str());
    return true;
}

void AreaObjectTemplate::addLinePoint(const Vec2& point) {
    m_linePoints.push_back(point);
    const float away = 2.0f * m_triggerRadius;
    // Not copysign: a point at -0 counts as on the positive side.
    const auto outward = [away](float v) { return v >= 0.0f ? v + away : v - away; };
    m_areaBox.addPoint(outward(point.x), 0.0f, outward(point.y));
}

void AreaObjectTemplate::setTriggerRadius(float radius) {
    // A script value of -5 is kept as 5, and the box then reaches at least from -10 to 10. The y
    // extent this gives is what lets the height part of the box test in testViewer pass.
    m_triggerRadius = std::fabs(radius);
    const float away = 2.0f * m_triggerRadius;
    m_areaBox.addPoint(away, away, away);
    m_areaBox.addPoint(-away, -away, -away);
}

AreaObject::AreaObject(AreaObjectTemplate* objectTemplate) : Bundle(objectTemplate) {
    for (uint32_t flag : {hasSecondUpdate, hasUpdate, saveable, inGrid, visible}) setFlags(flag, 0);
    m_soundMatrix = Mat4::identity();
    currentAreaObject = this;
}

AreaObject::~AreaObject() { currentAreaObject = nullptr; }

void AreaObject::init() {
    Bundle::init();
    // A sound would be stopped here; none exists on this server.
}

AreaObjectTemplate* AreaObject::getAreaTemplate() const {
    // The constructor takes nothing else.
    return static_cast<AreaObjectTemplate*>(getSimpleTemplate());
}

// Works in two stages, box then line. For points (0,0), (10,0), (10,10), an area at x 100, z 200
// and a viewer at x 105, z 203, the squared distances to the three segments are 9, 25 and 2, so
// the nearest point is (104, 204). A radius of 2 then counts as within, as 2 is less than 4.
AreaTest AreaObject::testViewer(const Vec3& viewer) {
    AreaTest test;
    AreaObjectTemplate* t = getAreaTemplate();
    const std::vector<Vec2>& points = t->getLinePoints();
    if (points.size() < 3) return test;
    test.tested = true;
    const Vec3 own = getTransform().row(3);
    const float dx = viewer.x - own.x;
    const float dz = viewer.z - own.z;
    const BoundingBox& box = t->getAreaBox();
    // The box is relative to the area, so the viewer's offset is tested. For y the offset is taken
    // as 0, which leaves the viewer's height out.
    test.inBox = box.min.x <= dx && dx <= box.max.x && box.min.y <= 0.0f && 0.0f <= box.max.y && box.min.z <= dz &&
                 dz <= box.max.z;
    // Leaves nearest and distanceSquared at their defaults, so callers must look at withinRadius
    // before they use either.
    if (!test.inBox) return test;
    float best = 6666666496.0f;
    Vec2 nearest;
    const size_t n = points.size();
    // Runs to n inclusive: the last round joins the last point to point 0 through the modulo and
    // closes the line.
    for (size_t i = 1; i <= n; ++i) {
        const Vec2 a(own.x + points[i - 1].x, own.z + points[i - 1].y);
        const Vec2 b(own.x + points[i % n].x, own.z + points[i % n].y);
        const float ex = b.x - a.x, ez = b.y - a.y;
        const float length = std::sqrt(ex * ex + ez * ez);
        Vec2 candidate = a;
        // Two equal points make a segment without a direction: its start stands for it.
        if (length > 0.0f) {
            // Projects the viewer on the unit direction: a negative result keeps the start, one
            // beyond the length takes the end, and one between gives the foot of the
            // perpendicular.
            const float ux = ex / length, uz = ez / length;
            const float along = ux * (viewer.x - a.x) + uz * (viewer.z - a.y);
            if (along > length)
                candidate = b;
            else if (along >= 0.0f)
                candidate = Vec2(a.x + along * ux, a.y + along * uz);
        }
        const float cx = viewer.x - candidate.x, cz = viewer.z - candidate.y;
        const float d2 = cx * cx + cz * cz;
        if (d2 < best) {
            best = d2;
            nearest = candidate;
        }
    }
    test.nearest = Vec3(nearest.x, own.y, nearest.y);
    test.distanceSquared = best;
    const float radius = t->getTriggerRadius();
    // Strictly less, so a viewer exactly on the radius is outside and a radius of 0 holds nobody.
    test.withinRadius = best < radius * radius;
    return test;
}

void AreaObject::frameUpdate(float) {
    IObject* camera = objectManager ? objectManager->getCamera() : nullptr;
    if (!camera) return;
    const AreaTest test = testViewer(camera->getPosition());
    if (!test.tested || !test.withinRadius) return;  // where a sound would be stopped
    if (!m_sound) return;
    m_soundMatrix.setRow(3, test.nearest);
}

void AreaObject::addAbsolutePoint() {
    IObject* camera = objectManager ? objectManager->getCamera() : nullptr;
    if (!camera) return;
    const Vec3 own = getPosition();
    const Vec3& seen = camera->getPosition();
    const Vec3 p(seen.x - own.x, seen.y - own.y, seen.z - own.z);
    getAreaTemplate()->addLinePoint(Vec2(p.x, p.z));
    IObjectTemplate* arrow = objectTemplateManager ? objectTemplateManager->getTemplate(c_directionArrowTemplate) : nullptr;
    IObject* marker = arrow ? arrow->createObject() : nullptr;
    // The point is already in the template here; without a marker only the visible sign of it is
    // missing.
    if (!marker) return;
    marker->init();
    // The marker stands under or over the camera at the area's own height, since the line has no
    // height of its own.
    marker->setPosition(Vec3(own.x + p.x, own.y, own.z + p.z));
}

namespace areaobject {
namespace {

using T = AreaObjectTemplate;

constexpr auto& area = activeTemplateOf<T, CID_AreaObjectTemplate>;
constexpr auto& placed = activeObjectOf<AreaObject, CID_AreaObjectTemplate>;

ConsoleMethod<&AreaObject::addAbsolutePoint> s_addAbsolutePoint(gameTemplateCommand(GTFRunningAreaObject, 1),
                                                               "addAbsolutePoint", &placed);
ConsoleField<&renderAreaLines> s_renderLines(gameTemplateCommand(GTFRenderLines, 1), "renderLines");
ConsoleMethod<&T::addLinePoint> s_addLinePoint(gameTemplateCommand(GTFAreaObject, 1), "addLinePoint", &area);
ConsoleProperty<&T::getTriggerRadius, &T::setTriggerRadius> s_triggerRadius(gameTemplateCommand(GTFAreaObject, 2),
                                                                            "triggerRadius", &area);

}  // namespace
}  // namespace areaobject

}  // namespace kesk::orn2::world
