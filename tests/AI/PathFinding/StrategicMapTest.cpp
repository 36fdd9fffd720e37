#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "AI/PathFinding/StrategicMap.h"
#include "Engine/Core/RandomGenerator.h"
#include "SearchMapsFixture.h"
#include "support/RestoreGlobal.h"

// The strategic map over small hand-drawn level maps of a 256 world (4 × 4 strategic cells): the regions it
// finds in a cell and their points, the links a local search joins, the region of a point, the regions within a
// radius, and its two files.
namespace strategicmaptest {
namespace {

namespace fs = std::filesystem;
using kesk::orn2::globalRandom;
using kesk::orn2::RandomGenerator;
using kesk::vd::ai::MapPos;
using kesk::vd::ai::StrategicCell;
using kesk::vd::ai::StrategicMap;
using searchmapsfixture::SearchMaps;
using searchmapsfixture::text;

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Cell (0, 0) cut by a wall at x = 40: the western part (40 wide) is region 0, the eastern (23 wide) region 1.
// The eastern part's top row is blocked, so only the western part reaches the cell to the north, and only the
// eastern one the cell to the east.
void drawWalledCell(SearchMaps& maps) {
    maps.blockRectangle(40, 0, 40, 63);
    maps.blockRectangle(41, 63, 63, 63);
}

class StrategicMapTest : public ::testing::Test {
protected:
    vdtest::RestoreGlobal<RandomGenerator> m_random{globalRandom};
};

// An all-free cell is one region whose point is the centre of the coarsest free cell nearest the cell's middle,
// and its Info values are all 0.
TEST_F(StrategicMapTest, AFreeCellIsOneRegionAtTheCentreOfItsCoarsestCell) {
    struct Case {
        uint32_t first, last;
        int32_t offset;
    } const cases[] = {{0, 6, 32}, {0, 2, 34}, {2, 2, 34}, {1, 3, 36}};
    for (const Case& c : cases) {
        SearchMaps maps(c.first, c.last, 8);
        StrategicMap& map = maps.buildStrategicMap();
        const StrategicCell& cell = *map.cellAtIndex(1, 2);
        EXPECT_EQ(StrategicMap::regionCount(cell), 1) << c.first << "-" << c.last;
        EXPECT_EQ(StrategicMap::regionPointX(cell, 0), c.offset) << c.first << "-" << c.last;
        EXPECT_EQ(StrategicMap::regionPointZ(cell, 0), c.offset) << c.first << "-" << c.last;
        EXPECT_FALSE(StrategicMap::isCrowded(cell));
        bool allZero = true, allRegion0 = true;
        for (int32_t z = 128; z < 192; ++z)
            for (int32_t x = 64; x < 128; ++x) {
                allZero = allZero && map.getInfoMap().getValue(MapPos{x, 0, z}) == 0;
                allRegion0 = allRegion0 && map.regionOf(MapPos{x, 0, z}) == 0;
            }
        EXPECT_TRUE(allZero) << c.first << "-" << c.last;
        EXPECT_TRUE(allRegion0) << c.first << "-" << c.last;
    }
}

// Regions by size, each linked to a neighbour's region only where a local path inside the two cells joins them.
TEST_F(StrategicMapTest, AWallSplitsACellAndOnlyJoinedRegionsAreLinked) {
    SearchMaps maps(0, 2, 8);
    drawWalledCell(maps);
    StrategicMap& map = maps.buildStrategicMap();
    const StrategicCell& cell = *map.cellAtIndex(0, 0);
    ASSERT_EQ(StrategicMap::regionCount(cell), 2);
    EXPECT_EQ(StrategicMap::regionPoint(MapPos{}, cell, 0), (MapPos{34, 0, 34}));
    EXPECT_EQ(StrategicMap::regionPoint(MapPos{}, cell, 1), (MapPos{46, 1, 34}));
    EXPECT_EQ(cell.links, (1u << 0) | (1u << (16 + 4)))
        << "west part north to region 0, east part east to region 0, nothing else";
    EXPECT_EQ(map.cellAtIndex(0, 1)->links, (1u << 0) | (1u << 16)) << "an open cell joins both its neighbours";
    EXPECT_EQ(map.cellAtIndex(3, 3)->links, 0u) << "the last cell has no northern or eastern neighbour";
    EXPECT_EQ(map.cellAtIndex(3, 0)->links, 1u) << "the last column has no eastern neighbour";
    for (auto [x, z, region] : {std::tuple{10, 10, 0}, {39, 62, 0}, {41, 10, 1}, {63, 62, 1}, {40, 10, -1},
                                {50, 63, -1}, {-1, 10, -1}, {256, 10, -1}, {100, 100, 0}})
        EXPECT_EQ(map.regionOf(MapPos{x, 0, z}), region) << x << "," << z;
}

// A cell of five regions keeps the four largest (of equal sizes the one found later first) and says it is
// crowded; a point of its fifth region has none, one of region 3 is found by a walk to region 3's point.
TEST_F(StrategicMapTest, ACrowdedCellKeepsItsFourLargestRegions) {
    SearchMaps maps(0, 2, 8);
    for (int32_t x : {10, 20, 30, 40}) maps.blockRectangle(x, 0, x, 63);
    StrategicMap& map = maps.buildStrategicMap();
    const StrategicCell& cell = *map.cellAtIndex(0, 0);
    EXPECT_TRUE(StrategicMap::isCrowded(cell));
    EXPECT_EQ(StrategicMap::regionCount(cell), 4);
    struct Case {
        int32_t x, z, region;
        const char* what;
    } const cases[] = {
        {50, 5, 0, "the widest part"},
        {5, 5, 1, "the 10-wide part"},
        {35, 5, 2, "the last-found 9-wide part"},
        {25, 5, 3, "the 9-wide part found before it"},
        {29, 60, 3, "the same part far from its point"},
        {15, 5, -1, "the 9-wide part found first, the fifth"},
        {10, 5, -1, "a wall"},
    };
    for (const Case& c : cases) EXPECT_EQ(map.regionOf(MapPos{c.x, 0, c.z}), c.region) << c.what;
    EXPECT_EQ(map.getInfoMap().getValue(MapPos{15, 0, 5}), 3u) << "the fifth region's points hold 3";
}

// From the point's region the visit spreads along links from every region point within the radius; the start's
// own cell is not marked, so a linked neighbour within the radius leads back to it. The marks are cleared after.
TEST_F(StrategicMapTest, RegionsWithinARadiusFollowTheLinks) {
    SearchMaps maps(0, 2, 8);
    StrategicMap& map = maps.buildStrategicMap();
    struct Case {
        float radius;
        const char* expected;
    } const cases[] = {
        {0.0f, ""},
        {10.0f, "(98,0,98)(98,0,162)(162,0,98)(98,0,34)(34,0,98)"},
        {70.0f, "(98,0,98)(98,0,162)(98,0,226)(162,0,162)(98,0,98)(34,0,162)(162,0,98)(98,0,34)(34,0,98)"},
    };
    for (const Case& c : cases) {
        std::vector<MapPos> out{{1, 2, 3}};
        map.collectRegionsInRadius(MapPos{100, 0, 100}, out, c.radius);
        EXPECT_EQ(text(out), std::string("(1,2,3)") + c.expected) << c.radius;
        bool marksClear = true;
        for (int32_t z = 0; z < 4; ++z)
            for (int32_t x = 0; x < 4; ++x) marksClear = marksClear && (map.cellAtIndex(x, z)->flags & 0x0F) == 0;
        EXPECT_TRUE(marksClear) << c.radius;
    }
    maps.block(100, 100);
    std::vector<MapPos> out;
    map.collectRegionsInRadius(MapPos{100, 0, 100}, out, 70.0f);
    EXPECT_TRUE(out.empty()) << "a blocked point is in no region";
}

// The strategic file of a 256 world over one all-free level-2 map: the two cell counts, then 16 records of one
// region at (34, 34), linked north but on the last row and east but in the last column.
TEST_F(StrategicMapTest, TheStrategicFileHoldsTheCountsAndTheRecords) {
    SearchMaps maps(2, 2, 8);
    StrategicMap& map = maps.buildStrategicMap("Jeep");
    ASSERT_TRUE(map.save("Pathfinding/"));
    const std::string file = bytesOf(maps.dir.path() / "pathfinding" / "jeep.raw");
    ASSERT_EQ(file.size(), 264u);
    EXPECT_EQ(file.substr(0, 8), std::string("\x04\0\0\0\x04\0\0\0", 8));
    for (int32_t i = 0; i < 16; ++i) {
        const std::string record = file.substr(8 + 16 * size_t(i), 16);
        const bool lastRow = i / 4 == 3, lastColumn = i % 4 == 3;
        std::string expected(16, '\0');
        expected[0] = lastRow ? '\0' : '\x01';
        expected[2] = lastColumn ? '\0' : '\x01';
        expected[4] = expected[5] = char(34);
        expected[12] = '\x10';
        EXPECT_EQ(record, expected) << "record " << i;
    }
    EXPECT_TRUE(fs::exists(maps.dir.path() / "pathfinding" / "jeepinfo.raw"));
}

// Saved and loaded back, the records and the Info values are the same; a file of other counts, a short one or a
// missing Info file leaves the map without regions.
TEST_F(StrategicMapTest, AMapLoadsBackAsSavedAndRefusesOtherFiles) {
    SearchMaps maps(0, 2, 8);
    drawWalledCell(maps);
    for (int32_t x : {140, 150, 160, 170}) maps.blockRectangle(x, 64, x, 127);
    StrategicMap& built = maps.buildStrategicMap();
    ASSERT_TRUE(built.save("Pathfinding/"));

    StrategicMap loaded("Test", maps.vehicle, 8, 8);
    ASSERT_TRUE(loaded.load("Pathfinding/"));
    for (int32_t z = 0; z < 4; ++z)
        for (int32_t x = 0; x < 4; ++x) {
            const StrategicCell& a = *built.cellAtIndex(x, z);
            const StrategicCell& b = *loaded.cellAtIndex(x, z);
            EXPECT_TRUE(a.links == b.links && a.points == b.points && a.flags == b.flags) << x << "," << z;
        }
    bool sameInfo = true;
    for (int32_t z = 0; z < 256; ++z)
        for (int32_t x = 0; x < 256; ++x)
            sameInfo = sameInfo && built.getInfoMap().getValue(MapPos{x, 0, z}) ==
                                       loaded.getInfoMap().getValue(MapPos{x, 0, z});
    EXPECT_TRUE(sameInfo);
    EXPECT_EQ(loaded.regionOf(MapPos{150 + 3, 0, 70}), built.regionOf(MapPos{153, 0, 70}));

    StrategicMap wider("Test", maps.vehicle, 9, 8);
    EXPECT_FALSE(wider.load("Pathfinding/")) << "other cell counts";
    StrategicMap neverLoaded("Test", maps.vehicle, 8, 8);
    EXPECT_EQ(neverLoaded.regionOf(MapPos{10, 0, 10}), -1) << "a map neither built nor loaded";

    const fs::path folder = maps.dir.path() / "pathfinding";
    const std::string whole = bytesOf(folder / "test.raw");
    std::ofstream(folder / "test.raw", std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() - 1);
    EXPECT_FALSE(loaded.load("Pathfinding/")) << "a short file";
    EXPECT_EQ(loaded.regionOf(MapPos{10, 0, 10}), -1);
    std::ofstream(folder / "test.raw", std::ios::binary | std::ios::trunc) << whole;
    ASSERT_TRUE(loaded.load("Pathfinding/"));
    fs::remove(folder / "testinfo.raw");
    EXPECT_FALSE(loaded.load("Pathfinding/")) << "no Info file";
    EXPECT_EQ(loaded.regionOf(MapPos{10, 0, 10}), -1);
}

}  // namespace
}  // namespace strategicmaptest
