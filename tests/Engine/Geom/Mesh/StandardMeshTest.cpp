/*
 * Exercises meshes built from templates whose files the fixture writes byte by byte, checking
 * collision, scaling, transforms, drawing state, script output and the renderer's mesh list. A
 * file is written, a template reads it, and meshes made from that template are then queried.
 * Meshes of one template share its collision lods and also the selected one, while scale, box and
 * transform are set on the mesh itself. The drawing state test swaps the global terrain and render
 * view, and has to clear or restore them before its local objects die.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Geom/Collision/SimpleCollisionMesh.h"
#include "Engine/Geom/Mesh/AnimatedMesh.h"
#include "Engine/Geom/Mesh/StandardMesh.h"
#include "Engine/Geom/Terrain/NullTerrain.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Io/File/MemStream.h"
#include "Engine/Rend/RenderView.h"
#include "MeshFixture.h"
#include "support/LogCapture.h"
#include "support/GeometryFake.h"

namespace meshtest {
namespace {

// A crate of two collision lods: a box of half size 1, then one of half size 2.
class MeshTest : public MeshFixture {
protected:
    void SetUp() override {
        MeshFixture::SetUp();
        writeFile("crate", sm::head(9)
                               .append(sm::collision({sm::boxEntry(1), sm::boxEntry(2)}))
                               .append(sm::emptyLods(1))
                               .u32(0)
                               .u32(0));
        crate = makeTemplate("crate", "crate");
    }
    // The height at which a fall from 10 straight down meets the mesh at the origin; NaN for a miss.
    static float topHit(StandardMesh& mesh) {
        // The segment runs from y 10 to y -10, so it crosses the top of either box. x 0.5 and z
        // 0.25 lie within both boxes and off the diagonals of a square top, which keeps the hit
        // away from an edge shared by two triangles.
        Vec3 normal, contact;
        float approach = 0, depth = 0, travel = 0;
        // Starts at 0 so that the value 1 expected after a hit must have been written by collide.
        uint32_t material = 0;
        if (!mesh.collide(false, Mat4::identity(), {0.5f, 10, 0.25f}, {0, -20, 0}, normal, contact, approach, depth,
                          travel, &material))
            return std::nanf("");
        EXPECT_EQ(material, 1u);
        return contact.y;
    }

    RefPtr<StandardMeshTemplate> crate;
};

TEST_F(MeshTest, MeshesOfOneTemplateShareTheSelectedCollisionLod) {
    RefPtr<StandardMesh> a = makeMesh(*crate);
    RefPtr<StandardMesh> b = makeMesh(*crate);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->getLodCount(), 2u);
    EXPECT_FLOAT_EQ(topHit(*b), 1.0f);
    // Selecting through a must show through b: the top that b reports moves from 1 to 2 although b
    // itself was never told.
    a->setLod(1);
    EXPECT_EQ(b->getLod(), 1u);
    EXPECT_FLOAT_EQ(topHit(*b), 2.0f);
    // A box has 8 corners and 12 triangles whatever its size, so these counts cannot tell the two
    // lods apart; the height of vertex 7 does.
    EXPECT_EQ(b->getVertexCount(), 8u);
    EXPECT_EQ(b->getFaceCount(), 12u);
    EXPECT_FLOAT_EQ(b->getVertices()[7].y, 2.0f);

    vdtest::LogCapture log;
    // With two lods the valid indices are 0 and 1, so 2 is the first one refused. The refusal logs
    // an error and leaves the shared selection as it was.
    a->setLod(2);
    EXPECT_EQ(log.texts(c_DTError),
              (std::vector<std::string>{"Cannot set lod 2 that exceeds the total number of lods 2"}));
    EXPECT_EQ(b->getLod(), 1u) << "the selection stays inside the list";
    EXPECT_FLOAT_EQ(topHit(*b), 2.0f);
}

TEST_F(MeshTest, AnAbsentCollisionEntryAnswersNothing) {
    writeFile("hollow", sm::head(9).append(sm::collision({sm::absent()})).append(sm::emptyLods(1)).u32(0).u32(0));
    RefPtr<StandardMeshTemplate> hollow = makeTemplate("hollow", "hollow");
    RefPtr<StandardMesh> mesh = makeMesh(*hollow);
    ASSERT_TRUE(mesh);
    // The absent entry still counts as a lod, so code that walks the lods must expect one with no
    // vertices, a null face list and no hits.
    EXPECT_EQ(mesh->getLodCount(), 1u);
    EXPECT_TRUE(std::isnan(topHit(*mesh)));
    EXPECT_EQ(mesh->getVertexCount(), 0u);
    EXPECT_EQ(mesh->getFaces(), nullptr);
    EXPECT_EQ(mesh->getPortalCount(), 0u);
}

TEST_F(MeshTest, ScaleRescalesTheBoxAndIsHandedToTheCollisionLodAroundTheCall) {
    crate->setScale({2, 2, 2});
    RefPtr<StandardMesh> mesh = makeMesh(*crate);
    ASSERT_TRUE(mesh);
    // A mesh starts with the template's scale but its unscaled box.
    EXPECT_EQ(mesh->getScale(), Vec3(2, 2, 2));
    EXPECT_EQ(mesh->getBoundingBox().max, Vec3(1, 2, 1));
    // Collision applies the scale even though the box has not been rescaled: lod 0 has half size
    // 1, so its top is met at 1 x 2.
    EXPECT_FLOAT_EQ(topHit(*mesh), 2.0f);
    // The flag must be down again once collide has returned, because the lod is shared with other
    // meshes of the template, whose scales may differ.
    EXPECT_FALSE(collisionScaleActive);

    mesh->setScale({4, 4, 4});
    // setScale changes the box by the ratio of new to old scale. Going from 2 to 4 doubles the
    // maximum (1, 2, 1) to (2, 4, 2); going from 4 to 1 below quarters that to (0.5, 1, 0.5).
    EXPECT_EQ(mesh->getBoundingBox().min, Vec3(-2, 0, -2));
    EXPECT_EQ(mesh->getBoundingBox().max, Vec3(2, 4, 2));
    // The length of the corner (2, 4, 2), the square root of 24.
    EXPECT_FLOAT_EQ(mesh->getRadius(), 4.8989795f);
    EXPECT_FLOAT_EQ(topHit(*mesh), 4.0f);

    mesh->setScale({1, 1, 1});
    EXPECT_FALSE(mesh->isScaled());
    EXPECT_EQ(mesh->getBoundingBox().max, Vec3(0.5f, 1, 0.5f));
    EXPECT_FLOAT_EQ(topHit(*mesh), 1.0f);
    EXPECT_FALSE(collisionScaleActive);
}

TEST_F(MeshTest, KeepsTheOwnersTransformAndNamesItsLightMapFromIt) {
    RefPtr<StandardMesh> mesh = makeMesh(*crate);
    ASSERT_TRUE(mesh);
    // Reads the same file under another name, so the light map name below shows that it is built
    // from the template's name and not from its file.
    RefPtr<StandardMeshTemplate> house = makeTemplate("house", "crate");
    RefPtr<StandardMesh> other = makeMesh(*house);
    ASSERT_TRUE(other);

    Mat4 owner = Mat4::identity();
    other->setTransform(&owner);
    // The mesh holds the address and not a copy, so moving the owner's matrix needs no second
    // setTransform. The matrix must therefore outlive its use by the mesh.
    owner.setRow(3, {12.9f, -5.5f, 3.0f});
    EXPECT_EQ(&other->getTransform(), &owner);
    // Each coordinate is cut toward zero: 12.9 gives 12 and -5.5 gives -5. The separator is also a
    // dash, hence the two in a row before the 5.
    EXPECT_EQ(other->getLightmapName("L/"), "L/ObjectLightmaps/house_12--5-3.tga");
    owner.setRow(3, {-12.2f, 0.0f, 0.9f});
    EXPECT_EQ(other->getLightmapName("L/"), "L/ObjectLightmaps/house_-12-0-0.tga");

    // Scaled: the scale first, then the rotation, then the position.
    Mat4 turned = Mat4::identity();
    // The turn swaps the parts of x and z, so scaling the columns instead of the rows would fail
    // below, where the factors 2 and 4 differ.
    turned.setRotationY(90.0f);
    turned.setRow(3, {5, 6, 7});
    mesh->setScale({2, 3, 4});
    mesh->setTransform(&turned);
    const Mat4& scaled = mesh->getScaledTransform();
    for (int column = 0; column < 3; ++column) {
        EXPECT_FLOAT_EQ(scaled.m[0][column], 2 * turned.m[0][column]);
        EXPECT_FLOAT_EQ(scaled.m[1][column], 3 * turned.m[1][column]);
        EXPECT_FLOAT_EQ(scaled.m[2][column], 4 * turned.m[2][column]);
    }
    EXPECT_EQ(scaled.row(3), Vec3(5, 6, 7));

    Mat4 elsewhere = Mat4::identity();
    mesh->setTransformLocked(true);
    // While locked, the new address is ignored and the mesh goes on using turned.
    mesh->setTransform(&elsewhere);
    EXPECT_EQ(&mesh->getTransform(), &turned);
    EXPECT_EQ(mesh->getScaledTransform().row(3), Vec3(5, 6, 7));
    mesh->setTransformLocked(false);
    // Null is accepted once unlocked: getTransform still returns a matrix, now positioned at the
    // origin.
    mesh->setTransform(nullptr);
    EXPECT_EQ(mesh->getTransform().row(3), Vec3(0, 0, 0));
}

// A terrain whose shadow border fades over half a second.
class FadingTerrain final : public NullTerrain {
public:
    float getShadowBorderFadeTime() override { return 0.5f; }
};

TEST_F(MeshTest, KeepsItsDrawingStateHeadless) {
    RefPtr<StandardMesh> mesh = makeMesh(*crate);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->getAlpha(), 255);
    mesh->setAlpha(40);
    EXPECT_EQ(mesh->getAlpha(), 40);

    auto ground = RefPtr<FadingTerrain>::adopt(new FadingTerrain());
    setTerrain(ground.get());
    EXPECT_EQ(mesh->getShadowValue(), 255.0f);
    // The value moves by elapsed time over fade time: 0.25 / 0.5 is half the way from 255 to 55,
    // which is 155.
    mesh->setShadowValue(55.0f, 0.25f);
    EXPECT_FLOAT_EQ(mesh->getShadowValue(), 155.0f);
    // 3 seconds is six times the fade, yet the value stops at its target and does not overshoot.
    mesh->setShadowValue(15.0f, 3.0f);
    EXPECT_FLOAT_EQ(mesh->getShadowValue(), 15.0f);
    // A negative time also takes the target at once.
    mesh->setShadowValue(200.0f, -1.0f);
    EXPECT_FLOAT_EQ(mesh->getShadowValue(), 200.0f);
    setTerrain(nullptr);
    // Without a fade the value is taken whole.
    mesh->setShadowValue(80.0f, 0.1f);
    EXPECT_FLOAT_EQ(mesh->getShadowValue(), 80.0f);

    RenderView view;
    // The global is about to point at a local, so it must be put back before view goes out of
    // scope.
    RenderView* saved = renderView;
    renderView = &view;
    view.setFov(1.2f);
    mesh->setFov(c_noFov);
    EXPECT_EQ(mesh->getFov(), c_noFov);
    mesh->setFov(1.0f);
    EXPECT_EQ(mesh->getFov(), 1.0f);
    EXPECT_EQ(view.getFov(), 1.2f) << "the view's own field of view is put back";
    // cot(0.5) across; over the aspect of 0.75 up.
    EXPECT_NEAR(mesh->getFovProjection().m[0][0], 1.8304877f, 1e-5f);
    EXPECT_NEAR(mesh->getFovProjection().m[1][1], 2.4406503f, 1e-5f);
    renderView = saved;

    EXPECT_FALSE(mesh->hasLightSamples());
    EXPECT_EQ(mesh->createLightSampling(), nullptr);
}

TEST_F(MeshTest, SavesOnlyAScaleOtherThanOne) {
    RefPtr<StandardMesh> mesh = makeMesh(*crate);
    ASSERT_TRUE(mesh);
    auto out = RefPtr<io::MemStream>::adopt(new io::MemStream());
    auto* stream = static_cast<io::IMemStream*>(out.get());
    // Writing nothing still counts as success, so callers cannot take true to mean that bytes were
    // added.
    EXPECT_TRUE(mesh->saveAsScript(stream));
    EXPECT_EQ(out->size(), 0u);
    // One component other than 1 is enough for the line to be written, and then all three are.
    mesh->setScale({1, 2, 1});
    EXPECT_TRUE(mesh->saveAsScript(stream));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out->getData()), out->size()),
              "Object.geometry.scale 1/2/1\n");
}

TEST_F(MeshTest, TheRendererListsLiveMeshesInOrderAndRefusesAnUnknownOne) {
    RefPtr<StandardMesh> a = makeMesh(*crate);
    RefPtr<StandardMesh> b = makeMesh(*crate);
    RefPtr<StandardMesh> c = makeMesh(*crate);
    // Converts to the interface pointers that getMeshes returns, so the two vectors can be
    // compared whole.
    const auto listed = [&](std::vector<StandardMesh*> meshes) {
        std::vector<IStandardMesh*> out;
        for (StandardMesh* m : meshes) out.push_back(m);
        return out;
    };
    EXPECT_EQ(m_renderer->getMeshes(), listed({a.get(), b.get(), c.get()}));
    // Dropping the one reference takes the mesh off the list, so the list itself does not keep
    // meshes alive.
    b.reset();
    EXPECT_EQ(m_renderer->getMeshes(), listed({a.get(), c.get()}));
    // With c and d behind it, removing a tells a removal that keeps the order from one that moves
    // the last mesh into the gap, which would give d, c.
    RefPtr<StandardMesh> d = makeMesh(*crate);
    a.reset();
    EXPECT_EQ(m_renderer->getMeshes(), listed({c.get(), d.get()}));

    // Lives on the stack and was never added to the list; its fixed reference counts keep addRef
    // and release from having any effect.
    struct Stranger final : testsupport::StandardMeshFake {
        uint32_t addRef() override { return 2; }
        uint32_t release() override { return 1; }
        IBase* queryInterface(uint32_t) override { return nullptr; }
    } stranger;
    vdtest::LogCapture log;
    m_renderer->removeMesh(&stranger);
    EXPECT_EQ(log.texts(c_DTError), (std::vector<std::string>{"Couldn't find StandardMesh in list"}));
    EXPECT_EQ(m_renderer->getMeshes().size(), 2u);
}

// A reload asked for is applied by the next one, which asks again.
TEST_F(MeshTest, ALightMapReloadReachesTheMeshesOneRequestLate) {
    struct Counting final : testsupport::StandardMeshFake {
        uint32_t addRef() override { return 2; }
        uint32_t release() override { return 1; }
        IBase* queryInterface(uint32_t) override { return nullptr; }
        void reloadLightmap() override { ++reloads; }
        int reloads = 0;
    } first, second;
    m_renderer->addMesh(&first);
    m_renderer->addMesh(&second);
    m_renderer->reloadLightmaps();
    EXPECT_EQ(first.reloads, 0);
    EXPECT_TRUE(m_renderer->isLightmapReloadPending());
    m_renderer->reloadLightmaps();
    EXPECT_EQ(first.reloads, 1);
    EXPECT_EQ(second.reloads, 1);
    EXPECT_TRUE(m_renderer->isLightmapReloadPending());
    // The fakes are locals and the renderer outlives them, so they must leave the list before the
    // test ends.
    m_renderer->removeMesh(&first);
    m_renderer->removeMesh(&second);
}

TEST_F(MeshTest, TheAnimatedTemplateFailsAtItsGeometryEveryTime) {
    // The object arrives as the interface asked for, so the cast goes through that interface
    // before reaching the class. adopt takes over the reference without adding one.
    auto t = RefPtr<AnimatedMeshTemplate>::adopt(static_cast<AnimatedMeshTemplate*>(
        static_cast<IStandardMeshTemplate*>(createObject<AnimatedMeshTemplate>(IID_IStandardMeshTemplate, 0))));
    t->setName("soldier");
    t->setFile("crate");
    t->setSkin("soldier_skin");
    t->setLodDistance(1, 20.0f);
    // Called twice to show that the failure leaves nothing behind that would make the next attempt
    // succeed.
    EXPECT_EQ(t->createGeometry(), nullptr);
    EXPECT_EQ(t->createGeometry(), nullptr);
    // The collision section before the geometry was read each time.
    EXPECT_EQ(t->getColliders().size(), 2u);
    std::vector<Vec3> vertices;
    EXPECT_FALSE(t->getVertexData(vertices));
    EXPECT_TRUE(vertices.empty());
}

}  // namespace
}  // namespace meshtest
