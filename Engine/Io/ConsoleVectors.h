#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Core/Vec4.h"
#include "Engine/Io/Console/ConsoleValue.h"

// The console's text form of the engine's vectors: the components in the float form joined by "/" when written;
// when read, each component but the last is followed by one separator character, any that is not white space.

namespace kesk::orn2::consolevalue {

template <typename T, size_t N>
bool readComponents(std::string_view text, T (&out)[N]) {
    std::istream& in = inputStream(text);
    char separator = 0;
    for (size_t i = 0; i < N; ++i) {
        if (i) in >> separator;
        in >> out[i];
    }
    return inputSucceeded(in);
}

template <typename T, size_t N>
void writeComponents(std::string& out, const T (&components)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (i) out += '/';
        write(out, components[i]);
    }
}

}  // namespace kesk::orn2::consolevalue

template <>
struct kesk::orn2::ConsoleTypeName<kesk::orn2::Vec2> {
    static constexpr const char* value = "Vec2";
};
template <>
struct kesk::orn2::ConsoleTypeName<kesk::orn2::Vec3> {
    static constexpr const char* value = "Vec3";
};
template <>
struct kesk::orn2::ConsoleTypeName<kesk::orn2::Vec4> {
    static constexpr const char* value = "Vec4";
};

// A text that does not hold every component leaves the value as it was.
template <>
struct kesk::orn2::ConsoleValueIo<kesk::orn2::Vec2> {
    static bool read(std::string_view text, Vec2& value) {
        float c[2];
        if (!consolevalue::readComponents(text, c)) return false;
        value = {c[0], c[1]};
        return true;
    }
    static void write(std::string& out, const Vec2& v) { consolevalue::writeComponents(out, {v.x, v.y}); }
};

template <>
struct kesk::orn2::ConsoleValueIo<kesk::orn2::Vec3> {
    static bool read(std::string_view text, Vec3& value) {
        float c[3];
        if (!consolevalue::readComponents(text, c)) return false;
        value = {c[0], c[1], c[2]};
        return true;
    }
    static void write(std::string& out, const Vec3& v) { consolevalue::writeComponents(out, {v.x, v.y, v.z}); }
};

template <>
struct kesk::orn2::ConsoleValueIo<kesk::orn2::Vec4> {
    static bool read(std::string_view text, Vec4& value) {
        float c[4];
        if (!consolevalue::readComponents(text, c)) return false;
        value = {c[0], c[1], c[2], c[3]};
        return true;
    }
    static void write(std::string& out, const Vec4& v) {
        consolevalue::writeComponents(out, {v.x, v.y, v.z, v.w});
    }
};
