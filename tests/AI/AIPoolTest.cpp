#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "AI/AIPool.h"

namespace aipooltest {
namespace {

using kesk::vd::ai::AIPool;
using kesk::vd::ai::AIPoolAllocate;
using kesk::vd::ai::AIPoolFree;
using kesk::vd::ai::AIPooled;

// Blocks come back first in, first out: a block freed now is handed out again only after every block freed
// before it, also when the free list was empty or held only blocks never used.
TEST(AIPoolTest, FreedBlocksAreReusedInTheOrderTheyWereFreed) {
    AIPool pool(64, 4);
    void* a = AIPoolAllocate(pool, 64);
    void* b = AIPoolAllocate(pool, 64);
    void* c = AIPoolAllocate(pool, 64);
    void* d = AIPoolAllocate(pool, 64);
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(pool.freeHead, nullptr) << "a chunk of four is used up";
    EXPECT_EQ(pool.chunkCount, 1);
    for (void* p : {b, d, a}) AIPoolFree(pool, p, 64);
    EXPECT_EQ(AIPoolAllocate(pool, 64), b);
    AIPoolFree(pool, c, 64);
    EXPECT_EQ(AIPoolAllocate(pool, 64), d);
    EXPECT_EQ(AIPoolAllocate(pool, 64), a);
    EXPECT_EQ(AIPoolAllocate(pool, 64), c);
    EXPECT_EQ(pool.chunkCount, 1) << "no chunk while blocks were free";
    // A fresh chunk's blocks follow its first in address order.
    void* e = AIPoolAllocate(pool, 64);
    void* f = AIPoolAllocate(pool, 64);
    EXPECT_EQ(pool.chunkCount, 2);
    EXPECT_LT(e, f);
    for (void* p : {a, b, c, d, e, f}) AIPoolFree(pool, p, 64);
}

TEST(AIPoolTest, AtItsChunkLimitThePoolAnswersNull) {
    AIPool pool(64, 2, 1);
    void* a = AIPoolAllocate(pool, 64);
    void* b = AIPoolAllocate(pool, 64);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(AIPoolAllocate(pool, 64), nullptr);
    EXPECT_EQ(pool.chunkCount, 1);
    // The last block was taken, so the tail is stale; a release makes the block both ends.
    AIPoolFree(pool, b, 64);
    EXPECT_EQ(pool.freeHead, pool.freeTail);
    EXPECT_EQ(AIPoolAllocate(pool, 64), b);
    EXPECT_EQ(AIPoolAllocate(pool, 64), nullptr);
    AIPoolFree(pool, a, 64);
    AIPoolFree(pool, b, 64);
}

// Another size is none of the pool's business: it comes from the heap and goes back there, and a null block is
// ignored; the pool's lists are untouched by both.
TEST(AIPoolTest, OtherSizesGoToTheHeapAndNullIsIgnored) {
    AIPool pool(64, 1);
    void* kept = AIPoolAllocate(pool, 64);
    AIPoolFree(pool, kept, 64);
    void** head = pool.freeHead;
    void** tail = pool.freeTail;
    void* other = AIPoolAllocate(pool, 80);
    ASSERT_NE(other, nullptr);
    std::memset(other, 0x5A, 80);
    AIPoolFree(pool, other, 80);
    AIPoolFree(pool, nullptr, 64);
    EXPECT_EQ(pool.freeHead, head);
    EXPECT_EQ(pool.freeTail, tail);
    EXPECT_EQ(pool.chunkCount, 1);
    EXPECT_EQ(AIPoolAllocate(pool, 64), kept) << "the free list still holds the block freed";
    AIPoolFree(pool, kept, 64);
}

// Every block is aligned for any type and holds its whole size, whatever the block size.
TEST(AIPoolTest, BlocksAreAlignedAndApart) {
    for (size_t size : {size_t(1), size_t(24), size_t(64), size_t(100)}) {
        SCOPED_TRACE(size);
        AIPool pool(size, 5);
        std::vector<char*> blocks;
        for (int i = 0; i < 10; ++i) blocks.push_back(static_cast<char*>(AIPoolAllocate(pool, size)));
        for (char* p : blocks) {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
            std::memset(p, 0x7E, size);
        }
        for (char* p : blocks) AIPoolFree(pool, p, size);
    }
}

struct Record : AIPooled<Record, 2, 1> {
    virtual ~Record() = default;
    int64_t values[6] = {};
};

struct LargerRecord : Record {
    char more[40] = {};
};

// A pooled class takes its objects from its pool through `new` and gives them back through `delete`; at the
// pool's limit `new` answers null and builds nothing. A larger class derived from it lives on the heap.
TEST(AIPoolTest, PooledClassesAllocateFromTheirPool) {
    AIPool& pool = Record::pool();
    std::unique_ptr<Record> first(new Record);
    std::unique_ptr<Record> second(new Record);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(pool.chunkCount, 1);
    EXPECT_EQ(new Record, nullptr);
    std::unique_ptr<Record> larger(new LargerRecord);
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(pool.chunkCount, 1);
    Record* freed = first.get();
    first.reset();
    larger.reset();
    first.reset(new Record);
    EXPECT_EQ(first.get(), freed);
}

}  // namespace
}  // namespace aipooltest
