#pragma once
#include <cstdint>

namespace kesk::orn2 {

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

private:
    uint32_t m_state = c_defaultSeed;
};

// The process-wide generator. It starts from the default seed on every run, set before main, and nothing
// reseeds it: its sequence depends only on the order and number of draws.
extern RandomGenerator globalRandom;

}  // namespace kesk::orn2
