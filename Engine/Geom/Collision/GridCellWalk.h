#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/Vec3.h"

namespace kesk::orn2::geom {

// A rectangle of the ground plane, in x and z.
struct GridRect {
    float minX = 0.0f, minZ = 0.0f, maxX = 0.0f, maxZ = 0.0f;
};
static_assert(sizeof(GridRect) == 16);

// The cells of a grid that a straight line from one cell to another passes, in order from the first: every cell
// the line touches, so at a corner both neighbouring cells come before the diagonal one. The walk starts before
// its first cell; each `next` moves on and answers whether a cell is left.
class GridCellWalk {
public:
    struct Cell {
        int32_t x, z;
        friend bool operator==(const Cell&, const Cell&) = default;
    };

    GridCellWalk(int32_t x0, int32_t z0, int32_t x1, int32_t z1);

    bool next() { return ++m_position < m_cells.size(); }
    int32_t x() const { return m_cells[m_position].x; }
    int32_t z() const { return m_cells[m_position].z; }
    const std::vector<Cell>& cells() const { return m_cells; }

private:
    std::vector<Cell> m_cells;
    size_t m_position = SIZE_MAX;
};

// Clips the line from (x0, z0) to (x1, z1) to the rectangle, moving the end points onto its borders; a point on
// a border is inside. False when no part of the line lies in the rectangle.
bool clipLineToRect(const GridRect& rect, float& x0, float& z0, float& x1, float& z1);
// The same for the segment from p along m in x and z: p becomes the clipped start and m the clipped movement,
// their y values unchanged.
bool clipSegmentToRect(const GridRect& rect, Vec3& p, Vec3& m);

}  // namespace kesk::orn2::geom
