#pragma once
// How the AI's path-finding commands read their lists and map positions: numbers joined by one separator
// character each, up to the end of the word or a blank ("1/2/3", "1,2,3"). None is ever written.
#include <string>
#include <string_view>
#include <vector>

#include "AI/PathFinding/MapPos.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Io/Console/ConsoleValue.h"

namespace kesk::vd::ai {

// Unsigned numbers.
bool readUnsignedList(std::string_view text, std::vector<uint32_t>& out);
// "x/y/z": up to three numbers, each truncated toward zero; the parts missing are 0.
bool readMapPos(std::string_view text, MapPos& value);
// Pairs of numbers, each pair one position.
bool readPositionList(std::string_view text, std::vector<orn2::Vec2>& out);

}  // namespace kesk::vd::ai

namespace kesk::orn2 {

template <>
struct ConsoleTypeName<std::vector<uint32_t>> {
    static constexpr const char* value = "std::vector<orn2::uint>";
};
template <>
struct ConsoleValueIo<std::vector<uint32_t>> {
    static bool read(std::string_view text, std::vector<uint32_t>& value) {
        return vd::ai::readUnsignedList(text, value);
    }
    static void write(std::string&, const std::vector<uint32_t>&) {}
};
template <>
struct ConsoleTypeName<vd::ai::MapPos> {
    static constexpr const char* value = "ai::MapPos";
};
template <>
struct ConsoleValueIo<vd::ai::MapPos> {
    static bool read(std::string_view text, vd::ai::MapPos& value) { return vd::ai::readMapPos(text, value); }
    static void write(std::string&, const vd::ai::MapPos&) {}
};
template <>
struct ConsoleTypeName<std::vector<Vec2>> {
    static constexpr const char* value = "std::list<Vec2>";
};
template <>
struct ConsoleValueIo<std::vector<Vec2>> {
    static bool read(std::string_view text, std::vector<Vec2>& value) {
        return vd::ai::readPositionList(text, value);
    }
    static void write(std::string&, const std::vector<Vec2>&) {}
};

}  // namespace kesk::orn2
