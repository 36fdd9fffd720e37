/*
 * Builds memory pools, points the animation code's globals at them, and on leaving the scope
 * checks and releases them. Skeletons made from the pools must be gone before then. Scopes must
 * not nest, since the globals end as null and not as they were found.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "Engine/Animation/SkeletonPools.h"
#include "Engine/Core/MemoryPool.h"

namespace vdtest {

// The animation module's three pools for the test's skeletons, without the module; each is to be empty again at
// the scope's end.
class ScopedSkeletonPools {
public:
    explicit ScopedSkeletonPools(uint32_t elements = 16) {
        using namespace kesk::orn2::animationTools;
        make(skeletonPool, c_skeletonElementSize, elements, 0);
        make(largeBonePool, c_largeBoneElementSize, elements, 1);
        make(smallBonePool, c_smallBoneElementSize, elements, 2);
    }
    ~ScopedSkeletonPools() {
        using namespace kesk::orn2::animationTools;
        // Counted before the release below, while the pools still exist; a failed expectation does
        // not stop the teardown.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(m_pools[i]->usedCount(), 0) << "pool " << i << " kept an element";
        skeletonPool = largeBonePool = smallBonePool = nullptr;
        for (kesk::orn2::MemoryPool* pool : m_pools) pool->release();
    }
    ScopedSkeletonPools(const ScopedSkeletonPools&) = delete;
    ScopedSkeletonPools& operator=(const ScopedSkeletonPools&) = delete;

private:
    void make(kesk::orn2::IMemoryPool*& global, uint32_t elementSize, uint32_t elements, int i) {
        m_pools[i] = new kesk::orn2::MemoryPool();
        // The second argument is the total size: elements of 64 bytes, 16 of them, ask for 1024.
        m_pools[i]->init(elementSize, elementSize * elements, 0);
        global = m_pools[i];
    }
    kesk::orn2::MemoryPool* m_pools[3] = {};
};

}  // namespace vdtest
