#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AI/AIPlugInTypes.h"
#include "AI/PathFinding/AIMapGeometry.h"
#include "AI/PathFinding/BitImage.h"
#include "AI/PathFinding/CellMap.h"
#include "AI/PathFinding/LevelMapSet.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Geom/Terrain/NullTerrain.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/RecordingObjectManager.h"
#include "support/NeutralSimpleObjectGame.h"
#include "MapBuildFakes.h"
#include "support/LogCapture.h"
#include "support/RestoreGlobal.h"
#include "support/ScopedFileManager.h"
#include "support/ScopedModules.h"
#include "support/TempDir.h"

namespace levelmapsettest {
namespace {

using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using kesk::vd::ai::AIMapGeometry;
using kesk::vd::ai::BitImage;
using kesk::vd::ai::CellMap;
using kesk::vd::ai::LevelMapSet;
using kesk::vd::ai::MapPos;
using namespace kesk::vd::ai;
using mapbuildfakes::MapObject;
using testsupport::BoxCollisionMesh;
using Cells = std::set<std::pair<int32_t, int32_t>>;

constexpr uint32_t c_terrain = MBFTerrain;
constexpr uint32_t c_lines = MBFObjectLines;
constexpr uint32_t c_plainClass = 38000;
// A doorway in a box's +x wall (half size 2): 3 high and 2 wide.
const std::vector<Vec3> c_doorway = {Vec3(2, -1.5f, -1), Vec3(2, 1.5f, -1), Vec3(2, 1.5f, 1), Vec3(2, -1.5f, 1)};

// A square brush of the side, every pixel set.
BitImage squareBrush(uint32_t side) {
    BitImage brush(side, side);
    for (uint32_t j = 0; j < side; ++j)
        for (uint32_t i = 0; i < side; ++i) brush.set(i, j, true);
    return brush;
}

// The blocked cells of a level, as the cell origins' coordinates divided by the cell size.
Cells blockedCells(const CellMap& map, uint32_t level, int32_t sizeLog2) {
    Cells cells;
    const int32_t step = 1 << level;
    for (int32_t z = 0; z < (1 << sizeLog2); z += step)
        for (int32_t x = 0; x < (1 << sizeLog2); x += step)
            if (map.getValue(MapPos{x, 0, z}) != 0) cells.insert({x, z});
    return cells;
}

// The outline of the square [from, to] × [from, to] of cells.
Cells squareOutline(int32_t fromX, int32_t fromZ, int32_t side) {
    Cells cells;
    for (int32_t i = 0; i <= side; ++i) {
        cells.insert({fromX + i, fromZ});
        cells.insert({fromX + i, fromZ + side});
        cells.insert({fromX, fromZ + i});
        cells.insert({fromX + side, fromZ + i});
    }
    return cells;
}

struct DamageGame final : testsupport::NeutralSimpleObjectGame {
    bool hasServerPart() override { return true; }
    int32_t getMaterialToGiveDamage() override { return material; }
    int32_t material = 0;
};

// A 64 × 64 world of dry flat land (unless a test changes it), a working folder with the machine's files behind the
// file manager, an object table of the test's own and no game; the process's geometry is put back at the end.
class LevelMapSetTest : public ::testing::Test {
protected:
    static constexpr int32_t c_log2 = 6;

    LevelMapSetTest() { AIMapGeometry::setDimensionsLog2(c_log2, 32, c_log2); }
    ~LevelMapSetTest() override {
        objects.getCollidingObjects().clear();
        AIMapGeometry::setDimensionsLog2(m_savedX, m_savedY, m_savedZ);
    }

    std::unique_ptr<LevelMapSet> landSet(uint32_t first = 0, uint32_t last = 0, float slopeDegrees = 30.0f) {
        return std::make_unique<LevelMapSet>("land", &terrain, false, 1.0f, slopeDegrees, first, last, c_log2, c_log2);
    }
    void build(LevelMapSet& set, uint32_t flags, bool objectFlag = false, const std::vector<Vec2>& spawns = {},
               std::vector<float> heights = {1.0f, 3.0f}) {
        set.build(brush, spawns, heights.data(), uint32_t(heights.size()), flags, objectFlag);
    }
    Cells blocked(const LevelMapSet& set, uint32_t level = 0) const {
        return blockedCells(*set.getLevelMap(level), level, c_log2);
    }

    // A box of the half extents at the point, of a template of the class, in the object table under the id.
    MapObject& place(uint32_t id, const Vec3& at, const Vec3& half = Vec3(2, 2, 2), uint32_t classId = c_plainClass,
                     const std::string& templateName = "crate", const std::vector<std::vector<Vec3>>& portals = {}) {
        auto& mesh = meshes.emplace_back(portals.empty() ? std::make_unique<BoxCollisionMesh>(half)
                                                         : std::make_unique<mapbuildfakes::PortalBox>(half, portals));
        mesh->faceLevels.push_back(BoxCollisionMesh::faces());
        auto& made = templates.emplace_back(std::make_unique<testsupport::PhysicsTemplateFake>(templateName, classId));
        auto& object = placed.emplace_back(std::make_unique<MapObject>(at));
        object->setGeometry(mesh.get());
        object->setTemplate(made.get());
        object->radius = mesh->getRadius();
        if (id) objects.getCollidingObjects()[id] = object.get();
        return *object;
    }

    vdtest::ScopedModules m_modules{std::initializer_list<kesk::orn2::IModule*>{}};
    vdtest::TempDir m_dir;
    vdtest::ScopedWorkingFolder m_working{m_dir.path()};
    vdtest::ScopedFileManager m_files;
    vdtest::RestoreGlobal<kesk::orn2::world::ISimpleObjectGame*> m_keepGame{kesk::orn2::world::simpleObjectGame,
                                                                            nullptr};
    mapbuildfakes::MapTerrain terrain;
    worldtest::RecordingObjectManager objects;
    BitImage brush = squareBrush(1);
    std::vector<std::unique_ptr<BoxCollisionMesh>> meshes;
    std::vector<std::unique_ptr<testsupport::PhysicsTemplateFake>> templates;
    std::vector<std::unique_ptr<MapObject>> placed;

private:
    int32_t m_savedX = AIMapGeometry::sizeXLog2, m_savedY = AIMapGeometry::sizeYLog2;
    int32_t m_savedZ = AIMapGeometry::sizeZLog2;
};

// The kept levels are named after the set; below the first a temporary map exists only while the build runs.
TEST_F(LevelMapSetTest, KeptLevelsAreNamedAfterTheSetAndTemporaryLevelsLiveOnlyDuringTheBuild) {
    LevelMapSet set("boat", &terrain, true, 1.0f, 10.0f, 1, 3, c_log2, c_log2);
    EXPECT_EQ(set.getLevelMap(0), nullptr);
    EXPECT_EQ(set.getLevelMap(4), nullptr);
    for (uint32_t level : {1u, 2u, 3u}) {
        ASSERT_NE(set.getLevelMap(level), nullptr) << level;
        EXPECT_EQ(set.getLevelMap(level)->getName(), "boatLevel" + std::to_string(level) + "Map");
    }
    EXPECT_EQ(set.getBuildFlags(), 7u);
    EXPECT_NEAR(set.getMaxSlope(), 10.0f * 0.017453292f, 1e-7f);
    EXPECT_EQ(set.getWaterCutOffDepth(), 1.0e9f);

    std::string nameDuringBuild;
    bool buildingDuringBuild = false;
    terrain.onHeight = [&](float, float) {
        if (CellMap* temporary = set.getLevelMap(0)) nameDuringBuild = temporary->getName();
        buildingDuringBuild = set.isBuilding();
    };
    build(set, c_terrain | MBFFlooding);
    EXPECT_EQ(nameDuringBuild, "Temporary");
    EXPECT_TRUE(buildingDuringBuild);
    EXPECT_EQ(set.getLevelMap(0), nullptr);
    EXPECT_FALSE(set.isBuilding());
    EXPECT_EQ(set.getBuildFlags(), uint32_t(c_terrain | MBFFlooding));
}

// Saving writes each kept level's tiled file and image; loading stops at the first level that fails and leaves
// the later ones as they were.
TEST_F(LevelMapSetTest, LevelsSaveAndLoadInOrderStoppingAtTheFirstFailure) {
    terrain.heightAt = [](float x, float z) { return x == 8.0f && z == 12.0f ? -5.0f : 10.0f; };
    terrain.waterAt = [](float, float) { return 0.0f; };
    auto built = landSet(1, 3);
    build(*built, c_terrain);
    ASSERT_EQ(blocked(*built, 1), (Cells{{8, 12}}));
    std::filesystem::create_directories(m_dir.path() / "maps");
    ASSERT_TRUE(built->saveAll("maps/"));
    ASSERT_TRUE(built->write8BitAll("maps/"));
    // The file manager keeps names in lower case on disk.
    for (uint32_t level : {1u, 2u, 3u}) {
        const std::string stem = "maps/landlevel" + std::to_string(level) + "map";
        EXPECT_TRUE(std::filesystem::exists(m_dir.path() / (stem + ".raw"))) << stem;
        EXPECT_EQ(m_dir.read(stem + "8bit.raw").size(), size_t(64 >> level) * size_t(64 >> level)) << stem;
    }

    auto loaded = landSet(1, 3);
    ASSERT_TRUE(loaded->loadAll("maps/"));
    for (uint32_t level : {1u, 2u, 3u}) EXPECT_EQ(blocked(*loaded, level), blocked(*built, level)) << level;

    // Level 3 of a second set holds a cell of its own; with level 2's file gone, loading stops there.
    auto partly = landSet(1, 3);
    partly->getLevelMap(3)->makeTilesPrivate(MapPos{}, MapPos{});
    partly->getLevelMap(3)->setValue(MapPos{40, 0, 40}, 1);
    std::filesystem::remove(m_dir.path() / "maps/landlevel2map.raw");
    EXPECT_FALSE(partly->loadAll("maps/"));
    EXPECT_EQ(blocked(*partly, 1), blocked(*built, 1));
    EXPECT_EQ(blocked(*partly, 3), (Cells{{40, 40}}));
    m_dir.write("blocker", "a file where the folder would be");
    EXPECT_FALSE(partly->saveAll("blocker/"));
    EXPECT_FALSE(partly->write8BitAll("blocker/"));

    LevelMapSet none("none", &terrain, false, 1.0f, 30.0f, 2, 1, c_log2, c_log2);
    EXPECT_TRUE(none.loadAll("maps/"));
    EXPECT_EQ(none.getLevelMap(1), nullptr);
    build(none, 31);
}

// Levels of cells wider than the map are not kept: the set stops at the map's extent.
TEST_F(LevelMapSetTest, LevelsWiderThanTheMapAreNotKept) {
    vdtest::LogCapture log{kesk::orn2::c_DTWarning};
    LevelMapSet tall("tall", &terrain, false, 1.0f, 30.0f, 4, 40, c_log2, c_log2);
    EXPECT_EQ(tall.getLastLevel(), uint32_t(c_log2));
    EXPECT_NE(tall.getLevelMap(6), nullptr);
    EXPECT_EQ(tall.getLevelMap(7), nullptr);
    EXPECT_TRUE(log.contains({"'tall'", "up to 6"}));
    terrain.heightAt = [](float x, float z) { return x == 63.0f && z == 0.0f ? -5.0f : 10.0f; };
    build(tall, c_terrain);
    EXPECT_EQ(blocked(tall, 4), (Cells{{48, 0}}));
    EXPECT_EQ(blocked(tall, 6), (Cells{{0, 0}}));
}

// With no pass asked for, every kept level is emptied, whatever it held and whatever the level holds.
TEST_F(LevelMapSetTest, FlagsZeroLeavesEveryKeptLevelFree) {
    terrain.slope = 1.5f;
    place(1, Vec3(32, 10, 32));
    auto set = landSet(0, 2, 0.0f);
    for (uint32_t level : {0u, 1u, 2u}) {
        set->getLevelMap(level)->makeTilesPrivate(MapPos{}, MapPos{});
        set->getLevelMap(level)->setValue(MapPos{8, 0, 8}, 1);
    }
    build(*set, 0, true, {Vec2(1, 1)});
    for (uint32_t level : {0u, 1u, 2u}) EXPECT_TRUE(blocked(*set, level).empty()) << level;
    EXPECT_EQ(terrain.heightCalls, 0);
}

struct TerrainCase {
    const char* name;
    bool waterMap;
    float waterDepth;
    float maxSlopeDegrees;
    float water;  // the ground is at 10
    float slope;
    int32_t damageMaterial;  // -1: no game
    int material;
    float cutOff;
    bool blocked;
};

// Every cell of a uniform terrain answers alike; the table holds the rules of one cell.
TEST_F(LevelMapSetTest, TheTerrainPassBlocksCellsByWaterMaterialAndSlope) {
    const float thirty = 30.0f * 0.017453292f;
    const TerrainCase cases[] = {
        {"dry flat land", false, 1.0f, 30.0f, 0.0f, 0.0f, -1, 0, 1.0e9f, false},
        {"a land map of max slope 0", false, 1.0f, 0.0f, 0.0f, 0.0f, -1, 0, 1.0e9f, true},
        {"max slope 0, water beyond the cut-off and within the depth", false, 5.0f, 0.0f, 13.0f, 0.0f, -1, 0, 2.0f,
         false},
        {"max slope 0, water within the cut-off", false, 5.0f, 0.0f, 13.0f, 0.0f, -1, 0, 4.0f, true},
        {"land, water 0.5 deep, flat", false, 1.0f, 30.0f, 10.5f, 0.0f, -1, 0, 1.0e9f, false},
        {"land, water 0.5 deep, steep", false, 1.0f, 30.0f, 10.5f, 0.6f, -1, 0, 1.0e9f, true},
        {"land, water 1.5 deep", false, 1.0f, 30.0f, 11.5f, 0.0f, -1, 0, 1.0e9f, true},
        {"water map, 0.5 deep", true, 1.0f, 30.0f, 10.5f, 0.0f, -1, 0, 1.0e9f, true},
        {"water map, exactly 1 deep", true, 1.0f, 30.0f, 11.0f, 0.0f, -1, 0, 1.0e9f, true},
        {"water map, 1.5 deep", true, 1.0f, 30.0f, 11.5f, 0.0f, -1, 0, 1.0e9f, false},
        {"water map, 1.5 deep and steep", true, 1.0f, 30.0f, 11.5f, 1.2f, 5, 5, 1.0e9f, false},
        {"the damage material", false, 1.0f, 30.0f, 0.0f, 0.0f, 5, 5, 1.0e9f, true},
        {"the damage material's low 8 bits", false, 1.0f, 30.0f, 0.0f, 0.0f, 0x105, 5, 1.0e9f, true},
        {"another material", false, 1.0f, 30.0f, 0.0f, 0.0f, 5, 6, 1.0e9f, false},
        {"a slope of the maximum itself", false, 1.0f, 30.0f, 0.0f, thirty, -1, 0, 1.0e9f, false},
        {"a slope above the maximum", false, 1.0f, 30.0f, 0.0f, thirty + 0.001f, -1, 0, 1.0e9f, true},
    };
    DamageGame game;
    for (const TerrainCase& c : cases) {
        SCOPED_TRACE(c.name);
        terrain.waterLevel = c.water;
        terrain.slope = c.slope;
        terrain.material = c.material;
        game.material = c.damageMaterial;
        kesk::orn2::world::simpleObjectGame = c.damageMaterial < 0 ? nullptr : &game;
        LevelMapSet set("t", &terrain, c.waterMap, c.waterDepth, c.maxSlopeDegrees, 0, 0, c_log2, c_log2);
        set.setWaterCutOffDepth(c.cutOff);
        build(set, c_terrain);
        EXPECT_EQ(blocked(set).size(), c.blocked ? 64u * 64u : 0u);
    }
}

// One height and water query per cell; the 16 slope samples run only for land that reaches the slope test, and a
// slope on the last of them still blocks the cell.
TEST_F(LevelMapSetTest, EachCellIsSampledOnceAndItsSixteenSlopePointsOnlyWhenNeeded) {
    terrain.slopeAt = [](float x, float z) { return x == 10.75f && z == 20.75f ? 1.0f : 0.0f; };
    auto set = landSet();
    build(*set, c_terrain);
    EXPECT_EQ(blocked(*set), (Cells{{10, 20}}));
    EXPECT_EQ(terrain.heightCalls, 64 * 64);
    EXPECT_EQ(terrain.slopeCalls, 64 * 64 * 16);

    terrain.heightCalls = terrain.slopeCalls = 0;
    auto flat = landSet(0, 0, 0.0f);
    build(*flat, c_terrain);
    EXPECT_EQ(terrain.heightCalls, 64 * 64);
    EXPECT_EQ(terrain.slopeCalls, 0);
}

// The brush is stamped once per blocked block of the first level's size, centred on the block's first cell and
// cut at the map's edges; a 1 × 1 brush draws single cells.
TEST_F(LevelMapSetTest, TheBrushIsStampedOnceCentredOnEachBlockedBlock) {
    const auto blockAt = [this](std::set<std::pair<int, int>> cells) {
        terrain.heightAt = [cells](float x, float z) { return cells.count({int(x), int(z)}) ? -5.0f : 10.0f; };
    };
    blockAt({{10, 20}, {0, 0}});
    auto single = landSet();
    build(*single, c_terrain);
    EXPECT_EQ(blocked(*single), (Cells{{10, 20}, {0, 0}}));

    brush = squareBrush(3);
    auto wide = landSet();
    build(*wide, c_terrain);
    Cells expected;
    for (int32_t z = 19; z <= 21; ++z)
        for (int32_t x = 9; x <= 11; ++x) expected.insert({x, z});
    expected.insert({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    EXPECT_EQ(blocked(*wide), expected);

    // First level 1: the cell (11, 21) blocks the block at (10, 20), and the brush lands there, not on the cell.
    blockAt({{11, 21}});
    auto coarse = landSet(1, 1);
    build(*coarse, c_terrain);
    EXPECT_EQ(blocked(*coarse, 1), (Cells{{8, 18}, {10, 18}, {8, 20}, {10, 20}}));
}

// A blocked cell of level 0 blocks the cell above it at every level, and nothing else.
TEST_F(LevelMapSetTest, TheLevelsAboveDeriveFromLevelZero) {
    terrain.heightAt = [](float x, float z) { return x == 5.0f && z == 9.0f ? -5.0f : 10.0f; };
    auto set = landSet(0, 3);
    build(*set, c_terrain);
    EXPECT_EQ(blocked(*set, 0), (Cells{{5, 9}}));
    EXPECT_EQ(blocked(*set, 1), (Cells{{4, 8}}));
    EXPECT_EQ(blocked(*set, 2), (Cells{{4, 8}}));
    EXPECT_EQ(blocked(*set, 3), (Cells{{0, 8}}));
}

struct FloodCase {
    const char* name;
    std::vector<Vec2> spawns;
    size_t blockedCount;
};

// A wall along x = 32 splits the map; what the spawn points do not reach becomes blocked.
TEST_F(LevelMapSetTest, FloodingBlocksWhatNoSpawnPointReaches) {
    terrain.heightAt = [](float x, float) { return x == 32.0f ? -5.0f : 10.0f; };
    const FloodCase cases[] = {
        {"no spawn points: unchanged", {}, 64},
        {"one on the west side", {Vec2(10.7f, 5.2f)}, 64 + 31 * 64},
        {"one on each side", {Vec2(10, 5), Vec2(40.9f, 63.9f)}, 64},
        {"one on the wall", {Vec2(32.5f, 5)}, 64 * 64},
        {"outside the map", {Vec2(-1, 5), Vec2(64, 5), Vec2(5, 1e30f)}, 64 * 64},
        {"just west of the map, in its first column's cell", {Vec2(-0.5f, 5)}, 64 + 31 * 64},
    };
    for (const FloodCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = landSet();
        build(*set, c_terrain | MBFFlooding, false, c.spawns);
        const Cells cells = blocked(*set);
        EXPECT_EQ(cells.size(), c.blockedCount);
        EXPECT_TRUE(cells.count({32, 17}));
    }
}

struct SliceCase {
    const char* name;
    std::vector<float> heights;
    Vec3 at;
    Cells expected;
};

// A box of half size 2 is cut at heights above its lowest corner; each cut is its square outline in world cells,
// clipped at the map's edges, and an origin outside the map draws nothing.
TEST_F(LevelMapSetTest, ObjectsAreCutAtTheSliceHeightsAboveTheirLowestPoint) {
    Cells clipped;
    for (const auto& cell : squareOutline(62, 30, 4))
        if (cell.first < 64) clipped.insert(cell);
    const SliceCase cases[] = {
        {"both heights cut", {1.0f, 3.0f}, Vec3(32, 50, 32), squareOutline(30, 30, 4)},
        {"3.5 above the lowest point cuts", {3.5f}, Vec3(32, 50, 32), squareOutline(30, 30, 4)},
        {"above the top", {4.5f, 6.0f}, Vec3(32, 50, 32), {}},
        {"origin at sizeX - 0.5", {1.0f}, Vec3(63.5f, 0, 32), clipped},
        {"origin at sizeX", {1.0f}, Vec3(64.0f, 0, 32), {}},
        {"origin below 0", {1.0f}, Vec3(-0.5f, 0, 32), {}},
    };
    for (const SliceCase& c : cases) {
        SCOPED_TRACE(c.name);
        objects.getCollidingObjects().clear();
        place(1, c.at);
        auto set = landSet();
        build(*set, c_lines, false, {}, c.heights);
        EXPECT_EQ(blocked(*set), c.expected);
    }
}

// Faces of material 99 and faces naming a vertex the mesh lacks are passed over; a mesh without faces, an
// object without a collision mesh and the coarsest level's choice are the mesh's own.
TEST_F(LevelMapSetTest, ObjectsDrawTheirCoarsestCollisionLevelAndSkipFacesTheyCannotUse) {
    MapObject& odd = place(1, Vec3(16, 0, 16));
    auto& faces = meshes.back()->faceLevels[0];
    for (auto& face : faces) face.material = 99;
    faces.push_back({0, 1, 200, 0});
    MapObject& levels = place(2, Vec3(40, 0, 40));
    BoxCollisionMesh& mesh = *meshes.back();
    mesh.levels.push_back(BoxCollisionMesh::corners(Vec3(1, 1, 1)));
    mesh.faceLevels.push_back(BoxCollisionMesh::faces());
    mesh.lodCount = 2;
    MapObject& bare = place(3, Vec3(16, 0, 40));
    meshes.back()->faceLevels.clear();
    MapObject& none = place(4, Vec3(40, 0, 16));
    meshes.back()->hasMesh = false;
    (void)odd;
    (void)levels;
    (void)bare;
    (void)none;

    auto set = landSet();
    build(*set, c_lines);
    EXPECT_EQ(blocked(*set), squareOutline(39, 39, 2));
    EXPECT_EQ(mesh.selected, 0);
    EXPECT_EQ(mesh.lodsSet, (std::vector<int>{1, 0}));
}

// Obstacles are left out of maps that do not ask for them; other objects are drawn either way.
TEST_F(LevelMapSetTest, ObstaclesAreDrawnOnlyWithTheObjectFlag) {
    place(1, Vec3(16, 0, 16), Vec3(2, 2, 2), kesk::orn2::world::CID_ObstacleTemplate);
    place(2, Vec3(40, 0, 40));
    for (bool objectFlag : {false, true}) {
        SCOPED_TRACE(objectFlag);
        auto set = landSet();
        build(*set, c_lines, objectFlag);
        Cells expected = squareOutline(38, 38, 4);
        if (objectFlag) expected.merge(squareOutline(14, 14, 4));
        EXPECT_EQ(blocked(*set), expected);
    }
}

// The tree below a root: children and siblings depth first; a level-of-detail part gives the children of its
// full-detail level, asked with the lookups' flag raised, and neither itself nor that level.
TEST_F(LevelMapSetTest, TheObjectTreeIsWalkedThroughTheFullDetailLevelOfLevelOfDetailParts) {
    MapObject& root = place(1, Vec3(8, 0, 8), Vec3(1, 2, 1));
    mapbuildfakes::LodPart lod;
    MapObject& detailed = place(0, Vec3(16, 0, 40));
    MapObject& detailChild = place(0, Vec3(40, 0, 16));
    MapObject& coarseChild = place(0, Vec3(16, 0, 16));
    MapObject coarse;
    detailed.addChildObject(&detailChild);
    coarse.addChildObject(&coarseChild);
    lod.detailed = &detailed;
    lod.coarse = &coarse;
    MapObject& sibling = place(0, Vec3(48, 0, 48));
    root.addChildObject(&lod);
    root.addChildObject(&sibling);

    auto set = landSet();
    build(*set, c_lines);
    Cells expected = squareOutline(7, 7, 2);
    expected.merge(squareOutline(38, 14, 4));
    expected.merge(squareOutline(46, 46, 4));
    EXPECT_EQ(blocked(*set), expected);
    EXPECT_EQ(lod.askedForced, (std::vector<bool>{true}));
    EXPECT_FALSE(kesk::orn2::world::forceLodLevelZero);
}

struct KindCase {
    const char* name;
    std::vector<int32_t> rootTypes;
    bool rootMobile;
    bool rootDrawn;
    bool childDrawn;
};

// What the root's AI object says of its kind decides whether it and the rest of its tree are drawn.
TEST_F(LevelMapSetTest, TheAIObjectsTypesDecideWhatOfATreeIsDrawn) {
    const KindCase cases[] = {
        {"no type", {}, false, true, true},
        {"not rendered", {ITNoRender}, false, false, false},
        {"mobile", {}, true, false, false},
        {"children not rendered", {ITNoChildRender}, false, true, false},
        {"a structure without the object flag", {ITStructure}, false, true, true},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        objects.getCollidingObjects().clear();
        placed.clear();
        MapObject& root = place(1, Vec3(16, 0, 16));
        MapObject& child = place(0, Vec3(40, 0, 40));
        root.addChildObject(&child);
        mapbuildfakes::giveAIObject(root, c.rootTypes, c.rootMobile);
        auto set = landSet();
        build(*set, c_lines);
        const Cells cells = blocked(*set);
        EXPECT_EQ(cells.count({14, 16}) == 1, c.rootDrawn);
        EXPECT_EQ(cells.count({38, 40}) == 1, c.childDrawn);
    }
}

// A scaled-render object and the rest of its tree are drawn with the brush halved (3 × 3 to 2 × 2, which reaches
// one cell less to the right and below).
TEST_F(LevelMapSetTest, ScaledRenderObjectsUseTheHalvedBrush) {
    brush = squareBrush(3);
    MapObject& root = place(1, Vec3(16, 0, 16));
    MapObject& child = place(0, Vec3(40, 0, 40));
    root.addChildObject(&child);
    MapObject& plain = place(2, Vec3(16, 0, 48));
    (void)plain;
    mapbuildfakes::giveAIObject(root, {ITScaleRender});
    auto set = landSet();
    build(*set, c_lines);
    const Cells cells = blocked(*set);
    EXPECT_TRUE(cells.count({13, 16}));
    EXPECT_FALSE(cells.count({19, 16}));
    EXPECT_TRUE(cells.count({37, 40}));
    EXPECT_FALSE(cells.count({43, 40}));
    EXPECT_TRUE(cells.count({19, 48}));
}

// With the object flag, a structure and the rest of its tree are drawn after every other object, without the
// brush, and its portals' cuts are erased again, also where an object drawn later had painted them.
TEST_F(LevelMapSetTest, StructuresAreDeferredDrawnWithoutBrushAndTheirPortalsErased) {
    brush = squareBrush(3);
    MapObject& structure = place(1, Vec3(40, 0, 40), Vec3(2, 2, 2), c_plainClass, "house", {c_doorway});
    MapObject& inside = place(0, Vec3(40, 0, 54));
    structure.addChildObject(&inside);
    const mapbuildfakes::Entrances entrances{{Vec3(2, 0, 0)}, {Vec3(0, 0, 1)}};
    mapbuildfakes::giveAIObject(structure, {ITStructure}, false, &entrances);
    // Drawn later in id order, its west wall over the doorway.
    place(2, Vec3(44, 0, 40));

    auto set = landSet();
    build(*set, c_lines, true);
    const Cells cells = blocked(*set);
    EXPECT_FALSE(cells.count({37, 40})) << "the structure was drawn with the brush";
    EXPECT_TRUE(cells.count({38, 40}));
    EXPECT_FALSE(cells.count({37, 54})) << "its child was drawn with the brush";
    EXPECT_TRUE(cells.count({38, 54}));
    for (int32_t z : {39, 40, 41}) EXPECT_FALSE(cells.count({42, z})) << "doorway cell " << z;
    EXPECT_TRUE(cells.count({42, 38}));
    EXPECT_TRUE(cells.count({42, 42}));
    EXPECT_TRUE(cells.count({41, 40})) << "the later object's brush beside the doorway";

    // Without the object flag the structure is an object like others: brushed, in order, no doorway.
    auto plain = landSet();
    build(*plain, c_lines, false);
    const Cells plainCells = blocked(*plain);
    EXPECT_TRUE(plainCells.count({37, 40}));
    EXPECT_TRUE(plainCells.count({42, 40}));
}

// With an AI mesh the collision faces are cut along their meeting lines with its faces and the heights are not
// used; a structure's doorway then erases the segment along its cover vector about its cover point.
TEST_F(LevelMapSetTest, AnAIMeshCutsTheObjectInPlaceOfTheSliceHeights) {
    BoxCollisionMesh aiMesh(Vec3(5, 0, 5));
    aiMesh.levels[0] = {{-5, 0, -5, 0}, {5, 0, -5, 0}, {-5, 0, 5, 0}, {5, 0, 5, 0}};
    aiMesh.faceLevels.push_back({{0, 2, 1, 0}, {1, 2, 3, 0}});
    mapbuildfakes::FixedAIMeshLoader loader(&aiMesh);
    place(1, Vec3(16, 0, 16));
    MapObject& structure = place(2, Vec3(40, 0, 40), Vec3(2, 2, 2), c_plainClass, "house", {c_doorway});
    const mapbuildfakes::Entrances entrances{{Vec3(2, 0, 0)}, {Vec3(0, 0, 1)}};
    mapbuildfakes::giveAIObject(structure, {ITStructure}, false, &entrances);

    auto set = landSet();
    build(*set, c_lines, true, {}, {100.0f, 200.0f});
    Cells expected = squareOutline(14, 14, 4);
    Cells walls = squareOutline(38, 38, 4);
    for (int32_t z : {39, 40, 41}) walls.erase({42, z});
    expected.merge(walls);
    EXPECT_EQ(blocked(*set), expected);
    EXPECT_GE(loader.asked, 2);
}

// Cells under an object's walkable surface are freed when all four probes of a cell meet it from above; only its
// coarsest collision level is probed, and objects without a collider are passed over.
TEST_F(LevelMapSetTest, TheSurfacePassFreesTheCellsUnderAWalkableTop) {
    place(1, Vec3(32, 12, 32));
    MapObject& noCollider = place(2, Vec3(12, 12, 12));
    meshes.back()->hasCollider = false;
    (void)noCollider;
    auto set = landSet(0, 0, 0.0f);
    build(*set, c_terrain | MBFSurfaces);
    Cells expected;
    for (int32_t z = 0; z < 64; ++z)
        for (int32_t x = 0; x < 64; ++x)
            if (x < 30 || x > 33 || z < 30 || z > 33) expected.insert({x, z});
    EXPECT_EQ(blocked(*set), expected);

    // The walls drawn as well stay blocked over the freed top.
    auto both = landSet(0, 0, 0.0f);
    build(*both, c_terrain | MBFSurfaces | c_lines);
    const Cells cells = blocked(*both);
    EXPECT_TRUE(cells.count({30, 32}));
    EXPECT_FALSE(cells.count({31, 32}));
}

// The footprint image of each object drawn: side × side bytes, 127 on its outline; a name that is not a plain
// file name and a mesh wider than the largest image write none.
TEST_F(LevelMapSetTest, ObjectImagesAreWrittenOnlyWhenAskedAndOnlyUnderPlainNames) {
    place(1, Vec3(16, 0, 16));
    place(2, Vec3(40, 0, 40), Vec3(2, 2, 2), c_plainClass, "../escape");
    place(3, Vec3(40, 0, 16), Vec3(2100, 2, 2), c_plainClass, "huge");
    vdtest::LogCapture log{kesk::orn2::c_DTWarning};

    auto without = landSet();
    build(*without, c_lines);
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "objectimages/crate8bitpow2.raw"));

    auto set = landSet();
    build(*set, c_lines | MBFObjectImages);
    const std::string image = m_dir.read("objectimages/crate8bitpow2.raw");
    ASSERT_EQ(image.size(), 64u);
    const Cells outline = squareOutline(0, 0, 4);
    for (int32_t z = 0; z < 8; ++z)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(uint8_t(image[size_t(z * 8 + x)]), outline.count({x, z}) ? 127 : 0) << x << "," << z;
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "escape8bitpow2.raw"));
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "objectimages/huge8bitpow2.raw"));
    EXPECT_TRUE(log.contains({"../escape", "no plain file name"}));
    EXPECT_TRUE(log.contains({"huge", "wider than"}));
    EXPECT_TRUE(blocked(*set).count({38, 40}));
}

// Little-endian words as a file holds them.
std::string words(std::initializer_list<uint32_t> values) {
    std::string bytes;
    for (uint32_t v : values)
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(char(v >> shift));
    return bytes;
}

// A 256 world on the null terrain, ground at 10 under water at 70, built with the default passes: a boat's map of
// depth 1 is free everywhere and a land map blocked everywhere, each level 0 one uniform tile in every slot.
TEST_F(LevelMapSetTest, TheNullTerrainGivesAFreeWaterMapAndABlockedLandMap) {
    AIMapGeometry::setDimensionsLog2(8, 32, 8);
    auto ground = kesk::orn2::RefPtr<kesk::orn2::geom::NullTerrain>::adopt(new kesk::orn2::geom::NullTerrain());
    LevelMapSet boats("boat", ground.get(), true, 1.0f, 30.0f, 0, 2, 8, 8);
    LevelMapSet soldiers("soldier", ground.get(), false, 1.0f, 30.0f, 0, 2, 8, 8);
    const std::vector<float> heights = {1.0f, 3.0f};
    for (LevelMapSet* set : {&boats, &soldiers}) {
        set->build(brush, {}, heights.data(), 2, 15, true);
        ASSERT_TRUE(set->saveAll(""));
    }
    const std::string head = words({2, 2, 6, 0, 0, 2, 0, 0xFFFFFFFFu});
    std::string freeSlots, blockedSlots;
    for (int slot = 0; slot < 16; ++slot) {
        freeSlots += words({0});
        blockedSlots += words({1});
    }
    EXPECT_EQ(m_dir.read("boatlevel0map.raw"), head + freeSlots);
    EXPECT_EQ(m_dir.read("soldierlevel0map.raw"), head + blockedSlots);
    EXPECT_EQ(m_dir.read("boatlevel0map.raw").size(), 96u);
    for (uint32_t level : {1u, 2u}) {
        EXPECT_EQ(blockedCells(*boats.getLevelMap(level), level, 8).size(), 0u) << level;
        EXPECT_EQ(blockedCells(*soldiers.getLevelMap(level), level, 8).size(), size_t(256 >> level) * (256 >> level))
            << level;
    }
}

}  // namespace
}  // namespace levelmapsettest
