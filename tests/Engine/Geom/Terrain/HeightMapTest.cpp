#include "Engine/Geom/Terrain/HeightMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "TerrainFixture.h"
#include "support/LogCapture.h"

namespace terraintest {
namespace heightmaptest {
namespace {

using HeightMapTest = TerrainFixture;

// The byte count alone decides: 4^k bytes is an 8-bit map of side 2^k, twice that a 16-bit one, up to side 2048.
TEST_F(HeightMapTest, FileSizeDecidesSideAndWidth) {
    struct Case {
        uint32_t bytes;
        int side;  // 0: refused
    };
    const Case cases[] = {
        {1, 1}, {2, 1}, {3, 0}, {4, 2}, {8, 2}, {12, 0}, {16, 4}, {32, 4}, {64, 8}, {100, 0},
        {2048u * 2048u, 2048}, {2u * 2048u * 2048u, 2048}, {4096u * 4096u, 0}, {0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        writeFile("map.raw", std::vector<uint8_t>(c.bytes, 0x11));
        vdtest::LogCapture log;
        EXPECT_EQ(m_heightMap->load("map"), c.side != 0);
        EXPECT_EQ(m_heightMap->getSizeX(), c.side);
        EXPECT_EQ(m_heightMap->getSizeZ(), c.side);
        EXPECT_EQ(m_heightMap->getSamples() != nullptr, c.side != 0);
        EXPECT_EQ(log.contains("HeightMap::load, is not a valid heightmap"), c.side == 0);
        if (c.side) {
            // An 8-bit map holds the high bytes; a 16-bit one whole little-endian samples.
            EXPECT_EQ(m_heightMap->getSample(0, 0), c.bytes == uint32_t(c.side * c.side) ? 0x1100 : 0x1111);
        }
    }
}

TEST_F(HeightMapTest, MissingFileIsReportedAndLeavesTheMapEmpty) {
    writeFile("map.raw", std::vector<uint8_t>(8, 1));
    ASSERT_TRUE(m_heightMap->load("map"));
    vdtest::LogCapture log;
    EXPECT_FALSE(m_heightMap->load("nothere"));
    EXPECT_TRUE(log.contains("HeightMap::load, nothere.raw does not exist"));
    EXPECT_EQ(m_heightMap->getSizeX(), 0);
    EXPECT_EQ(m_heightMap->getSamples(), nullptr);
    // A terrain of an earlier level may still ask an emptied map.
    EXPECT_EQ(m_heightMap->getSample(3, -7), 0);
    Vec3 hit;
    EXPECT_FALSE(m_heightMap->intersectSegment({0, 10, 0}, {1, -10, 1}, {1, -20, 1}, hit));
}

TEST_F(HeightMapTest, SixteenBitSamplesAreLittleEndianAndLookupsWrap) {
    // Side 2: samples 0x1234, 0x0001, 0xFFFF, 0x8000.
    writeFile("map.raw", {0x34, 0x12, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80});
    ASSERT_TRUE(m_heightMap->load("map"));
    EXPECT_EQ(m_heightMap->getSample(0, 0), 0x1234);
    EXPECT_EQ(m_heightMap->getSample(1, 0), 0x0001);
    EXPECT_EQ(m_heightMap->getSample(0, 1), 0xFFFF);
    EXPECT_EQ(m_heightMap->getSample(1, 1), 0x8000);
    EXPECT_EQ(m_heightMap->getSample(2, 0), m_heightMap->getSample(0, 0));
    EXPECT_EQ(m_heightMap->getSample(-1, 0), m_heightMap->getSample(1, 0));
    EXPECT_EQ(m_heightMap->getSample(-2, 5), m_heightMap->getSample(0, 1));
}

// The detail file gives the low bytes of an 8-bit map only when it exists with the same side.
TEST_F(HeightMapTest, DetailFileGivesLowBytesOfAnEightBitMap) {
    struct Case {
        const char* name;
        std::vector<uint8_t> detail;  // empty: no file
        int expected;
    };
    const Case cases[] = {
        {"matching detail", {0x05, 0x06, 0x07, 0x08}, 0x0305},
        {"no detail", {}, 0x0300},
        {"detail of another side", std::vector<uint8_t>(16, 0x09), 0x0300},
        {"detail of no valid size", {0x01, 0x02, 0x03}, 0x0300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.path() / "map_d.raw");
        writeFile("map.raw", {0x03, 0x04, 0x05, 0x06});
        if (!c.detail.empty()) writeFile("map_d.raw", c.detail);
        ASSERT_TRUE(m_heightMap->load("map"));
        EXPECT_EQ(m_heightMap->getSizeX(), 2);
        EXPECT_EQ(m_heightMap->getSample(0, 0), c.expected);
    }
}

TEST_F(HeightMapTest, SaveWritesWhatLoadReads) {
    writeFile("map.raw", {0x34, 0x12, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80});
    ASSERT_TRUE(m_heightMap->load("map"));
    ASSERT_TRUE(m_heightMap->save("copy", false, false));
    EXPECT_EQ(dir.read("copy.raw"), dir.read("map.raw"));
    ASSERT_TRUE(m_heightMap->save("split", true, true));
    EXPECT_EQ(dir.read("split.raw"), std::string("\x12\x00\xFF\x80", 4));
    EXPECT_EQ(dir.read("split_d.raw"), std::string("\x34\x01\xFF\x00", 4));
    ASSERT_TRUE(m_heightMap->load("split"));
    EXPECT_EQ(m_heightMap->getSample(0, 0), 0x1234);
}

// Each cell is two triangles on a diagonal that alternates with the parity of x + z; a vertical line tests the
// cell under its start only.
TEST_F(HeightMapTest, VerticalLinesMeetTheTriangleOnTheirSideOfTheDiagonal) {
    struct Case {
        const char* name;
        int raisedX, raisedZ;  // the one corner raised to 1000
        float x, z;
        float height;
    };
    const Case cases[] = {
        {"even cell, raised corner's triangle", 1, 0, 0.75f, 0.25f, 500.0f},
        {"even cell, other triangle", 1, 0, 0.25f, 0.75f, 0.0f},
        {"even cell, raised far corner on the diagonal", 1, 1, 0.5f, 0.5f, 500.0f},
        {"odd cell, raised corner's triangle", 2, 1, 1.75f, 0.75f, 500.0f},
        {"odd cell, other triangle", 2, 1, 1.25f, 0.25f, 0.0f},
        {"odd cell, raised near corner", 1, 0, 1.25f, 0.25f, 500.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> samples(16, 0);
        samples[c.raisedZ * 4 + c.raisedX] = 1000;
        writeMap("map", samples);
        ASSERT_TRUE(m_heightMap->load("map"));
        Vec3 hit;
        const Vec3 start(c.x, 2000.0f, c.z);
        ASSERT_TRUE(m_heightMap->intersectSegment(start, Vec3(c.x, -10.0f, c.z), Vec3(0, -2010.0f, 0), hit));
        EXPECT_FLOAT_EQ(hit.x, c.x);
        EXPECT_FLOAT_EQ(hit.z, c.z);
        EXPECT_NEAR(hit.y, c.height, 1e-2);
    }
}

// A ridge of 1000 along one column or row, met by a level line at 500 from either side along each axis and
// along the diagonal.
TEST_F(HeightMapTest, SegmentWalkFindsTheFirstSlopeOnItsWay) {
    struct Case {
        const char* name;
        bool ridgeAlongZ;  // the ridge is column x = 5; otherwise row z = 5
        Vec3 start, end;
        Vec3 hit;
    };
    const Case cases[] = {
        {"along +x", true, {0.5f, 500, 0.5f}, {7.5f, 500, 0.5f}, {4.5f, 500, 0.5f}},
        {"along -x", true, {7.5f, 500, 1.5f}, {0.5f, 500, 1.5f}, {5.5f, 500, 1.5f}},
        {"along +z", false, {0.5f, 500, 0.5f}, {0.5f, 500, 7.5f}, {0.5f, 500, 4.5f}},
        {"along -z", false, {2.5f, 500, 7.5f}, {2.5f, 500, 0.5f}, {2.5f, 500, 5.5f}},
        {"slanted, minor steps", true, {0.5f, 500, 0.5f}, {7.5f, 500, 4.0f}, {4.5f, 500, 2.5f}},
        {"diagonal through corners", true, {0.5f, 500, 0.5f}, {6.5f, 500, 6.5f}, {4.5f, 500, 4.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> samples(64, 0);
        for (int i = 0; i < 8; ++i) samples[c.ridgeAlongZ ? i * 8 + 5 : 5 * 8 + i] = 1000;
        writeMap("map", samples);
        ASSERT_TRUE(m_heightMap->load("map"));
        Vec3 hit;
        const Vec3 direction(c.end.x - c.start.x, 0, c.end.z - c.start.z);
        ASSERT_TRUE(m_heightMap->intersectSegment(c.start, c.end, direction, hit));
        EXPECT_NEAR(hit.x, c.hit.x, 1e-4);
        EXPECT_NEAR(hit.y, c.hit.y, 1e-2);
        EXPECT_NEAR(hit.z, c.hit.z, 1e-4);
    }
}

TEST_F(HeightMapTest, SegmentsThatCannotMeetTheGroundMiss) {
    std::vector<uint16_t> samples(64, 100);
    writeMap("map", samples);
    ASSERT_TRUE(m_heightMap->load("map"));
    Vec3 hit;
    // Upward through the surface: the line moves along the normal.
    EXPECT_FALSE(m_heightMap->intersectSegment({2.5f, 50, 2.5f}, {2.5f, 150, 2.5f}, {0, 100, 0}, hit));
    EXPECT_FALSE(m_heightMap->intersectSegment({1.5f, 50, 1.5f}, {6.5f, 150, 3.5f}, {5, 100, 2}, hit));
    // Level above the ground all the way to the map's edge.
    EXPECT_FALSE(m_heightMap->intersectSegment({0.5f, 200, 0.5f}, {7.5f, 200, 6.5f}, {7, 0, 6}, hit));
    // Positions no int can hold and values that are not numbers are refused before any cell is named.
    const float nan = std::nanf("");
    EXPECT_FALSE(m_heightMap->intersectSegment({3e9f, 200, 0}, {-3e9f, 0, 1}, {-6e9f, -200, 1}, hit));
    EXPECT_FALSE(m_heightMap->intersectSegment({nan, 200, 0}, {1, 0, 1}, {1, -200, 1}, hit));
    EXPECT_FALSE(m_heightMap->intersectSegment({1, 200, 1}, {1, 0, 1}, {0, nan, 0}, hit));
}

TEST_F(HeightMapTest, BrushesPullTheSamplesUnderThemAndWrapAlongTheRow) {
    writeMap("map", std::vector<uint16_t>(16, 1000));
    ASSERT_TRUE(m_heightMap->load("map"));
    auto* brush = static_cast<HeightMap*>(static_cast<IHeightMap*>(createObject<HeightMap>(IID_IHeightMap, 0)));
    writeMap("brush", {65535, 0, 32768, 65535});
    ASSERT_TRUE(brush->load("brush"));
    // The corner lands on column 3, so the brush's second column continues at column 0 of the same row.
    m_heightMap->blendBrush(3.9f, 1.0f, brush, 3000.0f);
    EXPECT_EQ(m_heightMap->getSample(3, 1), 3000);
    EXPECT_EQ(m_heightMap->getSample(0, 1), 1000);
    EXPECT_EQ(m_heightMap->getSample(3, 2), 2000);
    EXPECT_EQ(m_heightMap->getSample(0, 2), 3000);
    EXPECT_EQ(m_heightMap->getSample(2, 1), 1000);
    // A target no sample can hold is clamped to the sample range.
    m_heightMap->blendBrush(3.0f, 1.0f, brush, 1e9f);
    EXPECT_EQ(m_heightMap->getSample(3, 1), 65535);

    writeMap("map", {0, 0, 0, 0, 0, 900, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(m_heightMap->load("map"));
    writeMap("brush", {65535});  // a 16-bit map of side 1
    ASSERT_TRUE(brush->load("brush"));
    m_heightMap->smoothBrush(1.0f, 1.0f, brush, 1.0f);
    EXPECT_EQ(m_heightMap->getSample(1, 1), 100);
    static_cast<IHeightMap*>(brush)->release();
}

TEST(NullHeightMapTest, AnswersEmpty) {
    auto* map = static_cast<IHeightMap*>(createObject<NullHeightMap>(IID_IHeightMap, 0));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->queryInterface(IID_IHeightMapDeformable), nullptr);
    EXPECT_EQ(map->getSizeX(), -1);
    EXPECT_EQ(map->getSizeZ(), -1);
    EXPECT_EQ(map->getSample(0, 0), -1);
    EXPECT_EQ(map->getSamples(), nullptr);
    Vec3 hit;
    EXPECT_FALSE(map->intersectSegment({0, 10, 0}, {0, -10, 0}, {0, -20, 0}, hit));
    map->release();
}

}  // namespace
}  // namespace heightmaptest
}  // namespace terraintest
