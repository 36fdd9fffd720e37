#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "Engine/Io/Console/ConsoleValue.h"
#include "Engine/Io/ConsoleVectors.h"

namespace kesk::orn2 {

// Unsigned pairs and triples of the geometry settings (tesselations, billboard resolutions); in console text
// "a/b" and "a/b/c".
template <typename T>
struct BaseVector2 {
    T x{};
    T y{};
    friend constexpr bool operator==(const BaseVector2&, const BaseVector2&) = default;
};

template <typename T>
struct BaseVector3 {
    T x{};
    T y{};
    T z{};
    friend constexpr bool operator==(const BaseVector3&, const BaseVector3&) = default;
};

template <>
struct ConsoleTypeName<BaseVector2<uint32_t>> {
    static constexpr const char* value = "BaseVector2<uint>";
};
template <>
struct ConsoleTypeName<BaseVector3<uint32_t>> {
    static constexpr const char* value = "BaseVector3<uint>";
};

// A text that does not hold every component leaves the value as it was.
template <>
struct ConsoleValueIo<BaseVector2<uint32_t>> {
    static bool read(std::string_view text, BaseVector2<uint32_t>& value) {
        uint32_t c[2];
        if (!consolevalue::readComponents(text, c)) return false;
        value = {c[0], c[1]};
        return true;
    }
    static void write(std::string& out, const BaseVector2<uint32_t>& v) {
        consolevalue::writeComponents(out, {v.x, v.y});
    }
};

template <>
struct ConsoleValueIo<BaseVector3<uint32_t>> {
    static bool read(std::string_view text, BaseVector3<uint32_t>& value) {
        uint32_t c[3];
        if (!consolevalue::readComponents(text, c)) return false;
        value = {c[0], c[1], c[2]};
        return true;
    }
    static void write(std::string& out, const BaseVector3<uint32_t>& v) {
        consolevalue::writeComponents(out, {v.x, v.y, v.z});
    }
};

}  // namespace kesk::orn2
