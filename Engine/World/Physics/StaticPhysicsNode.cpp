/*
 * Supplies the parts of the immobile node that involve its pool or its owning object. Allocation
 * and deletion go to the static node pool, and radius, transform and position calls are passed to
 * the owner, so the node stores no placement that could drift from the object's. setOwner has to
 * come before those calls and before getParentNode, since they read through m_owner.
 */
#include "Engine/World/Physics/StaticPhysicsNode.h"

#include "Engine/Object/IObject.h"
#include "Engine/World/Physics/PhysicsMath.h"
#include "Engine/World/Physics/PhysicsPools.h"

namespace kesk::orn2::world {

void* StaticPhysicsNode::operator new(size_t size) noexcept {
    return allocatePhysicsElement(staticPhysicsNodePool, sizeof(StaticPhysicsNode), size);
}

void StaticPhysicsNode::operator delete(void* element) { freePhysicsElement(staticPhysicsNodePool, element); }

uint32_t StaticPhysicsNode::release() {
    // The count is copied first because delete ends the life of m_refCount; the return statement
    // may use nothing but the local.
    const int32_t left = --m_refCount;
    if (left == 0) delete this;
    return static_cast<uint32_t>(left);
}

IBase* StaticPhysicsNode::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IPhysicsNode) return interfaceOf<IPhysicsNode>(this);
    return nullptr;
}

const Vec3& StaticPhysicsNode::zero() { return physicsmath::c_zero; }

// Looked up through the owner's parent object at each call, so a node that gets a new parent needs
// no update here.
IPhysicsNode* StaticPhysicsNode::getParentNode() {
    IObject* parent = m_owner->m_parent;
    return parent ? queryAs<IPhysicsNode>(parent->m_physicsNode, IID_IPhysicsNode) : nullptr;
}

float StaticPhysicsNode::getRadius() { return m_owner->getRadius(); }
const Mat4& StaticPhysicsNode::getTransform() { return m_owner->getTransform(); }
void StaticPhysicsNode::setTransform(const Mat4& transform) { m_owner->setTransform(transform); }
const Mat4& StaticPhysicsNode::getRelativeTransform() { return m_owner->getRelativeTransform(); }
const Vec3& StaticPhysicsNode::getPosition() { return m_owner->getPosition(); }
void StaticPhysicsNode::setPosition(const Vec3& position) { m_owner->setPosition(position); }
const Vec3& StaticPhysicsNode::getRelativePosition() { return m_owner->getRelativePosition(); }
const Vec3& StaticPhysicsNode::getInertiaModifier() { return physicsmath::c_unit; }

}  // namespace kesk::orn2::world
