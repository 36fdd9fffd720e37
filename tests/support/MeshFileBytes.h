#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "../Engine/Geom/Collision/CollisionStreamFixture.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Geom/Collision/PortalMesh.h"
#include "Engine/Geom/Collision/SimpleCollisionMesh.h"

namespace vdtest {

using collisionstreamfixture::Bytes;
using kesk::orn2::RefPtr;
using kesk::orn2::Vec3;
using kesk::orn2::geom::CID_PortalMesh;
using kesk::orn2::geom::CID_SimpleCollisionMesh;
using kesk::orn2::geom::SimpleCollisionMesh;

// The stream of a box collision mesh of half extents `half` about the origin: twelve outward faces of material 1.
inline Bytes boxCollisionStream(const Vec3& half) {
    auto mesh = RefPtr<SimpleCollisionMesh>::adopt(new SimpleCollisionMesh());
    for (int corner = 0; corner < 8; ++corner)
        mesh->addVertex({corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y, corner & 4 ? half.z : -half.z});
    const uint16_t faces[12][3] = {{0, 1, 2}, {1, 3, 2}, {4, 6, 5}, {5, 6, 7}, {0, 4, 1}, {1, 4, 5},
                                   {2, 3, 6}, {3, 7, 6}, {0, 2, 4}, {2, 6, 4}, {1, 5, 3}, {3, 5, 7}};
    for (const auto& f : faces) mesh->addFace(f[0], f[1], f[2], 1);
    mesh->finish();
    collisionstreamfixture::Stream stream;
    mesh->save(*stream);
    Bytes out;
    const auto bytes = collisionstreamfixture::contents(stream);
    return out.raw(bytes.data(), bytes.size());
}
inline Bytes boxCollisionStream(float half) { return boxCollisionStream(Vec3(half, half, half)); }

// The parts of a ".sm" file, written by hand in the order the reader takes them.
namespace sm {

// Version, the ignored word, the box -1/0/-1 .. 1/2/1 and, from version 10, the light-sample byte.
inline Bytes head(uint32_t version, uint8_t lightSamples = 0) {
    Bytes b;
    b.u32(version).u32(0).vec3({-1, 0, -1}).vec3({1, 2, 1});
    if (version >= 10) b.u8(lightSamples);
    return b;
}
inline Bytes absent() { return Bytes().u32(0); }
inline Bytes embedded(uint32_t classId, const Bytes& stream) { return Bytes().u32(1).u32(classId).append(stream); }
inline Bytes boxEntry(float half) { return embedded(CID_SimpleCollisionMesh, boxCollisionStream(half)); }
inline Bytes boxEntry(const Vec3& half) { return embedded(CID_SimpleCollisionMesh, boxCollisionStream(half)); }
inline Bytes collision(const std::vector<Bytes>& entries) {
    Bytes b;
    b.u32(static_cast<uint32_t>(entries.size()));
    for (const Bytes& e : entries) b.append(e);
    return b;
}
struct Block {
    uint32_t vertexSize = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
};
// A lod's block headers, then each block's vertex and index bytes.
inline Bytes lod(const std::vector<Block>& blocks) {
    Bytes b;
    b.u32(static_cast<uint32_t>(blocks.size()));
    for (const Block& k : blocks) {
        const std::string material = "Crate/Wood";
        b.u32(static_cast<uint32_t>(material.size())).raw(material.data(), material.size());
        for (int i = 0; i < 4; ++i) b.u32(0xEEEEEEEE);
        b.u32(7).u32(k.vertexSize).u32(k.vertexCount).u32(k.indexCount).u32(0);
    }
    for (const Block& k : blocks) {
        const std::vector<uint8_t> vertices(size_t(k.vertexSize) * k.vertexCount, 0xAB);
        b.raw(vertices.data(), vertices.size());
        for (uint32_t i = 0; i < k.indexCount; ++i) b.u16(static_cast<uint16_t>(i));
    }
    return b;
}
inline Bytes emptyLods(uint32_t count) {
    Bytes b;
    b.u32(count);
    for (uint32_t i = 0; i < count; ++i) b.u32(0);
    return b;
}
// A whole version-9 file of a box about the origin: its bounds, the box as its one collision lod, one lod without
// batches, no extra lods and no portal.
inline Bytes boxFile(const Vec3& half) {
    Bytes b;
    b.u32(9).u32(0).vec3({-half.x, -half.y, -half.z}).vec3(half);
    return b.append(collision({boxEntry(half)})).append(emptyLods(1)).u32(0).u32(0);
}
// One square portal facing -z.
inline Bytes portalEntry() {
    Bytes polygons;
    polygons.u32(1).u32(1).u32(4).vec3({0, 0, 0}).vec3({2, 0, 0}).vec3({2, 2, 0}).vec3({0, 2, 0});
    return embedded(CID_PortalMesh, polygons);
}

}  // namespace sm

}  // namespace vdtest
