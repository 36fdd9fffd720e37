#include <benchmark/benchmark.h>

#include <vector>

#include "Engine/Core/Mat4.h"

namespace mat4bench {
namespace {

using kesk::orn2::Mat4;
using kesk::orn2::Vec3;

// A power of two, so that stepping through the inputs costs a mask rather than a division.
constexpr size_t c_inputs = 256;

// A spread of orientations like a world's objects, steep pitches included, so every branch is taken.
std::vector<Vec3> orientations() {
    std::vector<Vec3> out;
    for (size_t i = 0; i < c_inputs; ++i) {
        out.emplace_back(float(i * 37 % 360) - 180.0f, float(i * 13 % 178) - 89.0f, float(i * 7 % 90) - 45.0f);
    }
    return out;
}

// One object's orientation per tick: angles into a transform and back.
void BM_Mat4YawPitchRollRoundTrip(benchmark::State& state) {
    const std::vector<Vec3> angles = orientations();
    Mat4 t = Mat4::identity();
    size_t i = 0;
    for (auto _ : state) {
        t.setYawPitchRoll(angles[i]);
        Vec3 back = getYawPitchRoll(t);
        benchmark::DoNotOptimize(back);
        i = (i + 1) & (c_inputs - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mat4YawPitchRollRoundTrip);

// A child's absolute transform from its relative one and its parent's.
void BM_Mat4Product(benchmark::State& state) {
    std::vector<Mat4> transforms;
    for (const Vec3& a : orientations()) {
        Mat4 t = Mat4::identity();
        t.setYawPitchRoll(a);
        t.m[3][0] = a.y;
        t.m[3][1] = a.z;
        t.m[3][2] = a.x;
        transforms.push_back(t);
    }
    size_t i = 0;
    for (auto _ : state) {
        Mat4 product = transforms[i] * transforms[(i + 1) & (c_inputs - 1)];
        benchmark::DoNotOptimize(product);
        i = (i + 1) & (c_inputs - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mat4Product);

}  // namespace
}  // namespace mat4bench
