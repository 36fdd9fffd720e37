#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "AI/PathFinding/AStarLocalSearch.h"
#include "AI/PathFinding/MapPos.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class AStarResource;
struct AStarPointRing;
class IAIPathfinding;
class IPathBuffer;
class IAIPathfindingSetup;
class Vehicle;

// Set while the path-finding service exists: its constructor sets both, its destructor clears them.
inline IAIPathfinding* aiPathfinding = nullptr;
inline IAIPathfindingSetup* aiPathfindingSetup = nullptr;

// The path-finding service's queries, as bots, plans, the strategic AI and the console ask them. A vehicle is the
// index of a vehicle entry; -1 means no vehicle, which every validity test lets through. An index beyond the
// entries, or of an entry without a search type, is not valid and has no regions; cells outside the map are not
// valid and in no region either. Searches name the resource they run on by its index.
class IAIPathfinding {
public:
    IAIPathfinding() { aiPathfinding = this; }
    virtual ~IAIPathfinding() {
        if (aiPathfinding == this) aiPathfinding = nullptr;
    }
    IAIPathfinding(const IAIPathfinding&) = delete;
    IAIPathfinding& operator=(const IAIPathfinding&) = delete;

    virtual uint32_t getNSearchMaps() const = 0;
    virtual uint32_t getNSearchTypes() const = 0;
    virtual uint32_t getNVehicles() const = 0;
    // True for -1; otherwise whether the entry has a search type.
    virtual bool isVehicleUsed(int32_t vehicle) const = 0;
    virtual uint32_t getNumAStarResources() const = 0;
    // Empty for an index beyond the entries.
    virtual std::string getVehicleName(int32_t vehicle) const = 0;
    // The first entry of exactly that name (case counts); -1 for none.
    virtual int32_t getVehicleIndex(const std::string& name) const = 0;
    // The names of the vehicle's level maps and of its strategic map; empty for a vehicle that is not used.
    virtual std::string getVehicleLocalMapName(int32_t vehicle) const = 0;
    virtual std::string getVehicleStrategicMapName(int32_t vehicle) const = 0;
    // 0 for an index beyond the entries.
    virtual uint32_t getSmoothing(int32_t vehicle) const = 0;
    virtual uint32_t getSmoothingLevel(int32_t vehicle) const = 0;
    // The search type's level and its search map's last level; 0 for a vehicle that is not used.
    virtual uint32_t getVehicleLevel(int32_t vehicle) const = 0;
    virtual uint32_t getVehicleMaxLevel(int32_t vehicle) const = 0;

    // Walks the cells the segment passes through, from the cell of `from`, and stops at the first that is not
    // valid (at the vehicle's level, or at the given one). `lastValid` gets the last valid cell visited (`from`
    // itself when it is not valid); true when every cell was valid.
    virtual bool traceLine(int32_t vehicle, const orn2::Vec2& from, const orn2::Vec2& to,
                           orn2::Vec2* lastValid) const = 0;
    virtual bool traceLine(int32_t vehicle, const orn2::Vec2& from, const orn2::Vec2& to, uint32_t level,
                           orn2::Vec2* lastValid) const = 0;
    // `from` when it is valid, else the first valid cell of the same walk; false when none is.
    virtual bool findValidOnLine(int32_t vehicle, const orn2::Vec2& from, const orn2::Vec2& to,
                                 orn2::Vec2& found) const = 0;
    virtual bool findValidOnLine(int32_t vehicle, const orn2::Vec2& from, const orn2::Vec2& to, orn2::Vec2& found,
                                 uint32_t level) const = 0;
    // Changes whenever an answer of the vehicle's validity queries at its own level (the cell and position tests,
    // `traceLine`, `findValidOnLine`) may: a write to its map's cells, a change of the search types or of the map
    // geometry. An answer kept with the revision holds while the same vehicle is given the same revision.
    virtual uint64_t getValidityRevision(int32_t vehicle) const = 0;

    // Lends the resource at the front of the free list (first in, first out); false when none is free.
    virtual bool acquireAStarResource(uint32_t& index) = 0;
    // Gives it back, reset, to the back of the list; one beyond the number in service is deleted instead. The
    // caller's index becomes all ones in every case.
    virtual void releaseAStarResource(uint32_t& index) = 0;
    // The resource of the index while it exists; null otherwise.
    virtual AStarResource* getAStarResource(uint32_t index) const = 0;

    virtual bool isCellValid(int32_t vehicle, const MapPos& cell) const = 0;
    virtual bool isCellValid(int32_t vehicle, const MapPos& cell, uint32_t level) const = 0;
    // World coordinates truncated toward zero: -0.5 falls into cell 0, -1.0 outside.
    virtual bool isPositionValid(int32_t vehicle, const orn2::Vec2& position) const = 0;
    virtual bool isPositionValid(int32_t vehicle, const orn2::Vec2& position, uint32_t level) const = 0;

    // The cells the resource's last search closed, most recent first, at most maxPoints.
    virtual void getVisitedCells(uint32_t resource, uint32_t maxPoints, MapPos* points, uint32_t& count) const = 0;
    // The search type's record of the vehicle; null for a vehicle that is not used.
    virtual Vehicle* getVehicleTask(int32_t vehicle) const = 0;
    // The coarsest level, from the vehicle's last level down to its own, free at the cell; -1 when none is (and
    // for a vehicle that is not used or a cell outside the map). The cell form leaves the cell at the centre of
    // its cell of that level.
    virtual int32_t getCoarsestFreeLevel(int32_t vehicle, const orn2::Vec3& position) const = 0;
    virtual int32_t getCoarsestFreeLevel(int32_t vehicle, MapPos& cell) const = 0;

    // Whether `to` lies in the free box about `from` (bounds included); false unless both cells are valid.
    virtual bool isInLocalSearchRange(int32_t vehicle, const orn2::Vec3& from, const orn2::Vec3& to) = 0;
    virtual bool isInLocalSearchRange(int32_t vehicle, const MapPos& from, const MapPos& to) = 0;
    // The free box about `to` in world units and its centre; false, and `from` in all three, unless both are valid.
    virtual bool getLocalSearchArea(int32_t vehicle, const orn2::Vec2& position, orn2::Vec2& min, orn2::Vec2& max,
                                    orn2::Vec2& centre) = 0;
    virtual bool getLocalSearchArea(int32_t vehicle, const orn2::Vec2& from, const orn2::Vec2& to, orn2::Vec2& min,
                                    orn2::Vec2& max, orn2::Vec2& centre) = 0;
    // The free box about a valid cell; both corners the cell itself when it is inside but not valid, untouched
    // outside the map.
    virtual void getLocalSearchBox(int32_t vehicle, const MapPos& position, MapPos& max, MapPos& min) = 0;

    // One slice of a local search from `from` to `to` on the resource, within `budget` seconds, keeping out of
    // the circles (which may move `from` out of them); a new search unless `resume`. *running tells whether it
    // goes on; once it has ended the path goes to the buffer. False when a cell is not valid, the goal lies in a
    // circle, or the search failed.
    virtual bool searchLocal(uint32_t resource, int32_t vehicle, MapPos& from, const MapPos& to, float goalRadius,
                             double& budget, IPathBuffer& buffer, bool* running, bool resume,
                             const std::vector<GroundCircle>& avoid) = 0;
    // The same over the strategic map; from and to carry their regions in y.
    virtual bool searchStrategic(uint32_t resource, int32_t vehicle, const MapPos& from, const MapPos& to,
                                 float tolerance, double& budget, IPathBuffer& buffer, bool* running,
                                 bool resume) = 0;
    // A whole local search on the resource: at most maxPoints of its points from the start, their count in
    // `count`; false (count 0) when it failed. The ring form appends the path behind the ring's contents.
    virtual bool findLocalPath(uint32_t resource, int32_t vehicle, const orn2::Vec3& from, const orn2::Vec3& to,
                               float goalRadius, uint32_t maxPoints, MapPos* points, uint16_t& count) = 0;
    virtual bool findLocalPath(uint32_t resource, int32_t vehicle, const MapPos& from, const MapPos& to,
                               float goalRadius, uint32_t maxPoints, MapPos* points, uint16_t& count) = 0;
    virtual bool findLocalPath(uint32_t resource, int32_t vehicle, const MapPos& from, const MapPos& to,
                               float goalRadius, AStarPointRing& ring, bool& appended) = 0;
    // A whole strategic search between the regions of the two cells (the world form finds them): the region
    // points (x, region, z), at most maxPoints. False when either end has no region or no way joins them.
    virtual bool findStrategicPath(uint32_t resource, int32_t vehicle, const orn2::Vec3& from, const orn2::Vec3& to,
                                   uint32_t maxPoints, MapPos* points, uint16_t& count, float tolerance) = 0;
    virtual bool findStrategicPath(uint32_t resource, int32_t vehicle, const MapPos& from, const MapPos& to,
                                   uint32_t maxPoints, MapPos* points, uint16_t& count, float tolerance) = 0;

    // Regions; y carries a region where a cell is said to. Whether a and b lie in one strategic cell that has
    // region a.y, and a.y equals b.y.
    virtual bool isSameRegion(int32_t vehicle, const MapPos& a, const MapPos& b) const = 0;
    // The regions of the cell's strategic cell (0 to 4); *crowded, when given, whether it has more than four.
    virtual int32_t getRegionCount(int32_t vehicle, const MapPos& cell, bool* crowded) const = 0;
    // r when the strategic cell has region r, else the first of r + 1 to r + 3 it has, else r.
    virtual int32_t getNextRegion(int32_t vehicle, int32_t r, const MapPos& cell) const = 0;
    // Region r's point in the cell's strategic cell, with r in y; the cell itself for a region outside 0 to 3 or
    // a vehicle without regions.
    virtual MapPos getRegionPoint(int32_t vehicle, const MapPos& cell, int32_t r) const = 0;
    // The same with the region in the cell's y; false when it has none.
    virtual bool getRegionPoint(int32_t vehicle, const MapPos& cellAndRegion, MapPos& out) const = 0;
    // The point of the region the cell belongs to; false for a cell in none.
    virtual bool getRegionPointOfCell(int32_t vehicle, const MapPos& cell, MapPos& out) const = 0;
    // (cell x, its region, cell z); false for a cell in none.
    virtual bool getRegionOfCell(int32_t vehicle, const MapPos& cell, MapPos& out) const = 0;
    // Whether every search type's strategic map gives the cell a region (true with no search types).
    virtual bool checkStrategicPositionForAll(const MapPos& cell) const = 0;
    // Whether a strategic order may name the position for the vehicle: true for -1; false outside the world map
    // and for a vehicle without a search type; else whether its strategic map gives the position's cell a region.
    virtual bool checkStrategicPosition(int32_t vehicle, const orn2::Vec2& position) const = 0;
    // The cell when it is valid; else a region point of its strategic cell (its own region's, or the nearest),
    // else one of a strategic cell drawn at random from the nearest ring of cells that have regions. False when
    // no cell has any.
    virtual bool findValidCell(int32_t vehicle, const MapPos& position, MapPos& out) const = 0;
    // Appends the regions within the radius reached along links from the position's region; false outside the
    // map.
    virtual bool collectRegionsInRadius(int32_t vehicle, const MapPos& position, float radius,
                                        std::vector<MapPos>& out) = 0;
    // Appends the cells within the radius of the cell that lie in the cell's own region (the same strategic cell
    // and region): none for a cell in no region or a radius that is not positive. False only outside the map.
    virtual bool collectCellsAround(int32_t vehicle, const MapPos& cell, float radius,
                                    std::vector<MapPos>& out) const = 0;

    virtual void reset() = 0;
    virtual uint32_t getPathfindingDebugLevel() const = 0;
};

// The service's set-up: what the AI scripts declare, loading and building the maps, and the switches.
class IAIPathfindingSetup {
public:
    IAIPathfindingSetup() { aiPathfindingSetup = this; }
    virtual ~IAIPathfindingSetup() {
        if (aiPathfindingSetup == this) aiPathfindingSetup = nullptr;
    }
    IAIPathfindingSetup(const IAIPathfindingSetup&) = delete;
    IAIPathfindingSetup& operator=(const IAIPathfindingSetup&) = delete;

    virtual uint32_t getNVehicles() const = 0;
    // 0 to 64; false (nothing changed) beyond.
    virtual bool setNumAStarResources(uint32_t count) = 0;
    // maxSlope in degrees, kept in radians. False, nothing added, for a name that is not a plain file name or
    // levels outside 0 <= first <= last <= log2 of the map's size - 6 or spanning more than 6.
    virtual bool addSearchMap(const std::string& name, bool waterMap, float waterDepth, float maxSlope, float brush,
                              float sliceHeightA, float sliceHeightB, bool objectFlag, uint32_t firstLevel,
                              uint32_t lastLevel) = 0;
    // True only when a search type was made for a new pair of search map and level. Map -1 adds a vehicle without
    // a search type (false); a second vehicle of a pair shares its type (false). Nothing is added for another
    // map index beyond the maps, a level outside the map's first to last, or a name that is not a plain name.
    // A level of all ones (none given) is the map's first.
    virtual bool addSearchType(const std::string& name, int32_t searchMapIndex, uint32_t level) = 0;
    virtual bool isVehicleUsed(int32_t vehicle) const = 0;
    virtual void clearMaps() = 0;

    // Per search map; setters ignore an index beyond the maps, getters answer 0 for it. The slope here is radians.
    virtual void setSearchMapMaxSlope(uint32_t map, float radians) = 0;
    virtual float getSearchMapMaxSlope(uint32_t map) const = 0;
    virtual void setWaterDepth(uint32_t map, float depth) = 0;
    virtual float getWaterDepth(uint32_t map) const = 0;
    virtual void setWaterCutOffDepth(uint32_t map, float depth) = 0;
    virtual float getWaterCutOffDepth(uint32_t map) const = 0;
    virtual void setBrush(uint32_t map, float radius) = 0;
    virtual float getBrush(uint32_t map) const = 0;
    virtual void setMapSpawnPoints(uint32_t map, const std::vector<orn2::Vec2>& points) = 0;

    // Per vehicle, ignored for a vehicle that is not used. The smoothing level is held between the vehicle's level
    // and its map's last level.
    virtual void setSmoothing(int32_t vehicle, uint32_t smoothing) = 0;
    virtual uint32_t getSmoothing(int32_t vehicle) const = 0;
    virtual void setSmoothingLevel(int32_t vehicle, uint32_t level) = 0;
    virtual uint32_t getSmoothingLevel(int32_t vehicle) const = 0;
    virtual void setLocalLevelCost(int32_t vehicle, const std::vector<uint32_t>& costs) = 0;

    // From the level's "Pathfinding/" folder: every search map's levels, then, only when they all loaded, every
    // search type's strategic map. Each stops at the first failure; true when all loaded.
    virtual bool loadMaps() = 0;
    virtual bool loadSearchMaps() = 0;
    virtual bool loadSearchTypes() = 0;

    // Building and saving, each answering its report text.
    virtual std::string createMaps(int32_t vehicle) = 0;
    virtual std::string createSearchMap(int32_t vehicle) = 0;
    virtual std::string createSearchType(int32_t vehicle) = 0;
    virtual std::string createAllMaps() = 0;
    virtual std::string createAllSearchMaps() = 0;
    virtual std::string createAllSearchTypes() = 0;
    virtual std::string validateMaps() = 0;

    virtual void setObstacleMaxSpeed(float speed) = 0;
    virtual float getObstacleMaxSpeed() const = 0;
    virtual void setObstacleMaxAge(float seconds) = 0;
    virtual float getObstacleMaxAge() const = 0;
    virtual void reset() = 0;

    virtual void setAIMeshRendering(bool on) = 0;
    virtual bool isAIMeshRendering() const = 0;
    // The passes of the next build, one bit each.
    virtual void setMapLandscapeRendering(bool on) = 0;
    virtual bool isMapLandscapeRendering() const = 0;
    virtual void setMapFloodingRendering(bool on) = 0;
    virtual bool isMapFloodingRendering() const = 0;
    virtual void setMapObjectsRendering(bool on) = 0;
    virtual bool isMapObjectsRendering() const = 0;
    virtual void setMapTriRemovalRendering(bool on) = 0;
    virtual bool isMapTriRemovalRendering() const = 0;
    virtual void setMapObjectLocalRendering(bool on) = 0;
    virtual bool isMapObjectLocalRendering() const = 0;
    // Not supported: a warning, nothing else.
    virtual void compileAIMeshes() = 0;
    virtual void setPathfindingDebugLevel(uint32_t level) = 0;
    virtual uint32_t getPathfindingDebugLevel() const = 0;
};

}  // namespace kesk::vd::ai
