#pragma once
#include <cstdint>
#include <sstream>
#include <string>

#include "Engine/Core/BoundingBox.h"
#include "Engine/Core/IStream.h"
#include "Engine/Core/StreamHolder.h"

namespace kesk::orn2::io {

// The position a seek moves to. False, with `position` unchanged, when the target lies outside 0..size or the
// origin is unknown; `position` holds the current position on the way in.
bool computeSeekPosition(uint32_t origin, int32_t offset, uint32_t size, uint32_t& position);

// Binary forms in the host's byte order (little-endian here). The functions answer byte counts and log nothing
// of their own, apart from refusing stored lengths that the stream cannot hold.

template <PlainValue T>
uint32_t writeValue(IStream* stream, T value) {
    return stream->write(&value, sizeof(T));
}

template <PlainValue T>
uint32_t readValue(IStream* stream, T* value) {
    return stream->read(value, sizeof(T));
}

// A 32-bit length, then the bytes; the answer counts the bytes of the text.
uint32_t writeString(IStream* stream, const std::string& text);
// A stored length below 1 gives an empty text. A length beyond the bytes left is refused: the text becomes
// empty, nothing after the length is read and the answer is 0.
uint32_t readString(IStream* stream, std::string& text);
// A 32-bit length in characters, then 4 bytes per character; the answer counts the character bytes.
uint32_t writeWString(IStream* stream, const std::wstring& text);
uint32_t readWString(IStream* stream, std::wstring& text);
void writeStringStreamText(IStream* stream, const std::ostringstream& text);

uint32_t writeBytes(IStream* stream, const void* buffer, uint32_t length);
uint32_t readBytes(IStream* stream, void* buffer, uint32_t length);

// Fixed-width values and length-prefixed strings, each answering whether the whole of it went through. Values
// are their little-endian bytes with no padding; a string is a 32-bit length and its bytes, no terminator; a wide
// string a 32-bit count and 4 bytes per character.
constexpr uint32_t c_maxLengthStringSize = 999999;
constexpr uint32_t c_maxLengthWStringSize = 499999;

bool writeUInt8(IStream* stream, uint8_t value);
bool writeUInt8(IStream* stream, int8_t value);
bool writeUInt8(IStream* stream, char value);
bool readUInt8(IStream* stream, uint8_t& value);
bool readUInt8(IStream* stream, int8_t& value);
bool readUInt8(IStream* stream, char& value);
bool writeUInt16(IStream* stream, uint16_t value);
bool writeUInt16(IStream* stream, int16_t value);
bool readUInt16(IStream* stream, uint16_t& value);
bool readUInt16(IStream* stream, int16_t& value);
bool writeUInt32(IStream* stream, uint32_t value);
bool writeUInt32(IStream* stream, int32_t value);
bool writeUInt32(IStream* stream, float value);
bool readUInt32(IStream* stream, uint32_t& value);
bool readUInt32(IStream* stream, int32_t& value);
bool readUInt32(IStream* stream, float& value);
bool writeUInt64(IStream* stream, uint64_t value);
bool writeUInt64(IStream* stream, int64_t value);
bool writeUInt64(IStream* stream, double value);
bool readUInt64(IStream* stream, uint64_t& value);
bool readUInt64(IStream* stream, int64_t& value);
bool readUInt64(IStream* stream, double& value);
bool writeRaw(IStream* stream, const void* buffer, uint32_t length);
bool readRaw(IStream* stream, void* buffer, uint32_t length);
bool writeLengthString(IStream* stream, const std::string& text);
// A length above `c_maxLengthStringSize` is refused before anything is sized or read, `text` unchanged. On a
// short read `text` keeps the stored length.
bool readLengthString(IStream* stream, std::string& text);
bool writeLengthWString(IStream* stream, const std::wstring& text);
// As readLengthString, with `c_maxLengthWStringSize` characters.
bool readLengthWString(IStream* stream, std::wstring& text);
bool writeStreamText(IStream* stream, const std::ostringstream& text);

// The two corners as six floats, minimum first.
uint32_t writeBoundingBox(IStream* stream, const BoundingBox& box);
// Reads the corners, then recomputes the radii.
void readBoundingBox(IStream* stream, BoundingBox& box);

}  // namespace kesk::orn2::io
