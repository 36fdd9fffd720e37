/*
 * Declares two lighter collision components beside the full one: a moving point that stores a
 * single pending hit instead of averaging contacts, and an immobile body that takes no correction
 * at all. Both ignore addContact(), so the other partner of a collision may report to them without
 * effect. Both fetch mesh and collider through a cached pointer and a dirty flag, which
 * setGeometryDirty() raises again. The point has no part chain, while the immobile body keeps a
 * link to the next part with its own dirty flag. Both are reference counted from one and end
 * through release().
 */
#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/Core/Vec3.h"
#include "Engine/World/Physics/IResponsePhysics.h"
#include "Engine/World/Physics/ResponsePhysics.h"

namespace kesk::orn2::world {

class IPlayer;

// What a fired projectile tells of its shooter.
class IFiredByPlayer {
public:
    // -1 when no player fired it.
    virtual int32_t getShooterPlayerId() = 0;

protected:
    // Protected and not virtual, so nobody can delete an object through this interface; its
    // lifetime stays with the class that implements it.
    ~IFiredByPlayer() = default;
};

// A body that can say where a player saw it: the hit test of that player's shots uses this place.
class ILagCompensatedTarget {
public:
    virtual Vec3 getLagCompensatedPosition(IPlayer* viewer) = 0;

protected:
    ~ILagCompensatedTarget() = default;
};

// The component of a body that collides as one moving point (projectiles): it sweeps the body's motion of the
// tick against the other objects and the ground, keeps the hit reached first and only reports it.
class PointResponsePhysics : public IResponsePhysics, public ResponseListEntry {
public:
    // The list entry base is handed this object at construction, so an entry found in the list
    // leads back to its component.
    PointResponsePhysics() : ResponseListEntry(this) {}
    PointResponsePhysics(const PointResponsePhysics&) = delete;
    PointResponsePhysics& operator=(const PointResponsePhysics&) = delete;

    // Being noexcept, it may answer null; the new expression then skips the constructor and
    // create() returns null, which callers must check.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* element);
    static PointResponsePhysics* create() { return new PointResponsePhysics(); }

    uint32_t addRef() override { return static_cast<uint32_t>(++m_refCount); }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;

    void setOwner(IObject* owner) override { m_owner = owner; }
    IObject* getOwner() override { return m_owner; }
    void clearContacts() override {}
    // Contacts reported by a partner are dropped: the pending hit is the sole result of a point,
    // and no averages exist to feed.
    void addContact(const Vec3&, const Vec3&, const Vec3&, float, int32_t, int32_t) override {}
    void applyContacts(IPhysicsNode* node) override;
    void applyFriction(IPhysicsNode*) override {}
    void collideWithTerrain(float dt) override;
    void setCheckedFrame(int32_t frame) override { m_checkedFrame = frame; }
    int32_t getCheckedFrame() override { return m_checkedFrame; }
    // Groups are bit masks: adding 4 to 1 gives 5, and removing 1 from that leaves 4. Bits already
    // set or already clear are no error.
    void addToCollisionGroup(uint32_t groups) override { m_collisionGroups |= groups; }
    void removeFromCollisionGroup(uint32_t groups) override { m_collisionGroups &= ~groups; }
    uint32_t getCollisionGroups() override { return m_collisionGroups; }
    void setDirtyNextToCheck() override {}
    // A point is never the head of a chain, so both lookups answer null and a walk along the parts
    // ends here at once.
    IResponsePhysics* getNextToCheck() override { return nullptr; }
    IResponsePhysics* peekNextToCheck() override { return nullptr; }
    void setNextToCheck(IResponsePhysics* next) override;
    void resetNextToCheck() override;
    bool wantsCollisionTest() override { return true; }
    // Lowers nothing by itself: the cached pointers stay as they are until the flags are read by
    // the next lookup.
    void setGeometryDirty() override { m_meshDirty = m_colliderDirty = true; }
    geom::IVectorCollider* getVectorCollider(uint8_t lod) override;
    geom::ICollisionMesh* getCollisionMesh(uint8_t lod) override;
    void respondToObject(IObject* self, IObject* other, float dt, float share) override;
    int32_t getTypeId() override { return c_pointResponsePhysicsType; }
    bool getTerrainContact(Vec3&) override { return false; }
    uint8_t getGrip() override { return 0; }
    void setGrip(uint8_t) override {}
    void setSurfaceVelocity(const Vec3&) override {}
    const Vec3& getSurfaceVelocity() override;
    const Vec3& getPositionCorrection() override;
    IResponsePhysics* getRootResponse() override;

    // Below 0 when nothing is pending.
    float getPendingDistance() const { return m_pendingDistance; }
    IObject* getPendingOther() const { return m_pendingOther; }
    const Vec3& getPendingContact() const { return m_pendingContact; }
    int32_t refCount() const { return m_refCount; }

protected:
    // Protected so that outside code cannot delete the component or put one on the stack; the way
    // out is through release().
    ~PointResponsePhysics() override = default;

private:
    // Keeps the hit when it lies farther back along the sweep than the pending one: it was reached first.
    bool offer(float distanceSquared, IObject* other, const Vec3& contact, const Vec3& position, const Vec3& velocity,
               const Vec3& normal, int32_t otherMaterial);

    // Starts at one: the caller of create() owns the first reference and must release it.
    int32_t m_refCount = 1;
    IObject* m_owner = nullptr;
    uint32_t m_collisionGroups = 0;
    int32_t m_checkedFrame = 0;
    // Negative means no pending hit, so 0 is still a valid squared distance, for a hit at the very
    // place measured from.
    float m_pendingDistance = -1.0f;
    IObject* m_pendingOther = nullptr;
    Vec3 m_pendingContact;
    Vec3 m_positionAtHit;
    Vec3 m_pendingVelocity;
    Vec3 m_pendingNormal;
    int32_t m_ownMaterial = 0;
    int32_t m_otherMaterial = 0;
    // Raised from the start, because the cached pointers below hold nothing before the first
    // lookup.
    bool m_meshDirty = true;
    bool m_colliderDirty = true;
    geom::ICollisionMesh* m_collisionMesh = nullptr;
    geom::IVectorCollider* m_vectorCollider = nullptr;
};

// The component of an immobile body: it answers the shape lookups so that others collide with it and keeps the
// part chain of its tree; every test and resolution does nothing. The manager never lists it.
class StaticResponsePhysics : public IResponsePhysics {
public:
    StaticResponsePhysics() = default;
    StaticResponsePhysics(const StaticResponsePhysics&) = delete;
    StaticResponsePhysics& operator=(const StaticResponsePhysics&) = delete;

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* element);
    static StaticResponsePhysics* create() { return new StaticResponsePhysics(); }

    uint32_t addRef() override { return static_cast<uint32_t>(++m_refCount); }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;

    void setOwner(IObject* owner) override { m_owner = owner; }
    IObject* getOwner() override { return m_owner; }
    void clearContacts() override {}
    void addContact(const Vec3&, const Vec3&, const Vec3&, float, int32_t, int32_t) override {}
    void applyContacts(IPhysicsNode*) override {}
    void applyFriction(IPhysicsNode*) override {}
    void collideWithTerrain(float) override {}
    void setCheckedFrame(int32_t) override {}
    // The frame given to setCheckedFrame() is not stored, so the answer is 0 whatever was set
    // before.
    int32_t getCheckedFrame() override { return 0; }
    void addToCollisionGroup(uint32_t groups) override { m_collisionGroups |= groups; }
    void removeFromCollisionGroup(uint32_t groups) override { m_collisionGroups &= ~groups; }
    uint32_t getCollisionGroups() override { return m_collisionGroups; }
    void setDirtyNextToCheck() override;
    IResponsePhysics* getNextToCheck() override;
    // Reads the stored link without rebuilding it, which lets a chain be taken apart while its
    // flags are still in flux.
    IResponsePhysics* peekNextToCheck() override { return m_nextToCheck; }
    void setNextToCheck(IResponsePhysics* next) override;
    void resetNextToCheck() override;
    bool wantsCollisionTest() override;
    void setGeometryDirty() override { m_meshDirty = m_colliderDirty = true; }
    geom::IVectorCollider* getVectorCollider(uint8_t lod) override;
    geom::ICollisionMesh* getCollisionMesh(uint8_t lod) override;
    void respondToObject(IObject*, IObject*, float, float) override {}
    int32_t getTypeId() override { return c_staticResponsePhysicsType; }
    // The out parameter is left untouched, so a caller must look at the answer before using the
    // point.
    bool getTerrainContact(Vec3&) override { return false; }
    uint8_t getGrip() override { return 0; }
    void setGrip(uint8_t) override {}
    void setSurfaceVelocity(const Vec3&) override {}
    const Vec3& getSurfaceVelocity() override;
    const Vec3& getPositionCorrection() override;
    IResponsePhysics* getRootResponse() override;

    int32_t refCount() const { return m_refCount; }

protected:
    ~StaticResponsePhysics() override = default;

private:
    int32_t m_refCount = 1;
    IObject* m_owner = nullptr;
    uint32_t m_collisionGroups = 0;
    // Separate from the link, since a null link has two meanings: the chain ends here when this is
    // false, or it has yet to be built when this is true.
    bool m_nextToCheckDirty = true;
    IResponsePhysics* m_nextToCheck = nullptr;
    bool m_meshDirty = true;
    bool m_colliderDirty = true;
    geom::ICollisionMesh* m_collisionMesh = nullptr;
    geom::IVectorCollider* m_vectorCollider = nullptr;
};

}  // namespace kesk::orn2::world
