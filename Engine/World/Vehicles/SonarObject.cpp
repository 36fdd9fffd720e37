/*
 * Lets a vehicle's sonar ping for the local player when it hears other sonars, and lists the
 * armored objects around it as contacts. Each update first counts down the pending ping and then,
 * at intervals, scans the surroundings; a scan may set the ping timer that later updates count
 * down. Contacts are collected separately on request and touch neither timer. Both searches borrow
 * the object manager's scratch vector and look at root objects, so a vehicle is met once and its
 * sonar part is then sought among its children.
 */
#include "Engine/World/Vehicles/SonarObject.h"

#include <algorithm>
#include <cmath>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/World/IArmor.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/IPlayerControlObjectTemplate.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/ISoundInstance.h"
#include "Engine/World/ObjectFlagPredicator.h"

namespace kesk::orn2::world {

namespace sonarobject {
namespace {

constexpr float c_scanInterval = 0.1f;
// Floor for the ping interval of 2 * t, reached once a contact is nearer than a fifth of the
// radius.
constexpr float c_shortestPing = 0.4f;
constexpr float c_lowestPitch = 0.1f;

// Goes by the template's class id, so the object itself needs no cast; null is simply not a sonar.
bool isSonarPart(IObject* object) {
    return object && object->m_template && object->m_template->getClassId() == CID_SonarObjectTemplate;
}

bool hasArmor(IObject* object) { return object->getComponent(IID_IArmor, IID_IArmor) != nullptr; }

// The team of the object's root when the root is a position a player can take, else -1.
int32_t rootTeam(IObject* object) {
    auto* control = queryAs<IPlayerControlObject>(getRootObject(object), IID_IPlayerControlObject);
    return control ? control->getTeam() : -1;
}

// Whether the local player sits in a position that hears sonars.
bool localPlayerListens() {
    IPlayer* player = playerManager ? playerManager->getLocalPlayer() : nullptr;
    IObject* vehicle = player ? player->getVehicle() : nullptr;
    // The class is checked before the template is queried, so a player on foot hears no sonar.
    if (!vehicle || !vehicle->m_template || vehicle->m_template->getClassId() != CID_PlayerControlObjectTemplate)
        return false;
    auto* position = queryAs<IPlayerControlObjectTemplate>(vehicle->m_template, IID_IPlayerControlObjectTemplate);
    return position && (position->getSubPos() || position->getSonarPos());
}

}  // namespace
}  // namespace sonarobject

using namespace sonarobject;

IBase* SonarObjectTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new SonarObjectTemplate(), interfaceId);
}

IObjectTemplate* SonarObjectTemplate::queryClass(uint32_t classId) {
    if (classId == CID_SonarObjectTemplate) return this;
    return BundleTemplate::queryClass(classId);
}

IObject* SonarObjectTemplate::createObject() { return new SonarObject(this); }

SonarObject::SonarObject(SonarObjectTemplate* objectTemplate)
    : Bundle(objectTemplate), m_sonarTemplate(objectTemplate) {
    // A new sonar has no updates, and scan skips sonars without hasUpdate, so it neither hears nor
    // is heard until that flag is set.
    setFlags(0, visible | hasUpdate);
    if (ISoundInstance* sound = soundInstanceOf(m_sound)) sound->stop();
}

void SonarObject::init() {
    Bundle::init();
    // Cleared again after the base init, so the sonar ends up invisible whatever that did with the
    // flag.
    setFlags(0, visible);
}

void SonarObject::update(float dt, uint32_t updateFlags) {
    if (updateFlags & c_physicsOnlyUpdate) return;
    // Both timers stand still while the local player is not listening.
    if (!localPlayerListens()) return;
    if (m_pingTimer > 0.0f) {
        m_pingTimer -= dt;
        if (m_pingTimer <= 0.0f) {
            // Exactly zero means that no ping is pending; scan compares with 0.0f, so a small
            // negative rest would not do.
            m_pingTimer = 0.0f;
            if (ISoundInstance* sound = soundInstanceOf(m_sound)) sound->start();
        }
    }
    if (m_sonarTemplate && m_sonarTemplate->m_scanForEnemySonars) {
        m_scanTimer -= dt;
        if (m_scanTimer <= 0.0f) {
            scan();
            // The overshoot is dropped, so at most one scan runs per update. With dt 0.03 the
            // timer goes 0.07, 0.04, 0.01, -0.02 and the scan comes on the fourth update.
            m_scanTimer = c_scanInterval;
        }
    }
}

void SonarObject::scan() {
    const float radius = m_sonarTemplate ? m_sonarTemplate->m_detectionRadius : 0.0f;
    // Written as a negation so that NaN is refused too; the radius is a divisor below.
    if (!objectManager || !(radius > 0.0f)) return;
    const Vec3 here = worldPositionOf(this);
    // The vector belongs to the object manager, so nothing called inside the loop may refill it.
    ObjectVector& found = objectManager->getScratchVector();
    ObjectFlagPredicator roots(root);
    objectManager->getObjectsInRadius(here, radius, found, &roots);
    IObject* ownRoot = getRootObject(this);
    const int32_t ownTeam = rootTeam(this);
    for (IObject* object : found) {
        if (!object || object == ownRoot || !hasArmor(object)) continue;
        IObject* heard = findSonarObject(object);
        if (!heard || (heard->m_flags & disabled) || !(heard->m_flags & hasUpdate)) continue;
        auto* heardSonar = dynamic_cast<SonarObject*>(heard);
        // A sonar that scans is not heard by others; only those that do not scan give themselves
        // away.
        if (heardSonar && heardSonar->m_sonarTemplate && heardSonar->m_sonarTemplate->m_scanForEnemySonars) continue;
        // Roots that are no player position have no team to compare and stay audible.
        if (auto* control = queryAs<IPlayerControlObject>(object, IID_IPlayerControlObject);
            control && control->getTeam() == ownTeam)
            continue;
        const Vec3 there = worldPositionOf(heard);
        const float dx = here.x - there.x, dz = here.z - there.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        // Tested again because the distance is now to the sonar part, not the root, and leaves
        // height out.
        if (d > radius) continue;
        const float t = d / radius;
        // With radius 100, a contact at 50 gives t 0.5 and an interval of 1.0; at 10 it gives t
        // 0.1, and 0.2 is raised to 0.4.
        const float interval = std::max(2.0f * t, c_shortestPing);
        // Only a ping due sooner than the pending one takes over, so the nearest contact sets the
        // pace whatever the order of the list.
        if (m_pingTimer == 0.0f || interval < m_pingTimer) {
            m_pingTimer = interval;
            if (ISoundInstance* sound = soundInstanceOf(m_sound)) {
                sound->setParameter(0, std::max(t, c_lowestPitch));
                sound->start();
            }
        }
    }
}

// Unlike scan, this keeps the sonar's own root and its own team, and asks for armor but not for a
// sonar part.
void SonarObject::getContacts(SonarContacts& contacts) {
    contacts.clear();
    const float radius = m_sonarTemplate ? m_sonarTemplate->m_detectionRadius : 0.0f;
    if (!objectManager || !(radius > 0.0f)) return;
    // The template needs no check here, since a null one gave radius 0 and returned above.
    const bool radar = m_sonarTemplate->m_enableRadarMode;
    const Vec3 here = worldPositionOf(this);
    ObjectVector& found = objectManager->getScratchVector();
    ObjectFlagPredicator roots(root);
    objectManager->getObjectsInRadius(here, radius, found, &roots);
    for (IObject* object : found) {
        if (!object || !hasArmor(object)) continue;
        const Vec3 there = worldPositionOf(object);
        const float dx = here.x - there.x, dy = here.y - there.y, dz = here.z - there.z;
        // dy is positive for a contact with a lower y. Radar mode keeps those level or higher, the
        // other mode those level or lower, both up to one radius away.
        if (radar ? (dy > 0.0f || dy * dy > radius * radius) : (dy < 0.0f || dy > radius)) continue;
        if (dx * dx + dz * dz > radius * radius) continue;
        // A level contact gets 1. With radius 100, one 30 lower gets 0.7 and, in radar mode, one
        // 30 higher gets 1.3, so the range is 0 to 2.
        contacts.emplace_back(object, 1.0f - dy / radius);
    }
}

// Searches depth first and returns the first match; the object passed in is not tested itself.
IObject* findSonarObject(IObject* object) {
    if (!object) return nullptr;
    for (IObject* child = object->getFirstChild(); child; child = child->m_nextSibling) {
        if (isSonarPart(child)) return child;
        if (IObject* below = findSonarObject(child)) return below;
    }
    return nullptr;
}

namespace sonarobject {
namespace {

constexpr auto c_target = &activeTemplateOf<SonarObjectTemplate, CID_SonarObjectTemplate>;

ConsoleField<&SonarObjectTemplate::m_detectionRadius> s_detectionRadius(gameTemplateCommand(GTFSonar, 1),
                                                                        "detectionRadius", c_target);
// Makes a sonar scan and at the same time hides it from the scans of others.
ConsoleField<&SonarObjectTemplate::m_scanForEnemySonars> s_scanForEnemySonars(gameTemplateCommand(GTFSonar, 2),
                                                                              "scanForEnemySonars", c_target);
ConsoleField<&SonarObjectTemplate::m_enableRadarMode> s_enableRadarMode(gameTemplateCommand(GTFSonar, 3),
                                                                        "enableRadarMode", c_target);

}  // namespace
}  // namespace sonarobject

}  // namespace kesk::orn2::world
