#pragma once
// A force estimate by category: a strength and a unit count for each of six categories, and the weight a new
// sample gets when it is blended in. Strategic objects keep one per side by combat-strength type and one by
// strategic category (attack, defence: the first two entries), refreshed from the samples their assessment
// collects with addToSample.
#include <cstdint>

#include "AI/AIPlugInTypes.h"

namespace kesk::vd::ai {

class StrategicStrength {
public:
    static constexpr int32_t c_categories = static_cast<int32_t>(c_combatStrengthTypeCount);

    StrategicStrength() = default;
    explicit StrategicStrength(float weight) : m_weight(weight) {}
    StrategicStrength(const StrategicStrength&) = default;
    // Takes the values and their sample count; the target keeps its own weight.
    StrategicStrength& operator=(const StrategicStrength& other);

    // Folds a sample in: the held values keep sampleCount / (sampleCount + weight) of themselves and the sample
    // gets the rest. sampleCount itself does not change, so with none held the sample (times its weight's share)
    // replaces them.
    void blend(const float sums[c_categories], const int32_t counts[c_categories]);
    // Category by category; the weight stays.
    void add(const StrategicStrength& other);
    // Values and sample count 0; the weight stays.
    void clear();

    float getWeight() const { return m_weight; }
    float getStrength(int32_t category) const { return m_strength[category]; }
    float getUnitCount(int32_t category) const { return m_unitCount[category]; }
    int32_t getSampleCount() const { return m_sampleCount; }
    void setSampleCount(int32_t count) { m_sampleCount = count; }

private:
    float m_weight = 1.0f;
    float m_strength[c_categories] = {};
    float m_unitCount[c_categories] = {};
    int32_t m_sampleCount = 0;
};

// Adds the first n values to the sums (none for n <= 0) and counts one unit in the category.
void addToSample(const float values[], int32_t category, float sums[], int32_t counts[], int32_t n);
// The first n sums and counts to 0 (none for n <= 0).
void clearSample(float sums[], int32_t counts[], int32_t n);

}  // namespace kesk::vd::ai
