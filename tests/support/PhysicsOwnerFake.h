/*
 * Provides what surrounds a physics node in a test: a template, a box geometry and an owner object
 * that fills in the engine's own base-class members. A test hands node and geometry to the owner
 * through attach and setGeometry, lets the code under test move it, then reads the stored
 * transform and the call counters. Template, geometry and owner answer reference calls with
 * constants, so their lifetime is the test's concern and they must outlive whatever points at
 * them. The one component for which references are taken and given back is the AI object of the
 * derived owner.
 */
#pragma once
#include <cstdint>
#include <string>

#include "Engine/Geom/IGeometry.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectTemplate.h"
#include "support/GeometryFake.h"

namespace testsupport {

// A template that only has a name and a class id.
class PhysicsTemplateFake : public kesk::orn2::world::IObjectTemplate {
public:
    PhysicsTemplateFake(std::string templateName, uint32_t id) : name(std::move(templateName)), classId(id) {}
    ~PhysicsTemplateFake() override = default;

    // Fixed answers: release never reports zero, so code that drops its hold never takes itself
    // for the last holder.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        return iid == kesk::orn2::IID_IBase || iid == kesk::orn2::world::IID_IObjectTemplate ? this : nullptr;
    }
    uint32_t getClassId() override { return classId; }
    void setName(const std::string& n) override { name = n; }
    const std::string& getName() const override { return name; }
    void setId(uint32_t) override {}
    uint32_t getId() const override { return 0; }
    uint32_t getFlags() const override { return 0; }
    void setFlags(uint32_t, uint32_t) override {}
    // Only the template's own class id matches; there is no chain of base classes to search.
    IObjectTemplate* queryClass(uint32_t id) override { return id == classId ? this : nullptr; }
    kesk::orn2::world::IObject* createObject() override { return nullptr; }
    void setComponent(uint32_t, kesk::orn2::IBase*) override {}
    kesk::orn2::IBase* queryComponent(uint32_t) override { return nullptr; }
    void preCache() override {}
    void setCullRadiusScale(float) override {}
    float getCullRadiusScale() const override { return 1.0f; }
    bool saveAsScript(kesk::orn2::io::IStream*) override { return false; }
    void setNetworkableInfo(const std::string&) override {}
    // The returned reference needs a string that outlives the call, so the name serves; what
    // setNetworkableInfo receives is dropped.
    const std::string& getNetworkableInfo() const override { return name; }

    std::string name;
    uint32_t classId;
};

// A geometry that has nothing but a bounding box.
class BoxGeometryFake : public GeometryFake<> {
public:
    BoxGeometryFake(const kesk::orn2::Vec3& low, const kesk::orn2::Vec3& high) { setBox(low, high); }

    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        // Uses the same conversion as the owner's setGeometry, so a query and the owner's
        // component give the same pointer.
        if (iid == kesk::orn2::IID_IBase || iid == kesk::orn2::geom::IID_IGeometry)
            return kesk::orn2::interfaceOf<kesk::orn2::geom::IGeometry>(this);
        return nullptr;
    }
};

// The object a physics node moves: a transform, a parent, the flags, a template and a geometry. It holds no
// references: the test owns the node, the geometry and the template it hands over.
class PhysicsOwnerFake : public kesk::orn2::world::IObject, public kesk::orn2::world::CompositeNode {
public:
    using Vec3 = kesk::orn2::Vec3;
    using Mat4 = kesk::orn2::Mat4;

    // Starting from identity lets setPosition write only the translation and still leave a
    // complete matrix.
    PhysicsOwnerFake() { transform = Mat4::identity(); }
    // Clears the borrowed pointers before the base destructors run, so nothing there can act on a
    // node or geometry this object holds no reference to.
    ~PhysicsOwnerFake() override { m_physicsNode = m_geometry = nullptr; }

    // Takes no reference; the node must stay alive until it is replaced or the owner is gone.
    void attach(kesk::orn2::IBase* node) { m_physicsNode = node; }
    void setGeometry(BoxGeometryFake* geometry) {
        m_geometry = geometry ? kesk::orn2::interfaceOf<kesk::orn2::geom::IGeometry>(geometry) : nullptr;
    }
    // A child is no root of its own; the tree's root is found anew.
    void setParentObject(IObject* parent) {
        // Only the upward link is stored. The parent is not told, and addChild does nothing here,
        // so walking down from such an owner finds no children.
        m_parent = parent;
        if (parent)
            m_flags &= ~kesk::orn2::world::root;
        else
            m_flags |= kesk::orn2::world::root;
        m_cachedRoot = nullptr;
    }

    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        return iid == kesk::orn2::IID_IBase || iid == kesk::orn2::world::IID_IObject ? this : nullptr;
    }
    void init() override {}
    void kill() override {}
    void destroy() override {}
    bool isKilled() override { return false; }
    bool setComponent(uint32_t, kesk::orn2::IBase*) override { return false; }
    void* getComponent(uint32_t, uint32_t) override { return nullptr; }
    // Setting comes before clearing, so a bit named in both ends up clear: flags 1 with set 6 and
    // clear 4 become 3.
    void setFlags(uint32_t set, uint32_t clear) override { m_flags = (m_flags | set) & ~clear; }
    const std::string& getName() override { return name; }
    void setName(const std::string& n) override { name = n; }
    const Vec3& getPosition() override { return position; }
    // Keeps position and the matrix's translation row in step; any rotation in the other rows
    // stays.
    void setPosition(const Vec3& p) override {
        position = p;
        transform.m[3][0] = p.x;
        transform.m[3][1] = p.y;
        transform.m[3][2] = p.z;
        ++positionsSet;
    }
    const Mat4& getTransform() override { return transform; }
    // The reverse of setPosition: the position is read from row 3, so a translation of (5, 0, 2)
    // becomes the position. Only transformsSet rises, which lets a test tell which of the two
    // calls was made.
    void setTransform(const Mat4& t) override {
        transform = t;
        position = t.row(3);
        ++transformsSet;
    }
    float getRadius() override { return radius; }
    void updateAnimation(float, float) override {}
    void frameUpdate(float) override {}
    void update(float, uint32_t) override {}
    bool handleCollision(IObject*, const kesk::orn2::world::CollisionContact*) override { return true; }
    void updateGeometryTransform() override {}
    uint32_t getUserValue() override { return 0; }
    uint32_t getUpdateCategory() override { return 0; }
    void setUpdateCategory(uint32_t) override {}
    const Vec3& getRelativePosition() override { return position; }
    // Relative and world placement are one and the same here, even with a parent, so this call
    // also counts in positionsSet.
    void setRelativePosition(const Vec3& p) override { setPosition(p); }
    const Mat4& getRelativeTransform() override { return transform; }
    void setRelativeTransform(const Mat4& t) override { setTransform(t); }
    IObject* getFirstChild() override { return nullptr; }
    void addChild(IObject*) override {}
    void removeChild(IObject*) override {}
    void addSibling(IObject*) override {}
    void removeSibling(IObject*) override {}
    // Goes through setParentObject so that the root flag and the cached root change along with the
    // parent.
    void setParent(IObject* parent) override { setParentObject(parent); }
    void invalidateRootCache() override { m_cachedRoot = nullptr; }
    CompositeNode* getCompositeNode() override { return this; }
    void handleInput(const kesk::vd::PlayerInput&) override {}
    void handleMessage(uint32_t, uint32_t) override {}
    int8_t getInputId() override { return -1; }
    void setInputId(int8_t) override {}
    int8_t getTemplateChildIndex() override { return -1; }
    void setTemplateChildIndex(int8_t) override {}

    std::string name;
    Mat4 transform;
    Vec3 position;
    float radius = 1.0f;
    // Counts calls, not changes: setting the same position twice adds 2.
    int positionsSet = 0;
    int transformsSet = 0;
};

// An owner that carries the AI object the AI gives it, holding a reference to it until it goes.
class AICarryingOwnerFake : public PhysicsOwnerFake {
public:
    // Gives back the reference taken in setComponent, then clears the pointer before the base
    // destructors can see it.
    ~AICarryingOwnerFake() override {
        if (m_aiObject) m_aiObject->release();
        m_aiObject = nullptr;
    }
    bool setComponent(uint32_t iid, kesk::orn2::IBase* component) override {
        if (iid != kesk::orn2::world::IID_IAIObject) return false;
        // The new object gains its reference before the old one loses its own. If both are the
        // same object, its count goes from 1 to 2 and back to 1 instead of touching zero.
        if (component) component->addRef();
        if (m_aiObject) m_aiObject->release();
        // A null component empties the slot and still counts as accepted.
        m_aiObject = component;
        return true;
    }
};

}  // namespace testsupport
