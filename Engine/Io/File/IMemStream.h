#pragma once
#include <cstdint>

#include "Engine/Core/IStream.h"

namespace kesk::orn2::io {

constexpr uint32_t IID_IMemMapStream = 0xD9EBE2FB;
constexpr uint32_t IID_IMemStream = 0x9F3E9FFC;

// A stream whose bytes lie in memory in one piece.
class IMemMapStream : public INonlinearStream {
public:
    // The first byte; valid until an operation grows the buffer.
    virtual uint8_t* getData() = 0;
};

// A growable memory stream.
class IMemStream : public IMemMapStream {
public:
    // Bytes gained are not cleared; the position is lowered to the new size when it lay beyond.
    virtual void setSize(uint32_t size) = 0;
    // Empties the stream and keeps its buffer.
    virtual void clear() = 0;
    // 0 for no limit; writes that would pass the limit are refused whole.
    virtual void setMaxSize(uint32_t maxSize) = 0;
    virtual uint32_t getMaxSize() = 0;
};

}  // namespace kesk::orn2::io
