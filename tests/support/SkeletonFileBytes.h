#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "Engine/Core/Vec3.h"

namespace vdtest {

// The bytes of a Skeleton file (little-endian, no padding), laid down field by field so that a test can break
// the format anywhere.
class SkeletonFileBytes {
public:
    SkeletonFileBytes& u16(uint16_t v) { return put(&v, sizeof v); }
    SkeletonFileBytes& u32(uint32_t v) { return put(&v, sizeof v); }
    SkeletonFileBytes& floats(std::initializer_list<float> values) {
        for (float v : values) put(&v, sizeof v);
        return *this;
    }
    SkeletonFileBytes& raw(const std::string& bytes) {
        m_bytes += bytes;
        return *this;
    }
    // The length with the zero byte, the name and the zero byte.
    SkeletonFileBytes& name(const std::string& text) {
        u16(static_cast<uint16_t>(text.size() + 1));
        return raw(text).raw(std::string(1, '\0'));
    }
    // A version-1 bone: name, parent and the local transform's axes and position, written column by column.
    SkeletonFileBytes& bone(const std::string& text, uint16_t parent, const kesk::orn2::Vec3& x,
                            const kesk::orn2::Vec3& y, const kesk::orn2::Vec3& z, const kesk::orn2::Vec3& position) {
        name(text).u16(parent);
        return floats({x.x, y.x, z.x, position.x, x.y, y.y, z.y, position.y, x.z, y.z, z.z, position.z});
    }
    // The same with the identity axes.
    SkeletonFileBytes& bone(const std::string& text, uint16_t parent, const kesk::orn2::Vec3& position) {
        return bone(text, parent, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, position);
    }
    const std::string& bytes() const { return m_bytes; }

private:
    SkeletonFileBytes& put(const void* value, size_t size) {
        m_bytes.append(static_cast<const char*>(value), size);
        return *this;
    }
    std::string m_bytes;
};

}  // namespace vdtest
