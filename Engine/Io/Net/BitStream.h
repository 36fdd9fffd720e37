#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "Engine/Io/Net/NetMath.h"

namespace kesk::orn2::io {

// A cursor and the mode it belongs to.
struct BitStreamPosition {
    uint32_t m_bitPosition = 0;
    uint32_t m_mode = 0;
};

// Bit-level writer and reader of every wire format. Bit i of the stream is bit (i mod 8) of byte (i div 8), least
// significant first. Nothing throws: a failing write or read raises the sticky error flag and sets the error code,
// which the caller inspects after a batch of fields and clears itself.
class BitStream {
public:
    // The n lowest bits set; all 64 from n = 64 up.
    static constexpr uint64_t lowBits(uint32_t n) { return n >= 64 ? ~0ull : (1ull << n) - 1; }
    enum Mode : uint32_t { ModeWrite = 0, ModeRead = 1 };
    enum ErrorCode : uint32_t { ErrorNone = 0, ErrorWriteOverflow = 1, ErrorReadOverflow = 2, ErrorOutOfRange = 4 };

    explicit BitStream(uint32_t size);
    BitStream(uint8_t* buffer, uint32_t size);
    ~BitStream();
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    // Buffer and size.
    void setBuffer(uint8_t* buffer, uint32_t size);
    void reset();
    void setMaxSize(uint32_t bytes);
    uint32_t getMaxSize() const { return m_maxBytes; }
    bool setData(const void* bytes, uint32_t n);
    void setSize(uint32_t bytes);
    uint32_t getSizeInBytes() const { return (m_length + 7) / 8; }
    uint32_t getSizeInBits() const { return m_length; }
    uint8_t* getBuffer() { return m_buffer; }
    const uint8_t* getBuffer() const { return m_buffer; }

    // Bit fields.
    bool writeBitsFrom(const void* bytes, uint32_t n);
    bool readBitsInto(void* bytes, uint32_t n);
    void writeBits(uint32_t value, uint32_t n);
    uint32_t readBits(uint32_t n);
    bool writeBool(bool b);
    bool readBool();
    void writeRanged(uint32_t value, uint32_t min, uint32_t max);
    uint32_t readRanged(uint32_t min, uint32_t max);
    void writeSignedInt(int32_t value, uint32_t n);
    int32_t readSignedInt(uint32_t n);
    bool skipBits(uint32_t n);

    // Quantised floats of n bits (1..32).
    void writeUnitFloat(float v, uint32_t n);
    float readUnitFloat(uint32_t n);
    float quantizeUnitFloat(float v, uint32_t n);
    void writeSignedUnitFloat(float v, uint32_t n);
    float readSignedUnitFloat(uint32_t n);
    float quantizeSignedUnitFloat(float v, uint32_t n);
    void writeScaledFloat(float v, uint32_t n, float max);
    float readScaledFloat(uint32_t n, float max);
    void writeUnsignedScaledFloat(float v, uint32_t n, float max);
    float readUnsignedScaledFloat(uint32_t n, float max);

    // Vectors and rotations.
    void writeDirection(const Vec3& v, uint32_t n);
    Vec3 readDirection(uint32_t n);
    Vec3 quantizeDirection(const Vec3& v, uint32_t n);
    void writeQuaternion(const Quat& q, uint32_t n);
    Quat readQuaternion(uint32_t n);
    void writeRawVec3(const Vec3& v);
    Vec3 readRawVec3();
    void writeDeltaVec3(const Vec3& v, const Vec3& ref, float precision);
    Vec3 readDeltaVec3(const Vec3& ref, float precision);
    void writeSmallDeltaVec3(const Vec3& v, const Vec3& ref, float precision);
    Vec3 readSmallDeltaVec3(const Vec3& ref, float precision);
    void setReference(const Vec3& v);
    void clearReference();
    void writeVec3(const Vec3& v, float precision);
    Vec3 readVec3(float precision);

    // Positions and rollback.
    void setMode(uint32_t mode) { m_mode = mode; }
    uint32_t getMode() const { return m_mode; }
    uint32_t getBitPosition() const;
    uint32_t getBitsLeft() const;
    bool savePosition(BitStreamPosition& pos) const;
    bool restorePosition(const BitStreamPosition& pos);
    bool setPosition(const BitStreamPosition& pos);
    void resetWritePosition();
    bool markRollback();
    bool clearRollback();
    bool rollback();
    bool seek(uint32_t origin);

    // The process-wide switch behind "BitStream.relativeCompressionEnabled": off, every delta writer falls back to
    // raw positions. Readers follow the class bits and need no switch.
    static void setRelativeCompressionEnabled(bool enabled);
    static bool getRelativeCompressionEnabled();

    // Read by the users after a batch of operations; they clear both themselves.
    bool m_errorFlag = false;
    uint32_t m_errorCode = ErrorNone;

private:
    void setError(uint32_t code);
    uint64_t writeCapacityBits() const;
    uint32_t& currentCursor() { return m_mode == ModeRead ? m_readCursor : m_writeCursor; }
    // Both take 1..32 bits and trust the caller's bounds check.
    void putBits(uint32_t value, uint32_t n);
    uint32_t getBits(uint32_t n);
    void writeDelta(const Vec3& v, const Vec3& ref, float precision, const uint32_t* widths);
    Vec3 readDelta(const Vec3& ref, float precision, const uint32_t* widths);
    bool directionAngles(const Vec3& v, float& yaw, float& pitch);
    uint32_t unitFloatBits(float v, uint32_t n) const;

    uint8_t* m_buffer = nullptr;
    uint32_t m_byteSize = 0;
    uint32_t m_maxBytes = 0;
    uint64_t m_bitLimit = 0;
    bool m_ownsBuffer = false;
    uint32_t m_readCursor = 0;
    uint32_t m_writeCursor = 0;
    uint32_t m_length = 0;
    BitStreamPosition m_rememberedPosition;
    uint32_t m_mode = ModeWrite;
    bool m_rollbackSet = false;
    BitStreamPosition m_rollbackPosition;
    uint32_t m_rollbackLength = 0;
    bool m_positionRemembered = false;
    Vec3 m_reference;
    bool m_referenceSet = false;
};

// The writers of every field of every packet, inline: a ghost part alone writes thousands of fields a frame.
inline uint32_t BitStream::getBitPosition() const { return m_mode == ModeRead ? m_readCursor : m_writeCursor; }

inline uint64_t BitStream::writeCapacityBits() const {
    const uint64_t capacity = uint64_t(m_byteSize) * 8;
    return m_bitLimit != 0 ? std::min(capacity, m_bitLimit) : capacity;
}

inline void BitStream::putBits(uint32_t value, uint32_t n) {
    const uint32_t index = m_writeCursor >> 3;
    const uint32_t shift = m_writeCursor & 7;
    const uint64_t bits = (uint64_t(value) & lowBits(n)) << shift;
    // Everything outside [cursor, cursor + n) keeps its value, so overwriting in the middle of earlier data and
    // writing over a rolled-back tail both leave the neighbouring bits as they were.
    const uint64_t keep = ~(lowBits(n) << shift);
    if constexpr (std::endian::native == std::endian::little) {
        if (uint64_t(index) + 8 <= m_byteSize) {
            uint64_t word;
            std::memcpy(&word, m_buffer + index, 8);
            word = (word & keep) | bits;
            std::memcpy(m_buffer + index, &word, 8);
            m_writeCursor += n;
            return;
        }
    }
    const uint32_t touched = (shift + n + 7) >> 3;
    for (uint32_t i = 0; i < touched; ++i) {
        uint8_t& b = m_buffer[index + i];
        b = uint8_t((b & uint8_t(keep >> (8 * i))) | uint8_t(bits >> (8 * i)));
    }
    m_writeCursor += n;
}

inline void BitStream::writeBits(uint32_t value, uint32_t n) {
    // A width beyond the value's own 32 bits cannot be honoured; refusing it keeps the copy inside the value.
    if (n > 32) {
        setError(ErrorOutOfRange);
        return;
    }
    if (n == 0 || m_errorFlag) return;
    if (uint64_t(m_writeCursor) + n > writeCapacityBits()) {
        setError(ErrorWriteOverflow);
        return;
    }
    putBits(value, n);
    m_length = std::max(m_length, m_writeCursor);
}

inline bool BitStream::writeBool(bool b) {
    writeBits(b ? 1u : 0u, 1);
    return b;
}

}  // namespace kesk::orn2::io
