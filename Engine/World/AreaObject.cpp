#include "Engine/World/AreaObject.h"

#include <algorithm>
#include <cmath>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/World/IObjectManager.h"
#include "Engine/World/IObjectTemplateManager.h"

namespace kesk::orn2::world {

IBase* AreaObjectTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new AreaObjectTemplate(), interfaceId);
}

IObjectTemplate* AreaObjectTemplate::queryClass(uint32_t classId) {
    if (classId == CID_AreaObjectTemplate) return this;
    return BundleTemplate::queryClass(classId);
}

IObject* AreaObjectTemplate::createObject() { return new AreaObject(this); }

void AreaObjectTemplate::grow(float x, float z) {
    m_boundsMin.x = std::min(m_boundsMin.x, x);
    m_boundsMin.z = std::min(m_boundsMin.z, z);
    m_boundsMax.x = std::max(m_boundsMax.x, x);
    m_boundsMax.z = std::max(m_boundsMax.z, z);
}

void AreaObjectTemplate::addLinePoint(const Vec2& point) {
    m_linePoints.push_back(point);
    const float away = 2.0f * m_triggerRadius;
    grow(point.x + std::copysign(away, point.x), point.y + std::copysign(away, point.y));
}

void AreaObjectTemplate::setTriggerRadius(float radius) {
    m_triggerRadius = std::fabs(radius);
    const float away = 2.0f * m_triggerRadius;
    grow(-away, -away);
    grow(away, away);
}

AreaObjectTemplate* AreaObject::getAreaTemplate() const {
    // The constructor takes nothing else.
    return static_cast<AreaObjectTemplate*>(getSimpleTemplate());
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
    if (!marker) return;
    marker->init();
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
