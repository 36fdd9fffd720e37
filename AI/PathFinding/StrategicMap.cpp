/*
 * Divides the map into square cells of 64 units, numbers up to four connected free regions in
 * each, and records which regions of neighbouring cells reach one another. Building floods every
 * cell first, then runs local searches between region points to fill the link bits. Queries read
 * the cells, their links and the Info map, which holds region numbers by ground position; saving
 * and loading carry all of these. The map has to be built or loaded before it is queried.
 */
#include "AI/PathFinding/StrategicMap.h"

#include <algorithm>
#include <cstdlib>

#include "AI/PathFinding/AStarLocalSearch.h"
#include "AI/PathFinding/AStarResource.h"
#include "AI/PathFinding/Vehicle.h"
#include "Engine/Core/StreamHolder.h"

namespace kesk::vd::ai {

namespace strategicmap {
namespace {

constexpr int32_t c_side = StrategicMap::c_cellSize;
constexpr int32_t c_points = c_side * c_side;
constexpr uint16_t c_noRegion = 0xFFFF;
// Kept in the top bits of a cell's first two point bytes, above the six bits an offset of 0 to 63
// needs.
constexpr uint8_t c_crowded = 0x40;
// The low half of a cell's flags marks regions during a radius query; the high half says which
// regions exist.
constexpr uint8_t c_markBits = 0x0F;
// Four bytes of links, eight of points, one of flags and three of zeros.
constexpr uint32_t c_recordBytes = 16;
// The Info map's tiles are one strategic cell wide; its cells are never wider than that.
constexpr int32_t c_infoTileLog2 = 6;
// Doubles as the number of region 3, so a reader needs the cell's own data to tell the two apart.
constexpr uint32_t c_infoNone = 3;

void putWord(std::vector<uint8_t>& bytes, uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(word >> shift));
}

uint32_t wordAt(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// The centre of the level's cell holding the in-cell offset (the offset itself at level 0), taken back into the
// cell.
int32_t pointOffset(int32_t offset, int32_t level) {
    if (level <= 0) return offset & (c_side - 1);
    // Offset 21 at level 3 lies in the cell starting at 16, whose centre is 20. At level 7 the
    // centre, 64, is past the strategic cell and wraps to 0.
    const int64_t cell = int64_t(offset) & -(int64_t(1) << level);
    return int32_t((cell + (int64_t(1) << (level - 1))) & (c_side - 1));
}

}  // namespace
}  // namespace strategicmap

namespace sm = strategicmap;

// The work state of a cell's analysis, kept across cells so a build allocates it once.
struct StrategicMap::FloodState {
    std::vector<uint8_t> visited = std::vector<uint8_t>(size_t(sm::c_points));
    std::vector<uint16_t> regionIds = std::vector<uint16_t>(size_t(sm::c_points));
    // Points are marked visited as they are queued, so none enters twice and one slot per point is
    // enough.
    std::vector<uint16_t> queue = std::vector<uint16_t>(size_t(sm::c_points));
};

// Keeps a pointer to the vehicle, which must outlive this map. A side shorter than one cell still
// gets one cell; a side of 2^9 units gets 8.
StrategicMap::StrategicMap(const std::string& name, Vehicle& vehicle, int32_t sizeXLog2, int32_t sizeZLog2)
    : m_name(name),
      m_vehicle(&vehicle),
      m_cellsXLog2(std::max(0, sizeXLog2 - c_cellSizeLog2)),
      m_cellsZLog2(std::max(0, sizeZLog2 - c_cellSizeLog2)),
      m_cellsX(1 << m_cellsXLog2),
      m_cellsZ(1 << m_cellsZLog2),
      m_visited(size_t(sm::c_points)) {
    m_cells.resize(size_t(m_cellsX) * size_t(m_cellsZ));
    const int32_t infoCellLog2 = std::min(int32_t(vehicle.getLevel()) + 1, sm::c_infoTileLog2);
    m_infoMap = std::make_unique<CellMap>(name + "Info", infoCellLog2, 1, sm::c_infoTileLog2,
                                          m_cellsXLog2 + c_cellSizeLog2, m_cellsZLog2 + c_cellSizeLog2);
}

bool StrategicMap::isInside(int64_t x, int64_t z) const {
    return x >= 0 && z >= 0 && x < int64_t(m_cellsX) * c_cellSize && z < int64_t(m_cellsZ) * c_cellSize;
}

const StrategicCell* StrategicMap::cellAt(const MapPos& point) const {
    return isInside(point.x, point.z) ? &cellOf(point.x >> c_cellSizeLog2, point.z >> c_cellSizeLog2) : nullptr;
}

const StrategicCell* StrategicMap::cellAtIndex(int32_t cellX, int32_t cellZ) const {
    if (cellX < 0 || cellZ < 0 || cellX >= m_cellsX || cellZ >= m_cellsZ) return nullptr;
    return &cellOf(cellX, cellZ);
}

int32_t StrategicMap::regionCount(const StrategicCell& cell) {
    int32_t count = 0;
    for (int32_t r = 0; r < 4; ++r) count += regionExists(cell, r);
    return count;
}

// Any point of the cell serves as the corner, since the low bits are masked off. y carries the
// region number, so joins clears it before searching.
MapPos StrategicMap::regionPoint(const MapPos& cellCorner, const StrategicCell& cell, int32_t r) {
    return MapPos{(cellCorner.x & ~(c_cellSize - 1)) + regionPointX(cell, r), r,
                  (cellCorner.z & ~(c_cellSize - 1)) + regionPointZ(cell, r)};
}

// Ground outside the map counts as blocked, and so does all ground when there is no level map.
bool StrategicMap::isFreeAtFirstLevel(int64_t x, int64_t z) const {
    const CellMap* map = m_vehicle->getLevelMap();
    return map && isInside(x, z) && map->getValue(MapPos{int32_t(x), 0, int32_t(z)}) == 0;
}

// Runs in two passes, because linking a cell reads the region points of its north and east
// neighbours, which must already be analysed. The Info tiles are made private before the first
// write and shared again after the last.
void StrategicMap::build() {
    const MapPos whole{};
    m_infoMap->makeTilesPrivate(whole, whole);
    const int32_t width = m_cellsX * c_cellSize, height = m_cellsZ * c_cellSize;
    // An Info cell is twice the first level's; one write per cell is a write at every point.
    const int32_t infoStep = 1 << std::min(int32_t(m_vehicle->getLevel()) + 1, sm::c_infoTileLog2);
    for (int32_t z = 0; z < height; z += infoStep)
        for (int32_t x = 0; x < width; x += infoStep) m_infoMap->setValue(MapPos{x, 0, z}, sm::c_infoNone);

    FloodState state;
    for (int32_t cz = 0; cz < m_cellsZ; ++cz)
        for (int32_t cx = 0; cx < m_cellsX; ++cx) analyseCell(cx, cz, state);

    for (int32_t cz = 0; cz < m_cellsZ; ++cz)
        for (int32_t cx = 0; cx < m_cellsX; ++cx) {
            StrategicCell& cell = cellOf(cx, cz);
            const auto link = [&](int32_t otherX, int32_t otherZ, uint32_t firstBit) {
                const StrategicCell& other = cellOf(otherX, otherZ);
                for (int32_t r = 0; r < 4; ++r)
                    for (int32_t q = 0; q < 4; ++q)
                        if (regionExists(cell, r) && regionExists(other, q) && joins(cx, cz, r, otherX, otherZ, q))
                            cell.links |= 1u << (firstBit + uint32_t(4 * r + q));
            };
            // Only north and east are stored; south and west are read from the neighbour's word.
            // North takes bits 0 to 15, east 16 to 31: region 2 here to region 1 in the east cell
            // is bit 16 + 4 × 2 + 1 = 25.
            if (cz + 1 < m_cellsZ) link(cx, cz + 1, 0);
            if (cx + 1 < m_cellsX) link(cx + 1, cz, 16);
        }
    m_infoMap->shareTiles(whole, whole);
}

// Finds the cell's regions by breadth-first floods over free points, four neighbours each, without
// leaving the cell. Each flood also picks its region's point. The four largest regions are then
// numbered and written to the Info map.
void StrategicMap::analyseCell(int32_t cellX, int32_t cellZ, FloodState& state) {
    const int32_t cornerX = cellX * c_cellSize, cornerZ = cellZ * c_cellSize;
    const int32_t first = int32_t(m_vehicle->getLevel()), last = int32_t(m_vehicle->getLastLevel());
    // Points within one first-level cell read the same, so one seed per such cell is enough. The
    // flood itself steps by single points, so sizes count points.
    const int32_t step = first < c_cellSizeLog2 ? 1 << first : c_cellSize;
    std::fill(state.visited.begin(), state.visited.end(), uint8_t(0));
    std::fill(state.regionIds.begin(), state.regionIds.end(), sm::c_noRegion);
    struct Region {
        int32_t size, id, x, z;
    };
    std::vector<Region> regions;
    // The coarsest level free at the point (the first, which the flood asked, at least).
    const auto coarsestFree = [&](int32_t x, int32_t z) {
        for (int32_t level = last; level > first; --level) {
            const CellMap* map = m_vehicle->getLevelMap(uint32_t(level));
            if (map && map->getValue(MapPos{cornerX + x, 0, cornerZ + z}) == 0) return level;
        }
        return first;
    };
    for (int32_t z = 0; z < sm::c_side; z += step)
        for (int32_t x = 0; x < sm::c_side; x += step) {
            const int32_t seed = z * sm::c_side + x;
            if (state.visited[size_t(seed)] || !isFreeAtFirstLevel(cornerX + x, cornerZ + z)) continue;
            // At most one region for every two points of the cell: the ids fit below the mark of none.
            const int32_t id = int32_t(regions.size());
            size_t head = 0, tail = 0;
            state.queue[tail++] = uint16_t(seed);
            state.visited[size_t(seed)] = 1;
            state.regionIds[size_t(seed)] = uint16_t(id);
            int32_t bestLevel = 0, bestDistance = 64, bestX = x, bestZ = z;
            while (head < tail) {
                const int32_t p = state.queue[head++];
                const int32_t px = p & (sm::c_side - 1), pz = p >> c_cellSizeLog2;
                const int32_t level = coarsestFree(px, pz);
                const int32_t distance = std::abs(32 - px) + std::abs(32 - pz);
                // The coarsest free level wins, then nearness to the cell's centre (32, 32); a
                // full tie keeps the point flooded first.
                if (level > bestLevel || (level == bestLevel && distance < bestDistance)) {
                    bestLevel = level;
                    bestDistance = distance;
                    bestX = px;
                    bestZ = pz;
                }
                const int32_t next[4][2] = {{px - 1, pz}, {px + 1, pz}, {px, pz - 1}, {px, pz + 1}};
                for (const auto& n : next) {
                    if (n[0] < 0 || n[1] < 0 || n[0] >= sm::c_side || n[1] >= sm::c_side) continue;
                    const int32_t index = n[1] * sm::c_side + n[0];
                    if (state.visited[size_t(index)] || !isFreeAtFirstLevel(cornerX + n[0], cornerZ + n[1])) continue;
                    state.visited[size_t(index)] = 1;
                    state.regionIds[size_t(index)] = uint16_t(id);
                    state.queue[tail++] = uint16_t(index);
                }
            }
            regions.push_back(Region{int32_t(tail), id, sm::pointOffset(bestX, bestLevel),
                                     sm::pointOffset(bestZ, bestLevel)});
        }

    StrategicCell& cell = cellOf(cellX, cellZ);
    cell = StrategicCell{};
    // Has to come after the reset above and before the offsets below, which preserve these top
    // bits through the 0xC0 mask.
    if (regions.size() > 4) cell.points[0] = cell.points[1] = sm::c_crowded;
    // Largest first; of equal sizes the one found later.
    std::stable_sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) {
        return a.size != b.size ? a.size > b.size : a.id > b.id;
    });
    // Ids follow the order of discovery, region numbers the order of size: sizes 50, 900 and 300
    // for ids 0, 1 and 2 give numbered = {1, 2, 0, -1}.
    int32_t numbered[4] = {-1, -1, -1, -1};
    for (int32_t r = 0; r < 4 && size_t(r) < regions.size(); ++r) {
        cell.points[size_t(2 * r)] = uint8_t((cell.points[size_t(2 * r)] & 0xC0) | regions[size_t(r)].x);
        cell.points[size_t(2 * r + 1)] = uint8_t((cell.points[size_t(2 * r + 1)] & 0xC0) | regions[size_t(r)].z);
        cell.flags |= uint8_t(1u << (4 + r));
        numbered[r] = regions[size_t(r)].id;
    }
    for (int32_t z = 0; z < sm::c_side; z += step)
        for (int32_t x = 0; x < sm::c_side; x += step) {
            const uint16_t id = state.regionIds[size_t(z * sm::c_side + x)];
            if (id == sm::c_noRegion) continue;
            // Regions after the fourth match no number and write nothing here; regionOf tells them
            // from region 3.
            for (int32_t r = 0; r < 4; ++r)
                if (numbered[r] == int32_t(id)) m_infoMap->setValue(MapPos{cornerX + x, 0, cornerZ + z}, uint32_t(r));
        }
}

// Searches between the two region points within the rectangle of the two cells, so a way round
// through a third cell does not count. The other cell must lie north or east: cells (0, 0) and (1,
// 0) give the rectangle (0, 0) to (128, 64).
bool StrategicMap::joins(int32_t cellX, int32_t cellZ, int32_t r, int32_t otherX, int32_t otherZ, int32_t q) const {
    const MapPos corner{cellX * c_cellSize, 0, cellZ * c_cellSize};
    const MapPos otherCorner{otherX * c_cellSize, 0, otherZ * c_cellSize};
    MapPos start = regionPoint(corner, cellOf(cellX, cellZ), r);
    MapPos goal = regionPoint(otherCorner, cellOf(otherX, otherZ), q);
    start.y = goal.y = 0;
    // The two cells side by side: this one's corner to the far corner of the other.
    const MapPos regionMax{otherCorner.x + c_cellSize, 0, otherCorner.z + c_cellSize};
    AStarLocalSearch search;
    search.setupInRegion(m_vehicle, start, goal, corner, regionMax);
    AStarResource& engine = globalAStarResource();
    const bool found = engine.search(search);
    engine.reset();
    return found;
}

// Gives -1 for ground that is blocked, outside, or in a region without a number. Info values 0 to
// 2 name the region directly; 3 is ambiguous and is settled by the cell's flags or, in a crowded
// cell, by a flood.
int32_t StrategicMap::regionOf(const MapPos& point) const {
    if (!isFreeAtFirstLevel(point.x, point.z)) return -1;
    const StrategicCell& cell = *cellAt(point);
    const int32_t v = int32_t(m_infoMap->getValue(point));
    if (v < int32_t(sm::c_infoNone)) return regionExists(cell, v) ? v : -1;
    // 3 is region 3 and every region past it: only a crowded cell has those.
    if (isCrowded(cell)) return reachesRegion3(point, cell) ? 3 : -1;
    return regionExists(cell, 3) ? 3 : -1;
}

// Floods by the same four-neighbour rule as analyseCell, so the point belongs to region 3 when the
// flood meets that region's stored point. It overwrites m_visited, which calls on the same map
// share, so two must not run at once.
bool StrategicMap::reachesRegion3(const MapPos& point, const StrategicCell& cell) const {
    const int32_t cornerX = point.x & ~(c_cellSize - 1), cornerZ = point.z & ~(c_cellSize - 1);
    const int32_t target = regionPointZ(cell, 3) * sm::c_side + regionPointX(cell, 3);
    std::fill(m_visited.begin(), m_visited.end(), uint8_t(0));
    std::vector<uint16_t> queue;
    queue.reserve(size_t(sm::c_points));
    const int32_t seed = (point.z - cornerZ) * sm::c_side + (point.x - cornerX);
    queue.push_back(uint16_t(seed));
    m_visited[size_t(seed)] = 1;
    for (size_t head = 0; head < queue.size(); ++head) {
        const int32_t p = queue[head];
        if (p == target) return true;
        const int32_t px = p & (sm::c_side - 1), pz = p >> c_cellSizeLog2;
        const int32_t next[4][2] = {{px - 1, pz}, {px + 1, pz}, {px, pz - 1}, {px, pz + 1}};
        for (const auto& n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= sm::c_side || n[1] >= sm::c_side) continue;
            const int32_t index = n[1] * sm::c_side + n[0];
            if (m_visited[size_t(index)] || !isFreeAtFirstLevel(cornerX + n[0], cornerZ + n[1])) continue;
            m_visited[size_t(index)] = 1;
            queue.push_back(uint16_t(index));
        }
    }
    return false;
}

// Walks the links depth first from the region under the point, appending region points with their
// numbers in y. Without a region there, nothing is appended. The marks are written into the cells,
// so calls on the same map must not overlap.
void StrategicMap::collectRegionsInRadius(const MapPos& point, std::vector<MapPos>& out, float radius) {
    // Written as a negation so that a NaN radius is refused too.
    if (!(radius > 0.0f)) return;
    const int32_t startRegion = regionOf(point);
    if (startRegion < 0) return;
    const float limit = radius * radius;
    const size_t appendedFrom = out.size();
    // The depth-first visit with its frames kept by hand: each frame is a region being visited, the neighbour
    // region q it has come to and the side it tries next (0 north, 1 east, 2 south, 3 west).
    struct Frame {
        int32_t cellX, cellZ, r, q, side;
    };
    std::vector<Frame> frames;
    const auto visit = [&](int32_t cellX, int32_t cellZ, int32_t r) {
        const MapPos at = regionPoint(MapPos{cellX * c_cellSize, 0, cellZ * c_cellSize}, cellOf(cellX, cellZ), r);
        // Appended before the distance test, so a region past the radius is listed but not walked
        // through. With radius 100, one that is 60 and 90 away (3600 + 8100 > 10000) gets no
        // frame.
        out.push_back(at);
        const float dx = float(at.x) - float(point.x), dz = float(at.z) - float(point.z);
        if (dx * dx + dz * dz > limit) return;
        frames.push_back(Frame{cellX, cellZ, r, 0, 0});
    };
    const auto marked = [&](int32_t cellX, int32_t cellZ, int32_t q) {
        return (cellOf(cellX, cellZ).flags >> q) & 1u;
    };
    const auto mark = [&](int32_t cellX, int32_t cellZ, int32_t q) {
        cellOf(cellX, cellZ).flags |= uint8_t(1u << q);
    };
    visit(point.x >> c_cellSizeLog2, point.z >> c_cellSizeLog2, startRegion);
    while (!frames.empty()) {
        // A copy, since visit can grow the vector and move its frames.
        const Frame f = frames.back();
        if (f.q > 3) {
            frames.pop_back();
            continue;
        }
        const StrategicCell& c = cellOf(f.cellX, f.cellZ);
        const auto nextQ = [&] {
            frames.back().q += 1;
            frames.back().side = 0;
        };
        const auto linked = [](uint32_t links, int32_t bit) { return (links >> bit) & 1u; };
        switch (f.side) {
            case 0: {
                if (!linked(c.links, 4 * f.r + f.q)) {
                    frames.back().side = 1;
                    break;
                }
                if (f.cellZ + 1 >= m_cellsZ || marked(f.cellX, f.cellZ + 1, f.q)) {
                    nextQ();
                    break;
                }
                mark(f.cellX, f.cellZ + 1, f.q);
                // The next side is stored before the visit, which may push a frame; back() would
                // then be the neighbour's.
                frames.back().side = 1;
                visit(f.cellX, f.cellZ + 1, f.q);
                break;
            }
            case 1: {
                if (!linked(c.links, 16 + 4 * f.r + f.q)) {
                    frames.back().side = 2;
                    break;
                }
                if (f.cellX + 1 >= m_cellsX || marked(f.cellX + 1, f.cellZ, f.q)) {
                    nextQ();
                    break;
                }
                mark(f.cellX + 1, f.cellZ, f.q);
                frames.back().side = 2;
                visit(f.cellX + 1, f.cellZ, f.q);
                break;
            }
            case 2: {
                const int32_t sz = f.cellZ - 1;
                // The link to the south is kept in the southern cell, with that cell's region
                // first: from region 1 here to region 2 there it is bit 4 × 2 + 1 = 9. West works
                // the same way with the east bits.
                if (sz < 0 || !regionExists(cellOf(f.cellX, sz), f.q) || marked(f.cellX, sz, f.q) ||
                    !linked(cellOf(f.cellX, sz).links, 4 * f.q + f.r)) {
                    nextQ();
                    break;
                }
                mark(f.cellX, sz, f.q);
                frames.back().side = 3;
                visit(f.cellX, sz, f.q);
                break;
            }
            default: {
                const int32_t wx = f.cellX - 1;
                const bool go = wx >= 0 && regionExists(cellOf(wx, f.cellZ), f.q) && !marked(wx, f.cellZ, f.q) &&
                                linked(cellOf(wx, f.cellZ).links, 16 + 4 * f.q + f.r);
                nextQ();
                if (go) {
                    mark(wx, f.cellZ, f.q);
                    visit(wx, f.cellZ, f.q);
                }
                break;
            }
        }
    }
    // Each mark was followed by a visit that appended its region, so the new entries lead to every
    // marked cell. Entries from before the call are left alone.
    for (size_t i = appendedFrom; i < out.size(); ++i)
        cellOf(out[i].x >> c_cellSizeLog2, out[i].z >> c_cellSizeLog2).flags &= uint8_t(~sm::c_markBits);
}

// Tests each region's point against the present first-level map; one that is now blocked fails the
// whole map. Links and Info values are not checked.
bool StrategicMap::isConsistent() const {
    const CellMap* map = m_vehicle->getLevelMap();
    if (!map) return false;
    for (int32_t cz = 0; cz < m_cellsZ; ++cz)
        for (int32_t cx = 0; cx < m_cellsX; ++cx) {
            const StrategicCell& cell = cellOf(cx, cz);
            for (int32_t r = 0; r < 4; ++r)
                if (regionExists(cell, r) &&
                    map->getValue(regionPoint(MapPos{cx * c_cellSize, 0, cz * c_cellSize}, cell, r)) != 0)
                    return false;
        }
    return true;
}

// Writes the two cell counts, then 16 bytes per cell: 8 × 8 cells take 8 + 64 × 16 = 1032 bytes.
// The Info map is saved even after a short write, but both must succeed.
bool StrategicMap::save(const std::string& folder) {
    orn2::io::StreamHolder file;
    if (!file.open(folder + m_name + ".raw", orn2::io::FDCreateAlways, orn2::io::FAReadWrite, 0)) return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(8 + m_cells.size() * sm::c_recordBytes);
    sm::putWord(bytes, uint32_t(m_cellsX));
    sm::putWord(bytes, uint32_t(m_cellsZ));
    for (const StrategicCell& cell : m_cells) {
        sm::putWord(bytes, cell.links);
        bytes.insert(bytes.end(), cell.points.begin(), cell.points.end());
        // The work marks are 0 at rest.
        bytes.push_back(uint8_t(cell.flags & ~sm::c_markBits));
        bytes.insert(bytes.end(), 3, uint8_t(0));
    }
    // A short write (a full disk) is a failed save, not a map half on disk reported as written.
    const bool written = bytes.size() <= UINT32_MAX && file.write(bytes.data(), uint32_t(bytes.size())) == bytes.size();
    file.close();
    return m_infoMap->save(folder) && written;
}

// Refuses a file whose cell counts differ from this map's. Once the file is open, any failure
// empties every cell; a file that does not open leaves the cells as they were.
bool StrategicMap::load(const std::string& folder) {
    orn2::io::StreamHolder file;
    if (!file.open(folder + m_name + ".raw", orn2::io::FDOpenExisting, orn2::io::FARead, 0)) return false;
    uint8_t header[8];
    bool ok = file.read(header, 8) == 8 && int32_t(sm::wordAt(header)) == m_cellsX &&
              int32_t(sm::wordAt(header + 4)) == m_cellsZ;
    std::vector<uint8_t> bytes;
    if (ok) {
        bytes.resize(m_cells.size() * sm::c_recordBytes);
        ok = bytes.size() <= UINT32_MAX && file.read(bytes.data(), uint32_t(bytes.size())) == bytes.size();
    }
    file.close();
    ok = ok && m_infoMap->load(folder);
    if (!ok) {
        std::fill(m_cells.begin(), m_cells.end(), StrategicCell{});
        return false;
    }
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const uint8_t* record = &bytes[i * sm::c_recordBytes];
        StrategicCell& cell = m_cells[i];
        cell.links = sm::wordAt(record);
        std::copy(record + 4, record + 12, cell.points.begin());
        cell.flags = uint8_t(record[12] & ~sm::c_markBits);
        cell.unused = {};
    }
    return true;
}

}  // namespace kesk::vd::ai
