#pragma once
#include <cstdint>

#include "Engine/Core/LittleEndian.h"

namespace kesk::vd {

// The value a joining client proves it knows: its answer to the challenge, combined with the challenge's first
// four bytes, must give it. Client builds carry the same value, so it tells a client of this game from a stray
// peer; it is a version check, not a secret, and guards nothing.
constexpr uint32_t c_joinHandshakeConstant = 658555102;

// The answer word a client sends for a challenge text (at least four bytes).
inline uint32_t challengeAnswer(const uint8_t* challenge, uint32_t constant) {
    return constant ^ orn2::loadLE32(challenge);
}

}  // namespace kesk::vd
