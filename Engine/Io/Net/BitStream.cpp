/*
 * Packs integers, quantised floats, directions, rotations and vectors into a byte buffer bit by
 * bit and reads them back. The typed writers come down to writeBits and the typed readers to
 * readBits, where bounds are checked before putBits or getBits moves a cursor. Reading and writing
 * have separate cursors; the mode only selects which one the position calls work on. m_length
 * marks the end of the valid data and bounds the readers. Once the error flag is up, bit writes
 * store nothing while reads go on. The stream does not describe its fields, so both sides must use
 * matching calls, widths, ranges, precisions and references.
 */
#include "Engine/Io/Net/BitStream.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "Engine/Core/LittleEndian.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::orn2::io {

namespace {

bool g_relativeCompression = true;

// Component widths per size class; class 0 always carries three raw floats.
constexpr uint32_t c_deltaWidths[4] = {32, 20, 16, 12};
// In both tables the widths must fall from class 1 to class 3, because writeDelta tries class 3
// first and takes the first that fits.
constexpr uint32_t c_smallDeltaWidths[4] = {32, 12, 10, 8};

constexpr float c_pi = 3.1415927f;

// 2^n - 1, the largest n-bit value; 0 for widths a unit float cannot have.
constexpr uint64_t unitScale(uint32_t n) { return n >= 1 && n <= 32 ? (1ull << n) - 1 : 0; }

// Smallest n >= 1 with 2^n - 1 >= max - min + 1.
uint32_t rangedWidth(uint32_t min, uint32_t max) {
    // Counted in 64 bits so that the full 32-bit range does not wrap to 0. For 0..7 the count is
    // 8; three bits give 7, which is less, so the width is 4. Changing this rule changes the wire
    // format for writer and reader alike.
    const uint64_t count = uint64_t(max) - uint64_t(min) + 1;
    uint32_t n = 1;
    while (n < 32 && BitStream::lowBits(n) < count) ++n;
    return n;
}

}  // namespace

void BitStream::setRelativeCompressionEnabled(bool enabled) { g_relativeCompression = enabled; }
bool BitStream::getRelativeCompressionEnabled() { return g_relativeCompression; }

BitStream::BitStream(uint32_t size) {
    // Size 0 still allocates one byte, so the pointer is never null, while m_byteSize stays 0 and
    // writes overflow.
    m_buffer = new uint8_t[size > 0 ? size : 1];
    m_ownsBuffer = true;
    m_byteSize = size;
    // Ownership is set beforehand; setBuffer sees its own pointer and keeps it.
    setBuffer(m_buffer, size);
}

// The buffer stays the caller's and must outlive its use here. setBuffer zeroes it, so received
// bytes have to be brought in afterwards with setData.
BitStream::BitStream(uint8_t* buffer, uint32_t size) { setBuffer(buffer, size); }

BitStream::~BitStream() {
    if (m_ownsBuffer) delete[] m_buffer;
}

void BitStream::setBuffer(uint8_t* buffer, uint32_t size) {
    // A stream handed a buffer of the caller's no longer owns its own one; freeing the caller's later would be wrong.
    if (m_ownsBuffer && buffer != m_buffer) {
        delete[] m_buffer;
        m_ownsBuffer = false;
    }
    m_buffer = buffer;
    m_byteSize = buffer ? size : 0;
    // The size limit is dropped with the old buffer, so setMaxSize has to come after setBuffer. A
    // plain reset keeps the limit.
    m_maxBytes = 0;
    m_bitLimit = 0;
    reset();
}

void BitStream::reset() {
    m_mode = ModeWrite;
    m_readCursor = 0;
    m_writeCursor = 0;
    m_length = 0;
    m_errorFlag = false;
    m_errorCode = ErrorNone;
    m_rollbackSet = false;
    m_rollbackPosition = BitStreamPosition();
    m_rollbackLength = 0;
    m_rememberedPosition = BitStreamPosition();
    m_positionRemembered = false;
    clearReference();
    if (m_byteSize > 0) std::memset(m_buffer, 0, m_byteSize);
}

// A limit of 0 means none, and writeCapacityBits ignores one that is larger than the buffer.
void BitStream::setMaxSize(uint32_t bytes) {
    m_maxBytes = bytes;
    m_bitLimit = uint64_t(bytes) * 8;
}

bool BitStream::setData(const void* bytes, uint32_t n) {
    if (n > m_byteSize) return false;
    // The source may overlap the buffer. Neither cursor moves, so after a reset the data can be
    // read from its first bit.
    if (n > 0) std::memmove(m_buffer, bytes, n);
    setSize(n);
    return true;
}

void BitStream::setSize(uint32_t bytes) {
    if (bytes > m_byteSize) {
        VD_LOG_FATAL << "Invalid size set";
        return;
    }
    // Lengths set here are whole bytes: 13 bits sent as 2 bytes become 16 readable bits, and the
    // padding counts as data.
    m_length = bytes * 8;
}

// The code is replaced, not combined, so after several failures the last one remains.
void BitStream::setError(uint32_t code) {
    m_errorFlag = true;
    m_errorCode = code;
}

uint32_t BitStream::getBits(uint32_t n) {
    const uint32_t index = m_readCursor >> 3;
    const uint32_t shift = m_readCursor & 7;
    uint64_t word = 0;
    // The shift is at most 7 and n at most 32, so the field spans at most 39 bits and one 64-bit
    // load covers it.
    if constexpr (std::endian::native == std::endian::little) {
        if (uint64_t(index) + 8 <= m_byteSize) {
            std::memcpy(&word, m_buffer + index, 8);
            m_readCursor += n;
            return uint32_t((word >> shift) & BitStream::lowBits(n));
        }
    }
    // Near the end of the buffer only the bytes the field touches are loaded. With shift 6 and n =
    // 5 that is 18 >> 3 = 2 bytes.
    const uint32_t touched = (shift + n + 7) >> 3;
    for (uint32_t i = 0; i < touched; ++i) word |= uint64_t(m_buffer[index + i]) << (8 * i);
    m_readCursor += n;
    return uint32_t((word >> shift) & BitStream::lowBits(n));
}

bool BitStream::writeBitsFrom(const void* bytes, uint32_t n) {
    if (n == 0 || m_errorFlag) return false;
    // Checked for the whole block before anything is stored, so an overflow leaves no partial
    // data. The sum is 64-bit to keep it from wrapping.
    if (uint64_t(m_writeCursor) + n > writeCapacityBits()) {
        setError(ErrorWriteOverflow);
        return false;
    }
    const uint8_t* src = static_cast<const uint8_t*>(bytes);
    uint32_t left = n;
    // On a byte boundary whole bytes are copied directly: 45 bits become 5 copied bytes and 5 bits
    // through putBits.
    if ((m_writeCursor & 7) == 0 && left >= 8) {
        const uint32_t whole = left / 8;
        std::memmove(m_buffer + (m_writeCursor >> 3), src, whole);
        m_writeCursor += whole * 8;
        src += whole;
        left -= whole * 8;
    }
    for (; left >= 32; left -= 32, src += 4) putBits(loadLE(src, 4), 32);
    // Loads only the bytes that hold the remaining bits, 3 for 21 bits, so the source is not read
    // past its end.
    if (left > 0) putBits(loadLE(src, (left + 7) / 8), left);
    m_length = std::max(m_length, m_writeCursor);
    return true;
}

bool BitStream::readBitsInto(void* bytes, uint32_t n) {
    if (n == 0) return false;
    uint8_t* dest = static_cast<uint8_t*>(bytes);
    if (uint64_t(m_readCursor) + n > m_length) {
        setError(ErrorReadOverflow);
        // A failed read gives zeros instead of leaving old contents in the destination, and the
        // cursor stays where it was.
        std::memset(dest, 0, (uint64_t(n) + 7) / 8);
        return false;
    }
    uint32_t left = n;
    if ((m_readCursor & 7) == 0 && left >= 8) {
        const uint32_t whole = left / 8;
        std::memmove(dest, m_buffer + (m_readCursor >> 3), whole);
        m_readCursor += whole * 8;
        dest += whole;
        left -= whole * 8;
    }
    for (; left >= 32; left -= 32, dest += 4) storeLE(dest, getBits(32), 4);
    // getBits masks its result, so the unused high bits of the last byte come out as 0.
    if (left > 0) storeLE(dest, getBits(left), (left + 7) / 8);
    return true;
}

uint32_t BitStream::readBits(uint32_t n) {
    if (n > 32) {
        setError(ErrorOutOfRange);
        return 0;
    }
    if (n == 0) return 0;
    // A failed read returns 0, which looks like a real 0; only the error flag tells them apart.
    if (uint64_t(m_readCursor) + n > m_length) {
        setError(ErrorReadOverflow);
        return 0;
    }
    return getBits(n);
}

bool BitStream::readBool() { return readBits(1) == 1; }

void BitStream::writeRanged(uint32_t value, uint32_t min, uint32_t max) {
    if (value < min || value > max) {
        setError(ErrorOutOfRange);
        return;
    }
    // Only the offset from min is sent. For 5..20 the value 12 goes out as 7 in 5 bits, since 16
    // values are more than 2^4 - 1.
    writeBits(value - min, rangedWidth(min, max));
}

uint32_t BitStream::readRanged(uint32_t min, uint32_t max) {
    // After an overrun the offset is 0, so the caller gets min along with the read error.
    const uint32_t offset = readBits(rangedWidth(min, max));
    // The width can carry more than the range; a received value beyond it must not reach a table index.
    if (offset > max - min || max < min) {
        setError(ErrorOutOfRange);
        return min;
    }
    return min + offset;
}

void BitStream::writeSignedInt(int32_t value, uint32_t n) {
    if (n == 0) return;
    // Sign and magnitude, not two's complement: -5 in 8 bits is a set sign bit and then 5 in 7
    // bits. Callers must stay within -127..127 for n = 8, as higher magnitude bits are cut off.
    // Subtracting from 0u also handles the smallest int32_t without signed overflow.
    const uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    writeBool(value < 0);
    writeBits(uint32_t(magnitude & BitStream::lowBits(n - 1)), n - 1);
}

int32_t BitStream::readSignedInt(uint32_t n) {
    if (n == 0) return 0;
    const bool negative = readBool();
    const uint32_t magnitude = readBits(n - 1);
    // A set sign with magnitude 0 reads as plain 0.
    return int32_t(negative ? 0u - magnitude : magnitude);
}

bool BitStream::skipBits(uint32_t n) {
    if (m_mode == ModeRead) {
        if (uint64_t(m_readCursor) + n > m_length) {
            setError(ErrorReadOverflow);
            return false;
        }
        m_readCursor += n;
        return true;
    }
    if (uint64_t(m_writeCursor) + n > writeCapacityBits()) {
        setError(ErrorWriteOverflow);
        return false;
    }
    // The skipped bits keep their contents, and the length grows only when a later write ends
    // beyond it.
    m_writeCursor += n;
    return true;
}

// trunc(v * (2^n - 1)) in extended precision, reduced to its low n bits.
uint32_t BitStream::unitFloatBits(float v, uint32_t n) const {
    // Values below 0 are not refused; the clamps only keep absurd ones inside the integer conversion.
    // The integer conversion truncates toward zero.
    if (n <= 29) {
        // A 24-bit mantissa times a scale of at most 29 bits is exact in a double, so this equals the wide product.
        const double product = std::max(double(v) * double(unitScale(n)), -9.0e18);
        return uint32_t(uint64_t(int64_t(product)) & BitStream::lowBits(n));
    }
    // From 30 bits up the product can need more than a double's 53 mantissa bits, hence the wider
    // type.
    const long double product = std::max(static_cast<long double>(v) * static_cast<long double>(unitScale(n)), -9.0e18L);
    return uint32_t(uint64_t(int64_t(product)) & BitStream::lowBits(n));
}

void BitStream::writeUnitFloat(float v, uint32_t n) {
    // Written as a negated comparison so that NaN, which compares false, is refused too. The range
    // checks below use the same form.
    if (!(v <= 1.0f)) {
        setError(ErrorOutOfRange);
        return;
    }
    // 0.5 in 8 bits is 127.5, sent as 127 and read back as about 0.498; 1.0 is sent as 255 and
    // comes back exact.
    writeBits(unitFloatBits(v, n), n);
}

float BitStream::readUnitFloat(uint32_t n) {
    const uint32_t u = readBits(n);
    const uint64_t scale = unitScale(n);
    return scale == 0 ? 0.0f : float(double(u) / double(scale));
}

// Gives the value readUnitFloat will return for v, through the same integer and division, without
// writing. A sender can thus keep the value its receiver will hold.
float BitStream::quantizeUnitFloat(float v, uint32_t n) {
    if (!(v <= 1.0f)) {
        setError(ErrorOutOfRange);
        return 0.0f;
    }
    const uint64_t scale = unitScale(n);
    return scale == 0 ? 0.0f : float(double(unitFloatBits(v, n)) / double(scale));
}

void BitStream::writeSignedUnitFloat(float v, uint32_t n) {
    if (!(v >= -1.0f && v <= 1.0f)) {
        setError(ErrorOutOfRange);
        return;
    }
    // Maps -1..1 onto 0..1. Zero becomes 0.5 and, in 8 bits, comes back as 2 * 127 / 255 - 1,
    // about -0.004, so it is not preserved exactly.
    writeUnitFloat((v + 1.0f) * 0.5f, n);
}

float BitStream::readSignedUnitFloat(uint32_t n) { return 2.0f * readUnitFloat(n) - 1.0f; }

float BitStream::quantizeSignedUnitFloat(float v, uint32_t n) {
    if (!(v >= -1.0f && v <= 1.0f)) {
        setError(ErrorOutOfRange);
        return 0.0f;
    }
    return 2.0f * quantizeUnitFloat((v + 1.0f) * 0.5f, n) - 1.0f;
}

void BitStream::writeScaledFloat(float v, uint32_t n, float max) {
    // With max = 0 only 0 passes here, and 0 / 0 is then refused as NaN by writeSignedUnitFloat.
    if (!(v >= -max && v <= max)) {
        setError(ErrorOutOfRange);
        return;
    }
    writeSignedUnitFloat(v / max, n);
}

float BitStream::readScaledFloat(uint32_t n, float max) { return readSignedUnitFloat(n) * max; }

void BitStream::writeUnsignedScaledFloat(float v, uint32_t n, float max) {
    if (!(v >= 0.0f && v <= max)) {
        setError(ErrorOutOfRange);
        return;
    }
    writeUnitFloat(v / max, n);
}

float BitStream::readUnsignedScaledFloat(uint32_t n, float max) { return readUnitFloat(n) * max; }

// Expects a unit vector. Yaw is the angle in the x-y plane and pitch the angle from +z, so (0, 0,
// 1) gives 0 and 0. The clamp keeps a z just above 1 from rounding out of the domain of acos.
bool BitStream::directionAngles(const Vec3& v, float& yaw, float& pitch) {
    yaw = std::atan2(v.y, v.x);
    pitch = std::acos(std::clamp(v.z, -1.0f, 1.0f));
    // NaN components count as out of range, like every other quantised value.
    if (!(std::fabs(yaw) <= c_pi && std::fabs(pitch) <= c_pi)) {
        setError(ErrorOutOfRange);
        return false;
    }
    return true;
}

namespace {
Vec3 fromAngles(float yaw, float pitch) {
    const float sp = std::sin(pitch);
    return Vec3(sp * std::cos(yaw), sp * std::sin(yaw), std::cos(pitch));
}
}  // namespace

void BitStream::writeDirection(const Vec3& v, uint32_t n) {
    float yaw, pitch;
    if (!directionAngles(v, yaw, pitch)) return;
    writeSignedUnitFloat(yaw / c_pi, n);
    writeSignedUnitFloat(pitch / c_pi, n);
}

Vec3 BitStream::readDirection(uint32_t n) {
    // One read per statement fixes the order, yaw first as written; as arguments of one call the
    // order would be unspecified. After an overrun both angles are -pi, which still yields a
    // plausible vector near (0, 0, -1), so the flag must be checked.
    const float yaw = c_pi * readSignedUnitFloat(n);
    const float pitch = c_pi * readSignedUnitFloat(n);
    return fromAngles(yaw, pitch);
}

Vec3 BitStream::quantizeDirection(const Vec3& v, uint32_t n) {
    float yaw, pitch;
    if (!directionAngles(v, yaw, pitch)) return Vec3();
    return fromAngles(c_pi * quantizeSignedUnitFloat(yaw / c_pi, n), c_pi * quantizeSignedUnitFloat(pitch / c_pi, n));
}

void BitStream::writeQuaternion(const Quat& q, uint32_t n) {
    // Takes 1 + 3n bits, 31 for n = 10. The sign of w travels separately because a square root
    // cannot restore it.
    writeBool(q.w < 0.0f);
    float x = q.x, y = q.y, z = q.z;
    if (std::fabs(x) > 1.0f || std::fabs(y) > 1.0f || std::fabs(z) > 1.0f) {
        // The reader rebuilds w from x, y and z, so they must come from a unit quaternion.
        const float length = std::sqrt(x * x + y * y + z * z + q.w * q.w);
        x = std::clamp(x / length, -1.0f, 1.0f);
        y = std::clamp(y / length, -1.0f, 1.0f);
        z = std::clamp(z / length, -1.0f, 1.0f);
    }
    writeSignedUnitFloat(x, n);
    writeSignedUnitFloat(y, n);
    writeSignedUnitFloat(z, n);
}

Quat BitStream::readQuaternion(uint32_t n) {
    const bool negative = readBool();
    Quat q;
    q.x = readSignedUnitFloat(n);
    q.y = readSignedUnitFloat(n);
    q.z = readSignedUnitFloat(n);
    // Quantised components can have squares that sum to slightly more than 1; without the limit
    // the square root would give NaN.
    const float d = std::min(q.x * q.x + q.y * q.y + q.z * q.z, 1.0f);
    q.w = std::sqrt(1.0f - d);
    if (negative) q.w = -q.w;
    return q;
}

void BitStream::writeRawVec3(const Vec3& v) {
    writeBits(std::bit_cast<uint32_t>(v.x), 32);
    writeBits(std::bit_cast<uint32_t>(v.y), 32);
    writeBits(std::bit_cast<uint32_t>(v.z), 32);
}

Vec3 BitStream::readRawVec3() {
    Vec3 v;
    v.x = std::bit_cast<float>(readBits(32));
    v.y = std::bit_cast<float>(readBits(32));
    v.z = std::bit_cast<float>(readBits(32));
    return v;
}

// Writes a 2-bit size class and then either three raw floats or the difference from ref in steps
// of precision. In the small table, a difference of (30, 40, 0) at precision 0.25 is 200 steps
// long: too long for class 3 (128), within class 2 (512). It is sent as 120, 160 and 0 in 10 bits
// each, 32 bits instead of 98.
void BitStream::writeDelta(const Vec3& v, const Vec3& ref, float precision, const uint32_t* widths) {
    const float inv = 1.0f / precision;
    const Vec3 d(v.x - ref.x, v.y - ref.y, v.z - ref.z);
    const float m = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * inv;
    uint32_t sizeClass = 0;
    // A NaN or infinite distance compares false everywhere and falls back to raw floats.
    if (g_relativeCompression) {
        // The limit is 2^(w-1) because writeSignedInt spends one of the w bits on the sign.
        if (m < float(1u << (widths[3] - 1)))
            sizeClass = 3;
        else if (m < float(1u << (widths[2] - 1)))
            sizeClass = 2;
        else if (m < float(1u << (widths[1] - 1)))
            sizeClass = 1;
    }
    writeBits(sizeClass, 2);
    if (sizeClass == 0) {
        writeRawVec3(v);
        return;
    }
    const uint32_t w = widths[sizeClass];
    // Each component is at most the distance, so the truncating conversions stay in range.
    writeSignedInt(int32_t(d.x * inv), w);
    writeSignedInt(int32_t(d.y * inv), w);
    writeSignedInt(int32_t(d.z * inv), w);
}

Vec3 BitStream::readDelta(const Vec3& ref, float precision, const uint32_t* widths) {
    const uint32_t sizeClass = readBits(2);
    // Class 0 holds an absolute position, so ref and precision play no part.
    if (sizeClass == 0) return readRawVec3();
    const uint32_t w = widths[sizeClass];
    Vec3 v;
    // Truncation in the writer loses less than one step of precision per component, towards ref.
    v.x = precision * float(readSignedInt(w)) + ref.x;
    v.y = precision * float(readSignedInt(w)) + ref.y;
    v.z = precision * float(readSignedInt(w)) + ref.z;
    return v;
}

void BitStream::writeDeltaVec3(const Vec3& v, const Vec3& ref, float precision) {
    writeDelta(v, ref, precision, c_deltaWidths);
}

Vec3 BitStream::readDeltaVec3(const Vec3& ref, float precision) { return readDelta(ref, precision, c_deltaWidths); }

void BitStream::writeSmallDeltaVec3(const Vec3& v, const Vec3& ref, float precision) {
    writeDelta(v, ref, precision, c_smallDeltaWidths);
}

Vec3 BitStream::readSmallDeltaVec3(const Vec3& ref, float precision) {
    return readDelta(ref, precision, c_smallDeltaWidths);
}

void BitStream::setReference(const Vec3& v) {
    m_reference = v;
    m_referenceSet = true;
}

void BitStream::clearReference() {
    m_reference = Vec3();
    m_referenceSet = false;
}

void BitStream::writeVec3(const Vec3& v, float precision) {
    if (m_referenceSet) {
        writeDeltaVec3(v, m_reference, precision);
        return;
    }
    // Size class 0 by hand, so readVec3 can decode it without knowing that no reference was set.
    // If the writer did have one, the reader must have set the same one.
    writeBits(0, 2);
    writeRawVec3(v);
}

Vec3 BitStream::readVec3(float precision) { return readDeltaVec3(m_reference, precision); }

uint32_t BitStream::getBitsLeft() const {
    // A cursor beyond the length gives 0 instead of wrapping.
    if (m_mode == ModeRead) return m_length > m_readCursor ? m_length - m_readCursor : 0;
    const uint64_t limit = m_bitLimit != 0 ? m_bitLimit : uint64_t(m_byteSize) * 8;
    return limit > m_writeCursor ? uint32_t(std::min<uint64_t>(limit - m_writeCursor, UINT32_MAX)) : 0;
}

bool BitStream::savePosition(BitStreamPosition& pos) const {
    pos.m_bitPosition = getBitPosition();
    pos.m_mode = m_mode;
    return true;
}

bool BitStream::restorePosition(const BitStreamPosition& pos) {
    // A position past the length is refused, leaving cursors and mode as they are.
    if (pos.m_bitPosition > m_length) return false;
    currentCursor() = pos.m_bitPosition;
    m_mode = pos.m_mode;
    return true;
}

// Jumps back to fill in an earlier field, with resetWritePosition returning to where writing
// stopped. Only one position is remembered, so a second call replaces it. Rewriting does not
// shorten the stream, because the length only grows with writes.
bool BitStream::setPosition(const BitStreamPosition& pos) {
    savePosition(m_rememberedPosition);
    m_positionRemembered = true;
    return restorePosition(pos);
}

void BitStream::resetWritePosition() {
    if (!m_positionRemembered) {
        VD_LOG_FATAL << "Call to resetWritePosition without prior call to setPosition";
        return;
    }
    restorePosition(m_rememberedPosition);
    m_positionRemembered = false;
}

// Holds one mark, which a later call replaces. It covers cursor, mode and length, but not the
// reference vector.
bool BitStream::markRollback() {
    m_rollbackSet = true;
    savePosition(m_rollbackPosition);
    m_rollbackLength = m_length;
    return true;
}

bool BitStream::clearRollback() {
    m_rollbackSet = false;
    return true;
}

// Needs a preceding markRollback. Clearing the error as well lets writing go on after a part that
// did not fit has been undone.
bool BitStream::rollback() {
    // Bits written after the mark stay in the buffer beyond the length, invisible to readers, and are overwritten
    // bit-exactly by the next writes.
    currentCursor() = m_rollbackPosition.m_bitPosition;
    m_mode = m_rollbackPosition.m_mode;
    m_length = m_rollbackLength;
    m_rollbackSet = false;
    m_errorFlag = false;
    m_errorCode = ErrorNone;
    return true;
}

// Moves both cursors whatever the mode: 0 to the start, 2 to the end of the data. Other origins
// change nothing and still return true. The length is kept, so writes after seeking to 0 overwrite
// in place.
bool BitStream::seek(uint32_t origin) {
    if (origin == 0) {
        m_readCursor = 0;
        m_writeCursor = 0;
    } else if (origin == 2) {
        m_readCursor = m_length;
        m_writeCursor = m_length;
    }
    return true;
}

}  // namespace kesk::orn2::io
