/*
 * Turns sparse keys into a full table of samples and moves the keys to and from text. Each
 * accepted setKey recomputes the table from the keyed samples, so keys at different indices may be
 * set in any order. The writers emit keys only, and both readers rebuild their curves by calling
 * setKey for each key that readKeys finds.
 */
#include "Engine/Core/OverTimeDistribution.h"

#include <istream>
#include <ostream>

namespace kesk::orn2 {

void OverTimeDistribution::reset() {
    for (float& s : m_samples) s = m_baseValue;
    for (uint32_t& word : m_keyMask) word = 0;
}

void OverTimeDistribution::setKey(int32_t index, float value) {
    if (index < 0 || index >= c_samples) return;
    m_samples[index] = value;
    // One bit per sample in 32-bit words: index 37 is bit 5 of word 1.
    m_keyMask[index >> 5] |= 1u << (index & 31);
    interpolateKeys();
}

void OverTimeDistribution::interpolateKeys() {
    // Sample 0 is never recomputed: it is key 0's value or the base value.
    int32_t start = 0;
    // Each pass fills one stretch between neighbouring keys. With base 1 and a single key of 2 at
    // 50, the first pass ramps 0 to 50, giving 1.5 at 25, and the second holds 2 up to 100.
    while (start < c_samples - 1) {
        int32_t end = start + 1;
        while (end < c_samples - 1 && !isKey(end)) ++end;
        // No key after `start`: the curve holds its value to the end of life.
        if (!isKey(end)) m_samples[end] = m_samples[start];
        const long double from = m_samples[start];
        const long double to = m_samples[end];
        const long double span = end - start;
        for (int32_t j = start; j <= end; ++j)
            m_samples[j] = static_cast<float>(((end - j) * from + (j - start) * to) / span);
        start = end;
    }
}

void OverTimeVec4Distribution::setKey(int32_t index, const Vec4& value) {
    x.setKey(index, value.x);
    y.setKey(index, value.y);
    z.setKey(index, value.z);
    w.setKey(index, value.w);
}

std::ostream& operator<<(std::ostream& out, const OverTimeDistribution& curve) {
    bool first = true;
    for (int32_t k = 0; k < OverTimeDistribution::c_samples; ++k) {
        if (!curve.isKey(k)) continue;
        if (!first) out << '|';
        out << k << '/' << curve.sample(k);
        first = false;
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const OverTimeVec4Distribution& curves) {
    bool first = true;
    for (int32_t k = 0; k < OverTimeDistribution::c_samples; ++k) {
        if (!curves.isKey(k)) continue;
        if (!first) out << '|';
        out << k << '/' << curves.x.sample(k) << '/' << curves.y.sample(k) << '/' << curves.z.sample(k) << '/'
            << curves.w.sample(k);
        first = false;
    }
    return out;
}

namespace {

bool onlyBlanksLeft(std::istream& in) {
    in >> std::ws;
    return in.eof();
}

// The key loop both readers share: `readKey` reads one key after its index and sets it.
template <typename ReadKey>
bool readKeys(std::istream& in, ReadKey readKey) {
    if (onlyBlanksLeft(in)) {
        // Skipping blanks on a stream already at its end also sets the fail bit, so only the end
        // bit is kept.
        in.clear(std::ios::eofbit);
        return true;
    }
    for (;;) {
        int32_t index = 0;
        char separator = 0;
        // A "|" demands another key: "0/1|" fails here with key 0 already set.
        if (!(in >> index >> separator) || !readKey(index)) {
            in.setstate(std::ios::failbit);
            return false;
        }
        // The "|" must follow the value directly.
        const int next = in.get();
        if (next != '|') {
            // Reading past the end set the fail bit, which would make a complete text look like a
            // failure.
            if (next == std::istream::traits_type::eof()) in.clear(std::ios::eofbit);
            else in.unget();
            return true;
        }
    }
}

}  // namespace

bool readOverTimeDistribution(std::istream& in, OverTimeDistribution& curve) {
    curve = OverTimeDistribution(1.0f);
    return readKeys(in, [&](int32_t index) {
        float value = 0.0f;
        if (!(in >> value)) return false;
        // An index out of range is ignored only after its value was consumed, so reading goes on
        // at the next key.
        curve.setKey(index, value);
        return true;
    });
}

bool readOverTimeVec4Distribution(std::istream& in, OverTimeVec4Distribution& curves) {
    curves = OverTimeVec4Distribution(1.0f, 1.0f, 1.0f, 1.0f);
    return readKeys(in, [&](int32_t index) {
        Vec4 value;
        if (!(in >> value)) return false;
        curves.setKey(index, value);
        return true;
    });
}

}  // namespace kesk::orn2
