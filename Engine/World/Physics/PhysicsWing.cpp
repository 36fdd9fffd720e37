/*
 * Turns the flow past a wing into a force on the topmost forwarding node. update scales the wing
 * and flap lift by gravity, takes the velocity at the wing's point less the wind, and sends it
 * through computeLift for the angle curve and liftIn for the medium. When the template regulates,
 * computeLift runs again for straight flight and the result goes back to the wing as a value from
 * -1 to 1. m_wingFrame has to be current before update, as the lift axis is read from it.
 */
#include "Engine/World/Physics/PhysicsWing.h"

#include <cmath>

#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/Physics/IPhysicsSystem.h"
#include "Engine/World/Physics/PhysicsMath.h"
#include "Engine/World/VehicleParts/Wing.h"

namespace kesk::orn2::world {

namespace {

constexpr float c_wingLiftGravity = -9.82f;
constexpr float c_stallDegrees = 45.0f;
// 22.5 squared: where the lift curve peaks at 1.
constexpr float c_peakSquared = 506.25f;
constexpr float c_wingDegreesPerRadian = 57.295776f;
constexpr float c_liftPerSpeedSquared = 0.0025f;
constexpr float c_hydrofoil = 10.0f;
constexpr float c_mostLift = 200.0f;

}  // namespace

PhysicsWing::PhysicsWing(WingTemplate* wingTemplate) : m_template(wingTemplate) {}

float PhysicsWing::computeLift(const Vec3& v, const Vec3& n, float coefficient) {
    const float speed = length(v);
    // Without speed there is no angle to the flow, and the division below would fail.
    if (speed == 0.0f) return 0.0f;
    const float c = dot(v, n) / speed;
    float f = 0.0f;
    if (c != 0.0f) {
        // Rounding can carry c slightly past 1, where asin yields NaN.
        const float a = std::asin(physicsmath::clampTo(c, -1.0f, 1.0f)) * c_wingDegreesPerRadian;
        // At 10 degrees f is 10 * 35 / 506.25, about 0.69, and at -10 the same with a minus sign.
        // Both branches reach 0 at 45 degrees, so f does not jump there.
        if (a >= 0.0f && a < c_stallDegrees)
            f = a * (c_stallDegrees - a) / c_peakSquared;
        else if (a < 0.0f && a > -c_stallDegrees)
            f = a * (a + c_stallDegrees) / c_peakSquared;
    }
    return speed * speed * (0.75f * f + 0.25f * c) * coefficient * c_liftPerSpeedSquared;
}

float PhysicsWing::liftIn(float lift, float height, bool inAir) {
    lift *= inAir ? physicsmath::airFactor(height) : c_hydrofoil;
    return physicsmath::clampTo(lift, -c_mostLift, c_mostLift);
}

void PhysicsWing::update(float) {
    if (!m_wing || !m_template) return;
    const float gravity = physicsmath::currentGravity();
    // Under a gravity of -9.82 the factor is 1 and e is just the sum of both lifts.
    const float e = (m_wing->m_wingLift + m_wing->m_flapLift) * gravity / c_wingLiftGravity;
    IPhysicsNode* top = getTopForwardingNode();
    IPhysicsNode* parent = getParentNode();
    if (!top || !parent) return;
    const Mat4& body = top->getTransform();
    const Vec3 offset = add(m_template->m_positionOffset, getRelativeTransform().row(3));
    const Vec3 at = add(parent->getPosition(), rotateVector(offset, body));

    const float water = geom::terrain ? geom::terrain->getWaterHeight(at.x, at.z) : 0.0f;
    const bool inAir = at.y >= water;
    Vec3 v = getVelocityAtPoint(at);
    if (inAir && basicPhysicsSystem) v = sub(v, basicPhysicsSystem->getWind());
    const Vec3 axis = m_wingFrame.row(1);
    const float lift = liftIn(computeLift(v, axis, e), at.y, inAir);
    // A positive lift means that the surface moves along its axis, so the force points the other
    // way.
    top->addForceAtPoint(at, scale(axis, -lift));

    if (!m_template->m_regulate) return;
    // The same speed, but straight along the third row of the body's transform, so the present
    // slip and climb do not enter the regulator.
    const Vec3 straight = scale(body.row(2), length(v));
    const float level = computeLift(straight, axis, e);
    const float trimmed = m_wing->liftAtAngle(straight, -m_template->m_pitchOffset, e);
    const float r = -(trimmed * m_template->m_wingToRegulatorRatio + level + m_template->m_regulateToLift) * gravity /
                    c_wingLiftGravity;
    m_wing->m_regulatorValue = physicsmath::clampTo(r, -1.0f, 1.0f);
}

}  // namespace kesk::orn2::world
