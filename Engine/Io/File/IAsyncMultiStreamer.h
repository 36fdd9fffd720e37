#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/Core/IStream.h"

namespace kesk::orn2::io {

constexpr uint32_t IID_IAsyncMultiStreamer = 0x050F1A00;
constexpr uint32_t IID_IAsyncMultiStream = 0x919274FD;
constexpr uint32_t c_noStreamRequest = 0xFFFFFFFF;

// A batch of reads and writes at offsets of one stream, run one after another and polled as one result.
class IAsyncMultiStream : public IAsyncResult {
public:
    // False when there is nothing to run. Calling it on a finished batch runs every request again.
    virtual bool startRequests() = 0;
    // The request's index; c_noStreamRequest once the batch has been started.
    virtual uint32_t addRead(void* buffer, uint32_t offset, uint32_t length) = 0;
    virtual uint32_t addWrite(const void* buffer, uint32_t offset, uint32_t length) = 0;
    virtual uint32_t getRequestCount() = 0;
    // False for a request that has not been issued (or an index past the end).
    virtual bool isRequestComplete(uint32_t index) = 0;
    // What the stream reported for the finished request; 0 until then.
    virtual uint32_t getRequestBytes(uint32_t index) = 0;
};

class AsyncMultiStream;

// Makes batches and advances all of them on `update`.
class IAsyncMultiStreamer : public IBase {
public:
    // A new batch on the stream, owned by the caller (one reference).
    virtual AsyncMultiStream* createStream(IAsyncStream* stream) = 0;
    // Unlinks the batch without releasing it; always 0.
    virtual uint32_t removeStream(AsyncMultiStream* stream) = 0;
    virtual void update() = 0;
};

// Filled by the class manager from the io module's "AsyncMultiStreamer" singleton.
inline IAsyncMultiStreamer* asyncMultiStreamer = nullptr;

}  // namespace kesk::orn2::io
