/*
 * Gives tests do-nothing versions of a response component and of its manager, so that a derived
 * class spells out just the operations its test cares about. Nothing handed to a setter is stored:
 * the getters answer with constants, whatever was set before them. A test that needs a value to
 * come back must therefore override the setter and its getter together.
 */
#pragma once
#include <cstdint>

#include "Engine/World/Physics/IResponsePhysics.h"

namespace testsupport {

// A response component that answers every operation neutrally: the base of the tests' own components, which
// override the few operations they watch.
class ResponsePhysicsStub : public kesk::orn2::world::IResponsePhysics {
public:
    using IObject = kesk::orn2::world::IObject;
    using IPhysicsNode = kesk::orn2::world::IPhysicsNode;
    using IResponsePhysics = kesk::orn2::world::IResponsePhysics;
    using Vec3 = kesk::orn2::Vec3;

    void setOwner(IObject*) override {}
    // Stays null even after `setOwner`, so code that follows the owner of a bare stub must cope
    // with null.
    IObject* getOwner() override { return nullptr; }
    void clearContacts() override {}
    void addContact(const Vec3&, const Vec3&, const Vec3&, float, int32_t, int32_t) override {}
    void applyContacts(IPhysicsNode*) override {}
    void applyFriction(IPhysicsNode*) override {}
    void collideWithTerrain(float) override {}
    void setCheckedFrame(int32_t) override {}
    // A frame set through `setCheckedFrame` is lost: after setting 5 this still answers 0.
    int32_t getCheckedFrame() override { return 0; }
    void addToCollisionGroup(uint32_t) override {}
    void removeFromCollisionGroup(uint32_t) override {}
    uint32_t getCollisionGroups() override { return 0; }
    void setDirtyNextToCheck() override {}
    // With `setNextToCheck` keeping nothing, a chain of components walked through these links ends
    // at this one.
    IResponsePhysics* getNextToCheck() override { return nullptr; }
    IResponsePhysics* peekNextToCheck() override { return nullptr; }
    void setNextToCheck(IResponsePhysics*) override {}
    void resetNextToCheck() override {}
    bool wantsCollisionTest() override { return false; }
    void setGeometryDirty() override {}
    kesk::orn2::geom::IVectorCollider* getVectorCollider(uint8_t) override { return nullptr; }
    kesk::orn2::geom::ICollisionMesh* getCollisionMesh(uint8_t) override { return nullptr; }
    void respondToObject(IObject*, IObject*, float, float) override {}
    int32_t getTypeId() override { return 0; }
    // False comes with the vector left unwritten, so a caller may not read a contact from it.
    bool getTerrainContact(Vec3&) override { return false; }
    uint8_t getGrip() override { return 0; }
    void setGrip(uint8_t) override {}
    void setSurfaceVelocity(const Vec3&) override {}
    const Vec3& getSurfaceVelocity() override { return m_zero; }
    const Vec3& getPositionCorrection() override { return m_zero; }
    IResponsePhysics* getRootResponse() override { return nullptr; }

private:
    // Lives in the object because two getters return references to it, which hold as long as the
    // stub does; no code here writes to it.
    Vec3 m_zero;
};

// A manager that lists nothing and runs no pass.
class ResponsePhysicsManagerStub : public kesk::orn2::world::IResponsePhysicsManager {
public:
    void addObject(kesk::orn2::world::IObject*) override {}
    void removeObject(kesk::orn2::world::IObject*) override {}
    void update(float) override {}
    void beginFrame() override {}
    void setDirty() override {}
    kesk::orn2::geom::IVectorCollider* getTerrainCollider() override { return nullptr; }
};

}  // namespace testsupport
