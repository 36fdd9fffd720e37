/*
 * Gives the triangles of a mesh coordinates in the unit square by grouping them into flat charts
 * and placing each chart's bounding rectangle on an n by n grid without overlap. A chart grows
 * from the largest unused triangle across shared edges, through triangles facing the same main
 * direction. All charts share one scale, which is lowered until every rectangle finds room; only
 * then are the corners mapped into the cells. The three stages run in a fixed order on member
 * state that pack refills, and the caller's coordinates change only on success.
 */
#include "Engine/Geom/Math/ChartPacker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

namespace kesk::orn2::geom {

namespace chartpacker {
namespace {

// Triangle indexes are kept as uint16_t, which reaches 65535; a higher limit would need wider
// indexes.
constexpr size_t c_maxTriangles = 65536;

Vec3 normalOf(const ChartTriangle& t) { return cross(sub(t.p1, t.p0), sub(t.p2, t.p0)); }

// Classes 0 to 2 are normals mainly along +x, +y, +z and 3 to 5 the negative directions: (-3, 1,
// 2) gives 3. Opposite facings share a plane but not a class, so they never land in one chart. On
// ties z wins over the others and y over x.
uint32_t projectionOf(const Vec3& n) {
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax > ay && ax > az) return n.x >= 0.0f ? 0 : 3;
    if (ay >= ax && ay > az) return n.y >= 0.0f ? 1 : 4;
    return n.z >= 0.0f ? 2 : 5;
}

// The corner in the plane of its projection class: (y, z) for x, (x, z) for y, (x, y) for z.
void project(uint32_t projection, const Vec3& p, float& u, float& v) {
    switch (projection % 3) {
        case 0:
            u = p.y;
            v = p.z;
            return;
        case 1:
            u = p.x;
            v = p.z;
            return;
        default:
            u = p.x;
            v = p.y;
            return;
    }
}

// Exact comparison: corners that differ by rounding do not join their triangles.
bool sameCorner(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool isEdge(const Vec3& p, const Vec3& q, const Vec3& a, const Vec3& b) {
    return (sameCorner(p, a) && sameCorner(q, b)) || (sameCorner(p, b) && sameCorner(q, a));
}

// Bits of a coordinate with -0 taken as 0, so that corners equal as numbers give equal keys.
uint32_t bitsOf(float f) { return std::bit_cast<uint32_t>(f == 0.0f ? 0.0f : f); }

// Rounds to whole cells but never to none, so a chart flat in one direction still gets a cell: n =
// 64, extent 2 and scale 0.25 give 32 cells, extent 0 gives 1.
uint32_t cellsOf(uint32_t n, float extent, float scale) {
    const float cells = std::round(static_cast<float>(n) * extent * scale);
    return cells < 1.0f ? 1u : static_cast<uint32_t>(std::min(cells, 4294967295.0f));
}

}  // namespace
}  // namespace chartpacker

// Puts the smaller corner first, so both directions of an edge give the same key and neighbours
// meet whatever their winding.
ChartPacker::EdgeKey ChartPacker::keyOf(const Vec3& a, const Vec3& b) {
    const std::array<uint32_t, 3> ka{chartpacker::bitsOf(a.x), chartpacker::bitsOf(a.y), chartpacker::bitsOf(a.z)};
    const std::array<uint32_t, 3> kb{chartpacker::bitsOf(b.x), chartpacker::bitsOf(b.y), chartpacker::bitsOf(b.z)};
    const auto& first = ka < kb ? ka : kb;
    const auto& second = ka < kb ? kb : ka;
    return {first[0], first[1], first[2], second[0], second[1], second[2]};
}

bool ChartPacker::pack(uint32_t n, const std::vector<ChartTriangle>& triangles,
                       std::vector<ChartCoordinates>& coordinates, uint32_t) {
    m_charts.clear();
    m_scaleSteps = 0;
    if (n < 2 || triangles.size() > chartpacker::c_maxTriangles || coordinates.size() != triangles.size())
        return false;
    m_size = n;
    m_triangles = triangles;
    // Starts from the caller's values because triangles without area join no chart; theirs are
    // handed back as they came.
    m_coordinates = coordinates;
    buildCharts();
    if (!placeCharts()) return false;
    writeCoordinates();
    coordinates = m_coordinates;
    return true;
}

void ChartPacker::includeCorners(Chart& chart, const ChartTriangle& t) const {
    for (const Vec3* p : {&t.p0, &t.p1, &t.p2}) {
        float u, v;
        chartpacker::project(chart.projection, *p, u, v);
        chart.minU = std::min(chart.minU, u);
        chart.maxU = std::max(chart.maxU, u);
        chart.minV = std::min(chart.minV, v);
        chart.maxV = std::max(chart.maxV, v);
    }
}

void ChartPacker::buildCharts() {
    const size_t count = m_triangles.size();
    m_processed.assign(count, 0);
    m_areas.resize(count);
    m_projections.resize(count);
    m_edges.clear();
    m_edges.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        const ChartTriangle& t = m_triangles[i];
        const Vec3 normal = chartpacker::normalOf(t);
        // The squared length of the cross product, four times the square of the area. It orders
        // triangles as the area would, and only that order and being above 0 matter.
        m_areas[i] = lengthSquared(normal);
        m_projections[i] = chartpacker::projectionOf(normal);
        const auto index = static_cast<uint16_t>(i);
        m_edges.emplace_back(keyOf(t.p0, t.p1), index);
        m_edges.emplace_back(keyOf(t.p1, t.p2), index);
        m_edges.emplace_back(keyOf(t.p2, t.p0), index);
    }
    // Brings the triangles sharing an edge together, in index order, for the binary search in
    // growChart.
    std::sort(m_edges.begin(), m_edges.end());

    // Seeds in falling area, ties in index order: the first unprocessed one is the largest left.
    std::vector<uint32_t> seeds(count);
    std::iota(seeds.begin(), seeds.end(), 0u);
    std::stable_sort(seeds.begin(), seeds.end(), [&](uint32_t a, uint32_t b) { return m_areas[a] > m_areas[b]; });
    for (uint32_t seed : seeds) {
        if (m_processed[seed]) continue;
        // The areas fall along the seeds, so from here on none has any.
        if (!(m_areas[seed] > 0.0f)) break;
        const ChartTriangle& t = m_triangles[seed];
        Chart chart;
        chart.triangles.push_back(static_cast<uint16_t>(seed));
        m_processed[seed] = 1;
        chart.projection = m_projections[seed];
        // The bounds start at a real corner; includeCorners only widens what is there.
        chartpacker::project(chart.projection, t.p0, chart.minU, chart.minV);
        chart.maxU = chart.minU;
        chart.maxV = chart.minV;
        includeCorners(chart, t);
        // Each side is grown to exhaustion before the next, so the first takes triangles the
        // others could also reach.
        growChart(chart, {t.p0, t.p1});
        growChart(chart, {t.p1, t.p2});
        growChart(chart, {t.p2, t.p0});
        m_charts.push_back(std::move(chart));
    }
}

void ChartPacker::growChart(Chart& chart, const Edge& edge) {
    // Depth first as a recursion would go, on a stack of its own: a chart of thousands of triangles would
    // otherwise recurse as deep. Each edge adds at most one triangle, whose other two edges are grown next.
    std::vector<Edge> pending{edge};
    while (!pending.empty()) {
        const Edge e = pending.back();
        pending.pop_back();
        const EdgeKey key = keyOf(e.a, e.b);
        // Index 0 sorts before any other with the same key, so this lands on the edge's first
        // entry.
        const auto first = std::lower_bound(m_edges.begin(), m_edges.end(), std::make_pair(key, uint16_t{0}));
        int best = -1;
        float bestArea = 0.0f;
        for (auto it = first; it != m_edges.end() && it->first == key; ++it) {
            const uint16_t i = it->second;
            // The best area starts at 0, so triangles without area are never taken. The strict
            // comparison leaves ties to the lower index.
            if (m_processed[i] || m_projections[i] != chart.projection || !(m_areas[i] > bestArea)) continue;
            const ChartTriangle& t = m_triangles[i];
            if (!chartpacker::isEdge(t.p0, t.p1, e.a, e.b) && !chartpacker::isEdge(t.p1, t.p2, e.a, e.b) &&
                !chartpacker::isEdge(t.p0, t.p2, e.a, e.b))
                continue;
            best = i;
            bestArea = m_areas[i];
        }
        if (best < 0) continue;
        const ChartTriangle& t = m_triangles[static_cast<size_t>(best)];
        chart.triangles.push_back(static_cast<uint16_t>(best));
        // Marked as soon as it is taken, which keeps a triangle out of other charts and makes the
        // loop end.
        m_processed[static_cast<size_t>(best)] = 1;
        includeCorners(chart, t);
        // Pushed in reverse, so the first of the two other edges is grown first.
        if (chartpacker::isEdge(t.p0, t.p1, e.a, e.b)) {
            pending.push_back({t.p2, t.p0});
            pending.push_back({t.p1, t.p2});
        } else if (chartpacker::isEdge(t.p1, t.p2, e.a, e.b)) {
            pending.push_back({t.p2, t.p0});
            pending.push_back({t.p0, t.p1});
        } else {
            pending.push_back({t.p1, t.p2});
            pending.push_back({t.p0, t.p1});
        }
    }
}

// The rectangle must lie inside the grid. Columns are scanned from the right, so the blocked one
// reported is the last in its row and placeChart can skip furthest: with x = 2, w = 4 and column 4
// taken, the next try is x = 5.
bool ChartPacker::fits(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t& blockedColumn) const {
    for (uint32_t row = y; row < y + h; ++row) {
        const uint8_t* cells = &m_grid[static_cast<size_t>(row) * m_size];
        for (uint32_t column = x + w; column-- > x;) {
            if (cells[column]) {
                blockedColumn = column;
                return false;
            }
        }
    }
    return true;
}

// Takes the first free position, row by row from 0, and tries the turned rectangle only when no
// position takes the unturned one. On failure neither the grid nor the chart is changed.
bool ChartPacker::placeChart(Chart& chart) {
    const uint32_t n = m_size;
    for (const bool turned : {false, true}) {
        const uint32_t w = turned ? chart.cellH : chart.cellW;
        const uint32_t h = turned ? chart.cellW : chart.cellH;
        // The last row and the last column are never used.
        if (w >= n || h >= n) continue;
        for (uint32_t y = 0; y + h < n; ++y) {
            for (uint32_t x = 0; x + w < n;) {
                uint32_t blocked = 0;
                if (!fits(x, y, w, h, blocked)) {
                    // Every position up to the blocked column covers it too.
                    x = blocked + 1;
                    continue;
                }
                for (uint32_t row = y; row < y + h; ++row)
                    std::fill_n(&m_grid[static_cast<size_t>(row) * n + x], w, uint8_t{1});
                chart.cellX = x;
                chart.cellY = y;
                chart.rotated = turned;
                return true;
            }
        }
    }
    return false;
}

bool ChartPacker::placeCharts() {
    const uint32_t n = m_size;
    const uint64_t cells = static_cast<uint64_t>(n) * n;
    m_grid.assign(static_cast<size_t>(cells), 0);
    for (Chart& chart : m_charts) chart.size = std::max(chart.maxU - chart.minU, chart.maxV - chart.minV);
    // Large charts go first, while the grid is still open; the small ones fill what is left.
    std::stable_sort(m_charts.begin(), m_charts.end(), [](const Chart& a, const Chart& b) { return a.size > b.size; });
    if (m_charts.empty()) return true;
    if (!(m_charts.front().size > 0.0f) || !std::isfinite(m_charts.front().size)) return false;

    // At this scale the longest side takes about n cells, more than placeChart accepts, and each
    // step shortens it by about one: for n = 64, 64 cells, then 63, then 62.
    float scale = 1.0f / m_charts.front().size;
    const float step = scale / static_cast<float>(n);
    // n steps take the scale to 0: the charts cannot fit at any scale.
    const auto lower = [&] {
        scale -= step;
        return ++m_scaleSteps < n && scale > 0.0f;
    };
    const auto sizeCells = [&](Chart& chart) {
        chart.cellW = chartpacker::cellsOf(n, chart.maxU - chart.minU, scale);
        chart.cellH = chartpacker::cellsOf(n, chart.maxV - chart.minV, scale);
        return static_cast<uint64_t>(chart.cellW) * chart.cellH;
    };

    // Lowers the scale by cell count alone, before the costly placement. Stopping early leaves
    // later charts unsized, which does no harm as the next loop sizes them again.
    for (;;) {
        uint64_t total = 0;
        bool below = true;
        for (Chart& chart : m_charts) {
            total += sizeCells(chart);
            if (total >= cells) {
                below = false;
                break;
            }
        }
        if (below) break;
        if (!lower()) return false;
    }
    for (;;) {
        // A failed try leaves the charts placed before the failure in the grid, so each scale
        // starts from an empty one.
        std::fill(m_grid.begin(), m_grid.end(), uint8_t{0});
        uint64_t total = 0;
        bool placed = true;
        for (Chart& chart : m_charts) {
            // Must come before placeChart, which reads the cell sizes. The ones from the
            // successful try are those writeCoordinates uses.
            total += sizeCells(chart);
            if (total >= cells || !placeChart(chart)) {
                placed = false;
                break;
            }
        }
        if (placed) return true;
        if (!lower()) return false;
    }
}

// Stretches each chart to fill its whole cells, so rounding can scale its two directions slightly
// differently. With n = 64, cellX = 16 and cellW = 8, a corner halfway across an unturned chart
// gets 0.25 + 0.5 * 0.125 = 0.3125.
void ChartPacker::writeCoordinates() {
    const float n = static_cast<float>(m_size);
    for (const Chart& chart : m_charts) {
        const float spanU = chart.maxU - chart.minU;
        const float spanV = chart.maxV - chart.minV;
        const float w = static_cast<float>(chart.cellW) / n;
        const float h = static_cast<float>(chart.cellH) / n;
        const float x = static_cast<float>(chart.cellX) / n;
        const float y = static_cast<float>(chart.cellY) / n;
        for (uint16_t index : chart.triangles) {
            const ChartTriangle& t = m_triangles[index];
            ChartCoordinates& out = m_coordinates[index];
            const std::pair<const Vec3*, std::pair<float*, float*>> corners[3] = {
                {&t.p0, {&out.u0, &out.v0}}, {&t.p1, {&out.u1, &out.v1}}, {&t.p2, {&out.u2, &out.v2}}};
            for (const auto& [p, uv] : corners) {
                float u, v;
                chartpacker::project(chart.projection, *p, u, v);
                // A chart without extent in a direction puts its corners at the near side of the
                // cell instead of dividing by 0.
                const float fu = spanU > 0.0f ? (u - chart.minU) / spanU : 0.0f;
                const float fv = spanV > 0.0f ? (v - chart.minV) / spanV : 0.0f;
                // A turned chart was placed with its height across the columns, so v runs along
                // the first coordinate and u along the second.
                if (chart.rotated) {
                    *uv.first = fv * h + x;
                    *uv.second = fu * w + y;
                } else {
                    *uv.first = fu * w + x;
                    *uv.second = fv * h + y;
                }
            }
        }
    }
}

}  // namespace kesk::orn2::geom
