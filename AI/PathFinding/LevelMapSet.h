#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/PathFinding/BitImage.h"
#include "AI/PathFinding/CellMap.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::geom {
class ITerrain;
}
namespace kesk::orn2::world {
class IObject;
}

namespace kesk::vd::ai {

// The bits of a build's flags word: the passes it runs.
enum MapBuildFlag : uint32_t {
    MBFTerrain = 1,
    MBFFlooding = 2,
    MBFObjectLines = 4,
    MBFSurfaces = 8,
    MBFObjectImages = 16,
};

// The stack of 1-bit cell maps of one search map, level L with cells of 2^L world units (0 free, 1 blocked):
// loaded from and saved to the level's path-finding folder, or built from the running level's terrain, its
// colliding objects (their collision meshes, AI meshes and portals) and the search map's spawn points.
//
// Levels below the first exist only during a build, as temporary maps every kept level is derived from.
class LevelMapSet {
public:
    // maxSlopeDegrees is kept in radians. A set whose first level lies above its last keeps no level map, and its
    // build changes nothing; levels whose cells would be wider than the map are not kept (with a warning).
    LevelMapSet(const std::string& name, orn2::geom::ITerrain* terrain, bool waterMap, float waterDepth,
                float maxSlopeDegrees, uint32_t firstLevel, uint32_t lastLevel, int32_t sizeXLog2,
                int32_t sizeZLog2);
    ~LevelMapSet();
    LevelMapSet(const LevelMapSet&) = delete;
    LevelMapSet& operator=(const LevelMapSet&) = delete;

    // Null below the first level outside a build, and above the last.
    CellMap* getLevelMap(uint32_t level) const;
    // The name of level L's map: the set's name + "Level" + L + "Map".
    std::string levelMapName(uint32_t level) const;

    // Each kept level in turn, from the first; the first failure stops the rest. True when all succeeded.
    bool loadAll(const std::string& folder);
    bool saveAll(const std::string& folder);
    bool write8BitAll(const std::string& folder) const;

    // Rebuilds every level map. `brush` is the square disc stamped for each blocked terrain block and along each
    // object cut line; `sliceHeights` the heights above an object's lowest point at which its collision mesh is
    // cut; `flags` the passes (MapBuildFlag); with `objectFlag` obstacles are drawn and structures are drawn last,
    // without the brush, with their doorways reopened.
    void build(const BitImage& brush, const std::vector<orn2::Vec2>& spawnPoints, const float* sliceHeights,
               uint32_t sliceCount, uint32_t flags, bool objectFlag);

    bool isBuilding() const { return building; }
    uint32_t getBuildFlags() const { return buildFlags; }
    // What the next build reads; maps already built keep what they were built from.
    void setTerrain(orn2::geom::ITerrain* theTerrain) { terrain = theTerrain; }
    // The ground the searches over these maps read heights and normals from; null without one.
    orn2::geom::ITerrain* getTerrain() const { return terrain; }
    void setMaxSlope(float radians) { maxSlope = radians; }
    void setWaterDepth(float depth) { waterDepth = depth; }
    float getWaterDepth() const { return waterDepth; }
    void setWaterCutOffDepth(float depth) { waterCutOffDepth = depth; }
    float getWaterCutOffDepth() const { return waterCutOffDepth; }
    float getMaxSlope() const { return maxSlope; }
    const std::string& getName() const { return name; }
    uint32_t getFirstLevel() const { return firstLevel; }
    uint32_t getLastLevel() const { return lastLevel; }

private:
    struct Build;

    std::unique_ptr<CellMap> makeLevel(const std::string& levelName, uint32_t level) const;
    void clearLevel(CellMap& map, uint32_t level) const;
    bool isTerrainCellBlocked(int32_t x, int32_t z, int32_t damageMaterial) const;
    void terrainPass(const BitImage& brush, int32_t damageMaterial);
    void objectPass(Build& b);
    void rasterizeObject(Build& b, orn2::world::IObject* object, const BitImage* brush);
    void drawSegment(const orn2::Vec3& p1, const orn2::Vec3& p2, const BitImage* brush, bool paint);
    void clearCoveredCells();
    void floodFromSpawnPoints(const std::vector<orn2::Vec2>& spawnPoints);
    void buildPyramid();

    bool building = false;
    uint32_t buildFlags = 7;
    std::string name;
    int32_t sizeXLog2;
    int32_t sizeZLog2;
    bool waterMap;
    float waterCutOffDepth = 1.0e9f;
    float waterDepth;
    float maxSlope;
    uint32_t firstLevel;
    uint32_t lastLevel;
    orn2::geom::ITerrain* terrain;
    std::unique_ptr<BitImage> blockedImage;
    std::vector<orn2::world::IObject*> surfaceObjects;
    std::vector<std::unique_ptr<CellMap>> levels;
};

}  // namespace kesk::vd::ai
