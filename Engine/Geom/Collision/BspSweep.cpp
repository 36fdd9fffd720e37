#include "Engine/Geom/Collision/BspSweep.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kesk::orn2::geom {

namespace {

// The most steps of one that stay exact from p: every value p + m below 2^24 times p's lowest set bit (at most
// 2^24) in size is a float, so up to there the float sum is the true one. 0 when the next step may round.
int64_t exactSteps(float p) {
    const uint32_t bits = std::bit_cast<uint32_t>(p);
    const uint32_t exponent = (bits >> 23) & 0xFF;
    if (exponent == 0xFF) return 0;
    double lowestBit = 1.0;
    if (p != 0.0f) {
        uint32_t significand = bits & 0x7FFFFF;
        if (exponent != 0) significand |= 0x800000;
        const int scale = exponent != 0 ? static_cast<int>(exponent) - 150 : -149;
        lowestBit = std::ldexp(1.0, scale + std::countr_zero(significand));
    }
    const double bound = std::ldexp(1.0, 24) * std::min(lowestBit, 1.0);
    if (!(std::fabs(static_cast<double>(p)) < bound)) return 0;
    // Exact: both are multiples of the lowest bit within 2^25 of it.
    const double room = bound - static_cast<double>(p);
    return static_cast<int64_t>(std::ceil(room)) - 1;
}

// The smallest m in 1 .. steps with p + m above v, or steps + 1 when there is none; p + m is exact for those m.
// Not above a NaN counts as above it: the sweep's test "at most the limit" fails for a NaN limit.
int64_t firstStepAbove(double p, float v, int64_t steps) {
    if (std::isnan(v)) return 1;
    const double estimate = std::floor(static_cast<double>(v) - p) + 1.0;
    int64_t m = steps + 1;
    if (estimate < 1.0) m = 1;
    else if (estimate <= static_cast<double>(steps)) m = static_cast<int64_t>(estimate);
    while (m > 1 && p + static_cast<double>(m - 1) > v) --m;
    while (m <= steps && !(p + static_cast<double>(m) > v)) ++m;
    return m;
}

}  // namespace

bool SweepLine::passBeyond(float value) {
    for (;;) {
        const int64_t steps = exactSteps(m_position);
        if (steps >= 1) {
            const double p = m_position;
            const int64_t toValue = firstStepAbove(p, value, steps);
            const int64_t toLimit = firstStepAbove(p, m_limit, steps);
            if (toLimit <= steps && toLimit <= toValue) return false;
            if (toValue <= steps) {
                m_position = static_cast<float>(p + static_cast<double>(toValue));
                return true;
            }
            m_position = static_cast<float>(p + static_cast<double>(steps));
            continue;
        }
        const float next = m_position + 1.0f;
        if (next == m_position) return false;
        m_position = next;
        if (!(m_position <= m_limit)) return false;
        if (m_position > value) return true;
    }
}

}  // namespace kesk::orn2::geom
