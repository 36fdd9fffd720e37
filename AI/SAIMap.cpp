/*
 * Builds a side's two-buffer cell map and supplies the grid arithmetic and coordinate conversions
 * used on it. The constructor first settles usable dimensions, then sizes both buffers and gives
 * the current one neutral starting values. Smoothing averages the interior row by row and the
 * border last, keeping its place in a caller-held row so that it can stop at a deadline and go on
 * later. The cell searches return flat row-major indexes, which the cell-centre lookup turns back
 * into world coordinates, while the reverse conversion yields a column and row and reports whether
 * they lie on the map.
 */
#include "AI/SAIMap.h"

#include <sys/time.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <utility>

#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

namespace {

// Reciprocals of the cells averaged: 9 in the interior, 6 along an edge, 4 in a corner.
constexpr float c_ninth = 0.11111111f;
constexpr float c_sixth = 0.16666667f;
constexpr float c_quarter = 0.25f;

// Sum over columns c0..c1, within each column rows r0..r1, in that order.
float blockSum(const SAIMapGrid<float>& g, int32_t c0, int32_t c1, int32_t r0, int32_t r1) {
    float sum = 0.0f;
    // Float addition depends on its order, so swapping these loops could change the last bits of a
    // sum.
    for (int32_t c = c0; c <= c1; ++c)
        for (int32_t r = r0; r <= r1; ++r) sum += g.at(c, r);
    return sum;
}

// Needs at least two columns and two rows, as it reads index 1 and the last but one. On a 2 × 2
// grid both loops are empty and all four corners average the same four cells.
void smoothBorder(const SAIMapGrid<float>& s, SAIMapGrid<float>& t) {
    const int32_t w = s.width, h = s.height;
    for (int32_t c = 1; c < w - 1; ++c) {
        t.at(c, 0) = blockSum(s, c - 1, c + 1, 0, 1) * c_sixth;
        t.at(c, h - 1) = blockSum(s, c - 1, c + 1, h - 2, h - 1) * c_sixth;
    }
    for (int32_t r = 1; r < h - 1; ++r) {
        t.at(0, r) = blockSum(s, 0, 1, r - 1, r + 1) * c_sixth;
        t.at(w - 1, r) = blockSum(s, w - 2, w - 1, r - 1, r + 1) * c_sixth;
    }
    t.at(0, 0) = blockSum(s, 0, 1, 0, 1) * c_quarter;
    t.at(w - 1, 0) = blockSum(s, w - 2, w - 1, 0, 1) * c_quarter;
    t.at(0, h - 1) = blockSum(s, 0, 1, h - 2, h - 1) * c_quarter;
    t.at(w - 1, h - 1) = blockSum(s, w - 2, w - 1, h - 2, h - 1) * c_quarter;
}

// A map needs two neighbours both ways to be smoothed, or none.
std::pair<int32_t, int32_t> usableDimensions(int32_t x, int32_t y) {
    // Anything else, such as 1 × 5 or a zero dimension, ends as one cell, which also keeps the
    // cell size from being divided by zero.
    if (x >= 2 && y >= 2) return {x, y};
    if (x == 1 && y == 1) return {1, 1};
    VD_LOG(orn2::c_DTWarning) << "SAIMap: " << x << " x " << y
                              << " cells cannot be smoothed; the map is made 1 x 1";
    return {1, 1};
}

}  // namespace

// System time, which can jump when the clock is set. The seconds are widened before the
// multiplication; 12 s and 345678 µs give 12345.
uint64_t wallClockMs() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_usec) / 1000u;
}

bool smoothGrid(const SAIMapGrid<float>& source, SAIMapGrid<float>& target, uint64_t deadlineMs, int32_t& row,
                uint64_t (*clock)()) {
    const int32_t w = source.width, h = source.height;
    if (w * h == 1) return true;
    if (row >= 0) {
        // Row 0 belongs to the border, so a new pass starts at row 1. The clock is read before any
        // work, so a call already past its deadline makes no progress.
        for (int32_t r = std::max(row, 1); r < h - 1; ++r) {
            if (clock() >= deadlineMs) {
                row = r;
                return false;
            }
            const float* above = &source.at(0, r - 1);
            const float* here = &source.at(0, r);
            const float* below = &source.at(0, r + 1);
            float* out = &target.at(0, r);
            // Column by column, each column's rows in order, as the borders sum.
            for (int32_t c = 1; c < w - 1; ++c)
                out[c] = (above[c - 1] + here[c - 1] + below[c - 1] + above[c] + here[c] + below[c] + above[c + 1] +
                          here[c + 1] + below[c + 1]) *
                         c_ninth;
        }
        // -1 marks the interior as done: if the deadline stops the pass here, the next call goes
        // straight to the border. It stays -1 after completion, so the caller must set it to 0
        // before another pass.
        row = -1;
        if (clock() >= deadlineMs) return false;
    }
    smoothBorder(source, target);
    return true;
}

void findHighestCells(const SAIMapGrid<float>& grid, int32_t count, int32_t out[]) {
    if (count <= 0) return;
    using Entry = std::pair<float, int32_t>;  // value, index
    // The smallest value on top; of equal values the higher index, so the lower one is written first.
    const auto above = [](const Entry& a, const Entry& b) {
        // The queue puts its greatest element on top, so the comparison is reversed to bring up
        // the weakest entry, the next to be evicted.
        return a.first > b.first || (a.first == b.first && a.second < b.second);
    };
    std::priority_queue<Entry, std::vector<Entry>, decltype(above)> heap(above);
    // Placeholders keep the heap at exactly count entries, so top() is valid from the first cell;
    // those left over come out as -1.
    for (int32_t i = 0; i < count; ++i) heap.push({-1.0e20f, -1});
    for (int32_t i = 0; i < grid.cells(); ++i) {
        const float v = grid.data[static_cast<size_t>(i)];
        // Strictly greater, so a later equal cell never displaces an earlier one, and a NaN never
        // enters. With values 5, 7, 5 and a count of 2, the third cell is refused and the result
        // is 1, 0.
        if (v > heap.top().first) {
            heap.pop();
            heap.push({v, i});
        }
    }
    // The heap gives up its smallest entry first, so the output is filled from the back.
    for (int32_t k = count - 1; k >= 0; --k) {
        out[k] = heap.top().second;
        heap.pop();
    }
}

void findZeroCells(const SAIMapGrid<int32_t>& grid, std::vector<int32_t>& out) {
    for (int32_t i = 0; i < grid.cells(); ++i)
        if (grid.data[static_cast<size_t>(i)] == 0) out.push_back(i);
}

// The static lives until the program ends, so maps can keep a plain pointer to it.
const TemperatureModifiers& SAIMap::defaultModifiers() {
    static const TemperatureModifiers modifiers;
    return modifiers;
}

SAIMap::SAIMap(int32_t side, int32_t xDimension, int32_t yDimension, float minX, float minZ, float maxX,
               float maxZ, const TemperatureModifiers* modifiers)
    : SAIMap(side, usableDimensions(xDimension, yDimension), minX, minZ, maxX, maxZ, modifiers) {}

SAIMap::SAIMap(int32_t side, std::pair<int32_t, int32_t> dimensions, float minX, float minZ, float maxX, float maxZ,
               const TemperatureModifiers* modifiers)
    : m_side(side),
      m_xDimension(dimensions.first),
      m_yDimension(dimensions.second),
      m_minX(minX),
      m_minZ(minZ),
      m_maxX(maxX),
      m_maxZ(maxZ),
      m_thresholdSpeed(std::numeric_limits<float>::max()),
      m_modifiers(modifiers ? modifiers : &defaultModifiers()) {
    // The members hold the corrected dimensions, which can differ from those the caller asked for.
    const int32_t w = m_xDimension, h = m_yDimension;
    for (int32_t b = 0; b < 2; ++b) {
        m_presenceBalance[b] = Layer(w, h);
        m_topTemperature[b] = Layer(w, h);
        m_staticTemperature[b] = Layer(w, h);
        m_friendlyStrength[b] = Layer(w, h);
        m_hostileStrength[b] = Layer(w, h);
        m_status[b] = SAIMapGrid<int32_t>(w, h);
        m_temperatures[b].assign(static_cast<size_t>(w) * static_cast<size_t>(h), Temperature());
        m_certainty[b] = Layer(w, h);
        resetStatistics(m_friendlyStatistics[b], m_hostileStatistics[b]);
    }
    m_scratch = Layer(w, h);
    m_cellWidth = (maxX - minX) / static_cast<float>(w);
    m_cellHeight = (maxZ - minZ) / static_cast<float>(h);
    const float halfWidth = m_cellWidth * 0.5f, halfHeight = m_cellHeight * 0.5f;
    // Half the cell's diagonal, the distance from centre to corner: a 6 × 8 cell gives 5.
    m_cellRadius = std::sqrt(halfWidth * halfWidth + halfHeight * halfHeight);
    // Only buffer 0 is prepared for reading, as it is current at first; the status and certainty
    // of buffer 1 stay at zero.
    for (Layer* l : {&m_presenceBalance[0], &m_topTemperature[0], &m_staticTemperature[0], &m_friendlyStrength[0],
                     &m_hostileStrength[0]})
        std::fill(l->data.begin(), l->data.end(), 0.0f);
    std::fill(m_status[0].data.begin(), m_status[0].data.end(), static_cast<int32_t>(StatusMap::Neutral));
    std::fill(m_certainty[0].data.begin(), m_certainty[0].data.end(), 1.0f);
}

orn2::Vec2 SAIMap::getCellCentre(int32_t index) const {
    // With 4 columns, index 6 is row 1, column 2; for 10 × 10 cells from the origin the centre is
    // (25, 15). The index is not checked.
    const int32_t row = index / m_xDimension;
    const int32_t column = index % m_xDimension;
    return orn2::Vec2(m_minX + static_cast<float>(column) * m_cellWidth + m_cellWidth * 0.5f,
                      m_minZ + static_cast<float>(row) * m_cellHeight + m_cellHeight * 0.5f);
}

bool SAIMap::worldToCell(int32_t& column, int32_t& row, const orn2::Vec3& position) const {
    // Held within the integers: a position far off the map is off it, never a wrapped cell.
    const auto truncated = [](float v) {
        // Converting a NaN or an out-of-range float to an integer is undefined, hence this test
        // and the clamp, whose upper bound is the largest float below 2^31.
        if (std::isnan(v)) return -1;
        return static_cast<int32_t>(std::clamp(v, -2147483648.0f, 2147483520.0f));
    };
    // On a map from 0 to 100 with 10 columns, x = 37 gives column 3, while x = 100 gives 10 and is
    // off the map.
    column = truncated((position.x - m_minX) / (m_maxX - m_minX) * static_cast<float>(m_xDimension));
    const float down = (position.z - m_minZ) / (m_maxZ - m_minZ);
    row = truncated(static_cast<float>(m_yDimension) * down);
    return column >= 0 && column < m_xDimension && row >= 0 && row < m_yDimension;
}

void SAIMap::resetStatistics(float friendly[c_statisticsEntries], float hostile[c_statisticsEntries]) {
    for (float* table : {friendly, hostile}) {
        // The fill must come first, or it would wipe the two ones.
        std::fill(table, table + c_statisticsEntries, 0.0f);
        table[StrategyCondition::CTSecurity] = 1.0f;
        table[StrategyCondition::CTUnitConstant] = 1.0f;
    }
}

}  // namespace kesk::vd::ai
