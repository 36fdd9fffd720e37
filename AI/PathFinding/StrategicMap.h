#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/PathFinding/CellMap.h"
#include "AI/PathFinding/MapPos.h"

namespace kesk::vd::ai {

class Vehicle;

// One strategic cell of 64 × 64 world units, 16 bytes, as in memory so on disk (little-endian).
struct StrategicCell {
    // Bit 4r + q: region r is joined to region q of the cell to the north (z + 64); bit 16 + 4r + q: to region q
    // of the cell to the east (x + 64).
    uint32_t links = 0;
    // Bytes 2r and 2r + 1: bits 0-5 the x and z offsets of region r's point in the cell. Bit 6 of byte 0, repeated
    // in byte 1: the cell has more than four regions.
    std::array<uint8_t, 8> points{};
    // Bits 0-3: the work marks of a radius visit (0 at rest); bit 4 + r: region r exists.
    uint8_t flags = 0;
    std::array<uint8_t, 3> unused{};
};

// The coarse layer of path finding for one search type: the world cut into strategic cells of 64 × 64, each with
// up to four connected free regions of the vehicle's first-level map (numbered by size, 0 the largest), a point
// standing for each region (the centre of the coarsest free cell nearest the cell's middle), and links between
// regions of neighbouring cells that a local search inside the two cells joins. Beside the cells its "Info" map,
// 2 bits a cell of twice the first level's size, holds the region of every point (3 for none and for region 3).
//
// Built from the vehicle's level maps or loaded from its files: folder + name + ".raw" (the two cell counts and
// the records, z outer) and folder + name + "Info.raw" (a tiled cell map). A map neither built nor loaded has no
// regions, and every region query answers none.
class StrategicMap {
public:
    static constexpr int32_t c_cellSizeLog2 = 6;
    static constexpr int32_t c_cellSize = 1 << c_cellSizeLog2;

    // Over a map of 2^sizeXLog2 × 2^sizeZLog2 world units, with the vehicle's level maps.
    StrategicMap(const std::string& name, Vehicle& vehicle, int32_t sizeXLog2, int32_t sizeZLog2);
    StrategicMap(const StrategicMap&) = delete;
    StrategicMap& operator=(const StrategicMap&) = delete;

    // Finds every cell's regions and joins them to their northern and eastern neighbours' (on the start-up engine).
    void build();
    // The region of the point's cell the point belongs to; -1 for a blocked point, one outside the map, one of a
    // fifth region or beyond of a crowded cell, and one of a region its cell does not have.
    int32_t regionOf(const MapPos& point) const;
    // Appends (point x, region, point z) of each region met by a visit from the point's region that spreads along
    // the links from every region point within the radius. The start region's cell is not marked as visited, so a
    // linked neighbour within the radius leads back to it and appends its point again. Nothing for a radius of 0
    // or less or a point in no region.
    void collectRegionsInRadius(const MapPos& point, std::vector<MapPos>& out, float radius);
    // Whether every region point and every cell of the first level's grid that the Info map gives a region is free
    // in the vehicle's first-level map: false for a map built over other level maps.
    bool isConsistent() const;

    bool save(const std::string& folder);
    // False, and the map left without regions, for other cell counts, a short file or an Info map that does not
    // load.
    bool load(const std::string& folder);

    // Null outside the map. The cell holding the point / the cell by its coordinates in cells.
    const StrategicCell* cellAt(const MapPos& point) const;
    const StrategicCell* cellAtIndex(int32_t cellX, int32_t cellZ) const;
    static int32_t regionPointX(const StrategicCell& cell, int32_t r) { return cell.points[size_t(2 * r)] & 63; }
    static int32_t regionPointZ(const StrategicCell& cell, int32_t r) { return cell.points[size_t(2 * r + 1)] & 63; }
    static bool regionExists(const StrategicCell& cell, int32_t r) {
        return r >= 0 && r < 4 && (cell.flags >> (4 + r)) & 1u;
    }
    static bool isCrowded(const StrategicCell& cell) { return cell.points[0] & 0x40u; }
    // 0 to 4.
    static int32_t regionCount(const StrategicCell& cell);
    // (cell corner + region r's offsets) with y = r.
    static MapPos regionPoint(const MapPos& cellCorner, const StrategicCell& cell, int32_t r);
    // Whether the point lies inside the map.
    bool isInside(int64_t x, int64_t z) const;

    const std::string& getName() const { return m_name; }
    const CellMap& getInfoMap() const { return *m_infoMap; }
    Vehicle& getVehicle() const { return *m_vehicle; }
    int32_t getCellsX() const { return m_cellsX; }
    int32_t getCellsZ() const { return m_cellsZ; }

private:
    struct FloodState;

    StrategicCell& cellOf(int32_t cellX, int32_t cellZ) { return m_cells[size_t(cellZ) * size_t(m_cellsX) + size_t(cellX)]; }
    const StrategicCell& cellOf(int32_t cellX, int32_t cellZ) const {
        return m_cells[size_t(cellZ) * size_t(m_cellsX) + size_t(cellX)];
    }
    bool isFreeAtFirstLevel(int64_t x, int64_t z) const;
    void analyseCell(int32_t cellX, int32_t cellZ, FloodState& state);
    // Whether a local search confined to the two cells joins region r of the first to region q of the other.
    bool joins(int32_t cellX, int32_t cellZ, int32_t r, int32_t otherX, int32_t otherZ, int32_t q) const;
    // A flood through free points inside the point's cell that looks for region 3's point.
    bool reachesRegion3(const MapPos& point, const StrategicCell& cell) const;

    std::string m_name;
    std::vector<StrategicCell> m_cells;
    std::unique_ptr<CellMap> m_infoMap;
    Vehicle* m_vehicle;
    int32_t m_cellsXLog2;
    int32_t m_cellsZLog2;
    int32_t m_cellsX;
    int32_t m_cellsZ;
    // The visited points of `regionOf`'s flood, kept between calls.
    mutable std::vector<uint8_t> m_visited;
};

}  // namespace kesk::vd::ai
