/*
 * Declares the node of a body that has mass and velocity but cannot turn. It answers the full node
 * interface, so callers need not treat it apart: setters for turning, centre of mass, inertia and
 * parent do nothing, and the matching getters give constants or null. Velocity changes take effect
 * at once, while accelerations are summed until update consumes them. The position is not stored
 * here but asked of the owner. The memory comes from a pool, and the node lives until its last
 * reference is released.
 */
#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/PhysicsNodeManager.h"

namespace kesk::orn2::world {

// A point mass: it moves, falls and feels drag, but never turns and never forwards anything to a parent.
// Templates take it straight from its pool.
class PointPhysicsNode : public IPhysicsNode, public PhysicsNodeListEntry {
public:
    PointPhysicsNode() = default;
    PointPhysicsNode(const PointPhysicsNode&) = delete;
    PointPhysicsNode& operator=(const PointPhysicsNode&) = delete;

    // Null when the pool has no element (the new-expression then constructs nothing).
    static void* operator new(size_t size) noexcept;
    // Has to name the same pool as operator new, since the element goes back there.
    static void operator delete(void* element);
    // A new node with one reference; null without a pool.
    static PointPhysicsNode* create() { return new PointPhysicsNode(); }

    // The count is a plain integer, so references must not be taken and released from several
    // threads at once.
    uint32_t addRef() override { return static_cast<uint32_t>(++m_refCount); }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;

    // Only the pointer is kept, without a reference, so the owner has to stay alive as long as the
    // node uses it.
    void setOwner(IObject* owner) override { m_owner = owner; }
    IObject* getOwner() override { return m_owner; }
    // A point stays parentless whatever it is attached to, which also makes the manager's listing
    // treat it as a root.
    void setParentNode(IPhysicsNode*) override {}
    IPhysicsNode* getParentNode() override { return nullptr; }
    float getRadius() override;
    const Mat4& getTransform() override;
    void setTransform(const Mat4& transform) override;
    const Mat4& getRelativeTransform() override;
    const Vec3& getPosition() override;
    void setPosition(const Vec3& position) override;
    const Vec3& getRelativePosition() override;
    const Vec3& getVelocity() override { return m_velocity; }
    const Vec3& getAngularVelocity() override;
    // Replaces the velocity, including impulses already added in this tick; addVelocity keeps
    // them.
    void setVelocity(const Vec3& velocity) override { m_velocity = velocity; }
    void setAngularVelocity(const Vec3&) override {}
    void addVelocity(const Vec3& velocity) override;
    void addAngularVelocity(const Vec3&) override {}
    // Replaces the whole sum, with it the gravity left by the last step; the addForce methods add
    // to the sum instead.
    void setAcceleration(const Vec3& acceleration) override { m_acceleration = acceleration; }
    void setAngularAcceleration(const Vec3&) override {}
    void setFrictionAcceleration(const Vec3& acceleration) override { m_frictionAcceleration = acceleration; }
    void setFrictionAngularAcceleration(const Vec3&) override {}
    // A point has no lever arm: where the push lands does not matter.
    void addImpulseAtPoint(const Vec3&, const Vec3& impulse) override { addVelocity(impulse); }
    // The impulse is taken as a change of velocity; the mass plays no part.
    void addImpulseAtRelativePoint(const Vec3&, const Vec3& impulse) override { addVelocity(impulse); }
    void addForceAtPoint(const Vec3&, const Vec3& acceleration) override;
    void addForceAtRelativePoint(const Vec3&, const Vec3& acceleration) override;
    // Friction offered this way is dropped; only setFrictionAcceleration leaves a value to read
    // back.
    void addFriction(const Vec3&, const Vec3&) override {}
    // Without spin the velocity is the same at any point asked about.
    Vec3 getVelocityAtPoint(const Vec3&) override { return m_velocity; }
    const Vec3& getAcceleration() override { return m_acceleration; }
    const Vec3& getAngularAcceleration() override;
    const Vec3& getFrictionAcceleration() override { return m_frictionAcceleration; }
    const Vec3& getFrictionAngularAcceleration() override;
    void setDragOffset(const Vec3&) override {}
    const Vec3& getDragOffset() override;
    void update(float dt) override;
    void setDrag(float drag) override { m_drag = drag; }
    float getDrag() override { return m_drag; }
    void setMass(float mass) override { m_mass = mass; }
    float getMass() override { return m_mass; }
    void setCenterOfMassOffset(const Vec3&) override {}
    const Vec3& getCenterOfMassOffset() override;
    void setInertiaModifier(const Vec3&) override {}
    const Vec3& getInertiaModifier() override;
    void setGravityModifier(float modifier) override { m_gravityModifier = modifier; }
    float getGravityModifier() const { return m_gravityModifier; }
    // Keeps the node from being stepped in the manager's walk over the list, while a direct update
    // call still moves it.
    void setDeactivated(bool deactivated) override { m_deactivated = deactivated; }
    bool isDeactivated() override { return m_deactivated; }
    // The next update scales the drag with this depth; the terrain test of the point's response
    // sets it anew.
    void setWaterDepth(float depth) override { m_waterDepth = depth; }
    float getWaterDepth() override { return m_waterDepth; }
    int resetMotion() override;
    // Zero and below mean asleep. Nothing in this class counts the number down, and update does
    // not look at it.
    bool isSleeping() override { return m_sleepCounter <= 0; }
    void sleep() override { m_sleepCounter = 0; }
    void wakeUp() override { m_sleepCounter = 100; }
    void setSleepCounter(int32_t counter) override { m_sleepCounter = counter; }
    int32_t getSleepCounter() override { return m_sleepCounter; }
    // The manager's addNode and removeNode pass over nodes that answer false here.
    bool isMobile() override { return true; }
    bool isPoint() override { return true; }

    int32_t refCount() const { return m_refCount; }

protected:
    // Protected, so that outside code ends a node through release and not with a delete of its
    // own.
    ~PointPhysicsNode() override = default;

private:
    // Starts at 1: whoever creates the node holds the first reference and has to release it.
    int32_t m_refCount = 1;
    IObject* m_owner = nullptr;
    Vec3 m_velocity;
    Vec3 m_acceleration;
    // Kept for the collision response; the point step never reads it.
    Vec3 m_frictionAcceleration;
    float m_drag = 0.0f;
    // Not 0, because the drag is divided by the mass.
    float m_mass = 1.0f;
    float m_gravityModifier = 1.0f;
    float m_waterDepth = 0.0f;
    bool m_deactivated = false;
    int32_t m_sleepCounter = 100;
};

}  // namespace kesk::orn2::world
