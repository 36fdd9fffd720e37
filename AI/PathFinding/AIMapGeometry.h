#pragma once
#include <cstdint>

#include "AI/PathFinding/MapPos.h"

namespace kesk::vd::ai {

// The one grid every path-finding map lies on: the extents as powers of two, the masks of the inside test and
// the cell size with its reciprocal. Global values, read directly by the maps and searches; the AI main object
// sets them before it builds the path finding, so maps built under one geometry keep it.
//
// A cell (x, z) lies inside when (x & ~maskX) == 0 and (z & ~maskZ) == 0. Only x and z are read; y is set and
// kept for the conversions' vertical coordinate.
struct AIMapGeometry {
    static inline int32_t sizeXLog2 = 0;
    static inline int32_t sizeYLog2 = 0;
    static inline int32_t sizeZLog2 = 0;
    static inline int32_t sizeX = 0;
    static inline int32_t sizeY = 0;
    static inline int32_t sizeZ = 0;
    static inline int32_t maskX = 0;
    static inline int32_t maskY = 0;
    static inline int32_t maskZ = 0;
    static inline float cellSizeX = 0.0f;
    static inline float cellSizeY = 0.0f;
    static inline float cellSizeZ = 0.0f;
    static inline float invCellSizeX = 0.0f;
    static inline float invCellSizeY = 0.0f;
    static inline float invCellSizeZ = 0.0f;

    // Each size is 1 << its logarithm and each mask the size less one, in 32 bits: a logarithm of 31 gives the
    // mask 0x7FFFFFFF, one outside 0..31 a size of 0 and a mask of all ones.
    static void setDimensionsLog2(int32_t x, int32_t y, int32_t z);
    static void setCellSize(float x, float y, float z);

    // The geometry of a world map of that many world units along x and z: each extent rounded to a power of two
    // (down, but up from within 2^0.1 below one), a vertical logarithm of 32 and cells of one world unit. A
    // size below 1 (the settings hold 0 until a script sets one) gives a map of one cell.
    static void setWorldMapSize(float sizeX, float sizeZ);
    // The extent's logarithm as `setWorldMapSize` takes it: trunc(log2(size) + 0.1), 0 below 1, 31 at most.
    static int32_t extentLog2(float size);
    // The cell of a world position: each coordinate times the reciprocal cell size, truncated toward zero (so
    // -0.5 is in cell 0); beyond 32 bits, or no number, far outside the map. y is 0.
    static MapPos cellAt(float x, float z);
};

}  // namespace kesk::vd::ai
