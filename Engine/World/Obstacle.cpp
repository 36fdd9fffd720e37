/*
 * Makes obstacle templates and their objects, and decides what a contact with an obstacle does.
 * The damage set from the console stays in the template; the collision code here does not apply
 * it.
 */
#include "Engine/World/Obstacle.h"

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/Object/IObjectTemplate.h"

namespace kesk::orn2::world {

IBase* ObstacleTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new ObstacleTemplate(), interfaceId);
}

IObjectTemplate* ObstacleTemplate::queryClass(uint32_t classId) {
    if (classId == CID_ObstacleTemplate) return this;
    return BundleTemplate::queryClass(classId);
}

IObject* ObstacleTemplate::createObject() { return new Obstacle(this); }

// True leaves a soldier's contact to his own handling. The class id is compared exactly, and a
// null object or one without a template counts as no soldier.
bool Obstacle::handleCollision(IObject* other, const Vec3&, const Vec3&, const Vec3&, int32_t, int32_t) {
    if (other && other->m_template && other->m_template->getClassId() == CID_VDSoldierTemplate) return true;
    handleMessage(0, 0);
    return false;
}

namespace obstacle {
namespace {

ConsoleField<&ObstacleTemplate::m_damage> s_damage(gameTemplateCommand(GTFObstacle, 1), "damage",
                                                   &activeTemplateOf<ObstacleTemplate, CID_ObstacleTemplate>);

}  // namespace
}  // namespace obstacle

}  // namespace kesk::orn2::world
