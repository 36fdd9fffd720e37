#pragma once
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Geom/Collision/BspTree.h"
#include "Engine/Io/File/MemStream.h"

// Collision-mesh streams written byte by byte in the tests, so that fixtures (hostile ones too) come from the
// format itself and not from the writers under test.
namespace collisionstreamfixture {

using kesk::orn2::RefPtr;
using kesk::orn2::Vec3;
using kesk::orn2::geom::BspFace;
using kesk::orn2::io::MemStream;

class Bytes {
public:
    Bytes& u8(uint8_t v) { return raw(&v, 1); }
    Bytes& u16(uint16_t v) { return raw(&v, 2); }
    Bytes& u32(uint32_t v) { return raw(&v, 4); }
    Bytes& f32(float v) { return raw(&v, 4); }
    Bytes& vec3(const Vec3& v) { return f32(v.x).f32(v.y).f32(v.z); }
    Bytes& raw(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + size);
        return *this;
    }
    Bytes& append(const Bytes& other) { return raw(other.m_bytes.data(), other.m_bytes.size()); }

    // A face record of a tree: normal, mark, three vertex numbers, datum.
    Bytes& face(const Vec3& normal, uint32_t v0, uint32_t v1, uint32_t v2, uint32_t datum, uint32_t mark = 0) {
        return vec3(normal).u32(mark).u32(v0).u32(v1).u32(v2).u32(datum);
    }
    // The three counts that open a tree stream.
    Bytes& treeCounts(uint32_t referenceTotal, uint32_t nodeCount, uint32_t faceCount) {
        return u32(referenceTotal).u32(nodeCount).u32(faceCount);
    }
    // A node record up to its child flags: plane point, plane normal, face count and face numbers.
    Bytes& nodeBody(const Vec3& point, const Vec3& normal, std::initializer_list<uint32_t> faces) {
        vec3(point).vec3(normal).u32(static_cast<uint32_t>(faces.size()));
        for (uint32_t f : faces) u32(f);
        return *this;
    }
    // A node record without children.
    Bytes& leaf(std::initializer_list<uint32_t> faces) { return nodeBody({}, {}, faces).u8(0).u8(0); }

    const std::vector<uint8_t>& data() const { return m_bytes; }
    size_t size() const { return m_bytes.size(); }
    Bytes truncated(size_t size) const {
        Bytes out;
        out.m_bytes.assign(m_bytes.begin(), m_bytes.begin() + static_cast<long>(std::min(size, m_bytes.size())));
        return out;
    }

private:
    std::vector<uint8_t> m_bytes;
};

// A memory stream; `*stream` is its plain stream view.
class Stream {
public:
    Stream() : m_memory(RefPtr<MemStream>::adopt(new MemStream())) {}
    kesk::orn2::io::IStream& operator*() const { return static_cast<kesk::orn2::io::IMemStream&>(*m_memory); }
    MemStream& memory() const { return *m_memory; }

private:
    RefPtr<MemStream> m_memory;
};

// A stream holding the bytes, positioned at their start.
inline Stream streamOf(const std::vector<uint8_t>& bytes) {
    Stream stream;
    if (!bytes.empty()) stream.memory().write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream.memory().seek(kesk::orn2::io::SOBegin, 0);
    return stream;
}
inline Stream streamOf(const Bytes& bytes) { return streamOf(bytes.data()); }
inline Stream emptyStream() { return Stream(); }

inline std::vector<uint8_t> contents(const Stream& stream) {
    MemStream& m = stream.memory();
    return std::vector<uint8_t>(m.getData(), m.getData() + m.size());
}

inline uint32_t u32At(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// The tree stream of a single leaf over `faceCount` records of up-facing faces (vertices 0, 1, 2).
inline Bytes singleLeafTree(uint32_t faceCount) {
    Bytes b;
    b.treeCounts(faceCount, 0, faceCount);
    for (uint32_t i = 0; i < faceCount; ++i) b.face({0, 1, 0}, 0, 1, 2, 0);
    b.vec3({}).vec3({}).u32(faceCount);
    for (uint32_t i = 0; i < faceCount; ++i) b.u32(i);
    return b.u8(0).u8(0);
}

}  // namespace collisionstreamfixture
