#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::geom {
class ICollisionMesh;
class IVectorCollider;
}  // namespace kesk::orn2::geom

namespace kesk::orn2::world {

class IObject;
class IPhysicsNode;

// The type ids getTypeId answers.
constexpr int32_t c_responsePhysicsType = 50221;
constexpr int32_t c_pointResponsePhysicsType = 50222;
constexpr int32_t c_staticResponsePhysicsType = 50223;

// The collision-response component of an object (component id IID_IResponsePhysics): it gathers the contacts of
// one tick and turns them into motion afterwards.
class IResponsePhysics : public IBase {
public:
    virtual void setOwner(IObject* owner) = 0;
    virtual IObject* getOwner() = 0;
    virtual void clearContacts() = 0;
    // Back to rest, as a body that leaves a vehicle starts: nothing gathered from earlier contacts is kept.
    virtual void reset() { clearContacts(); }
    // `point` relative to the owner's position; `velocity` and `depth` already scaled by the body's share.
    virtual void addContact(const Vec3& point, const Vec3& velocity, const Vec3& normal, float depth,
                            int32_t ownMaterial, int32_t otherMaterial) = 0;
    virtual void applyContacts(IPhysicsNode* node) = 0;
    virtual void applyFriction(IPhysicsNode* node) = 0;
    virtual void collideWithTerrain(float dt) = 0;
    virtual void setCheckedFrame(int32_t frame) = 0;
    virtual int32_t getCheckedFrame() = 0;
    virtual void addToCollisionGroup(uint32_t groups) = 0;
    virtual void removeFromCollisionGroup(uint32_t groups) = 0;
    virtual uint32_t getCollisionGroups() = 0;
    // The part chain must be built anew; unlinks it, unless it is stale already.
    virtual void setDirtyNextToCheck() = 0;
    virtual IResponsePhysics* getNextToCheck() = 0;
    virtual IResponsePhysics* peekNextToCheck() = 0;
    virtual void setNextToCheck(IResponsePhysics* next) = 0;
    virtual void resetNextToCheck() = 0;
    virtual bool wantsCollisionTest() = 0;
    // The cached shape lookups are stale.
    virtual void setGeometryDirty() = 0;
    virtual geom::IVectorCollider* getVectorCollider(uint8_t lod) = 0;
    virtual geom::ICollisionMesh* getCollisionMesh(uint8_t lod) = 0;
    virtual void respondToObject(IObject* self, IObject* other, float dt, float share) = 0;
    virtual int32_t getTypeId() = 0;
    virtual bool getTerrainContact(Vec3& outPoint) = 0;
    virtual uint8_t getGrip() = 0;
    // A c_PGF* bit set.
    virtual void setGrip(uint8_t grip) = 0;
    virtual void setSurfaceVelocity(const Vec3& velocity) = 0;
    virtual const Vec3& getSurfaceVelocity() = 0;
    virtual const Vec3& getPositionCorrection() = 0;
    virtual IResponsePhysics* getRootResponse() = 0;
    // The normal of a soldier's best ground contact of this tick, which its friction takes its limits from; the
    // soldier's own contact handling writes it. Point and static components keep none.
    virtual void setSoldierNormal(const Vec3&) {}
    // A flags word a vehicle position sets on its occupant's components (bits 0x3 while inside); only kept.
    virtual void addFlags(uint32_t flags) { m_flags |= flags; }
    virtual void removeFlags(uint32_t flags) { m_flags &= ~flags; }
    virtual uint32_t getFlags() { return m_flags; }

protected:
    ~IResponsePhysics() override = default;

private:
    uint32_t m_flags = 0;
};

// The collision pass: only roots take part on their own.
class IResponsePhysicsManager : public IBase {
public:
    virtual void addObject(IObject* object) = 0;
    virtual void removeObject(IObject* object) = 0;
    virtual void update(float dt) = 0;
    virtual void beginFrame() = 0;
    virtual void setDirty() = 0;
    virtual geom::IVectorCollider* getTerrainCollider() = 0;
    // The collision response of one object on its own, deactivated or not, as the pass gives each body: its
    // candidates, then the ground, then its contacts and friction.
    virtual void updateObject(float, IObject*) {}

protected:
    ~IResponsePhysicsManager() override = default;
};

// The "ResponsePhysicsManager" singleton while it exists.
inline IResponsePhysicsManager* responsePhysicsManager = nullptr;

}  // namespace kesk::orn2::world
