/*
 * Exercises a memory resource that hands out small nodes from blocks taken from an upstream heap
 * and passes other requests straight through. A counting upstream sits behind it, so each test
 * judges the resource by what reaches the heap: how many requests, how many bytes are still out,
 * and with which alignments. The tests cover reuse of freed nodes, the pass-through path, and
 * standard containers that grow and shrink on top of it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory_resource>
#include <set>
#include <unordered_map>
#include <vector>

#include "Engine/Core/NodeResource.h"

namespace noderesourcetest {
namespace {

using kesk::orn2::NodeResource;

// The heap behind the resource, counted: what was taken and what is still out.
class CountingUpstream final : public std::pmr::memory_resource {
public:
    // Only ever rises, so two equal readings prove that nothing was requested in between.
    int allocations = 0;
    int64_t outstandingBytes = 0;
    std::set<size_t> alignments;

private:
    void* do_allocate(size_t bytes, size_t alignment) override {
        ++allocations;
        outstandingBytes += int64_t(bytes);
        alignments.insert(alignment);
        return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    }
    void do_deallocate(void* p, size_t bytes, size_t alignment) override {
        outstandingBytes -= int64_t(bytes);
        std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

TEST(NodeResourceTest, AFreedNodeIsTheNextOfItsSizeAndSizesDoNotMix) {
    // Lives outside the inner scope because the resource returns its blocks on destruction, and
    // the byte count is read after that.
    CountingUpstream heap;
    {
        NodeResource nodes(&heap);
        void* a = nodes.allocate(24, 8);
        void* b = nodes.allocate(40, 8);
        EXPECT_EQ(heap.allocations, 2) << "one block for each size";
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % NodeResource::c_nodeAlignment, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % NodeResource::c_nodeAlignment, 0u);
        nodes.deallocate(a, 24, 8);
        void* c = nodes.allocate(40, 8);
        EXPECT_NE(c, a) << "a node of 24 bytes is too small for 40";
        EXPECT_NE(c, b);
        // c came from the other size, so a is still free; 20 bytes falls in the same size as the
        // 24 it was first taken for.
        EXPECT_EQ(nodes.allocate(20, 4), a) << "17 to 32 bytes share one size";
        // More nodes than the first block holds take a second block, and then none.
        std::vector<void*> many;
        for (int i = 0; i < 40; ++i) many.push_back(nodes.allocate(100, 16));
        const int taken = heap.allocations;
        // Two blocks from the first requests plus two for the forty nodes of 100 bytes.
        EXPECT_EQ(taken, 4);
        for (void* p : many) nodes.deallocate(p, 100, 16);
        std::set<void*> again;
        for (int i = 0; i < 40; ++i) again.insert(nodes.allocate(100, 16));
        EXPECT_EQ(heap.allocations, taken);
        EXPECT_EQ(again, std::set<void*>(many.begin(), many.end()));
        EXPECT_EQ(int64_t(nodes.blockBytes()), heap.outstandingBytes);
    }
    EXPECT_EQ(heap.outstandingBytes, 0) << "every block is given back at the end";
}

TEST(NodeResourceTest, LargeAndOverAlignedRequestsPassToTheHeapAndBack) {
    CountingUpstream heap;
    NodeResource nodes(&heap);
    void* large = nodes.allocate(NodeResource::c_largestNode + 1, 8);
    // 32 bytes would fit a node, but the alignment of 64 sends the request to the heap.
    void* aligned = nodes.allocate(32, 64);
    EXPECT_EQ(heap.allocations, 2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    EXPECT_TRUE(heap.alignments.count(64));
    EXPECT_EQ(nodes.blockBytes(), 0u);
    nodes.deallocate(large, NodeResource::c_largestNode + 1, 8);
    nodes.deallocate(aligned, 32, 64);
    EXPECT_EQ(heap.outstandingBytes, 0);
}

// A map and a hash table that churn within the size they once had hold their contents and take nothing more.
TEST(NodeResourceTest, ContainersThatChurnWithinTheirSizeTakeNoMoreBlocks) {
    CountingUpstream heap;
    NodeResource nodes(&heap);
    // Declared after the resource, so both containers return their nodes before it goes away.
    std::pmr::multimap<float, int> queue(&nodes);
    std::pmr::unordered_map<int, int> counts(&nodes);
    // At most 50 keys live at once, so the table never has to grow its buckets during the churn.
    counts.reserve(64);
    std::map<float, int> expected;
    const auto churn = [&](int round) {
        for (int i = 0; i < 50; ++i) {
            queue.emplace(float(round * 50 + i), i);
            ++counts[i];
        }
        while (queue.size() > 10) queue.erase(queue.begin());
        for (int i = 0; i < 50; ++i)
            if (--counts[i] == 0) counts.erase(i);
    };
    churn(0);
    // Round 0 starts empty and peaks at 50 entries; round 1 starts with the 10 left over and peaks
    // at 60, the level each later round repeats.
    churn(1);
    const int warm = heap.allocations;
    for (int round = 2; round < 200; ++round) churn(round);
    EXPECT_EQ(heap.allocations, warm);
    ASSERT_EQ(queue.size(), 10u);
    // Keys rise from round to round and the smallest go first, so round 199 leaves 9990 to 9999.
    EXPECT_EQ(queue.begin()->first, float(199 * 50 + 40));
    EXPECT_TRUE(counts.empty());
}

}  // namespace
}  // namespace noderesourcetest
