#pragma once
#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <vector>

#include "Engine/Core/Vec3.h"
#include "Engine/World/Physics/IResponsePhysics.h"

namespace kesk::orn2::world {

constexpr uint32_t CID_ResponsePhysics = 50221;

// Merges one component of a correction into an accumulator: pushes the same way keep the largest, opposite
// pushes cancel.
float combineCorrection(float accumulator, float value);

// The entry of a component in one of the manager's lists; the manager owns the links.
struct ResponseListEntry {
    explicit ResponseListEntry(IResponsePhysics* owner) : m_listed(owner) {}

    IResponsePhysics* m_listed;
    ResponseListEntry* m_listPrevious = nullptr;
    ResponseListEntry* m_listNext = nullptr;
};

// The full component of a mobile body: it tests the body's collision mesh against other objects and the
// terrain, keeps the contacts of one tick in fixed accumulators and the chain of the parts to test with it.
class ResponsePhysics : public IResponsePhysics, public ResponseListEntry {
public:
    ResponsePhysics() : ResponseListEntry(this) {}
    ResponsePhysics(const ResponsePhysics&) = delete;
    ResponsePhysics& operator=(const ResponsePhysics&) = delete;

    // Null when the pool has no element (the new-expression then constructs nothing).
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* element);
    static ResponsePhysics* create() { return new ResponsePhysics(); }
    // The class manager's factory.
    static IBase* createInstance(uint32_t interfaceId, uint32_t outer);

    uint32_t addRef() override { return static_cast<uint32_t>(++m_refCount); }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;

    void setOwner(IObject* owner) override { m_owner = owner; }
    IObject* getOwner() override { return m_owner; }
    void clearContacts() override;
    void addContact(const Vec3& point, const Vec3& velocity, const Vec3& normal, float depth, int32_t ownMaterial,
                    int32_t otherMaterial) override;
    // Moves the body out of what it touched and gives it the restitution impulse; a wheel only moves out.
    void applyContacts(IPhysicsNode* node) override;
    // Brakes the sliding of the contact, lets wheels roll, drives them from their engine and turns them.
    void applyFriction(IPhysicsNode* node) override;
    void collideWithTerrain(float dt) override;
    void setCheckedFrame(int32_t frame) override { m_checkedFrame = frame; }
    int32_t getCheckedFrame() override { return m_checkedFrame; }
    void addToCollisionGroup(uint32_t groups) override { m_collisionGroups |= groups; }
    void removeFromCollisionGroup(uint32_t groups) override { m_collisionGroups &= ~groups; }
    uint32_t getCollisionGroups() override { return m_collisionGroups; }
    void setDirtyNextToCheck() override;
    IResponsePhysics* getNextToCheck() override;
    IResponsePhysics* peekNextToCheck() override { return m_nextToCheck; }
    void setNextToCheck(IResponsePhysics* next) override;
    void resetNextToCheck() override;
    bool wantsCollisionTest() override;
    void setGeometryDirty() override;
    geom::IVectorCollider* getVectorCollider(uint8_t lod) override;
    geom::ICollisionMesh* getCollisionMesh(uint8_t lod) override;
    void respondToObject(IObject* self, IObject* other, float dt, float share) override;
    int32_t getTypeId() override { return c_responsePhysicsType; }
    bool getTerrainContact(Vec3& outPoint) override;
    uint8_t getGrip() override { return m_grip; }
    void setGrip(uint8_t grip) override { m_grip = grip; }
    void setSurfaceVelocity(const Vec3& velocity) override { m_surfaceVelocity = velocity; }
    const Vec3& getSurfaceVelocity() override { return m_surfaceVelocity; }
    const Vec3& getPositionCorrection() override { return m_positionCorrection; }
    IResponsePhysics* getRootResponse() override;
    void setSoldierNormal(const Vec3& normal) final { m_soldierNormal = normal; }

    // Appends the components of the object, its later siblings with their subtrees and then its own children
    // that want a test.
    static void collectNextToCheck(IObject* object, std::vector<IResponsePhysics*>& out);

    const Vec3& getRootPositionCorrection() const { return m_rootPositionCorrection; }
    const Vec3& getVelocityCorrection() const { return m_velocityCorrection; }
    const Vec3& getAverageNormal() const { return m_averageNormal; }
    const Vec3& getAverageVelocity() const { return m_averageVelocity; }
    const Vec3& getAverageContactPoint() const { return m_averageContactPoint; }
    int32_t getContactCount() const { return m_contactCount; }
    float getFriction() const { return m_friction; }
    float getElasticity() const { return m_elasticity; }
    float getResistance() const { return m_resistance; }
    uint8_t getContactGrip() const { return m_contactGrip; }
    void setContactGrip(uint8_t grip) { m_contactGrip = grip; }
    const Vec3& getSoldierNormal() const { return m_soldierNormal; }
    float getWheelAngle() const { return m_wheelAngle; }
    void setWheelAngle(float angle) { m_wheelAngle = angle; }
    int32_t refCount() const { return m_refCount; }

    // Turns a wheel part by the distance it rolled at the speed.
    void rotateWheel(float speed);

protected:
    ~ResponsePhysics() override = default;

private:
    void separateSoldiers(IObject* self, IObject* other);
    // Turns a projectile by the surface it hit, about its right axis and then its forward axis.
    void tiltProjectile(const Vec3& normal);
    // The contact of one tick is used up.
    void clearAverages();
    // Static friction holds a change up to its limit while the contact sticks; kinetic friction takes at most its
    // own; the sticking bit follows.
    void limitChange(Vec3& dv, float holdLimit, float slideLimit);

    int32_t m_refCount = 1;
    IObject* m_owner = nullptr;
    Vec3 m_positionCorrection;
    Vec3 m_rootPositionCorrection;
    Vec3 m_velocityCorrection;
    Vec3 m_surfaceVelocity;
    Vec3 m_averageNormal;
    Vec3 m_averageVelocity;
    Vec3 m_averageContactPoint;
    Vec3 m_soldierNormal;
    int32_t m_contactCount = 0;
    float m_friction = 1.0f;
    float m_elasticity = 0.0f;
    float m_resistance = 0.0f;
    // Bits 0-6 the grip at the last contact, bit 7 sticking.
    uint8_t m_contactGrip = 0;
    uint8_t m_grip = 0;
    uint32_t m_collisionGroups = 0;
    int32_t m_checkedFrame = 0;
    float m_wheelAngle = 0.0f;
    // Of the geometry's box, looked up again after setGeometryDirty; 0 without a geometry.
    float m_wheelRadius = 0.0f;
    bool m_wheelRadiusDirty = true;
    Vec3 m_terrainContactPoint;
    bool m_terrainContact = false;
    bool m_nextToCheckDirty = true;
    IResponsePhysics* m_nextToCheck = nullptr;
    bool m_meshDirty = true;
    bool m_colliderDirty = true;
    geom::ICollisionMesh* m_collisionMesh = nullptr;
    geom::IVectorCollider* m_vectorCollider = nullptr;
};

// Shared by the three components.
namespace responsephysics {

// The object as the class it is made as, null when it is another; cheaper than a cast through the hierarchy,
// which the contact and node steps cannot afford per wheel and tick.
template <typename T, typename B>
T* asExactly(B* object) {
    return object && typeid(*object) == typeid(T) ? static_cast<T*>(object) : nullptr;
}

// The template class of an object; 0 without a template.
uint32_t classOf(IObject* object);
IPhysicsNode* nodeOf(IObject* object);
IResponsePhysics* responseOf(IObject* object);
// The object's own collision mesh, else that of its level-of-detail part; then the level, when the mesh has
// levels: `lod` below the count, else 0.
geom::ICollisionMesh* lookUpCollisionMesh(IObject* owner, uint8_t lod, bool& dirty, geom::ICollisionMesh*& cached);
geom::IVectorCollider* lookUpVectorCollider(IObject* owner, bool& dirty, geom::IVectorCollider*& cached);
// Links the collected components after `first` in order; the scratch list is the caller's.
void linkChain(IResponsePhysics* first, IObject* owner, std::vector<IResponsePhysics*>& scratch);
// Unlinks the chain from `first` on.
void unlinkChain(IResponsePhysics* first);
// Tells the object of a contact; its answer.
bool notify(IObject* object, IObject* other, const Vec3& speed, const Vec3& normal, const Vec3& relativePosition,
            int32_t material, int32_t otherMaterial);

}  // namespace responsephysics

}  // namespace kesk::orn2::world
