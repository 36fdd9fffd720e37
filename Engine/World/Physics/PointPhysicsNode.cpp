/*
 * Moves a point mass whose place is kept by its owner: position, transform and radius go through
 * the owner object, while velocity and acceleration are held here. Callers sum accelerations
 * between ticks; update adds the drag, integrates in four sub-steps, moves the owner and starts
 * the next sum with gravity. Questions about turning get constant vectors. The owner has to be set
 * before positions are asked for or the node is stepped.
 */
#include "Engine/World/Physics/PointPhysicsNode.h"

#include "Engine/Core/LogMessage.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/Physics/IPhysicsSystem.h"
#include "Engine/World/Physics/PhysicsMath.h"
#include "Engine/World/Physics/PhysicsPools.h"

namespace kesk::orn2::world {


namespace {

constexpr uint32_t c_pointNodeElementSize = sizeof(PointPhysicsNode);
constexpr int c_subSteps = 4;


}  // namespace

void* PointPhysicsNode::operator new(size_t size) noexcept {
    return allocatePhysicsElement(pointPhysicsNodePool, c_pointNodeElementSize, size);
}

void PointPhysicsNode::operator delete(void* element) { freePhysicsElement(pointPhysicsNodePool, element); }

uint32_t PointPhysicsNode::release() {
    // The count is copied first, because the member is gone once the object has deleted itself.
    const int32_t left = --m_refCount;
    if (left == 0) delete this;
    return static_cast<uint32_t>(left);
}

IBase* PointPhysicsNode::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IPhysicsNode) return interfaceOf<IPhysicsNode>(this);
    return nullptr;
}

float PointPhysicsNode::getRadius() { return m_owner->getRadius(); }
const Mat4& PointPhysicsNode::getTransform() { return m_owner->getTransform(); }
void PointPhysicsNode::setTransform(const Mat4& transform) { m_owner->setTransform(transform); }
const Mat4& PointPhysicsNode::getRelativeTransform() { return m_owner->getRelativeTransform(); }
const Vec3& PointPhysicsNode::getPosition() { return m_owner->getPosition(); }
void PointPhysicsNode::setPosition(const Vec3& position) { m_owner->setPosition(position); }
const Vec3& PointPhysicsNode::getRelativePosition() { return m_owner->getRelativePosition(); }
const Vec3& PointPhysicsNode::getAngularVelocity() { return physicsmath::c_zero; }
void PointPhysicsNode::addVelocity(const Vec3& velocity) { m_velocity = add(m_velocity, velocity); }

// The second argument is summed as an acceleration, with no division by the mass, and the point of
// attack is ignored.
void PointPhysicsNode::addForceAtPoint(const Vec3&, const Vec3& acceleration) {
    m_acceleration = add(m_acceleration, acceleration);
}

void PointPhysicsNode::addForceAtRelativePoint(const Vec3&, const Vec3& acceleration) {
    m_acceleration = add(m_acceleration, acceleration);
}

const Vec3& PointPhysicsNode::getAngularAcceleration() { return physicsmath::c_zero; }
const Vec3& PointPhysicsNode::getFrictionAngularAcceleration() { return physicsmath::c_zero; }
const Vec3& PointPhysicsNode::getDragOffset() { return physicsmath::c_zero; }
const Vec3& PointPhysicsNode::getCenterOfMassOffset() { return physicsmath::c_zero; }
const Vec3& PointPhysicsNode::getInertiaModifier() { return physicsmath::c_unit; }

// This also drops the gravity that the last update left in the sum, so the next step runs without
// it.
int PointPhysicsNode::resetMotion() {
    m_velocity = m_acceleration = Vec3();
    return 0;
}

// A point moves every tick, asleep or not: nothing but this step consumes its acceleration.
void PointPhysicsNode::update(float dt) {
    // Without a physics system the point moves in still air and without gravity.
    const Vec3 wind = basicPhysicsSystem ? basicPhysicsSystem->getWind() : Vec3();
    const float gravity = basicPhysicsSystem ? basicPhysicsSystem->getGravity() : 0.0f;
    if (m_drag > 0.0f) {
        // The drag is divided by the mass. Below the limit it is left out, and the point still
        // moves.
        if (m_mass < physicsmath::c_minDragMass) {
            VD_LOG_FATAL << "Mass 0 when calculating drag.";
        } else {
            const float r = getRadius();
            const float s = physicsmath::waterScale(physicsmath::waterFactor(m_waterDepth, r));
            // The water scale applies to the point's own velocity only, and the wind is subtracted
            // afterwards. The drag grows in proportion to this relative speed, not to its square.
            const Vec3 relative = sub(scale(m_velocity, s), wind);
            m_acceleration = sub(m_acceleration, scale(relative, 3.1415927f * r * r * m_drag / m_mass));
        }
    }

    // A non-finite position would reach the spatial grid: what is not finite is dropped and the point stays.
    physicsmath::zeroIfNotFinite(m_acceleration);
    const float h = dt / c_subSteps;
    Vec3 position = getPosition();
    // The velocity is advanced before the position. From rest, with an acceleration of -10 and dt
    // 0.04, the velocities are -0.1, -0.2, -0.3 and -0.4, and the point moves by -0.01.
    for (int i = 0; i < c_subSteps; ++i) {
        m_velocity = add(m_velocity, scale(m_acceleration, h));
        position = add(position, scale(m_velocity, h));
    }
    // A velocity that is not finite is reset and the owner stays put; if only the position
    // overflowed, the velocity is kept and just the move is dropped.
    if (!isFinite(m_velocity))
        m_velocity = Vec3();
    else if (isFinite(position))
        setPosition(position);
    m_acceleration = Vec3();
    // Gravity waits here for the next step and is joined by the forces added until then. A new
    // node therefore takes its first step without gravity.
    m_acceleration.y += gravity * m_gravityModifier;
}

}  // namespace kesk::orn2::world
