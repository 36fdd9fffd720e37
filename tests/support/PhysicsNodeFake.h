/*
 * Acts as a physics node for tests without simulating anything: values given to its setters are
 * stored and handed back by the matching getters. The update, impulse, force and friction-adding
 * calls do nothing, so motion changes only when someone sets it, adds to it or resets it. World
 * and relative getters read the same field, as the node never has a parent. The fields are public,
 * so a test can preset or inspect them without going through the interface.
 */
#pragma once
#include <cstdint>

#include "Engine/Object/IObject.h"
#include "Engine/World/Physics/IPhysicsNode.h"

namespace testsupport {

using kesk::orn2::IBase;
using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
using kesk::orn2::IID_IBase;
using kesk::orn2::world::IID_IPhysicsNode;
using kesk::orn2::world::IObject;
using kesk::orn2::world::IPhysicsNode;

// A physics node that only keeps what it is given: a base for the tests' own nodes, which override
// the few operations they watch. Reference counts are the test's (the node lives on its stack).
class PhysicsNodeFake : public IPhysicsNode {
public:
    uint32_t addRef() override { return ++refs; }
    // Reaching zero deletes nothing. Releases must not outnumber references, since the unsigned
    // count would wrap from 0 to 4294967295.
    uint32_t release() override { return --refs; }
    // A match leaves refs as it was; any other id gives null.
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IPhysicsNode ? this : nullptr;
    }
    // The pointer is kept without a reference, so the owner must outlive every use made of
    // getOwner.
    void setOwner(IObject* o) override { owner = o; }
    IObject* getOwner() override { return owner; }
    void setParentNode(IPhysicsNode*) override {}
    IPhysicsNode* getParentNode() override { return nullptr; }
    float getRadius() override { return 0.0f; }
    const Mat4& getTransform() override { return transform; }
    // Transform and position are stored apart: setting one does not change the other, so a test
    // that needs both to agree must set both.
    void setTransform(const Mat4& t) override { transform = t; }
    const Mat4& getRelativeTransform() override { return transform; }
    const Vec3& getPosition() override { return position; }
    void setPosition(const Vec3& p) override { position = p; }
    const Vec3& getRelativePosition() override { return position; }
    const Vec3& getVelocity() override { return velocity; }
    const Vec3& getAngularVelocity() override { return angularVelocity; }
    void setVelocity(const Vec3& v) override { velocity = v; }
    void setAngularVelocity(const Vec3& v) override { angularVelocity = v; }
    // Adds by component, with no mass or time involved: (1, 0, 0) plus (0, 2, 0) gives (1, 2, 0).
    void addVelocity(const Vec3& v) override { velocity = Vec3{velocity.x + v.x, velocity.y + v.y, velocity.z + v.z}; }
    void addAngularVelocity(const Vec3& v) override {
        angularVelocity = Vec3{angularVelocity.x + v.x, angularVelocity.y + v.y, angularVelocity.z + v.z};
    }
    void setAcceleration(const Vec3& a) override { acceleration = a; }
    void setAngularAcceleration(const Vec3& a) override { angularAcceleration = a; }
    void setFrictionAcceleration(const Vec3& a) override { frictionAcceleration = a; }
    void setFrictionAngularAcceleration(const Vec3& a) override { frictionAngularAcceleration = a; }
    void addImpulseAtPoint(const Vec3&, const Vec3&) override {}
    void addImpulseAtRelativePoint(const Vec3&, const Vec3&) override {}
    void addForceAtPoint(const Vec3&, const Vec3&) override {}
    void addForceAtRelativePoint(const Vec3&, const Vec3&) override {}
    void addFriction(const Vec3&, const Vec3&) override {}
    // The point and the angular velocity are ignored, so a spinning node reports the same velocity
    // everywhere.
    Vec3 getVelocityAtPoint(const Vec3&) override { return velocity; }
    const Vec3& getAcceleration() override { return acceleration; }
    const Vec3& getAngularAcceleration() override { return angularAcceleration; }
    const Vec3& getFrictionAcceleration() override { return frictionAcceleration; }
    const Vec3& getFrictionAngularAcceleration() override { return frictionAngularAcceleration; }
    void setDragOffset(const Vec3& o) override { dragOffset = o; }
    const Vec3& getDragOffset() override { return dragOffset; }
    void update(float) override {}
    void setDrag(float d) override { drag = d; }
    float getDrag() override { return drag; }
    void setMass(float m) override { mass = m; }
    float getMass() override { return mass; }
    void setCenterOfMassOffset(const Vec3& o) override { centerOfMassOffset = o; }
    const Vec3& getCenterOfMassOffset() override { return centerOfMassOffset; }
    void setInertiaModifier(const Vec3& m) override { inertiaModifier = m; }
    const Vec3& getInertiaModifier() override { return inertiaModifier; }
    // No getter here returns this value; a test reads the field.
    void setGravityModifier(float m) override { gravityModifier = m; }
    void setDeactivated(bool d) override { deactivated = d; }
    bool isDeactivated() override { return deactivated; }
    void setWaterDepth(float d) override { waterDepth = d; }
    float getWaterDepth() override { return waterDepth; }
    // Resets both velocities and all four accelerations, but leaves position, transform and the
    // sleep counter alone.
    int resetMotion() override {
        velocity = angularVelocity = acceleration = angularAcceleration = Vec3{};
        frictionAcceleration = frictionAngularAcceleration = Vec3{};
        return 0;
    }
    // Sleep is derived from the counter alone: 0 or a negative value sleeps, 1 or more is awake.
    bool isSleeping() override { return sleepCounter <= 0; }
    void sleep() override { sleepCounter = 0; }
    // The same value the counter starts with. Nothing here counts it down, so the node stays awake
    // until sleep or setSleepCounter changes it.
    void wakeUp() override { sleepCounter = 100; }
    void setSleepCounter(int32_t c) override { sleepCounter = c; }
    int32_t getSleepCounter() override { return sleepCounter; }
    bool isMobile() override { return mobile; }
    bool isPoint() override { return false; }

    // Starts at 1 for the test's own hold, so the first addRef returns 2.
    uint32_t refs = 1;
    IObject* owner = nullptr;
    Mat4 transform;
    Vec3 position, velocity, angularVelocity, acceleration, angularAcceleration;
    Vec3 frictionAcceleration, frictionAngularAcceleration, dragOffset, centerOfMassOffset;
    Vec3 inertiaModifier{1, 1, 1};
    float drag = 0.1f, mass = 1.0f, gravityModifier = 1.0f, waterDepth = 0.0f;
    // There is no setter for mobile; a test writes the field to get a node that cannot be moved.
    bool deactivated = false, mobile = true;
    int32_t sleepCounter = 100;
};

}  // namespace testsupport
