#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/PhysicsNodeManager.h"

namespace kesk::orn2::world {

constexpr uint32_t CID_PhysicsNode = 50211;

// The element size of the physics-node pool: PhysicsNode and every vehicle-part node derived from it fit in it.
constexpr uint32_t c_physicsNodeElementSize = 512;

// The owner flag that makes a body drag as a small sphere and turn without its box inertia.
constexpr uint32_t c_sphereDragFlag = 0x4000000;

// The rigid body of a mobile object. Only the node of a root object moves; the nodes of child parts hand their
// impulses and forces up to the parent's node and keep no motion of their own. The accumulators hold
// accelerations, already divided by mass.
class PhysicsNode : public IPhysicsNode, public PhysicsNodeListEntry {
public:
    PhysicsNode() = default;
    PhysicsNode(const PhysicsNode&) = delete;
    PhysicsNode& operator=(const PhysicsNode&) = delete;

    // Null when the pool has no element (the new-expression then constructs nothing).
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* element);
    // The class factory.
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t addRef() override { return static_cast<uint32_t>(++m_refCount); }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;

    void setOwner(IObject* owner) override { m_owner = owner; }
    IObject* getOwner() override { return m_owner; }
    // The parent is always read from the owner's tree.
    void setParentNode(IPhysicsNode*) override {}
    IPhysicsNode* getParentNode() override;
    float getRadius() override;
    const Mat4& getTransform() override;
    void setTransform(const Mat4& transform) override;
    const Mat4& getRelativeTransform() override;
    const Vec3& getPosition() override;
    void setPosition(const Vec3& position) override;
    const Vec3& getRelativePosition() override;
    const Vec3& getVelocity() override;
    const Vec3& getAngularVelocity() override;
    void setVelocity(const Vec3& velocity) override { m_velocity = velocity; }
    void setAngularVelocity(const Vec3& velocity) override { m_angularVelocity = velocity; }
    void addVelocity(const Vec3& velocity) override;
    void addAngularVelocity(const Vec3& velocity) override;
    void setAcceleration(const Vec3& acceleration) override { m_acceleration = acceleration; }
    void setAngularAcceleration(const Vec3& acceleration) override { m_angularAcceleration = acceleration; }
    void setFrictionAcceleration(const Vec3& acceleration) override { m_frictionAcceleration = acceleration; }
    void setFrictionAngularAcceleration(const Vec3& acceleration) override {
        m_frictionAngularAcceleration = acceleration;
    }
    void addImpulseAtPoint(const Vec3& worldPoint, const Vec3& impulse) override;
    void addImpulseAtRelativePoint(const Vec3& offset, const Vec3& impulse) override;
    void addForceAtPoint(const Vec3& worldPoint, const Vec3& acceleration) override;
    void addForceAtRelativePoint(const Vec3& offset, const Vec3& acceleration) override;
    void addFriction(const Vec3& worldPoint, const Vec3& friction) override;
    Vec3 getVelocityAtPoint(const Vec3& worldPoint) override;
    const Vec3& getAcceleration() override { return m_acceleration; }
    const Vec3& getAngularAcceleration() override { return m_angularAcceleration; }
    const Vec3& getFrictionAcceleration() override { return m_frictionAcceleration; }
    const Vec3& getFrictionAngularAcceleration() override { return m_frictionAngularAcceleration; }
    void setDragOffset(const Vec3& offset) override { m_dragOffset = offset; }
    const Vec3& getDragOffset() override { return m_dragOffset; }
    void update(float dt) override;
    void setDrag(float drag) override { m_drag = drag; }
    float getDrag() override { return m_drag; }
    void setMass(float mass) override { m_mass = mass; }
    float getMass() override { return m_mass; }
    void setCenterOfMassOffset(const Vec3& offset) override { m_centerOfMassOffset = offset; }
    const Vec3& getCenterOfMassOffset() override { return m_centerOfMassOffset; }
    void setInertiaModifier(const Vec3& modifier) override { m_inertiaModifier = modifier; }
    const Vec3& getInertiaModifier() override { return m_inertiaModifier; }
    void setGravityModifier(float modifier) override { m_gravityModifier = modifier; }
    void setDeactivated(bool deactivated) override { m_deactivated = deactivated; }
    bool isDeactivated() override { return m_deactivated; }
    void setWaterDepth(float depth) override { m_waterDepth = depth; }
    float getWaterDepth() override { return m_waterDepth; }
    int resetMotion() override;
    bool isSleeping() override { return m_sleepCounter <= 0; }
    void sleep() override { m_sleepCounter = 0; }
    void wakeUp() override { m_sleepCounter = c_awakeTicks; }
    void setSleepCounter(int32_t counter) override { m_sleepCounter = counter; }
    int32_t getSleepCounter() override { return m_sleepCounter; }
    bool isMobile() override { return true; }
    bool isPoint() override { return false; }

    // The node of the owner's root object; may be null.
    IPhysicsNode* getRootPhysicsNode();
    // The last node up the parent chain while forwarding applies; this node when it does not.
    IPhysicsNode* getTopForwardingNode();
    // The box inertia per axis (before the modifier) from the bounding box of the given size.
    static Vec3 computeBoxInertia(const Vec3& size);
    // The drag areas per axis: the ellipse inscribed in the face of the box across that axis.
    static Vec3 computeFaceAreas(const Vec3& size);
    // The size of the bounding box of the object's geometry, or of its level-of-detail part; false without one.
    static bool getBodySize(IObject* owner, Vec3& size);

    float getFrictionWeight() const { return m_frictionWeight; }
    int32_t refCount() const { return m_refCount; }

    // Quiet ticks before a body falls asleep, and the counter wakeUp sets.
    static constexpr int32_t c_awakeTicks = 100;

protected:
    ~PhysicsNode() override = default;

    bool forwardingApplies();
    void clearMotion();
    void applyBoxDrag(const Vec3& size);
    void applySphereDrag(float radius, float waterScale);
    void integrateLinear(float dt);
    void integrateAngular(float dt);

    IObject* m_owner = nullptr;
    Vec3 m_velocity;
    Vec3 m_angularVelocity;
    Vec3 m_acceleration;
    Vec3 m_angularAcceleration;
    Vec3 m_frictionAcceleration;
    Vec3 m_frictionAngularAcceleration;
    Vec3 m_dragOffset;
    float m_frictionWeight = 0.0f;
    float m_drag = 0.1f;
    float m_mass = 1.0f;
    Vec3 m_centerOfMassOffset;
    Vec3 m_inertiaModifier{1.0f, 1.0f, 1.0f};
    float m_gravityModifier = 1.0f;
    float m_waterDepth = 0.0f;
    bool m_deactivated = false;
    // Only the spring's node keeps what it is given.
    bool m_forwardsToParent = true;
    int32_t m_sleepCounter = c_awakeTicks;

private:
    int32_t m_refCount = 1;
};

static_assert(sizeof(PhysicsNode) <= c_physicsNodeElementSize);

}  // namespace kesk::orn2::world
