#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "Engine/Geom/Math/BSpline.h"
#include "Engine/Geom/Math/ChartPacker.h"
#include "bench/BenchSequence.h"

namespace geometrymathbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;
using benchsequence::Sequence;

constexpr int c_lookups = 100000;

// A closed track of control points round an ellipse, with a table of (points - 3) x samples intervals.
BSpline track(int pointCount, int samples) {
    std::vector<Vec3> points;
    for (int i = 0; i < pointCount; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / static_cast<float>(pointCount);
        points.emplace_back(500.0f * std::cos(a), 20.0f * std::sin(5.0f * a), 300.0f * std::sin(a));
    }
    BSpline curve;
    curve.build(3, points, samples, true);
    return curve;
}

// A point moving three laps round the track in 10^5 steps, each lookup starting from the record of the last one
// (first range 1) or searching the whole table (first range 0), over a table of 3,152 intervals (200 points, 16
// samples a piece; 12 KiB) or of 31,904 (1,000 points, 32 samples; 125 KiB). The mover knows both the length and
// the parameter it found, so it writes them into its record as they are.
void BM_BSplineParameterAtLength(benchmark::State& state) {
    const bool coherent = state.range(0) != 0;
    const BSpline curve = track(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    const float stepLength = 3.0f * curve.getLength() / static_cast<float>(c_lookups);
    auto info = curve.createCoherenceInfo();
    for (auto _ : state) {
        curve.resetCoherence(info.get(), true);
        float length = 0.0f, sum = 0.0f;
        for (int i = 0; i < c_lookups; ++i) {
            length += stepLength;
            if (length > curve.getLength()) length -= curve.getLength();
            const float t = curve.getParameterAtLength(length, coherent ? info.get() : nullptr);
            if (coherent) {
                info->parameter = t;
                info->length = length;
            }
            sum += t;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_lookups);
}
BENCHMARK(BM_BSplineParameterAtLength)
    ->Args({0, 200, 16})
    ->Args({1, 200, 16})
    ->Args({0, 1000, 32})
    ->Args({1, 1000, 32});

// A rough height field of 25 x 40 quads: 2,000 triangles whose steep faces break the ground into many charts.
std::vector<ChartTriangle> roughGround() {
    Sequence r(4242);
    std::vector<float> heights(26 * 41);
    for (float& h : heights) h = r.next(0.0f, 1.6f);
    const auto at = [&](int i, int j) {
        return Vec3(static_cast<float>(i), heights[static_cast<size_t>(j * 26 + i)], static_cast<float>(j));
    };
    std::vector<ChartTriangle> out;
    for (int j = 0; j < 40; ++j) {
        for (int i = 0; i < 25; ++i) {
            out.push_back({at(i, j), at(i, j + 1), at(i + 1, j)});
            out.push_back({at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
        }
    }
    return out;
}

float areaMeasure(const ChartTriangle& t) { return lengthSquared(cross(sub(t.p1, t.p0), sub(t.p2, t.p0))); }

void BM_ChartPack(benchmark::State& state) {
    const std::vector<ChartTriangle> triangles = roughGround();
    ChartPacker packer;
    size_t charts = 0, steps = 0;
    for (auto _ : state) {
        std::vector<ChartCoordinates> coordinates(triangles.size());
        const bool packed = packer.pack(256, triangles, coordinates, 0);
        benchmark::DoNotOptimize(packed);
        benchmark::DoNotOptimize(coordinates.data());
        charts = packer.getCharts().size();
        steps = packer.getScaleSteps();
    }
    state.counters["charts"] = static_cast<double>(charts);
    state.counters["scaleSteps"] = static_cast<double>(steps);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(triangles.size()));
}
BENCHMARK(BM_ChartPack)->Unit(benchmark::kMicrosecond);

// The floor the packer is measured against: ordering the same triangles by area once.
void BM_ChartPackSortByArea(benchmark::State& state) {
    const std::vector<ChartTriangle> triangles = roughGround();
    for (auto _ : state) {
        std::vector<uint32_t> order(triangles.size());
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            return areaMeasure(triangles[a]) > areaMeasure(triangles[b]);
        });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(triangles.size()));
}
BENCHMARK(BM_ChartPackSortByArea)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace geometrymathbench
