/*
 * Finds what a moving point hit during the tick, and supplies the passive response of static
 * objects. For a point, respondToObject and collideWithTerrain trace the stretch just covered and
 * give their hits to offer, which keeps the one farthest from the end position, the earliest on
 * the path. applyContacts then reports that hit and clears it, so it has to run after the tests of
 * the tick. The static response only caches its mesh and collider and heads a chain of further
 * responses; dirty flags say when these must be looked up or linked again.
 */
#include "Engine/World/Physics/PointResponsePhysics.h"

#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/ICollisionMesh.h"
#include "Engine/Geom/IVectorCollider.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/ObjectLookups.h"
#include "Engine/World/Physics/CollisionContact.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/PhysicsMath.h"
#include "Engine/World/Physics/PhysicsPools.h"

namespace kesk::orn2::world {


namespace {


// The player who fired the projectile, when it is one and he is known.
IPlayer* shooterOf(IObject* projectile) {
    // Without a player manager the shooter is unknown, and the hit is then treated like one from
    // nobody.
    if (responsephysics::classOf(projectile) != CID_ProjectileTemplate || !playerManager) return nullptr;
    auto* fired = dynamic_cast<IFiredByPlayer*>(projectile);
    return fired ? playerManager->getPlayer(fired->getShooterPlayerId()) : nullptr;
}

}  // namespace

void* PointResponsePhysics::operator new(size_t size) noexcept {
    return allocatePhysicsElement(pointResponsePhysicsPool, sizeof(PointResponsePhysics), size);
}

void PointResponsePhysics::operator delete(void* element) { freePhysicsElement(pointResponsePhysicsPool, element); }

uint32_t PointResponsePhysics::release() {
    const int32_t left = --m_refCount;
    if (left == 0) delete this;
    return static_cast<uint32_t>(left);
}

IBase* PointResponsePhysics::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IResponsePhysics) return interfaceOf<IResponsePhysics>(this);
    return nullptr;
}

void PointResponsePhysics::setNextToCheck(IResponsePhysics*) {
    VD_LOG_FATAL << "PointResponsePhysics shouldn't use setNextToCheck";
}

void PointResponsePhysics::resetNextToCheck() {
    VD_LOG_FATAL << "PointResponsePhysics shouldn't use resetNextToCheck";
}

// The level asked for is ignored. The result is kept until m_meshDirty is set again, and a null
// result is kept as well.
geom::ICollisionMesh* PointResponsePhysics::getCollisionMesh(uint8_t) {
    if (m_meshDirty) {
        m_collisionMesh = m_owner ? static_cast<geom::ICollisionMesh*>(world::getCollisionMesh(m_owner, nullptr))
                                  : nullptr;
        m_meshDirty = false;
    }
    return m_collisionMesh;
}

geom::IVectorCollider* PointResponsePhysics::getVectorCollider(uint8_t) {
    return responsephysics::lookUpVectorCollider(m_owner, m_colliderDirty, m_vectorCollider);
}

const Vec3& PointResponsePhysics::getSurfaceVelocity() { return physicsmath::c_zero; }
const Vec3& PointResponsePhysics::getPositionCorrection() { return physicsmath::c_zero; }

IResponsePhysics* PointResponsePhysics::getRootResponse() {
    return m_owner ? responsephysics::responseOf(getRootObject(m_owner)) : nullptr;
}

bool PointResponsePhysics::offer(float distanceSquared, IObject* other, const Vec3& contact, const Vec3& position,
                                 const Vec3& velocity, const Vec3& normal, int32_t otherMaterial) {
    // For a point that ends at 10 on its path, hits at 4 and 7 have squared distances of 36 and 9,
    // so the hit at 4 wins. On equal distances the first offer stays. Written as a negation, the
    // test also refuses NaN.
    if (!(distanceSquared > m_pendingDistance)) return false;
    m_pendingDistance = distanceSquared;
    // Only the pointer is kept, so the object has to live until applyContacts has reported the
    // hit.
    m_pendingOther = other;
    m_pendingContact = contact;
    m_positionAtHit = position;
    m_pendingVelocity = velocity;
    m_pendingNormal = normal;
    m_ownMaterial = 0;
    m_otherMaterial = otherMaterial;
    return true;
}

void PointResponsePhysics::respondToObject(IObject* self, IObject* other, float dt, float) {
    if (!self || !other) return;
    const bool soldier = responsephysics::classOf(other) == CID_VDSoldierTemplate;
    IPlayer* shooter = soldier ? shooterOf(self) : nullptr;
    if (shooter) {
        IObject* vehicle = shooter->getVehicle();
        // A shot does not hit soldiers who share the root object of the shooter's vehicle, so it
        // can leave the vehicle through its crew.
        if (vehicle && getRootObject(vehicle) == getRootObject(other)) return;
    }
    IResponsePhysics* otherResponse = responsephysics::responseOf(other);
    geom::IVectorCollider* collider = otherResponse ? otherResponse->getVectorCollider(1) : nullptr;
    if (!collider) return;
    IPhysicsNode* ownNode = responsephysics::nodeOf(self);
    IPhysicsNode* otherRootNode = responsephysics::nodeOf(getRootObject(other));
    const Vec3 vP = ownNode ? ownNode->getVelocity() : Vec3();
    const Vec3 vO = otherRootNode ? otherRootNode->getVelocity() : Vec3();
    // The other object is treated as standing still and the point moves with the difference. At
    // 100 against 20 along one axis and dt 0.05, the stretch is 4 long.
    const Vec3 relDisp = scale(sub(vP, vO), dt);
    const Vec3 pos = self->getPosition();
    const Vec3 offset = sub(pos, getRootObject(self)->getPosition());
    const Vec3 movement = add(offset, relDisp);
    // The point has already moved, so the trace runs from the past to the present position. For a
    // part of a larger object the offset makes it begin where the root was, relative to the
    // target, one tick ago.
    const Vec3 start = sub(pos, movement);

    // A copy, because the position may be replaced below without moving the object itself.
    Mat4 transform = other->getTransform();
    // The shooter is set only when the target is a soldier. The position alone is exchanged for
    // the one compensated for him; the rotation stays the current one.
    if (shooter) {
        if (auto* target = dynamic_cast<ILagCompensatedTarget*>(other)) {
            const Vec3 seen = target->getLagCompensatedPosition(shooter);
            transform.m[3][0] = seen.x;
            transform.m[3][1] = seen.y;
            transform.m[3][2] = seen.z;
        }
    }
    Vec3 n, c;
    float dotOut = 0.0f, d1 = 0.0f, d2 = 0.0f;
    // 0 makes a mesh pass over the faces projectiles go through.
    uint32_t m = 0;
    if (!collider->collide(false, transform, start, movement, n, c, dotOut, d1, d2, &m)) return;
    if (m == c_passThroughMaterial) return;
    // Taken at the contact point, so a turning target adds the speed of its surface there; the
    // trace above uses only its root's velocity.
    const Vec3 hitVelocity = sub(vP, otherRootNode ? otherRootNode->getVelocityAtPoint(c) : Vec3());
    offer(distanceSquared(c, pos), other, c, pos, hitVelocity, n, m);
}

void PointResponsePhysics::collideWithTerrain(float dt) {
    // With the lowest group bit set, both ground and water are skipped and the node's water depth
    // keeps its old value.
    if (m_collisionGroups & 1u) return;
    if (!m_owner) return;
    const Vec3 pos = m_owner->getPosition();
    IPhysicsNode* node = responsephysics::nodeOf(m_owner);
    if (!node) return;
    // Cleared before the tests, so a depth from an earlier tick does not go on affecting the drag.
    node->setWaterDepth(0.0f);
    geom::ITerrain* ground = geom::terrain;
    if (!ground) return;
    // The water at the origin stands for the whole world's.
    const float wh = ground->getWaterHeight(0.0f, 0.0f);
    const Vec3 v = node->getVelocity();
    const Vec3 movement = scale(v, dt);
    const Vec3 start = sub(pos, movement);
    geom::IVectorCollider* collider = responsePhysicsManager ? responsePhysicsManager->getTerrainCollider() : nullptr;
    Vec3 n, c;
    float dotOut = 0.0f, d1 = 0.0f, d2 = 0.0f;
    if (collider && collider->collide(false, Mat4::identity(), start, movement, n, c, dotOut, d1, d2, nullptr)) {
        offer(distanceSquared(c, pos), nullptr, c, pos, v, n, ground->getMaterial(c.x, c.z));
        // Ground above the water ends the search. Below it the test goes on, as the point may have
        // passed the surface before it reached the bottom.
        if (c.y > wh) return;
    }
    // Only a downward crossing counts. The last condition keeps the division below from having a
    // zero divisor when the point lies level on the surface.
    if (pos.y <= wh && wh <= start.y && pos.y != start.y) {
        // From a height of 3 to -1 with the water at 0, f is 1 - (-1 / -4) = 0.75, and 3 - 0.75 *
        // 4 gives 0, the surface.
        const float f = 1.0f - (pos.y - wh) / (pos.y - start.y);
        const Vec3 crossing = add(start, scale(movement, f));
        // The depth is set only if the water becomes the pending hit; when something was struck
        // earlier on the path, the node stays dry.
        if (offer(distanceSquared(crossing, pos), nullptr, crossing, pos, v, Vec3(0.0f, 1.0f, 0.0f),
                  c_waterMaterial))
            node->setWaterDepth(wh - pos.y);
    }
}

void PointResponsePhysics::applyContacts(IPhysicsNode*) {
    // A negative distance means that there is no hit, while 0 is a valid one: a contact exactly at
    // the end position. The contact is reported relative to the position at the hit.
    if (m_pendingDistance >= 0.0f && m_owner)
        responsephysics::notify(m_owner, m_pendingOther, m_pendingVelocity, m_pendingNormal,
                                sub(m_pendingContact, m_positionAtHit), m_ownMaterial, m_otherMaterial);
    // Back to -1 even when nothing was reported, so the next tick's hits compete only with one
    // another.
    m_pendingDistance = -1.0f;
    m_pendingOther = nullptr;
}

void* StaticResponsePhysics::operator new(size_t size) noexcept {
    return allocatePhysicsElement(staticResponsePhysicsPool, sizeof(StaticResponsePhysics), size);
}

void StaticResponsePhysics::operator delete(void* element) {
    freePhysicsElement(staticResponsePhysicsPool, element);
}

uint32_t StaticResponsePhysics::release() {
    const int32_t left = --m_refCount;
    if (left == 0) delete this;
    return static_cast<uint32_t>(left);
}

IBase* StaticResponsePhysics::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IResponsePhysics) return interfaceOf<IResponsePhysics>(this);
    return nullptr;
}

void StaticResponsePhysics::setDirtyNextToCheck() {
    // A dirty chain has already been taken apart, so repeated calls cost nothing until it is
    // linked again.
    if (m_nextToCheckDirty) return;
    m_nextToCheckDirty = true;
    // The chain starts at the root object. A call on a child is reported, yet its links are still
    // undone.
    if (m_owner && m_owner->m_parent) VD_LOG_FATAL << "setDirtyNextToCheck on non root parent!";
    responsephysics::unlinkChain(this);
}

IResponsePhysics* StaticResponsePhysics::getNextToCheck() {
    // The chain is linked on the first request after it became dirty, and only from a root. A
    // child, or a response without an owner, just returns the link it holds.
    if (m_nextToCheckDirty && m_owner && !m_owner->m_parent) {
        m_nextToCheckDirty = false;
        // Shared by all static responses so that its memory is reused; two chains must therefore
        // not be linked at the same time.
        static std::vector<IResponsePhysics*> scratch;
        responsephysics::linkChain(this, m_owner, scratch);
    }
    return m_nextToCheck;
}

void StaticResponsePhysics::setNextToCheck(IResponsePhysics* next) {
    m_nextToCheck = next;
    // The given link now counts as valid; otherwise a root would link its chain again on the next
    // request and replace it.
    m_nextToCheckDirty = false;
}

// Drops this one link only, whereas setDirtyNextToCheck takes the chain apart.
void StaticResponsePhysics::resetNextToCheck() {
    m_nextToCheck = nullptr;
    m_nextToCheckDirty = true;
}

bool StaticResponsePhysics::wantsCollisionTest() {
    // The flag and the geometry are tested first, so objects that cannot collide cause no mesh or
    // collider lookup.
    if (!m_owner || !(m_owner->m_flags & hasCollision) || !m_owner->m_geometry) return false;
    geom::ICollisionMesh* mesh = getCollisionMesh(1);
    // A mesh without vertices offers nothing to hit, so it counts like a missing one.
    return mesh && mesh->getVertexCount() != 0 && getVectorCollider(1);
}

geom::ICollisionMesh* StaticResponsePhysics::getCollisionMesh(uint8_t lod) {
    return responsephysics::lookUpCollisionMesh(m_owner, lod, m_meshDirty, m_collisionMesh);
}

geom::IVectorCollider* StaticResponsePhysics::getVectorCollider(uint8_t lod) {
    // Called to bring the cached mesh up to date before the collider is looked up; its result is
    // not needed. The level matters only for this call.
    getCollisionMesh(lod);
    return responsephysics::lookUpVectorCollider(m_owner, m_colliderDirty, m_vectorCollider);
}

const Vec3& StaticResponsePhysics::getSurfaceVelocity() { return physicsmath::c_zero; }
const Vec3& StaticResponsePhysics::getPositionCorrection() { return physicsmath::c_zero; }

IResponsePhysics* StaticResponsePhysics::getRootResponse() {
    // Null without an owner, so callers have to test the result.
    return m_owner ? responsephysics::responseOf(getRootObject(m_owner)) : nullptr;
}

}  // namespace kesk::orn2::world
