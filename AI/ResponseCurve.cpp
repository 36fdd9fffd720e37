/*
 * Answers curve questions from tables sampled in advance, so a call costs a lookup and a line
 * between two neighbours. The two fixed curves share one reader and build their tables on first
 * use, once for the whole program. CustomCurve samples its function in the constructor and does
 * not keep it. Each of the three settles out-of-range input and not a number before turning a
 * value into an index.
 */
#include "AI/ResponseCurve.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kesk::vd::ai {

namespace responsecurve {
namespace {

constexpr int32_t c_fastRiseIntervals = 100;

const std::array<float, c_fastRiseIntervals + 1>& fastRiseTable() {
    static const std::array<float, c_fastRiseIntervals + 1> table = [] {
        std::array<float, c_fastRiseIntervals + 1> made{};
        for (int32_t i = 0; i <= c_fastRiseIntervals; ++i) {
            const double rest = 1.0 - double(i) / c_fastRiseIntervals;
            made[size_t(i)] = float(1.0 - rest * rest * rest);
        }
        return made;
    }();
    return table;
}

const std::array<float, c_fastRiseIntervals + 1>& pow6Table() {
    static const std::array<float, c_fastRiseIntervals + 1> table = [] {
        std::array<float, c_fastRiseIntervals + 1> made{};
        for (int32_t i = 0; i <= c_fastRiseIntervals; ++i)
            made[size_t(i)] = float(std::pow(double(i) / c_fastRiseIntervals, 6.0));
        return made;
    }();
    return table;
}

// Reads a 101-sample table at 100 x, x in [0, 1).
float interpolate(const std::array<float, c_fastRiseIntervals + 1>& table, float x) {
    const float at = x * float(c_fastRiseIntervals);
    // The cap keeps i + 1 on the table's last sample, index 100. For fastRiseCurve(0.255) the
    // position is 25.5, so i is 25, t is 0.5 and the answer lies halfway between 0.578125 and
    // 0.594776.
    const int32_t i = std::min(int32_t(at), c_fastRiseIntervals - 1);
    const float t = at - float(i);
    return table[size_t(i)] + (table[size_t(i) + 1] - table[size_t(i)]) * t;
}

}  // namespace
}  // namespace responsecurve

float fastRiseCurve(float x) {
    // Written as a negation because every comparison with not a number is false; x > 0 alone would
    // let it through to the index conversion.
    if (!(x > 0.0f)) return 0.0f;
    if (x >= 1.0f) return 1.0f;
    return responsecurve::interpolate(responsecurve::fastRiseTable(), x);
}

float pow6Curve(float x) {
    if (!(x >= 0.0f)) return 0.0f;
    // Just above 1 this gives about 1.01, a small step up from the 1 returned at 1 itself; 2 gives
    // 1.02.
    if (x > 1.0f) return 1.0f + x / 100.0f;
    if (x == 1.0f) return 1.0f;
    return responsecurve::interpolate(responsecurve::pow6Table(), x);
}

CustomCurve::CustomCurve(Function function, float minimum, float maximum, float step)
    : m_minimum(minimum), m_maximum(maximum), m_step(step) {
    // From 0 to 1 by 0.3 the quotient is 3.33, so there are 3 intervals with samples at 0, 0.3,
    // 0.6 and 1; the last interval takes in the remainder.
    const float quotient = step > 0.0f ? (maximum - minimum) / step : 0.0f;
    // A step that does not fit leaves one interval over the whole range.
    m_intervals = quotient >= 1.0f && quotient < 1.0e6f ? int32_t(quotient) : 1;
    if (m_intervals == 1) m_step = maximum - minimum;
    m_samples.reset(new float[size_t(m_intervals) + 1]);
    m_samples[0] = function(minimum);
    for (int32_t i = 1; i < m_intervals; ++i) m_samples[size_t(i)] = function(minimum + float(i) * step);
    m_samples[size_t(m_intervals)] = function(maximum);
}

float CustomCurve::evaluate(float x, bool interpolate) const {
    if (!(x >= m_minimum && x <= m_maximum)) return std::numeric_limits<float>::quiet_NaN();
    if (x == m_maximum) return m_samples[size_t(m_intervals)];
    int32_t i = m_step > 0.0f ? int32_t((x - m_minimum) / m_step) : 0;
    // In that example 0.95 gives index 3, which is brought back to 2, the interval from 0.6 to 1,
    // where t is 0.875.
    if (i >= m_intervals) i = m_intervals - 1;
    if (!interpolate) return m_samples[size_t(i)];
    // The last interval may be shorter than a step: it ends at the maximum.
    const float start = m_minimum + float(i) * m_step;
    const float end = i + 1 == m_intervals ? m_maximum : start + m_step;
    const float t = end > start ? (x - start) / (end - start) : 0.0f;
    return m_samples[size_t(i)] + (m_samples[size_t(i) + 1] - m_samples[size_t(i)]) * t;
}

}  // namespace kesk::vd::ai
