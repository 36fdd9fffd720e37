#pragma once
#include <cstdint>
#include <type_traits>
#include <vector>

#include "Engine/Core/IStream.h"
#include "Engine/Io/File/StreamHelpers.h"

// The reading and writing shared by the collision-mesh streams. Mesh streams come from mod files, so every count
// is held against the bytes left in the stream before anything is sized by it, and every read must come whole.
// Records go through as their little-endian bytes in memory.
namespace kesk::orn2::geom::collisionstream {

// Whether `count` records of `size` bytes fit in what is left of the stream.
inline bool fits(io::IStream& stream, uint64_t count, uint64_t size) { return count * size <= stream.bytesLeft(); }

inline bool readU32(io::IStream& stream, uint32_t& value) { return io::readUInt32(&stream, value); }
inline bool writeU32(io::IStream& stream, uint32_t value) { return io::writeUInt32(&stream, value); }

// Into a buffer already sized (after `fits`): a stream that ends early delivers fewer bytes.
inline bool readBlock(io::IStream& stream, void* buffer, uint64_t length) {
    if (length == 0) return true;
    if (length > UINT32_MAX) return false;
    return io::readRaw(&stream, buffer, static_cast<uint32_t>(length));
}

inline bool writeBlock(io::IStream& stream, const void* buffer, uint64_t length) {
    if (length == 0) return true;
    if (length > UINT32_MAX) return false;
    return io::writeRaw(&stream, buffer, static_cast<uint32_t>(length));
}

// A 32-bit count, then that many records.
template <typename T>
bool readList(io::IStream& stream, std::vector<T>& list) {
    static_assert(std::is_trivially_copyable_v<T>);
    uint32_t count = 0;
    if (!readU32(stream, count) || !fits(stream, count, sizeof(T))) return false;
    list.resize(count);
    return readBlock(stream, list.data(), uint64_t(count) * sizeof(T));
}

template <typename T>
bool writeList(io::IStream& stream, const std::vector<T>& list) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (list.size() > UINT32_MAX) return false;
    return writeU32(stream, static_cast<uint32_t>(list.size())) &&
           writeBlock(stream, list.data(), uint64_t(list.size()) * sizeof(T));
}

}  // namespace kesk::orn2::geom::collisionstream
