#pragma once
#include <cstdint>

namespace benchsequence {

// A fixed linear congruential sequence of floats, so every run of a benchmark asks the same values.
struct Sequence {
    explicit Sequence(uint32_t seed) : state(seed) {}

    // Uniform in [low, high).
    float next(float low, float high) {
        state = state * 1664525u + 1013904223u;
        return low + (high - low) * float(state >> 8) / float(1u << 24);
    }

    uint32_t state;
};

}  // namespace benchsequence
