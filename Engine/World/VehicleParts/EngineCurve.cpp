/*
 * Holds a curve as 101 samples, laying straight lines between the keys whenever one is set and
 * blending neighbouring samples when read.
 */
#include "Engine/World/VehicleParts/EngineCurve.h"

namespace kesk::orn2::world {

EngineCurve::EngineCurve(float value) : m_baseValue(value) {
    for (float& s : m_samples) s = value;
}

void EngineCurve::setKey(int32_t index, float value) {
    if (index < 0 || index >= c_sampleCount) return;
    m_samples[index] = value;
    m_keyMask[index / 32] |= 1u << (index % 32);
    interpolateKeys();
}

void EngineCurve::interpolateKeys() {
    // Without a key at 0 the curve starts from the base value: base 1 and a single key of 0.5 at
    // 10 give 0.75 at 5.
    if (!isKey(0)) m_samples[0] = m_baseValue;
    int32_t start = 0;
    while (start < c_sampleCount - 1) {
        int32_t end = start + 1;
        while (end < c_sampleCount - 1 && !isKey(end)) ++end;
        // Past the last key the curve holds its value.
        if (!isKey(end)) m_samples[end] = m_samples[start];
        const long double a = m_samples[start], b = m_samples[end];
        for (int32_t j = start; j <= end; ++j)
            m_samples[j] = static_cast<float>(((end - j) * a + (j - start) * b) / (end - start));
        start = end;
    }
}

float EngineCurve::valueAt(float fraction) const {
    const float x = fraction * 100.0f;
    if (!(x > 0.0f)) return m_samples[0];
    if (x >= 100.0f) return m_samples[c_sampleCount - 1];
    // Here x is below 100, so i + 1 is at most 100; 0.125 blends samples 12 and 13 equally.
    const int32_t i = static_cast<int32_t>(x);
    const float t = x - static_cast<float>(i);
    return (1.0f - t) * m_samples[i] + t * m_samples[i + 1];
}

}  // namespace kesk::orn2::world
