#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "Engine/Core/RefPtr.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Io/File/MemStream.h"

namespace vdtest {

// The bytes of a skin file (little-endian, no padding), laid down field by field so that a test can break the
// format anywhere.
class SkinFileBytes {
public:
    struct Influence {
        uint16_t bone;
        float weight;
        kesk::orn2::Vec3 offset;
    };

    SkinFileBytes& u8(uint8_t v) { return put(&v, sizeof v); }
    SkinFileBytes& u16(uint16_t v) { return put(&v, sizeof v); }
    SkinFileBytes& u32(uint32_t v) { return put(&v, sizeof v); }
    SkinFileBytes& f32(float v) { return put(&v, sizeof v); }
    SkinFileBytes& raw(const std::string& bytes) {
        m_bytes += bytes;
        return *this;
    }
    SkinFileBytes& vec3(const kesk::orn2::Vec3& v) { return f32(v.x).f32(v.y).f32(v.z); }
    SkinFileBytes& influence(const Influence& i) { return u16(i.bone).f32(i.weight).vec3(i.offset); }
    // The position, the influence count and the influences.
    SkinFileBytes& vertex(const kesk::orn2::Vec3& position, std::initializer_list<Influence> influences) {
        vec3(position).u8(static_cast<uint8_t>(influences.size()));
        for (const Influence& i : influences) influence(i);
        return *this;
    }
    // The length with the zero byte, the name and the zero byte.
    SkinFileBytes& name(const std::string& text) {
        u16(static_cast<uint16_t>(text.size() + 1));
        return raw(text).raw(std::string(1, '\0'));
    }
    // The bone count and the names.
    SkinFileBytes& bones(std::initializer_list<std::string> names) {
        u16(static_cast<uint16_t>(names.size()));
        for (const std::string& n : names) name(n);
        return *this;
    }
    const std::string& bytes() const { return m_bytes; }

    // A memory stream holding the bytes, read from its start.
    kesk::orn2::RefPtr<kesk::orn2::io::MemStream> stream() const {
        auto s = kesk::orn2::RefPtr<kesk::orn2::io::MemStream>::adopt(new kesk::orn2::io::MemStream());
        s->write(m_bytes.data(), static_cast<uint32_t>(m_bytes.size()));
        s->seek(kesk::orn2::io::SOBegin, 0);
        return s;
    }

private:
    SkinFileBytes& put(const void* value, size_t size) {
        m_bytes.append(static_cast<const char*>(value), size);
        return *this;
    }
    std::string m_bytes;
};

}  // namespace vdtest
