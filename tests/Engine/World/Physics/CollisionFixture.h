#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/Physics/CollisionContact.h"
#include "Engine/World/Physics/PointResponsePhysics.h"
#include "Engine/World/Physics/ResponsePhysics.h"
#include "Engine/World/VDMaterialSystemModule.h"
#include "PhysicsFixture.h"
#include "support/BoxCollisionMesh.h"
#include "support/MaterialManagerStandIn.h"
#include "support/TestTerrain.h"

namespace physicstest {

using testsupport::BoxCollisionMesh;
using testsupport::MaterialManagerStandIn;
using testsupport::TestTerrain;

// One notification an object received.
struct Told {
    IObject* other;
    CollisionContact contact;
};

// A world object for the collision tests: a template of a chosen class, a box-shaped collision geometry, a first
// child, and a handleCollision that records what it is told and answers as the test says.
class CollisionObject : public PhysicsOwnerFake {
public:
    explicit CollisionObject(uint32_t classId = 0) : kind("object", classId) {
        m_template = &kind;
        m_flags |= hasCollision;
    }
    ~CollisionObject() override { m_responsePhysics = nullptr; }

    void setShape(BoxCollisionMesh* shape) {
        m_geometry = shape ? kesk::orn2::interfaceOf<geom::IGeometry>(shape) : nullptr;
    }
    void setResponse(IResponsePhysics* response) {
        m_responsePhysics = response;
        response->setOwner(this);
    }
    // Links the child under this object, after the children it has.
    void adopt(CollisionObject& child) {
        child.setParentObject(this);
        IObject** slot = &firstChild;
        while (*slot) slot = &(*slot)->m_nextSibling;
        *slot = &child;
    }
    void place(const Vec3& p) { setPosition(p); }

    void* getComponent(uint32_t iid, uint32_t wanted) override {
        IBase* member = iid == IID_IGeometryComponent ? m_geometry
                        : iid == IID_IResponsePhysics ? m_responsePhysics
                                                      : nullptr;
        return member ? member->queryInterface(wanted) : nullptr;
    }
    IObject* getFirstChild() override { return firstChild; }
    bool handleCollision(IObject* other, const CollisionContact* contact) override {
        told.push_back({other, *contact});
        return answer;
    }

    PhysicsTemplateFake kind;
    IObject* firstChild = nullptr;
    std::vector<Told> told;
    bool answer = true;
};

// The physics fixture with a test terrain and a material stand-in in their holders; response components made
// here are released by it.
class CollisionTest : public PhysicsTest {
protected:
    CollisionTest() : m_previousTerrain(geom::terrain), m_previousMaterials(materialManager) {
        geom::terrain = &terrain;
        materialManager = &materials;
    }
    ~CollisionTest() override {
        for (IResponsePhysics* response : m_responses) response->release();
        geom::terrain = m_previousTerrain;
        materialManager = m_previousMaterials;
    }

    ResponsePhysics* full(CollisionObject& owner) { return keep(owner, ResponsePhysics::create()); }
    PointResponsePhysics* point(CollisionObject& owner) { return keep(owner, PointResponsePhysics::create()); }
    StaticResponsePhysics* fixed(CollisionObject& owner) { return keep(owner, StaticResponsePhysics::create()); }

    // A body with a node and a full response, at the position, moving at the velocity.
    ResponsePhysics* body(CollisionObject& owner, BoxCollisionMesh& shape, const Vec3& at, const Vec3& velocity,
                          float mass = 1.0f) {
        owner.setShape(&shape);
        owner.place(at);
        PhysicsNode* node = makeFreeBody(owner);
        node->setVelocity(velocity);
        node->setMass(mass);
        return full(owner);
    }

    TestTerrain terrain;
    MaterialManagerStandIn materials;

private:
    template <typename T>
    T* keep(CollisionObject& owner, T* response) {
        EXPECT_NE(response, nullptr);
        owner.setResponse(response);
        m_responses.push_back(response);
        return response;
    }

    geom::ITerrain* m_previousTerrain;
    IMaterialManager* m_previousMaterials;
    std::vector<IResponsePhysics*> m_responses;
};

}  // namespace physicstest
