/*
 * Hands out memory elements through three interchangeable allocators: one threads a free list
 * through its block, one marks elements in a bitmap, one passes each request to the heap. init has
 * to come first, because it sets the geometry that allocation relies on. When the first two find
 * their whole chain full, they append a pool of the same geometry, and on free they find the pool
 * concerned by testing the address against each block. createMemoryPool gets a pool from the class
 * manager and returns it only once init has accepted the geometry.
 */
#include "Engine/Core/MemoryPool.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::orn2 {

// Answers null when the heap cannot serve the request, as malloc does; the pools use new, which
// throws instead.
void* memAlloc(uint32_t bytes) { return std::malloc(bytes); }

void memFree(void* pointer) { std::free(pointer); }

namespace {

// Range tests compare addresses as integers: the pointer may come from anywhere.
bool inRange(const void* pointer, const uint8_t* start, size_t bytes) {
    if (!start) return false;
    const uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
    const uintptr_t s = reinterpret_cast<uintptr_t>(start);
    // Subtracting only after p >= s cannot wrap, whereas s + bytes could for a block near the top
    // of the address space.
    return p >= s && p - s < bytes;
}

// Copies the bytes instead of casting, since an element is raw storage in which no pointer object
// has to exist.
void* readLink(const void* element) {
    void* next;
    std::memcpy(&next, element, sizeof next);
    return next;
}

void writeLink(void* element, void* next) { std::memcpy(element, &next, sizeof next); }

}  // namespace

// ---- MemoryPool ----

MemoryPool::~MemoryPool() {
    // The chain is released pool by pool here rather than through each pool's destructor, so a long chain does
    // not nest one destructor call per pool.
    MemoryPool* pool = m_chainedPool;
    m_chainedPool = nullptr;
    while (pool) {
        // The successor is read before the release, which may destroy the pool and its link with
        // it.
        MemoryPool* next = pool->m_chainedPool;
        // With the link cut, the destructor of this pool finds no chain to walk.
        pool->m_chainedPool = nullptr;
        pool->release();
        pool = next;
    }
    delete[] m_block;
}

IBase* MemoryPool::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase) return interfaceOf<IBase>(this);
    if (interfaceId == IID_IMemoryPool) return interfaceOf<IMemoryPool>(this);
    return nullptr;
}

uint32_t MemoryPool::init(uint32_t elementSize, uint32_t blockBytes, uint8_t flag) {
    // The free-list link lives in the first bytes of a free element.
    constexpr uint64_t link = sizeof(void*);
    // Rounds up to a multiple of the pointer size, in 64 bits so that a size near the 32-bit limit
    // does not wrap. With 8-byte pointers, 20 becomes (20 + 7) / 8 * 8 = 24.
    const uint64_t rounded = (uint64_t(elementSize) + link - 1) / link * link;
    m_blockBytes = blockBytes;
    m_flag = flag;
    m_used = 0;
    m_roomFrom = nullptr;
    m_lastTaker = nullptr;
    if (elementSize == 0 || rounded > blockBytes) {
        m_elementSize = 0;
        m_capacity = 0;
        VD_LOG_FATAL << "MemoryPool: refused element size " << elementSize << " with block bytes " << blockBytes;
        return 0;
    }
    // The cast loses nothing: the test above bounds the rounded size by the 32-bit blockBytes.
    m_elementSize = uint32_t(rounded);
    m_capacity = int32_t(blockBytes / m_elementSize);
    // Bytes left over at the end of the block are not counted: 24-byte elements in 100 block bytes
    // give a capacity of 4 and an answer of 96.
    return uint32_t(m_capacity) * m_elementSize;
}

// The caller must have checked that there is room. On a full pool the free head is null, and
// reading its link would dereference it.
void* MemoryPool::takeElement() {
    if (!m_block) {
        m_block = new uint8_t[size_t(m_capacity) * m_elementSize];
        for (int32_t i = 0; i < m_capacity; ++i) {
            uint8_t* element = m_block + size_t(i) * m_elementSize;
            // Links run in address order and the last one is null, so a fresh block serves its
            // elements from the start upwards.
            writeLink(element, i + 1 < m_capacity ? element + m_elementSize : nullptr);
        }
        m_freeHead = m_block;
    }
    void* element = m_freeHead;
    // The link has to be read before the element is handed out, as its user will overwrite those
    // bytes.
    m_freeHead = readLink(element);
    ++m_used;
    return element;
}

void* MemoryPool::allocate(uint32_t) {
    if (m_capacity <= 0) {
        VD_LOG_FATAL << "MemoryPool: allocation from a pool without elements";
        return nullptr;
    }
    // The first pool of the chain with room serves; the search starts past the pools known to be full, so a long
    // chain costs no walk from its head at every allocation.
    MemoryPool* pool = m_roomFrom ? m_roomFrom : this;
    // The loop ends at the latest at a newly chained pool, which has nothing used and a capacity
    // of at least one.
    while (pool->m_used >= pool->m_capacity) {
        if (!pool->m_chainedPool) {
            MemoryPool* chained = new MemoryPool();
            // The element size passed on is already rounded, so rounding it again changes nothing
            // and the new pool gets the same capacity.
            chained->init(pool->m_elementSize, pool->m_blockBytes, pool->m_flag);
            chained->m_ownerPool = pool;
            // releaseIfOwned compares these positions to decide whether the search start has to
            // move back.
            chained->m_chainIndex = pool->m_chainIndex + 1;
            pool->m_chainedPool = chained;
        }
        pool = pool->m_chainedPool;
    }
    m_roomFrom = pool;
    return pool->takeElement();
}

bool MemoryPool::owns(const void* pointer) const {
    // Before the first allocation m_block is null, and the range test then owns nothing.
    return inRange(pointer, m_block, size_t(m_capacity) * m_elementSize);
}

bool MemoryPool::releaseIfOwned(void* pointer) {
    MemoryPool* taker = m_lastTaker && m_lastTaker->owns(pointer) ? m_lastTaker : nullptr;
    for (MemoryPool* pool = this; !taker && pool; pool = pool->m_chainedPool)
        if (pool->owns(pointer)) taker = pool;
    if (!taker) return false;
    // The element becomes the new list head, so it is the next one this pool hands out; its first
    // bytes are overwritten by the link.
    writeLink(pointer, taker->m_freeHead);
    taker->m_freeHead = pointer;
    --taker->m_used;
    m_lastTaker = taker;
    // The pool that got room may come before the one allocations start at.
    if (m_roomFrom && taker->m_chainIndex < m_roomFrom->m_chainIndex) m_roomFrom = taker;
    return true;
}

void MemoryPool::free(void* pointer) {
    if (!pointer) return;
    // A pointer that no block of the chain holds is taken to come from the C heap.
    if (!releaseIfOwned(pointer)) memFree(pointer);
}

// ---- MemoryPoolIndexable ----

MemoryPoolIndexable::~MemoryPoolIndexable() {
    MemoryPoolIndexable* pool = m_nextPool;
    m_nextPool = nullptr;
    while (pool) {
        MemoryPoolIndexable* next = pool->m_nextPool;
        pool->m_nextPool = nullptr;
        pool->m_previousPool = nullptr;
        pool->release();
        pool = next;
    }
    delete[] m_block;
    delete[] m_bitmap;
}

IBase* MemoryPoolIndexable::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase) return interfaceOf<IBase>(this);
    if (interfaceId == IID_IMemoryPool) return interfaceOf<IMemoryPool>(this);
    return nullptr;
}

uint32_t MemoryPoolIndexable::init(uint32_t elementSize, uint32_t elementCount, uint8_t flag) {
    m_flag = flag;
    m_lowestFree = 0;
    // Dropping the earlier storage lets init run again without leaking; deleting null on the first
    // run does nothing.
    delete[] m_block;
    delete[] m_bitmap;
    m_block = nullptr;
    m_bitmap = nullptr;
    // The count is stored as int32_t, so larger values are refused.
    if (elementSize == 0 || elementCount == 0 || elementCount > uint32_t(std::numeric_limits<int32_t>::max())) {
        m_elementSize = 0;
        m_elementCount = 0;
        VD_LOG_FATAL << "MemoryPoolIndexable: refused element size " << elementSize << " with element count "
                     << elementCount;
        return 0;
    }
    m_elementSize = elementSize;
    m_elementCount = int32_t(elementCount);
    m_block = new uint8_t[size_t(elementSize) * elementCount];
    // One bit per element, rounded up generously: 40 elements take 2 words, and 32 also take 2.
    // The parentheses in the next statement zero them, which marks every element free.
    const size_t words = elementCount / 32 + 1;
    m_bitmap = new uint32_t[words]();
    // Callers see the bytes of the block; a block past 4 GiB answers the largest value rather than a wrapped one.
    const uint64_t bytes = uint64_t(elementSize) * elementCount;
    return bytes > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : uint32_t(bytes);
}

// Scans upwards from m_lowestFree, relying on the rule that no element below that index is free.
// Starting at 30 with 30 to 63 taken, it steps over 30 and 31 singly, skips the full word at 32
// and looks at 64 next.
void* MemoryPoolIndexable::takeLowestFree() {
    int32_t i = m_lowestFree;
    while (i < m_elementCount) {
        const uint32_t word = m_bitmap[i / 32];
        // A whole word may be skipped only from its first bit; from the middle, adding 32 would
        // pass over elements of the next word.
        if (i % 32 == 0 && word == 0xFFFFFFFFu) {
            i += 32;
            continue;
        }
        const uint32_t bit = 1u << (i % 32);
        if (word & bit) {
            ++i;
            continue;
        }
        m_bitmap[i / 32] = word | bit;
        m_lowestFree = i + 1;
        return m_block + size_t(i) * m_elementSize;
    }
    // The mark now equals the element count, so further attempts fail at once until a free lowers
    // it.
    m_lowestFree = i;
    return nullptr;
}

void* MemoryPoolIndexable::allocate(uint32_t) {
    if (m_elementCount <= 0) {
        VD_LOG_FATAL << "MemoryPoolIndexable: allocation from a pool without elements";
        return nullptr;
    }
    // Walks from this pool on each call; a pool appended at the end is empty, so the next round
    // succeeds.
    for (MemoryPoolIndexable* pool = this;; pool = pool->m_nextPool) {
        if (void* element = pool->takeLowestFree()) return element;
        if (!pool->m_nextPool) {
            MemoryPoolIndexable* next = new MemoryPoolIndexable();
            next->init(pool->m_elementSize, uint32_t(pool->m_elementCount), pool->m_flag);
            next->m_previousPool = pool;
            pool->m_nextPool = next;
        }
    }
}

bool MemoryPoolIndexable::owns(const void* pointer) const {
    return inRange(pointer, m_block, size_t(m_elementCount) * m_elementSize);
}

// A pointer outside every block of the chain, null included, is ignored here and not passed to the
// heap.
void MemoryPoolIndexable::free(void* pointer) {
    for (MemoryPoolIndexable* pool = this; pool; pool = pool->m_nextPool) {
        if (!pool->owns(pointer)) continue;
        const size_t offset = reinterpret_cast<uintptr_t>(pointer) - reinterpret_cast<uintptr_t>(pool->m_block);
        // The division rounds down, so with 12-byte elements an offset of 36 gives index 3.
        const int32_t index = int32_t(offset / pool->m_elementSize);
        pool->m_bitmap[index / 32] &= ~(1u << (index % 32));
        // Lowering the mark keeps the rule the scan depends on: nothing free lies below it.
        if (index < pool->m_lowestFree) pool->m_lowestFree = index;
        return;
    }
}

// ---- MemoryPoolNull ----

IBase* MemoryPoolNull::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase) return interfaceOf<IBase>(this);
    if (interfaceId == IID_IMemoryPool) return interfaceOf<IMemoryPool>(this);
    return nullptr;
}

// The array form of new has to match the delete[] in free.
void* MemoryPoolNull::allocate(uint32_t size) { return new uint8_t[size]; }

void MemoryPoolNull::free(void* pointer) {
    if (pointer) delete[] static_cast<uint8_t*>(pointer);
}

// Stores nothing; the non-zero answer only tells createMemoryPool that the pool is usable.
uint32_t MemoryPoolNull::init(uint32_t elementSize, uint32_t count, uint8_t) {
    if (elementSize == 0 || count == 0) {
        VD_LOG_FATAL << "MemoryPoolNull: refused element size " << elementSize << " with count " << count;
        return 0;
    }
    return elementSize;
}

// ---- creation ----

IMemoryPool* createMemoryPool(uint32_t elementSize, uint32_t blockBytes, uint8_t flag, uint32_t classId) {
    if (!classManager) return nullptr;
    IBase* object = classId != 0 ? classManager->createInstance(classId, IID_IMemoryPool, 0)
                                 : classManager->createDefault(IID_IMemoryPool, 0);
    if (!object) return nullptr;
    // The cast relies on the class manager answering with the interface it was asked for.
    IMemoryPool* pool = static_cast<IMemoryPool*>(object);
    if (pool->init(elementSize, blockBytes, flag) == 0) {
        // Gives up the reference from creation, so a refused pool does not leak.
        pool->release();
        return nullptr;
    }
    return pool;
}

// ---- class records ----

void getMemoryPoolClasses(std::vector<ClassInfo>& classes) {
    classes.push_back({CID_MemoryPool, "kesk.orn2.MemoryPool.Standard", &createObject<MemoryPool>});
    classes.push_back({CID_MemoryPoolIndexable, "kesk.orn2.MemoryPool.Indexable", &createObject<MemoryPoolIndexable>});
    classes.push_back({CID_MemoryPoolNull, "kesk.orn2.MemoryPool.Null", &createObject<MemoryPoolNull>});
}

}  // namespace kesk::orn2
