/*
 * Drives the three memory pool classes: one that links its freed elements into a list, one that
 * hands out the lowest free index, and one that passes requests on to the heap. The first two grow
 * by chaining another pool of the same geometry when full, so the tests name an element by its
 * position across the whole chain. The fixture records error messages, which lets the refusal
 * tests count them. The last part creates pools from their class records and through a class
 * manager that temporarily replaces the global one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/MemoryPool.h"
#include "support/LogCapture.h"

namespace memorypooltest {
namespace {

using namespace kesk::orn2;

// Holds the one reference of a pool created with new.
template <typename T>
struct Ref {
    T* p;
    explicit Ref(T* object) : p(object) {}
    ~Ref() {
        if (p) p->release();
    }
    // A copy would release the same reference twice. The factories below can still return a Ref by
    // value, since the returned temporary is built directly in its destination.
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* operator->() const { return p; }
};

class PoolTest : public ::testing::Test {
protected:
    vdtest::LogCapture m_log{c_DTError};

    // The result of init is dropped here, so tests that care about it or expect a refusal make
    // their own pool. The new object starts with one reference, which the Ref takes over.
    static Ref<MemoryPool> standard(uint32_t elementSize, uint32_t blockBytes, uint8_t flag = 0) {
        auto* pool = new MemoryPool();
        pool->init(elementSize, blockBytes, flag);
        return Ref<MemoryPool>(pool);
    }
    static Ref<MemoryPoolIndexable> indexable(uint32_t elementSize, uint32_t count, uint8_t flag = 0) {
        auto* pool = new MemoryPoolIndexable();
        pool->init(elementSize, count, flag);
        return Ref<MemoryPoolIndexable>(pool);
    }

    // Position of an element across a chain: pool k of the chain, element j of its block -> k * capacity + j.
    static int indexIn(MemoryPool* head, const void* element) {
        int base = 0;
        // base grows by the head's capacity for each step, which is right because chained pools
        // share the head's geometry. With capacity 4, element 1 of the second pool is 1 · 4 + 1 =
        // 5.
        for (MemoryPool* pool = head; pool; pool = pool->chainedPool(), base += head->capacity()) {
            const auto* start = pool->block();
            const auto* p = static_cast<const uint8_t*>(element);
            // A pool has no block before its first allocation, hence the null test. The end is
            // exclusive, and the product is taken in size_t so that it cannot wrap at 32 bits.
            if (start && p >= start && p < start + size_t(pool->capacity()) * pool->elementSize()) {
                const size_t offset = size_t(p - start);
                EXPECT_EQ(offset % pool->elementSize(), 0u) << "element not on an element boundary";
                return base + int(offset / pool->elementSize());
            }
        }
        // Null and memory outside the chain both end up here, so a failed allocation shows as -1
        // in an index comparison.
        return -1;
    }
    // The same search for the indexable pool, which names its links and its element count
    // differently.
    static int indexIn(MemoryPoolIndexable* head, const void* element) {
        int base = 0;
        for (MemoryPoolIndexable* pool = head; pool; pool = pool->nextPool(), base += head->elementCount()) {
            const auto* start = pool->block();
            const auto* p = static_cast<const uint8_t*>(element);
            if (start && p >= start && p < start + size_t(pool->elementCount()) * pool->elementSize()) {
                const size_t offset = size_t(p - start);
                EXPECT_EQ(offset % pool->elementSize(), 0u) << "element not on an element boundary";
                return base + int(offset / pool->elementSize());
            }
        }
        return -1;
    }
};

// ---- MemoryPool geometry ----

TEST_F(PoolTest, StandardGeometryRoundsToPointerSize) {
    if (sizeof(void*) != 8) GTEST_SKIP() << "table written for 8-byte pointers";
    struct Case {
        uint32_t elementSize, blockBytes;
        uint32_t roundedSize;
        int32_t capacity;
        uint32_t initResult;
    } cases[] = {
        {6, 100, 8, 12, 96},  // the last 4 block bytes are never used
        {8, 8, 8, 1, 8},
        {1, 64, 8, 8, 64},
        {9, 100, 16, 6, 96},
        {12, 48, 16, 3, 48},  // a 4-byte link would have allowed 4 elements; a pointer does not fit in 12 bytes
        {100, 102400, 104, 984, 102336},
        {256, 262144, 256, 1024, 262144},
        {4096, 4096 * 3 + 4095, 4096, 3, 4096 * 3},
    };
    for (const Case& c : cases) {
        auto pool = standard(c.elementSize, c.blockBytes);
        SCOPED_TRACE(testing::Message() << c.elementSize << "/" << c.blockBytes);
        // A second pool is needed because standard() does not pass on what init returned.
        Ref<MemoryPool> again(new MemoryPool());
        EXPECT_EQ(again->init(c.elementSize, c.blockBytes, 0), c.initResult);
        EXPECT_EQ(pool->elementSize(), c.roundedSize);
        EXPECT_EQ(pool->capacity(), c.capacity);
        // The block size is reported as asked for, not cut down to the bytes in use.
        EXPECT_EQ(pool->blockBytes(), c.blockBytes);
        EXPECT_EQ(pool->usedCount(), 0);
        EXPECT_EQ(pool->block(), nullptr) << "no block before the first allocation";
        EXPECT_EQ(pool->chainedPool(), nullptr);
    }
    EXPECT_TRUE(m_log.empty());
}

TEST_F(PoolTest, RefusedGeometriesGiveNoElements) {
    struct Case {
        const char* what;
        // The second number means block bytes to the standard pool and an element count to the
        // indexable one.
        uint32_t elementSize, second;
    } cases[] = {
        {"element size 0", 0, 100},
        {"block bytes 0", 8, 0},
        {"both 0", 0, 0},
        {"block smaller than one element", 16, 8},
        {"rounding past 32 bits", 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        Ref<MemoryPool> pool(new MemoryPool());
        EXPECT_EQ(pool->init(c.elementSize, c.second, 0), 0u);
        EXPECT_EQ(pool->capacity(), 0);
        EXPECT_EQ(pool->allocate(8), nullptr);
        EXPECT_EQ(pool->chainedPool(), nullptr) << "a refused pool must not chain";
        EXPECT_EQ(m_log.texts().size(), 2u) << "one message for init, one for the allocation";
    }
    for (const Case& c : cases) {
        if (c.elementSize != 0 && c.second != 0) continue;  // the indexable pool needs no room check
        SCOPED_TRACE(c.what);
        m_log.clear();
        Ref<MemoryPoolIndexable> indexed(new MemoryPoolIndexable());
        EXPECT_EQ(indexed->init(c.elementSize, c.second, 0), 0u);
        EXPECT_EQ(indexed->allocate(8), nullptr);
        EXPECT_EQ(indexed->nextPool(), nullptr);
        Ref<MemoryPoolNull> null(new MemoryPoolNull());
        EXPECT_EQ(null->init(c.elementSize, c.second, 0), 0u);
        // One message each for the indexable init, its failed allocation and the init of the null
        // pool.
        EXPECT_EQ(m_log.texts().size(), 3u);
    }
    // A freshly made pool that was never initialised has no elements either.
    Ref<MemoryPool> bare(new MemoryPool());
    EXPECT_EQ(bare->allocate(4), nullptr);
}

// ---- MemoryPool allocation order ----

TEST_F(PoolTest, FirstAllocationCreatesBlockInAscendingOrder) {
    auto pool = standard(24, 24 * 8);
    uint8_t* first = static_cast<uint8_t*>(pool->allocate(24));
    ASSERT_NE(pool->block(), nullptr);
    EXPECT_EQ(first, pool->block());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % sizeof(void*), 0u);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(pool->allocate(24), first + i * 24) << i;
    EXPECT_EQ(pool->usedCount(), 8);
    EXPECT_EQ(pool->chainedPool(), nullptr);
}

TEST_F(PoolTest, ReuseOrderIsLastFreedFirst) {
    // Steps on a pool of capacity 4: 'a' allocates (the expected element index follows), 'f' frees the element of
    // that index. Indices at 4 and above live in the chained pool.
    struct Step {
        char op;
        int index;
    };
    // Each pool keeps its own list, and the one nearest the head that has room serves. Freeing 9,
    // 2 and 10 with three full pools gives back 2 from the head, then 10 and 9 from the third
    // pool, and then 12 from a new fourth one.
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"A then B freed comes back B, A", {{'a', 0}, {'a', 1}, {'f', 0}, {'f', 1}, {'a', 1}, {'a', 0}}},
        {"a freed element comes before untouched ones", {{'a', 0}, {'a', 1}, {'f', 0}, {'a', 0}, {'a', 2}, {'a', 3}}},
        {"three freed come back reversed",
         {{'a', 0}, {'a', 1}, {'a', 2}, {'f', 0}, {'f', 2}, {'f', 1}, {'a', 1}, {'a', 2}, {'a', 0}, {'a', 3}}},
        {"fifth outstanding chains; a freed first-pool element is used again",
         {{'a', 0}, {'a', 1}, {'a', 2}, {'a', 3}, {'a', 4}, {'f', 2}, {'a', 2}, {'a', 5}}},
        {"a chained element freed through the head is reused when the head is full",
         {{'a', 0}, {'a', 1}, {'a', 2}, {'a', 3}, {'a', 4}, {'a', 5}, {'f', 4}, {'a', 4}, {'a', 6}}},
        {"the head serves before the chain once it has room",
         {{'a', 0}, {'a', 1}, {'a', 2}, {'a', 3}, {'a', 4}, {'f', 4}, {'f', 1}, {'a', 1}, {'a', 4}}},
        {"of three full pools the first given room serves first, whatever the order of the frees",
         {{'a', 0}, {'a', 1}, {'a', 2}, {'a', 3}, {'a', 4}, {'a', 5}, {'a', 6}, {'a', 7}, {'a', 8}, {'a', 9}, {'a', 10},
          {'a', 11}, {'f', 9}, {'f', 1}, {'a', 1}, {'a', 9}, {'a', 12}}},
        {"frees going back and forth between pools come back pool by pool, last freed first",
         {{'a', 0}, {'a', 1}, {'a', 2}, {'a', 3}, {'a', 4}, {'a', 5}, {'a', 6}, {'a', 7}, {'a', 8}, {'a', 9}, {'a', 10},
          {'a', 11}, {'f', 9}, {'f', 2}, {'f', 10}, {'a', 2}, {'a', 10}, {'a', 9}, {'a', 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 64 / 16 gives the capacity of 4 that the step indices count on.
        auto pool = standard(16, 64);
        std::vector<void*> byIndex(16, nullptr);
        for (const Step& s : c.steps) {
            if (s.op == 'a') {
                void* element = pool->allocate(16);
                // Stops the case at the first wrong element, because later steps free elements by
                // the index recorded here.
                ASSERT_EQ(indexIn(pool.p, element), s.index);
                byIndex[size_t(s.index)] = element;
            } else {
                pool->free(byIndex[size_t(s.index)]);
            }
        }
    }
}

TEST_F(PoolTest, ChainedPoolsShareGeometryAndCounts) {
    auto pool = standard(12, 64, 1);  // 16-byte elements, capacity 4, flag handed on
    std::vector<void*> elements;
    for (int i = 0; i < 4; ++i) elements.push_back(pool->allocate(12));
    EXPECT_EQ(pool->chainedPool(), nullptr) << "no chain while the head has room";

    // Taking the last free element does not chain yet; the pool grows when a request finds no
    // room.
    void* fifth = pool->allocate(12);
    MemoryPool* chained = pool->chainedPool();
    ASSERT_NE(chained, nullptr);
    EXPECT_EQ(fifth, chained->block());
    EXPECT_EQ(chained->ownerPool(), pool.p);
    EXPECT_EQ(pool->ownerPool(), nullptr);
    EXPECT_EQ(chained->elementSize(), 16u);
    EXPECT_EQ(chained->blockBytes(), 64u);
    EXPECT_EQ(chained->flag(), 1);
    EXPECT_EQ(chained->capacity(), 4);
    EXPECT_EQ(pool->usedCount(), 4);
    EXPECT_EQ(chained->usedCount(), 1);

    // Freed through the head, the element goes back to the pool that holds it.
    pool->free(fifth);
    EXPECT_EQ(pool->usedCount(), 4);
    EXPECT_EQ(chained->usedCount(), 0);
    EXPECT_EQ(pool->chainedPool(), chained) << "an empty chained pool stays";

    // Each time every pool is full the chain grows by one pool.
    for (int i = 0; i < 5; ++i) pool->allocate(12);
    ASSERT_NE(chained->chainedPool(), nullptr);
    EXPECT_EQ(chained->chainedPool()->ownerPool(), chained);
    EXPECT_EQ(chained->chainedPool()->usedCount(), 1);
    EXPECT_EQ(chained->chainedPool()->chainedPool(), nullptr);
}

TEST_F(PoolTest, OwnershipIsARangeTestOverTheChain) {
    auto pool = standard(16, 64);
    uint8_t* first = static_cast<uint8_t*>(pool->allocate(16));
    for (int i = 0; i < 4; ++i) pool->allocate(16);  // three more in the head, one in the chain
    const uint8_t* end = pool->block() + 64;

    uint8_t foreign[16];
    // A stack buffer goes to releaseIfOwned, which merely reports false. It must not go to this
    // pool's free, which hands memory outside its chain back to the heap.
    EXPECT_FALSE(pool->releaseIfOwned(foreign));
    EXPECT_FALSE(pool->releaseIfOwned(const_cast<uint8_t*>(end))) << "one past the block is not the pool's";
    EXPECT_FALSE(pool->releaseIfOwned(first - 1));
    EXPECT_EQ(pool->usedCount(), 4);
    EXPECT_EQ(pool->chainedPool()->usedCount(), 1);

    // Offset 48 is 3 · 16, the start of the fourth and last element.
    EXPECT_TRUE(pool->releaseIfOwned(first + 48)) << "the last element of the head";
    EXPECT_EQ(pool->usedCount(), 3);
    EXPECT_TRUE(pool->releaseIfOwned(const_cast<uint8_t*>(pool->chainedPool()->block())));
    EXPECT_EQ(pool->chainedPool()->usedCount(), 0);

    // Null and foreign memory leave every pool alone; memory from the heap goes back to the heap.
    pool->free(nullptr);
    void* heap = memAlloc(40);
    ASSERT_NE(heap, nullptr);
    pool->free(heap);
    EXPECT_EQ(pool->usedCount(), 3);
    EXPECT_EQ(pool->chainedPool()->usedCount(), 0);
    // The last element of the head was freed first and no free since then has put another ahead of
    // it, so it is served next.
    EXPECT_EQ(pool->allocate(16), first + 48);
}

TEST_F(PoolTest, FreeListLinkLivesInTheElement) {
    // Elements are not cleared on allocation: a freed element holds the link, and data written elsewhere in it
    // survives a free and reallocation.
    auto pool = standard(32, 128);
    auto* a = static_cast<uint8_t*>(pool->allocate(32));
    std::memset(a, 0xAB, 32);
    pool->free(a);
    ASSERT_EQ(pool->allocate(32), a);
    // The loop starts behind the link, which overwrote the first pointer-sized bytes. Users must
    // therefore initialise an element themselves.
    for (size_t i = sizeof(void*); i < 32; ++i) EXPECT_EQ(a[i], 0xAB) << i;
}

TEST_F(PoolTest, DestroyingTheHeadReleasesTheWholeChain) {
    auto* head = new MemoryPool();
    // Eight bytes for 8-byte elements leaves one element per pool, so three allocations make a
    // chain of three.
    head->init(8, 8, 0);
    for (int i = 0; i < 3; ++i) head->allocate(8);
    MemoryPool* second = head->chainedPool();
    ASSERT_NE(second, nullptr);
    MemoryPool* third = second->chainedPool();
    ASSERT_NE(third, nullptr);
    third->addRef();  // a second reference lets the test see the head's release arrive
    EXPECT_EQ(head->release(), 0u);
    // Down from 2 to 1: destroying the head released the second pool, which in turn released the
    // third. The elements still allocated did not hold this up.
    EXPECT_EQ(third->refCount(), 1u);
    EXPECT_EQ(third->release(), 0u);
}

// ---- MemoryPoolIndexable ----

TEST_F(PoolTest, IndexableHandsOutLowestFreeIndex) {
    auto pool = indexable(6, 16);  // element size kept as given
    std::vector<void*> elements;
    for (int i = 0; i < 10; ++i) {
        elements.push_back(pool->allocate(6));
        EXPECT_EQ(static_cast<uint8_t*>(elements.back()), pool->block() + i * 6) << i;
    }
    pool->free(elements[7]);
    pool->free(elements[3]);
    // Freeing 7 first and 3 second still leaves 3 as the next index, unlike the standard pool,
    // where the last freed element comes first.
    EXPECT_EQ(pool->lowestFreeIndex(), 3);
    EXPECT_EQ(indexIn(pool.p, pool->allocate(6)), 3);
    EXPECT_EQ(indexIn(pool.p, pool->allocate(6)), 7);
    // With both gaps filled, the next index is the first one not yet used.
    EXPECT_EQ(indexIn(pool.p, pool->allocate(6)), 10);
}

TEST_F(PoolTest, IndexableAcrossBitmapWords) {
    // Frees in several bitmap words, then the order the next allocations take.
    struct Case {
        const char* what;
        // filled may exceed count, in which case the surplus lies in the next pool: 33 elements
        // per pool and 35 filled puts indices 33 and 34 there.
        int count, filled;
        std::vector<int> freed, expected;
    } cases[] = {
        {"a full first word is skipped", 100, 70, {40}, {40, 70, 71}},
        {"lowest index wins whatever the free order", 100, 70, {65, 40, 5}, {5, 40, 65, 70}},
        {"a search starting inside a full word checks bit by bit", 100, 70, {33, 5}, {5, 33, 70}},
        {"word edges", 96, 96, {63, 32, 31, 64}, {31, 32, 63, 64}},
        {"freeing above the lowest free index keeps it", 64, 10, {8}, {8, 10, 11}},
        {"a full pool chains the next index range", 33, 33, {}, {33, 34}},
        {"after the chain grew the head serves first again", 33, 35, {34, 1}, {1, 34, 35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto pool = indexable(20, uint32_t(c.count));
        std::vector<void*> byIndex;
        for (int i = 0; i < c.filled; ++i) {
            byIndex.push_back(pool->allocate(20));
            // A pool filled from empty must go up one index at a time, so byIndex can be read by
            // index afterwards.
            ASSERT_EQ(indexIn(pool.p, byIndex.back()), i);
        }
        for (int i : c.freed) pool->free(byIndex[size_t(i)]);
        // After {33, 5} is freed, 5 is taken first; the search then goes on from inside the first
        // word, finds the rest of it full and reaches 33, and last comes 70, the first index not
        // yet used.
        for (int want : c.expected) EXPECT_EQ(indexIn(pool.p, pool->allocate(20)), want);
    }
}

TEST_F(PoolTest, IndexableFillsEveryCountThenChains) {
    // These counts sit on and around multiples of 32, where the bitmap's last word is full or
    // partly used. With 33 elements just one bit of the second word stands for an element, and the
    // others must not be handed out.
    for (uint32_t count : {1u, 31u, 32u, 33u, 64u, 65u}) {
        SCOPED_TRACE(count);
        auto pool = indexable(12, count, 1);
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(static_cast<uint8_t*>(pool->allocate(12)), pool->block() + i * 12) << i;
        }
        // The pool is full now, but the next one appears when another element is asked for.
        EXPECT_EQ(pool->nextPool(), nullptr);
        void* extra = pool->allocate(12);
        MemoryPoolIndexable* next = pool->nextPool();
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(extra, next->block());
        EXPECT_EQ(pool->lowestFreeIndex(), int32_t(count)) << "the exhausted search starts past the end";
        EXPECT_EQ(next->previousPool(), pool.p);
        EXPECT_EQ(next->elementSize(), 12u);
        EXPECT_EQ(next->elementCount(), int32_t(count));
        EXPECT_EQ(next->flag(), 1);

        // An element of the next pool freed through the head comes back before fresh ones.
        pool->free(extra);
        EXPECT_EQ(next->lowestFreeIndex(), 0);
        // The head is still full, so the request moves down the chain and finds index 0 free
        // there.
        EXPECT_EQ(pool->allocate(12), extra);
    }
}

TEST_F(PoolTest, IndexableIgnoresMemoryItDoesNotHold) {
    auto pool = indexable(16, 8);
    for (int i = 0; i < 8; ++i) pool->allocate(16);
    uint8_t foreign[16];
    // This pool ignores memory outside its chain instead of passing it to the heap as the standard
    // pool does, so a stack buffer may be given to it here.
    pool->free(foreign);
    pool->free(nullptr);
    pool->free(const_cast<uint8_t*>(pool->block()) + 8 * 16);  // one past the end
    // 8 is the element count, meaning nothing is free; the address one past the end must not have
    // been taken for an element.
    EXPECT_EQ(pool->lowestFreeIndex(), 8);
    EXPECT_EQ(pool->nextPool(), nullptr);
    // A pointer inside an element frees that element.
    pool->free(const_cast<uint8_t*>(pool->block()) + 5 * 16 + 3);
    EXPECT_EQ(pool->lowestFreeIndex(), 5);
    EXPECT_EQ(indexIn(pool.p, pool->allocate(16)), 5);
}

TEST_F(PoolTest, IndexableDestroysItsChain) {
    auto* head = new MemoryPoolIndexable();
    // A count of 1 gives each pool a single element, so three allocations build three pools.
    head->init(8, 1, 0);
    for (int i = 0; i < 3; ++i) head->allocate(8);
    MemoryPoolIndexable* last = head->nextPool()->nextPool();
    ASSERT_NE(last, nullptr);
    last->addRef();
    EXPECT_EQ(head->release(), 0u);
    EXPECT_EQ(last->refCount(), 1u);
    // The survivor's back link must be cleared when the pool before it goes away, or it would
    // point at freed memory.
    EXPECT_EQ(last->previousPool(), nullptr);
    EXPECT_EQ(last->release(), 0u);
}

// ---- MemoryPoolNull ----

TEST_F(PoolTest, NullPoolUsesTheHeap) {
    Ref<MemoryPoolNull> pool(new MemoryPoolNull());
    // The sizes are checked but do not limit later requests: 24 bytes are served below although
    // the element size given is 16.
    EXPECT_NE(pool->init(16, 1024, 0), 0u);
    auto* a = static_cast<uint8_t*>(pool->allocate(24));
    auto* b = static_cast<uint8_t*>(pool->allocateElement(24));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Addresses are compared as integers, since ordering pointers into unrelated blocks is
    // unspecified in C++.
    const uintptr_t pa = reinterpret_cast<uintptr_t>(a), pb = reinterpret_cast<uintptr_t>(b);
    EXPECT_TRUE(pa + 24 <= pb || pb + 24 <= pa) << "two separate 24-byte blocks";
    std::memset(a, 1, 24);
    std::memset(b, 2, 24);
    EXPECT_EQ(a[23], 1);
    pool->free(a);
    pool->freeElement(b);
    pool->free(nullptr);
}

// ---- interfaces and class records ----

TEST_F(PoolTest, EveryPoolAnswersItsTwoInterfaces) {
    IMemoryPool* pools[] = {new MemoryPool(), new MemoryPoolIndexable(), new MemoryPoolNull()};
    for (IMemoryPool* pool : pools) {
        EXPECT_EQ(pool->queryInterface(IID_IBase), static_cast<IBase*>(pool));
        EXPECT_EQ(pool->queryInterface(IID_IMemoryPool), static_cast<IBase*>(pool));
        EXPECT_EQ(pool->queryInterface(IID_IModule), nullptr);
        EXPECT_EQ(pool->queryInterface(0), nullptr);
        // A new pool starts with one reference, so reading 2 after this call shows that the
        // queries above added none.
        EXPECT_EQ(pool->addRef(), 2u) << "queryInterface adds no reference";
        EXPECT_EQ(pool->release(), 1u);
        // The last release destroys the pool; the raw pointers in the array are not deleted
        // anywhere else.
        EXPECT_EQ(pool->release(), 0u);
    }
}

TEST_F(PoolTest, ClassRecordsAndFactories) {
    // The list starts with an entry of its own to show that the records are appended and earlier
    // ones survive.
    std::vector<ClassInfo> classes(1, ClassInfo{7, "kept", nullptr});
    getMemoryPoolClasses(classes);
    ASSERT_EQ(classes.size(), 4u);
    EXPECT_EQ(classes[0].className, "kept");

    struct Want {
        uint32_t id;
        const char* name;
    } want[] = {
        {40051, "kesk.orn2.MemoryPool.Standard"},
        {40050, "kesk.orn2.MemoryPool.Indexable"},
        {40052, "kesk.orn2.MemoryPool.Null"},
    };
    for (size_t i = 0; i < 3; ++i) {
        // The order of the records matters in this test, because i also picks the class expected
        // below. Index 0 is the entry that was there before, hence the offset of one.
        const ClassInfo& info = classes[i + 1];
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(info.classId, want[i].id);
        EXPECT_EQ(info.className, want[i].name);
        ASSERT_NE(info.factory, nullptr);
        EXPECT_EQ(info.factory(IID_IMemoryPool, 1), nullptr) << "a non-zero outer creates nothing";
        EXPECT_EQ(info.factory(IID_IModule, 0), nullptr);

        IBase* object = info.factory(IID_IMemoryPool, 0);
        ASSERT_NE(object, nullptr);
        // The object was requested as IID_IMemoryPool, which is what makes the cast down from
        // IBase valid.
        auto* pool = static_cast<IMemoryPool*>(object);
        const bool rightClass = i == 0   ? dynamic_cast<MemoryPool*>(pool) != nullptr
                                : i == 1 ? dynamic_cast<MemoryPoolIndexable*>(pool) != nullptr
                                         : dynamic_cast<MemoryPoolNull*>(pool) != nullptr;
        EXPECT_TRUE(rightClass);
        EXPECT_NE(pool->init(16, 64, 0), 0u);
        void* element = pool->allocate(16);
        EXPECT_NE(element, nullptr);
        pool->free(element);
        // Reaching 0 at once shows that the factory handed over a single reference.
        EXPECT_EQ(object->release(), 0u);
    }
}

// ---- creation through the class manager ----

class PoolModule : public IModule {
    VD_IMPLEMENT_REFCOUNT

public:
    IBase* queryInterface(uint32_t interfaceId) override {
        if (interfaceId == IID_IBase || interfaceId == IID_IClassServer || interfaceId == IID_IModule) {
            return interfaceOf<IModule>(this);
        }
        return nullptr;
    }
    void getClasses(std::vector<ClassInfo>& classes) override { getMemoryPoolClasses(classes); }
    void getSingletons(std::vector<SingletonInfo>&) override {}
    bool init() override { return true; }
    bool shutdown() override { return true; }
};

// A class manager of its own with the pool classes registered, the default set as start-up sets it.
class CreatePoolTest : public PoolTest {
protected:
    // Replaces the global class manager for the length of one test, so registrations do not leak
    // into others. No default class is set here; a test that passes class id 0 and expects a pool
    // has to set one first.
    void SetUp() override {
        PoolTest::SetUp();
        m_saved = classManager;
        classManager = new ClassManager();
        auto* module = new PoolModule();
        classManager->registerModule(module);
        // Drops the reference from new, leaving the module to the manager it was registered with.
        module->release();
    }
    void TearDown() override {
        // The test's manager is released while the global still points at it; the saved one goes
        // back afterwards.
        classManager->release();
        classManager = m_saved;
        PoolTest::TearDown();
    }
    IClassManager* m_saved = nullptr;
};

TEST_F(CreatePoolTest, CreatesTheAskedClassInitialised) {
    classManager->setDefaultClass(IID_IMemoryPool, CID_MemoryPool);
    // Class id 0 asks for the default class of the interface, here the standard pool: 262144 / 256
    // gives 1024 elements.
    IMemoryPool* standardPool = createMemoryPool(256, 262144, 0, 0);
    ASSERT_NE(standardPool, nullptr);
    auto* asStandard = dynamic_cast<MemoryPool*>(standardPool);
    ASSERT_NE(asStandard, nullptr);
    EXPECT_EQ(asStandard->capacity(), 1024);
    EXPECT_EQ(asStandard->refCount(), 1u);
    EXPECT_EQ(standardPool->release(), 0u);

    // For this class the second number is an element count, so 50 comes back unchanged.
    IMemoryPool* indexed = createMemoryPool(20, 50, 0, CID_MemoryPoolIndexable);
    ASSERT_NE(indexed, nullptr);
    auto* asIndexable = dynamic_cast<MemoryPoolIndexable*>(indexed);
    ASSERT_NE(asIndexable, nullptr);
    EXPECT_EQ(asIndexable->elementCount(), 50);
    indexed->release();

    IMemoryPool* null = createMemoryPool(16, 1024, 0, CID_MemoryPoolNull);
    ASSERT_NE(null, nullptr);
    EXPECT_NE(dynamic_cast<MemoryPoolNull*>(null), nullptr);
    void* bytes = null->allocate(24);
    ASSERT_NE(bytes, nullptr);
    std::memset(bytes, 0, 24);
    null->free(bytes);
    null->release();

    IMemoryPool* byName = nullptr;
    uint32_t id = 0;
    // The class is registered in mixed case and found in capitals, so names are looked up without
    // regard to case.
    ASSERT_TRUE(classManager->getClassId("KESK.ORN2.MEMORYPOOL.NULL", id));
    byName = createMemoryPool(8, 8, 0, id);
    EXPECT_NE(dynamic_cast<MemoryPoolNull*>(byName), nullptr);
    if (byName) byName->release();
}

TEST_F(CreatePoolTest, CreatesNothingItCannot) {
    // Must come before the default is set, because id 0 has nothing to stand for until then.
    EXPECT_EQ(createMemoryPool(16, 64, 0, 0), nullptr) << "no default class set";
    classManager->setDefaultClass(IID_IMemoryPool, CID_MemoryPool);
    EXPECT_EQ(createMemoryPool(16, 64, 0, 12345), nullptr) << "unknown class id";
    EXPECT_TRUE(m_log.empty()) << "a class the manager cannot create is not logged";

    struct Case {
        uint32_t classId, elementSize, second;
    } refused[] = {
        {0, 0, 64},
        {0, 16, 0},
        {0, 16, 8},  // no room for one element
        {CID_MemoryPoolIndexable, 0, 64},
        {CID_MemoryPoolIndexable, 16, 0},
        {CID_MemoryPoolNull, 0, 64},
        {CID_MemoryPoolNull, 16, 0},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(testing::Message() << c.classId << ": " << c.elementSize << "/" << c.second);
        m_log.clear();
        EXPECT_EQ(createMemoryPool(c.elementSize, c.second, 0, c.classId), nullptr);
        // The single message comes from the refused init; handing back null adds none of its own.
        EXPECT_EQ(m_log.texts().size(), 1u);
    }

    IClassManager* none = classManager;
    // Creation must cope with there being no manager at all. The pointer is put back right after,
    // because TearDown calls release through it.
    classManager = nullptr;
    EXPECT_EQ(createMemoryPool(16, 64, 0, 0), nullptr);
    classManager = none;
}

}  // namespace
}  // namespace memorypooltest
