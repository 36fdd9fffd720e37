#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::io {
class IStream;
}
namespace kesk::vd {
struct PlayerInput;
}

namespace kesk::orn2::world {

class CompositeNode;
class IObject;
class IObjectTemplate;

constexpr uint32_t IID_IObject = 50040;
constexpr uint32_t IID_IObjectComponent = 50043;
constexpr uint32_t IID_IConsoleSaveable = 0x3709A4FF;

// Ids of the components every object keeps in a member of its own.
constexpr uint32_t IID_IAIObject = 9990001;
constexpr uint32_t IID_IGeometryComponent = 0x492FE0FE;
constexpr uint32_t IID_IPhysicsNode = 50210;
constexpr uint32_t IID_IResponsePhysics = 50220;
constexpr uint32_t IID_INetworkable = 0x58165FFE;

using ObjectId = uint32_t;

// The bits of an object's flags word.
enum ObjectFlag : uint32_t {
    disabled = 0x1,
    visible = 0x2,
    ownPhysicsNode = 0x8,
    parentPhysicsNode = 0x10,
    stateChanged = 0x20,
    visibleInEditor = 0x40,
    hasDynamicShadow = 0x80,
    hasCollision = 0x200,
    deleteWhenKilled = 0x400,
    inGrid = 0x800,
    hasUpdate = 0x1000,
    hasDistanceUpdate = 0x2000,
    hasSecondUpdate = 0x4000,
    named = 0x8000,
    absoluteTransformMaster = 0x10000,
    inTweakMode = 0x20000,
    saveable = 0x40000,
    radiusDirty = 0x80000,
    transformDirty = 0x100000,
    radiusChanged = 0x200000,
    moved = 0x400000,
    hasGeometry = 0x800000,
    queryParts = 0x1000000,
    root = 0x2000000,
    inDynamicCuller = 0x8000000,
};

constexpr uint32_t c_newObjectFlags = deleteWhenKilled | absoluteTransformMaster | radiusDirty | root;
static_assert(c_newObjectFlags == 0x2090400);

// Contact data the physics hands to a collision notification; its layout belongs to the physics.
struct CollisionContact;

// An object that can append its definition to a stream as console script.
class IConsoleSaveable : public IBase {
public:
    virtual bool saveAsScript(io::IStream* out) = 0;
};

// A component that wants to know the object carrying it.
class IObjectComponent : public IBase {
public:
    virtual void setOwner(IObject* owner) = 0;
    virtual IObject* getOwner() = 0;
};

// Every thing in the world. The data members are read directly by the rest of the system; they change only
// through the operations (the implementation clears a few bits of the flags itself).
class IObject : public IBase {
public:
    uint32_t m_flags = c_newObjectFlags;
    ObjectId m_id = 0;
    IObjectTemplate* m_template = nullptr;
    IObject* m_parent = nullptr;
    IObject* m_nextSibling = nullptr;
    IBase* m_aiObject = nullptr;
    IBase* m_geometry = nullptr;
    IBase* m_physicsNode = nullptr;
    IBase* m_responsePhysics = nullptr;
    IBase* m_networkable = nullptr;
    // The object's entry in its culler (0 for none); only the object manager writes it.
    uintptr_t m_cullerHandle = 0;

    virtual void init() = 0;
    virtual void kill() = 0;
    virtual void destroy() = 0;
    virtual bool isKilled() = 0;
    virtual bool setComponent(uint32_t iid, IBase* component) = 0;
    virtual void* getComponent(uint32_t iid, uint32_t wantedIid) = 0;
    virtual void setFlags(uint32_t set, uint32_t clear) = 0;
    virtual const std::string& getName() = 0;
    virtual void setName(const std::string& name) = 0;
    virtual const Vec3& getPosition() = 0;
    virtual void setPosition(const Vec3& position) = 0;
    virtual const Mat4& getTransform() = 0;
    virtual void setTransform(const Mat4& transform) = 0;
    virtual float getRadius() = 0;
    virtual void updateAnimation(float dt, float distanceToViewer) = 0;
    virtual void frameUpdate(float dt) = 0;
    virtual void update(float dt, uint32_t updateFlags) = 0;
    virtual bool handleCollision(IObject* other, const CollisionContact* contact) = 0;
    virtual void updateGeometryTransform() = 0;
    virtual uint32_t getUserValue() = 0;
    virtual uint32_t getUpdateCategory() = 0;
    virtual void setUpdateCategory(uint32_t category) = 0;
    virtual const Vec3& getRelativePosition() = 0;
    virtual void setRelativePosition(const Vec3& position) = 0;
    virtual const Mat4& getRelativeTransform() = 0;
    virtual void setRelativeTransform(const Mat4& transform) = 0;
    virtual IObject* getFirstChild() = 0;
    virtual void addChild(IObject* child) = 0;
    virtual void removeChild(IObject* child) = 0;
    virtual void addSibling(IObject* sibling) = 0;
    virtual void removeSibling(IObject* sibling) = 0;
    virtual void setParent(IObject* parent) = 0;
    virtual void invalidateRootCache() = 0;
    // The tree links of an object that can be a part; null for one that cannot. Asked on every root lookup, which
    // the collision pass makes per contact: a type lookup there would cost more than the contact.
    virtual CompositeNode* getCompositeNode() { return nullptr; }
    virtual void handleInput(const vd::PlayerInput& input) = 0;
    virtual void handleMessage(uint32_t message, uint32_t argument) = 0;
    virtual int8_t getInputId() = 0;
    virtual void setInputId(int8_t id) = 0;
    virtual int8_t getTemplateChildIndex() = 0;
    virtual void setTemplateChildIndex(int8_t index) = 0;

protected:
    // The components in members are the object's own references.
    ~IObject() override {
        IBase** held[] = {&m_networkable, &m_responsePhysics, &m_physicsNode, &m_geometry, &m_aiObject};
        for (IBase** member : held)
            if (IBase* component = *member) {
                *member = nullptr;
                component->release();
            }
    }
};

// Composite and player objects answer the object id; they have none of their own.
class ICompositeObject : public IObject {};
class IPlayerObject : public ICompositeObject {};

// Where the object stands in the world: the translation of its whole transform, parents included.
inline Vec3 worldPositionOf(IObject* object) { return object->getTransform().row(3); }

// The transform an object is placed by: relative to its parent when it has one, else absolute.
inline const Mat4& placementOf(IObject* object) {
    return object->m_parent ? object->getRelativeTransform() : object->getTransform();
}

// Marks the object's networkable, when it has one, as changed: every setter of what its snapshot reads calls it
// (the networkable module defines it).
void noteReplicatedChange(IObject* object);

inline void setObjectTransform(IObject* object, const Mat4& transform) {
    if (object->m_parent)
        object->setRelativeTransform(transform);
    else
        object->setTransform(transform);
}

}  // namespace kesk::orn2::world
