#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/Core/MemoryPool.h"

namespace kesk::orn2 {

// An element of `pool` for an object of `size` bytes; null, with the fatal "mem err", when there is no pool or
// the object would overrun an element of `elementSize` bytes (a pool ignores the size it is given).
void* allocateFromPool(IAllocator* pool, uint32_t elementSize, size_t size);
// Gives the element back; the fatal "mem err" when there is no pool to take it.
void freeToPool(IAllocator* pool, void* element);

}  // namespace kesk::orn2
