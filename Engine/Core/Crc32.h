#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Engine/Core/IStream.h"
#include "Engine/Core/LittleEndian.h"
#include "Engine/Core/StreamHolder.h"

namespace kesk::orn2::io {

// CRC-32 with the polynomial 0x04C11DB7, most significant bit first, all-ones start and final exclusive-or.
// The table is built on first use and kept; users run on the main thread.

inline uint32_t* crc32Table = nullptr;

inline void buildCrc32Table() {
    if (!crc32Table) crc32Table = static_cast<uint32_t*>(std::malloc(256 * sizeof(uint32_t)));
    if (!crc32Table) return;
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i << 24;
        for (int bit = 0; bit < 8; ++bit) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
        crc32Table[i] = c;
    }
}

inline void releaseCrc32Table() {
    std::free(crc32Table);
    crc32Table = nullptr;
}

namespace detail {

// Steps an unfinished checksum over a buffer; the table exists.
inline uint32_t stepCrc32(uint32_t c, const uint8_t* bytes, size_t length) {
    const uint32_t* table = crc32Table;
    for (size_t i = 0; i < length; ++i) c = (c << 8) ^ table[bytes[i] ^ (c >> 24)];
    return c;
}

inline bool ensureCrc32Table() {
    if (!crc32Table) buildCrc32Table();
    return crc32Table != nullptr;
}

}  // namespace detail

// Continues a finished checksum over a buffer; 0 starts a new one.
inline uint32_t updateCrc32(uint32_t& running, const void* buffer, int32_t length) {
    if (length <= 0 || !detail::ensureCrc32Table()) return running;
    running = detail::stepCrc32(running ^ 0xFFFFFFFFu, static_cast<const uint8_t*>(buffer),
                                static_cast<size_t>(length)) ^
              0xFFFFFFFFu;
    return running;
}

// The checksum of two words as 8 little-endian bytes, low word first.
inline uint32_t computeValueCrc32(uint32_t low, uint32_t high) {
    uint8_t bytes[8];
    storeLE32(bytes, low);
    storeLE32(bytes + 4, high);
    uint32_t crc = 0;
    return updateCrc32(crc, bytes, 8);
}

// The checksum of `length` bytes of a file read through the file manager from `offset` (length 0: the whole
// file). False only when the file cannot be opened; a short file gives the checksum of the bytes it has.
inline bool computeFileCrc32(const std::string& name, uint32_t& checksum, uint16_t offset, uint16_t length) {
    StreamHolder file(name, FDOpenExisting, FARead, 0);
    if (!file.isOpen()) return false;
    if (!detail::ensureCrc32Table()) return false;
    uint32_t left = length != 0 ? length : file.size();
    file.seek(SOBegin, offset);
    uint32_t c = 0xFFFFFFFFu;
    uint8_t chunk[4096];
    while (left > 0) {
        const uint32_t got = file.read(chunk, left < sizeof(chunk) ? left : static_cast<uint32_t>(sizeof(chunk)));
        if (got == 0) break;
        c = detail::stepCrc32(c, chunk, got);
        left -= got;
    }
    checksum = c ^ 0xFFFFFFFFu;
    return true;
}

}  // namespace kesk::orn2::io
