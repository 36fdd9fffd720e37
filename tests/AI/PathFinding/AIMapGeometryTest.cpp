#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "AI/AIMain.h"
#include "AI/AISettings.h"
#include "AI/PathFinding/AIMapGeometry.h"

namespace aimapgeometrytest {
namespace {

using kesk::vd::ai::AIMain;
using kesk::vd::ai::AIMapGeometry;
using kesk::vd::ai::AISettings;

// Puts the process's geometry back as the test found it.
class AIMapGeometryTest : public ::testing::Test {
protected:
    void TearDown() override {
        AIMapGeometry::setDimensionsLog2(m_x, m_y, m_z);
        AIMapGeometry::setCellSize(m_cellX, m_cellY, m_cellZ);
    }

private:
    int32_t m_x = AIMapGeometry::sizeXLog2, m_y = AIMapGeometry::sizeYLog2, m_z = AIMapGeometry::sizeZLog2;
    float m_cellX = AIMapGeometry::cellSizeX, m_cellY = AIMapGeometry::cellSizeY, m_cellZ = AIMapGeometry::cellSizeZ;
};

bool inside(int32_t x, int32_t z) {
    return (x & ~AIMapGeometry::maskX) == 0 && (z & ~AIMapGeometry::maskZ) == 0;
}

// The extent is the world size rounded to a power of two: down, but up from within 2^0.1 below one.
TEST_F(AIMapGeometryTest, TheWorldMapSizeBecomesAPowerOfTwo) {
    struct Case {
        float worldSize;
        int32_t log2;
        int32_t size;
        int32_t mask;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {2048.0f, 11, 2048, 2047}, {1947.0f, 11, 2048, 2047}, {1900.0f, 10, 1024, 1023},
        {4096.0f, 12, 4096, 4095}, {1.0f, 0, 1, 0},
        // No size set (0), a negative one or none at all: a map of one cell.
        {0.0f, 0, 1, 0}, {-5.0f, 0, 1, 0}, {nan, 0, 1, 0},
        // The largest world a 32-bit count holds still gives a mask.
        {2147483647.0f, 31, INT32_MIN, INT32_MAX}, {3.4e38f, 31, INT32_MIN, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.worldSize));
        AIMapGeometry::setWorldMapSize(c.worldSize, 64.0f);
        EXPECT_EQ(AIMapGeometry::sizeXLog2, c.log2);
        EXPECT_EQ(AIMapGeometry::sizeX, c.size);
        EXPECT_EQ(AIMapGeometry::maskX, c.mask);
        EXPECT_EQ(AIMapGeometry::sizeZLog2, 6);
        EXPECT_EQ(AIMapGeometry::maskZ, 63);
        EXPECT_EQ(AIMapGeometry::sizeYLog2, 32);
        EXPECT_EQ(AIMapGeometry::cellSizeX, 1.0f);
        EXPECT_EQ(AIMapGeometry::invCellSizeZ, 1.0f);
        EXPECT_FALSE(inside(-1, 0));
    }
}

TEST_F(AIMapGeometryTest, TheInsideTestEndsAtTheRoundedExtent) {
    AIMapGeometry::setWorldMapSize(1900.0f, 1947.0f);
    EXPECT_TRUE(inside(1023, 2047));
    EXPECT_FALSE(inside(1024, 0)) << "1900 rounds down to 1024";
    EXPECT_FALSE(inside(0, 2048));
    EXPECT_FALSE(inside(0, -1));
    AIMapGeometry::setWorldMapSize(0.0f, 0.0f);
    EXPECT_TRUE(inside(0, 0));
    EXPECT_FALSE(inside(1, 0));
}

TEST_F(AIMapGeometryTest, CellSizesKeepTheirReciprocals) {
    struct Case {
        float x, y, z;
        float invX, invY, invZ;
    };
    const Case cases[] = {{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, {2.0f, 1.0f, 4.0f, 0.5f, 1.0f, 0.25f}};
    for (const Case& c : cases) {
        AIMapGeometry::setCellSize(c.x, c.y, c.z);
        EXPECT_EQ(AIMapGeometry::cellSizeX, c.x);
        EXPECT_EQ(AIMapGeometry::cellSizeZ, c.z);
        EXPECT_EQ(AIMapGeometry::invCellSizeX, c.invX);
        EXPECT_EQ(AIMapGeometry::invCellSizeY, c.invY);
        EXPECT_EQ(AIMapGeometry::invCellSizeZ, c.invZ);
    }
}

// The AI main object sets the geometry from the settings when it is made and again at its shutdown, each time
// from the size the settings hold then.
TEST_F(AIMapGeometryTest, TheAIMainObjectSetsItFromTheSettings) {
    AISettings settings;
    settings.setWorldMapSize(2048, 1900);
    AIMapGeometry::setCellSize(2.0f, 2.0f, 2.0f);
    AIMain main;
    EXPECT_EQ(AIMapGeometry::sizeX, 2048);
    EXPECT_EQ(AIMapGeometry::sizeZ, 1024);
    EXPECT_EQ(AIMapGeometry::invCellSizeX, 1.0f);
    settings.setWorldMapSize(4096, 512);
    EXPECT_EQ(AIMapGeometry::sizeX, 2048) << "a later setting waits for the shutdown";
    main.shutdown();
    EXPECT_EQ(AIMapGeometry::sizeX, 4096);
    EXPECT_EQ(AIMapGeometry::sizeZ, 512);
}

TEST_F(AIMapGeometryTest, WithoutSettingsTheMapIsOneCell) {
    AIMapGeometry::setWorldMapSize(2048.0f, 2048.0f);
    AIMain main;
    EXPECT_EQ(AIMapGeometry::sizeX, 1);
    EXPECT_EQ(AIMapGeometry::maskZ, 0);
}

}  // namespace
}  // namespace aimapgeometrytest
