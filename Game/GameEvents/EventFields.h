#pragma once
// The one description of an event's wire format is its `fields` routine, run with an EventWriter to write and with
// an EventReader to read, so the two directions cannot drift apart. Only the event sources include this.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Net/BitStream.h"
#include "Game/GameEvents/GameEvent.h"

namespace kesk::vd {

// Clears the stream's error state after an event's fields and answers whether all went well.
inline bool finishEvent(orn2::io::BitStream& stream, bool fieldsOk) {
    if (stream.m_errorFlag) {
        stream.m_errorFlag = false;
        stream.m_errorCode = orn2::io::BitStream::ErrorNone;
        return false;
    }
    return fieldsOk;
}

template <class T>
bool aboveLimit(const T& value, uint32_t max) {
    if constexpr (std::is_signed_v<T>) {
        if (value < 0) return true;
    }
    return uint64_t(value) > max;
}

class EventWriter {
public:
    static constexpr bool c_reading = false;

    explicit EventWriter(orn2::io::BitStream& stream) : m_stream(stream) {}
    bool ok() const { return !m_failed; }
    // Stops the event: nothing after this point is written.
    void fail() { m_failed = true; }

    template <class T>
    void bits(T& value, uint32_t n) {
        if (!m_failed) m_stream.writeBits(uint32_t(value), n);
    }
    bool flag(bool& value) {
        if (!m_failed) m_stream.writeBool(value);
        return value;
    }
    template <class T>
    void ranged(T& value, uint32_t min, uint32_t max) {
        if (!m_failed) m_stream.writeRanged(uint32_t(value), min, max);
    }
    void signedInt(int32_t& value, uint32_t n) {
        if (!m_failed) m_stream.writeSignedInt(value, n);
    }
    void raw32(float& value) {
        if (!m_failed) m_stream.writeBits(std::bit_cast<uint32_t>(value), 32);
    }
    void rawVec3(orn2::Vec3& value) {
        if (!m_failed) m_stream.writeRawVec3(value);
    }
    // A byte run or a character array sent whole (or its first `count` bytes).
    template <class C, std::size_t N>
    void array(C (&bytes)[N], uint32_t count = N) {
        static_assert(sizeof(C) == 1);
        if (count > N) fail();
        if (!m_failed && count > 0) m_stream.writeBitsFrom(bytes, 8 * count);
    }
    // A length or count that says how much of an array follows; one above `max` cannot be written.
    template <class T>
    void checked(T& value, uint32_t n, uint32_t max, const char*) {
        if (aboveLimit(value, max)) fail();
        bits(value, n);
    }
    // The first `count` characters of an array; `count` went through `checked` before.
    template <std::size_t N>
    void chars(char (&text)[N], uint32_t count) {
        array(text, count);
    }

private:
    orn2::io::BitStream& m_stream;
    bool m_failed = false;
};

class EventReader {
public:
    static constexpr bool c_reading = true;

    EventReader(orn2::io::BitStream& stream, GameEventType type) : m_stream(stream), m_type(type) {}
    bool ok() const { return !m_failed; }
    void fail() { m_failed = true; }

    template <class T>
    void bits(T& value, uint32_t n) {
        if (!m_failed) value = T(m_stream.readBits(n));
    }
    bool flag(bool& value) {
        if (!m_failed) value = m_stream.readBool();
        return value;
    }
    template <class T>
    void ranged(T& value, uint32_t min, uint32_t max) {
        // A value the width carries but the range does not raises the stream's range error.
        if (!m_failed) value = T(m_stream.readRanged(min, max));
    }
    void signedInt(int32_t& value, uint32_t n) {
        if (!m_failed) value = m_stream.readSignedInt(n);
    }
    void raw32(float& value) {
        if (!m_failed) value = std::bit_cast<float>(m_stream.readBits(32));
    }
    void rawVec3(orn2::Vec3& value) {
        if (!m_failed) value = m_stream.readRawVec3();
    }
    // Whatever the peer sent, a received character array ends with a zero byte in its last place, so no later
    // use as a C text can run past it. Byte runs are taken as they came.
    template <class C, std::size_t N>
    void array(C (&bytes)[N], uint32_t count = N) {
        static_assert(sizeof(C) == 1);
        if (m_failed) return;
        std::memset(bytes, 0, N);
        if (count > 0) m_stream.readBitsInto(bytes, 8 * count);
        if constexpr (std::is_same_v<C, char>) bytes[N - 1] = 0;
    }
    // A received length or count beyond its array fails the event before a byte of the array is read.
    template <class T>
    void checked(T& value, uint32_t n, uint32_t max, const char* what) {
        if (m_failed) return;
        const uint32_t received = m_stream.readBits(n);
        if (received > max) {
            VD_LOG(orn2::c_DTWarning) << "Game event " << m_type << " (" << int(m_type) << "): " << what << " "
                                      << received << " above its limit " << max;
            fail();
            return;
        }
        value = T(received);
    }
    template <std::size_t N>
    void chars(char (&text)[N], uint32_t count) {
        if (count > N) fail();
        array(text, count);
    }

private:
    orn2::io::BitStream& m_stream;
    GameEventType m_type;
    bool m_failed = false;
};

template <class E>
bool writeEvent(E& event, orn2::io::BitStream& stream) {
    stream.writeBits(uint32_t(event.getType()), c_gameEventTypeBits);
    EventWriter writer(stream);
    event.fields(writer);
    return finishEvent(stream, writer.ok());
}

template <class E>
bool readEvent(E& event, orn2::io::BitStream& stream) {
    EventReader reader(stream, event.getType());
    event.fields(reader);
    return finishEvent(stream, reader.ok());
}

}  // namespace kesk::vd

// Defines read and write of an event class through its `fields` routine.
#define VD_STREAMABLE_EVENT_IO(Class)                                                                        \
    bool Class::read(::kesk::orn2::io::BitStream& stream) { return ::kesk::vd::readEvent(*this, stream); }   \
    bool Class::write(::kesk::orn2::io::BitStream& stream) { return ::kesk::vd::writeEvent(*this, stream); }
