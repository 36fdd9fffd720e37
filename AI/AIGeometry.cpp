#include "AI/AIGeometry.h"

#include <array>
#include <cmath>

namespace kesk::vd::ai {

namespace {

// A logistic of steepness 8.8 about 0.5, rescaled to pass through (0, 0) and (1, 1): it keeps the response near
// 0.017 at 0.1 and 0.983 at 0.9, the values the AI's curves are tuned to.
constexpr double c_sigmoidSteepness = 8.8;
constexpr int c_sigmoidSteps = 100;

std::array<float, c_sigmoidSteps + 1> makeSigmoidTable() {
    const auto logistic = [](double t) { return 1.0 / (1.0 + std::exp(-c_sigmoidSteepness * (t - 0.5))); };
    const double low = logistic(0.0);
    const double span = logistic(1.0) - low;
    std::array<float, c_sigmoidSteps + 1> table{};
    for (int i = 0; i <= c_sigmoidSteps; ++i)
        table[static_cast<size_t>(i)] = static_cast<float>((logistic(double(i) / c_sigmoidSteps) - low) / span);
    table[0] = 0.0f;
    table[c_sigmoidSteps] = 1.0f;
    return table;
}

}  // namespace

float sigmoidCurve(float x) {
    static const std::array<float, c_sigmoidSteps + 1> table = makeSigmoidTable();
    // NaN fails both tests and answers 0, like any x at or below 0.
    if (!(x > 0.0f)) return 0.0f;
    if (x >= 1.0f) return 1.0f;
    const float at = x * static_cast<float>(c_sigmoidSteps);
    const int i = static_cast<int>(at);
    const float f = at - static_cast<float>(i);
    return table[static_cast<size_t>(i)] + (table[static_cast<size_t>(i) + 1] - table[static_cast<size_t>(i)]) * f;
}

}  // namespace kesk::vd::ai
