/*
 * Holds the path-finding maps of the AI and runs searches over them. A vehicle entry points at a
 * search type (a level and a strategic map), which points at a search map; several entries may
 * share a type and several types a map. A search checks its vehicle and resource, sets up the
 * search map's own local or strategic search object, and lets the A* resource lent to the caller
 * run it and write out the path. Those search objects belong to the map, so the vehicles on it
 * share them too.
 */
#include "AI/PathFinding/AIPathfinding.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <sstream>

#include "AI/AIPlayerRef.h"
#include "AI/PathFinding/AIMapGeometry.h"
#include "AI/PathFinding/AIMeshLoader.h"
#include "AI/PathFinding/AStarResource.h"
#include "AI/PathFinding/CellMap.h"
#include "AI/PathFinding/MapRevision.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/RandomGenerator.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Game/GameServer/IAIGame.h"

namespace kesk::vd::ai {

using orn2::c_DTWarning;
using orn2::Vec2;

namespace aipathfinding {
namespace {

// Serves twice: as the index left behind by a released resource, which getAStarResource answers
// with null, and as the level that asks addSearchType for the search map's first one.
constexpr uint32_t c_noIndex = ~0u;

// File names are folder + name + suffix, so a name may not climb out of the folder or name another.
bool isPlainName(const std::string& name) {
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
    if (name.find("..") != std::string::npos) return false;
    // A colon in second place would make the name start with a drive, as in "C:map".
    return !(name.size() >= 2 && name[1] == ':');
}

// While the extents are still 0, before a geometry is set, no cell is inside.
bool isInside(int64_t x, int64_t z) {
    return x >= 0 && z >= 0 && x < AIMapGeometry::sizeX && z < AIMapGeometry::sizeZ;
}

// A Vec2 holds the ground position, so its y is the world's z.
MapPos cellOf(const Vec2& position) { return AIMapGeometry::cellAt(position.x, position.y); }

// Gives the cell's corner, not its centre, and takes the cell number as the world coordinate. That
// matches cells of one world unit, as setWorldMapSize makes them.
Vec2 worldOf(const MapPos& cell) { return Vec2(float(cell.x), float(cell.z)); }

// Every cell the segment passes through, from the start cell, each handed to `visit` until it answers true
// (stop). Answers whether a visit stopped the walk. The walk steps along the major axis (z when the two spans are
// equal) and takes a step on the other when its error passes; the side cell then tested first is the one beside
// the new cell across the minor step, or the one behind it on the major axis, by the side the line passes the
// corner on, and both, minor side first, through the corner itself.
template <typename Visit>
bool walkSupercover(MapPos from, MapPos to, Visit&& visit) {
    if (visit(from)) return true;
    // The spans are taken in 64 bits because the difference of two 32-bit coordinates can
    // overflow.
    const int64_t dx = std::llabs(int64_t(to.x) - from.x), dz = std::llabs(int64_t(to.z) - from.z);
    const bool xMajor = dx > dz;
    const int64_t major = xMajor ? dx : dz, minor = xMajor ? dz : dx;
    const int32_t majorStep = (xMajor ? to.x >= from.x : to.z >= from.z) ? 1 : -1;
    const int32_t minorStep = (xMajor ? to.z >= from.z : to.x >= from.x) ? 1 : -1;
    // From here on a runs along the major axis and b along the minor one; the lambda below turns
    // the pair back into x and z.
    int32_t a = xMajor ? from.x : from.z, b = xMajor ? from.z : from.x;
    const auto cell = [xMajor](int32_t onMajor, int32_t onMinor) {
        return xMajor ? MapPos{onMajor, 0, onMinor} : MapPos{onMinor, 0, onMajor};
    };
    // The error starts in the middle of a cell, on a scale where a cell is 2 * major wide. From
    // (0,0) to (3,1) it starts at 3 with a limit of 6: the first step makes it 5 and visits (1,0).
    // The second makes it 7, so b moves to 1 and the error drops to 1.
    int64_t e = major;
    for (int64_t i = 0; i < major; ++i) {
        a += majorStep;
        int64_t next = e + 2 * minor;
        if (next > 2 * major) {
            b += minorStep;
            next -= 2 * major;
            // The sum tells on which side of the corner the line passes. In the walk to (3,1) it
            // is 5 + 1 = 6, exactly 2 * major, so both (2,0) and (1,1) are visited before (2,1).
            // From (0,0) to (2,1) it is 4 + 2 = 6 against 4, so only (1,1) is.
            const int64_t sum = e + next;
            if (sum <= 2 * major && visit(cell(a, b - minorStep))) return true;
            if (sum >= 2 * major && visit(cell(a - majorStep, b))) return true;
        }
        if (visit(cell(a, b))) return true;
        e = next;
    }
    return false;
}

}  // namespace
}  // namespace aipathfinding

// The level maps receive the terrain and the grid's extents as they stand at this moment, so the
// geometry has to be set before a search map is added.
SearchMap::SearchMap(const std::string& name, bool waterMap, float waterDepth, float maxSlopeDegrees, float theBrush,
                     float sliceHeightA, float sliceHeightB, bool theObjectFlag, uint32_t firstLevel,
                     uint32_t lastLevel)
    : brush(theBrush),
      objectFlag(theObjectFlag),
      sliceHeights{sliceHeightA, sliceHeightB},
      levelMaps(name, orn2::geom::terrain, waterMap, waterDepth, maxSlopeDegrees, firstLevel, lastLevel,
                AIMapGeometry::sizeXLog2, AIMapGeometry::sizeZLog2) {}

// The vehicle and its strategic map refer to each other: the map is made over the vehicle, and the
// vehicle is told of the map once both exist.
SearchType::SearchType(uint32_t theSearchMapIndex, SearchMap& theSearchMap, uint32_t vehicleIndex, uint32_t level,
                       const std::string& strategicMapName)
    : searchMapIndex(theSearchMapIndex),
      vehicle(theSearchMap.levelMaps, vehicleIndex, level, 0),
      strategicMap(std::make_unique<StrategicMap>(strategicMapName, vehicle, AIMapGeometry::sizeXLog2,
                                                  AIMapGeometry::sizeZLog2)),
      searchMap(&theSearchMap) {
    vehicle.setStrategicMap(strategicMap.get());
}

// Room for the largest permitted number of resources is reserved at once, so returning one to the
// free list need not allocate.
AIPathfinding::AIPathfinding() : layoutRevision(nextMapRevision()) { freeResources.reserve(c_maxAStarResources); }

AIPathfinding::~AIPathfinding() { clearMaps(); }

// The folder name is appended directly, so the level path has to end in a separator. Without a
// game server the result is a relative path.
std::string AIPathfinding::mapFolder() {
    const IAIGame* server = aiGame();
    return (server ? server->getGameLevelPath() : std::string()) + "Pathfinding/";
}

BitImage AIPathfinding::brushImage(float radius) {
    // No number is no radius.
    const float r = std::isnan(radius) ? 0.0f : std::fabs(radius);
    // The side is odd, so the image has a centre cell. The limit is tested before the cast,
    // because converting a float too large for the integer type is undefined.
    const float whole = std::trunc(r);
    // A radius past any map's size gives the widest brush a map can use.
    const uint32_t side = whole < 4096.0f ? 2 * uint32_t(whole) + 1 : 8193;
    BitImage image(side, side);
    if (side < 2) {
        image.set(0, 0, true);
        return image;
    }
    // The centre of the middle cell. For a radius of 2.5 the side is 5 and c is 2.5, so offsets
    // run from -2 to 2: (2,1) has 5 <= 6.25 and is set, (2,2) has 8 and is not. Only the four
    // corners stay clear, which leaves 21 cells.
    const float c = float(side / 2) + 0.5f;
    for (uint32_t j = 0; j < side; ++j)
        for (uint32_t i = 0; i < side; ++i) {
            const float di = (float(i) + 0.5f) - c, dj = (float(j) + 0.5f) - c;
            if (di * di + dj * dj <= r * r) image.set(i, j, true);
        }
    return image;
}

const VehicleEntry* AIPathfinding::entryOf(int32_t vehicle) const {
    return vehicle >= 0 && size_t(vehicle) < vehicles.size() ? vehicles[size_t(vehicle)].get() : nullptr;
}

// Null both for an index no vehicle has and for a vehicle that was added without a search type, so
// callers need one test for the two cases.
const SearchType* AIPathfinding::typeOf(int32_t vehicle) const {
    const VehicleEntry* entry = entryOf(vehicle);
    return entry ? entry->searchType : nullptr;
}

SearchMap* AIPathfinding::getSearchMap(uint32_t index) const {
    return index < searchMaps.size() ? searchMaps[index].get() : nullptr;
}

SearchType* AIPathfinding::getSearchType(uint32_t index) const {
    return index < searchTypes.size() ? searchTypes[index].get() : nullptr;
}

// The index -1 stands for no vehicle at all. It counts as used here, in line with isCellValid,
// which accepts any cell for it.
bool AIPathfinding::isVehicleUsed(int32_t vehicle) const { return vehicle == -1 || typeOf(vehicle) != nullptr; }

std::string AIPathfinding::getVehicleName(int32_t vehicle) const {
    const VehicleEntry* entry = entryOf(vehicle);
    return entry ? entry->name : std::string();
}

// Names are not kept unique when vehicles are added, so the first of several equal ones is found.
int32_t AIPathfinding::getVehicleIndex(const std::string& name) const {
    for (size_t i = 0; i < vehicles.size(); ++i)
        if (vehicles[i]->name == name) return int32_t(i);
    return -1;
}

std::string AIPathfinding::getVehicleLocalMapName(int32_t vehicle) const {
    const SearchType* type = typeOf(vehicle);
    return type ? type->searchMap->levelMaps.getName() : std::string();
}

std::string AIPathfinding::getVehicleStrategicMapName(int32_t vehicle) const {
    const SearchType* type = typeOf(vehicle);
    return type ? type->strategicMap->getName() : std::string();
}

uint32_t AIPathfinding::getSmoothing(int32_t vehicle) const {
    const VehicleEntry* entry = entryOf(vehicle);
    return entry ? entry->smoothing : 0;
}

uint32_t AIPathfinding::getSmoothingLevel(int32_t vehicle) const {
    const VehicleEntry* entry = entryOf(vehicle);
    return entry ? entry->smoothingLevel : 0;
}

uint32_t AIPathfinding::getVehicleLevel(int32_t vehicle) const {
    const SearchType* type = typeOf(vehicle);
    return type ? type->vehicle.getLevel() : 0;
}

uint32_t AIPathfinding::getVehicleMaxLevel(int32_t vehicle) const {
    const SearchType* type = typeOf(vehicle);
    return type ? type->vehicle.getLastLevel() : 0;
}

// Searches need a vehicle they can change. Casting the const away is well defined, as the search
// types are created as non-const objects and merely looked up through a const path. The vehicle
// belongs to the search type, so a change reaches each entry that shares it.
Vehicle* AIPathfinding::getVehicleTask(int32_t vehicle) const {
    const SearchType* type = typeOf(vehicle);
    return type ? const_cast<Vehicle*>(&type->vehicle) : nullptr;
}

bool AIPathfinding::isCellValid(int32_t vehicle, const MapPos& cell) const {
    if (vehicle == -1) return true;
    const SearchType* type = typeOf(vehicle);
    return type && isCellValid(vehicle, cell, type->vehicle.getLevel());
}

bool AIPathfinding::isCellValid(int32_t vehicle, const MapPos& cell, uint32_t level) const {
    // Tested before the bounds, so with no vehicle even a cell outside the map is valid.
    if (vehicle == -1) return true;
    const SearchType* type = typeOf(vehicle);
    if (!type || !aipathfinding::isInside(cell.x, cell.z)) return false;
    const CellMap* map = type->vehicle.getLevelMap(level);
    // A value of 0 marks a free cell. A level for which the vehicle has no map has no valid cells.
    return map && map->getValue(cell) == 0;
}

bool AIPathfinding::isPositionValid(int32_t vehicle, const Vec2& position) const {
    return isCellValid(vehicle, aipathfinding::cellOf(position));
}

bool AIPathfinding::isPositionValid(int32_t vehicle, const Vec2& position, uint32_t level) const {
    return isCellValid(vehicle, aipathfinding::cellOf(position), level);
}

bool AIPathfinding::traceLine(int32_t vehicle, const Vec2& from, const Vec2& to, Vec2* lastValid) const {
    return traceLine(vehicle, from, to, getVehicleLevel(vehicle), lastValid);
}

// Walks the cells under the segment and stops at the first invalid one. On a start that is itself
// invalid, lastValid receives the exact start position; otherwise it receives a cell corner, so
// even a clear line to (7.8, 3.2) reports (7, 3).
bool AIPathfinding::traceLine(int32_t vehicle, const Vec2& from, const Vec2& to, uint32_t level,
                              Vec2* lastValid) const {
    if (!isPositionValid(vehicle, from, level)) {
        if (lastValid) *lastValid = from;
        return false;
    }
    // Updated for the side cells at corners as well, so the last valid cell may be one beside the
    // line.
    MapPos last = aipathfinding::cellOf(from);
    const bool stopped = aipathfinding::walkSupercover(last, aipathfinding::cellOf(to), [&](const MapPos& cell) {
        if (!isCellValid(vehicle, cell, level)) return true;
        last = cell;
        return false;
    });
    if (lastValid) *lastValid = aipathfinding::worldOf(last);
    return !stopped;
}

bool AIPathfinding::findValidOnLine(int32_t vehicle, const Vec2& from, const Vec2& to, Vec2& found) const {
    return findValidOnLine(vehicle, from, to, found, getVehicleLevel(vehicle));
}

// The reverse of traceLine: it skips invalid cells and stops at the first valid one. A valid start
// is returned exactly as given, a later hit as its cell's corner, and found is left alone when the
// line has no valid cell.
bool AIPathfinding::findValidOnLine(int32_t vehicle, const Vec2& from, const Vec2& to, Vec2& found,
                                    uint32_t level) const {
    if (isPositionValid(vehicle, from, level)) {
        found = from;
        return true;
    }
    // Only cells inside the map can be valid: the walk need not go on once it has left the map for good.
    MapPos hit;
    const bool any = aipathfinding::walkSupercover(aipathfinding::cellOf(from), aipathfinding::cellOf(to),
                                                   [&](const MapPos& cell) {
                                                       if (!isCellValid(vehicle, cell, level)) return false;
                                                       hit = cell;
                                                       return true;
                                                   });
    if (any) found = aipathfinding::worldOf(hit);
    return any;
}

// Gives a number to compare against an earlier one when answers about valid cells have been kept.
// It covers the vehicle list, the grid and the level map at the vehicle's own level, not its other
// levels. Taking the larger of the revisions works only while later changes get higher numbers.
uint64_t AIPathfinding::getValidityRevision(int32_t vehicle) const {
    const Geometry geometry{AIMapGeometry::sizeX, AIMapGeometry::sizeZ, AIMapGeometry::invCellSizeX,
                            AIMapGeometry::invCellSizeZ};
    // The geometry is a set of plain globals that can change without a call to this class, so it
    // is compared on each request.
    if (!(geometry == seenGeometry)) {
        seenGeometry = geometry;
        layoutRevision = nextMapRevision();
    }
    uint64_t revision = layoutRevision;
    if (const SearchType* type = typeOf(vehicle))
        if (const CellMap* map = type->vehicle.getLevelMap(getVehicleLevel(vehicle)))
            revision = std::max(revision, map->getRevision());
    return revision;
}

std::unique_ptr<AStarResource> AIPathfinding::newResource() const {
    // The nothrow form gives null when memory runs out. Should the log call return, the null goes
    // into the list, and acquireAStarResource passes over it.
    std::unique_ptr<AStarResource> made(new (std::nothrow) AStarResource());
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

// Shrinking destroys the idle resources past the new count and leaves the lent ones to their
// release. Going from 4 to 2 while 3 is lent frees 2 at once and keeps 3. Going back to 4 before 3
// returns makes a new 2 and leaves 3 as it is, lent but within the count again.
bool AIPathfinding::setNumAStarResources(uint32_t count) {
    if (count > c_maxAStarResources) {
        VD_LOG(c_DTWarning) << "AI.numAStarResources " << count << " refused: the count runs from 0 to "
                            << c_maxAStarResources;
        return false;
    }
    const uint32_t current = numAStarResources;
    for (uint32_t i = count; i < current; ++i) {
        // One in use goes when it comes back.
        if (i < resources.size() && !resources[i].second) resources[i].first.reset();
        // The index must leave the free list too, or growing again would list it a second time.
        const auto at = std::find(freeResources.begin(), freeResources.end(), i);
        if (at != freeResources.end()) freeResources.erase(at);
    }
    for (uint32_t i = current; i < count; ++i) {
        if (i < resources.size()) {
            // Still lent from before a shrink: it joins the free list when it is released, not
            // now.
            if (resources[i].first) continue;
            resources[i] = {newResource(), false};
        } else {
            resources.emplace_back(newResource(), false);
        }
        freeResources.push_back(i);
    }
    numAStarResources = count;
    return true;
}

// Lends the resource that has been free longest. Entries that no longer have a usable resource are
// dropped on the way, and index is written only on success.
bool AIPathfinding::acquireAStarResource(uint32_t& index) {
    while (!freeResources.empty()) {
        const uint32_t i = freeResources.front();
        freeResources.erase(freeResources.begin());
        if (i >= numAStarResources || i >= resources.size() || !resources[i].first) continue;
        resources[i].second = true;
        index = i;
        return true;
    }
    return false;
}

void AIPathfinding::releaseAStarResource(uint32_t& index) {
    const uint32_t i = index;
    // The caller's index is cleared in any case, so it cannot be used to reach a resource that may
    // be lent to another search next.
    index = aipathfinding::c_noIndex;
    // Only a lent resource comes back: a second release of one index would lend it twice.
    if (i >= resources.size() || !resources[i].second) return;
    resources[i].second = false;
    if (i < numAStarResources) {
        // The finished search's state is wiped before the resource can be lent again.
        resources[i].first->reset();
        freeResources.push_back(i);
    } else {
        // The count was lowered while this one was out, so it is destroyed instead of returning to
        // the free list.
        resources[i].first.reset();
    }
}

AStarResource* AIPathfinding::getAStarResource(uint32_t index) const {
    return index < resources.size() ? resources[index].first.get() : nullptr;
}

void AIPathfinding::getVisitedCells(uint32_t resource, uint32_t maxPoints, MapPos* points, uint32_t& count) const {
    const AStarResource* r = getAStarResource(resource);
    // The limit is passed on as a signed number, so it is capped first to keep it from turning
    // negative.
    const int32_t limit = int32_t(std::min<uint32_t>(maxPoints, INT32_MAX));
    count = r && points ? uint32_t(r->getVisitedNodes(points, limit)) : 0;
}

int32_t AIPathfinding::getCoarsestFreeLevel(int32_t vehicle, const orn2::Vec3& position) const {
    // The other overload takes the cell by reference; here it is a local copy, so anything written
    // to it is lost to the caller.
    MapPos cell = aipathfinding::cellOf(Vec2(position.x, position.z));
    return getCoarsestFreeLevel(vehicle, cell);
}

int32_t AIPathfinding::getCoarsestFreeLevel(int32_t vehicle, MapPos& cell) const {
    const SearchType* type = typeOf(vehicle);
    if (!type || !aipathfinding::isInside(cell.x, cell.z)) return -1;
    return findLevel(type->vehicle, cell);
}

bool AIPathfinding::addSearchMap(const std::string& name, bool waterMap, float waterDepth, float maxSlope,
                                 float brush, float sliceHeightA, float sliceHeightB, bool objectFlag,
                                 uint32_t firstLevel, uint32_t lastLevel) {
    if (!aipathfinding::isPlainName(name)) {
        VD_LOG(c_DTWarning) << "AI.addSearchMap refused: \"" << name << "\" is not a plain name";
        return false;
    }
    // The coarsest level still leaves 64 cells along the shorter side: a 1024 by 2048 map has
    // logarithms 10 and 11, so level 4 is the last. Signed, because a map of fewer than 64 cells
    // gives a negative bound, which refuses any level.
    const int64_t coarsest = int64_t(std::min(AIMapGeometry::sizeXLog2, AIMapGeometry::sizeZLog2)) - 6;
    // The span is subtracted last: the first test has by then ruled out an unsigned difference
    // that wraps.
    if (firstLevel > lastLevel || int64_t(lastLevel) > coarsest || lastLevel - firstLevel > c_maxLevelSpan) {
        VD_LOG(c_DTWarning) << "AI.addSearchMap " << name << " refused: levels " << firstLevel << " to " << lastLevel
                            << " do not lie within 0 to " << coarsest << " and " << c_maxLevelSpan << " apart";
        return false;
    }
    std::unique_ptr<SearchMap> map(new (std::nothrow) SearchMap(name, waterMap, waterDepth, maxSlope, brush,
                                                                sliceHeightA, sliceHeightB, objectFlag, firstLevel,
                                                                lastLevel));
    if (!map) {
        VD_LOG_FATAL << "AI::Allocation failed";
        return false;
    }
    searchMaps.push_back(std::move(map));
    return true;
}

// Adds a vehicle and, when needed, the search type it uses. True means that a new search type was
// made; false covers a refusal as well as a vehicle added with no type or with a shared one. A
// caller who wants to know whether the vehicle exists has to look it up.
bool AIPathfinding::addSearchType(const std::string& name, int32_t searchMapIndex, uint32_t level) {
    if (!aipathfinding::isPlainName(name)) {
        VD_LOG(c_DTWarning) << "AI.addSearchType refused: \"" << name << "\" is not a plain name";
        return false;
    }
    // Every path below adds a vehicle, which answers from now on as its search type does.
    layoutRevision = nextMapRevision();
    auto entry = std::make_unique<VehicleEntry>();
    entry->name = name;
    // A vehicle without a search map still takes up an index, but isVehicleUsed answers false for
    // it.
    if (searchMapIndex == -1) {
        vehicles.push_back(std::move(entry));
        return false;
    }
    SearchMap* map = searchMapIndex >= 0 ? getSearchMap(uint32_t(searchMapIndex)) : nullptr;
    if (!map) return false;
    if (level == aipathfinding::c_noIndex) level = map->levelMaps.getFirstLevel();
    if (level < map->levelMaps.getFirstLevel() || level > map->levelMaps.getLastLevel()) {
        VD_LOG(c_DTWarning) << "AI.addSearchType " << name << " refused: level " << level << " lies outside "
                            << map->levelMaps.getFirstLevel() << " to " << map->levelMaps.getLastLevel();
        return false;
    }
    entry->smoothingLevel = level;
    // Two vehicles on the same search map and level share one search type, and with it the
    // strategic map named after the first. If "car" and then "truck" are added on map 0 at level
    // 1, truck's strategic map is called "car".
    for (const auto& type : searchTypes)
        if (type->searchMapIndex == uint32_t(searchMapIndex) && type->vehicle.getLevel() == level) {
            entry->searchType = type.get();
            vehicles.push_back(std::move(entry));
            return false;
        }
    // The size of the list is the index this vehicle is about to get, so the type has to be made
    // before the entry is pushed.
    searchTypes.push_back(
        std::make_unique<SearchType>(uint32_t(searchMapIndex), *map, uint32_t(vehicles.size()), level, name));
    // The entry keeps a plain pointer. It stays good while the list grows, since the list moves
    // its owning pointers and not the types.
    entry->searchType = searchTypes.back().get();
    vehicles.push_back(std::move(entry));
    return true;
}

// Goes from the users to the used: entries point at search types, and those refer to search maps.
void AIPathfinding::clearMaps() {
    layoutRevision = nextMapRevision();
    vehicles.clear();
    searchTypes.clear();
    searchMaps.clear();
}

// Also drops the resources that are still lent. A release that comes in later with an old index
// finds it outside the list and does nothing, as long as no new resources have been made.
void AIPathfinding::reset() {
    clearMaps();
    numAStarResources = 0;
    obstacleMaxSpeed = c_defaultObstacleMaxSpeed;
    obstacleMaxAge = c_defaultObstacleMaxAge;
    freeResources.clear();
    resources.clear();
}

// This setter and those that follow ignore an index no search map has, and their getters answer 0
// for one.
void AIPathfinding::setSearchMapMaxSlope(uint32_t map, float radians) {
    if (SearchMap* m = getSearchMap(map)) m->levelMaps.setMaxSlope(radians);
}
float AIPathfinding::getSearchMapMaxSlope(uint32_t map) const {
    const SearchMap* m = getSearchMap(map);
    return m ? m->levelMaps.getMaxSlope() : 0.0f;
}
void AIPathfinding::setWaterDepth(uint32_t map, float depth) {
    if (SearchMap* m = getSearchMap(map)) m->levelMaps.setWaterDepth(depth);
}
float AIPathfinding::getWaterDepth(uint32_t map) const {
    const SearchMap* m = getSearchMap(map);
    return m ? m->levelMaps.getWaterDepth() : 0.0f;
}
void AIPathfinding::setWaterCutOffDepth(uint32_t map, float depth) {
    if (SearchMap* m = getSearchMap(map)) m->levelMaps.setWaterCutOffDepth(depth);
}
float AIPathfinding::getWaterCutOffDepth(uint32_t map) const {
    const SearchMap* m = getSearchMap(map);
    return m ? m->levelMaps.getWaterCutOffDepth() : 0.0f;
}
// Read by buildSearchMap when it makes the brush image, so a new radius shows in the maps after
// the next build.
void AIPathfinding::setBrush(uint32_t map, float radius) {
    if (SearchMap* m = getSearchMap(map)) m->brush = radius;
}
float AIPathfinding::getBrush(uint32_t map) const {
    const SearchMap* m = getSearchMap(map);
    return m ? m->brush : 0.0f;
}
// A copy is kept for the next build; maps already built do not change.
void AIPathfinding::setMapSpawnPoints(uint32_t map, const std::vector<Vec2>& points) {
    if (SearchMap* m = getSearchMap(map)) m->spawnPoints = points;
}

void AIPathfinding::setSmoothing(int32_t vehicle, uint32_t smoothing) {
    // A search type was found, so the index is known to lie within the list. Smoothing is kept per
    // entry and is not shared with other vehicles of the type.
    if (typeOf(vehicle)) vehicles[size_t(vehicle)]->smoothing = smoothing;
}

void AIPathfinding::setSmoothingLevel(int32_t vehicle, uint32_t level) {
    const SearchType* type = typeOf(vehicle);
    if (!type) return;
    // For a vehicle at level 1 with last level 3, a request for 0 becomes 1 and one for 5 becomes
    // 3. The inner max keeps the upper bound from falling below the lower, which std::clamp does
    // not allow.
    vehicles[size_t(vehicle)]->smoothingLevel =
        std::clamp(level, type->vehicle.getLevel(), std::max(type->vehicle.getLevel(), type->vehicle.getLastLevel()));
}

void AIPathfinding::setLocalLevelCost(int32_t vehicle, const std::vector<uint32_t>& costs) {
    // Unlike the smoothing, the costs go to the shared search type and so apply to each vehicle
    // that uses it.
    if (Vehicle* task = getVehicleTask(vehicle)) task->setLocalLevelCost(costs);
}

// The strategic maps are loaded only once the search maps have loaded in full.
bool AIPathfinding::loadMaps() { return loadSearchMaps() && loadSearchTypes(); }

bool AIPathfinding::loadSearchMaps() {
    const std::string folder = mapFolder();
    for (const auto& map : searchMaps) {
        // A box found on the maps before is not the new maps' box.
        map->localSearch.forgetFreeBox();
        // Stops at the first map that fails, so the maps before it are already replaced and those
        // after it are untouched.
        if (!map->levelMaps.loadAll(folder)) return false;
    }
    return true;
}

bool AIPathfinding::loadSearchTypes() {
    const std::string folder = mapFolder();
    for (const auto& type : searchTypes)
        if (!type->strategicMap->load(folder)) return false;
    return true;
}

// Rebuilds the levels of one search map and writes them to the map folder. The result of the load
// before the build is not looked at, so missing files do not stop a first build.
void AIPathfinding::buildSearchMap(SearchMap& map) {
    // Map building fetches the objects' AI meshes through the one loader; one made here lives for this build.
    std::unique_ptr<AIMeshLoader> ownLoader;
    if (!aiMeshLoader) ownLoader = std::make_unique<AIMeshLoader>();
    const std::string folder = mapFolder();
    const BitImage brush = brushImage(map.brush);
    // The terrain may have been replaced since the map was added, so the current one is set again.
    map.levelMaps.setTerrain(orn2::geom::terrain);
    map.levelMaps.loadAll(folder);
    map.levelMaps.build(brush, map.spawnPoints, map.sliceHeights, 2, mapDebugFlags, map.objectFlag);
    // The free box was grown on the cells as they were before the build.
    map.localSearch.forgetFreeBox();
    map.levelMaps.saveAll(folder);
    map.levelMaps.write8BitAll(folder);
}

// Here too the load's result is ignored. Both callers load the search map's levels first.
void AIPathfinding::buildStrategicMap(SearchType& type) {
    const std::string folder = mapFolder();
    type.strategicMap->load(folder);
    type.strategicMap->build();
    type.strategicMap->save(folder);
}

std::string AIPathfinding::createMaps(int32_t vehicle) {
    std::ostringstream text;
    // The local maps must be built and saved first, because createSearchType loads them from their
    // files. Since C++17 chained shift operators evaluate their operands from left to right, which
    // gives that order.
    text << "Loading maps for " << getVehicleName(vehicle) << "\n"
         << createSearchMap(vehicle) << "\n"
         << createSearchType(vehicle);
    return text.str();
}

std::string AIPathfinding::createSearchMap(int32_t vehicle) {
    const SearchType* type = typeOf(vehicle);
    if (!type) return std::string();
    buildSearchMap(*type->searchMap);
    std::ostringstream text;
    text << "Local search map for " << getVehicleName(vehicle) << ":" << type->searchMap->levelMaps.getName()
         << " created";
    return text.str();
}

std::string AIPathfinding::createSearchType(int32_t vehicle) {
    SearchType* type = const_cast<SearchType*>(typeOf(vehicle));
    if (!type) return std::string();
    std::ostringstream text;
    // Replaces the levels in memory with the saved ones, so the strategic map is built from what
    // is on disk. If they do not load, nothing is built and the text says so.
    if (!type->searchMap->levelMaps.loadAll(mapFolder())) {
        text << "Unable to load local map " << getVehicleName(vehicle) << ":" << type->searchMap->levelMaps.getName();
        return text.str();
    }
    buildStrategicMap(*type);
    text << "Strategic search map created for " << getVehicleName(vehicle) << ":" << type->strategicMap->getName()
         << "\n";
    return text.str();
}

std::string AIPathfinding::createAllMaps() {
    std::ostringstream text;
    // The same order as in createMaps: the second call reads the files that the first one writes.
    text << createAllSearchMaps() << "\n" << createAllSearchTypes();
    return text.str();
}

std::string AIPathfinding::createAllSearchMaps() {
    std::ostringstream text;
    for (const auto& map : searchMaps) {
        buildSearchMap(*map);
        text << "Local search map " << map->levelMaps.getName() << " created \n";
    }
    return text.str();
}

std::string AIPathfinding::createAllSearchTypes() {
    const std::string folder = mapFolder();
    // The local maps are loaded for all types before the first build, so one that is lacking
    // leaves the strategic maps as they were.
    for (const auto& type : searchTypes)
        if (!type->searchMap->levelMaps.loadAll(folder)) {
            std::ostringstream text;
            text << "Unable to load local map " << type->searchMap->levelMaps.getName()
                 << " that is necessary for the generation of the strategic map.";
            return text.str();
        }
    std::ostringstream text;
    for (const auto& type : searchTypes) {
        buildStrategicMap(*type);
        text << "Strategic search map created for " << type->strategicMap->getName() << ".\n";
    }
    return text.str();
}

// One line for each search type whose strategic map is inconsistent; an empty text means none was
// found.
std::string AIPathfinding::validateMaps() {
    std::ostringstream text;
    for (const auto& type : searchTypes)
        if (!type->strategicMap->isConsistent())
            text << type->searchMap->levelMaps.getName() << ":" << type->strategicMap->getName() << " is incompatible"
                 << "\n";
    return text.str();
}

void AIPathfinding::compileAIMeshes() { VD_LOG(c_DTWarning) << "Unsupported function"; }

StrategicMap* AIPathfinding::strategicOf(int32_t vehicle) const {
    const SearchType* type = typeOf(vehicle);
    return type ? type->strategicMap.get() : nullptr;
}

SearchMap* AIPathfinding::searchMapOf(int32_t vehicle) const {
    const SearchType* type = typeOf(vehicle);
    return type ? type->searchMap : nullptr;
}

bool AIPathfinding::isInLocalSearchRange(int32_t vehicle, const orn2::Vec3& from, const orn2::Vec3& to) {
    return isInLocalSearchRange(vehicle, aipathfinding::cellOf(Vec2(from.x, from.z)),
                                aipathfinding::cellOf(Vec2(to.x, to.z)));
}

// Grows the free box about from and tests whether to lies in it, borders included. Both cells must
// be valid first, and the vehicle -1, which has no search map, gives false.
bool AIPathfinding::isInLocalSearchRange(int32_t vehicle, const MapPos& from, const MapPos& to) {
    SearchMap* map = searchMapOf(vehicle);
    if (!map || !isCellValid(vehicle, from) || !isCellValid(vehicle, to)) return false;
    map->localSearch.freeBoxAround(getVehicleTask(vehicle), from);
    MapPos min, max;
    map->localSearch.getFreeBox(min, max);
    return to.x >= min.x && to.x <= max.x && to.z >= min.z && to.z <= max.z;
}

bool AIPathfinding::getLocalSearchArea(int32_t vehicle, const Vec2& position, Vec2& min, Vec2& max, Vec2& centre) {
    return getLocalSearchArea(vehicle, position, position, min, max, centre);
}

bool AIPathfinding::getLocalSearchArea(int32_t vehicle, const Vec2& from, const Vec2& to, Vec2& min, Vec2& max,
                                       Vec2& centre) {
    SearchMap* map = searchMapOf(vehicle);
    const MapPos a = aipathfinding::cellOf(from), b = aipathfinding::cellOf(to);
    if (!map || !isCellValid(vehicle, a) || !isCellValid(vehicle, b)) {
        // On failure the three outputs collapse to the start position, so they are never left
        // unset.
        min = max = centre = from;
        return false;
    }
    // The box grows about `to` alone: kept while the same cell is asked again, as every driving bot does each step.
    map->localSearch.freeBoxAround(getVehicleTask(vehicle), b);
    MapPos boxMin, boxMax;
    map->localSearch.getFreeBox(boxMin, boxMax);
    min = aipathfinding::worldOf(boxMin);
    max = aipathfinding::worldOf(boxMax);
    // A box from (64, 0) to (127, 63) has its centre at (95.5, 31.5).
    centre = Vec2(min.x + (max.x - min.x) / 2.0f, min.y + (max.y - min.y) / 2.0f);
    return true;
}

// The outputs come as max, then min, the reverse of getFreeBox. A position outside the map, or a
// vehicle without a search map, leaves both as they were, while an invalid cell inside gives a box
// of that one cell.
void AIPathfinding::getLocalSearchBox(int32_t vehicle, const MapPos& position, MapPos& max, MapPos& min) {
    SearchMap* map = searchMapOf(vehicle);
    if (!map || !aipathfinding::isInside(position.x, position.z)) return;
    if (!isCellValid(vehicle, position)) {
        max = min = position;
        return;
    }
    map->localSearch.setupFreeBox(getVehicleTask(vehicle), position, position);
    map->localSearch.getFreeBox(min, max);
}

// Runs one slice of a local search within the budget. True with running set means the search needs
// another call with resume, and the buffer has not been written yet. True with running clear means
// the path is in the buffer.
bool AIPathfinding::searchLocal(uint32_t resource, int32_t vehicle, MapPos& from, const MapPos& to, float goalRadius,
                                double& budget, IPathBuffer& buffer, bool* running, bool resume,
                                const std::vector<GroundCircle>& avoid) {
    SearchMap* map = searchMapOf(vehicle);
    AStarResource* engine = getAStarResource(resource);
    if (!map || !engine || !isCellValid(vehicle, from) || !isCellValid(vehicle, to)) return false;
    // A resumed search goes on with the set-up of its first slice, which must still stand in the
    // map's local search object. The other vehicles on this map use the same object.
    if (!resume) {
        Vehicle* task = getVehicleTask(vehicle);
        if (!avoid.empty()) {
            // The set-up with circles to avoid can itself fail, and then the search does not start
            // and running is not written.
            if (!map->localSearch.setupAvoiding(task, from, to, avoid, goalRadius, 1.0f)) return false;
        } else {
            map->localSearch.setup(task, from, to, goalRadius, -1.0f);
        }
    }
    bool stillRunning = false;
    const bool ok = engine->searchSlice(map->localSearch, resume, stillRunning, budget);
    // Written before the failure test, so a caller sees the state after a failed slice as well.
    if (running) *running = stillRunning;
    if (!ok) return false;
    if (!stillRunning) engine->writePath(buffer);
    return true;
}

bool AIPathfinding::searchStrategic(uint32_t resource, int32_t vehicle, const MapPos& from, const MapPos& to,
                                    float tolerance, double& budget, IPathBuffer& buffer, bool* running,
                                    bool resume) {
    SearchMap* map = searchMapOf(vehicle);
    AStarResource* engine = getAStarResource(resource);
    if (!map || !engine || !isCellValid(vehicle, from) || !isCellValid(vehicle, to)) return false;
    // Set up again on each slice, resumed ones included, unlike the local search. The caller
    // therefore has to pass the same ends and tolerance until the search is done.
    map->strategicSearch.setup(getVehicleTask(vehicle), from, to, tolerance, MapPos{}, MapPos{});
    bool stillRunning = false;
    const bool ok = engine->searchSlice(map->strategicSearch, resume, stillRunning, budget);
    if (running) *running = stillRunning;
    if (!ok) return false;
    if (!stillRunning) engine->writePath(buffer);
    return true;
}

bool AIPathfinding::findLocalPath(uint32_t resource, int32_t vehicle, const orn2::Vec3& from, const orn2::Vec3& to,
                                  float goalRadius, uint32_t maxPoints, MapPos* points, uint16_t& count) {
    return findLocalPath(resource, vehicle, aipathfinding::cellOf(Vec2(from.x, from.z)),
                         aipathfinding::cellOf(Vec2(to.x, to.z)), goalRadius, maxPoints, points, count);
}

// Searches to the end in one call, without a budget. The count is 0 on every failure, and it
// counts as a search even when it is refused.
bool AIPathfinding::findLocalPath(uint32_t resource, int32_t vehicle, const MapPos& from, const MapPos& to,
                                  float goalRadius, uint32_t maxPoints, MapPos* points, uint16_t& count) {
    ++localPathSearches;
    count = 0;
    SearchMap* map = searchMapOf(vehicle);
    AStarResource* engine = getAStarResource(resource);
    if (!map || !engine || !points) return false;
    map->localSearch.setup(getVehicleTask(vehicle), from, to, goalRadius, -1.0f);
    if (!engine->search(map->localSearch)) return false;
    // The count is a 16-bit number, so no more than 65535 points are asked for.
    count = uint16_t(engine->getPath(points, int32_t(std::min<uint32_t>(maxPoints, UINT16_MAX)), nullptr));
    return true;
}

bool AIPathfinding::findLocalPath(uint32_t resource, int32_t vehicle, const MapPos& from, const MapPos& to,
                                  float goalRadius, AStarPointRing& ring, bool& appended) {
    ++localPathSearches;
    SearchMap* map = searchMapOf(vehicle);
    AStarResource* engine = getAStarResource(resource);
    if (!map || !engine) return false;
    map->localSearch.setup(getVehicleTask(vehicle), from, to, goalRadius, -1.0f);
    if (!engine->search(map->localSearch)) return false;
    engine->appendPathToRing(ring);
    // Set on success and not cleared on failure, so the caller has to start it at false.
    appended = true;
    return true;
}

bool AIPathfinding::findStrategicPath(uint32_t resource, int32_t vehicle, const orn2::Vec3& from,
                                      const orn2::Vec3& to, uint32_t maxPoints, MapPos* points, uint16_t& count,
                                      float tolerance) {
    const StrategicMap* strategic = strategicOf(vehicle);
    MapPos a = aipathfinding::cellOf(Vec2(from.x, from.z)), b = aipathfinding::cellOf(Vec2(to.x, to.z));
    // For strategic searches a cell's y carries its region number. A cell in no region gets -1,
    // which the overload below then refuses.
    a.y = strategic ? strategic->regionOf(a) : -1;
    b.y = strategic ? strategic->regionOf(b) : -1;
    return findStrategicPath(resource, vehicle, a, b, maxPoints, points, count, tolerance);
}

bool AIPathfinding::findStrategicPath(uint32_t resource, int32_t vehicle, const MapPos& from, const MapPos& to,
                                      uint32_t maxPoints, MapPos* points, uint16_t& count, float tolerance) {
    count = 0;
    SearchMap* map = searchMapOf(vehicle);
    AStarResource* engine = getAStarResource(resource);
    // An end in no region has no point to start or end at.
    if (!map || !engine || !points || !isSameRegion(vehicle, from, from) || !isSameRegion(vehicle, to, to))
        return false;
    map->strategicSearch.setup(getVehicleTask(vehicle), from, to, tolerance, MapPos{}, MapPos{});
    if (!engine->search(map->strategicSearch)) return false;
    count = uint16_t(engine->getPath(points, int32_t(std::min<uint32_t>(maxPoints, UINT16_MAX)), nullptr));
    return true;
}

// Compares the strategic cells, 64 cells wide, and then the region numbers in y. Along one axis 70
// and 127 both shift to 1 and match, while 128 gives 2. Called with the same cell twice, it tests
// whether that cell names an existing region.
bool AIPathfinding::isSameRegion(int32_t vehicle, const MapPos& a, const MapPos& b) const {
    const StrategicMap* strategic = strategicOf(vehicle);
    const StrategicCell* cell = strategic ? strategic->cellAt(a) : nullptr;
    return cell && (a.x >> 6) == (b.x >> 6) && (a.z >> 6) == (b.z >> 6) && StrategicMap::regionExists(*cell, a.y) &&
           a.y == b.y;
}

int32_t AIPathfinding::getRegionCount(int32_t vehicle, const MapPos& cell, bool* crowded) const {
    const StrategicMap* strategic = strategicOf(vehicle);
    const StrategicCell* record = strategic ? strategic->cellAt(cell) : nullptr;
    // Written even where there is no strategic cell, as false.
    if (crowded) *crowded = record && StrategicMap::isCrowded(*record);
    return record ? StrategicMap::regionCount(*record) : 0;
}

// Finds the first existing region from r on, r itself included. With regions 0 and 2, asking with
// 1 gives 2. When there is none r comes back unchanged, so the caller must check that the answer
// exists.
int32_t AIPathfinding::getNextRegion(int32_t vehicle, int32_t r, const MapPos& cell) const {
    const StrategicMap* strategic = strategicOf(vehicle);
    const StrategicCell* record = strategic ? strategic->cellAt(cell) : nullptr;
    if (!record) return r;
    for (int32_t next = r; next <= r + 3; ++next)
        if (StrategicMap::regionExists(*record, next)) return next;
    return r;
}

MapPos AIPathfinding::getRegionPoint(int32_t vehicle, const MapPos& cell, int32_t r) const {
    const StrategicMap* strategic = strategicOf(vehicle);
    const StrategicCell* record = strategic ? strategic->cellAt(cell) : nullptr;
    // A strategic cell has up to four regions, 0 to 3. Another number, or a cell outside the
    // strategic map, gives back the cell it was asked for.
    return record && r >= 0 && r < 4 ? StrategicMap::regionPoint(cell, *record, r) : cell;
}

bool AIPathfinding::getRegionPoint(int32_t vehicle, const MapPos& cellAndRegion, MapPos& out) const {
    if (!isSameRegion(vehicle, cellAndRegion, cellAndRegion)) return false;
    out = getRegionPoint(vehicle, cellAndRegion, cellAndRegion.y);
    return true;
}

bool AIPathfinding::getRegionPointOfCell(int32_t vehicle, const MapPos& cell, MapPos& out) const {
    const StrategicMap* strategic = strategicOf(vehicle);
    const int32_t region = strategic ? strategic->regionOf(cell) : -1;
    if (region < 0) return false;
    // A region was found for the cell, so its strategic cell exists and cellAt can be dereferenced
    // without a test.
    out = StrategicMap::regionPoint(cell, *strategic->cellAt(cell), region);
    return true;
}

bool AIPathfinding::getRegionOfCell(int32_t vehicle, const MapPos& cell, MapPos& out) const {
    const StrategicMap* strategic = strategicOf(vehicle);
    const int32_t region = strategic ? strategic->regionOf(cell) : -1;
    if (region < 0) return false;
    // Stores the region in y, the form that findStrategicPath and isSameRegion expect.
    out = MapPos{cell.x, region, cell.z};
    return true;
}

// With no search types there is nothing to fail, and the answer is true.
bool AIPathfinding::checkStrategicPositionForAll(const MapPos& cell) const {
    for (const auto& type : searchTypes)
        if (type->strategicMap->regionOf(cell) < 0) return false;
    return true;
}

bool AIPathfinding::checkStrategicPosition(int32_t vehicle, const Vec2& position) const {
    if (vehicle == -1) return true;
    const MapPos cell = aipathfinding::cellOf(position);
    if (!aipathfinding::isInside(cell.x, cell.z)) return false;
    const StrategicMap* strategic = strategicOf(vehicle);
    return strategic && strategic->regionOf(cell) >= 0;
}

// Looks for a usable cell near the position: first the cell itself, then a region point in its own
// strategic cell, then one in the nearest ring of strategic cells that has regions. It fails when
// the vehicle has no strategic map or the whole map has no region.
bool AIPathfinding::findValidCell(int32_t vehicle, const MapPos& position, MapPos& out) const {
    if (isCellValid(vehicle, position)) {
        out = position;
        return true;
    }
    const StrategicMap* strategic = strategicOf(vehicle);
    if (!strategic) return false;
    MapPos pos = position;
    // A position off the map is moved to the nearest border cell, so the search starts at the edge
    // closest to it.
    if (!aipathfinding::isInside(pos.x, pos.z)) {
        pos.x = std::clamp(pos.x, 0, std::max(0, AIMapGeometry::sizeX - 1));
        pos.z = std::clamp(pos.z, 0, std::max(0, AIMapGeometry::sizeZ - 1));
    }
    // The region point of the strategic cell nearest pos in |dx| + |dz|, the first of equals.
    const auto nearestIn = [&pos](const MapPos& corner, const StrategicCell& cell) {
        MapPos best{};
        // Negative until a first region has been measured, so that one is taken whatever its
        // distance.
        int64_t bestDistance = -1;
        for (int32_t r = 0; r < 4; ++r) {
            if (!StrategicMap::regionExists(cell, r)) continue;
            const MapPos p = StrategicMap::regionPoint(corner, cell, r);
            const int64_t d = std::llabs(int64_t(p.x) - pos.x) + std::llabs(int64_t(p.z) - pos.z);
            if (bestDistance < 0 || d < bestDistance) {
                best = p;
                bestDistance = d;
            }
        }
        return best;
    };
    const StrategicCell* own = strategic->cellAt(pos);
    if (own && StrategicMap::regionCount(*own) > 0) {
        const int32_t region = strategic->regionOf(pos);
        // A position within a region gets that region's point even if another region's point is
        // closer; distance decides only when it lies in none.
        out = region >= 0 ? StrategicMap::regionPoint(pos, *own, region) : nearestIn(pos, *own);
        return true;
    }
    // Rings of strategic cells about pos's, widened on every side that can still move, until one has regions.
    int64_t x0 = pos.x & ~63, x1 = x0, z0 = pos.z & ~63, z1 = z0;
    // In the order low x, low z, high x, high z. A side is marked once it can move no further, and
    // its bound then stays put.
    bool stuck[4] = {};
    std::vector<MapPos> candidates;
    const auto widen = [](bool& sideStuck, bool canMove, int64_t& bound, int64_t by) {
        if (sideStuck) return;
        if (canMove) bound += by;
        else sideStuck = true;
    };
    // Each round moves the bounds out by one strategic cell. From x = 200 the start is 192, and
    // the first round covers 128 to 256 if the map reaches that far. A side that is stuck is
    // walked again, but its older cells have already been found without regions.
    while (candidates.empty()) {
        widen(stuck[0], x0 - 64 >= 0, x0, -64);
        widen(stuck[1], z0 - 64 >= 0, z0, -64);
        widen(stuck[2], x1 + 64 < AIMapGeometry::sizeX, x1, 64);
        widen(stuck[3], z1 + 64 < AIMapGeometry::sizeZ, z1, 64);
        // No side has moved in this round, so the rectangle already covers the map and there is
        // nothing left to look at.
        if (stuck[0] && stuck[1] && stuck[2] && stuck[3]) return false;
        const auto consider = [&](int64_t x, int64_t z) {
            const MapPos corner{int32_t(x), 0, int32_t(z)};
            const StrategicCell* cell = strategic->cellAt(corner);
            if (cell && StrategicMap::regionCount(*cell) > 0) candidates.push_back(corner);
        };
        for (int64_t z = z0; z <= z1; z += 64) {
            consider(x0, z);
            consider(x1, z);
        }
        // The corners were taken with the columns above, so the rows leave out both ends.
        for (int64_t x = x0 + 64; x <= x1 - 64; x += 64) {
            consider(x, z0);
            consider(x, z1);
        }
    }
    // Any strategic cell of the ring may be drawn, not the closest one, so repeated calls can give
    // different cells. The min keeps a draw of 1 from pointing past the end. Within the drawn cell
    // the point nearest the position is taken.
    const size_t index =
        std::min(size_t(float(candidates.size()) * orn2::globalRandom.uniform()), candidates.size() - 1);
    out = nearestIn(candidates[index], *strategic->cellAt(candidates[index]));
    return true;
}

bool AIPathfinding::collectRegionsInRadius(int32_t vehicle, const MapPos& position, float radius,
                                           std::vector<MapPos>& out) {
    StrategicMap* strategic = strategicOf(vehicle);
    if (!strategic || !aipathfinding::isInside(position.x, position.z)) return false;
    // A radius of zero, below zero or NaN collects nothing but still counts as success.
    if (radius > 0.0f) strategic->collectRegionsInRadius(position, out, radius);
    return true;
}

// Appends the cells within the radius that belong to the same region as the centre. False means
// only that the centre is off the map; true may come with nothing added, as for a centre in no
// region.
bool AIPathfinding::collectCellsAround(int32_t vehicle, const MapPos& cell, float radius,
                                       std::vector<MapPos>& out) const {
    if (!aipathfinding::isInside(cell.x, cell.z)) return false;
    const StrategicMap* strategic = strategicOf(vehicle);
    const int32_t region = strategic && radius > 0.0f ? strategic->regionOf(cell) : -1;
    if (region < 0) return true;
    // A region lies within one strategic cell: the search goes no farther than the cell's own.
    const int32_t side = StrategicMap::c_cellSize;
    // The mask finds the corner by clearing the low bits, which needs a side that is a power of
    // two.
    const int32_t cornerX = cell.x & ~(side - 1), cornerZ = cell.z & ~(side - 1);
    // Capped before the cast, so a huge radius cannot overflow. With a side of 64, cell (100, 70)
    // and radius 10 have the corner (64, 64): x runs from 90 to 110, but z from 64 instead of 60,
    // up to 80.
    const int32_t reach = int32_t(std::min(radius, float(side)));
    const int32_t x0 = std::max(cornerX, cell.x - reach), z0 = std::max(cornerZ, cell.z - reach);
    const int32_t x1 = std::min({cornerX + side - 1, cell.x + reach, AIMapGeometry::sizeX - 1});
    const int32_t z1 = std::min({cornerZ + side - 1, cell.z + reach, AIMapGeometry::sizeZ - 1});
    const float limit = radius * radius;
    for (int32_t z = z0; z <= z1; ++z)
        for (int32_t x = x0; x <= x1; ++x) {
            const float dx = float(x - cell.x), dz = float(z - cell.z);
            const MapPos candidate{x, 0, z};
            // The loops cover a square, so the distance test cuts it to a circle. It comes first
            // because it is cheaper than the region lookup.
            if (dx * dx + dz * dz <= limit && strategic->regionOf(candidate) == region) out.push_back(candidate);
        }
    return true;
}

}  // namespace kesk::vd::ai
