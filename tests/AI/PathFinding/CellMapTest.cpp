#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AI/PathFinding/AIMapGeometry.h"
#include "AI/PathFinding/BitImage.h"
#include "AI/PathFinding/CellMap.h"
#include "support/ScopedFileManager.h"
#include "support/ScopedModules.h"
#include "support/TempDir.h"

namespace cellmaptest {
namespace {

using kesk::vd::ai::AIMapGeometry;
using kesk::vd::ai::BitImage;
using kesk::vd::ai::CellMap;
using kesk::vd::ai::MapPos;

const std::string c_folder = "pathfinding/";

// Little-endian words as a file holds them.
std::string words(std::initializer_list<uint32_t> values) {
    std::string bytes;
    for (uint32_t v : values)
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(char(v >> shift));
    return bytes;
}

std::string repeat(const std::string& piece, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += piece;
    return all;
}

// The pool classes, a working folder of the test's own with the machine's files behind the file manager, and
// the process's map geometry put back at the end.
class CellMapTest : public ::testing::Test {
protected:
    CellMapTest() { AIMapGeometry::setDimensionsLog2(6, 32, 6); }
    ~CellMapTest() override { AIMapGeometry::setDimensionsLog2(m_savedX, m_savedY, m_savedZ); }

    // 64 × 64 cells of one unit and one bit, tiles of 16 (4 × 4 slots of 8 words).
    static std::unique_ptr<CellMap> smallMap(const std::string& name = "map", int32_t bitsLog2 = 0,
                                             int32_t tileLog2 = 4) {
        return std::make_unique<CellMap>(name, 0, bitsLog2, tileLog2, 6, 6);
    }
    static void forEachCell(const CellMap&, const std::function<void(int32_t, int32_t)>& visit) {
        for (int32_t z = 0; z < 64; ++z)
            for (int32_t x = 0; x < 64; ++x) visit(x, z);
    }
    static int countNonZero(const CellMap& map) {
        int count = 0;
        forEachCell(map, [&](int32_t x, int32_t z) { count += map.getValue(MapPos{x, 0, z}) != 0; });
        return count;
    }
    static bool isUniform(const CellMap& map, int32_t slot) { return map.uniformIndexOf(map.getTile(slot)) >= 0; }
    static std::string header(int32_t tilesLog2 = 2, int32_t tileLog2 = 4, int32_t bitsLog2 = 0) {
        return words({uint32_t(tilesLog2), uint32_t(tilesLog2), uint32_t(tileLog2), 0, uint32_t(bitsLog2)});
    }
    static std::string newMapFile() { return header() + words({2, 0, 0xFFFFFFFFu}) + repeat(words({0}), 16); }

    std::string file(const std::string& name) const { return m_dir.read(c_folder + name); }
    void writeFile(const std::string& name, const std::string& bytes) const { m_dir.write(c_folder + name, bytes); }

    vdtest::ScopedModules m_modules{std::initializer_list<kesk::orn2::IModule*>{}};
    vdtest::TempDir m_dir;
    vdtest::ScopedWorkingFolder m_working{m_dir.path()};
    vdtest::ScopedFileManager m_files;

private:
    int32_t m_savedX = AIMapGeometry::sizeXLog2, m_savedY = AIMapGeometry::sizeYLog2;
    int32_t m_savedZ = AIMapGeometry::sizeZLog2;
};

TEST_F(CellMapTest, ANewMapReadsZeroAndSavesTheTwoUniformTiles) {
    auto map = smallMap();
    EXPECT_EQ(countNonZero(*map), 0);
    ASSERT_EQ(map->getUniformTiles().size(), 2u);
    EXPECT_EQ(map->getUniformTiles()[0][0], 0u);
    EXPECT_EQ(map->getUniformTiles()[1][7], 0xFFFFFFFFu);
    ASSERT_TRUE(map->save(c_folder));
    EXPECT_EQ(file("map.raw"), newMapFile());
}

// The file's layout, written out here word by word: a private tile with one cell set, a full tile that saving
// folds into the all-ones tile, and the rest free. Read back through the file manager it gives the same map.
TEST_F(CellMapTest, TheTiledFileHasItsLayoutByteForByteAndLoadsBack) {
    auto map = smallMap();
    map->makeTilesPrivate(MapPos{16, 0, 0}, MapPos{47, 0, 16});
    map->setValue(MapPos{17, 0, 2}, 1);  // slot 1, cell 2 × 16 + 1: bit 33
    for (int32_t z = 0; z < 16; ++z)
        for (int32_t x = 32; x < 48; ++x) map->setValue(MapPos{x, 0, z}, 1);  // all of slot 2
    ASSERT_TRUE(map->save(c_folder));
    const std::string expected = header() + words({2, 0, 0xFFFFFFFFu}) + words({0}) +
                                 words({0xFFFFFFFFu, 0, 2, 0, 0, 0, 0, 0, 0}) + words({1}) +
                                 repeat(words({0}), 13);
    EXPECT_EQ(file("map.raw"), expected);

    auto loaded = smallMap();
    ASSERT_TRUE(loaded->load(c_folder));
    forEachCell(*map, [&](int32_t x, int32_t z) {
        ASSERT_EQ(loaded->getValue(MapPos{x, 0, z}), map->getValue(MapPos{x, 0, z})) << x << "," << z;
    });
    EXPECT_EQ(countNonZero(*loaded), 1 + 256);
    EXPECT_EQ(loaded->getTile(2), loaded->getUniformTiles()[1]);
    EXPECT_FALSE(isUniform(*loaded, 1));
}

TEST_F(CellMapTest, APrivateTileTakesOneCellAndSharingFoldsItBack) {
    auto map = smallMap();
    map->makeTilesPrivate(MapPos{0, 0, 0}, MapPos{20, 0, 20});
    for (int32_t slot : {0, 1, 4, 5}) EXPECT_FALSE(isUniform(*map, slot)) << slot;
    for (int32_t slot : {2, 3, 8, 15}) EXPECT_TRUE(isUniform(*map, slot)) << slot;
    map->setValue(MapPos{5, 0, 7}, 1);
    EXPECT_EQ(countNonZero(*map), 1);
    EXPECT_EQ(map->getValue(MapPos{5, 0, 7}), 1u);
    EXPECT_EQ(map->getUniformTiles()[0][0], 0u) << "the shared tile is not written through";

    map->setValue(MapPos{20, 0, 20}, 1);
    map->setValue(MapPos{5, 0, 7}, 0);
    map->shareTiles(MapPos{}, MapPos{});
    EXPECT_EQ(map->getTile(0), map->getUniformTiles()[0]);
    EXPECT_EQ(map->getTile(1), map->getUniformTiles()[0]);
    EXPECT_FALSE(isUniform(*map, 5)) << "a tile with a cell set stays its own";
    EXPECT_EQ(map->getValue(MapPos{20, 0, 20}), 1u);
}

// Tile rectangles wrap round the map: an end column or row not beyond its start goes round once more.
TEST_F(CellMapTest, TileRectanglesWrapRoundTheEdges) {
    struct Case {
        MapPos from;
        MapPos to;
        std::vector<int32_t> privateSlots;
    };
    const Case cases[] = {
        {{16, 0, 16}, {47, 0, 40}, {5, 6, 9, 10}},
        {{48, 0, 32}, {0, 0, 48}, {8, 11, 12, 15}},              // columns 3 and 0
        {{16, 0, 16}, {32, 0, 16}, {1, 2, 5, 6, 9, 10, 13, 14}},  // one row given: every row
        {{}, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.x) + "," + std::to_string(c.from.z));
        auto map = smallMap();
        map->makeTilesPrivate(c.from, c.to);
        std::vector<int32_t> made;
        for (int32_t slot = 0; slot < 16; ++slot)
            if (!isUniform(*map, slot)) made.push_back(slot);
        EXPECT_EQ(made, c.privateSlots);
    }
}

TEST_F(CellMapTest, AnAllOnesMapSavesEverySlotAsTheAllOnesTile) {
    auto map = smallMap();
    map->makeTilesPrivate(MapPos{}, MapPos{});
    forEachCell(*map, [&](int32_t x, int32_t z) { map->setValue(MapPos{x, 0, z}, 1); });
    ASSERT_TRUE(map->save(c_folder));
    EXPECT_EQ(file("map.raw"), header() + words({2, 0, 0xFFFFFFFFu}) + repeat(words({1}), 16));
}

TEST_F(CellMapTest, RaisingKeepsTheLargerValue) {
    struct Case {
        uint32_t held;
        uint32_t raise;
        uint32_t result;
    };
    const Case cases[] = {{3, 2, 3}, {1, 2, 2}, {0, 0, 0}, {2, 3, 3}};
    auto map = smallMap("map", 1);
    map->makeTilesPrivate(MapPos{}, MapPos{});
    for (const Case& c : cases) {
        map->setValue(MapPos{9, 0, 9}, c.held);
        map->raiseValue(MapPos{9, 0, 9}, c.raise);
        EXPECT_EQ(map->getValue(MapPos{9, 0, 9}), c.result) << c.held << " raised to " << c.raise;
    }
}

// Every cell of every cell width and tile shape holds its own value: no cell shares bits with another, also
// where several rows share a word or a cell spans more than one world unit.
TEST_F(CellMapTest, EveryCellKeepsItsOwnBits) {
    struct Case {
        int32_t cellLog2, bitsLog2, tileLog2;
    };
    const Case cases[] = {{0, 0, 4}, {0, 1, 4}, {0, 2, 4}, {0, 3, 4}, {1, 1, 5}, {0, 0, 2}, {0, 3, 2}, {2, 0, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cellLog2) + " " + std::to_string(c.bitsLog2) + " " +
                     std::to_string(c.tileLog2));
        CellMap map("map", c.cellLog2, c.bitsLog2, c.tileLog2, 6, 6);
        const uint32_t mask = (1u << (1u << c.bitsLog2)) - 1u;
        const auto valueOf = [&](int32_t x, int32_t z) {
            return uint32_t((x >> c.cellLog2) * 7 + (z >> c.cellLog2) * 13 + 1) & mask;
        };
        map.makeTilesPrivate(MapPos{}, MapPos{});
        forEachCell(map, [&](int32_t x, int32_t z) { map.setValue(MapPos{x, 0, z}, valueOf(x, z)); });
        int wrong = 0;
        forEachCell(map, [&](int32_t x, int32_t z) { wrong += map.getValue(MapPos{x, 0, z}) != valueOf(x, z); });
        EXPECT_EQ(wrong, 0);
        // A value too wide for the cell keeps to the cell's own bits.
        const uint32_t left = map.getValue(MapPos{0, 0, 8});
        map.setValue(MapPos{1 << c.cellLog2, 0, 8}, 0xFFFFFFFFu);
        EXPECT_EQ(map.getValue(MapPos{1 << c.cellLog2, 0, 8}), mask);
        EXPECT_EQ(map.getValue(MapPos{0, 0, 8}), left);
    }
}

// The 8-bit image scales each cell width to 0..255 and reads back the top bits; 16 × 16 cells here.
TEST_F(CellMapTest, TheEightBitImageRoundTripsEveryCellWidth) {
    struct Case {
        int32_t bitsLog2;
        uint32_t scale;
        // Bytes of a hand-made image and the values they read as.
        std::vector<std::pair<uint8_t, uint32_t>> reads;
    };
    const Case cases[] = {
        {0, 255, {{0x7F, 0}, {0x80, 1}}},
        {1, 85, {{0x3F, 0}, {0x40, 1}, {0xAA, 2}, {0xC0, 3}}},
        {2, 17, {{0x1F, 1}, {0xF0, 15}}},
        {3, 1, {{0x7B, 0x7B}, {0xFF, 0xFF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitsLog2);
        const uint32_t mask = (1u << (1u << c.bitsLog2)) - 1u;
        CellMap map("image", 0, c.bitsLog2, 4, 4, 4);
        map.makeTilesPrivate(MapPos{}, MapPos{});
        for (int32_t z = 0; z < 16; ++z)
            for (int32_t x = 0; x < 16; ++x) map.setValue(MapPos{x, 0, z}, uint32_t(x + 3 * z) & mask);
        ASSERT_TRUE(map.write8Bit(c_folder));
        const std::string bytes = file("image8bit.raw");
        ASSERT_EQ(bytes.size(), 256u);
        EXPECT_EQ(uint8_t(bytes[3 + 16 * 2]), uint8_t(((3 + 6) & mask) * c.scale)) << "row z = 2, byte x = 3";

        CellMap back("image", 0, c.bitsLog2, 4, 4, 4);
        ASSERT_TRUE(back.read8Bit(c_folder));
        int wrong = 0;
        for (int32_t z = 0; z < 16; ++z)
            for (int32_t x = 0; x < 16; ++x) wrong += back.getValue(MapPos{x, 0, z}) != (uint32_t(x + 3 * z) & mask);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(back.uniformIndexOf(back.getTile(0)), -1) << "reading leaves the tiles private";

        std::string image(256, '\0');
        for (size_t i = 0; i < c.reads.size(); ++i) image[i] = char(c.reads[i].first);
        writeFile("image8bit.raw", image);
        ASSERT_TRUE(back.read8Bit(c_folder));
        for (size_t i = 0; i < c.reads.size(); ++i)
            EXPECT_EQ(back.getValue(MapPos{int32_t(i), 0, 0}), c.reads[i].second) << int(c.reads[i].first);
        writeFile("image8bit.raw", image.substr(0, 100));
        EXPECT_FALSE(back.read8Bit(c_folder)) << "a short image";
    }
}

// A file the map cannot take whole leaves it all free, as a new map: nothing half loaded, no tile named twice.
TEST_F(CellMapTest, AFileItCannotTakeLeavesTheMapFree) {
    const std::string uniform = words({2, 0, 0xFFFFFFFFu});
    const std::string privateTile = words({0xFFFFFFFFu}) + repeat(words({0x5}), 8);
    const std::string good = header() + uniform + privateTile + repeat(words({1}), 15);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"tiles along x", words({3}) + good.substr(4)},
        {"tiles along z", good.substr(0, 4) + words({1}) + good.substr(8)},
        {"tile size", good.substr(0, 8) + words({5}) + good.substr(12)},
        {"cell size", good.substr(0, 12) + words({1}) + good.substr(16)},
        {"cell width", good.substr(0, 16) + words({1}) + good.substr(20)},
        {"more uniform tiles than slots and two", header() + words({19}) + repeat(words({0}), 19 + 16)},
        {"an index below -1", header() + uniform + words({0xFFFFFFFEu}) + repeat(words({1}), 15)},
        {"an index past the list", header() + uniform + words({2}) + repeat(words({1}), 15)},
        {"a short header", good.substr(0, 10)},
        {"a short uniform list", good.substr(0, 28)},
        {"a short tile", good.substr(0, 40)},
        {"a missing slot", good.substr(0, good.size() - 4)},
        {"an empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto map = smallMap();
        map->makeTilesPrivate(MapPos{}, MapPos{});
        map->setValue(MapPos{1, 0, 1}, 1);
        writeFile("map.raw", c.bytes);
        EXPECT_FALSE(map->load(c_folder));
        EXPECT_EQ(countNonZero(*map), 0);
        ASSERT_TRUE(map->save(c_folder));
        EXPECT_EQ(file("map.raw"), newMapFile());
    }
    // The good file, and one with as many uniform tiles as slots and two, load.
    auto map = smallMap();
    writeFile("map.raw", good);
    ASSERT_TRUE(map->load(c_folder));
    EXPECT_EQ(countNonZero(*map), 15 * 256 + 16);
    writeFile("map.raw", header() + words({18}) + repeat(words({0}), 18) + repeat(words({17}), 16));
    EXPECT_TRUE(map->load(c_folder));
    EXPECT_EQ(countNonZero(*map), 0);
}

TEST_F(CellMapTest, AnotherTileSizeOrNoFileIsRefused) {
    auto other = smallMap("map", 0, 5);
    other->makeTilesPrivate(MapPos{}, MapPos{});
    other->setValue(MapPos{3, 0, 3}, 1);
    ASSERT_TRUE(other->save(c_folder));
    auto map = smallMap();
    EXPECT_FALSE(map->load(c_folder));
    EXPECT_EQ(countNonZero(*map), 0);

    // No file: false, and the map keeps what it holds.
    map->makeTilesPrivate(MapPos{}, MapPos{});
    map->setValue(MapPos{2, 0, 2}, 1);
    EXPECT_FALSE(map->load("elsewhere/"));
    EXPECT_EQ(map->getValue(MapPos{2, 0, 2}), 1u);
}

// A loaded list may hold two equal uniform tiles. Sharing leaves slots on either alone: giving the second back to
// the pool would let a private tile reuse a block the list still names.
TEST_F(CellMapTest, EqualUniformTilesStayApart) {
    writeFile("map.raw", header() + words({2, 0, 0}) + words({1}) + repeat(words({0}), 15));
    auto map = smallMap();
    ASSERT_TRUE(map->load(c_folder));
    ASSERT_TRUE(map->save(c_folder));
    map->makeTilesPrivate(MapPos{16, 0, 0}, MapPos{32, 0, 16});
    map->setValue(MapPos{16, 0, 0}, 1);
    ASSERT_TRUE(map->save(c_folder));
    EXPECT_EQ(file("map.raw").substr(20, 12), words({2, 0, 0}));
    EXPECT_EQ(map->getValue(MapPos{0, 0, 0}), 0u);
}

TEST_F(CellMapTest, ASaveThatCannotBeWrittenFails) {
    std::filesystem::create_directories(m_dir.path() / "pathfinding");
    std::filesystem::create_symlink("/dev/full", m_dir.path() / "pathfinding/map.raw");
    std::filesystem::create_symlink("/dev/full", m_dir.path() / "pathfinding/map8bit.raw");
    auto map = smallMap();
    EXPECT_FALSE(map->save(c_folder)) << "the disk is full";
    EXPECT_FALSE(map->write8Bit(c_folder));
}

// Stamping centres the image on the point (pixel w / 2 on the column for an even width) and keeps to the map
// geometry.
TEST_F(CellMapTest, StampingCentresTheImageAndClipsAtTheEdges) {
    struct Case {
        const char* what;
        uint32_t width, height;
        std::vector<std::pair<uint32_t, uint32_t>> pixels;
        int32_t x, z;
        std::vector<std::pair<int32_t, int32_t>> cells;
    };
    const Case cases[] = {
        {"even width", 4, 1, {{2, 0}}, 10, 5, {{10, 5}}},
        {"odd width", 3, 3, {{1, 1}}, 10, 5, {{10, 5}}},
        {"the pixel order", 2, 2, {{1, 0}}, 10, 5, {{10, 4}}},
        {"the low corner", 4, 3, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 2},
                                  {1, 2}, {2, 2}, {3, 2}}, 0, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"the high corner", 4, 3, {{0, 0}, {3, 2}, {2, 1}}, 63, 63, {{61, 62}, {63, 63}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BitImage image(c.width, c.height);
        for (const auto& [i, j] : c.pixels) image.set(i, j, true);
        auto map = smallMap("map", 1);
        map->makeTilesPrivate(MapPos{}, MapPos{});
        map->stampImage(c.x, c.z, 2, image);
        std::vector<std::pair<int32_t, int32_t>> set;
        forEachCell(*map, [&](int32_t x, int32_t z) {
            if (map->getValue(MapPos{x, 0, z}) != 0) set.emplace_back(x, z);
        });
        EXPECT_EQ(set, c.cells);
    }
    // The geometry, not the map, bounds the stamp.
    AIMapGeometry::setDimensionsLog2(5, 32, 5);
    BitImage wide(4, 1);
    for (uint32_t i = 0; i < 4; ++i) wide.set(i, 0, true);
    auto map = smallMap();
    map->makeTilesPrivate(MapPos{}, MapPos{});
    map->stampImage(31, 3, 1, wide);
    EXPECT_EQ(countNonZero(*map), 3);
    EXPECT_EQ(map->getValue(MapPos{29, 0, 3}), 1u);
    EXPECT_EQ(map->getValue(MapPos{32, 0, 3}), 0u);
}

}  // namespace
}  // namespace cellmaptest
