#include "Engine/Core/RandomGenerator.h"

#include <cmath>

namespace kesk::orn2 {

namespace {

// x * multiplier mod 2^31 - 1 in 32-bit arithmetic: the product is cut at bit 31 and, since 2^31 = 1 modulo
// 2^31 - 1, the high part is added to the low 31 bits. One subtraction brings the sum back into range.
uint32_t multiplyMod(uint32_t x, uint32_t multiplier) {
    const uint32_t lo = x & 0xFFFFu;
    const uint32_t hi = x >> 16;
    const uint32_t p = lo * multiplier;
    const uint32_t t = hi * multiplier + (p >> 16);
    const uint32_t low31 = (p & 0xFFFFu) + ((t & 0x7FFFu) << 16);
    const uint32_t high = t >> 15;
    uint32_t s = high + low31;
    if (s >= RandomGenerator::c_modulus) s -= RandomGenerator::c_modulus;
    return s;
}

// The second value of the last normal pair, shared by all generators; the flag is 1.0 while it waits.
float s_normalCached = 0.0f;
float s_normalWaiting = 0.0f;

}  // namespace

uint32_t RandomGenerator::next() {
    m_state = multiplyMod(multiplyMod(m_state, 24112u), 26143u);
    return m_state;
}

float RandomGenerator::normal() {
    if (s_normalWaiting != 0.0f) {
        s_normalWaiting = 0.0f;
        return s_normalCached;
    }
    // Polar method: a point drawn uniformly in the square, kept once it lies in the unit disc (not its centre).
    float x1 = 0.0f;
    float x2 = 0.0f;
    float s = 0.0f;
    do {
        const float u1 = uniform();
        const float u2 = uniform();
        x1 = 2.0f * u1 - 1.0f;
        x2 = 2.0f * u2 - 1.0f;
        s = x1 * x1 + x2 * x2;
    } while (s > 1.0f || s == 0.0f);
    const float f = static_cast<float>(std::sqrt(-2.0 * static_cast<double>(std::log(s)) / static_cast<double>(s)));
    s_normalWaiting = 1.0f;
    s_normalCached = x2 * f;
    return x1 * f;
}

float RandomGenerator::sample(ContRandDist type, float a, float b) {
    switch (type) {
        case CRD_NONE: return a;
        case CRD_UNIFORM: return a + (b - a) * uniform();
        case CRD_EXPONENTIAL: return -a * std::log(uniform());
        case CRD_NORMAL: return a + b * normal();
    }
    return 0.0f;
}

// Constant initialisation: the seed is in place before any other static initialiser could draw.
constinit RandomGenerator globalRandom;

}  // namespace kesk::orn2
