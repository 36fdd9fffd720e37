/*
 * Guards an IAllocator on both paths: a missing pool or an oversized object is logged as fatal and
 * never reaches the pool, and freeing null does nothing.
 */
#include "Engine/Core/PoolAllocation.h"

#include "Engine/Core/LogMessage.h"

namespace kesk::orn2 {

void* allocateFromPool(IAllocator* pool, uint32_t elementSize, size_t size) {
    if (!pool || size > elementSize) {
        VD_LOG_FATAL << "mem err";
        return nullptr;
    }
    return pool->allocate(static_cast<uint32_t>(size));
}

void freeToPool(IAllocator* pool, void* element) {
    if (!element) return;
    if (!pool) {
        VD_LOG_FATAL << "mem err";
        return;
    }
    pool->free(element);
}

}  // namespace kesk::orn2
