#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Io/File/IAsyncMultiStreamer.h"

namespace kesk::orn2::io {

constexpr uint32_t CID_AsyncMultiStreamer = 0xAB8D45FC;
constexpr const char* c_asyncMultiStreamerClassName = "kesk.orn2.io.AsyncMultiStreamer.Standard";

// A batch on one stream: each request is issued when the one before it has completed. Every stream of the system
// completes at once, so a batch normally runs to its end inside `startRequests`.
class AsyncMultiStream : public IAsyncMultiStream {
    VD_IMPLEMENT_REFCOUNT

public:
    // Holds a reference to the stream.
    explicit AsyncMultiStream(IAsyncStream* stream);
    AsyncMultiStream(const AsyncMultiStream&) = delete;
    AsyncMultiStream& operator=(const AsyncMultiStream&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;

    // Started, and no request current.
    bool isComplete() override;
    bool hasByteCount() override { return false; }
    bool startRequests() override;
    uint32_t addRead(void* buffer, uint32_t offset, uint32_t length) override;
    uint32_t addWrite(const void* buffer, uint32_t offset, uint32_t length) override;
    uint32_t getRequestCount() override { return static_cast<uint32_t>(m_requests.size()); }
    bool isRequestComplete(uint32_t index) override;
    uint32_t getRequestBytes(uint32_t index) override;

    // Finishes the current request when its result is complete and issues the next ones.
    void advance();

private:
    struct StreamRequest {
        IAsyncResult* result = nullptr;
        void* buffer = nullptr;
        uint32_t offset = 0;
        uint32_t length = 0;
        uint32_t bytes = 0;
        bool read = false;
    };

    ~AsyncMultiStream() override;

    uint32_t add(void* buffer, uint32_t offset, uint32_t length, bool read);
    // False when the stream gave no result; the batch then ends.
    bool issue(uint32_t index);

    std::vector<StreamRequest> m_requests;
    IAsyncStream* m_stream;
    bool m_started = false;
    uint32_t m_current = c_noStreamRequest;
};

// Makes batches and advances the ones it lists. The list holds no references: a batch is unlinked with
// `removeStream` before its owner releases it.
class AsyncMultiStreamer : public IAsyncMultiStreamer {
    VD_IMPLEMENT_REFCOUNT

public:
    AsyncMultiStreamer() = default;
    AsyncMultiStreamer(const AsyncMultiStreamer&) = delete;
    AsyncMultiStreamer& operator=(const AsyncMultiStreamer&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;

    AsyncMultiStream* createStream(IAsyncStream* stream) override;
    uint32_t removeStream(AsyncMultiStream* stream) override;
    void update() override;

    size_t streamCount() const { return m_streams.size(); }

private:
    ~AsyncMultiStreamer() override = default;

    std::vector<AsyncMultiStream*> m_streams;
};

}  // namespace kesk::orn2::io
