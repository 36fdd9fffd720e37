#pragma once
#include <cstdint>

namespace kesk::orn2::world {

// Stands in for OverTimeDistribution, the 101-sample curve of the effects, until the random draws,
// distributions and curves land in Engine/Core: the engine template's torque and gear curves are the only users
// here. It has the same constructor, keys, interpolation and sampling, so it can be replaced by that type as it
// stands.
class EngineCurve {
public:
    static constexpr int32_t c_sampleCount = 101;

    // Every sample at the value, no keys.
    explicit EngineCurve(float value);

    // Sets sample k as a key and lays the samples between keys anew; an index outside 0..100 changes nothing.
    void setKey(int32_t index, float value);
    void interpolateKeys();
    // At a fraction of the range, 0 to 1: the blend of the two samples around it. A fraction outside the range
    // (or none at all) reads the nearer end.
    float valueAt(float fraction) const;

    float sample(int32_t index) const { return m_samples[index]; }
    bool isKey(int32_t index) const { return (m_keyMask[index / 32] >> (index % 32)) & 1u; }

private:
    float m_baseValue;
    float m_samples[c_sampleCount];
    uint32_t m_keyMask[4] = {};
};

}  // namespace kesk::orn2::world
