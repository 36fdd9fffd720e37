/*
 * Sets the shared grid of the path-finding maps and turns world positions into cells.
 * setWorldMapSize derives the sizes, masks and cell size in one go; cellAt reads the reciprocal
 * cell size, so that must be set first.
 */
#include "AI/PathFinding/AIMapGeometry.h"

#include <climits>
#include <cmath>

namespace kesk::vd::ai {

namespace aimapgeometry {
namespace {

// The vertical extent's logarithm is handed on as given; nothing reads its size or mask.
constexpr int32_t c_sizeYLog2 = 32;
constexpr int32_t c_maxExtentLog2 = 31;

// Shifting a 32-bit value by 32 or more is undefined, so such a logarithm gives 0.
int32_t sizeOf(int32_t log2) { return log2 >= 0 && log2 < 32 ? static_cast<int32_t>(uint32_t(1) << log2) : 0; }
// Unsigned, so that a size of 0 wraps to all ones.
int32_t maskOf(int32_t size) { return static_cast<int32_t>(static_cast<uint32_t>(size) - 1u); }

}  // namespace
}  // namespace aimapgeometry

void AIMapGeometry::setDimensionsLog2(int32_t x, int32_t y, int32_t z) {
    sizeXLog2 = x;
    sizeYLog2 = y;
    sizeZLog2 = z;
    sizeX = aimapgeometry::sizeOf(x);
    sizeY = aimapgeometry::sizeOf(y);
    sizeZ = aimapgeometry::sizeOf(z);
    maskX = aimapgeometry::maskOf(sizeX);
    maskY = aimapgeometry::maskOf(sizeY);
    maskZ = aimapgeometry::maskOf(sizeZ);
}

void AIMapGeometry::setCellSize(float x, float y, float z) {
    cellSizeX = x;
    cellSizeY = y;
    cellSizeZ = z;
    invCellSizeX = 1.0f / x;
    invCellSizeY = 1.0f / y;
    invCellSizeZ = 1.0f / z;
}

MapPos AIMapGeometry::cellAt(float x, float z) {
    const auto toCell = [](float world, float invCellSize) {
        const double v = std::trunc(double(world) * double(invCellSize));
        // Converting a number outside the range would be undefined. NaN fails both comparisons and
        // also gives INT32_MIN.
        return v > -2147483648.0 && v < 2147483647.0 ? int32_t(v) : INT32_MIN;
    };
    return MapPos{toCell(x, invCellSizeX), 0, toCell(z, invCellSizeZ)};
}

int32_t AIMapGeometry::extentLog2(float size) {
    // Also false for NaN.
    if (!(size >= 1.0f)) return 0;
    // A size of 1000 gives 9.97 + 0.1, so 10 (1024 cells); 900 gives 9.81 + 0.1, so 9 (512 cells).
    const double log2 = std::log(double(size)) / std::log(2.0) + 0.1;
    if (log2 >= double(aimapgeometry::c_maxExtentLog2)) return aimapgeometry::c_maxExtentLog2;
    return static_cast<int32_t>(log2);
}

void AIMapGeometry::setWorldMapSize(float worldSizeX, float worldSizeZ) {
    setDimensionsLog2(extentLog2(worldSizeX), aimapgeometry::c_sizeYLog2, extentLog2(worldSizeZ));
    setCellSize(1.0f, 1.0f, 1.0f);
}

}  // namespace kesk::vd::ai
