/*
 * Steps the suspension of one wheel. update picks the wheel's grip, measures how far the wheel
 * stands from its anchor, puts it back at the rest offset and pushes the root node with the spring
 * and damper force. The wheel's position has to be read before the wheel is put back, or there
 * would be no displacement left to measure. The displacement is kept between ticks because the
 * damper works on its change.
 */
#include "Engine/World/Physics/PhysicsSpring.h"

#include "Engine/Core/LogMessage.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/Physics/IPhysicsSystem.h"
#include "Engine/World/Physics/IResponsePhysics.h"
#include "Engine/World/Physics/PhysicsGripFlags.h"
#include "Engine/World/Physics/ResponsePhysics.h"
#include "Engine/World/VehicleParts/Spring.h"

namespace kesk::orn2::world {

namespace {

// The spring's pull per unit of gravity: 1 / 9.82, so a suspension sags alike under any gravity.
constexpr float c_strengthPerGravity = -0.101833f;
constexpr uint8_t c_parkedGrip = c_PGFRollGripWhenOccupied | c_PGFContactGrip;
constexpr uint8_t c_drivenGrip = c_PGFRollGripWhenOccupied | c_PGFRollGrip;

Vec3 rotate(const Mat4& t, const Vec3& v) {
    return add(add(scale(t.row(0), v.x), scale(t.row(1), v.y)), scale(t.row(2), v.z));
}

}  // namespace

PhysicsSpring::PhysicsSpring(SpringTemplate* springTemplate)
    : m_damping(springTemplate ? springTemplate->getDamping() : 0.5f),
      m_strength(springTemplate ? springTemplate->getStrength() : 1.0f) {
    m_forwardsToParent = false;
}

void PhysicsSpring::update(float dt) {
    IObject* wheel = queryAs<IObject>(m_owner, IID_IObject);
    if (!wheel) {
        VD_LOG_FATAL << "Child in suspension not composite object.";
        return;
    }
    IResponsePhysics* response = responsephysics::responseOf(wheel);
    // Both grip sets contain this flag, so the choice is made anew on the next tick; a wheel
    // without the flag keeps its grip.
    if (response && (response->getGrip() & c_PGFRollGripWhenOccupied)) {
        // A parked vehicle holds its wheels, a driven one rolls.
        auto* spring = responsephysics::asExactly<Spring>(wheel);
        response->setGrip(spring && spring->isOccupied() ? c_drivenGrip : c_parkedGrip);
    }
    IPhysicsNode* root = getRootPhysicsNode();
    if (!root || !root->isMobile()) {
        VD_LOG_FATAL << "Root parent not mobile in spring. This warning can be removed and a return instead.";
        return;
    }
    // A wheel on nothing has no anchor.
    IObject* parent = wheel->m_parent;
    if (!parent) return;
    const Mat4& mount = parent->getTransform();
    const Vec3& rootPosition = root->getPosition();
    // From the root's position to the anchor: the rest offset turned by the parent's rotation,
    // plus the parent's own distance from the root.
    const Vec3 lever = add(rotate(mount, m_restOffset), sub(parent->getPosition(), rootPosition));
    const Vec3 anchor = add(rootPosition, lever);
    const Vec3 displacement = sub(anchor, wheel->getPosition());
    const Vec3 previous = m_previousDisplacement;
    // Stored before the sleep test, so the damper of a waking wheel compares with the last tick
    // and not with the time before the sleep.
    m_previousDisplacement = displacement;

    m_sleepCounter = root->getSleepCounter();
    if (isSleeping()) return;
    Mat4 rest = Mat4::identity();
    rest.m[3][0] = m_restOffset.x;
    rest.m[3][1] = m_restOffset.y;
    rest.m[3][2] = m_restOffset.z;
    wheel->setRelativeTransform(rest);

    const float gravity = basicPhysicsSystem ? basicPhysicsSystem->getGravity() : 0.0f;
    const float k = gravity * c_strengthPerGravity;
    // With gravity at -9.82, k is about 1: a displacement of 0.1 at strength 20 gives a pull of 2.
    Vec3 pull = scale(displacement, k * m_strength);
    // Without a tick length the damper has no speed to work on.
    if (dt > 0.0f) {
        const Vec3 change = sub(displacement, previous);
        pull = add(pull, scale(Vec3(change.x / dt, change.y / dt, change.z / dt), m_damping));
    }
    // The displacement points from wheel to anchor, downward for a wheel pushed up, so the sign is
    // turned to lift the root.
    root->addForceAtRelativePoint(lever, scale(pull, -1.0f));
}

}  // namespace kesk::orn2::world
