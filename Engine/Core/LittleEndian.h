/*
 * Converts unsigned words to and from byte sequences by shifting, so the result does not depend on
 * the host's byte order and the pointers need no alignment. The load and store forms work on
 * memory the caller has sized; the append forms grow a vector or string.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kesk::orn2 {

// Little-endian words, the byte order of every file and datagram format of the system. `bytes` forms take the
// first 1 to 4 bytes of a word.

inline uint32_t loadLE(const uint8_t* p, uint32_t bytes) {
    uint32_t v = 0;
    // Bytes 34 12 with a count of 2 give 0x1234, the upper half staying zero.
    for (uint32_t i = 0; i < bytes && i < 4; ++i) v |= uint32_t(p[i]) << (8 * i);
    return v;
}
inline uint16_t loadLE16(const uint8_t* p) { return uint16_t(loadLE(p, 2)); }
inline uint32_t loadLE32(const uint8_t* p) { return loadLE(p, 4); }
inline uint32_t loadLE32(const char* p) { return loadLE32(reinterpret_cast<const uint8_t*>(p)); }

inline void storeLE(uint8_t* p, uint32_t v, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes && i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void storeLE16(uint8_t* p, uint32_t v) { storeLE(p, v, 2); }
inline void storeLE32(uint8_t* p, uint32_t v) { storeLE(p, v, 4); }
inline void storeLE32(char* p, uint32_t v) { storeLE32(reinterpret_cast<uint8_t*>(p), v); }

inline void appendLE16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void appendLE32(std::vector<uint8_t>& out, uint32_t v) {
    // Low half first: 0x11223344 is appended as 44 33 22 11.
    appendLE16(out, v);
    appendLE16(out, v >> 16);
}
inline void appendLE16(std::string& out, uint32_t v) {
    out += char(uint8_t(v));
    out += char(uint8_t(v >> 8));
}
inline void appendLE32(std::string& out, uint32_t v) {
    appendLE16(out, v);
    appendLE16(out, v >> 16);
}

}  // namespace kesk::orn2
