#pragma once
#include <cstdint>

#include "Engine/Core/MemoryPool.h"

namespace kesk::orn2::world {

// A pool of the default class, or a plain one when the class registry has none (a test process).
inline IMemoryPool* makeCullerPool(uint32_t elementSize, uint32_t blockBytes) {
    if (IMemoryPool* pool = createMemoryPool(elementSize, blockBytes, 0, 0)) return pool;
    auto* pool = new MemoryPool();
    pool->init(elementSize, blockBytes, 0);
    return pool;
}

}  // namespace kesk::orn2::world
