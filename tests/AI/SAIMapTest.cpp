#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "AI/SAIMap.h"
#include "Engine/Core/LogMessage.h"
#include "support/LogCapture.h"

namespace saimaptest {
namespace {

using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

SAIMapGrid<float> numbered(int32_t w, int32_t h) {
    SAIMapGrid<float> g(w, h);
    for (int32_t i = 0; i < g.cells(); ++i) g.data[static_cast<size_t>(i)] = static_cast<float>((i * 7) % 11);
    return g;
}

// Cells from world positions (truncated toward zero, so up to a cell below the minimum is still column 0) and
// back to their centres.
TEST(SAIMapTest, CellsFromWorldPositionsAndBack) {
    SAIMap map(1, 4, 2, 0.0f, 100.0f, 400.0f, 300.0f, nullptr);
    EXPECT_FLOAT_EQ(map.getCellWidth(), 100.0f);
    EXPECT_FLOAT_EQ(map.getCellHeight(), 100.0f);
    EXPECT_FLOAT_EQ(map.getCellRadius(), 70.710678f);
    struct Case {
        Vec3 at;
        int32_t column, row;
        bool on;
    };
    const Case cases[] = {
        {Vec3(150, 9, 150), 1, 0, true},   {Vec3(399.9f, 0, 299.9f), 3, 1, true},
        {Vec3(-99, 0, 150), 0, 0, true},   {Vec3(50, 0, 1), 0, 0, true},
        {Vec3(-101, 0, 150), -1, 0, false}, {Vec3(400, 0, 150), 4, 0, false},
        {Vec3(50, 0, 300), 0, 2, false},   {Vec3(1e30f, 0, 150), 2147483520, 0, false},
    };
    for (const Case& c : cases) {
        int32_t column = 99, row = 99;
        EXPECT_EQ(map.worldToCell(column, row, c.at), c.on) << c.at.x << "/" << c.at.z;
        EXPECT_EQ(column, c.column) << c.at.x << "/" << c.at.z;
        EXPECT_EQ(row, c.row) << c.at.x << "/" << c.at.z;
    }
    EXPECT_EQ(map.getCellCentre(0), Vec2(50, 150));
    EXPECT_EQ(map.getCellCentre(6), Vec2(250, 250));
    EXPECT_EQ(map.getCellCentre(7), Vec2(350, 250)) << "the last cell lies at the maximum corner";
}

// A new map: the current buffer Neutral with certainty 1 and zero layers, reset statistics, the shared modifier
// table, and a threshold speed no unit reaches. The dimensions stay those it was made with.
TEST(SAIMapTest, ANewMapStartsNeutralAndCertain) {
    SAIMap map(2, 3, 3, 0.0f, 0.0f, 30.0f, 30.0f, nullptr);
    EXPECT_EQ(map.getSide(), 2);
    for (int32_t status : map.getStatus().data) EXPECT_EQ(status, StatusMap::Neutral);
    for (float c : map.getCertainty().data) EXPECT_EQ(c, 1.0f);
    for (float t : map.getTopTemperature().data) EXPECT_EQ(t, 0.0f);
    for (float s : map.getHostileStrength().data) EXPECT_EQ(s, 0.0f);
    ASSERT_EQ(map.getTemperatures().size(), 9u);
    EXPECT_EQ(map.getTemperatures()[8].multiplier[0], 1.0f);
    for (const float* table : {map.getFriendlyStatistics(), map.getHostileStatistics()})
        for (int32_t i = 0; i < c_statisticsEntries; ++i)
            EXPECT_EQ(table[i], i == 13 || i == 47 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(map.getModifiers(), &SAIMap::defaultModifiers());
    EXPECT_EQ(map.getModifiers()->node[40], 1.0f);
    EXPECT_EQ(map.getThresholdSpeed(), std::numeric_limits<float>::max());
    map.setThresholdSpeed(12.0f);
    EXPECT_EQ(map.getThresholdSpeed(), 12.0f);
    map.setXDimension(10);
    map.setYDimension(10);
    EXPECT_EQ(map.getXDimension(), 3);
    EXPECT_EQ(map.getYDimension(), 3);
    TemperatureModifiers own;
    SAIMap withOwn(1, 1, 1, 0, 0, 10, 10, &own);
    EXPECT_EQ(withOwn.getModifiers(), &own);
}

// A single row or column of several cells cannot be smoothed: such a map is made 1 × 1, with a warning.
TEST(SAIMapTest, AMapOfOneRowOfSeveralCellsIsMadeOneCell) {
    vdtest::LogCapture log({kesk::orn2::c_DTWarning});
    SAIMap row(1, 5, 1, 0, 0, 50, 10, nullptr);
    EXPECT_EQ(row.getXDimension(), 1);
    EXPECT_EQ(row.getYDimension(), 1);
    EXPECT_FLOAT_EQ(row.getCellWidth(), 50.0f);
    EXPECT_EQ(log.count(kesk::orn2::c_DTWarning), 1u);
    SAIMap single(1, 1, 1, 0, 0, 50, 10, nullptr);
    EXPECT_EQ(log.count(kesk::orn2::c_DTWarning), 1u) << "one cell is a map the strategic AIs make";
}

// A fake clock that answers "before the deadline" a set number of times, then "at it".
int g_readsBefore = 0;
uint64_t fakeClock() { return g_readsBefore-- > 0 ? 99 : 100; }

// Stopped at the deadline between any two rows and resumed, the smoothing writes what one call writes; each call
// stops before the row it would start at the deadline, and the border follows the interior without a check.
TEST(SAIMapTest, SmoothingResumedRowByRowEqualsOneCall) {
    const SAIMapGrid<float> source = numbered(5, 4);
    SAIMapGrid<float> once(5, 4);
    int32_t row = 0;
    g_readsBefore = 100;
    ASSERT_TRUE(smoothGrid(source, once, 100, row, &fakeClock));
    // Rows 0 to 2 of the source: 0 7 3 10 6 / 2 9 5 1 8 / 4 0 7 3 10.
    EXPECT_FLOAT_EQ(once.at(1, 1), (0 + 2 + 4 + 7 + 9 + 0 + 3 + 5 + 7) * 0.11111111f);
    EXPECT_FLOAT_EQ(once.at(2, 0), (7 + 9 + 3 + 5 + 10 + 1) * 0.16666667f);
    EXPECT_FLOAT_EQ(once.at(0, 0), (0 + 2 + 7 + 9) * 0.25f);
    EXPECT_FLOAT_EQ(once.at(4, 1), (10 + 1 + 3 + 6 + 8 + 10) * 0.16666667f);

    SAIMapGrid<float> resumed(5, 4);
    row = 0;
    int calls = 0;
    bool done = false;
    while (!done && calls < 10) {
        g_readsBefore = 1;  // one row a call
        done = smoothGrid(source, resumed, 100, row, &fakeClock);
        ++calls;
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(calls, 3) << "two interior rows, then the check after the last one stops it once more";
    EXPECT_EQ(resumed.data, once.data);

    g_readsBefore = 0;
    row = 0;
    SAIMapGrid<float> stopped(5, 4);
    EXPECT_FALSE(smoothGrid(source, stopped, 100, row, &fakeClock));
    EXPECT_EQ(row, 1) << "stopped before its first row";

    SAIMapGrid<float> one(1, 1), untouched(1, 1);
    one.data[0] = 4.0f;
    untouched.data[0] = -3.0f;
    row = 0;
    g_readsBefore = 0;
    EXPECT_TRUE(smoothGrid(one, untouched, 100, row, &fakeClock));
    EXPECT_EQ(untouched.data[0], -3.0f);
}

// The highest cells, highest first; an equal value does not displace a lower index; -1 for places no cell fills.
TEST(SAIMapTest, HighestCellsAndZeroCells) {
    SAIMapGrid<float> g(3, 2);
    g.data = {5, 9, 5, 1, 9, -2e20f};
    int32_t out[4] = {7, 7, 7, 7};
    findHighestCells(g, 3, out);
    EXPECT_EQ(std::vector<int32_t>(out, out + 3), (std::vector<int32_t>{1, 4, 0}));
    findHighestCells(g, 1, out);
    EXPECT_EQ(out[0], 1) << "the lower index of the two highest";

    SAIMapGrid<float> one(1, 1);
    one.data[0] = 0.5f;
    int32_t ten[10];
    findHighestCells(one, 10, ten);
    EXPECT_EQ(ten[0], 0);
    for (int32_t i = 1; i < 10; ++i) EXPECT_EQ(ten[i], -1) << i;
    int32_t five[5];
    findHighestCells(g, 5, five);
    EXPECT_EQ(std::vector<int32_t>(five, five + 5), (std::vector<int32_t>{1, 4, 0, 2, 3}))
        << "a cell below -1e20 never enters";

    SAIMapGrid<int32_t> status(2, 2);
    status.data = {0, 2, 0, 1};
    std::vector<int32_t> zeros{9};
    findZeroCells(status, zeros);
    EXPECT_EQ(zeros, (std::vector<int32_t>{9, 0, 2}));
}

}  // namespace
}  // namespace saimaptest
