#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::world {

class IObject;

// The rigid-body state of one object (component id IID_IPhysicsNode); static objects have none.
// Accelerations are stored already divided by mass. Nodes of child parts hand their impulses and
// forces up to the root's node and keep no motion of their own.
class IPhysicsNode : public IBase {
public:
    virtual void setOwner(IObject* owner) = 0;
    virtual IObject* getOwner() = 0;
    // Told when the object carrying the node joins a parent (its node, possibly null) or leaves it (null).
    virtual void setParentNode(IPhysicsNode* parentNode) = 0;
    virtual IPhysicsNode* getParentNode() = 0;
    virtual float getRadius() = 0;
    virtual const Mat4& getTransform() = 0;
    virtual void setTransform(const Mat4& transform) = 0;
    virtual const Mat4& getRelativeTransform() = 0;
    virtual const Vec3& getPosition() = 0;
    virtual void setPosition(const Vec3& position) = 0;
    virtual const Vec3& getRelativePosition() = 0;
    virtual const Vec3& getVelocity() = 0;
    virtual const Vec3& getAngularVelocity() = 0;
    virtual void setVelocity(const Vec3& velocity) = 0;
    virtual void setAngularVelocity(const Vec3& velocity) = 0;
    virtual void addVelocity(const Vec3& velocity) = 0;
    virtual void addAngularVelocity(const Vec3& velocity) = 0;
    virtual void setAcceleration(const Vec3& acceleration) = 0;
    virtual void setAngularAcceleration(const Vec3& acceleration) = 0;
    virtual void setFrictionAcceleration(const Vec3& acceleration) = 0;
    virtual void setFrictionAngularAcceleration(const Vec3& acceleration) = 0;
    virtual void addImpulseAtPoint(const Vec3& worldPoint, const Vec3& impulse) = 0;
    virtual void addImpulseAtRelativePoint(const Vec3& offset, const Vec3& impulse) = 0;
    virtual void addForceAtPoint(const Vec3& worldPoint, const Vec3& acceleration) = 0;
    virtual void addForceAtRelativePoint(const Vec3& offset, const Vec3& acceleration) = 0;
    virtual void addFriction(const Vec3& worldPoint, const Vec3& friction) = 0;
    virtual Vec3 getVelocityAtPoint(const Vec3& worldPoint) = 0;
    virtual const Vec3& getAcceleration() = 0;
    virtual const Vec3& getAngularAcceleration() = 0;
    virtual const Vec3& getFrictionAcceleration() = 0;
    virtual const Vec3& getFrictionAngularAcceleration() = 0;
    virtual void setDragOffset(const Vec3& offset) = 0;
    virtual const Vec3& getDragOffset() = 0;
    virtual void update(float dt) = 0;
    virtual void setDrag(float drag) = 0;
    virtual float getDrag() = 0;
    virtual void setMass(float mass) = 0;
    virtual float getMass() = 0;
    virtual void setCenterOfMassOffset(const Vec3& offset) = 0;
    virtual const Vec3& getCenterOfMassOffset() = 0;
    virtual void setInertiaModifier(const Vec3& modifier) = 0;
    virtual const Vec3& getInertiaModifier() = 0;
    virtual void setGravityModifier(float modifier) = 0;
    virtual void setDeactivated(bool deactivated) = 0;
    virtual bool isDeactivated() = 0;
    virtual void setWaterDepth(float depth) = 0;
    virtual float getWaterDepth() = 0;
    virtual int resetMotion() = 0;
    virtual bool isSleeping() = 0;
    virtual void sleep() = 0;
    virtual void wakeUp() = 0;
    virtual void setSleepCounter(int32_t counter) = 0;
    virtual int32_t getSleepCounter() = 0;
    virtual bool isMobile() = 0;
    virtual bool isPoint() = 0;
    // A state value of the node; while it is not 0 a soldier's blast push is cut to a tenth. No node class of
    // ours sets one yet.
    virtual float getStateValue() { return 0.0f; }
    // 1 while the node's object rides inside a vehicle position, 0 otherwise; only kept.
    virtual void setAttachedFlag(uint8_t attached) { m_attachedFlag = attached; }
    virtual uint8_t getAttachedFlag() { return m_attachedFlag; }

protected:
    ~IPhysicsNode() override = default;

private:
    uint8_t m_attachedFlag = 0;
};

}  // namespace kesk::orn2::world
