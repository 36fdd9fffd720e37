/*
 * Puts a read-ahead buffer and a write-gathering buffer in front of another stream. Small writes
 * collect until the buffer would overflow or another operation needs the source up to date, so
 * reading, skipping, seeking and the position queries flush first. Reads are served from the read
 * buffer, which leaves the source positioned ahead of the caller; tell, bytesLeft and skip correct
 * for that difference. Asynchronous calls go directly to the source.
 */
#include "Engine/Io/File/BufferedStream.h"

#include <algorithm>
#include <cstring>

#include "Engine/Core/LogMessage.h"

namespace kesk::orn2::io {

BufferedStream::BufferedStream() : m_readBuffer(new uint8_t[c_bufferSize]), m_writeBuffer(new uint8_t[c_bufferSize]) {}

BufferedStream::~BufferedStream() {
    // Pending bytes need both the write buffer and the source, so this comes before either is
    // given up.
    flush();
    delete[] m_readBuffer;
    delete[] m_writeBuffer;
    releaseSource();
}

IBase* BufferedStream::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IStream:
        case IID_IBufferedStream: return interfaceOf<IBufferedStream>(this);
        case IID_INonlinearStream: return interfaceOf<INonlinearStream>(this);
        case IID_IAsyncStream: return interfaceOf<IAsyncStream>(this);
        default: return nullptr;
    }
}

void BufferedStream::releaseSource() {
    if (m_stream) m_stream->release();
    if (m_nonlinear) m_nonlinear->release();
    if (m_async) m_async->release();
    m_stream = nullptr;
    m_nonlinear = nullptr;
    m_async = nullptr;
}

void BufferedStream::flush() {
    if (m_writePending == 0) return;
    if (m_stream) m_stream->write(m_writeBuffer, m_writePending);
    m_writePending = 0;
}

void BufferedStream::setStream(IStream* stream) {
    // Pending bytes belong to the old source and must reach it before it is replaced.
    flush();
    // Held first, so a source that is already the one held survives its release.
    if (stream) stream->addRef();
    INonlinearStream* nonlinear = queryAs<INonlinearStream>(stream, IID_INonlinearStream);
    IAsyncStream* async = queryAs<IAsyncStream>(stream, IID_IAsyncStream);
    // Each interface gets a reference of its own because releaseSource releases all three
    // separately.
    if (nonlinear) nonlinear->addRef();
    if (async) async->addRef();
    releaseSource();
    m_stream = stream;
    m_nonlinear = nonlinear;
    m_async = async;
}

IStream* BufferedStream::getStream() { return m_stream; }

void BufferedStream::setBufferSize(uint32_t size) {
    // Changes only how much a refill asks for; a size above the allocation is ignored. With 0 no
    // refill happens, and whatever is not already buffered is read directly.
    if (size <= c_bufferSize) m_readAhead = size;
}

uint32_t BufferedStream::getBufferSize() { return m_readAhead; }

uint32_t BufferedStream::read(void* buffer, uint32_t length) {
    flush();
    // A 0-byte read may come with a null buffer, which memcpy must never see.
    if (length == 0) return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    const uint32_t avail = buffered();
    if (avail >= length) {
        std::memcpy(out, m_readBuffer + m_readPosition, length);
        m_readPosition += length;
        return length;
    }
    std::memcpy(out, m_readBuffer + m_readPosition, avail);
    const uint32_t rest = length - avail;
    if (!m_stream) {
        dropReadBuffer();
        return avail;
    }
    // A short remainder is served by a refill. With a read-ahead of 64, 10 bytes buffered and 30
    // wanted, 10 are copied, 64 requested and 20 taken, leaving the position at 20. If the source
    // yields only 12, the call returns 22.
    if (rest < m_readAhead) {
        m_readFilled = m_stream->read(m_readBuffer, m_readAhead);
        const uint32_t take = std::min(rest, m_readFilled);
        std::memcpy(out + avail, m_readBuffer, take);
        m_readPosition = take;
        return avail + take;
    }
    // A remainder at least as long as the read-ahead goes straight into the caller's memory,
    // saving a copy.
    dropReadBuffer();
    return avail + m_stream->read(out + avail, rest);
}

uint32_t BufferedStream::write(const void* buffer, uint32_t length) {
    if (!m_stream || length == 0) return 0;
    if (length >= c_bufferSize) {
        // Earlier small writes go out first, so the source receives the bytes in call order.
        flush();
        return m_stream->write(buffer, length);
    }
    if (m_writePending + length > c_bufferSize) flush();
    std::memcpy(m_writeBuffer + m_writePending, buffer, length);
    m_writePending += length;
    return length;
}

bool BufferedStream::skip(uint32_t count) {
    flush();
    const uint32_t avail = buffered();
    if (avail > count) {
        m_readPosition += count;
        return true;
    }
    dropReadBuffer();
    // The source already stands past the buffered bytes, so only the excess is skipped there: with
    // 10 buffered and a count of 25, it skips 15.
    return m_stream && m_stream->skip(count - avail);
}

uint32_t BufferedStream::bytesLeft() {
    flush();
    return m_stream ? m_stream->bytesLeft() + buffered() : 0;
}

IStream* BufferedStream::clone() {
    VD_LOG(c_DTWarning) << "BufferedStream doesn't support cloning yet";
    return nullptr;
}

bool BufferedStream::canRead() { return m_stream && m_stream->canRead(); }

bool BufferedStream::canWrite() { return m_stream && m_stream->canWrite(); }

bool BufferedStream::seek(uint32_t origin, int32_t offset) {
    flush();
    if (!m_nonlinear) return false;
    bool moved;
    if (origin == SOCurrent) {
        // The source's own position is ahead of the caller's, so a relative move is turned into an
        // absolute one from tell. The range check comes first because seek takes a signed 32-bit
        // offset.
        const int64_t target = static_cast<int64_t>(tell()) + offset;
        moved = target >= 0 && target <= INT32_MAX && m_nonlinear->seek(SOBegin, static_cast<int32_t>(target));
    } else {
        moved = m_nonlinear->seek(origin, offset);
    }
    // A failed seek keeps the buffered bytes, which still match the unmoved source.
    if (moved) dropReadBuffer();
    return moved;
}

uint32_t BufferedStream::tell() {
    flush();
    if (!m_nonlinear) return 0;
    // The source position less the bytes fetched, plus those consumed: a source at 100 after a
    // fill of 64 with 20 consumed gives 56.
    return m_nonlinear->tell() - m_readFilled + m_readPosition;
}

uint32_t BufferedStream::size() {
    flush();
    return m_nonlinear ? m_nonlinear->size() : 0;
}

IAsyncResult* BufferedStream::readAsync(void* buffer, uint32_t offset, uint32_t length) {
    // The caller supplies the offset, so the read position plays no part and stays as it is. Null
    // when the source has no asynchronous interface.
    return m_async ? m_async->readAsync(buffer, offset, length) : nullptr;
}

uint32_t BufferedStream::endRead(IAsyncResult* result) { return m_async ? m_async->endRead(result) : 0; }

IAsyncResult* BufferedStream::writeAsync(const void* buffer, uint32_t offset, uint32_t length) {
    return m_async ? m_async->writeAsync(buffer, offset, length) : nullptr;
}

uint32_t BufferedStream::endWrite(IAsyncResult* result) { return m_async ? m_async->endWrite(result) : 0; }

}  // namespace kesk::orn2::io
