/*
 * Drives creation and release of three global pool pointers from one table of addresses and sizes.
 * A null pointer marks a pool as not existing, so creating twice keeps the first pools, and
 * creating after a release makes new ones.
 */
#include "Engine/Animation/SkeletonPools.h"

namespace kesk::orn2::animationTools {

IMemoryPool* skeletonPool = nullptr;
IMemoryPool* largeBonePool = nullptr;
IMemoryPool* smallBonePool = nullptr;

namespace {

struct PoolGeometry {
    IMemoryPool** pool;
    uint32_t elementSize;
    uint32_t elementsPerBlock;
};

const PoolGeometry c_skeletonPools[] = {
    {&skeletonPool, c_skeletonElementSize, c_skeletonsPerBlock},
    {&largeBonePool, c_largeBoneElementSize, c_largeBoneArraysPerBlock},
    {&smallBonePool, c_smallBoneElementSize, c_smallBoneArraysPerBlock},
};

}  // namespace

void createSkeletonPools() {
    for (const PoolGeometry& geometry : c_skeletonPools) {
        if (*geometry.pool) continue;
        // The block size is passed in bytes: 1024 small arrays of 10 bones give room for 10240
        // bones per block.
        const uint32_t blockBytes = geometry.elementSize * geometry.elementsPerBlock;
        *geometry.pool = createMemoryPool(geometry.elementSize, blockBytes, 0, 0);
    }
}

void releaseSkeletonPools() {
    for (const PoolGeometry& geometry : c_skeletonPools) {
        if (*geometry.pool) (*geometry.pool)->release();
        *geometry.pool = nullptr;
    }
}

}  // namespace kesk::orn2::animationTools
