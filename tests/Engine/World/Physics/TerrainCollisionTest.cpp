/*
 * Tests one pass of a body against the terrain and the water. The pass takes the vertices of the
 * body's mesh, compares them with the ground height, and turns those at or below it into contacts
 * with a push, a velocity correction and, at speed, a notification to the object. It also writes
 * the water depth to the physics node and tells the object of the water. The ground lies at height
 * 10 unless a test moves it. Each test sets up mesh and terrain first, then calls
 * collideWithTerrain and reads the component, the node and the list of notifications.
 */
#include <gtest/gtest.h>

#include "CollisionFixture.h"
#include "support/LogCapture.h"

namespace physicstest {
namespace terraincollisiontest {
namespace {

constexpr float c_tick = 1.0f / 30.0f;

// The four bottom corners of a box of half size 1, at the body's own height.
std::vector<geom::CollisionVertex> flatBox(uint32_t material = 0) {
    // With y at 0, the depth of each corner is the ground height less the body height: 10 - 9.9 =
    // 0.1.
    return {{-1, 0, -1, material}, {1, 0, -1, material}, {-1, 0, 1, material}, {1, 0, 1, material}};
}

class TerrainCollisionTest : public CollisionTest {
protected:
    // The water is put far below the ground, so a test meets it only after raising the level
    // itself.
    TerrainCollisionTest() : shape(Vec3(1, 1, 1)) { terrain.waterLevel = -100.0f; }

    ResponsePhysics* bodyAt(const Vec3& at, const Vec3& velocity = Vec3()) {
        return body(box, shape, at, velocity);
    }
    // The depth is kept on the object's physics node and not on the response component.
    float waterDepth() { return queryAs<IPhysicsNode>(box.m_physicsNode, IID_IPhysicsNode)->getWaterDepth(); }

    BoxCollisionMesh shape;
    CollisionObject box;
};

TEST_F(TerrainCollisionTest, AFourVertexBoxSunkIntoFlatGroundGetsFourContacts) {
    shape.levels[0] = flatBox();
    ResponsePhysics* r = bodyAt(Vec3(0, 9.9f, 0));
    r->collideWithTerrain(c_tick);
    EXPECT_EQ(r->getContactCount(), 4);
    // Four corners push 0.1 each, but pushes the same way keep the largest, so the correction is
    // 0.1 and not 0.4.
    EXPECT_NEAR(r->getPositionCorrection().y, 0.1f, 1e-5f);
    EXPECT_EQ(r->getAverageNormal(), Vec3(0, 1, 0));
    Vec3 point;
    EXPECT_TRUE(r->getTerrainContact(point));
    // The point is the mean of the four contacts: corners at -1 and 1 cancel to 0, and y is the
    // ground height 10, not the vertex height 9.9.
    EXPECT_NEAR(point.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(point.y, 10.0f);
    EXPECT_NEAR(point.z, 0.0f, 1e-6f);
    // At rest: contacts without notifications.
    EXPECT_TRUE(box.told.empty());
    // One query for each vertex and none besides, so a mesh this small goes without the two
    // queries of the pre-check.
    EXPECT_EQ(terrain.heightQueries, 4);
}

// Touching at exactly 10 counts as a contact without a push, while 0.001 above counts as nothing
// even at a fall of 5. The speed from which the object is told lies between 0.3 and 0.4; a slower
// contact still gets its corrections.
TEST_F(TerrainCollisionTest, DepthDecidesContactAndSpeedDecidesNotification) {
    const struct {
        const char* name;
        float height, fall;
        int contacts;
        size_t told;
        float push;
    } cases[] = {
        {"exactly on the ground", 10.0f, 0.0f, 4, 0, 0.0f},
        {"just above", 10.001f, -5.0f, 0, 0, 0.0f},
        {"sunk and slow", 9.8f, -0.3f, 4, 0, 0.2f},
        {"sunk and fast", 9.8f, -0.4f, 4, 4, 0.2f},
    };
    for (const auto& c : cases) {
        CollisionObject o;
        BoxCollisionMesh s(Vec3(1, 1, 1));
        s.levels[0] = flatBox();
        ResponsePhysics* r = body(o, s, Vec3(0, c.height, 0), Vec3(0, c.fall, 0));
        r->collideWithTerrain(c_tick);
        EXPECT_EQ(r->getContactCount(), c.contacts) << c.name;
        EXPECT_EQ(o.told.size(), c.told) << c.name;
        EXPECT_NEAR(r->getPositionCorrection().y, c.push, 1e-5f) << c.name;
        // A falling body's approach is cancelled at every contact.
        if (c.contacts) {
            // The correction is the fall speed once, 0.4 and not 1.6, because equal corrections of
            // the four corners do not add up.
            EXPECT_NEAR(r->getVelocityCorrection().y, -c.fall, 1e-5f) << c.name;
        }
        Vec3 point;
        EXPECT_EQ(r->getTerrainContact(point), c.contacts > 0) << c.name;
    }
}

TEST_F(TerrainCollisionTest, ContactsTellTheGroundAndHandOnBothMaterialsUnchanged) {
    // The vertex material 0x70005 is reported as 5, the value of its low 16 bits.
    shape.levels[0] = flatBox(0x70005);
    terrain.material = 12;
    // The normal has length 1 (0.64 + 0.36 = 1) and leans, so it cannot be mistaken for a plain
    // upward one.
    terrain.normal = Vec3(0, 0.8f, 0.6f);
    ResponsePhysics* r = bodyAt(Vec3(2, 9.5f, 3), Vec3(0, -2, 0));
    r->collideWithTerrain(c_tick);
    ASSERT_EQ(box.told.size(), 4u);
    // This is the corner at (1, 0, 1). Its position is relative to the body: x is 1 although the
    // world x is 3, and y is 10 - 9.5 = 0.5, from the body up to the ground.
    const Told& t = box.told[3];
    EXPECT_EQ(t.other, nullptr);
    EXPECT_EQ(t.contact.normal, Vec3(0, 0.8f, 0.6f));
    EXPECT_EQ(t.contact.speed, Vec3(0, -2, 0));
    EXPECT_NEAR(t.contact.relativePosition.y, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(t.contact.relativePosition.x, 1.0f);
    EXPECT_EQ(t.contact.material, 5);
    EXPECT_EQ(t.contact.otherMaterial, 12);
    EXPECT_GT(materials.asked[5], 0);
    EXPECT_GT(materials.asked[12], 0);
}

TEST_F(TerrainCollisionTest, AHighHelicopterSkipsTheGroundButStillFindsTheWater) {
    // Twelve vertices, a box of reach 1.43 x 3 above the ground at both ends.
    shape = BoxCollisionMesh(Vec3(3, 2, 6));
    shape.levels[0] = BoxCollisionMesh::corners(Vec3(3, 2, 6), 4);
    for (int i = 0; i < 4; ++i) shape.levels[0].push_back({0, -2, static_cast<float>(i), 4});
    terrain.waterLevel = 200.0f;
    ResponsePhysics* r = bodyAt(Vec3(0, 110, 0));
    Vec3 before(1, 2, 3);
    r->collideWithTerrain(c_tick);
    // The two ends of the pre-check, and no query per vertex.
    EXPECT_EQ(terrain.heightQueries, 2);
    EXPECT_EQ(terrain.vertexQueries, 0);
    EXPECT_EQ(r->getContactCount(), 0);
    EXPECT_FALSE(r->getTerrainContact(before));
    // The lowest vertices are at 110 - 2 = 108, which gives a depth of 92. The position told below
    // is that of the water surface, 200 - 110 = 90 above the body, and it is told although the
    // body is at rest.
    EXPECT_NEAR(waterDepth(), 200.0f - 108.0f, 1e-4f);
    ASSERT_EQ(box.told.size(), 1u);
    EXPECT_EQ(box.told[0].contact.otherMaterial, c_waterMaterial);
    EXPECT_EQ(box.told[0].contact.material, 4);
    EXPECT_EQ(box.told[0].contact.normal, Vec3(0, 1, 0));
    EXPECT_FLOAT_EQ(box.told[0].contact.relativePosition.y, 90.0f);
}

TEST_F(TerrainCollisionTest, ThePreCheckReachIsCappedAndOnlyBothEndsHighSkip) {
    const struct {
        const char* name;
        float height;
        Vec3 half;
        int vertexQueries;
    } cases[] = {
        // Reach 1.43 x 3 = 4.29: 5 above the ground skips, 4 does not.
        {"5 above with reach 4.29", 15.0f, Vec3(3, 2, 6), 0},
        {"4 above with reach 4.29", 14.0f, Vec3(3, 2, 6), 12},
        // A huge box reaches 30 at most.
        {"31 above a huge box", 41.0f, Vec3(100, 50, 6), 0},
        {"29 above a huge box", 39.0f, Vec3(100, 50, 6), 12},
    };
    // Over ground at 10, heights 15 and 14 fall on either side of the reach of 4.29, and 41 and 39
    // on either side of the cap of 30. A body that is not skipped makes one vertex query for each
    // of its twelve vertices.
    for (const auto& c : cases) {
        CollisionObject o;
        BoxCollisionMesh s(c.half);
        s.levels[0] = BoxCollisionMesh::corners(c.half);
        for (int i = 0; i < 4; ++i) s.levels[0].push_back({0, 0, static_cast<float>(i), 0});
        // The terrain is shared by the cases, so its counter starts again for each one.
        terrain.vertexQueries = 0;
        body(o, s, Vec3(0, c.height, 0), Vec3())->collideWithTerrain(c_tick);
        EXPECT_EQ(terrain.vertexQueries, c.vertexQueries) << c.name;
    }
}

TEST_F(TerrainCollisionTest, SoldiersTestFiveVerticesAndTinyMeshesOne) {
    const struct {
        const char* name;
        uint32_t classId;
        int vertices, tested;
    } cases[] = {
        {"soldier", CID_VDSoldierTemplate, 8, 5},
        {"soldier with three", CID_VDSoldierTemplate, 3, 3},
        {"crate of three", 0, 3, 1},
        {"crate of eight", 0, 8, 8},
    };
    for (const auto& c : cases) {
        CollisionObject o(c.classId);
        BoxCollisionMesh s(Vec3(1, 1, 1));
        s.levels[0].resize(static_cast<size_t>(c.vertices));
        terrain.heightQueries = 0;
        // At height 5 the whole box is below the ground at 10, so each tested vertex makes a
        // contact and both counts agree.
        ResponsePhysics* r = body(o, s, Vec3(0, 5, 0), Vec3());
        r->collideWithTerrain(c_tick);
        EXPECT_EQ(terrain.heightQueries, c.tested) << c.name;
        EXPECT_EQ(r->getContactCount(), c.tested) << c.name;
    }
}

TEST_F(TerrainCollisionTest, HalfAMetreUnderWaterGivesDepthAndOneWaterNotification) {
    shape.levels[0] = flatBox(3);
    // With the ground far below, only water is met. All four vertices are under the surface, yet
    // the object is told once.
    terrain.height = -50.0f;
    terrain.waterLevel = 20.0f;
    ResponsePhysics* r = bodyAt(Vec3(0, 19.5f, 0), Vec3(0, -1, 0));
    r->collideWithTerrain(c_tick);
    EXPECT_FLOAT_EQ(waterDepth(), 0.5f);
    ASSERT_EQ(box.told.size(), 1u);
    EXPECT_EQ(box.told[0].contact.otherMaterial, 1);
    EXPECT_EQ(box.told[0].contact.material, 3);
    EXPECT_EQ(box.told[0].contact.speed, Vec3(0, -1, 0));
    EXPECT_FLOAT_EQ(box.told[0].contact.relativePosition.y, 0.5f);
    // Out of the water again.
    box.place(Vec3(0, 21, 0));
    // A pass above the water writes the depth back to 0 instead of leaving the old value.
    r->collideWithTerrain(c_tick);
    EXPECT_FLOAT_EQ(waterDepth(), 0.0f);
    EXPECT_EQ(box.told.size(), 1u);
}

TEST_F(TerrainCollisionTest, GroupBitZeroAndMissingShapesKeepThePreviousResult) {
    shape.levels[0] = flatBox();
    terrain.waterLevel = 11.0f;
    ResponsePhysics* r = bodyAt(Vec3(0, 9.9f, 0));
    r->collideWithTerrain(c_tick);
    ASSERT_FLOAT_EQ(waterDepth(), 1.1f);
    // At height 50 a full pass would find neither ground nor water, so a pass that was not skipped
    // would change the results checked at the end.
    box.place(Vec3(0, 50, 0));
    r->addToCollisionGroup(1);
    r->collideWithTerrain(c_tick);
    // The bit is taken off again, so that the next pass is skipped for its empty vertex list and
    // not for the group.
    r->removeFromCollisionGroup(1);
    shape.levels[0].clear();
    r->collideWithTerrain(c_tick);
    shape.hasMesh = false;
    // The component caches its mesh, so the loss of the mesh is seen only after the cache is
    // marked dirty.
    r->setGeometryDirty();
    r->collideWithTerrain(c_tick);
    Vec3 point;
    EXPECT_TRUE(r->getTerrainContact(point));
    EXPECT_FLOAT_EQ(waterDepth(), 1.1f);
    EXPECT_EQ(r->getContactCount(), 4);
    EXPECT_EQ(box.told.size(), 1u);
}

TEST_F(TerrainCollisionTest, ABodyWithoutNodeIsASetUpError) {
    shape.levels[0] = flatBox();
    box.setShape(&shape);
    // Taking the component from full without going through body leaves the object without a
    // physics node. The pass then logs an error and adds no contact.
    ResponsePhysics* r = full(box);
    vdtest::LogCapture log;
    r->collideWithTerrain(c_tick);
    EXPECT_EQ(log.texts(c_DTError), (std::vector<std::string>{"Not physicsNode in collisionTest vs. terrain."}));
    EXPECT_EQ(r->getContactCount(), 0);
}

}  // namespace
}  // namespace terraincollisiontest
}  // namespace physicstest
