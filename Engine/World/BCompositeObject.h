#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/BObject.h"
#include "Engine/World/ObjectPool.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/IResponsePhysics.h"

namespace kesk::orn2::world {

// Bits a composite settles itself instead of leaving them to BObject's steps.
constexpr uint32_t c_compositeOwnSetFlags =
    ownPhysicsNode | parentPhysicsNode | inGrid | absoluteTransformMaster | radiusDirty | transformDirty | moved;
constexpr uint32_t c_compositeOwnClearFlags = ownPhysicsNode | parentPhysicsNode | inGrid | absoluteTransformMaster;
static_assert(c_compositeOwnSetFlags == 0x590818 && c_compositeOwnClearFlags == 0x10818);

// The root of the object's tree, cached in every composite asked; a non-composite object is its own root.
IObject* getRootObject(IObject* object);
// setFlags on the object and then, depth first, on every object below it.
void setFlagsRecursive(IObject* object, uint32_t set, uint32_t clear);

// The tree links every composite keeps besides those of IObject; a base of its own so that getRootObject can
// reach the cache of any composite, whatever interface it implements.
class CompositeNode {
protected:
    virtual ~CompositeNode() = default;

    IObject* m_cachedRoot = nullptr;
    IObject* m_firstChild = nullptr;
    // The transform relative to the parent, in an element of relativeTransformPool the object owns; null (the
    // shared identity) while the object is a root.
    Mat4* m_relativeTransform = nullptr;

    friend IObject* getRootObject(IObject* object);
};

// A node of an object tree: children in a sibling chain, a transform relative to the parent, physics handed over
// between parent and child, and flag changes spread over the tree.
template <typename I>
class BCompositeObject : public BObject<I>, public CompositeNode {
public:
    explicit BCompositeObject(IObjectTemplate* objectTemplate) : BObject<I>(objectTemplate) {}

    CompositeNode* getCompositeNode() override { return this; }

    // Children stay attached.
    void kill() override {
        if (this->isKilled()) return;
        if (this->m_parent) this->m_parent->removeChild(this);
        if (m_relativeTransform) freeRelativeTransform(std::exchange(m_relativeTransform, nullptr));
        BObject<I>::kill();
    }

    // Each child's destroy unlinks it, so the chain shrinks from the front.
    void destroy() override {
        if (this->m_parent) this->m_parent->removeChild(this);
        while (IObject* child = m_firstChild) child->destroy();
        BObject<I>::destroy();
    }

    bool setComponent(uint32_t iid, IBase* component) override {
        if (iid != IID_IPhysicsNode) return BObject<I>::setComponent(iid, component);
        if (IBase* part = component ? component->queryInterface(IID_IObjectComponent) : nullptr)
            static_cast<IObjectComponent*>(part)->setOwner(this);
        this->replaceMember(this->m_physicsNode, iid, component);
        return true;
    }

    void* getComponent(uint32_t iid, uint32_t wantedIid) override {
        if (iid == IID_IPhysicsNode && this->m_physicsNode)
            return wantedIid == iid ? this->m_physicsNode : this->m_physicsNode->queryInterface(wantedIid);
        return BObject<I>::getComponent(iid, wantedIid);
    }

    void setFlags(uint32_t set, uint32_t clear) override {
        BObject<I>::setFlags(set & ~c_compositeOwnSetFlags, clear & ~c_compositeOwnClearFlags);
        const uint32_t cur = this->m_flags;
        uint32_t toClear = clear & cur;
        uint32_t toSet = set & ~cur;
        if (toClear == 0 && toSet == 0) return;
        IObject* parent = this->m_parent;
        IObjectManagerForImpl* manager = objectManagerForImpl();
        // A root's absolute transform is never derived, so it is never stale.
        if (toSet & transformDirty) {
            if (!parent) toSet &= ~static_cast<uint32_t>(transformDirty);
            setChildrenFlags(transformDirty, 0);
        }
        if ((toSet & radiusDirty) && parent) parent->setFlags(radiusDirty, 0);
        if (toSet & moved) {
            setChildrenFlags(moved, 0);
            if (!parent && !(cur & ownPhysicsNode) && manager) manager->queueCullerUpdate(this);
        }
        if (toSet & ownPhysicsNode) {
            toSet |= stateChanged & ~cur;
            setChildrenFlags(parentPhysicsNode, 0);
        } else if (toClear & ownPhysicsNode) {
            toClear |= stateChanged & cur;
            setChildrenFlags(0, parentPhysicsNode);
        }
        if (toSet & parentPhysicsNode) {
            toSet |= stateChanged & ~cur;
            setChildrenFlags(parentPhysicsNode, 0);
        } else if ((toClear & parentPhysicsNode) && !(cur & ownPhysicsNode)) {
            toClear |= stateChanged & cur;
            setChildrenFlags(0, parentPhysicsNode);
        }
        // Only roots are in the grid; a child keeps its bit for the day it becomes a root again.
        if (!parent && manager) {
            if (toSet & inGrid)
                manager->addToGrid(this);
            else if (toClear & inGrid)
                manager->removeFromGrid(this);
        }
        // The side that stops being authoritative is derived while the bit still names the other one.
        if (toClear & absoluteTransformMaster) {
            if (!parent) {
                toClear &= ~static_cast<uint32_t>(absoluteTransformMaster);
            } else {
                this->m_flags |= transformDirty;
                this->getRelativeTransform();
            }
        } else if ((toSet & absoluteTransformMaster) && parent) {
            this->m_flags |= transformDirty;
            this->getTransform();
        }
        this->m_flags = (this->m_flags | toSet) & ~toClear;
    }

    const Vec3& getPosition() override {
        refreshAbsolute();
        return this->positionRow();
    }
    const Mat4& getTransform() override {
        refreshAbsolute();
        return this->m_transform;
    }

    void setPosition(const Vec3& position) override {
        IObject* parent = this->m_parent;
        if (!parent) {
            BObject<I>::setPosition(position);
            return;
        }
        refreshAbsolute();
        const Vec3& parentPosition = parent->getPosition();
        const Vec3 offset(position.x - parentPosition.x, position.y - parentPosition.y,
                          position.z - parentPosition.z);
        const Mat4& parentTransform = parent->getTransform();
        // The offset in the parent's axes: times the transposed rotation.
        const Vec3 local(dot(offset, parentTransform.row(0)), dot(offset, parentTransform.row(1)),
                         dot(offset, parentTransform.row(2)));
        if (Mat4* relative = m_relativeTransform) {
            relative->m[3][0] = local.x;
            relative->m[3][1] = local.y;
            relative->m[3][2] = local.z;
        }
        // Kept right for a child whose absolute transform is the authoritative one.
        this->m_transform.m[3][0] = position.x;
        this->m_transform.m[3][1] = position.y;
        this->m_transform.m[3][2] = position.z;
        this->setFlags(c_movedFlags, 0);
        relativeTransformChanged();
    }

    void setTransform(const Mat4& transform) override {
        IObject* parent = this->m_parent;
        if (!parent) {
            BObject<I>::setTransform(transform);
            return;
        }
        const Vec3 parentPosition = parent->getPosition();
        Mat4 offset = transform;
        offset.m[3][0] -= parentPosition.x;
        offset.m[3][1] -= parentPosition.y;
        offset.m[3][2] -= parentPosition.z;
        Mat4 parentRotation = parent->getTransform();
        parentRotation.m[3][0] = parentRotation.m[3][1] = parentRotation.m[3][2] = 0.0f;
        Mat4 inverse;
        inverse.invertOrthonormal(parentRotation);
        if (Mat4* relative = m_relativeTransform) *relative = offset * inverse;
        this->m_transform = transform;
        this->setFlags(c_movedFlags, 0);
        relativeTransformChanged();
    }

    float getRadius() override {
        if (this->m_flags & disabled) return 0.0f;
        if (!(this->m_flags & radiusDirty)) return this->m_radius;
        float r = this->m_geometry ? static_cast<geom::IGeometry*>(this->m_geometry)->getRadius() : 0.0f;
        for (IObject* child = m_firstChild; child; child = child->m_nextSibling) {
            const Vec3& at = child->getRelativePosition();
            const float reach = std::sqrt(dot(at, at)) + child->getRadius();
            if (reach > r) r = reach;
        }
        if (r != this->m_radius) {
            this->m_radius = r;
            this->setFlags(c_radiusChangedFlags, 0);
        }
        this->m_flags &= ~static_cast<uint32_t>(radiusDirty);
        return this->m_radius;
    }

    const Vec3& getRelativePosition() override {
        const Mat4& relative = getRelativeTransform();
        return *reinterpret_cast<const Vec3*>(&relative.m[3][0]);
    }
    const Mat4& getRelativeTransform() override {
        refreshRelative();
        return m_relativeTransform ? *m_relativeTransform : sharedIdentity();
    }

    // Without a parent the object stays where it is.
    void setRelativePosition(const Vec3& position) override {
        Mat4* relative = this->m_parent ? m_relativeTransform : nullptr;
        if (!relative) return;
        relative->m[3][0] = position.x;
        relative->m[3][1] = position.y;
        relative->m[3][2] = position.z;
        this->setFlags(c_movedFlags, 0);
        relativeTransformChanged();
    }
    void setRelativeTransform(const Mat4& transform) override {
        Mat4* relative = this->m_parent ? m_relativeTransform : nullptr;
        if (!relative) return;
        *relative = transform;
        this->setFlags(c_movedFlags, 0);
        relativeTransformChanged();
    }

    IObject* getFirstChild() override { return m_firstChild; }

    void addChild(IObject* child) override {
        if (!child) {
            VD_LOG_FATAL << "addChild: no child given to " << templateName(this);
            return;
        }
        // The cycle would make getRootObject and destroy loop forever.
        for (IObject* above = this; above; above = above->m_parent)
            if (above == child) {
                VD_LOG_FATAL << "addChild: " << templateName(child) << " can not be added below itself, to "
                             << templateName(this);
                return;
            }
        // Appended a second time, it would close its own sibling chain into a loop.
        if (child->m_parent == this) {
            VD_LOG_FATAL << "addChild: " << templateName(child) << " is already a part of " << templateName(this);
            return;
        }
        if (!this->m_physicsNode || !child->m_physicsNode) {
            VD_LOG_FATAL << "No physicsNodeComp!";
            return;
        }
        static_cast<IPhysicsNode*>(child->m_physicsNode)
            ->setParentNode(static_cast<IPhysicsNode*>(this->m_physicsNode));
        if (responsePhysicsManager) responsePhysicsManager->removeObject(child);
        child->setParent(this);
        if (!m_firstChild) {
            m_firstChild = child;
            this->m_flags |= queryParts;
        } else {
            m_firstChild->addSibling(child);
        }
        if (this->m_flags & ownPhysicsNode) child->setFlags(parentPhysicsNode, 0);
        IObjectManagerForImpl* manager = objectManagerForImpl();
        if ((child->m_flags & inGrid) && manager) manager->removeFromGrid(child);
        child->setFlags(0, absoluteTransformMaster);
        child->setRelativeTransform(sharedIdentity());
        this->setFlags(c_radiusChangedFlags, 0);
        invalidateResponse(child);
    }

    void removeChild(IObject* child) override {
        if (!child) return;
        if (child->m_parent != this) {
            if (child->m_parent) child->m_parent->removeChild(child);
            return;
        }
        invalidateResponse(child);
        if (child->m_physicsNode)
            static_cast<IPhysicsNode*>(child->m_physicsNode)->setParentNode(nullptr);
        else
            VD_LOG_FATAL << "No physicsNodeComp!";
        if (child == m_firstChild) {
            m_firstChild = child->m_nextSibling;
            detach(child);
            this->setFlags(c_radiusChangedFlags, 0);
            if (!m_firstChild) this->m_flags &= ~static_cast<uint32_t>(queryParts);
        } else if (m_firstChild) {
            m_firstChild->removeSibling(child);
        }
        if (responsePhysicsManager) responsePhysicsManager->addObject(child);
    }

    void addSibling(IObject* sibling) override {
        if (this->m_nextSibling)
            this->m_nextSibling->addSibling(sibling);
        else
            this->m_nextSibling = sibling;
    }

    void removeSibling(IObject* sibling) override {
        IObject* next = this->m_nextSibling;
        if (next == sibling && next) {
            this->m_nextSibling = sibling->m_nextSibling;
            detach(sibling);
            // This object's radius goes dirty, and with it the parent's.
            this->setFlags(c_radiusChangedFlags, 0);
        } else if (next) {
            next->removeSibling(sibling);
        } else {
            VD_LOG_FATAL << "RemoveChild/Sibling: The child or sibling can not be find:" << templateName(sibling);
        }
    }

    void setParent(IObject* parent) override {
        if (parent == this->m_parent) return;
        if (this->m_parent && parent) this->m_parent->removeChild(this);
        this->m_parent = parent;
        this->m_nextSibling = nullptr;
        if (!parent) {
            if (!m_relativeTransform)
                VD_LOG_FATAL << "Should not free &identyTrans to mMat4MemoryPool";
            else
                freeRelativeTransform(std::exchange(m_relativeTransform, nullptr));
            this->m_flags |= root;
        } else {
            // Its content is written by the caller.
            if (!m_relativeTransform) m_relativeTransform = allocateRelativeTransform();
            this->m_flags &= ~static_cast<uint32_t>(root);
        }
        this->invalidateRootCache();
    }

    // Children of an object whose cache was already empty have empty caches too.
    void invalidateRootCache() override {
        if (this->m_nextSibling) this->m_nextSibling->invalidateRootCache();
        if (m_cachedRoot) {
            m_cachedRoot = nullptr;
            if (m_firstChild) m_firstChild->invalidateRootCache();
        }
    }

    virtual void relativeTransformChanged() {}
    virtual void setFlagsLocal(uint32_t set, uint32_t clear) { this->setFlags(set, clear); }
    virtual void setChildrenFlags(uint32_t set, uint32_t clear) {
        for (IObject* child = m_firstChild; child; child = child->m_nextSibling) child->setFlags(set, clear);
    }

protected:
    // An object released while still in a tree leaves it, so neither its parent nor its children keep a
    // pointer to it.
    ~BCompositeObject() override {
        if (this->m_parent) this->m_parent->removeChild(this);
        while (IObject* child = m_firstChild) removeChild(child);
        if (m_relativeTransform) freeRelativeTransform(std::exchange(m_relativeTransform, nullptr));
    }

private:
    static std::string templateName(IObject* object) {
        return object->m_template ? object->m_template->getName() : std::string();
    }

    void refreshAbsolute() {
        const uint32_t f = this->m_flags;
        if (!this->m_parent || !(f & transformDirty) || (f & absoluteTransformMaster)) return;
        this->m_transform = getRelativeTransform() * this->m_parent->getTransform();
        this->m_flags &= ~static_cast<uint32_t>(transformDirty);
    }

    void refreshRelative() {
        const uint32_t f = this->m_flags;
        if (!this->m_parent || !m_relativeTransform || !(f & transformDirty) || !(f & absoluteTransformMaster))
            return;
        Mat4 inverse;
        inverse.invertOrthonormal(this->m_parent->getTransform());
        *m_relativeTransform = this->m_transform * inverse;
        this->m_flags &= ~static_cast<uint32_t>(transformDirty);
    }

    // The child keeps its place in the world: its absolute transform is derived while the parent is still set.
    void detach(IObject* child) {
        child->setFlags(absoluteTransformMaster, parentPhysicsNode);
        child->setParent(nullptr);
        IObjectManagerForImpl* manager = objectManagerForImpl();
        if ((child->m_flags & inGrid) && manager) manager->addToGrid(child);
    }

    void invalidateResponse(IObject* child) {
        IObject* top = getRootObject(this);
        if (IBase* response = top ? top->m_responsePhysics : nullptr) {
            static_cast<IResponsePhysics*>(response)->setGeometryDirty();
            static_cast<IResponsePhysics*>(response)->setDirtyNextToCheck();
        }
        if (IBase* response = child->m_responsePhysics) static_cast<IResponsePhysics*>(response)->setGeometryDirty();
    }
};

}  // namespace kesk::orn2::world
