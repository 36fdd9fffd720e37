#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "Engine/Io/Console/ConsoleValue.h"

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

namespace consolevalue {

// Each component but the last is followed by one separator character, any that is not white space.
template <size_t N>
bool readUnsignedComponents(std::string_view text, uint32_t (&out)[N]) {
    std::istream& in = inputStream(text);
    char separator = 0;
    for (size_t i = 0; i < N; ++i) {
        if (i) in >> separator;
        in >> out[i];
    }
    return inputSucceeded(in);
}

}  // namespace consolevalue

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
        if (!consolevalue::readUnsignedComponents(text, c)) return false;
        value = {c[0], c[1]};
        return true;
    }
    static void write(std::string& out, const BaseVector2<uint32_t>& v) {
        consolevalue::write(out, v.x);
        out += '/';
        consolevalue::write(out, v.y);
    }
};

template <>
struct ConsoleValueIo<BaseVector3<uint32_t>> {
    static bool read(std::string_view text, BaseVector3<uint32_t>& value) {
        uint32_t c[3];
        if (!consolevalue::readUnsignedComponents(text, c)) return false;
        value = {c[0], c[1], c[2]};
        return true;
    }
    static void write(std::string& out, const BaseVector3<uint32_t>& v) {
        consolevalue::write(out, v.x);
        out += '/';
        consolevalue::write(out, v.y);
        out += '/';
        consolevalue::write(out, v.z);
    }
};

}  // namespace kesk::orn2
