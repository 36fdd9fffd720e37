/*
 * Turns a float's depth under water into an upward acceleration, plus a vertical damping term, on
 * the parent body. Each update carries the dive and sink values into wake-ups, follows the root's
 * sleep counter, then measures the submersion and feeds it to the buoyancy. The float's own motion
 * fields stay untouched, so without a parent nothing is pushed.
 */
#include "Engine/World/Physics/PhysicsFloatingBundle.h"

#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/Physics/PhysicsMath.h"
#include "Engine/World/VehicleParts/FloatingBundle.h"

namespace kesk::orn2::world {

namespace {

// Buoyancy is given for this gravity; the world's own scales it, so a float holds its depth under any gravity.
constexpr float c_liftGravity = -9.82f;
// The vertical damping per unit of body area, and how much more of it the water adds at full submersion.
constexpr float c_floatDamping = 100.0f;
constexpr float c_underWaterDamping = 25.0f;

}  // namespace

PhysicsFloatingBundle::PhysicsFloatingBundle(FloatingBundleTemplate* floatTemplate)
    : m_maxLift(floatTemplate ? floatTemplate->m_floatMaxLift : 10.0f),
      m_minLift(floatTemplate ? floatTemplate->m_floatMinLift : 10.0f),
      m_template(floatTemplate) {}

float PhysicsFloatingBundle::submersion(float floatY, float waterY, float hullHeight, float sinkOffset) {
    if (!(hullHeight > 0.0f)) return 0.0f;
    // With the float at 1, water at 0 and a hull of 2 this gives -0.5; a sink offset of 1 brings
    // it to 0, where lift ends.
    return (floatY - hullHeight - waterY + sinkOffset) / hullHeight;
}

float PhysicsFloatingBundle::buoyancy(float s, float blend, float maxLift, float minLift, float gravity) {
    const float lift = blend * maxLift + (1.0f - blend) * minLift;
    // With gravity at -9.82, s at -0.5 and a lift of 10 the push is 5 upwards.
    return gravity * (-s * lift) / c_liftGravity;
}

void PhysicsFloatingBundle::update(float) {
    IPhysicsNode* parent = getParentNode();
    if (m_dive != 0.0f && parent) parent->wakeUp();
    if (m_sinkingRate != 0.0f) {
        m_sinkOffset += m_sinkingRate;
        if (parent) parent->wakeUp();
    }
    // Read after the wake-ups above, so a root parent just woken lets this float act in the same
    // tick.
    if (IPhysicsNode* root = getRootPhysicsNode()) m_sleepCounter = root->getSleepCounter();
    if (isSleeping()) return;

    const Vec3 p = getPosition();
    const float water = geom::terrain ? geom::terrain->getWaterHeight(p.x, p.z) : 0.0f;
    const float hull = m_template ? m_template->m_hullHeight : 1.0f;
    float s = submersion(p.y, water, hull, m_sinkOffset);
    if (s >= 0.0f) return;
    // Uses s before its limit, as the blend goes by depth in world units: hull 2 and s -0.25 give
    // 0.5, midway between the two lifts.
    const float blend = physicsmath::clampTo(m_dive - s * hull, 0.0f, 1.0f);
    if (s < -1.0f) s = -1.0f;
    const float lift = buoyancy(s, blend, m_maxLift, m_minLift, physicsmath::currentGravity());
    if (!parent) return;
    Vec3 size;
    if (!getBodySize(parent->getOwner(), size)) {
        VD_LOG_FATAL << "No geometry for parent in floatingBundle.";
        return;
    }
    const float mass = parent->getMass();
    const float vy = parent->getVelocityAtPoint(p).y;
    const float damping = mass > 0.0f ? parent->getDrag() * ((1.0f - s) + c_underWaterDamping * s) * c_floatDamping *
                                            size.x * size.z / mass * vy
                                      : 0.0f;
    parent->addForceAtPoint(p, Vec3(0.0f, damping + lift, 0.0f));
}

}  // namespace kesk::orn2::world
