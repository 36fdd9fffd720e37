#pragma once
#include <cstddef>
#include <cstdint>

namespace kesk::vd::ai {

// A fixed-block pool for the AI's many small, short-lived records: one static record per pooled class. Each
// block is a link word followed by `blockSize` bytes, and the address handed out lies just behind the link. A
// free block's link holds the address of the next free block's link, null at the end. Blocks are taken from the
// head and given back at the tail, so they are reused first in, first out. Chunks are never handed back while
// the server runs: a pool grows to its peak and stays, and its destructor frees every chunk at process exit.
// Links and fields are pointer-sized; nothing stored depends on them. Blocks are laid out so that every user
// address is aligned for any type.
struct AIPool {
    // `maxChunks` -1 sets no limit.
    constexpr AIPool(size_t size, uint32_t perChunk, int32_t chunkLimit = -1)
        : blockSize(size), blocksPerChunk(perChunk == 0 ? 1 : perChunk), maxChunks(chunkLimit) {}
    ~AIPool();
    AIPool(const AIPool&) = delete;
    AIPool& operator=(const AIPool&) = delete;

    size_t blockSize;
    uint32_t blocksPerChunk;
    int32_t maxChunks;
    int32_t chunkCount = 0;
    void* chunkList = nullptr;  // the chunks, linked through each chunk's first word
    void** freeHead = nullptr;  // null exactly when no block is free
    void** freeTail = nullptr;  // followed only while the head is set
};

// What the inline paths below leave out of line: with the free list empty, a new chunk (or null at the limit) for
// a block of the pool's size; the heap for any other size.
void* AIPoolAllocateSlow(AIPool& pool, size_t size);
void AIPoolFreeOtherSize(void* block);

// A block of the pool's size from its free list, a new chunk when the list is empty, null once the pool has
// `maxChunks` chunks (the caller reports "AI::Allocation failed"). Any other size comes from the heap. Inline:
// a plan is a handful of these, built and dropped many times a second, and the call would cost as much as the
// block.
inline void* AIPoolAllocate(AIPool& pool, size_t size) {
    if (size == pool.blockSize)
        if (void** link = pool.freeHead) {
            pool.freeHead = static_cast<void**>(*link);
            return link + 1;
        }
    return AIPoolAllocateSlow(pool, size);
}

// Gives a block back at the tail of the free list; another size goes back to the heap, and null is ignored.
inline void AIPoolFree(AIPool& pool, void* block, size_t size) {
    if (!block) return;
    if (size != pool.blockSize) {
        AIPoolFreeOtherSize(block);
        return;
    }
    void** link = static_cast<void**>(block) - 1;
    *link = nullptr;
    if (!pool.freeHead) pool.freeHead = link;
    else *pool.freeTail = link;
    pool.freeTail = link;
}

// A pooled class derives from this with itself as `T`: its objects come from the class's own pool, and its
// deleting destructor ends in `AIPoolFree` with the object's size. A class derived further and larger lives on
// the heap through the same calls. `new` answers null when the pool is at its limit.
template <typename T, uint32_t BlocksPerChunk, int32_t MaxChunks = -1>
class AIPooled {
public:
    static void* operator new(size_t size) noexcept { return AIPoolAllocate(s_pool, size); }
    static void operator delete(void* block, size_t size) noexcept { AIPoolFree(s_pool, block, size); }
    static AIPool& pool() { return s_pool; }

private:
    inline static constinit AIPool s_pool{sizeof(T), BlocksPerChunk, MaxChunks};
};

}  // namespace kesk::vd::ai
