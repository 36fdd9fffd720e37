#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Core/LogMessage.h"

namespace kesk::orn2::geom {

// "Renderer.simplifyMeshes": non-zero merges each level's drawing batches into one when the meshes are built.
extern int32_t simplifyMeshes;
// The bytes of one vertex of a drawing batch, the renderer's vertex format; it only counts merged vertices.
extern uint32_t meshVertexSize;

inline constexpr const char* c_simplifiedMeshMaterial = "/StandardMesh/SimplifiedMesh/SimplifiedMesh_Material0";
// A batch with this flag keeps out of a merge.
constexpr uint8_t c_blockKeepsApart = 4;
// A level of fewer batches than this names its merged batch after its largest one.
constexpr size_t c_mergedMaterialBlockLimit = 5;

// A buffer a renderer would lock to fill. Here it is a byte array, and a lock always succeeds.
class MeshBuffer {
public:
    uint8_t* lock(size_t bytes) {
        m_bytes.resize(bytes);
        return m_bytes.data();
    }
    void unlock() {}
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// One drawing batch of a level of detail: its material, the data read from the file and the buffers that data
// is copied into when the mesh is built. The file reader of the server steps over the data, so it makes none.
struct MeshBlock {
    std::string material;
    uint32_t word = 0;
    MeshBuffer vertexBuffer;
    std::vector<uint8_t> vertexData;
    MeshBuffer indexBuffer;
    std::vector<uint16_t> indexData;
    uint8_t flags = 0;

    bool holdsData() const { return !vertexData.empty(); }
};

namespace meshblocks {

// Each batch's data into its own buffers.
template <typename Block>
void copyIntoBuffers(std::vector<Block>& lod) {
    for (Block& block : lod) {
        if (!block.holdsData()) continue;
        std::memcpy(block.vertexBuffer.lock(block.vertexData.size()), block.vertexData.data(), block.vertexData.size());
        block.vertexBuffer.unlock();
        std::vector<uint8_t>().swap(block.vertexData);
        const size_t indexBytes = block.indexData.size() * sizeof(uint16_t);
        if (indexBytes) std::memcpy(block.indexBuffer.lock(indexBytes), block.indexData.data(), indexBytes);
        block.indexBuffer.unlock();
        std::vector<uint16_t>().swap(block.indexData);
    }
}

// The batches that hold data and may merge, one after another into the first batch's buffers, each index raised
// by the vertices merged before its batch; then the level keeps only its first batch. Only whole vertices are
// copied, so a batch whose bytes are not whole vertices is reported under `name`.
template <typename Block>
void mergeIntoFirst(std::vector<Block>& lod, uint32_t vertexSize, const std::string& name) {
    if (lod.empty() || vertexSize == 0) return;
    uint64_t vertexBytes = 0, indexCount = 0;
    size_t largest = 0;
    for (size_t i = 0; i < lod.size(); ++i) {
        if (lod[i].vertexData.size() > lod[largest].vertexData.size()) largest = i;
        if (!lod[i].holdsData() || (lod[i].flags & c_blockKeepsApart)) continue;
        vertexBytes += lod[i].vertexData.size();
        indexCount += lod[i].indexData.size();
    }
    const uint64_t expectedVertices = vertexBytes / vertexSize;
    std::string material = lod.size() < c_mergedMaterialBlockLimit ? lod[largest].material : c_simplifiedMeshMaterial;

    std::vector<uint8_t> vertices(static_cast<size_t>(expectedVertices * vertexSize));
    std::vector<uint16_t> indices(static_cast<size_t>(indexCount));
    uint64_t writtenVertices = 0, writtenIndices = 0;
    for (Block& block : lod) {
        if (!block.holdsData() || (block.flags & c_blockKeepsApart)) continue;
        const uint64_t whole = block.vertexData.size() / vertexSize;
        std::memcpy(vertices.data() + writtenVertices * vertexSize, block.vertexData.data(),
                    static_cast<size_t>(whole * vertexSize));
        const auto base = static_cast<uint16_t>(writtenVertices);
        for (uint16_t index : block.indexData) indices[writtenIndices++] = static_cast<uint16_t>(index + base);
        writtenVertices += whole;
        std::vector<uint8_t>().swap(block.vertexData);
        std::vector<uint16_t>().swap(block.indexData);
    }
    if (writtenVertices != expectedVertices || writtenIndices != indexCount)
        VD_LOG_FATAL << "createGeom:" << name << " vertexCount:" << expectedVertices << " written:" << writtenVertices
                     << " indexCount:" << indexCount << " written:" << writtenIndices;

    Block& first = lod.front();
    std::memcpy(first.vertexBuffer.lock(vertices.size()), vertices.data(), vertices.size());
    first.vertexBuffer.unlock();
    const size_t indexBytes = indices.size() * sizeof(uint16_t);
    if (indexBytes) std::memcpy(first.indexBuffer.lock(indexBytes), indices.data(), indexBytes);
    first.indexBuffer.unlock();
    first.material = std::move(material);
    first.flags = 0;
    lod.resize(1);
}

}  // namespace meshblocks

}  // namespace kesk::orn2::geom
