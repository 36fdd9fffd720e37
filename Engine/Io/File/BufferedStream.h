#pragma once
#include <cstdint>

#include "Engine/Core/IStream.h"

namespace kesk::orn2::io {

constexpr uint32_t CID_BufferedStream = 0xFFB8F1FA;
constexpr const char* c_bufferedStreamClassName = "kesk.orn2.io.Stream.Buffered";

// Reads ahead and writes behind another stream in 64 KiB blocks; transfers of a block or more go straight
// through. Pending writes reach the source at the next operation that flushes (every positioning or reading
// operation) or at destruction. Built for reading: writes after buffered reads land where the source stands.
class BufferedStream : public IBufferedStream, public INonlinearStream, public IAsyncStream {
    VD_IMPLEMENT_REFCOUNT
public:
    static constexpr uint32_t c_bufferSize = 65536;

    BufferedStream();
    BufferedStream(const BufferedStream&) = delete;
    BufferedStream& operator=(const BufferedStream&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;

    // Flushes to the old source; the read buffer is kept.
    void setStream(IStream* stream) override;
    IStream* getStream() override;
    // The read-ahead amount; values above the buffer's size are refused.
    void setBufferSize(uint32_t size) override;
    uint32_t getBufferSize() override;

    uint32_t read(void* buffer, uint32_t length) override;
    uint32_t write(const void* buffer, uint32_t length) override;
    bool skip(uint32_t count) override;
    uint32_t bytesLeft() override;
    // Unsupported: a warning and null.
    IStream* clone() override;
    bool canRead() override;
    bool canWrite() override;

    // A failed seek keeps the read buffer, so the position stays where it was.
    bool seek(uint32_t origin, int32_t offset) override;
    uint32_t tell() override;
    uint32_t size() override;

    // Straight to the source, past both buffers.
    IAsyncResult* readAsync(void* buffer, uint32_t offset, uint32_t length) override;
    uint32_t endRead(IAsyncResult* result) override;
    IAsyncResult* writeAsync(const void* buffer, uint32_t offset, uint32_t length) override;
    uint32_t endWrite(IAsyncResult* result) override;

private:
    ~BufferedStream() override;

    void flush();
    uint32_t buffered() const { return m_readFilled > m_readPosition ? m_readFilled - m_readPosition : 0; }
    void dropReadBuffer() { m_readFilled = m_readPosition = 0; }
    void releaseSource();

    IStream* m_stream = nullptr;
    INonlinearStream* m_nonlinear = nullptr;
    IAsyncStream* m_async = nullptr;
    uint32_t m_readAhead = c_bufferSize;
    uint32_t m_readFilled = 0;
    uint32_t m_readPosition = 0;
    uint8_t* m_readBuffer;
    uint32_t m_writePending = 0;
    uint8_t* m_writeBuffer;
};

}  // namespace kesk::orn2::io
