/*
 * Checks the terrain holder, the null terrain it falls back to and the patch terrain loaded from
 * raw map files, against heights, normals, materials and reference counts worked out by hand. The
 * patch tests write a small map into the fixture's temporary folder, describe it with a template
 * and let the template create the terrain, which also leaves it installed in the global terrain
 * pointer. Releasing the installed terrain puts a null terrain back, recognised here by its world
 * size of -1. That pointer is shared, so the fixture resets the holder after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

#include "Engine/Geom/Terrain/NullTerrain.h"
#include "Engine/Geom/Terrain/PatchTerrain.h"
#include "TerrainFixture.h"
#include "support/LogCapture.h"

namespace terraintest {
namespace {
namespace terraintest {
namespace {

// Each component is compared by itself, so a failure tells which axis is off. The tolerance is
// absolute and suits small coordinates: near 1000 neighbouring floats already lie about 6e-5
// apart.
void expectVec(const Vec3& actual, const Vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5);
    EXPECT_NEAR(actual.y, expected.y, 1e-5);
    EXPECT_NEAR(actual.z, expected.z, 1e-5);
}

// Takes its argument by value because normalize changes the vector in place.
Vec3 unit(Vec3 v) {
    v.normalize();
    return v;
}

using HolderTest = TerrainFixture;

// The count comes from the fixture's counting class, registered under the null terrain's class id.
// It must read 1 after the second call too, whether the holder keeps its null terrain or swaps it
// for a new one, so the test does not require both pointers to be equal.
TEST_F(HolderTest, SetTerrainNullTwiceLeavesOneNullTerrain) {
    ITerrain* first = setTerrain(nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(terrain, first);
    EXPECT_EQ(liveNullTerrains, 1);
    ITerrain* second = setTerrain(nullptr);
    EXPECT_EQ(terrain, second);
    EXPECT_EQ(liveNullTerrains, 1);
}

TEST_F(HolderTest, WithoutTheClassTheHolderStillGetsFlatGround) {
    IClassManager* saved = classManager;
    classManager = nullptr;
    ITerrain* ground = setTerrain(nullptr);
    // Put back before the first assertion: a failing ASSERT returns at once and would leave later
    // tests without a class manager.
    classManager = saved;
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->getHeight(1, 1), 10.0f);
    setTerrain(nullptr);  // and the holder's own terrain is released again
}

TEST_F(HolderTest, NullTerrainAnswers) {
    ITerrain* ground = setTerrain(nullptr);
    EXPECT_EQ(ground->getHeight(123, -45), 10.0f);
    EXPECT_EQ(ground->getHeightAbove({0, 15, 0}), 5.0f);
    EXPECT_EQ(ground->getWaterHeight(1, 2), 70.0f);
    // A world size of -1 is how the other tests here tell the null terrain from a loaded one.
    EXPECT_EQ(ground->getWorldSizeX(), -1.0f);
    EXPECT_EQ(ground->getWorldSizeZ(), -1.0f);
    EXPECT_EQ(ground->getMaterial(1, 1), 0);
    EXPECT_EQ(ground->getSlope(1, 1), 0.0f);
    EXPECT_EQ(ground->getTextureLodFactor(), 0.0f);
    EXPECT_EQ(ground->getWater(), nullptr);
    Vec3 n;
    EXPECT_EQ(ground->getHeightAndNormal(3, 4, n), 10.0f);
    expectVec(n, {0, 1, 0});
    ground->setWaterLevel(12.0f);
    EXPECT_EQ(ground->getWaterHeight(-9, 9), 12.0f);

    // The start point decides, not the end of the movement.
    auto* collider = queryAs<IVectorCollider>(ground, IID_IVectorCollider);
    ASSERT_NE(collider, nullptr);
    struct Case {
        Vec3 start, movement;
        bool hit;
        float depth;
    };
    // With the ground at 10, depth is start height minus 10: 9 gives -1 and 10.5 gives 0.5. The
    // second row stands exactly on the ground but moves down by too little to count as a hit. The
    // last row would end at 5.5, well under the ground, and still misses because it starts above
    // it.
    const Case cases[] = {
        {{0, 10, 0}, {0, -1, 0}, true, 0.0f},
        {{0, 10, 0}, {0, -0.000001f, 0}, false, 0.0f},
        {{3, 9, 4}, {0, -2, 0}, true, -1.0f},
        {{0, 10.5f, 0}, {0, -5, 0}, false, 0.5f},
    };
    for (const Case& c : cases) {
        // Every output starts at 7, a value no row produces, so one the collider leaves alone can
        // be recognised afterwards.
        Vec3 normal(7, 7, 7);
        Vec3 contact(7, 7, 7);
        float approach = 7;
        float depth = 7;
        float travel = 7;
        EXPECT_EQ(collider->collide(false, Mat4(), c.start, c.movement, normal, contact, approach, depth, travel,
                                    nullptr),
                  c.hit);
        EXPECT_EQ(depth, c.depth);
        EXPECT_EQ(travel, c.depth);
        // Branches on the start height and not on c.hit, because the second row is a miss that
        // still gets its contact point and approach written.
        if (c.start.y <= 10.0f) {
            expectVec(contact, {c.start.x, 10, c.start.z});
            EXPECT_EQ(approach, c.movement.y);
        } else {
            expectVec(contact, {7, 7, 7});  // nothing further is written above the ground
        }
    }
}

class PatchTerrainTest : public TerrainFixture {
protected:
    // A 4 x 4 map over a world of 16 (cell size 4) where one height unit is one world unit.
    RefPtr<PatchTerrain> load(const std::vector<uint16_t>& samples) {
        // The samples go to disk first because creating the terrain reads the file. ASSERT macros
        // cannot be used in a function that returns a value, so this only EXPECTs and each caller
        // asserts the pointer again before using it.
        writeMap("map", samples);
        m_template = makeTemplate("map", 16.0f, 256.0f);
        RefPtr<PatchTerrain> ground = createTerrain(*m_template);
        EXPECT_TRUE(ground);
        return ground;
    }
    // Kept as a member so that a test can change settings after loading, or drop its reference
    // while the terrain lives on. Each load replaces it.
    RefPtr<PatchTerrainTemplate> m_template;
};

TEST_F(PatchTerrainTest, FlatGroundEverywhereAndBeyondTheEdges) {
    RefPtr<PatchTerrain> ground = load(std::vector<uint16_t>(16, 100));
    ASSERT_TRUE(ground);
    EXPECT_EQ(terrain, static_cast<ITerrain*>(ground.get()));
    // Besides two points on the map this takes points beyond its edges and one at 1e20, far
    // outside the range of any integer cell index. The edge has to be extended without such a
    // conversion overflowing.
    for (const auto& [x, z] : std::vector<std::pair<float, float>>{{1, 1}, {7.3f, 12.9f}, {-2, 5}, {40, -33}, {1e20f, -1e20f}}) {
        EXPECT_FLOAT_EQ(ground->getHeight(x, z), 100.0f);
        Vec3 n;
        expectVec(ground->getNormal(x, z, n), {0, 1, 0});
        EXPECT_FLOAT_EQ(ground->getSlope(x, z), 0.0f);
    }
    EXPECT_EQ(ground->getWorldSizeX(), 16.0f);
    EXPECT_EQ(ground->getCellSize(), 4.0f);
    EXPECT_EQ(ground->getRadius(), 8.0f);
    EXPECT_EQ(ground->getTextureLodFactor(), 1900.0f);
    EXPECT_EQ(ground->getShadowValue({1, 2, 3}), 255.0f);
    EXPECT_EQ(ground->getWaterHeight(3, 3), 70.0f);
    ground->setWaterLevel(10.0f);
    EXPECT_EQ(ground->getWaterHeight(-100, 200), 10.0f);
    expectVec(ground->getBoundingBox().min, {0, 0, 0});
    // The top of the box is the largest 16-bit sample, not the highest one in this map, which is
    // 100.
    expectVec(ground->getBoundingBox().max, {16, 65535, 16});
}

// The drawing side of the contract has fixed answers: kind 1, drawn only when no pass is named, and light
// samples without a sampler of its own. Nothing it is handed moves it.
TEST_F(PatchTerrainTest, TheGroundAnswersTheGeometryContractWithItsFixedValues) {
    RefPtr<PatchTerrain> ground = load(std::vector<uint16_t>(16, 100));
    ASSERT_TRUE(ground);
    // Lives on the stack, so its reference counting only returns fixed numbers and never deletes
    // anything.
    struct Pass final : IRenderPass {
        uint32_t addRef() override { return 2; }
        uint32_t release() override { return 1; }
        IBase* queryInterface(uint32_t) override { return nullptr; }
        uint32_t getPassKind() override { return c_meshRenderPassKind; }
    } pass;
    IBase* object = interfaceOf<ITerrain>(ground.get());
    auto* renderable = queryAs<IRenderable>(object, IID_IRenderable);
    ASSERT_NE(renderable, nullptr);
    EXPECT_EQ(renderable->getRenderKind(), 1u);
    EXPECT_TRUE(renderable->acceptsRenderPass(nullptr));
    EXPECT_FALSE(renderable->acceptsRenderPass(&pass));
    auto* light = queryAs<ILightSampleable2>(object, IID_ILightSampleable2);
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(light->hasLightSamples());
    EXPECT_EQ(light->createLightSampling(), nullptr);
    EXPECT_TRUE(light->releaseLightSampling(nullptr));
    auto* geometry = queryAs<IGeometry>(object, IID_IGeometry);
    ASSERT_NE(geometry, nullptr);
    Mat4 moved = Mat4::identity();
    // A shift by 500 on all axes would show in both the box and the height below if the terrain
    // took the transform over.
    moved.setRow(3, {500, 500, 500});
    geometry->setTransform(&moved);
    geometry->setShadowValue(3.0f, -1.0f);
    expectVec(geometry->getBoundingBox().min, {0, 0, 0});
    EXPECT_FLOAT_EQ(ground->getHeight(1, 1), 100.0f);
    EXPECT_FLOAT_EQ(geometry->getRadius(), 8.0f);
}

TEST_F(PatchTerrainTest, ZeroSamplesGiveTheSeaFloorReadAtEachQuery) {
    std::vector<uint16_t> samples(16, 0);
    // Index 15 is sample (3, 3), at world position (12, 12) with cells of 4. It is the only sample
    // that is not zero, and the cell around (2, 2) does not touch it.
    samples[15] = 40;
    RefPtr<PatchTerrain> ground = load(samples);
    ASSERT_TRUE(ground);
    EXPECT_EQ(ground->getHeight(2, 2), 5.0f);
    Vec3 n;
    EXPECT_EQ(ground->getHeightAndNormal(2, 2, n), 5.0f);
    expectVec(n, {0, 1, 0});
    m_template->setSeaFloorLevel(-3.0f);
    EXPECT_EQ(ground->getHeight(2, 2), -3.0f);
    // The height scale is taken at load: a later yScale changes nothing.
    m_template->setYScale(1.0f);
    EXPECT_FLOAT_EQ(ground->getHeight(12, 12), 40.0f);
    // On a sample point the sample itself.
    EXPECT_FLOAT_EQ(ground->getHeight(12, 12), 40.0f);
}

// One sample raised above a floor of 10; points on both sides of the diagonal of an even and an odd cell.
TEST_F(PatchTerrainTest, HeightsNormalsAndSlopesFollowTheTriangleUnderThePoint) {
    struct Case {
        const char* name;
        int raised;  // sample index z * 4 + x raised to 50
        float x, z;
        float height;
        Vec3 normal;  // before normalising
    };
    // Even cells split along the diagonal u = v, odd ones along u + v = 1, where u and v are the
    // position within the cell. First row: (3, 1) gives u = 0.75, v = 0.25 on corners 10, 50 and
    // 10, so 10 + 0.75 * 40 - 0.25 * 40 = 30. The ground rises by 10 per unit in x and falls by 10
    // in z, hence the normal (-10, 1, 10), written here times 16. A point on a diagonal belongs to
    // the v >= u side in an even cell and to the upper side in an odd one.
    const Case cases[] = {
        {"even, v < u", 1, 3, 1, 30, {-160, 16, 160}},
        {"even, v > u", 1, 1, 3, 10, {0, 1, 0}},
        {"even, on the diagonal", 1, 2, 2, 10, {0, 1, 0}},
        {"even, v >= u raised", 4, 1, 3, 30, {160, 16, -160}},
        {"odd, upper", 6, 7, 3, 30, {-160, 16, -160}},
        {"odd, lower", 6, 5, 1, 10, {0, 1, 0}},
        {"odd, on the diagonal", 6, 6, 2, 10, {-160, 16, -160}},
        {"odd, lower raised", 1, 5, 1, 30, {160, 16, 160}},
        {"negative coordinates extrapolate cell 0", 1, -2, -3, 20, {-160, 16, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> samples(16, 10);
        samples[c.raised] = 50;
        RefPtr<PatchTerrain> ground = load(samples);
        ASSERT_TRUE(ground);
        const Vec3 expected = unit(c.normal);
        EXPECT_NEAR(ground->getHeight(c.x, c.z), c.height, 1e-4);
        Vec3 n;
        expectVec(ground->getNormal(c.x, c.z, n), expected);
        // The slope is the angle in radians between the normal and straight up: 0 on flat ground,
        // about 1.5 for the steep triangles of the table.
        EXPECT_NEAR(ground->getSlope(c.x, c.z), std::acos(expected.y), 1e-5);
    }
}

TEST_F(PatchTerrainTest, MaterialsAreNibblesInsideTheWorldAndZeroOutside) {
    // A 4 x 4 material map over the world of 16: material cells of 4, the byte values 0 ... 15 row by row, and a
    // byte whose high bits are dropped.
    std::vector<uint8_t> materials;
    for (int i = 0; i < 16; ++i) materials.push_back(static_cast<uint8_t>(i));
    materials[5] = 0x27;
    writeFile("materialmap.raw", materials);
    writeMap("map", std::vector<uint16_t>(16, 100));
    m_template = makeTemplate("map", 16.0f, 256.0f);
    m_template->setMaterialSize(4);
    RefPtr<PatchTerrain> ground = createTerrain(*m_template);
    ASSERT_TRUE(ground);
    struct Case {
        float x, z;
        int material;
    };
    // The entry is the row times 4 plus the column: (13, 9) is row 2, column 3, so 11. (5, 5)
    // reads entry 5, where 0x27 keeps only its low four bits, 7. (1, 16) would be entry 16, one
    // past the end, and answers 14 rather than 15. NaN counts as outside.
    const Case cases[] = {
        {1, 1, 0}, {5, 1, 1}, {13, 9, 11}, {5, 5, 7}, {15.9f, 15.9f, 15},
        {16, 1, 4},    // the edge is inside: the next row's first entry
        {1, 16, 14},   // beyond the last row: the map's last byte
        {-0.1f, 1, 0}, {16.1f, 1, 0}, {1, -0.1f, 0}, {1, 16.1f, 0}, {std::nanf(""), 1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ground->getMaterial(c.x, c.z), c.material) << c.x << ", " << c.z;
}

TEST_F(PatchTerrainTest, MaterialMapFilesThatDoNotFit) {
    writeMap("map", std::vector<uint16_t>(16, 100));
    struct Case {
        const char* name;
        int materialSize;
        uint32_t fileBytes;  // 0: no file
        bool loads;
    };
    // Size 3 is refused although its 9 bytes fit exactly, and size 8 because it needs 64 bytes and
    // finds 16. A missing file is no error; the ground then has material 0 everywhere.
    const Case cases[] = {
        {"no file", 4, 0, true},
        {"odd size", 3, 9, false},
        {"file of another size", 8, 16, false},
        {"size 0 means no map", 0, 16, true},
        {"negative size means no map", -4, 16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder lasts for the whole test, so the file of the case before has to go first.
        std::filesystem::remove(dir.path() / "materialmap.raw");
        if (c.fileBytes) writeFile("materialmap.raw", std::vector<uint8_t>(c.fileBytes, 3));
        m_template = makeTemplate("map", 16.0f, 256.0f);
        m_template->setMaterialSize(c.materialSize);
        RefPtr<PatchTerrain> ground = createTerrain(*m_template);
        EXPECT_EQ(static_cast<bool>(ground), c.loads);
        if (ground) {
            // The files are filled with 3, so a 0 also shows that sizes 0 and -4 left the file
            // unread.
            EXPECT_EQ(ground->getMaterial(2, 2), 0);
        } else {
            EXPECT_EQ(terrain->getWorldSizeX(), -1.0f) << "the null terrain stays";
        }
    }
}

TEST_F(PatchTerrainTest, WorldSizesThatGiveNoCellAreRefused) {
    writeMap("map", std::vector<uint16_t>(16, 100));
    // Over 4 samples 3.9 gives a cell below 1, which rounds down to 0, and 1e10 gives 2.5e9, more
    // than a signed 32-bit integer holds.
    for (float worldSize : {3.9f, 0.0f, -16.0f, std::nanf(""), 1e10f}) {
        SCOPED_TRACE(worldSize);
        m_template = makeTemplate("map", worldSize, 256.0f);
        // Made anew for each size, so the counts cover one attempt only.
        vdtest::LogCapture log;
        EXPECT_FALSE(createTerrain(*m_template));
        EXPECT_EQ(log.count(c_DTWarning), 1u);
        EXPECT_EQ(log.count(c_DTError), 0u);
        EXPECT_EQ(terrain->getWorldSizeX(), -1.0f);
    }
    // A whole-number quotient: 30 over 4 samples is a cell of 7.
    m_template = makeTemplate("map", 30.0f, 256.0f);
    RefPtr<PatchTerrain> ground = createTerrain(*m_template);
    ASSERT_TRUE(ground);
    EXPECT_EQ(ground->getCellSize(), 7.0f);
    // The full 30 is kept, although four cells of 7 cover only 28.
    EXPECT_EQ(ground->getWorldSizeX(), 30.0f);
}

TEST_F(PatchTerrainTest, MissingHeightMapIsReported) {
    m_template = makeTemplate("nothere", 16.0f, 256.0f);
    vdtest::LogCapture log;
    EXPECT_FALSE(createTerrain(*m_template));
    EXPECT_TRUE(log.contains("HeightMap::load, nothere.raw does not exist"));
}

TEST_F(PatchTerrainTest, CollideDownThroughTheGroundHitsAndUpThroughMisses) {
    RefPtr<PatchTerrain> ground = load(std::vector<uint16_t>(16, 100));
    ASSERT_TRUE(ground);
    auto* collider = queryAs<IVectorCollider>(static_cast<ITerrain*>(ground.get()), IID_IVectorCollider);
    ASSERT_NE(collider, nullptr);
    Vec3 normal, contact;
    float approach = 0, depth = 0, travel = 0;
    // The line drops from 110 to 90 and crosses 100 half way, so the contact is the start plus
    // half of (3, -20, 2). Depth is the end height against the ground, 90 - 100 = -10. Here the
    // end of the movement decides, unlike on the null terrain.
    ASSERT_TRUE(collider->collide(false, Mat4(), {6, 110, 6}, {3, -20, 2}, normal, contact, approach, depth, travel,
                                  nullptr));
    expectVec(contact, {7.5f, 100, 7});
    expectVec(normal, {0, 1, 0});
    EXPECT_FLOAT_EQ(depth, -10.0f);
    EXPECT_FLOAT_EQ(travel, -10.0f);
    EXPECT_FLOAT_EQ(approach, -20.0f);
    EXPECT_FALSE(collider->collide(false, Mat4(), {6, 90, 6}, {3, 20, 2}, normal, contact, approach, depth, travel,
                                   nullptr));
    // Stopping short of the ground: the line meets it, but the end stays above.
    EXPECT_FALSE(collider->collide(false, Mat4(), {6, 110, 6}, {3, -9, 2}, normal, contact, approach, depth, travel,
                                   nullptr));
    EXPECT_GT(depth, 0.0f);
}

// The carrier object owns the terrain; the holder only points at it.
TEST_F(PatchTerrainTest, OnlyTheOwnerReleasesAPatchTerrain) {
    writeMap("map", std::vector<uint16_t>(16, 100));
    m_template = makeTemplate("map", 16.0f, 256.0f);
    RefPtr<PatchTerrain> first = createTerrain(*m_template);
    ASSERT_TRUE(first);
    // One reference in all: being installed in the holder adds none.
    EXPECT_EQ(first->refCount(), 1u);
    EXPECT_EQ(m_template->refCount(), 2u) << "the terrain keeps its template";

    RefPtr<PatchTerrain> second = createTerrain(*m_template);
    ASSERT_TRUE(second);
    EXPECT_EQ(terrain, static_cast<ITerrain*>(second.get()));
    EXPECT_EQ(first->refCount(), 1u) << "replaced, not released";

    first.reset();
    EXPECT_EQ(terrain, static_cast<ITerrain*>(second.get())) << "a terrain that is not installed leaves the holder";
    // Read just before the release, so the check below depends on the difference alone.
    const int nullTerrains = liveNullTerrains;
    second.reset();
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->getWorldSizeX(), -1.0f) << "the installed terrain leaves a null terrain behind";
    EXPECT_EQ(liveNullTerrains, nullTerrains + 1);
    EXPECT_EQ(m_template->refCount(), 1u);
}

TEST_F(PatchTerrainTest, TerrainOutlivesItsDeletedTemplate) {
    // All samples are zero on purpose: such ground answers with the sea floor level, which is read
    // from the template at each query. The height below therefore reaches the template after the
    // test has let go of it, and works only because the terrain holds a reference of its own.
    std::vector<uint16_t> samples(16, 0);
    RefPtr<PatchTerrain> ground = load(samples);
    ASSERT_TRUE(ground);
    m_template.reset();
    EXPECT_EQ(ground->getHeight(1, 1), 5.0f);
    EXPECT_NE(ground->getTemplate(), nullptr);
}

}  // namespace
}  // namespace terraintest
}  // namespace
}  // namespace terraintest
