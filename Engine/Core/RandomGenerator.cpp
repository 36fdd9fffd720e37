#include "Engine/Core/RandomGenerator.h"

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

}  // namespace

uint32_t RandomGenerator::next() {
    m_state = multiplyMod(multiplyMod(m_state, 24112u), 26143u);
    return m_state;
}

// Constant initialisation: the seed is in place before any other static initialiser could draw.
constinit RandomGenerator globalRandom;

}  // namespace kesk::orn2
