#pragma once
// A memory resource for node-based containers (maps, multimaps, hash tables) that come and go at a steady rate: a
// freed node goes onto a free list of its size and the next node of that size takes it back, so a container that
// stays within the nodes it once held never reaches the heap again. Nodes are carved from blocks taken from the
// upstream resource, which are given back only when the resource ends. Requests larger than `c_largestNode` or more
// aligned than `c_nodeAlignment` (a hash table's bucket array) pass straight to the upstream resource.
// Not thread-safe, like the containers it serves.
#include <cstddef>
#include <cstdint>
#include <memory_resource>

namespace kesk::orn2 {

class NodeResource final : public std::pmr::memory_resource {
public:
    static constexpr size_t c_nodeAlignment = alignof(std::max_align_t);
    static constexpr size_t c_largestNode = 256;

    explicit NodeResource(std::pmr::memory_resource* upstream = std::pmr::new_delete_resource())
        : m_upstream(upstream) {}
    ~NodeResource() override;
    NodeResource(const NodeResource&) = delete;
    NodeResource& operator=(const NodeResource&) = delete;

    // Bytes taken from the upstream resource for nodes so far.
    size_t blockBytes() const { return m_blockBytes; }

private:
    struct FreeNode {
        FreeNode* next;
    };
    struct Block {
        Block* next;
        size_t bytes;
    };
    static constexpr size_t c_sizeClasses = c_largestNode / c_nodeAlignment;

    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* p, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
    void refill(size_t sizeClass);

    std::pmr::memory_resource* m_upstream;
    FreeNode* m_free[c_sizeClasses] = {};
    // How many nodes the next block of each size holds: it doubles up to a limit, so a container that grows a
    // little takes little and one that grows much takes few blocks.
    uint32_t m_nextBlockNodes[c_sizeClasses] = {};
    Block* m_blocks = nullptr;
    size_t m_blockBytes = 0;
};

}  // namespace kesk::orn2
