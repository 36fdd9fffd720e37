/*
 * Keeps a growable heap buffer behind the stream interfaces, with one shared position for
 * sequential reads and writes. The code holds position <= size <= capacity throughout: seeks are
 * checked against the size, setSize pulls the position back, and write grows the buffer before it
 * copies. The offset transfers bypass the position, finish their copy before returning and hand
 * back a result that only carries the byte count.
 */
#include "Engine/Io/File/MemStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Engine/Io/File/DummySyncResult.h"
#include "Engine/Io/File/StreamHelpers.h"

namespace kesk::orn2::io {

MemStream::~MemStream() { std::free(m_data); }

// IMemStream and IAsyncStream are separate bases at different addresses, so each id has to be
// answered with a pointer to its own base.
IBase* MemStream::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IStream:
        case IID_INonlinearStream:
        case IID_IMemMapStream:
        case IID_IMemStream: return interfaceOf<IMemStream>(this);
        case IID_IAsyncStream: return interfaceOf<IAsyncStream>(this);
        default: return nullptr;
    }
}

bool MemStream::reallocate(uint32_t capacity) {
    void* grown = std::realloc(m_data, capacity);
    // When realloc fails the old block stays valid, so m_data and m_capacity are left untouched
    // and the contents survive.
    if (!grown && capacity != 0) return false;
    m_data = static_cast<uint8_t*>(grown);
    m_capacity = capacity;
    return true;
}

uint32_t MemStream::read(void* buffer, uint32_t length) {
    // The position never exceeds the size, so this subtraction cannot wrap; at the end it gives 0.
    const uint32_t count = std::min(length, m_size - m_position);
    if (count == 0) return 0;
    std::memcpy(buffer, m_data + m_position, count);
    m_position += count;
    return count;
}

uint32_t MemStream::write(const void* buffer, uint32_t length) {
    if (length == 0) return 0;
    const uint64_t end = static_cast<uint64_t>(m_position) + length;
    // A maximum of 0 means no limit. A write that would pass the limit is refused whole, not
    // shortened.
    if (m_maxSize != 0 && end > m_maxSize) return 0;
    // Positions and sizes are 32-bit: a write that would end beyond that is refused rather than wrapped.
    if (end > UINT32_MAX) return 0;
    if (end > m_capacity) {
        // Doubling is enough while length <= capacity; a longer write adds twice its length
        // instead. Capacity 100 with 10 bytes at position 95 grows to 200, while capacity 10 with
        // 50 bytes at position 10 grows to 110.
        const uint64_t grown = m_capacity < length ? static_cast<uint64_t>(m_capacity) + 2ull * length
                                                   : 2ull * m_capacity;
        if (!reallocate(static_cast<uint32_t>(std::min<uint64_t>(grown, UINT32_MAX)))) return 0;
    }
    std::memcpy(m_data + m_position, buffer, length);
    m_position = static_cast<uint32_t>(end);
    if (m_position > m_size) m_size = m_position;
    return length;
}

bool MemStream::skip(uint32_t count) {
    if (m_position >= m_size) return false;
    m_position += std::min(count, m_size - m_position);
    return true;
}

uint32_t MemStream::bytesLeft() { return m_size - m_position; }

IStream* MemStream::clone() { return nullptr; }

bool MemStream::canRead() { return true; }

bool MemStream::canWrite() { return true; }

bool MemStream::seek(uint32_t origin, int32_t offset) { return computeSeekPosition(origin, offset, m_size, m_position); }

uint32_t MemStream::tell() { return m_position; }

uint32_t MemStream::size() { return m_size; }

uint8_t* MemStream::getData() { return m_data; }

void MemStream::setSize(uint32_t size) {
    // When growing fails, size and position both stay as they were.
    if (size > m_capacity && !reallocate(size)) return;
    m_size = size;
    if (m_position > size) m_position = size;
}

// Keeps the buffer and its capacity, so later writes reuse the memory.
void MemStream::clear() {
    m_size = 0;
    m_position = 0;
}

void MemStream::setMaxSize(uint32_t maxSize) { m_maxSize = maxSize; }

uint32_t MemStream::getMaxSize() { return m_maxSize; }

IAsyncResult* MemStream::readAsync(void* buffer, uint32_t offset, uint32_t length) {
    // Summed in 64 bits so that a large offset plus length cannot wrap and pass the check.
    if (static_cast<uint64_t>(offset) + length > m_size) return nullptr;
    if (length != 0) std::memcpy(buffer, m_data + offset, length);
    return new DummySyncResult(length);
}

uint32_t MemStream::endRead(IAsyncResult* result) {
    // A null result, or one of another type, counts as 0 bytes.
    const DummySyncResult* done = dynamic_cast<DummySyncResult*>(result);
    return done ? done->value() : 0;
}

IAsyncResult* MemStream::writeAsync(const void* buffer, uint32_t offset, uint32_t length) {
    if (static_cast<uint64_t>(offset) + length > m_capacity) return nullptr;
    if (length != 0) std::memcpy(m_data + offset, buffer, length);
    return new DummySyncResult(length);
}

uint32_t MemStream::endWrite(IAsyncResult* result) { return endRead(result); }

}  // namespace kesk::orn2::io
