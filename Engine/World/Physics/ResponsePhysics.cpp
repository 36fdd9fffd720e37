/*
 * Turns the overlaps of a tick into position pushes, impulses and friction for full bodies.
 * respondToObject() and collideWithTerrain() find contacts and feed addContact(), which merges
 * corrections per axis and averages normals, points and velocities. applyContacts() spends the
 * corrections, then applyFriction() uses the averages and clears them, so friction has to come
 * second. A body without a parent is moved itself, while most child parts pass push and force on
 * to their root. The parts of a tree are linked into a chain that is built on demand and torn down
 * when it is marked dirty.
 */
#include "Engine/World/Physics/ResponsePhysics.h"

#include <cmath>
#include <limits>
#include <utility>

#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/ICollisionMesh.h"
#include "Engine/Geom/IGeometry.h"
#include "Engine/Geom/IVectorCollider.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/Lod/ILodObject.h"
#include "Engine/World/ObjectLookups.h"
#include "Engine/World/Physics/CollisionContact.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/IPhysicsSystem.h"
#include "Engine/World/Physics/PhysicsEngine.h"
#include "Engine/World/Physics/PhysicsGripFlags.h"
#include "Engine/World/Physics/PhysicsMath.h"
#include "Engine/World/Physics/PhysicsPools.h"
#include "Engine/World/Physics/PhysicsSpring.h"
#include "Engine/World/VehicleParts/IEngineTemplate.h"
#include "Engine/World/VehicleParts/Spring.h"
#include "Engine/World/VDMaterialSystemModule.h"

namespace kesk::orn2::world {


namespace {

// Contacts slower than this (squared speed) count without being told.
constexpr float c_notifySpeedSquared = 0.1f;
// Soldiers closer than this are pushed apart until their distance along the ground direction of
// the push is made up; the next two values guard the case of equal places and the weighting of
// slow soldiers.
constexpr float c_separationDistance = 1.0f;
constexpr float c_minimumSeparation = 0.01f;
constexpr float c_separationWeightFloor = 0.9f;
constexpr float c_coarseColliderRadius = 4.0f;
// Beyond these mass shares the lighter body takes the whole correction and the heavier one none,
// so a body of 1 against one of 99 does not nudge it.
constexpr float c_heavyShare = 0.95f;
constexpr float c_lightShare = 0.05f;
constexpr float c_soldierVerticalReach = 0.65f;
constexpr float c_noVertexYet = 9999.0f;
constexpr int c_precheckVertexCount = 10;
// Slightly above the square root of two, so the reach covers the corner of a box cross-section:
// half sides of 2 and 2 have a corner at 2.83, and the reach is 2.86.
constexpr float c_reachFactor = 1.43f;
constexpr float c_largestReach = 30.0f;
constexpr int c_soldierTerrainVertices = 5;
constexpr float c_projectileTilt = 10.0f;
constexpr float c_frictionGravity = 9.82f;
constexpr float c_staticFriction = 2.25f;
constexpr float c_kineticFriction = 1.5f;
constexpr float c_soldierStaticFriction = 7.2f;
constexpr float c_soldierKineticFriction = 4.8f;
constexpr float c_smallestChangeSquared = 1.0000001e-06f;
constexpr float c_wakeSpeedSquared = 0.1f;
constexpr float c_largestWheelSpeed = 10000.0f;
constexpr float c_smallestWheelRadius = 0.05f;
// The contact grip: the grip flags at the last contact and whether static friction holds.
constexpr uint8_t c_gripBits = 0x7F;
// Shares one byte with the grip flags, which is why addContact() keeps this bit when it writes new
// flags.
constexpr uint8_t c_stickingBit = 0x80;

// The chain rebuild of every full component; a rebuild runs to its end before the next starts.
std::vector<IResponsePhysics*>& chainScratch() {
    static std::vector<IResponsePhysics*> scratch;
    return scratch;
}

// Takes the getter as a member pointer so that friction, elasticity and resistance share one null
// check. Without a material manager each value is 1.
float materialValue(float (IMaterialManager::*get)(uint32_t), int32_t material) {
    if (!materialManager) return 1.0f;
    return (materialManager->*get)(static_cast<uint32_t>(material));
}

// A body without a node counts as standing still, which lets relative velocities be formed without
// a case for immobile partners.
Vec3 velocityAt(IPhysicsNode* node, const Vec3& point) { return node ? node->getVelocityAtPoint(point) : Vec3(); }

// The material is in the low 16 bits; the upper ones are masked off, so 0x00020005 gives 5.
int32_t vertexMaterial(const geom::CollisionVertex& v) { return static_cast<int32_t>(v.material & 0xFFFFu); }

// Applies the rotation rows alone and leaves out row 3, the place. Callers add the position
// themselves.
Vec3 rotate(const Mat4& t, float x, float y, float z) {
    return add(add(scale(t.row(0), x), scale(t.row(1), y)), scale(t.row(2), z));
}

// The node of the nearest engine from this node up the parent chain.
PhysicsEngine* engineFrom(IPhysicsNode* node) {
    // Starts at the given node itself and ends at the first engine, even when asExactly() gives
    // null for it, so callers must check the answer.
    for (IPhysicsNode* up = node; up; up = up->getParentNode())
        if (responsephysics::classOf(up->getOwner()) == CID_EngineTemplate)
            return responsephysics::asExactly<PhysicsEngine>(up);
    return nullptr;
}

// Which side of its vehicle a wheel is on, the x of its place on its parent; only tracks steer by it.
float wheelSide(PhysicsEngine* engine, IPhysicsNode* wheel) {
    return engine->hasTracks() ? wheel->getRelativePosition().x : 0.0f;
}

// The corners of the geometry's box; false when it has none.
bool boundingBoxOf(IBase* geometry, Vec3& low, Vec3& high) {
    auto* shape = queryAs<geom::IGeometry>(geometry, geom::IID_IGeometry);
    if (!shape) return false;
    low = shape->getBoundingBox().min;
    high = shape->getBoundingBox().max;
    return true;
}

}  // namespace

namespace responsephysics {

uint32_t classOf(IObject* object) {
    return object && object->m_template ? object->m_template->getClassId() : 0;
}

IPhysicsNode* nodeOf(IObject* object) {
    return object ? queryAs<IPhysicsNode>(object->m_physicsNode, IID_IPhysicsNode) : nullptr;
}

IResponsePhysics* responseOf(IObject* object) {
    return object ? static_cast<IResponsePhysics*>(object->m_responsePhysics) : nullptr;
}

// Fetches the mesh when the flag is raised and otherwise reuses the pointer, a null one included.
// The level is chosen on the shared mesh object at every call, so a later lookup with another
// level changes what an earlier caller reads from it.
geom::ICollisionMesh* lookUpCollisionMesh(IObject* owner, uint8_t lod, bool& dirty, geom::ICollisionMesh*& cached) {
    if (dirty) {
        cached = owner ? static_cast<geom::ICollisionMesh*>(getCollisionMesh(owner, nullptr)) : nullptr;
        dirty = false;
    }
    if (cached) {
        const uint32_t count = cached->getLodCount();
        // A level the mesh lacks falls back to 0: asking for 1 on a mesh with a single level
        // selects 0.
        if (count != 0) cached->setLod(lod < count ? lod : 0u);
    }
    return cached;
}

// Takes no level of its own; getVectorCollider() looks up the mesh first so that the wanted level
// is chosen there.
geom::IVectorCollider* lookUpVectorCollider(IObject* owner, bool& dirty, geom::IVectorCollider*& cached) {
    if (dirty) {
        geom::IGeometry* geometry = owner ? getGeometry(owner, nullptr) : nullptr;
        cached = queryAs<geom::IVectorCollider>(geometry, geom::IID_IVectorCollider);
        dirty = false;
    }
    return cached;
}

// Links first to every collected part in order and ends with null. Each setNextToCheck() also
// lowers that part's dirty flag, so the whole chain counts as built afterwards. The owner must not
// be null, and the scratch list is overwritten.
void linkChain(IResponsePhysics* first, IObject* owner, std::vector<IResponsePhysics*>& scratch) {
    scratch.clear();
    // The level-of-detail parts answer with the level used for collision while this is raised.
    const bool was = std::exchange(forceLodLevelZero, true);
    ResponsePhysics::collectNextToCheck(owner->getFirstChild(), scratch);
    forceLodLevelZero = was;
    IResponsePhysics* previous = first;
    for (IResponsePhysics* next : scratch) {
        previous->setNextToCheck(next);
        previous = next;
    }
    // Also reached with no parts collected, when first itself gets the null end and is no longer
    // dirty.
    previous->setNextToCheck(nullptr);
}

void unlinkChain(IResponsePhysics* first) {
    IResponsePhysics* at = first;
    while (at) {
        // The next link must be read before the reset, which clears it; otherwise the walk would
        // stop after one part. It peeks, since getNextToCheck() could start a rebuild in the
        // middle of the teardown.
        IResponsePhysics* next = at->peekNextToCheck();
        at->resetNextToCheck();
        at = next;
    }
}

// Hands one side its view of the contact and returns its answer, with which a handler can refuse
// an object contact. The contact lives on the stack for this call, so a handler must not keep its
// address.
bool notify(IObject* object, IObject* other, const Vec3& speed, const Vec3& normal, const Vec3& relativePosition,
            int32_t material, int32_t otherMaterial) {
    CollisionContact contact;
    contact.speed = speed;
    contact.normal = normal;
    contact.relativePosition = relativePosition;
    contact.material = material;
    contact.otherMaterial = otherMaterial;
    return object->handleCollision(other, &contact);
}

}  // namespace responsephysics


// Merges one axis of several contacts. Values of the same sign keep the larger, since two vertices
// in one wall need one push: 2 and 3 give 3, not 5. Opposite signs add up: 2 and -1 give 1.
float combineCorrection(float accumulator, float value) {
    if (accumulator == 0.0f) return value;
    if (accumulator > 0.0f) return value <= 0.0f ? accumulator + value : (value > accumulator ? value : accumulator);
    return value >= 0.0f ? accumulator + value : (value < accumulator ? value : accumulator);
}

// The pool hands out elements of the size of this class; the requested size goes along because a
// derived class may ask for more.
void* ResponsePhysics::operator new(size_t size) noexcept {
    return allocatePhysicsElement(responsePhysicsPool, sizeof(ResponsePhysics), size);
}

void ResponsePhysics::operator delete(void* element) { freePhysicsElement(responsePhysicsPool, element); }

// An outer object is refused. If the interface is unknown, the new component's own reference is
// given back, so a failed call leaves nothing for the caller to release.
IBase* ResponsePhysics::createInstance(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    ResponsePhysics* response = create();
    if (!response) return nullptr;
    IBase* answer = response->queryInterface(interfaceId);
    if (!answer) response->release();
    return answer;
}

uint32_t ResponsePhysics::release() {
    // Kept in a local, because the member must not be read once the object has deleted itself.
    const int32_t left = --m_refCount;
    if (left == 0) delete this;
    return static_cast<uint32_t>(left);
}

IBase* ResponsePhysics::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IResponsePhysics) return interfaceOf<IResponsePhysics>(this);
    return nullptr;
}

void ResponsePhysics::clearContacts() {
    m_positionCorrection = m_rootPositionCorrection = m_velocityCorrection = Vec3();
    m_averageNormal = m_averageVelocity = m_averageContactPoint = Vec3();
    m_contactCount = 0;
}

// Adds one contact to the tick's sums. Depth is negative when the body is inside: with an upward
// normal, depth -0.1 and a falling speed of 2, the push is 0.1 up and the cancelling velocity 2
// up. A positive depth reverses the push, which is how the partner is moved the other way.
void ResponsePhysics::addContact(const Vec3& point, const Vec3& velocity, const Vec3& normal, float depth,
                                 int32_t ownMaterial, int32_t otherMaterial) {
    const float nn = lengthSquared(normal);
    // The division by the squared length allows normals that are not unit vectors, and a zero
    // normal cancels nothing instead of dividing by zero.
    const Vec3 cancel = nn == 0.0f ? Vec3() : scale(normal, -dot(velocity, normal) / nn);
    const Vec3 push = scale(normal, -depth);
    m_positionCorrection = Vec3(combineCorrection(m_positionCorrection.x, push.x),
                                combineCorrection(m_positionCorrection.y, push.y),
                                combineCorrection(m_positionCorrection.z, push.z));
    m_velocityCorrection = Vec3(combineCorrection(m_velocityCorrection.x, cancel.x),
                                combineCorrection(m_velocityCorrection.y, cancel.y),
                                combineCorrection(m_velocityCorrection.z, cancel.z));
    // Running means: the old mean counts k times and the new value once, so normals, points and
    // velocities weigh the same whatever order the contacts come in.
    const float k = static_cast<float>(m_contactCount);
    const float inverse = 1.0f / (k + 1.0f);
    m_averageNormal = scale(add(scale(m_averageNormal, k), normal), inverse);
    m_averageContactPoint = scale(add(scale(m_averageContactPoint, k), point), inverse);
    m_averageVelocity = scale(add(scale(m_averageVelocity, k), velocity), inverse);
    ++m_contactCount;
    // The sticking bit survives from tick to tick, while the flags below it follow the present
    // grip.
    m_contactGrip = static_cast<uint8_t>((m_contactGrip & 0x80u) | getGrip());
    // The three surface values are the mean of both materials and belong to the latest contact
    // alone: frictions of 1 and 0.5 give 0.75, and the next contact overwrites it.
    m_friction = (materialValue(&IMaterialManager::getFriction, ownMaterial) +
                  materialValue(&IMaterialManager::getFriction, otherMaterial)) * 0.5f;
    m_elasticity = (materialValue(&IMaterialManager::getElasticity, ownMaterial) +
                    materialValue(&IMaterialManager::getElasticity, otherMaterial)) * 0.5f;
    m_resistance = (materialValue(&IMaterialManager::getResistance, ownMaterial) +
                    materialValue(&IMaterialManager::getResistance, otherMaterial)) * 0.5f;
    IResponsePhysics* root = getRootResponse();
    // A snapshot of what the root has gathered so far; applyContacts() subtracts it for springs,
    // so a wheel does not move again by what its root already moves.
    if (root && root != this) m_rootPositionCorrection = root->getPositionCorrection();
}

// Tilts the projectile by the angle between its axes and the surface, at most c_projectileTilt
// about each axis: a normal with a part of 0.5 along the nose turns it by 5.
void ResponsePhysics::tiltProjectile(const Vec3& normal) {
    Mat4 t = placementOf(m_owner);
    const float nose = physicsmath::clampTo(dot(normal, t.row(2)), -1.0f, 1.0f);
    t.rotateAboutOwnX(nose * c_projectileTilt);
    setObjectTransform(m_owner, t);
    // Read again, because the first turn has moved the side axis that the second one measures.
    Mat4 turned = placementOf(m_owner);
    const float side = physicsmath::clampTo(dot(normal, turned.row(0)), -1.0f, 1.0f);
    turned.rotateAboutOwnZ(-side * c_projectileTilt);
    setObjectTransform(m_owner, turned);
}

// Spends the corrections of the tick. They are copied and cleared before the early returns, so a
// missing node cannot carry them into the next tick. The averages are left for applyFriction().
void ResponsePhysics::applyContacts(IPhysicsNode* node) {
    const Vec3 push = m_positionCorrection;
    const Vec3 rootPush = m_rootPositionCorrection;
    const Vec3 cancel = m_velocityCorrection;
    m_positionCorrection = m_rootPositionCorrection = m_velocityCorrection = Vec3();
    if (!node || !m_owner) return;
    const uint32_t kind = responsephysics::classOf(m_owner);
    const Vec3& n = m_averageNormal;
    if (kind == CID_SpringTemplate) {
        // Out along the normal by what the root has not taken already, at most a unit a tick; no impulse.
        const float s = physicsmath::clampTo(dot(push, n) - dot(rootPush, n), 0.0f, 1.0f);
        const Vec3 out = scale(n, s);
        if (!(out == Vec3())) node->setPosition(add(node->getPosition(), out));
        return;
    }
    // With no push there is no impulse either, even when a velocity correction was gathered.
    if (push == Vec3()) return;
    // Elasticity decides how much of the cancelling velocity is used, and the tick rate turns a
    // change within one tick into a rate: elasticity 0 gives half of it, 0.5 three quarters and 1
    // all of it.
    const Vec3 impulse = scale(cancel, physicsmath::c_tickRate * (1.0f + m_elasticity) * 0.5f);
    if (!m_owner->m_parent) {
        node->setPosition(add(node->getPosition(), push));
        // Soldiers and projectiles take the impulse at their centre.
        if (kind == CID_VDSoldierTemplate) m_averageContactPoint = Vec3();
        if (kind == CID_ProjectileTemplate) {
            tiltProjectile(n);
            m_averageContactPoint = Vec3();
        }
        node->addForceAtPoint(add(node->getPosition(), m_averageContactPoint), impulse);
        return;
    }
    // A child part cannot be moved apart from its tree, so the root takes the push, and the force
    // acts at the part's own contact point, where it can also turn the root.
    IPhysicsNode* root = responsephysics::nodeOf(getRootObject(m_owner));
    if (!root) return;
    root->setPosition(add(root->getPosition(), push));
    root->addForceAtPoint(add(node->getPosition(), m_averageContactPoint), impulse);
}

// Clears what friction used, with the surface velocity and the soldier normal, which
// clearContacts() leaves alone.
void ResponsePhysics::clearAverages() {
    m_averageNormal = m_averageVelocity = m_averageContactPoint = m_surfaceVelocity = m_soldierNormal = Vec3();
    m_contactCount = 0;
}

// Works out the velocity change that would bring the contact to its wanted speed, limits it to
// what friction can hold in one tick and passes it to the top node. Every way out clears the
// averages, so no contact is counted in two ticks.
void ResponsePhysics::applyFriction(IPhysicsNode* node) {
    const uint8_t grip = getGrip();
    if (!node || !m_owner) {
        clearAverages();
        return;
    }
    IPhysicsNode* parent = node->getParentNode();
    if ((grip & c_PGFEngineDummyGrip) == c_PGFEngineDummyGrip) {
        // A wheel that only turns with its engine.
        PhysicsEngine* engine = node->isSleeping() ? nullptr : engineFrom(parent);
        if (engine && !engine->m_brake)
            rotateWheel(engine->getGearFactor() * engine->getSideThrottle(wheelSide(engine, node)));
        // Its contacts are used up all the same, or their count would grow tick by tick.
        clearAverages();
        return;
    }
    // Losing contact or grip also drops the sticking bit, so the next contact begins as a sliding
    // one.
    if (m_contactCount == 0 || grip == 0) {
        m_contactGrip = 0;
        clearAverages();
        return;
    }
    const uint32_t kind = responsephysics::classOf(m_owner);
    const bool soldier = kind == CID_VDSoldierTemplate;
    const bool wheel = kind == CID_SpringTemplate;
    const float rate = physicsmath::c_tickRate;

    // How much velocity change static and kinetic friction hold within one tick.
    const Vec3 n = soldier ? m_soldierNormal : m_averageNormal;
    // The velocity that gravity times friction can change in one tick; the factors below scale it
    // for holding and for sliding.
    const float g = c_frictionGravity * m_friction / rate;
    float holdLimit, slideLimit;
    if (soldier) {
        // The fifth power makes soldiers lose hold quickly on slopes: a normal height of 0.8
        // leaves 0.33 of the limit, and 0.5 leaves 0.03.
        const float steep = n.y * n.y * n.y * n.y * n.y;
        holdLimit = c_soldierStaticFriction * g * steep;
        slideLimit = c_soldierKineticFriction * g * steep;
    } else {
        holdLimit = c_staticFriction * g * n.y;
        slideLimit = c_kineticFriction * g * n.y;
    }

    // Forces go to the topmost node, while the contact place and the wheel axes still come from
    // this one.
    IPhysicsNode* top = parent ? parent : node;
    while (IPhysicsNode* up = top->getParentNode()) top = up;

    const float gravity = physicsmath::currentGravity();
    // Measured against the moving surface, so a body resting on it is dragged along instead of
    // being braked to a halt.
    Vec3 v = sub(m_averageVelocity, m_surfaceVelocity);
    // One tick of gravity is added first, so that friction on a slope also works against the slide
    // that gravity is about to cause.
    v.y += gravity / rate;
    const float nn = lengthSquared(n);
    // Splits the velocity into a part along the normal, which the contact impulse deals with, and
    // a part along the surface, which friction acts on. A zero normal leaves everything in the
    // second part.
    const Vec3 vn = nn == 0.0f ? Vec3() : scale(n, dot(v, n) / nn);
    const Vec3 vt = sub(v, vn);
    auto alongSurface = [&n, nn](const Vec3& a) { return nn == 0.0f ? a : sub(a, scale(n, dot(a, n) / nn)); };

    const Vec3 forward = (parent ? parent : node)->getTransform().row(2);
    if (m_resistance > 0.0f) top->addForceAtRelativePoint(Vec3(), scale(vt, -m_resistance));
    // Read before the wheel turns, which moves nothing but makes its place be worked out again.
    const Vec3& place = node->getPosition();
    const Vec3 at = soldier ? place : add(place, m_averageContactPoint);

    const uint8_t contactGrip = m_contactGrip & c_gripBits;
    Vec3 dv, ground;
    PhysicsEngine* engine = nullptr;
    float gearFactor = 0.0f;
    PhysicsSpring* spring = wheel ? responsephysics::asExactly<PhysicsSpring>(node) : nullptr;
    // The engine case comes first, so a wheel with both engine and roll flags is driven. When no
    // engine is found, the change stays zero and the wheel gets no friction.
    if (contactGrip & c_PGFEngineGrip) {
        engine = engineFrom(parent);
        if (engine) {
            if (spring) spring->m_wheelFeedback = 0.0f;
            gearFactor = engine->getGearFactor();
            // On tracks each side can have its own throttle, which is how the two sides drive at
            // different speeds.
            const float drive = gearFactor * engine->getSideThrottle(wheelSide(engine, node));
            Vec3 target;
            if (!engine->m_brake) {
                // While the gears change the wheel partly keeps the speed it has.
                const float shifting = engine->m_gearChangeTimer;
                target = add(scale(forward, drive * (1.0f - 0.5f * shifting)),
                             scale(physicsmath::project(vt, forward), 0.5f * shifting));
                // The forward axis may point into the ground or out of it; the part along the
                // normal is taken out, so drive does not press or lift the vehicle.
                target = alongSurface(target);
            }
            // With the brake on, the target is still zero, so the change asks for a full stop.
            // Otherwise, with a drive of 10, a present speed of 4 and a gear timer of 1, the
            // target is 5 + 2 = 7.
            dv = sub(target, vt);
            ground = target;
        }
    } else if (contactGrip & c_PGFRollGrip) {
        // Only sliding along the axle is braked; the rest rolls.
        const Vec3 axle = alongSurface(node->getTransform().row(0));
        const Vec3 sideways = physicsmath::project(vt, axle);
        dv = scale(sideways, -1.0f);
        ground = sub(vt, sideways);
    } else {
        dv = scale(vt, -1.0f);
    }
    // Uses the wanted speed over the ground, not the limited one: a braked wheel gets 0 and stands
    // still even while the vehicle slides.
    if (wheel) rotateWheel(dot(forward, ground));
    // Must come before the engine feedback and the friction force, since both have to see the
    // change that the ground can really give.
    limitChange(dv, holdLimit, slideLimit);
    if (engine) {
        const float load = engine->addWheelFeedback(dv, forward, gearFactor);
        if (spring) spring->m_wheelFeedback = load;
    }
    // The change within one tick times the tick rate gives the rate that the node expects.
    top->addFriction(at, scale(dv, rate));

    // An awake body that took the impulse carries the tick's gravity in its contact speed while it rests; that
    // alone does not keep it awake.
    Vec3 moving = m_averageVelocity;
    if (!wheel && !top->isSleeping()) moving.y -= gravity / rate;
    // The limit is on the squared speed, so about 0.32 wakes the tree. A negative sleep counter
    // keeps it from being woken here.
    if (lengthSquared(moving) > c_wakeSpeedSquared && top->getSleepCounter() >= 0) top->wakeUp();
    clearAverages();
}

// Shortens the change to the friction limit and keeps its direction. Holding up to 3 and sliding
// up to 2, a sticking contact that needs 5 is cut to 3, loses the bit and is cut to 2; later a
// need of 1.5 fits and sets the bit again. Squares and absolute values are used because a downward
// normal makes the limits negative.
void ResponsePhysics::limitChange(Vec3& dv, float holdLimit, float slideLimit) {
    const float change = lengthSquared(dv);
    if (m_contactGrip & c_stickingBit) {
        if (change > holdLimit * holdLimit && change > c_smallestChangeSquared) {
            // Static friction breaks, and the contact slides from this tick on.
            dv = scale(dv, std::fabs(holdLimit) / std::sqrt(change));
            m_contactGrip &= static_cast<uint8_t>(~c_stickingBit);
            const float broken = lengthSquared(dv);
            if (broken > slideLimit * slideLimit && broken > c_smallestChangeSquared)
                dv = scale(dv, std::fabs(slideLimit) / std::sqrt(broken));
        }
    } else if (change > slideLimit * slideLimit && change > c_smallestChangeSquared) {
        dv = scale(dv, std::fabs(slideLimit) / std::sqrt(change));
    } else {
        m_contactGrip |= c_stickingBit;
    }
}

// Turns the wheel's visible part by speed over radius; it acts on no body. Parts without engine or
// roll grip do not turn.
void ResponsePhysics::rotateWheel(float speed) {
    const uint8_t grip = getGrip();
    if (!(grip & (c_PGFEngineGrip | c_PGFRollGrip)) || !m_owner) return;
    // The radius is worked out once and kept until the geometry changes. The lower bound stops a
    // flat box from giving a huge angle, while 0 is kept for no geometry and ends the method
    // below.
    if (m_wheelRadiusDirty) {
        // Half the height of the geometry's box; none without a geometry component.
        IBase* geometry = static_cast<IBase*>(m_owner->getComponent(IID_IGeometryComponent, IID_IGeometryComponent));
        Vec3 low, high;
        m_wheelRadius = geometry && boundingBoxOf(geometry, low, high)
                            ? std::fmax((high.y - low.y) * 0.5f, c_smallestWheelRadius)
                            : 0.0f;
        m_wheelRadiusDirty = false;
    }
    if (m_wheelRadius == 0.0f) return;
    // A speed beyond any wheel, or no number at all, would reach the wheel's transform and its replication.
    if (!std::isfinite(speed) || speed > c_largestWheelSpeed || speed < -c_largestWheelSpeed) speed = 0.0f;
    // A speed of 2 on a radius of 0.5 adds 4, so an angle of 358 becomes 362 and wraps to 2.
    m_wheelAngle += speed / m_wheelRadius;
    if (m_wheelAngle > 360.0f)
        m_wheelAngle -= 360.0f;
    else if (m_wheelAngle < -360.0f)
        m_wheelAngle += 360.0f;
    Mat4 turned = placementOf(m_owner);
    turned.rotateAboutOwnX(m_wheelAngle);
    setObjectTransform(m_owner, turned);
}

// Takes the whole chain behind this part apart and marks each member dirty. If this one is dirty
// already, it has no links to undo.
void ResponsePhysics::setDirtyNextToCheck() {
    if (m_nextToCheckDirty) return;
    m_nextToCheckDirty = true;
    responsephysics::unlinkChain(this);
}

// Rebuilds only at the root of a tree, which is where the chain starts; a child answers with the
// link it was given. The flag is lowered before the build, so asking again in the meantime does
// not start a second one.
IResponsePhysics* ResponsePhysics::getNextToCheck() {
    if (m_nextToCheckDirty && m_owner && !m_owner->m_parent) {
        m_nextToCheckDirty = false;
        responsephysics::linkChain(this, m_owner, chainScratch());
    }
    return m_nextToCheck;
}

void ResponsePhysics::setNextToCheck(IResponsePhysics* next) {
    m_nextToCheck = next;
    m_nextToCheckDirty = false;
}

void ResponsePhysics::resetNextToCheck() {
    m_nextToCheck = nullptr;
    m_nextToCheckDirty = true;
}

bool ResponsePhysics::wantsCollisionTest() {
    // The cheap checks come first. The lookups after them ask for level 1, which falls back to 0
    // on meshes with one level.
    if (!m_owner || !(m_owner->m_flags & hasCollision) || !m_owner->m_geometry) return false;
    geom::ICollisionMesh* mesh = getCollisionMesh(1);
    return mesh && mesh->getVertexCount() != 0 && getVectorCollider(1);
}

void ResponsePhysics::setGeometryDirty() { m_meshDirty = m_colliderDirty = m_wheelRadiusDirty = true; }

geom::ICollisionMesh* ResponsePhysics::getCollisionMesh(uint8_t lod) {
    return responsephysics::lookUpCollisionMesh(m_owner, lod, m_meshDirty, m_collisionMesh);
}

geom::IVectorCollider* ResponsePhysics::getVectorCollider(uint8_t lod) {
    getCollisionMesh(lod);
    return responsephysics::lookUpVectorCollider(m_owner, m_colliderDirty, m_vectorCollider);
}

bool ResponsePhysics::getTerrainContact(Vec3& outPoint) {
    // Written even when the answer is false, so the point alone does not tell whether the ground
    // was touched.
    outPoint = m_terrainContactPoint;
    return m_terrainContact;
}

IResponsePhysics* ResponsePhysics::getRootResponse() {
    if (!m_owner) return nullptr;
    // Asks for the IObject side of the owner, and uses the owner as it is when that gives nothing.
    IObject* object = queryAs<IObject>(m_owner, IID_IObject);
    if (!object) object = m_owner;
    return responsephysics::responseOf(getRootObject(object));
}

void ResponsePhysics::collectNextToCheck(IObject* object, std::vector<IResponsePhysics*>& out) {
    if (!object) return;
    // A point (a projectile stuck to the tree) sweeps alone and takes no place in a chain.
    if (IResponsePhysics* response = responsephysics::responseOf(object);
        response && response->getTypeId() != c_pointResponsePhysicsType && response->wantsCollisionTest())
        out.push_back(response);
    // Siblings come before children: for A with child A1 and a sibling B, the order is A, B, A1.
    // Recursion goes one call deeper per sibling, so wide trees cost stack too.
    collectNextToCheck(object->m_nextSibling, out);
    collectNextToCheck(object->getFirstChild(), out);
}

// Pushes two soldiers apart along the ground, without contacts or impulses. The distance is taken
// in three dimensions, but the height of the push is dropped, so nobody is lifted or pressed down.
void ResponsePhysics::separateSoldiers(IObject* self, IObject* other) {
    Vec3 low, high;
    if (!boundingBoxOf(self->m_geometry, low, high)) return;
    const Vec3 s = self->getTransform().row(3);
    const Vec3 o = other->getTransform().row(3);
    // The box of the first soldier stands for both; when their height ranges do not overlap, one
    // is above the other and neither is moved.
    if (s.y + low.y > o.y + high.y || o.y + low.y > s.y + high.y) return;
    const Vec3 d = sub(o, s);
    if (lengthSquared(d) > c_separationDistance * c_separationDistance) return;
    const float dist = length(d);
    // Nearly equal places give no usable direction, so a fixed axis is taken instead of dividing
    // by a distance near zero.
    const Vec3 n = dist >= c_minimumSeparation ? scale(d, 1.0f / dist) : Vec3(0.0f, 0.0f, 1.0f);
    Vec3 push = scale(n, c_separationDistance - dist);
    push.y = 0.0f;
    IPhysicsNode* nodeS = responsephysics::nodeOf(self);
    IPhysicsNode* nodeO = responsephysics::nodeOf(other);
    // A soldier with a parent stays in place and the free one takes the whole push; if both have
    // one, nothing moves.
    if (self->m_parent) {
        if (other->m_parent || !nodeO) return;
        nodeO->setPosition(add(nodeO->getPosition(), push));
        return;
    }
    if (other->m_parent) {
        if (nodeS) nodeS->setPosition(sub(nodeS->getPosition(), push));
        return;
    }
    if (!nodeS || !nodeO) return;
    float a = std::fabs(dot(push, nodeS->getVelocity()));
    float b = std::fabs(dot(push, nodeO->getVelocity()));
    // Acts like a least speed of 0.9 along the push. Two standing soldiers 0.6 apart get a push of
    // 0.4 and equal weights of 0.36, so each moves 0.2.
    const float floor = c_separationWeightFloor * length(push);
    if (a < floor) a = floor;
    if (b < floor) b = floor;
    // A push straight up or down has become zero by now, and the share would be 0 divided by 0.
    if (a == 0.0f && b == 0.0f) return;
    // The faster one along the push gives way more: weights of 1.08 and 0.36 give 0.75, so of a
    // push of 0.4 it moves 0.3 and the other 0.1.
    const float f = a / (a + b);
    nodeS->setPosition(sub(nodeS->getPosition(), scale(push, f)));
    nodeO->setPosition(add(nodeO->getPosition(), scale(push, 1.0f - f)));
}

// Tests this body's vertices against the other's collider and gives both sides their share of each
// contact. The share argument scales both sides alike. A projectile is ignored from the soldier's
// side, and two soldiers are only moved apart.
void ResponsePhysics::respondToObject(IObject* self, IObject* other, float dt, float share) {
    if (!self || !other) return;
    const uint32_t cS = responsephysics::classOf(self);
    const uint32_t cO = responsephysics::classOf(other);
    if (cS == CID_VDSoldierTemplate && cO == CID_ProjectileTemplate) return;
    if (cS == CID_VDSoldierTemplate && cO == CID_VDSoldierTemplate) {
        separateSoldiers(self, other);
        return;
    }
    geom::ICollisionMesh* mesh = getCollisionMesh(0);
    if (!mesh) return;
    IObject* selfRoot = getRootObject(self);
    IObject* otherRoot = getRootObject(other);
    const bool soldier = cS == CID_VDSoldierTemplate;
    // Small bodies and soldiers meet the other's level 1, large ones its level 0; the radius is
    // that of the whole tree, not of the part.
    const uint8_t lod = (selfRoot->getRadius() < c_coarseColliderRadius || soldier) ? 1 : 0;
    IResponsePhysics* otherResponse = responsephysics::responseOf(other);
    geom::IVectorCollider* collider = otherResponse ? otherResponse->getVectorCollider(lod) : nullptr;
    if (!collider) return;

    IPhysicsNode* nodeA = responsephysics::nodeOf(selfRoot);
    IPhysicsNode* nodeB = responsephysics::nodeOf(otherRoot);
    IPhysicsNode* nodeO = responsephysics::nodeOf(other);
    Vec3 vA, vB;
    float kA, kB;
    // Chooses how much each side takes. kA is for this body and kB, zero or negative, for the
    // other, so the same normal moves them in opposite directions. A side without a node takes
    // nothing.
    if (!nodeA) {
        if (nodeB) vB = nodeB->getVelocity();
        kA = 0.0f;
        kB = -1.0f;
    } else if (!nodeO || !nodeB) {
        vA = nodeA->getVelocity();
        kA = 1.0f;
        kB = 0.0f;
    } else {
        vA = nodeA->getVelocity();
        vB = nodeB->getVelocity();
        const float mA = nodeA->getMass();
        const float mB = nodeB->getMass();
        // The other's part of the total mass: 1 against 3 gives 0.75, so kA is 0.75 and kB -0.25.
        // Of a depth of -0.2 the lighter body then corrects 0.15 and the heavier 0.05.
        const float f = mB / (mA + mB);
        if (f > c_heavyShare) {
            kA = 1.0f;
            kB = 0.0f;
        } else if (f < c_lightShare) {
            kA = 0.0f;
            kB = -1.0f;
        } else {
            kA = f;
            kB = f - 1.0f;
        }
    }
    kA *= share;
    kB *= share;

    const Vec3 relDisp = scale(sub(vA, vB), dt);
    const Vec3& selfPos = self->getPosition();
    const Vec3& otherPos = other->getPosition();
    const Vec3 offset = sub(selfPos, selfRoot->getPosition());
    // The sweep begins at the root's place, moved back by the relative motion of the tick. With
    // root 10, part 12, motion 1 and a vertex at 0.5, start is 9 and movement 0.5 + 2 + 1 = 3.5,
    // which ends at 12.5, the vertex's present place.
    const Vec3 start = sub(selfPos, add(offset, relDisp));
    const Mat4& t = self->getTransform();
    const Mat4& otherTransform = other->getTransform();
    int count = static_cast<int>(mesh->getVertexCount());
    const geom::CollisionVertex* vertices = mesh->getVertices();
    if (count <= 0 || !vertices) return;
    // With three vertices or fewer, the first one stands for the whole body.
    if (count <= 3) count = 1;
    const bool selfHasNode = self->m_physicsNode != nullptr;
    const bool otherHasNode = other->m_physicsNode != nullptr;

    for (int i = 0; i < count; ++i) {
        const geom::CollisionVertex& vertex = vertices[i];
        const int32_t vm = vertexMaterial(vertex);
        const Vec3 movement = add(add(rotate(t, vertex.x, vertex.y, vertex.z), offset), relDisp);
        Vec3 n, c;
        float dotOut = 0.0f, d1 = 0.0f, d2 = 0.0f;
        uint32_t m = 1;
        if (!collider->collide(false, otherTransform, start, movement, n, c, dotOut, d1, d2, &m)) continue;
        // Projectiles fly through this material; for other bodies it is as solid as the rest.
        if (m == c_passThroughMaterial && cS == CID_ProjectileTemplate) continue;
        const Vec3 relV = sub(velocityAt(nodeA, c), velocityAt(nodeB, c));
        if (lengthSquared(relV) > c_notifySpeedSquared) {
            // Both sides are told, each with the velocity as it sees it. A refusal by either drops
            // the contact for both, and after a refusal by the first the second is not told at
            // all.
            if (!responsephysics::notify(self, other, relV, n, sub(c, selfPos), vm, m)) continue;
            if (!responsephysics::notify(other, self, scale(relV, -1.0f), n, sub(c, otherPos), m, vm)) continue;
        }
        float depth = d1;
        // Beyond its first vertex, a soldier is pushed back towards the start of the sweep instead
        // of along the surface. Hits within 0.65 of its height push level, so walls do not lift
        // it; those farther up or down keep the full direction and use the other depth.
        if (soldier && i != 0) {
            const Vec3 e = sub(start, c);
            if (std::fabs(selfPos.y - c.y) >= c_soldierVerticalReach) {
                n = e;
                depth = d2;
            } else {
                n = Vec3(e.x, 0.0f, e.z);
            }
            n.normalize();
        }
        // A zero share is skipped and not added as an empty contact, which would pull the averages
        // towards zero and raise the count.
        if (selfHasNode && kA != 0.0f) addContact(sub(c, selfPos), scale(relV, kA), n, depth * kA, vm, m);
        if (otherHasNode && kB != 0.0f && otherResponse)
            otherResponse->addContact(sub(c, otherPos), scale(relV, kB), n, depth * kB, vm, m);
    }
}

// Tests the vertices against the height field and the water. Ground contacts use the velocity of
// the top node at the contact point, since the whole tree moves with it.
void ResponsePhysics::collideWithTerrain(float) {
    // Members of this group skip ground and water alike.
    if (m_collisionGroups & 1u) return;
    geom::ICollisionMesh* mesh = getCollisionMesh(0);
    if (!mesh || !m_owner) return;
    const Vec3 pos = m_owner->getPosition();
    IPhysicsNode* top = responsephysics::nodeOf(m_owner);
    if (!top) {
        VD_LOG_FATAL << "Not physicsNode in collisionTest vs. terrain.";
        return;
    }
    while (IPhysicsNode* parent = top->getParentNode()) top = parent;
    geom::ITerrain* ground = geom::terrain;
    if (!ground) return;
    const int vertexCount = static_cast<int>(mesh->getVertexCount());
    const geom::CollisionVertex* vertices = mesh->getVertices();
    if (vertexCount <= 0 || !vertices) return;
    int count = vertexCount <= 3 ? 1 : vertexCount;

    bool skipGround = false;
    // For larger meshes, two height lookups under the front and back ends can spare one for each
    // vertex. Both ends must be clear by the reach, which allows for any roll about the long axis
    // up to the cap of 30.
    if (count > c_precheckVertexCount) {
        if (Vec3 low, high; boundingBoxOf(getGeometry(m_owner, nullptr), low, high)) {
            const float ex = std::fmax(std::fabs(low.x), std::fabs(high.x));
            const float ey = std::fmax(std::fabs(low.y), std::fabs(high.y));
            float reach = c_reachFactor * std::fmax(ex, ey);
            if (!(reach < c_largestReach)) reach = c_largestReach;
            const Vec3 forward = placementOf(m_owner).row(2);
            const Vec3 front = add(pos, scale(forward, high.z));
            const Vec3 back = add(pos, scale(forward, low.z));
            skipGround = front.y - reach > ground->getHeight(front.x, front.z) &&
                         back.y - reach > ground->getHeight(back.x, back.z);
        }
    }
    // Comes after the check above and replaces the rule for small meshes, so a soldier with three
    // vertices has all three tested.
    if (responsephysics::classOf(m_owner) == CID_VDSoldierTemplate)
        count = vertexCount < c_soldierTerrainVertices ? vertexCount : c_soldierTerrainVertices;

    bool hit = false;
    int k = 0;
    Vec3 mean;
    float lowest = c_noVertexYet;
    const Mat4& t = m_owner->getTransform();
    for (int i = 0; i < count; ++i) {
        const geom::CollisionVertex& vertex = vertices[i];
        const Vec3 world = add(pos, rotate(t, vertex.x, vertex.y, vertex.z));
        if (!skipGround) {
            Vec3 n;
            const float h = ground->getHeightAndNormal(world.x, world.z, n);
            const float d = world.y - h;
            // Depth is measured straight down and is zero or negative on contact; a vertex exactly
            // at ground height already counts as touching.
            if (d <= 0.0f) {
                const Vec3 c(world.x, h, world.z);
                const Vec3 r = sub(c, pos);
                const Vec3 v = top->getVelocityAtPoint(c);
                hit = true;
                const int32_t vm = vertexMaterial(vertex);
                const int32_t tm = ground->getMaterial(c.x, c.z);
                // The answer is ignored here, unlike between objects: a handler cannot refuse the
                // ground.
                if (lengthSquared(v) > c_notifySpeedSquared) responsephysics::notify(m_owner, nullptr, v, n, r, vm, tm);
                addContact(r, v, n, d, vm, tm);
                ++k;
                // k is already raised, so the old mean counts k - 1 times: heights 2 and 4 give 2
                // first and then (2 * 1 + 4) / 2 = 3.
                mean = scale(add(scale(mean, static_cast<float>(k - 1)), c), 1.0f / static_cast<float>(k));
            }
        }
        // Outside the ground test on purpose: a body clear of the ground can still be in water,
        // and the depth below needs its lowest vertex.
        if (world.y < lowest) lowest = world.y;
    }
    const float wh = ground->getWaterHeight(pos.x, pos.z);
    if (!(lowest - wh > 0.0f)) {
        // Depth runs from the water surface to the lowest tested vertex: water at 10 and a vertex
        // at 8.5 give 1.5. The handler is told at every call while in water, with no speed limit.
        top->setWaterDepth(wh - lowest);
        responsephysics::notify(m_owner, nullptr, top->getVelocity(), Vec3(0.0f, 1.0f, 0.0f),
                                Vec3(0.0f, wh - pos.y, 0.0f), vertexMaterial(vertices[0]), c_waterMaterial);
    } else {
        // Must be set again when out of the water, or the node would keep its last depth.
        top->setWaterDepth(0.0f);
    }
    // Kept for getTerrainContact(): the flag and the mean of the touching points in world space,
    // or the zero vector when none touched.
    m_terrainContact = hit;
    m_terrainContactPoint = mean;
}

}  // namespace kesk::orn2::world
