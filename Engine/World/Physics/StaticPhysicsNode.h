/*
 * Gives an object that does not move the same node interface as a moving one. Placement calls
 * reach the owning object, including setTransform and setPosition, which do change it; motion,
 * force and sleep setters drop their arguments, and the matching getters answer with constants.
 * The state is therefore a reference count and an owner pointer. The expected order is create,
 * setOwner, use, and then release, whose last call gives the element back to the pool.
 */
#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/World/Physics/IPhysicsNode.h"

namespace kesk::orn2::world {

// The node of an immobile object: neutral answers to every query and no effect from any change, so all objects
// can be treated alike. Its huge mass makes it the partner that does not move in a contact. Never listed.
class StaticPhysicsNode : public IPhysicsNode {
public:
    StaticPhysicsNode() = default;
    // A copy would take over a count that belongs to the holders of the other node.
    StaticPhysicsNode(const StaticPhysicsNode&) = delete;
    StaticPhysicsNode& operator=(const StaticPhysicsNode&) = delete;

    // Null when the pool has no element (the new-expression then constructs nothing).
    static void* operator new(size_t size) noexcept;
    // Chosen by the delete in release(), so the element returns to the static node pool and not to
    // the global heap.
    static void operator delete(void* element);
    // A new node with one reference; null without a pool.
    static StaticPhysicsNode* create() { return new StaticPhysicsNode(); }

    // 1e12 as single precision.
    static constexpr float c_mass = 999999995904.0f;

    uint32_t addRef() override { return static_cast<uint32_t>(++m_refCount); }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;

    // Stores the pointer without adding a reference, so the owner must outlive the placement calls
    // made through this node.
    void setOwner(IObject* owner) override { m_owner = owner; }
    IObject* getOwner() override { return m_owner; }
    void setParentNode(IPhysicsNode*) override {}
    IPhysicsNode* getParentNode() override;
    float getRadius() override;
    const Mat4& getTransform() override;
    void setTransform(const Mat4& transform) override;
    const Mat4& getRelativeTransform() override;
    const Vec3& getPosition() override;
    void setPosition(const Vec3& position) override;
    const Vec3& getRelativePosition() override;
    // The interface returns references; handing out the shared zero vector means no member is
    // needed to back them.
    const Vec3& getVelocity() override { return zero(); }
    const Vec3& getAngularVelocity() override { return zero(); }
    void setVelocity(const Vec3&) override {}
    void setAngularVelocity(const Vec3&) override {}
    void addVelocity(const Vec3&) override {}
    void addAngularVelocity(const Vec3&) override {}
    void setAcceleration(const Vec3&) override {}
    void setAngularAcceleration(const Vec3&) override {}
    void setFrictionAcceleration(const Vec3&) override {}
    void setFrictionAngularAcceleration(const Vec3&) override {}
    void addImpulseAtPoint(const Vec3&, const Vec3&) override {}
    void addImpulseAtRelativePoint(const Vec3&, const Vec3&) override {}
    void addForceAtPoint(const Vec3&, const Vec3&) override {}
    void addForceAtRelativePoint(const Vec3&, const Vec3&) override {}
    void addFriction(const Vec3&, const Vec3&) override {}
    Vec3 getVelocityAtPoint(const Vec3&) override { return Vec3(); }
    const Vec3& getAcceleration() override { return zero(); }
    const Vec3& getAngularAcceleration() override { return zero(); }
    const Vec3& getFrictionAcceleration() override { return zero(); }
    const Vec3& getFrictionAngularAcceleration() override { return zero(); }
    void setDragOffset(const Vec3&) override {}
    const Vec3& getDragOffset() override { return zero(); }
    void update(float) override {}
    void setDrag(float) override {}
    float getDrag() override { return 0.0f; }
    void setMass(float) override {}
    // Dividing by this mass leaves next to nothing: an impulse of 1000 changes the speed by 1000 /
    // 1e12 = 1e-9. setMass ignores its argument, so the value cannot be lowered.
    float getMass() override { return c_mass; }
    void setCenterOfMassOffset(const Vec3&) override {}
    const Vec3& getCenterOfMassOffset() override { return zero(); }
    void setInertiaModifier(const Vec3&) override {}
    const Vec3& getInertiaModifier() override;
    void setGravityModifier(float) override {}
    void setDeactivated(bool) override {}
    // Stays false even after setDeactivated(true), which stores nothing; isSleeping() after
    // sleep() behaves alike.
    bool isDeactivated() override { return false; }
    void setWaterDepth(float) override {}
    float getWaterDepth() override { return 0.0f; }
    int resetMotion() override { return 0; }
    bool isSleeping() override { return false; }
    void sleep() override {}
    void wakeUp() override {}
    void setSleepCounter(int32_t) override {}
    int32_t getSleepCounter() override { return -1; }
    bool isMobile() override { return false; }
    bool isPoint() override { return false; }

    int32_t refCount() const { return m_refCount; }

protected:
    // Protected, so outside code ends a node through release() and can neither delete it directly
    // nor put one on the stack.
    ~StaticPhysicsNode() override = default;

private:
    static const Vec3& zero();

    // Starts at 1 for whoever called create(): that caller owes one release() and needs no
    // addRef() first.
    int32_t m_refCount = 1;
    // Null until setOwner is called; until then the radius, transform, position and parent calls
    // must not be made.
    IObject* m_owner = nullptr;
};

}  // namespace kesk::orn2::world
