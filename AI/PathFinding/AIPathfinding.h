#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AI/PathFinding/AStarLocalSearch.h"
#include "AI/PathFinding/AStarStrategicSearch.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/PathFinding/LevelMapSet.h"
#include "AI/PathFinding/StrategicMap.h"
#include "AI/PathFinding/Vehicle.h"
#include "Engine/Core/Vec2.h"

namespace kesk::vd::ai {

class AStarResource;

// One set of level maps of the level, as one "AI.addSearchMap" declared it, with what its next build reads and
// the two searches over it that the queries set up.
struct SearchMap {
    SearchMap(const std::string& name, bool waterMap, float waterDepth, float maxSlopeDegrees, float brush,
              float sliceHeightA, float sliceHeightB, bool objectFlag, uint32_t firstLevel, uint32_t lastLevel);

    float brush;
    bool objectFlag;
    float sliceHeights[2];
    std::vector<orn2::Vec2> spawnPoints;
    LevelMapSet levelMaps;
    AStarLocalSearch localSearch;
    AStarStrategicSearch strategicSearch;
};

// One search map at one level, with its strategic map, named after the vehicle the type was made for.
struct SearchType {
    SearchType(uint32_t searchMapIndex, SearchMap& searchMap, uint32_t vehicleIndex, uint32_t level,
               const std::string& strategicMapName);

    uint32_t searchMapIndex;
    Vehicle vehicle;
    std::unique_ptr<StrategicMap> strategicMap;
    SearchMap* searchMap;
};

// One named kind of AI vehicle.
struct VehicleEntry {
    std::string name;
    uint32_t smoothing = 5;
    uint32_t smoothingLevel = 0;
    // Shared with the other entries of the same pair; null for a vehicle without one.
    SearchType* searchType = nullptr;
};

// The AI's one path-finding service: the search maps, search types and vehicles the AI scripts declare, their
// loading from and building into the level's "Pathfinding/" folder, the pool of A* search resources lent to
// searches, and the queries on the maps. The AI main object makes it, and a fresh one when it shuts down.
class AIPathfinding final : public IAIPathfinding, public IAIPathfindingSetup {
public:
    static constexpr uint32_t c_defaultMapDebugFlags = 15;
    static constexpr uint32_t c_maxAStarResources = 64;
    static constexpr uint32_t c_maxLevelSpan = 6;
    static constexpr float c_defaultObstacleMaxSpeed = 1.0f;
    static constexpr float c_defaultObstacleMaxAge = 10.0f;

    AIPathfinding();
    ~AIPathfinding() override;

    // The folder every map file is read from and written to: the game's level path + "Pathfinding/" (the bare
    // "Pathfinding/" without a game).
    static std::string mapFolder();
    // The disc of that radius (its sign ignored) that a build stamps: side 2 × trunc(|r|) + 1.
    static BitImage brushImage(float radius);

    // Both interfaces
    uint32_t getNVehicles() const override { return uint32_t(vehicles.size()); }
    bool isVehicleUsed(int32_t vehicle) const override;
    void reset() override;
    uint32_t getPathfindingDebugLevel() const override { return pathfindingDebugLevel; }

    // IAIPathfinding
    uint32_t getNSearchMaps() const override { return uint32_t(searchMaps.size()); }
    uint32_t getNSearchTypes() const override { return uint32_t(searchTypes.size()); }
    uint32_t getNumAStarResources() const override { return numAStarResources; }
    std::string getVehicleName(int32_t vehicle) const override;
    int32_t getVehicleIndex(const std::string& name) const override;
    std::string getVehicleLocalMapName(int32_t vehicle) const override;
    std::string getVehicleStrategicMapName(int32_t vehicle) const override;
    uint32_t getSmoothing(int32_t vehicle) const override;
    uint32_t getSmoothingLevel(int32_t vehicle) const override;
    uint32_t getVehicleLevel(int32_t vehicle) const override;
    uint32_t getVehicleMaxLevel(int32_t vehicle) const override;
    bool traceLine(int32_t vehicle, const orn2::Vec2& from, const orn2::Vec2& to,
                   orn2::Vec2* lastValid) const override;
    bool traceLine(int32_t vehicle, const orn2::Vec2& from, const orn2::Vec2& to, uint32_t level,
                   orn2::Vec2* lastValid) const override;
    bool findValidOnLine(int32_t vehicle, const orn2::Vec2& from, const orn2::Vec2& to,
                         orn2::Vec2& found) const override;
    bool findValidOnLine(int32_t vehicle, const orn2::Vec2& from, const orn2::Vec2& to, orn2::Vec2& found,
                         uint32_t level) const override;
    uint64_t getValidityRevision(int32_t vehicle) const override;
    bool acquireAStarResource(uint32_t& index) override;
    void releaseAStarResource(uint32_t& index) override;
    AStarResource* getAStarResource(uint32_t index) const override;
    bool isCellValid(int32_t vehicle, const MapPos& cell) const override;
    bool isCellValid(int32_t vehicle, const MapPos& cell, uint32_t level) const override;
    bool isPositionValid(int32_t vehicle, const orn2::Vec2& position) const override;
    bool isPositionValid(int32_t vehicle, const orn2::Vec2& position, uint32_t level) const override;
    void getVisitedCells(uint32_t resource, uint32_t maxPoints, MapPos* points, uint32_t& count) const override;
    Vehicle* getVehicleTask(int32_t vehicle) const override;
    int32_t getCoarsestFreeLevel(int32_t vehicle, const orn2::Vec3& position) const override;
    int32_t getCoarsestFreeLevel(int32_t vehicle, MapPos& cell) const override;
    bool isInLocalSearchRange(int32_t vehicle, const orn2::Vec3& from, const orn2::Vec3& to) override;
    bool isInLocalSearchRange(int32_t vehicle, const MapPos& from, const MapPos& to) override;
    bool getLocalSearchArea(int32_t vehicle, const orn2::Vec2& position, orn2::Vec2& min, orn2::Vec2& max,
                            orn2::Vec2& centre) override;
    bool getLocalSearchArea(int32_t vehicle, const orn2::Vec2& from, const orn2::Vec2& to, orn2::Vec2& min,
                            orn2::Vec2& max, orn2::Vec2& centre) override;
    void getLocalSearchBox(int32_t vehicle, const MapPos& position, MapPos& max, MapPos& min) override;
    bool searchLocal(uint32_t resource, int32_t vehicle, MapPos& from, const MapPos& to, float goalRadius,
                     double& budget, IPathBuffer& buffer, bool* running, bool resume,
                     const std::vector<GroundCircle>& avoid) override;
    bool searchStrategic(uint32_t resource, int32_t vehicle, const MapPos& from, const MapPos& to, float tolerance,
                         double& budget, IPathBuffer& buffer, bool* running, bool resume) override;
    bool findLocalPath(uint32_t resource, int32_t vehicle, const orn2::Vec3& from, const orn2::Vec3& to,
                       float goalRadius, uint32_t maxPoints, MapPos* points, uint16_t& count) override;
    bool findLocalPath(uint32_t resource, int32_t vehicle, const MapPos& from, const MapPos& to, float goalRadius,
                       uint32_t maxPoints, MapPos* points, uint16_t& count) override;
    bool findLocalPath(uint32_t resource, int32_t vehicle, const MapPos& from, const MapPos& to, float goalRadius,
                       AStarPointRing& ring, bool& appended) override;
    bool findStrategicPath(uint32_t resource, int32_t vehicle, const orn2::Vec3& from, const orn2::Vec3& to,
                           uint32_t maxPoints, MapPos* points, uint16_t& count, float tolerance) override;
    bool findStrategicPath(uint32_t resource, int32_t vehicle, const MapPos& from, const MapPos& to,
                           uint32_t maxPoints, MapPos* points, uint16_t& count, float tolerance) override;
    bool isSameRegion(int32_t vehicle, const MapPos& a, const MapPos& b) const override;
    int32_t getRegionCount(int32_t vehicle, const MapPos& cell, bool* crowded) const override;
    int32_t getNextRegion(int32_t vehicle, int32_t r, const MapPos& cell) const override;
    MapPos getRegionPoint(int32_t vehicle, const MapPos& cell, int32_t r) const override;
    bool getRegionPoint(int32_t vehicle, const MapPos& cellAndRegion, MapPos& out) const override;
    bool getRegionPointOfCell(int32_t vehicle, const MapPos& cell, MapPos& out) const override;
    bool getRegionOfCell(int32_t vehicle, const MapPos& cell, MapPos& out) const override;
    bool checkStrategicPositionForAll(const MapPos& cell) const override;
    bool checkStrategicPosition(int32_t vehicle, const orn2::Vec2& position) const override;
    bool findValidCell(int32_t vehicle, const MapPos& position, MapPos& out) const override;
    bool collectRegionsInRadius(int32_t vehicle, const MapPos& position, float radius,
                                std::vector<MapPos>& out) override;
    bool collectCellsAround(int32_t vehicle, const MapPos& cell, float radius,
                            std::vector<MapPos>& out) const override;

    // IAIPathfindingSetup
    bool setNumAStarResources(uint32_t count) override;
    bool addSearchMap(const std::string& name, bool waterMap, float waterDepth, float maxSlope, float brush,
                      float sliceHeightA, float sliceHeightB, bool objectFlag, uint32_t firstLevel,
                      uint32_t lastLevel) override;
    bool addSearchType(const std::string& name, int32_t searchMapIndex, uint32_t level) override;
    void clearMaps() override;
    void setSearchMapMaxSlope(uint32_t map, float radians) override;
    float getSearchMapMaxSlope(uint32_t map) const override;
    void setWaterDepth(uint32_t map, float depth) override;
    float getWaterDepth(uint32_t map) const override;
    void setWaterCutOffDepth(uint32_t map, float depth) override;
    float getWaterCutOffDepth(uint32_t map) const override;
    void setBrush(uint32_t map, float radius) override;
    float getBrush(uint32_t map) const override;
    void setMapSpawnPoints(uint32_t map, const std::vector<orn2::Vec2>& points) override;
    void setSmoothing(int32_t vehicle, uint32_t smoothing) override;
    void setSmoothingLevel(int32_t vehicle, uint32_t level) override;
    void setLocalLevelCost(int32_t vehicle, const std::vector<uint32_t>& costs) override;
    bool loadMaps() override;
    bool loadSearchMaps() override;
    bool loadSearchTypes() override;
    std::string createMaps(int32_t vehicle) override;
    std::string createSearchMap(int32_t vehicle) override;
    // Loads the vehicle's level maps, then builds its strategic map over them and saves it.
    std::string createSearchType(int32_t vehicle) override;
    std::string createAllMaps() override;
    std::string createAllSearchMaps() override;
    // Every search type's level maps loaded first; nothing is built after the first that does not load.
    std::string createAllSearchTypes() override;
    // A line for each search type whose strategic map puts a region point on a cell its level map blocks.
    std::string validateMaps() override;
    void setObstacleMaxSpeed(float speed) override { obstacleMaxSpeed = speed; }
    float getObstacleMaxSpeed() const override { return obstacleMaxSpeed; }
    void setObstacleMaxAge(float seconds) override { obstacleMaxAge = seconds; }
    float getObstacleMaxAge() const override { return obstacleMaxAge; }
    void setAIMeshRendering(bool on) override { aiMeshRendering = on; }
    bool isAIMeshRendering() const override { return aiMeshRendering; }
    void setMapLandscapeRendering(bool on) override { setMapDebugFlag(MBFTerrain, on); }
    bool isMapLandscapeRendering() const override { return mapDebugFlags & MBFTerrain; }
    void setMapFloodingRendering(bool on) override { setMapDebugFlag(MBFFlooding, on); }
    bool isMapFloodingRendering() const override { return mapDebugFlags & MBFFlooding; }
    void setMapObjectsRendering(bool on) override { setMapDebugFlag(MBFObjectLines, on); }
    bool isMapObjectsRendering() const override { return mapDebugFlags & MBFObjectLines; }
    void setMapTriRemovalRendering(bool on) override { setMapDebugFlag(MBFSurfaces, on); }
    bool isMapTriRemovalRendering() const override { return mapDebugFlags & MBFSurfaces; }
    void setMapObjectLocalRendering(bool on) override { setMapDebugFlag(MBFObjectImages, on); }
    bool isMapObjectLocalRendering() const override { return mapDebugFlags & MBFObjectImages; }
    void compileAIMeshes() override;
    void setPathfindingDebugLevel(uint32_t level) override { pathfindingDebugLevel = level; }

    uint32_t getMapDebugFlags() const { return mapDebugFlags; }
    // Null for an index beyond the lists.
    SearchMap* getSearchMap(uint32_t index) const;
    SearchType* getSearchType(uint32_t index) const;
    // The resource indexes free to lend, front first.
    const std::vector<uint32_t>& getFreeResources() const { return freeResources; }
    // How many whole local searches `findLocalPath` has run.
    uint64_t getLocalPathSearchCount() const { return localPathSearches; }

private:
    struct LineWalk;

    void setMapDebugFlag(uint32_t bit, bool on) { mapDebugFlags = on ? mapDebugFlags | bit : mapDebugFlags & ~bit; }
    // The entry of the index, or null; the used one also needs its search type.
    const VehicleEntry* entryOf(int32_t vehicle) const;
    const SearchType* typeOf(int32_t vehicle) const;
    // The type's strategic map, null for a vehicle not used.
    StrategicMap* strategicOf(int32_t vehicle) const;
    // The search map of a used vehicle, null otherwise.
    SearchMap* searchMapOf(int32_t vehicle) const;
    // Builds, saves and writes the images of one search map's levels.
    void buildSearchMap(SearchMap& map);
    // Loads (what it can), builds and saves one type's strategic map.
    void buildStrategicMap(SearchType& type);
    std::unique_ptr<AStarResource> newResource() const;

    std::vector<std::unique_ptr<SearchMap>> searchMaps;
    std::vector<std::unique_ptr<SearchType>> searchTypes;
    std::vector<std::unique_ptr<VehicleEntry>> vehicles;
    float obstacleMaxSpeed = c_defaultObstacleMaxSpeed;
    float obstacleMaxAge = c_defaultObstacleMaxAge;
    uint32_t numAStarResources = 0;
    // At most the most resources, so its storage, reserved once, never grows.
    std::vector<uint32_t> freeResources;
    std::vector<std::pair<std::unique_ptr<AStarResource>, bool>> resources;
    bool aiMeshRendering = false;
    uint32_t mapDebugFlags = c_defaultMapDebugFlags;
    uint32_t pathfindingDebugLevel = 0;
    uint64_t localPathSearches = 0;
    // What the validity answers read besides the maps' cells: the search types (a new revision at each change),
    // and the geometry the cells are found by, as last seen (it may be set without the service knowing).
    struct Geometry {
        int32_t sizeX = 0, sizeZ = 0;
        float invCellSizeX = 0.0f, invCellSizeZ = 0.0f;
        bool operator==(const Geometry&) const = default;
    };
    mutable uint64_t layoutRevision;
    mutable Geometry seenGeometry;
};

}  // namespace kesk::vd::ai
