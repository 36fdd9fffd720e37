#pragma once
#include <cstdint>

#include "Engine/Core/MemoryPool.h"

namespace worldtest {

// A pool of `count` elements of `elementSize` bytes in a global pool holder for the life of a test, which the test
// may ask how many elements are still out.
template <typename Holder>
class ScopedPool {
public:
    ScopedPool(Holder& holder, uint32_t elementSize, uint32_t count) : m_holder(holder), m_previous(holder) {
        m_pool = new kesk::orn2::MemoryPool();
        m_pool->init(elementSize, elementSize * count, 0);
        m_holder = m_pool;
    }
    ~ScopedPool() {
        m_holder = m_previous;
        m_pool->release();
    }
    ScopedPool(const ScopedPool&) = delete;
    ScopedPool& operator=(const ScopedPool&) = delete;

    int32_t used() const { return m_pool->usedCount(); }

private:
    Holder& m_holder;
    Holder m_previous;
    kesk::orn2::MemoryPool* m_pool;
};

}  // namespace worldtest
