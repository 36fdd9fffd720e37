#include "Engine/Core/NodeResource.h"

#include <algorithm>

namespace kesk::orn2 {

namespace noderesource {
namespace {

constexpr uint32_t c_firstBlockNodes = 16;
constexpr uint32_t c_mostBlockNodes = 1024;
// The block header is kept a whole alignment unit long, so the nodes after it stay aligned.
constexpr size_t c_blockHeader = NodeResource::c_nodeAlignment;

bool isNodeRequest(size_t bytes, size_t alignment) {
    return bytes != 0 && bytes <= NodeResource::c_largestNode && alignment <= NodeResource::c_nodeAlignment;
}

size_t sizeClassOf(size_t bytes) { return (bytes - 1) / NodeResource::c_nodeAlignment; }

}  // namespace
}  // namespace noderesource

using namespace noderesource;

NodeResource::~NodeResource() {
    while (m_blocks) {
        Block* block = m_blocks;
        m_blocks = block->next;
        m_upstream->deallocate(block, block->bytes, c_nodeAlignment);
    }
}

void* NodeResource::do_allocate(size_t bytes, size_t alignment) {
    if (!isNodeRequest(bytes, alignment)) return m_upstream->allocate(bytes, alignment);
    const size_t sizeClass = sizeClassOf(bytes);
    if (!m_free[sizeClass]) refill(sizeClass);
    FreeNode* node = m_free[sizeClass];
    m_free[sizeClass] = node->next;
    return node;
}

void NodeResource::do_deallocate(void* p, size_t bytes, size_t alignment) {
    if (!p) return;
    if (!isNodeRequest(bytes, alignment)) {
        m_upstream->deallocate(p, bytes, alignment);
        return;
    }
    const size_t sizeClass = sizeClassOf(bytes);
    auto* node = static_cast<FreeNode*>(p);
    node->next = m_free[sizeClass];
    m_free[sizeClass] = node;
}

void NodeResource::refill(size_t sizeClass) {
    const size_t nodeBytes = (sizeClass + 1) * c_nodeAlignment;
    uint32_t& nodes = m_nextBlockNodes[sizeClass];
    nodes = nodes == 0 ? c_firstBlockNodes : std::min(nodes * 2, c_mostBlockNodes);
    const size_t bytes = c_blockHeader + nodeBytes * nodes;
    // The upstream resource reports its own failure (new_delete_resource throws std::bad_alloc, as the heap does).
    auto* block = static_cast<Block*>(m_upstream->allocate(bytes, c_nodeAlignment));
    block->next = m_blocks;
    block->bytes = bytes;
    m_blocks = block;
    m_blockBytes += bytes;
    auto* first = reinterpret_cast<std::byte*>(block) + c_blockHeader;
    // Handed out from the front of the block, so the nodes of a new container lie together.
    for (uint32_t i = nodes; i-- > 0;) {
        auto* node = reinterpret_cast<FreeNode*>(first + i * nodeBytes);
        node->next = m_free[sizeClass];
        m_free[sizeClass] = node;
    }
}

}  // namespace kesk::orn2
