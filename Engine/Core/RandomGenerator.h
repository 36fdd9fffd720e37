#pragma once
#include <cstdint>

namespace kesk::orn2 {

// The named distributions a random draw can follow. Stored as a 32-bit integer; text gives only these four.
enum ContRandDist : int32_t {
    CRD_NONE = 0,         // the constant a
    CRD_UNIFORM = 1,      // between a and b
    CRD_EXPONENTIAL = 2,  // of mean a
    CRD_NORMAL = 3,       // of mean a and deviation b
};

// Lehmer (Park-Miller) generator: each step multiplies the state by 24112 and then by 26143, modulo 2^31 - 1.
// A state of 0 would stay 0 for ever; a state from 1 to 2^31 - 2 never reaches it.
class RandomGenerator {
public:
    static constexpr uint32_t c_defaultSeed = 1973272912u;
    static constexpr uint32_t c_modulus = 2147483647u;  // 2^31 - 1

    constexpr RandomGenerator() = default;
    constexpr explicit RandomGenerator(uint32_t state) : m_state(state) {}

    // Advances the state one step; returns the new state.
    uint32_t next();
    uint32_t state() const { return m_state; }
    // For a generator of the caller's own: only the low 31 bits are kept.
    void setSeed(uint32_t seed) { m_state = seed & 0x7FFFFFFFu; }

    // One step, then a multiple of 2^-23 in (0, 1]: never 0, and 1.0 for the top 256 states.
    float uniform() {
        const uint32_t x = next();
        return static_cast<float>(((x >> 7) | 1u) + 1u) * 5.9604645e-8f;
    }
    // A standard normal value. Values come in pairs; the second waits in a cache that every generator shares,
    // so the call after a pair takes no step whichever generator it is made on.
    float normal();
    // One value of the distribution; CRD_NONE (and any value text cannot give) takes no step.
    float sample(ContRandDist type, float a, float b);

private:
    uint32_t m_state = c_defaultSeed;
};

// The process-wide generator. It starts from the default seed on every run, set before main, and nothing
// reseeds it: its sequence depends only on the order and number of draws.
extern RandomGenerator globalRandom;

}  // namespace kesk::orn2
