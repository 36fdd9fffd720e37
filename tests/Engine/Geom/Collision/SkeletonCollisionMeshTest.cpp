/*
 * Tests a collision mesh that follows a posed skeleton, the template that makes it and the squared
 * distance between two segments. The fixture starts the modules, reads a three-bone skeleton from
 * a file it has just written and creates one template, from which the meshes are made. A shot
 * enters collide as a start and a movement and is held against the skeleton's collision bones in
 * the order they were set. A bone is hit when its squared distance from the shot is below its
 * size. Without a skeleton set on the mesh, no shot hits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Animation/AnimModule.h"
#include "Engine/Animation/BoneNameTable.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/Core/IClassManager.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Geom/BaseModule.h"
#include "Engine/Geom/Collision/SkeletonCollisionMesh.h"
#include "Engine/Geom/GeometryTemplateManager.h"
#include "support/ScopedFileManager.h"
#include "support/ScopedModules.h"
#include "support/SkeletonFileBytes.h"
#include "support/TempDir.h"

namespace skeletoncollisionmeshtest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;
using animationTools::BoneNameTable;
using animationTools::Skeleton;

constexpr uint16_t c_root = 0xFFFF;

void expectVec3(const Vec3& actual, const Vec3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// The pools of skeletons and meshes as start-up makes them, and a posed skeleton read from a file: the pelvis at
// the origin, the spine's joint at (0, 1, 0) with its x axis up, the head's joint at (0, 2, 0).
class SkeletonCollisionMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        vdtest::SkeletonFileBytes file;
        file.u32(1).u32(3);
        // Positions and axes are relative to the parent. The head sits at (1, 0, 0) along the
        // spine's x axis, which points up, so from the spine's joint at (0, 1, 0) it ends at (0,
        // 2, 0).
        file.bone("hit pelvis", c_root, {0, 0, 0})
            .bone("hit spine", 0, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0})
            .bone("hit head", 1, {1, 0, 0});
        dir.write("soldier.ske", file.bytes());
        bool ok = false;
        skeleton = std::make_unique<Skeleton>("soldier.ske", ok);
        ASSERT_TRUE(ok);
        // createObject hands back a base pointer, so the cast goes down through the interface that
        // was asked for. adopt takes over the reference that came with the object and adds none.
        meshTemplate = RefPtr<SkeletonCollisionMeshTemplate>::adopt(static_cast<SkeletonCollisionMeshTemplate*>(
            static_cast<IGeometryTemplate*>(createObject<SkeletonCollisionMeshTemplate>(IID_IGeometryTemplate, 0))));
        ASSERT_TRUE(meshTemplate);
    }
    void TearDown() override { skeleton.reset(); }

    // A null from createGeometry passes through as an empty RefPtr, so callers assert on the mesh
    // before using it. The RefPtr owns the reference that createGeometry returned.
    RefPtr<SkeletonCollisionMesh> createMesh() {
        IGeometry* g = meshTemplate->createGeometry();
        return RefPtr<SkeletonCollisionMesh>::adopt(
            g ? static_cast<SkeletonCollisionMesh*>(static_cast<ISkeletonCollisionMesh*>(g)) : nullptr);
    }
    // Collision bones are set by their id in the shared name table. The expected hits match the
    // bones' places in the file: 1 for the spine, 2 for the head.
    static int16_t idOf(const std::string& name) {
        return static_cast<int16_t>(BoneNameTable::getInstance()->findBone(name));
    }

    // The order of the members matters, as they are built from the top down and destroyed from the
    // bottom up: folder needs dir's path, and the template is let go before the modules are.
    vdtest::TempDir dir;
    vdtest::ScopedWorkingFolder folder{dir.path()};
    vdtest::ScopedFileManager files;
    vdtest::ScopedModules modules{{new animationTools::AnimModule(), new BaseModule()}};
    std::unique_ptr<Skeleton> skeleton;
    RefPtr<SkeletonCollisionMeshTemplate> meshTemplate;
};

// size is compared with a squared distance, so 0.25 reaches 0.5 units. extent shifts the covered
// stretch along the bone: with 0.5 the spine covers y from 0.5 to 1.5 instead of 0 to 1.
struct CollisionBone {
    const char* name;
    float size;
    float extent;
    int32_t material;
};

struct HitCase {
    const char* what;
    std::vector<CollisionBone> bones;
    Mat4 transform;
    Vec3 start;
    Vec3 movement;
    int32_t bone;  // -1: a miss
    Vec3 contact;
    int32_t material;
};

// A quarter turn and a move of 10 along x: a local (x, y, z) lands at (10 + y, -x, z). The spine's
// joint (0, 1, 0) thus ends at (11, 0, 0), the contact the placed case expects.
Mat4 placed() {
    Mat4 m = Mat4::fromRows({0, -1, 0}, {1, 0, 0}, {0, 0, 1});
    m.setRow(3, {10, 0, 0});
    return m;
}

const CollisionBone c_spine{"hit spine", 0.25f, 0.0f, 7};
const CollisionBone c_head{"hit head", 0.25f, 0.0f, 8};

// Every shot but the placed one moves along +z under no transform, passing the spine (0, 0, 0) → (0, 1, 0) and
// the head (0, 1, 0) → (0, 2, 0) at the distance its start sets.
const HitCase c_hits[] = {
    {"size 0.25 hits at 0.4", {c_spine}, Mat4::identity(), {0.4f, 0.5f, -1}, {0, 0, 2}, 1, {0, 1, 0}, 7},
    {"size 0.25 misses at 0.6", {c_spine}, Mat4::identity(), {0.6f, 0.5f, -1}, {0, 0, 2}, -1, {}, 0},
    {"a squared distance equal to the size misses", {c_spine}, Mat4::identity(), {0.5f, 0.5f, -1}, {0, 0, 2}, -1,
     {}, 0},
    // 0.1 from the spine, 0.09 from the head.
    {"the first listed bone beats a nearer later one", {c_spine, c_head}, Mat4::identity(), {0.3f, 1.1f, -1},
     {0, 0, 2}, 1, {0, 1, 0}, 7},
    {"list order, not bone order", {c_head, c_spine}, Mat4::identity(), {0.3f, 1.1f, -1}, {0, 0, 2}, 2, {0, 2, 0},
     8},
    {"offset 0.5 covers past the joint", {{"hit spine", 0.04f, 0.5f, 7}}, Mat4::identity(), {0.1f, 1.4f, -1},
     {0, 0, 2}, 1, {0, 1, 0}, 7},
    {"without the offset the same shot misses", {{"hit spine", 0.04f, 0.0f, 7}}, Mat4::identity(),
     {0.1f, 1.4f, -1}, {0, 0, 2}, -1, {}, 0},
    {"offset 0.5 leaves the lower half uncovered", {{"hit spine", 0.04f, 0.5f, 7}}, Mat4::identity(),
     {0.1f, 0.2f, -1}, {0, 0, 2}, -1, {}, 0},
    {"no collision bone", {}, Mat4::identity(), {0, 0.5f, -1}, {0, 0, 2}, -1, {}, 0},
    // Locally the shot runs from (-1, 0.5, 0.4) along +x.
    {"placed by the transform", {c_spine}, placed(), {10.5f, 1, 0.4f}, {0, -2, 0}, 1, {11, 0, 0}, 7},
};

// Each case gets a copy of the skeleton and a new mesh, so no collision bone or last hit carries
// over from the case before.
TEST_F(SkeletonCollisionMeshTest, ShotsHitTheFirstListedBoneWithinItsSize) {
    for (const HitCase& c : c_hits) {
        SCOPED_TRACE(c.what);
        Skeleton posed(*skeleton);
        for (const CollisionBone& b : c.bones) posed.setCollisionBone(idOf(b.name), b.size, b.extent, b.material);
        RefPtr<SkeletonCollisionMesh> mesh = createMesh();
        ASSERT_TRUE(mesh);
        // mesh is declared after posed, so it is destroyed first and does not outlive the skeleton
        // it was given.
        mesh->setSkeleton(&posed);

        // Odd starting values show which outputs a call writes: after a miss they must all still
        // be there.
        Vec3 normal(9, 9, 9), contact(9, 9, 9);
        float approach = 9.0f, depth = 9.0f, travelDepth = 9.0f;
        uint32_t material = 99;
        const bool hit = mesh->collide(false, c.transform, c.start, c.movement, normal, contact, approach, depth,
                                       travelDepth, &material);
        int32_t lastBone = 5;
        const Vec3* lastVector = mesh->getLastHit(lastBone);
        ASSERT_NE(lastVector, nullptr);
        EXPECT_EQ(approach, 9.0f) << "never written";
        if (c.bone < 0) {
            EXPECT_FALSE(hit);
            EXPECT_EQ(normal, Vec3(9, 9, 9));
            EXPECT_EQ(contact, Vec3(9, 9, 9));
            EXPECT_EQ(depth, 9.0f);
            EXPECT_EQ(travelDepth, 9.0f);
            EXPECT_EQ(material, 99u);
            EXPECT_EQ(lastBone, -1);
            EXPECT_EQ(*lastVector, Vec3(0, 0, 0));
            continue;
        }
        EXPECT_TRUE(hit);
        expectVec3(contact, c.contact, "the hit bone's joint, placed");
        // The transform places the contact but does not turn the normal. In the placed case the
        // spine's x axis would be (1, 0, 0) in the world, yet (0, 1, 0) is reported.
        expectVec3(normal, {0, 1, 0}, "the bone's x axis in the skeleton's frame");
        // Both depths are the same constant for each hit, however near the shot passed.
        EXPECT_EQ(depth, -0.1f);
        EXPECT_EQ(travelDepth, -0.1f);
        EXPECT_EQ(material, static_cast<uint32_t>(c.material));
        EXPECT_EQ(lastBone, c.bone);
        EXPECT_EQ(*lastVector, c.movement) << "the movement as given, in world axes";
    }
}

// Only a hit writes the last-hit record. The missing shot moves by (0, 0, 5) and the hitting one
// by (0, 0, 2), so finding (0, 0, 2) afterwards shows that the miss left the record alone.
TEST_F(SkeletonCollisionMeshTest, ALaterMissKeepsTheLastHitAndNoSkeletonMissesEverything) {
    skeleton->setCollisionBone(idOf("hit spine"), 0.25f, 0.0f, 7);
    RefPtr<SkeletonCollisionMesh> mesh = createMesh();
    ASSERT_TRUE(mesh);
    uint32_t material = 0;
    Vec3 normal, contact;
    float approach = 0.0f, depth = 0.0f, travelDepth = 0.0f;
    EXPECT_FALSE(mesh->collide(false, Mat4::identity(), {0, 0.5f, -1}, {0, 0, 2}, normal, contact, approach, depth,
                               travelDepth, &material))
        << "no skeleton yet";
    mesh->setSkeleton(skeleton.get());
    EXPECT_TRUE(mesh->collide(false, Mat4::identity(), {0, 0.5f, -1}, {0, 0, 2}, normal, contact, approach, depth,
                              travelDepth, &material));
    EXPECT_FALSE(mesh->collide(false, Mat4::identity(), {3, 0.5f, -1}, {0, 0, 5}, normal, contact, approach, depth,
                               travelDepth, &material));
    int32_t bone = -1;
    EXPECT_EQ(*mesh->getLastHit(bone), Vec3(0, 0, 2));
    EXPECT_EQ(bone, 1);
    mesh->setSkeleton(nullptr);
    EXPECT_FALSE(mesh->collide(false, Mat4::identity(), {0, 0.5f, -1}, {0, 0, 2}, normal, contact, approach, depth,
                               travelDepth, &material));
}

// The vertices start at the feet and end at a shoulder. The radius of 1 equals the distance from
// the origin to the feet; half the diagonal of the bounds would be about 1.06.
TEST_F(SkeletonCollisionMeshTest, TheTemplateHoldsTheBodyShapeItsBoundsAndRadius) {
    const SkeletonCollisionMeshTemplate& t = *meshTemplate;
    ASSERT_EQ(t.getVertexCount(), 17u);
    for (uint32_t i = 0; i < 17; ++i) EXPECT_EQ(t.getVertices()[i].material, 41u) << i;
    const CollisionVertex& feet = t.getVertices()[0];
    EXPECT_EQ(Vec3(feet.x, feet.y, feet.z), Vec3(0, -1, 0));
    const CollisionVertex& shoulder = t.getVertices()[16];
    EXPECT_EQ(Vec3(shoulder.x, shoulder.y, shoulder.z), Vec3(-0.4f, 0.8f, 0));
    EXPECT_EQ(t.getBounds().min, Vec3(-0.4f, -1.0f, -0.4f));
    EXPECT_EQ(t.getBounds().max, Vec3(0.4f, 0.8f, 0.4f));
    EXPECT_TRUE(t.getBounds().stale) << "marked for its radii to be recomputed";
    EXPECT_EQ(t.getRadius(), 1.0f);
    EXPECT_EQ(meshTemplate->getClassId(), 0x9EA71D5Eu);
    auto* self = static_cast<IBase*>(static_cast<IGeometryTemplate*>(meshTemplate.get()));
    for (uint32_t id : {1u, 2u, 0x17701FFFu}) EXPECT_EQ(meshTemplate->queryInterface(id), self) << id;
    EXPECT_EQ(meshTemplate->queryInterface(0x492FE0FE), nullptr);
    EXPECT_EQ(meshTemplate->queryInterface(world::IID_IConsoleSaveable), nullptr) << "it cannot save itself";
}

// The class manager finds the class by its full name, the prefix with the type word behind it. An
// outer argument of 1 is refused with null, where 0 gives an object whose one reference the caller
// releases.
TEST_F(SkeletonCollisionMeshTest, TheTypeWordOfScriptsNamesTheTemplateClass) {
    uint32_t classId = 0;
    ASSERT_TRUE(classManager->getClassId(std::string(c_geometryTemplateClassPrefix) + "SkeletonCollisionMesh",
                                         classId));
    EXPECT_EQ(classId, 0x9EA71D5Eu);
    IBase* created = classManager->createInstance(classId, IID_IGeometryTemplate, 0);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(static_cast<IGeometryTemplate*>(created)->getClassId(), 0x9EA71D5Eu);
    created->release();
    EXPECT_EQ(classManager->createInstance(classId, IID_IGeometryTemplate, 1), nullptr);
}

// The mesh has more than one IBase part, and queryInterface must return the one that belongs to
// the id, because a caller casts that pointer down to the interface. 0x492FE0FE is answered here
// but not by the template, and 0x17701FFF the other way round.
TEST_F(SkeletonCollisionMeshTest, TheMeshAnswersItsInterfacesAndOffersVerticesWithoutFaces) {
    RefPtr<SkeletonCollisionMesh> mesh = createMesh();
    ASSERT_TRUE(mesh);
    auto* self = static_cast<IBase*>(static_cast<ISkeletonCollisionMesh*>(mesh.get()));
    for (uint32_t id : {1u, 0xADCBF4FCu, 0x492FE0FEu, 0x281F41FFu}) EXPECT_EQ(mesh->queryInterface(id), self) << id;
    EXPECT_EQ(mesh->queryInterface(0xB54616FC), static_cast<IBase*>(static_cast<IVectorCollider*>(mesh.get())));
    auto* collision = static_cast<ICollisionMesh*>(mesh.get());
    EXPECT_EQ(mesh->queryInterface(0xD0867DFB), static_cast<IBase*>(collision));
    EXPECT_EQ(mesh->queryInterface(0x17701FFF), nullptr);

    EXPECT_EQ(collision->getVertexCount(), 17u);
    EXPECT_EQ(collision->getFaceCount(), 0u);
    EXPECT_EQ(collision->getFaces(), nullptr);
    // Setting a level has no effect: the count of levels is 0 and the current one stays 0.
    collision->setLod(3);
    EXPECT_EQ(collision->getLod(), 0u);
    EXPECT_EQ(collision->getLodCount(), 0u);
    EXPECT_EQ(mesh->getTemplate(), static_cast<IGeometryTemplate*>(meshTemplate.get()));
    EXPECT_EQ(mesh->getRadius(), 1.0f);
}

// A move of a squared length below 0.1 is ignored, and the next one is measured from where the shape stayed.
TEST_F(SkeletonCollisionMeshTest, TheBodyShapeFollowsMovesOfAtLeastATenthSquared) {
    RefPtr<SkeletonCollisionMesh> mesh = createMesh();
    ASSERT_TRUE(mesh);
    // The vertices are moved in place, so this pointer is taken once and read again after each
    // move.
    const CollisionVertex* v = static_cast<ICollisionMesh*>(mesh.get())->getVertices();
    mesh->setPosition({0.3f, 0, 0});  // 0.09
    EXPECT_EQ(Vec3(v[0].x, v[0].y, v[0].z), Vec3(0, -1, 0));
    mesh->setPosition({0.6f, 0, 0});  // 0.36 from the origin, only 0.09 from the ignored position
    EXPECT_EQ(Vec3(v[0].x, v[0].y, v[0].z), Vec3(0.6f, -1, 0));
    expectVec3({v[16].x, v[16].y, v[16].z}, {0.2f, 0.8f, 0}, "a shoulder point");
    EXPECT_EQ(v[16].material, 41u);
    mesh->setPosition({0.6f, 0.3f, 0});  // 0.09 again
    EXPECT_EQ(Vec3(v[0].x, v[0].y, v[0].z), Vec3(0.6f, -1, 0));
}

// Meshes come from the base module's pool and keep their template: a script deleting every template leaves
// them working.
TEST_F(SkeletonCollisionMeshTest, MeshesComeFromThePoolAndKeepTheirTemplate) {
    ASSERT_NE(skeletonCollisionMeshPool, nullptr);
    RefPtr<SkeletonCollisionMesh> mesh = createMesh();
    ASSERT_TRUE(mesh);
    EXPECT_EQ(vdtest::ScopedModules::used(skeletonCollisionMeshPool), 1);
    // One reference is the fixture's, the other the mesh's. After the reset below, the mesh's
    // alone keeps the template alive.
    EXPECT_EQ(meshTemplate->refCount(), 2u);
    meshTemplate.reset();
    EXPECT_EQ(mesh->getRadius(), 1.0f);
    EXPECT_EQ(mesh->getVertexCount(), 17u);

    // A second init of the module finds the pool with a live mesh in it and keeps it.
    IMemoryPool* pool = skeletonCollisionMeshPool;
    BaseModule* again = new BaseModule();
    again->init();
    EXPECT_EQ(skeletonCollisionMeshPool, pool);
    mesh.reset();
    EXPECT_EQ(vdtest::ScopedModules::used(skeletonCollisionMeshPool), 0);
    again->release();
}

struct SegmentCase {
    const char* what;
    Vec3 p0, p1, q0, q1;
    float expected;
};

const SegmentCase c_segments[] = {
    {"crossing", {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, 0.0f},
    {"skew, at right angles", {-1, 0, 0}, {1, 0, 0}, {0, 1, -1}, {0, 1, 1}, 1.0f},
    {"closest at an end of each", {0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 3, 0}, 2.0f},
    {"the other's end nearest the middle", {0, 0, 0}, {4, 0, 0}, {1, 1, 0}, {1, 3, 0}, 1.0f},
    // Holding the first segment at its start would give 26.
    {"parallel and overlapping", {-5, 0, 0}, {5, 0, 0}, {0, 1, 0}, {1, 1, 0}, 1.0f},
    {"parallel, end to end", {0, 0, 0}, {1, 0, 0}, {3, 1, 0}, {4, 1, 0}, 5.0f},
    {"a point and a segment", {0, 2, 0}, {0, 2, 0}, {-1, 0, 0}, {1, 0, 0}, 4.0f},
    {"two points", {1, 2, 3}, {1, 2, 3}, {1, 2, 5}, {1, 2, 5}, 4.0f},
};

// The swapped call must give the same result. It puts the point of the point-and-segment case
// second instead of first, so both argument orders are covered.
TEST(SegmentDistanceTest, TheExactSquaredDistanceOfTwoClosedSegments) {
    for (const SegmentCase& c : c_segments) {
        EXPECT_NEAR(segmentDistanceSquared(c.p0, c.p1, c.q0, c.q1), c.expected, 1e-6f) << c.what;
        EXPECT_NEAR(segmentDistanceSquared(c.q0, c.q1, c.p0, c.p1), c.expected, 1e-6f) << c.what << ", swapped";
    }
}

}  // namespace
}  // namespace skeletoncollisionmeshtest
