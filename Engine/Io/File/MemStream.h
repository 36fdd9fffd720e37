#pragma once
#include <cstdint>

#include "Engine/Core/IStream.h"
#include "Engine/Io/File/IMemStream.h"

namespace kesk::orn2::io {

constexpr uint32_t CID_MemStream = 0x80619AFD;
constexpr const char* c_memStreamClassName = "kesk.orn2.io.Stream.Memory";

// A stream over a heap buffer that grows by doubling. Transfers at an offset stay within the bytes the buffer
// has and never grow it.
class MemStream : public IMemStream, public IAsyncStream {
    VD_IMPLEMENT_REFCOUNT
public:
    MemStream() = default;
    MemStream(const MemStream&) = delete;
    MemStream& operator=(const MemStream&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;

    uint32_t read(void* buffer, uint32_t length) override;
    uint32_t write(const void* buffer, uint32_t length) override;
    bool skip(uint32_t count) override;
    uint32_t bytesLeft() override;
    // Memory streams are not cloned: null.
    IStream* clone() override;
    bool canRead() override;
    bool canWrite() override;

    bool seek(uint32_t origin, int32_t offset) override;
    uint32_t tell() override;
    uint32_t size() override;

    uint8_t* getData() override;

    void setSize(uint32_t size) override;
    void clear() override;
    void setMaxSize(uint32_t maxSize) override;
    uint32_t getMaxSize() override;

    // Null when offset + length lies beyond the size (reads) or the buffer (writes).
    IAsyncResult* readAsync(void* buffer, uint32_t offset, uint32_t length) override;
    uint32_t endRead(IAsyncResult* result) override;
    IAsyncResult* writeAsync(const void* buffer, uint32_t offset, uint32_t length) override;
    uint32_t endWrite(IAsyncResult* result) override;

    uint32_t capacity() const { return m_capacity; }

protected:
    ~MemStream() override;

private:
    bool reallocate(uint32_t capacity);

    uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
    uint32_t m_position = 0;
    uint32_t m_maxSize = 0;
};

}  // namespace kesk::orn2::io
