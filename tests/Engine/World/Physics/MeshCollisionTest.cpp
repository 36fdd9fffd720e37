#include <gtest/gtest.h>

#include "CollisionFixture.h"
#include "Engine/Geom/CollisionModule.h"
#include "Engine/Geom/Mesh/StandardMesh.h"
#include "Engine/Geom/StandardMeshRenderer.h"
#include "support/MeshFileBytes.h"

namespace physicstest {
namespace meshcollisiontest {
namespace {

constexpr float c_tick = 1.0f / 30.0f;

// A placed crate whose geometry is a standard mesh read from a crate file: two collision lods, each a box of half
// size 1 about the mesh's origin, so its top face is at y 1.
class MeshCollisionTest : public CollisionTest {
protected:
    MeshCollisionTest() : m_savedRenderer(geom::standardMeshRenderer) {
        auto* collision = new geom::CollisionModule();
        classManager->registerModule(collision);
        collision->release();
        geom::createStandardMeshPool();
        m_renderer = new geom::StandardMeshRenderer();
        geom::standardMeshRenderer = m_renderer;
        m_template = RefPtr<geom::StandardMeshTemplate>::adopt(new geom::StandardMeshTemplate());
        m_template->setName("crate");
        namespace sm = vdtest::sm;
        const vdtest::Bytes file =
            sm::head(9).append(sm::collision({sm::boxEntry(1), sm::boxEntry(1)})).append(sm::emptyLods(1)).u32(0).u32(0);
        const bool read = m_template->read(*collisionstreamfixture::streamOf(file));
        EXPECT_TRUE(read);
        if (read) m_mesh = m_template->createMesh();
    }
    ~MeshCollisionTest() override {
        if (m_mesh) m_mesh->release();
        m_template.reset();
        geom::standardMeshRenderer = m_savedRenderer;
        static_cast<geom::IStandardMeshRenderer*>(m_renderer)->release();
        geom::releaseStandardMeshPool();
    }

    geom::IGeometry* m_mesh = nullptr;

private:
    RefPtr<geom::StandardMeshTemplate> m_template;
    geom::StandardMeshRenderer* m_renderer = nullptr;
    geom::IStandardMeshRenderer* m_savedRenderer;
};

// A crate of half size 0.5 falling at 3 a second whose bottom is 0.05 inside the placed crate's top: its four lower
// corners meet the mesh's collision lod and push it out upwards; the placed crate, without a node, takes nothing.
TEST_F(MeshCollisionTest, AFallingCrateIsPushedOutOfTheMeshsTopFace) {
    ASSERT_NE(m_mesh, nullptr);
    CollisionObject falling, placed;
    BoxCollisionMesh fallingShape(Vec3(0.5f, 0.5f, 0.5f));
    ResponsePhysics* self = body(falling, fallingShape, Vec3(0.2f, 1.45f, -0.1f), Vec3(0, -3, 0));
    placed.m_geometry = m_mesh;
    placed.place(Vec3());
    ResponsePhysics* other = full(placed);

    self->respondToObject(&falling, &placed, c_tick, 1.0f);
    EXPECT_EQ(self->getContactCount(), 4);
    EXPECT_NEAR(self->getPositionCorrection().y, 0.05f, 1e-5f);
    EXPECT_NEAR(self->getPositionCorrection().x, 0.0f, 1e-5f);
    EXPECT_NEAR(self->getPositionCorrection().z, 0.0f, 1e-5f);
    EXPECT_EQ(other->getContactCount(), 0);
    placed.m_geometry = nullptr;
}

// Moved aside, the same fall passes the mesh by.
TEST_F(MeshCollisionTest, AFallBesideTheMeshMeetsNothing) {
    ASSERT_NE(m_mesh, nullptr);
    CollisionObject falling, placed;
    BoxCollisionMesh fallingShape(Vec3(0.5f, 0.5f, 0.5f));
    ResponsePhysics* self = body(falling, fallingShape, Vec3(1.6f, 1.45f, 0), Vec3(0, -3, 0));
    placed.m_geometry = m_mesh;
    placed.place(Vec3());
    full(placed);
    self->respondToObject(&falling, &placed, c_tick, 1.0f);
    EXPECT_EQ(self->getContactCount(), 0);
    placed.m_geometry = nullptr;
}

}  // namespace
}  // namespace meshcollisiontest
}  // namespace physicstest
