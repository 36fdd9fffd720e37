/*
 * Turns values, strings and boxes into stream bytes and back, in two families. The first copies
 * host memory directly and answers byte counts; the second builds each value byte by byte through
 * writeWord and readWord and answers whether all of it went through. Strings in both carry a
 * 32-bit length in front, and the readers check that length before they size a buffer from it.
 */
#include "Engine/Io/File/StreamHelpers.h"

#include <bit>
#include <vector>

#include "Engine/Core/LittleEndian.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::orn2::io {

// The target is computed in 64 bits, so position plus offset can neither wrap nor go negative
// unnoticed. With size 100 and position 90, SOCurrent with 10 gives 100 and is accepted, while 11
// is refused. SOEnd takes zero or negative offsets: -20 gives 80.
bool computeSeekPosition(uint32_t origin, int32_t offset, uint32_t size, uint32_t& position) {
    int64_t target;
    switch (origin) {
        case SOBegin: target = offset; break;
        case SOCurrent: target = static_cast<int64_t>(position) + offset; break;
        case SOEnd:
            if (offset > 0) return false;
            target = static_cast<int64_t>(size) + offset;
            break;
        default: return false;
    }
    if (target < 0 || target > static_cast<int64_t>(size)) return false;
    position = static_cast<uint32_t>(target);
    return true;
}

uint32_t writeString(IStream* stream, const std::string& text) {
    if (text.size() > UINT32_MAX) return 0;
    const uint32_t length = static_cast<uint32_t>(text.size());
    // The length prefix is not part of the answer, so an empty text answers 0 although 4 bytes
    // were written.
    writeValue(stream, length);
    return stream->write(text.data(), length);
}

uint32_t readString(IStream* stream, std::string& text) {
    // Starts at 0, so a stream that yields nothing reads as an empty text.
    uint32_t length = 0;
    readValue(stream, &length);
    text.clear();
    // Seen as signed, a stored length of 0x80000000 or more is negative and is treated like 0,
    // without a warning.
    if (static_cast<int32_t>(length) < 1) return 0;
    const uint32_t left = stream->bytesLeft();
    // Checked before the resize, so a damaged length cannot cause a huge allocation.
    if (length > left) {
        VD_LOG(c_DTWarning) << "readString: stored length " << length << " exceeds the " << left
                            << " bytes left in the stream";
        return 0;
    }
    text.resize(length);
    return stream->read(text.data(), length);
}

uint32_t writeWString(IStream* stream, const std::wstring& text) {
    // Dividing by 4 keeps length * 4 below within 32 bits.
    if (text.size() > UINT32_MAX / 4) return 0;
    const uint32_t length = static_cast<uint32_t>(text.size());
    writeValue(stream, length);
    // Widened to 32-bit units so that the stored form does not depend on the size of wchar_t.
    const std::vector<uint32_t> units(text.begin(), text.end());
    return stream->write(units.data(), length * 4);
}

uint32_t readWString(IStream* stream, std::wstring& text) {
    uint32_t length = 0;
    readValue(stream, &length);
    text.clear();
    if (static_cast<int32_t>(length) < 1) return 0;
    // In 32 bits a stored length of 0x40000000 times 4 would wrap to 0 and pass the check against
    // the bytes left.
    const uint64_t bytes = static_cast<uint64_t>(length) * 4;
    const uint32_t left = stream->bytesLeft();
    if (bytes > left) {
        VD_LOG(c_DTWarning) << "readWString: stored length " << length << " exceeds the " << left
                            << " bytes left in the stream";
        return 0;
    }
    // Zero-filled, so characters missing after a short read come out as zero while the text keeps
    // its stored length.
    std::vector<uint32_t> units(length, 0);
    const uint32_t got = stream->read(units.data(), static_cast<uint32_t>(bytes));
    text.assign(units.begin(), units.end());
    return got;
}

void writeStringStreamText(IStream* stream, const std::ostringstream& text) { writeString(stream, text.str()); }

uint32_t writeBytes(IStream* stream, const void* buffer, uint32_t length) { return stream->write(buffer, length); }

uint32_t readBytes(IStream* stream, void* buffer, uint32_t length) { return stream->read(buffer, length); }

namespace {

// Shifting out the low byte first fixes the order whatever the host uses: the 16-bit value 0x1234
// is stored as 34 12.
template <typename Word>
bool writeWord(IStream* stream, Word value) {
    uint8_t bytes[sizeof(Word)];
    for (size_t i = 0; i < sizeof(Word); ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return stream->write(bytes, sizeof bytes) == sizeof bytes;
}

// `value` is only changed when every byte came.
template <typename Word>
bool readWord(IStream* stream, Word& value) {
    uint8_t bytes[sizeof(Word)];
    // A short read still consumes the bytes that did come; only the caller's value is preserved.
    if (stream->read(bytes, sizeof bytes) != sizeof bytes) return false;
    Word assembled = 0;
    // The inner cast widens the byte to Word before the shift, without which the upper bytes of a
    // 64-bit value would be lost. The outer one narrows the result again, since small types are
    // promoted to int.
    for (size_t i = 0; i < sizeof(Word); ++i) assembled |= static_cast<Word>(static_cast<Word>(bytes[i]) << (8 * i));
    value = assembled;
    return true;
}

// Reads the unsigned word of the same width and reinterprets its bits, so signed and
// floating-point values come back exactly. Value and Word must have the same size or bit_cast does
// not compile.
template <typename Word, typename Value>
bool readAs(IStream* stream, Value& value) {
    Word word;
    if (!readWord(stream, word)) return false;
    value = std::bit_cast<Value>(word);
    return true;
}

}  // namespace

// The overloads pick the width by name and the type by argument. Signed and floating-point values
// travel as their bit pattern: an int8_t of -1 is stored as FF, a float of 1.0 as 00 00 80 3F.
bool writeUInt8(IStream* stream, uint8_t value) { return writeWord(stream, value); }
bool writeUInt8(IStream* stream, int8_t value) { return writeWord(stream, std::bit_cast<uint8_t>(value)); }
bool writeUInt8(IStream* stream, char value) { return writeWord(stream, std::bit_cast<uint8_t>(value)); }
bool readUInt8(IStream* stream, uint8_t& value) { return readWord(stream, value); }
bool readUInt8(IStream* stream, int8_t& value) { return readAs<uint8_t>(stream, value); }
bool readUInt8(IStream* stream, char& value) { return readAs<uint8_t>(stream, value); }
bool writeUInt16(IStream* stream, uint16_t value) { return writeWord(stream, value); }
bool writeUInt16(IStream* stream, int16_t value) { return writeWord(stream, std::bit_cast<uint16_t>(value)); }
bool readUInt16(IStream* stream, uint16_t& value) { return readWord(stream, value); }
bool readUInt16(IStream* stream, int16_t& value) { return readAs<uint16_t>(stream, value); }
bool writeUInt32(IStream* stream, uint32_t value) { return writeWord(stream, value); }
bool writeUInt32(IStream* stream, int32_t value) { return writeWord(stream, std::bit_cast<uint32_t>(value)); }
bool writeUInt32(IStream* stream, float value) { return writeWord(stream, std::bit_cast<uint32_t>(value)); }
bool readUInt32(IStream* stream, uint32_t& value) { return readWord(stream, value); }
bool readUInt32(IStream* stream, int32_t& value) { return readAs<uint32_t>(stream, value); }
bool readUInt32(IStream* stream, float& value) { return readAs<uint32_t>(stream, value); }
bool writeUInt64(IStream* stream, uint64_t value) { return writeWord(stream, value); }
bool writeUInt64(IStream* stream, int64_t value) { return writeWord(stream, std::bit_cast<uint64_t>(value)); }
bool writeUInt64(IStream* stream, double value) { return writeWord(stream, std::bit_cast<uint64_t>(value)); }
bool readUInt64(IStream* stream, uint64_t& value) { return readWord(stream, value); }
bool readUInt64(IStream* stream, int64_t& value) { return readAs<uint64_t>(stream, value); }
bool readUInt64(IStream* stream, double& value) { return readAs<uint64_t>(stream, value); }

bool writeRaw(IStream* stream, const void* buffer, uint32_t length) {
    return stream->write(buffer, length) == length;
}

bool readRaw(IStream* stream, void* buffer, uint32_t length) { return stream->read(buffer, length) == length; }

bool writeLengthString(IStream* stream, const std::string& text) {
    if (text.size() > UINT32_MAX) return false;
    const uint32_t length = static_cast<uint32_t>(text.size());
    // The length always goes first, and a failure there stops the payload from being written. An
    // empty string is complete after its 4 length bytes.
    return writeUInt32(stream, length) && (length == 0 || writeRaw(stream, text.data(), length));
}

bool readLengthString(IStream* stream, std::string& text) {
    uint32_t length = 0;
    // The limit is tested before the resize, which bounds how much memory a stored length can
    // claim.
    if (!readUInt32(stream, length) || length > c_maxLengthStringSize) return false;
    text.resize(length);
    return length == 0 || readRaw(stream, text.data(), length);
}

bool writeLengthWString(IStream* stream, const std::wstring& text) {
    if (text.size() > UINT32_MAX / 4) return false;
    const uint32_t count = static_cast<uint32_t>(text.size());
    // Each character is laid out explicitly as 4 little-endian bytes, so neither the host's byte
    // order nor its wchar_t size shows in the stream.
    std::vector<uint8_t> bytes(size_t(count) * 4);
    for (size_t i = 0; i < text.size(); ++i) storeLE32(bytes.data() + 4 * i, static_cast<uint32_t>(text[i]));
    return writeUInt32(stream, count) && (count == 0 || writeRaw(stream, bytes.data(), count * 4));
}

bool readLengthWString(IStream* stream, std::wstring& text) {
    uint32_t count = 0;
    // The limit also keeps count * 4 small: 499999 characters are 1999996 bytes, well within 32
    // bits.
    if (!readUInt32(stream, count) || count > c_maxLengthWStringSize) return false;
    text.resize(count);
    if (count == 0) return true;
    // Characters that do not come stay zero.
    std::vector<uint8_t> bytes(size_t(count) * 4, 0);
    // The outcome is kept until the characters have been converted, so a short read still delivers
    // the part that came.
    const bool whole = readRaw(stream, bytes.data(), count * 4);
    for (size_t i = 0; i < count; ++i) text[i] = static_cast<wchar_t>(loadLE32(bytes.data() + 4 * i));
    return whole;
}

bool writeStreamText(IStream* stream, const std::ostringstream& text) { return writeLengthString(stream, text.str()); }

uint32_t writeBoundingBox(IStream* stream, const BoundingBox& box) {
    // Copied into one array so that the stored form does not depend on how the box or its vectors
    // are laid out.
    const float corners[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
    return stream->write(corners, sizeof(corners));
}

void readBoundingBox(IStream* stream, BoundingBox& box) {
    // Bytes that do not come keep the box's old values, as a read straight into the box would.
    float corners[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
    stream->read(corners, sizeof(corners));
    box.min = Vec3(corners[0], corners[1], corners[2]);
    box.max = Vec3(corners[3], corners[4], corners[5]);
    // The radii are not stored; they must be derived again whenever the corners change.
    box.updateRadii();
}

}  // namespace kesk::orn2::io
