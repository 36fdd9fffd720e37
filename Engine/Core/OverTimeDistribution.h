#pragma once
#include <cstdint>
#include <iosfwd>

#include "Engine/Core/Vec4.h"

namespace kesk::orn2 {

// A value over the life of an object, sampled at every whole percent (101 samples). The samples always hold the
// interpolation of the keys: linear between keys, a ramp from the base value (or key 0) to the first key, and the
// last key's value held to the end, so a lookup is one blend of two neighbours and never a search.
class OverTimeDistribution {
public:
    static constexpr int32_t c_samples = 101;

    constexpr explicit OverTimeDistribution(float value = 1.0f) : m_baseValue(value) {
        for (float& s : m_samples) s = value;
    }

    // Every sample back to the base value, no keys.
    void reset();
    // An index outside 0 to 100 changes nothing.
    void setKey(int32_t index, float value);
    void interpolateKeys();

    // At a fraction of life, 0 at birth and 1 at the end. Fractions outside [0, 1] are held to it and NaN counts
    // as 0, so no sample beyond the 101 is read.
    float valueAt(float lifeFraction) const {
        if (!(lifeFraction > 0.0f)) return m_samples[0];
        if (lifeFraction >= 1.0f) return m_samples[c_samples - 1];
        const float x = lifeFraction * 100.0f;
        const auto i = static_cast<int32_t>(x);
        const float t = x - static_cast<float>(i);
        return (1.0f - t) * m_samples[i] + t * m_samples[i + 1];
    }

    float baseValue() const { return m_baseValue; }
    float sample(int32_t index) const { return m_samples[index]; }
    bool isKey(int32_t index) const { return (m_keyMask[index >> 5] >> (index & 31)) & 1u; }
    bool hasKeys() const { return (m_keyMask[0] | m_keyMask[1] | m_keyMask[2] | m_keyMask[3]) != 0; }

    friend bool operator==(const OverTimeDistribution&, const OverTimeDistribution&) = default;

private:
    float m_baseValue;
    float m_samples[c_samples] = {};
    uint32_t m_keyMask[4] = {};
};

// A colour over life: four curves, x to w (red, green, blue, alpha).
struct OverTimeVec4Distribution {
    OverTimeDistribution x{1.0f};
    OverTimeDistribution y{1.0f};
    OverTimeDistribution z{1.0f};
    OverTimeDistribution w{1.0f};

    constexpr OverTimeVec4Distribution() = default;
    constexpr OverTimeVec4Distribution(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    constexpr explicit OverTimeVec4Distribution(const Vec4& v) : OverTimeVec4Distribution(v.x, v.y, v.z, v.w) {}

    void setKey(int32_t index, const Vec4& value);
    bool isKey(int32_t index) const { return x.isKey(index) || y.isKey(index) || z.isKey(index) || w.isKey(index); }

    friend bool operator==(const OverTimeVec4Distribution&, const OverTimeVec4Distribution&) = default;
};

// The keys only, ascending, as "k/v" joined by "|" (0/1|50/2|100/0); a curve without keys writes nothing.
std::ostream& operator<<(std::ostream& out, const OverTimeDistribution& curve);
// Every index where any curve has a key, as "k/x/y/z/w" joined by "|", each component the sample of its curve.
std::ostream& operator<<(std::ostream& out, const OverTimeVec4Distribution& curves);

// The readers behind the property setters. Each starts from curves of base 1.0 without keys and reads keys
// ("k", one separator character, the value) for as long as "|" follows one directly; a key index outside 0 to 100
// is skipped. False, with the stream failed, when a key does not read: the keys before it stand. A blank text
// gives the start curve and succeeds.
bool readOverTimeDistribution(std::istream& in, OverTimeDistribution& curve);
bool readOverTimeVec4Distribution(std::istream& in, OverTimeVec4Distribution& curves);

}  // namespace kesk::orn2
