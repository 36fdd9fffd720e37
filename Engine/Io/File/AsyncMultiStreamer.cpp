/*
 * Runs a batch of reads and writes on one stream, strictly in the order they were added. Requests
 * are collected first; starting issues number 0, and advance then ends each completed request and
 * issues its successor until one is still pending, the last is done or the stream gives no result.
 * A batch left pending moves on only when advance is called again, which the streamer's update
 * does for the batches it lists.
 */
#include "Engine/Io/File/AsyncMultiStreamer.h"

#include <algorithm>

namespace kesk::orn2::io {

AsyncMultiStream::AsyncMultiStream(IAsyncStream* stream) : m_stream(stream) {
    if (m_stream) m_stream->addRef();
}

AsyncMultiStream::~AsyncMultiStream() {
    // Results are kept after their requests end so that isRequestComplete can still ask them; they
    // are let go only here or when a request is issued again.
    for (StreamRequest& request : m_requests)
        if (request.result) request.result->release();
    if (m_stream) m_stream->release();
}

IBase* AsyncMultiStream::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IAsyncResult || interfaceId == IID_IAsyncMultiStream)
        return interfaceOf<IAsyncMultiStream>(this);
    return nullptr;
}

// Also true once a request could not be issued, so a complete batch may hold requests that never
// ran; those have no result and report as not complete.
bool AsyncMultiStream::isComplete() { return m_started && m_current == c_noStreamRequest; }

uint32_t AsyncMultiStream::add(void* buffer, uint32_t offset, uint32_t length, bool read) {
    // The requests are fixed from the start on: advance keeps a reference into the vector while it
    // works, and growth could move the elements.
    if (m_started) return c_noStreamRequest;
    StreamRequest request;
    request.buffer = buffer;
    request.offset = offset;
    request.length = length;
    request.read = read;
    m_requests.push_back(request);
    return static_cast<uint32_t>(m_requests.size() - 1);
}

uint32_t AsyncMultiStream::addRead(void* buffer, uint32_t offset, uint32_t length) {
    return add(buffer, offset, length, true);
}

uint32_t AsyncMultiStream::addWrite(const void* buffer, uint32_t offset, uint32_t length) {
    // Stored beside the read buffers; a write request never writes through it.
    return add(const_cast<void*>(buffer), offset, length, false);
}

bool AsyncMultiStream::issue(uint32_t index) {
    StreamRequest& request = m_requests[index];
    IAsyncResult* result = nullptr;
    if (m_stream) {
        result = request.read ? m_stream->readAsync(request.buffer, request.offset, request.length)
                              : m_stream->writeAsync(request.buffer, request.offset, request.length);
    }
    if (request.result) request.result->release();
    request.result = result;
    request.bytes = 0;
    if (!result) {
        m_current = c_noStreamRequest;
        return false;
    }
    m_current = index;
    return true;
}

void AsyncMultiStream::advance() {
    while (m_current != c_noStreamRequest) {
        StreamRequest& request = m_requests[m_current];
        if (!request.result->isComplete()) return;
        request.bytes = request.read ? m_stream->endRead(request.result) : m_stream->endWrite(request.result);
        // With three requests, ending index 2 gives 3, which equals the size, so the batch ends.
        const uint32_t next = m_current + 1;
        if (next >= m_requests.size()) {
            m_current = c_noStreamRequest;
            return;
        }
        if (!issue(next)) return;
    }
}

bool AsyncMultiStream::startRequests() {
    if (m_requests.empty()) return false;
    m_started = true;
    // The return value tells only that the batch was not empty; a first request that gets no
    // result still yields true.
    if (issue(0)) advance();
    return true;
}

bool AsyncMultiStream::isRequestComplete(uint32_t index) {
    if (index >= m_requests.size() || !m_requests[index].result) return false;
    return m_requests[index].result->isComplete();
}

uint32_t AsyncMultiStream::getRequestBytes(uint32_t index) {
    return index < m_requests.size() ? m_requests[index].bytes : 0;
}

IBase* AsyncMultiStreamer::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IAsyncMultiStreamer) return interfaceOf<IAsyncMultiStreamer>(this);
    return nullptr;
}

AsyncMultiStream* AsyncMultiStreamer::createStream(IAsyncStream* stream) {
    auto* batch = new AsyncMultiStream(stream);
    m_streams.push_back(batch);
    return batch;
}

uint32_t AsyncMultiStreamer::removeStream(AsyncMultiStream* stream) {
    auto found = std::find(m_streams.begin(), m_streams.end(), stream);
    if (found != m_streams.end()) m_streams.erase(found);
    return 0;
}

void AsyncMultiStreamer::update() {
    for (AsyncMultiStream* batch : m_streams) batch->advance();
}

}  // namespace kesk::orn2::io
