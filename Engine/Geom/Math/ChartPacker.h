#pragma once
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "Engine/Core/Vec3.h"

namespace kesk::orn2::geom {

struct ChartTriangle {
    Vec3 p0, p1, p2;
};

// Texture coordinates of one triangle's corners, 0 to 1 across the grid.
struct ChartCoordinates {
    float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f, u2 = 0.0f, v2 = 0.0f;
};

// A connected set of triangles facing the same main axis, and its place in the grid.
struct Chart {
    std::vector<uint16_t> triangles;
    float size = 0.0f;
    // The bounds in the projection plane.
    float minU = 0.0f, minV = 0.0f, maxU = 0.0f, maxV = 0.0f;
    uint32_t cellX = 0, cellY = 0, cellW = 0, cellH = 0;
    // 0, 1, 2: the normal along +x, +y, +z; 3, 4, 5 along -x, -y, -z.
    uint32_t projection = 0;
    // Placed cellH columns wide and cellW rows high, with U and V exchanged.
    bool rotated = false;
};

// Lays out texture coordinates for a triangle mesh: groups the triangles into charts, scales the charts' projected
// rectangles to cells of an n x n grid, places them without overlap and writes every charted triangle's corners.
// Triangles of zero area are never charted and keep the coordinates they had.
class ChartPacker {
public:
    // Fills `coordinates` (one record per triangle) and answers true; answers false and leaves them as they were
    // when the grid has fewer than 2 cells a side, the mesh has more than 65,536 triangles (they are 16-bit
    // indexes) or not one record per triangle, or the charts do not fit before the scale would reach 0 (more
    // charts than the grid's (n - 1)^2 usable cells). The last value is the caller's own and is not used.
    bool pack(uint32_t n, const std::vector<ChartTriangle>& triangles, std::vector<ChartCoordinates>& coordinates,
              uint32_t userValue);
    // The charts of the last pack, largest first.
    const std::vector<Chart>& getCharts() const { return m_charts; }
    // How many times the last pack lowered the scale, by 1/n of its first value each time.
    uint32_t getScaleSteps() const { return m_scaleSteps; }

private:
    struct Edge {
        Vec3 a, b;
    };
    // An edge's two corners as bits, the smaller corner first, so that both orientations give one key.
    using EdgeKey = std::array<uint32_t, 6>;
    static EdgeKey keyOf(const Vec3& a, const Vec3& b);

    void buildCharts();
    void growChart(Chart& chart, const Edge& edge);
    bool placeCharts();
    bool placeChart(Chart& chart);
    void writeCoordinates();
    void includeCorners(Chart& chart, const ChartTriangle& t) const;
    bool fits(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t& blockedColumn) const;

    uint32_t m_size = 0;
    uint32_t m_scaleSteps = 0;
    std::vector<ChartTriangle> m_triangles;
    std::vector<ChartCoordinates> m_coordinates;
    std::vector<float> m_areas;
    std::vector<uint32_t> m_projections;
    std::vector<uint8_t> m_processed;
    // Every triangle under each of its three edges, sorted by key and then by triangle.
    std::vector<std::pair<EdgeKey, uint16_t>> m_edges;
    // One byte a cell, row by row: 0 free, 1 used.
    std::vector<uint8_t> m_grid;
    std::vector<Chart> m_charts;
};

}  // namespace kesk::orn2::geom
