#pragma once
#include <cstdint>

#include "Engine/Core/LittleEndian.h"

namespace kesk::vd {

// The value a joining client proves it knows: its answer to the challenge, combined with the challenge's first
// four bytes, must give it. Client builds carry the same value, so it tells a client of this game from a stray
// peer; it is a version check, not a secret, and guards nothing.
constexpr uint32_t c_joinHandshakeConstant = 658555102;

// Mixed into a listen server's own content word before a client's content answer is compared with it; a
// dedicated server compares with the level's listed checksums instead.
constexpr uint32_t c_contentCheckMixConstant = 0x5D2740A1;

// Drop reasons of the join, sent to the peer with the disconnect. A peer beyond the connections one address may
// keep waiting for their challenge hears the transport's "server full".
constexpr uint32_t c_dropServerFull = 2;
constexpr uint32_t c_dropRefusedEvent = 13;
constexpr uint32_t c_dropKeyBanned = 22;
constexpr uint32_t c_dropFailedCheck = 27;

// The word a challenge text stands for in the answers: its first four bytes, little-endian.
inline uint32_t challengeWord(const uint8_t* challenge) { return orn2::loadLE32(challenge); }

// The answer word a client sends for a challenge text (at least four bytes).
inline uint32_t challengeAnswer(const uint8_t* challenge, uint32_t constant) {
    return constant ^ challengeWord(challenge);
}

}  // namespace kesk::vd
