/*
 * Makes and releases the two memory pools that ghost packet records and entries come from.
 * createGhostPools fills whichever global pointer is null, so it can be called again after a
 * partial failure, and releaseGhostPools nulls both.
 */
#include <cstdint>

#include "Game/Ghosts/GhostRecords.h"

namespace kesk::vd {

orn2::IMemoryPool* ghostPacketRecordPool = nullptr;
orn2::IMemoryPool* ghostPacketEntryPool = nullptr;

namespace {

orn2::IMemoryPool* makePool(uint32_t elementSize, uint32_t perBlock) {
    const uint32_t blockBytes = elementSize * perBlock;
    if (orn2::IMemoryPool* pool = orn2::createMemoryPool(elementSize, blockBytes, 0, 0)) return pool;
    // Before the class manager exists (a test, a tool) the standard pool is made directly.
    auto* pool = new orn2::MemoryPool;
    // A nonzero result from init means success here; a pool that fails it is released, and the
    // caller gets null.
    if (pool->init(elementSize, blockBytes, 0) != 0) return pool;
    pool->release();
    return nullptr;
}

// Takes the pointer by reference so the global itself becomes null and a second release does
// nothing.
void releasePool(orn2::IMemoryPool*& pool) {
    if (pool) pool->release();
    pool = nullptr;
}

}  // namespace

bool createGhostPools() {
    if (!ghostPacketRecordPool)
        ghostPacketRecordPool = makePool(sizeof(GhostPacketRecord), c_ghostPacketRecordsPerBlock);
    if (!ghostPacketEntryPool)
        ghostPacketEntryPool = makePool(sizeof(GhostPacketEntry), c_ghostPacketEntriesPerBlock);
    return ghostPacketRecordPool && ghostPacketEntryPool;
}

void releaseGhostPools() {
    releasePool(ghostPacketRecordPool);
    releasePool(ghostPacketEntryPool);
}

}  // namespace kesk::vd
