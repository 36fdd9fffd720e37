/*
 * Integrates the motion of a root body and passes pushes on child parts up to it. Between updates,
 * impulses change the velocities at once, while forces and friction gather in accumulators. An
 * update first settles whether the body sleeps, then adds drag, integrates the linear and angular
 * parts, which empty the accumulators, and finally stores gravity for the next tick. Position and
 * orientation live in the owner object, not here, so an owner must be set before nearly all of
 * these methods are called.
 */
#include "Engine/World/Physics/PhysicsNode.h"

#include <cmath>

#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/IGeometry.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/ObjectLookups.h"
#include "Engine/World/Physics/IPhysicsSystem.h"
#include "Engine/World/Physics/PhysicsMath.h"
#include "Engine/World/Physics/PhysicsPools.h"
#include "Engine/World/Physics/ResponsePhysics.h"

namespace kesk::orn2::world {


namespace {

// What the node of a child part reports as its motion, whatever its fields hold.
const Vec3 c_noMotion;

// The wake limits are squares, to compare without a root: an acceleration of about 1.58, and a
// speed or turn rate of 0.5.
constexpr float c_wakeAccelerationSquared = 2.5f;
constexpr float c_wakeVelocitySquared = 0.25f;
// This and the next constant are one limit, 1000 squared and 1000, and must change together.
constexpr float c_maxAccelerationSquared = 1000000.0f;
constexpr float c_maxAcceleration = 1000.0f;
// The friction limits are squares too: 250 for the linear part and 200 for the angular part.
constexpr float c_maxFrictionSquared = 62500.0f;
constexpr float c_maxFrictionAngularSquared = 40000.0f;
constexpr float c_maxAngularChangeSquared = 1000000.0f;
constexpr float c_minTurnSquared = 0.000001f;
// The turn of a body without box inertia: 3.14 × 0.01 as the single-precision product.
constexpr float c_pointInertia = 3.14f * 0.01f;
constexpr float c_sphereDragRadius = 0.1f;
constexpr float c_degreesPerRadian = 57.295776f;

bool isFinite(const Mat4& m) {
    for (const auto& row : m.m)
        for (float value : row)
            if (!std::isfinite(value)) return false;
    return true;
}

// Scaled down to the limit, keeping its direction.
void clampLength(Vec3& v, float limitSquared, float limit) {
    const float ll = lengthSquared(v);
    // A vector of (3000, 4000, 0) has length 5000, so a limit of 1000 scales it by 0.2 to (600,
    // 800, 0). A NaN length fails the comparison and passes through, which is why callers zero
    // such vectors first.
    if (ll > limitSquared) v = scale(v, limit / std::sqrt(ll));
}

// Read anew each tick: scripts may change it at any time.
Vec3 currentWind() { return basicPhysicsSystem ? basicPhysicsSystem->getWind() : Vec3(); }

}  // namespace

void* PhysicsNode::operator new(size_t size) noexcept {
    return allocatePhysicsElement(physicsNodePool, c_physicsNodeElementSize, size);
}

void PhysicsNode::operator delete(void* element) { freePhysicsElement(physicsNodePool, element); }

IBase* PhysicsNode::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    auto* node = new PhysicsNode();
    if (!node) return nullptr;
    IBase* answer = node->queryInterface(interfaceId);
    // A new node starts with one reference, so this release frees it when the interface is
    // unknown.
    if (!answer) node->release();
    return answer;
}

uint32_t PhysicsNode::release() {
    // The count is kept in a local because the member may no longer be read after the delete.
    const int32_t left = --m_refCount;
    if (left == 0) delete this;
    return static_cast<uint32_t>(left);
}

IBase* PhysicsNode::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IPhysicsNode) return interfaceOf<IPhysicsNode>(this);
    return nullptr;
}

IPhysicsNode* PhysicsNode::getParentNode() {
    return m_owner->m_parent ? responsephysics::nodeOf(m_owner->m_parent) : nullptr;
}

float PhysicsNode::getRadius() { return m_owner->getRadius(); }

const Mat4& PhysicsNode::getTransform() { return m_owner->getTransform(); }

void PhysicsNode::setTransform(const Mat4& transform) {
    // A transform with a NaN or infinite entry is dropped, and the owner keeps its last valid
    // pose.
    if (isFinite(transform)) m_owner->setTransform(transform);
}

const Mat4& PhysicsNode::getRelativeTransform() { return m_owner->getRelativeTransform(); }

const Vec3& PhysicsNode::getPosition() { return m_owner->getPosition(); }

void PhysicsNode::setPosition(const Vec3& position) {
    if (isFinite(position)) m_owner->setPosition(position);
}

const Vec3& PhysicsNode::getRelativePosition() { return m_owner->getRelativePosition(); }

// The answer is a reference, so the zero for child parts has to be a lasting object rather than a
// temporary.
const Vec3& PhysicsNode::getVelocity() { return m_owner->m_parent ? c_noMotion : m_velocity; }

const Vec3& PhysicsNode::getAngularVelocity() { return m_owner->m_parent ? c_noMotion : m_angularVelocity; }

// Unlike an impulse this is not handed to the parent: on a child part the getter hides it and the
// next update clears it.
void PhysicsNode::addVelocity(const Vec3& velocity) { m_velocity = add(m_velocity, velocity); }

void PhysicsNode::addAngularVelocity(const Vec3& velocity) { m_angularVelocity = add(m_angularVelocity, velocity); }

bool PhysicsNode::forwardingApplies() { return m_forwardsToParent && getParentNode(); }

// The impulse is a velocity change, not divided by mass here. The point is in world space, so it
// stays valid however far up the chain the call climbs.
void PhysicsNode::addImpulseAtPoint(const Vec3& worldPoint, const Vec3& impulse) {
    if (m_forwardsToParent)
        if (IPhysicsNode* parent = getParentNode()) return parent->addImpulseAtPoint(worldPoint, impulse);
    m_velocity = add(m_velocity, impulse);
    m_angularVelocity = add(m_angularVelocity, cross(sub(worldPoint, getPosition()), impulse));
}

void PhysicsNode::addImpulseAtRelativePoint(const Vec3& offset, const Vec3& impulse) {
    // The offset goes up unchanged, so it counts from whichever node finally takes the impulse.
    if (m_forwardsToParent)
        if (IPhysicsNode* parent = getParentNode()) return parent->addImpulseAtRelativePoint(offset, impulse);
    m_velocity = add(m_velocity, impulse);
    m_angularVelocity = add(m_angularVelocity, cross(offset, impulse));
}

void PhysicsNode::addForceAtPoint(const Vec3& worldPoint, const Vec3& acceleration) {
    if (m_forwardsToParent)
        if (IPhysicsNode* parent = getParentNode()) return parent->addForceAtPoint(worldPoint, acceleration);
    // Only gathered here; the next update turns the sum into velocity, or discards it if the body
    // is then asleep or not a root.
    m_acceleration = add(m_acceleration, acceleration);
    // The arm starts at the centre of mass, so a force straight through that point causes no turn.
    const Vec3 arm = sub(sub(worldPoint, getPosition()), m_centerOfMassOffset);
    m_angularAcceleration = add(m_angularAcceleration, cross(arm, acceleration));
}

void PhysicsNode::addForceAtRelativePoint(const Vec3& offset, const Vec3& acceleration) {
    if (m_forwardsToParent)
        if (IPhysicsNode* parent = getParentNode()) return parent->addForceAtRelativePoint(offset, acceleration);
    m_acceleration = add(m_acceleration, acceleration);
    m_angularAcceleration = add(m_angularAcceleration, cross(sub(offset, m_centerOfMassOffset), acceleration));
}

void PhysicsNode::addFriction(const Vec3& worldPoint, const Vec3& friction) {
    // Friction is refused on a child part rather than forwarded, so callers must pick the top node
    // themselves. A node that forwards but has no parent node passes this test.
    if (forwardingApplies()) {
        VD_LOG_FATAL << "addFriction only works on rootParents.";
        return;
    }
    // Several contacts of one tick average instead of adding up.
    const float w = m_frictionWeight;
    // A running mean: contacts of 6 and then 2 give 6 with weight 0, then (6 x 1 + 2) / 2 = 4.
    const float share = 1.0f / (w + 1.0f);
    m_frictionAcceleration = scale(add(scale(m_frictionAcceleration, w), friction), share);
    const Vec3 torque = cross(sub(worldPoint, getPosition()), friction);
    m_frictionAngularAcceleration = scale(add(scale(m_frictionAngularAcceleration, w), torque), share);
    m_frictionWeight = w + 1.0f;
}

Vec3 PhysicsNode::getVelocityAtPoint(const Vec3& worldPoint) {
    // Child parts report no motion of their own, so the root's velocity and spin are used, the
    // spin adding its cross product with the arm from the root's position.
    IPhysicsNode* top = getRootPhysicsNode();
    if (!top) return Vec3();
    return add(top->getVelocity(), cross(top->getAngularVelocity(), sub(worldPoint, top->getPosition())));
}

int PhysicsNode::resetMotion() {
    clearMotion();
    return 0;
}

void PhysicsNode::clearMotion() {
    m_velocity = m_angularVelocity = Vec3();
    m_acceleration = m_angularAcceleration = Vec3();
    m_frictionAcceleration = m_frictionAngularAcceleration = Vec3();
    m_frictionWeight = 0.0f;
}

IPhysicsNode* PhysicsNode::getRootPhysicsNode() { return responsephysics::nodeOf(getRootObject(m_owner)); }

IPhysicsNode* PhysicsNode::getTopForwardingNode() {
    if (!m_forwardsToParent) return this;
    // Without a parent node the walk ends at once on this node, as forwarding then does not apply.
    IPhysicsNode* top = this;
    for (IPhysicsNode* up = getParentNode(); up; up = up->getParentNode()) top = up;
    return top;
}

// Mass is left out because the angular accumulators already hold accelerations. A size of (1, 2,
// 3) gives 13/3, 10/3 and 5/3.
Vec3 PhysicsNode::computeBoxInertia(const Vec3& size) {
    const float xx = size.x * size.x;
    const float yy = size.y * size.y;
    const float zz = size.z * size.z;
    return Vec3((yy + zz) / 3.0f, (xx + zz) / 3.0f, (xx + yy) / 3.0f);
}

Vec3 PhysicsNode::computeFaceAreas(const Vec3& size) {
    return Vec3(size.y * size.z * 3.14f * 0.25f, size.x * size.z * 3.14f * 0.25f, size.x * size.y * 3.14f * 0.25f);
}

bool PhysicsNode::getBodySize(IObject* owner, Vec3& size) {
    geom::IGeometry* geometry = getGeometry(owner, nullptr);
    // On failure the size is left as the caller passed it, so the result must be checked before
    // the size is used.
    if (!geometry) return false;
    const BoundingBox& box = geometry->getBoundingBox();
    size = sub(box.max, box.min);
    return true;
}

void PhysicsNode::update(float dt) {
    IPhysicsNode* rootNode = getRootPhysicsNode();
    IPhysicsNode* self = this;
    const bool isRoot = rootNode == self;
    const bool soldier = m_owner->m_template && m_owner->m_template->getClassId() == CID_VDSoldierTemplate;
    // A soldier's counter neither runs down nor is refreshed by motion here. A negative counter is
    // skipped as well, so such a body stays asleep until wakeUp or setSleepCounter changes it.
    if (m_sleepCounter >= 0 && isRoot && !soldier) {
        // The acceleration still holds the gravity stored by the last update, so with ordinary
        // gravity, about 96 when squared, a body counts as quiet only if something has cancelled
        // that. At a counter of 0 this same test wakes a sleeping root that was pushed since.
        if (lengthSquared(m_acceleration) >= c_wakeAccelerationSquared ||
            lengthSquared(m_velocity) >= c_wakeVelocitySquared ||
            lengthSquared(m_angularVelocity) >= c_wakeVelocitySquared)
            wakeUp();
        else if (m_sleepCounter > 0)
            --m_sleepCounter;
    }
    if (m_sleepCounter <= 0 || !isRoot) {
        // A vehicle sleeps and wakes as one body.
        if (rootNode) m_sleepCounter = rootNode->getSleepCounter();
        // Clearing also throws away what was gathered since the last tick, so a sleeping body does
        // not jump when it wakes.
        clearMotion();
        return;
    }

    // Drag has to come before the integration, which empties the accumulators it adds to.
    if (m_drag > 0.0f) {
        if (m_mass < physicsmath::c_minDragMass) {
            VD_LOG_FATAL << "Mass 0 when calculating drag.";
        } else if (m_owner->m_flags & c_sphereDragFlag) {
            // The fixed scale of 1 means water depth does not raise the drag of such a body.
            applySphereDrag(c_sphereDragRadius, 1.0f);
        } else {
            Vec3 size;
            // Without geometry there are no face areas, so the body gets no drag this tick.
            if (getBodySize(m_owner, size)) applyBoxDrag(size);
        }
    }
    integrateLinear(dt);
    integrateAngular(dt);
    // Integrated next tick, together with what the collision pass adds meanwhile.
    m_acceleration.y += physicsmath::currentGravity() * m_gravityModifier;
}

void PhysicsNode::applyBoxDrag(const Vec3& size) {
    const Vec3 wind = currentWind();
    // A body 2 high and 1 deep is half under water, which gives 25 x 0.5 + 0.5 = 13.
    const float s = physicsmath::waterScale(physicsmath::waterFactor(m_waterDepth, size.y));
    const Vec3 area = computeFaceAreas(size);
    const Mat4& transform = getTransform();
    const Vec3 axisX = transform.row(0), axisY = transform.row(1), axisZ = transform.row(2);

    // The water scale works on the velocity here, so the linear force grows with its square.
    const Vec3 relative = sub(scale(m_velocity, s), wind);
    // The minus sign turns the force against the motion relative to the wind, so wind also pushes
    // a body at rest. Without wind, full submersion makes this force 25 x 25 = 625 times that in
    // air.
    const float k = -m_drag * length(relative) / m_mass;
    Vec3 linear = scale(physicsmath::project(relative, axisX), area.x);
    linear = add(linear, scale(physicsmath::project(relative, axisY), area.y));
    linear = add(linear, scale(physicsmath::project(relative, axisZ), area.z));
    m_acceleration = add(m_acceleration, scale(linear, k));

    // Here the water scale enters only once, so full submersion multiplies the turning drag by 25.
    const float kAngular = -s * m_drag * length(m_angularVelocity) / m_mass;
    // Turning about one axis drives the faces across the other two through the air, hence the sum
    // of those two areas.
    Vec3 angular = scale(physicsmath::project(m_angularVelocity, axisX), area.y + area.z);
    angular = add(angular, scale(physicsmath::project(m_angularVelocity, axisY), area.x + area.z));
    angular = add(angular, scale(physicsmath::project(m_angularVelocity, axisZ), area.x + area.y));
    m_angularAcceleration = add(m_angularAcceleration, scale(angular, kAngular));
}

void PhysicsNode::applySphereDrag(float radius, float waterScale) {
    const Vec3 wind = currentWind();
    const Vec3 relative = sub(scale(m_velocity, waterScale), wind);
    // Grows with the speed itself, not its square, and leaves the spin alone. It divides by the
    // mass, which the caller has to check first.
    m_acceleration = sub(m_acceleration, scale(relative, 3.14f * radius * radius * m_drag / m_mass));
}

void PhysicsNode::integrateLinear(float dt) {
    // Must come before the limits: comparisons with NaN are false, so a NaN would slip past them
    // into the velocity and stay there.
    physicsmath::zeroIfNotFinite(m_acceleration);
    physicsmath::zeroIfNotFinite(m_frictionAcceleration);
    clampLength(m_acceleration, c_maxAccelerationSquared, c_maxAcceleration);
    // Friction beyond the limit is a bad contact, not a strong one: it is dropped, not scaled.
    if (lengthSquared(m_frictionAcceleration) > c_maxFrictionSquared) m_frictionAcceleration = Vec3();
    physicsmath::zeroIfNotFinite(m_acceleration);
    physicsmath::zeroIfNotFinite(m_frictionAcceleration);
    // Semi-implicit: the new velocity moves the body.
    m_velocity = add(m_velocity, scale(m_acceleration, dt));
    m_velocity = add(m_velocity, scale(m_frictionAcceleration, dt));
    setPosition(add(getPosition(), scale(m_velocity, dt)));
    // Emptied so that no push counts twice. The friction weight stays until the angular step,
    // which still belongs to the same contacts.
    m_acceleration = Vec3();
    m_frictionAcceleration = Vec3();
}

void PhysicsNode::integrateAngular(float dt) {
    physicsmath::zeroIfNotFinite(m_frictionAngularAcceleration);
    physicsmath::zeroIfNotFinite(m_angularAcceleration);
    clampLength(m_angularAcceleration, c_maxAccelerationSquared, c_maxAcceleration);
    Vec3 size;
    const bool hasBox = getBodySize(m_owner, size);
    physicsmath::zeroIfNotFinite(m_frictionAngularAcceleration);
    physicsmath::zeroIfNotFinite(m_angularAcceleration);

    Vec3 change;
    // The box path needs both a geometry and an owner without the sphere flag; otherwise one small
    // inertia serves for all axes.
    if (hasBox && !(m_owner->m_flags & c_sphereDragFlag)) {
        const Vec3 inertia = computeBoxInertia(size);
        const Mat4& transform = getTransform();
        // Has to precede the sum below, so that a bad contact is dropped without losing the other
        // torque.
        if (lengthSquared(m_frictionAngularAcceleration) > c_maxFrictionAngularSquared)
            m_frictionAngularAcceleration = Vec3();
        const Vec3 torque = add(m_angularAcceleration, m_frictionAngularAcceleration);
        // Each body axis takes its share of the world-space torque and divides it by its own
        // inertia, so a larger modifier makes the body turn more slowly about that axis.
        change = scale(physicsmath::project(torque, transform.row(2)), dt / (m_inertiaModifier.z * inertia.z));
        change = add(change,
                     scale(physicsmath::project(torque, transform.row(1)), dt / (m_inertiaModifier.y * inertia.y)));
        change = add(change,
                     scale(physicsmath::project(torque, transform.row(0)), dt / (m_inertiaModifier.x * inertia.x)));
        // A box with no extent across an axis has zero inertia there, and the division then gives
        // an infinity or NaN; the whole change is dropped in that case.
        physicsmath::zeroIfNotFinite(change);
    } else {
        change = scale(add(m_angularAcceleration, m_frictionAngularAcceleration), dt / c_pointInertia);
        // A change longer than 1000 is dropped, not scaled. An infinite one is caught here too,
        // while a NaN fails the comparison and is left to the next line.
        if (lengthSquared(change) > c_maxAngularChangeSquared) change = Vec3();
        physicsmath::zeroIfNotFinite(change);
    }
    m_angularVelocity = add(m_angularVelocity, change);

    const float turnSquared = lengthSquared(m_angularVelocity);
    // Below a rate of 0.001 the pose is left alone, which also keeps the division by the rate away
    // from zero. The angular velocity is kept and can still build up.
    if (turnSquared > c_minTurnSquared) {
        const float turn = std::sqrt(turnSquared);
        Mat4 turned = getTransform();
        // The axis is scaled to unit length and the angle given in degrees: a rate of 1 over a
        // tick of 1/30 turns the body by about 1.91.
        turned.rotateAboutAxis(scale(m_angularVelocity, 1.0f / turn), dt * turn * c_degreesPerRadian);
        setTransform(turned);
    }
    m_angularAcceleration = Vec3();
    m_frictionAngularAcceleration = Vec3();
    // Reset only now that both friction means are used up. A leftover weight of 1 would average
    // the next tick's first contact with zero and halve it.
    m_frictionWeight = 0.0f;
}

}  // namespace kesk::orn2::world
