#include "AI/AIPool.h"

#include <cstdlib>

namespace kesk::vd::ai {

namespace {

constexpr size_t c_link = sizeof(void*);
constexpr size_t c_align = alignof(std::max_align_t);
static_assert(c_align >= 2 * c_link, "a chunk's own link sits before its first block's link");

// A chunk: its link to the previous chunk at the start, then the blocks, each a link word and the user's bytes,
// at a stride that keeps every user address aligned. The first block's link ends where alignment begins.
size_t strideOf(const AIPool& pool) { return (c_link + pool.blockSize + c_align - 1) / c_align * c_align; }

void** linkOf(void* block) { return static_cast<void**>(block) - 1; }

// Chunks and blocks of other sizes come from the C heap: a process that replaces only some forms of the global
// new and delete cannot then pair an allocation with the wrong release.

}  // namespace

AIPool::~AIPool() {
    while (chunkList) {
        void* chunk = chunkList;
        chunkList = *static_cast<void**>(chunk);
        std::free(chunk);
    }
    chunkCount = 0;
    freeHead = nullptr;
    freeTail = nullptr;
}

void* AIPoolAllocateSlow(AIPool& pool, size_t size) {
    if (size != pool.blockSize) return std::malloc(size ? size : 1);
    // Only a new chunk may reset the free list.
    if (pool.freeHead) return AIPoolAllocate(pool, size);
    if (pool.maxChunks >= 0 && pool.chunkCount >= pool.maxChunks) return nullptr;
    const size_t stride = strideOf(pool);
    auto* chunk = static_cast<char*>(std::malloc(c_align + size_t(pool.blocksPerChunk) * stride));
    if (!chunk) return nullptr;
    *reinterpret_cast<void**>(chunk) = pool.chunkList;
    pool.chunkList = chunk;
    ++pool.chunkCount;
    char* first = chunk + c_align;  // the first block's user bytes
    // The other blocks join the free list in address order.
    pool.freeHead = nullptr;
    void** previous = nullptr;
    for (uint32_t i = 1; i < pool.blocksPerChunk; ++i) {
        void** link = linkOf(first + size_t(i) * stride);
        *link = nullptr;
        if (previous) *previous = link;
        else pool.freeHead = link;
        previous = link;
    }
    if (previous) pool.freeTail = previous;
    return first;
}

void AIPoolFreeOtherSize(void* block) { std::free(block); }

}  // namespace kesk::vd::ai
