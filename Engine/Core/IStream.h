#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::io {

constexpr uint32_t IID_IStream = 0x6317C8FE;
constexpr uint32_t IID_INonlinearStream = 0x7EA9FDFD;
constexpr uint32_t IID_IAsyncStream = 0xB4FA63FC;
constexpr uint32_t IID_IBufferedStream = 0xB78360FC;
constexpr uint32_t IID_IAsyncResult = 0xEAA396FB;

// Origins of `INonlinearStream::seek`.
enum SeekOrigin : uint32_t {
    SOBegin = 0,
    SOCurrent = 1,
    SOEnd = 2,
};

// A sequence of bytes with a current position. Sizes, positions and counts are unsigned 32-bit byte values.
class IStream : public IBase {
public:
    // Copies up to `length` bytes from the position and advances past them; 0 at the end or when unreadable.
    virtual uint32_t read(void* buffer, uint32_t length) = 0;
    // Writes at the position; the count written, 0 when nothing was.
    virtual uint32_t write(const void* buffer, uint32_t length) = 0;
    virtual bool skip(uint32_t count) = 0;
    virtual uint32_t bytesLeft() = 0;
    // An independent stream on the same data with its own position, owned by the caller; null when unsupported.
    virtual IStream* clone() = 0;
    virtual bool canRead() = 0;
    virtual bool canWrite() = 0;
};

// A stream that can move its position anywhere; a failed seek leaves the position where it was.
class INonlinearStream : public IStream {
public:
    virtual bool seek(uint32_t origin, int32_t offset) = 0;
    virtual uint32_t tell() = 0;
    virtual uint32_t size() = 0;
};

// The result of a transfer at an offset. Every stream of the system finishes the transfer before handing the
// result out, so `isComplete` is true at once.
class IAsyncResult : public IBase {
public:
    virtual bool isComplete() = 0;
    // Whether the result itself carries the byte count that `endRead`/`endWrite` report for it.
    virtual bool hasByteCount() = 0;
};

// Transfers at an absolute offset that leave the stream's position alone. The results are owned by the caller.
class IAsyncStream : public IStream {
public:
    virtual IAsyncResult* readAsync(void* buffer, uint32_t offset, uint32_t length) = 0;
    virtual uint32_t endRead(IAsyncResult* result) = 0;
    virtual IAsyncResult* writeAsync(const void* buffer, uint32_t offset, uint32_t length) = 0;
    virtual uint32_t endWrite(IAsyncResult* result) = 0;
};

// A buffering stream over a source stream, which it holds by reference.
class IBufferedStream : public IStream {
public:
    // Releases the former source and holds the new one (null holds nothing).
    virtual void setStream(IStream* stream) = 0;
    // The source, without a reference added.
    virtual IStream* getStream() = 0;
    virtual void setBufferSize(uint32_t size) = 0;
    virtual uint32_t getBufferSize() = 0;
};

}  // namespace kesk::orn2::io
