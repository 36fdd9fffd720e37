/*
 * Keeps a running force estimate as a weighted mean of earlier values and new samples, which the
 * two free functions gather and reset.
 */
#include "AI/StrategicStrength.h"

namespace kesk::vd::ai {

// m_weight is left out on purpose of the copy, unlike in the copy constructor.
StrategicStrength& StrategicStrength::operator=(const StrategicStrength& other) {
    for (int32_t i = 0; i < c_categories; ++i) {
        m_strength[i] = other.m_strength[i];
        m_unitCount[i] = other.m_unitCount[i];
    }
    m_sampleCount = other.m_sampleCount;
    return *this;
}

// With 3 samples held and weight 1, kept is 0.75 and taken 0.25, so a strength of 8 and a sample
// of 4 give 7. The count and the weight must not sum to 0.
void StrategicStrength::blend(const float sums[c_categories], const int32_t counts[c_categories]) {
    const float held = static_cast<float>(m_sampleCount);
    const float kept = held / (held + m_weight);
    const float taken = m_weight / (held + m_weight);
    for (int32_t i = 0; i < c_categories; ++i) {
        m_strength[i] = m_strength[i] * kept + taken * sums[i];
        m_unitCount[i] = m_unitCount[i] * kept + static_cast<float>(counts[i]) * taken;
    }
}

void StrategicStrength::add(const StrategicStrength& other) {
    for (int32_t i = 0; i < c_categories; ++i) {
        m_strength[i] += other.m_strength[i];
        m_unitCount[i] += other.m_unitCount[i];
    }
    m_sampleCount += other.m_sampleCount;
}

void StrategicStrength::clear() {
    for (int32_t i = 0; i < c_categories; ++i) m_strength[i] = m_unitCount[i] = 0.0f;
    m_sampleCount = 0;
}

// category must be a valid index into counts; n does not limit it.
void addToSample(const float values[], int32_t category, float sums[], int32_t counts[], int32_t n) {
    for (int32_t i = 0; i < n; ++i) sums[i] += values[i];
    counts[category] += 1;
}

void clearSample(float sums[], int32_t counts[], int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        sums[i] = 0.0f;
        counts[i] = 0;
    }
}

}  // namespace kesk::vd::ai
