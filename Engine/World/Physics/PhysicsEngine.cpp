/*
 * Turns throttle, gear and steering into thrust, wheel throttle and a load feedback value. Each
 * update first wakes the root body or copies its sleep counter, then, for thrust engines only,
 * pushes the body and turns the propeller. The push may change the throttle, so it has to come
 * before the propeller, which reads it.
 */
#include "Engine/World/Physics/PhysicsEngine.h"

#include <cmath>

#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/Lod/ILodObject.h"
#include "Engine/World/Physics/IPhysicsSystem.h"
#include "Engine/World/Physics/PhysicsMath.h"
#include "Engine/World/VehicleParts/Engine.h"

namespace kesk::orn2::world {

namespace {

constexpr float c_wakeThrottle = 0.05f;
constexpr float c_waterEngineIdleThrottle = 0.02f;
constexpr float c_idleThrust = 0.1f;
constexpr float c_slowPropellerThrottle = 0.08f;
constexpr float c_slowPropellerTurn = 400.0f;
constexpr float c_propellerTurn = 20.0f;
constexpr float c_trackSteer = 1.5f;
constexpr float c_feedbackDecay = 0.99f;

// A curve read at a percentage.
float curveAt(const OverTimeDistribution& curve, float percent) { return curve.valueAt(percent / 100.0f); }

}  // namespace

// A null query result leaves m_template null; hasType is then false and the gear factor and torque
// are 0.
void PhysicsEngine::setTemplate(IObjectTemplate* objectTemplate) {
    auto* engine = queryAs<IEngineTemplate>(objectTemplate, IID_IEngineTemplate);
    m_template = static_cast<EngineTemplate*>(engine);
}

bool PhysicsEngine::hasType(int32_t bits) const { return m_template && m_template->hasType(bits); }

// The curve is read at the gear's share of the top gear: gear 2 of 5 gives 40 percent, position
// 0.4. With a curve value of 0.5 and a differential of 2 the factor is 3.5 * 2 / 0.5 = 14.
float PhysicsEngine::getGearFactor() const {
    if (!m_template) return 0.0f;
    const float top = static_cast<float>(m_template->getNumberOfGears());
    const float ratio = curveAt(m_template->gearCurve(), 100.0f * static_cast<float>(m_gear) / top);
    return 3.5f * m_template->m_differential / ratio;
}

float PhysicsEngine::getThrottleTorque() const {
    if (!m_template) return 0.0f;
    const float open = std::fmin(std::fabs(m_throttle), 1.0f);
    return curveAt(m_template->torqueCurve(), 100.0f * open) * m_template->m_torque;
}

// At steer 0.4 the positive side gets 1 - 0.6 = 0.4 and the other 1.6. Steer beyond 2/3 makes one
// factor negative, so that track runs backwards.
float PhysicsEngine::steeringFactor(float side) const {
    if (!hasType(c_engineTracks) || side == 0.0f) return 1.0f;
    return side > 0.0f ? 1.0f - c_trackSteer * m_steer : 1.0f + c_trackSteer * m_steer;
}

float PhysicsEngine::getSideThrottle(float side) const {
    if (!hasType(c_engineTracks) || side == 0.0f) return m_throttle;
    return physicsmath::clampTo(steeringFactor(side) * m_throttle, -1.0f, 1.0f);
}

float PhysicsEngine::addWheelFeedback(const Vec3& force, const Vec3& direction, float gearFactor) {
    const float torque = getThrottleTorque();
    // Without torque the engine feels no load; a load beyond numbers is none either.
    float x = torque != 0.0f ? dot(force, direction) * gearFactor / torque : 0.0f;
    if (!std::isfinite(x)) x = 0.0f;
    if (hasType(c_engineGroundDrive)) x = physicsmath::clampTo(x, -1.0f, 1.0f);
    if (hasType(c_engineTracks)) {
        // A track reports its hardest wheel.
        m_wheelFeedback = m_throttle >= 0.0f ? std::fmax(m_wheelFeedback, x) : std::fmin(m_wheelFeedback, x);
        return x;
    }
    // A running mean with decay: two loads of 1 give 0.99, then (0.99 + 1) * 0.99 / 2 = 0.985.
    const float c = m_feedbackCount;
    m_wheelFeedback = (m_wheelFeedback * c + x) * c_feedbackDecay / (c + 1.0f);
    m_feedbackCount = c + 1.0f;
    return x;
}

void PhysicsEngine::update(float) {
    IPhysicsNode* root = getRootPhysicsNode();
    if (std::fabs(m_throttle) >= c_wakeThrottle) {
        // A negative sleep counter keeps the root from being woken by throttle.
        if (root && root->getSleepCounter() >= 0) root->wakeUp();
    } else if (root) {
        m_sleepCounter = root->getSleepCounter();
    }
    // Ground engines drive through their wheels only.
    if (!hasType(c_engineThrust)) return;
    push();
    turnPropeller();
}

void PhysicsEngine::push() {
    const Vec3 p = getPosition();
    // Without terrain the water lies at minus infinity, so every position counts as above it.
    const float water = geom::terrain ? geom::terrain->getWaterHeight(p.x, p.z) : -INFINITY;
    const bool waterEngine = hasType(c_engineWater);
    if (p.y < water) {
        if (!waterEngine) {
            m_throttle = 0.0f;
            return;
        }
    } else if (waterEngine && std::fabs(m_throttle) > c_waterEngineIdleThrottle) {
        // A propeller out of the water races without pushing.
        m_throttle = 1.0f;
        return;
    }
    IPhysicsNode* root = getRootPhysicsNode();
    if (!root) return;
    const Vec3 d = getTransform().row(2);
    // The speed is taken from the topmost node, because nodes of child parts keep no motion of
    // their own.
    IPhysicsNode* top = this;
    while (IPhysicsNode* up = top->getParentNode()) top = up;
    const float speedLimit = m_template->m_noPropellerEffectAtSpeed;
    const float loss = speedLimit != 0.0f ? dot(top->getVelocity(), d) * physicsmath::airFactor(p.y) / speedLimit : 0.0f;
    const float x = m_throttle - loss;
    // x * |x| squares but keeps the sign, so a body faster than its throttle allows is braked.
    // Throttle 0.8 with loss 0.5 gives 0.08 + 0.09 = 0.17.
    const float thrust = std::fabs(m_throttle) * c_idleThrust + x * std::fabs(x);
    const Vec3 force = scale(d, thrust);
    const float gearFactor = getGearFactor();
    // The force goes in unscaled, as addWheelFeedback multiplies by the gear factor itself.
    addWheelFeedback(force, d, gearFactor);
    root->addForceAtPoint(p, scale(force, gearFactor));
}

void PhysicsEngine::turnPropeller() {
    IObject* first = m_owner->getFirstChild();
    auto* lod = queryAs<ILodObject>(first, IID_ILodObject);
    if (!lod) return;
    if (ILodSelector* selector = lod->getLodSelector()) selector->setCompareValue(std::fabs(m_throttle));
    IObject* blade = first->getFirstChild();
    if (!blade) return;
    Mat4 turned = placementOf(blade);
    // The step is per call, not per second: throttle 0.05 turns by 20, throttle 0.5 by 10.
    const bool slow = std::fabs(m_throttle) < c_slowPropellerThrottle;
    turned.rotateAboutOwnZ(m_throttle * (slow ? c_slowPropellerTurn : c_propellerTurn));
    setObjectTransform(blade, turned);
}

}  // namespace kesk::orn2::world
