// How the "AI" object's path-finding commands read their lists and map positions (declared in AI/AICommands.cpp).
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "AI/AIPathfindingConsoleValues.h"

namespace kesk::vd::ai::aipathfindingcommands {
namespace {

// Numbers joined by one separator character each, up to the end of the word or a blank: "1/2/3", "1,2,3".
template <typename Element, typename ReadOne>
bool readList(std::string_view text, std::vector<Element>& out, ReadOne readOne) {
    out.clear();
    const std::string word(text);
    const char* at = word.c_str();
    while (*at && *at != ' ' && *at != '\t') {
        Element value{};
        const char* next = readOne(at, value);
        if (next == at) return false;
        out.push_back(value);
        at = next;
        if (!*at || *at == ' ' || *at == '\t') break;
        ++at;
    }
    return true;
}

const char* readUnsigned(const char* at, uint32_t& value) {
    char* end = nullptr;
    value = uint32_t(std::strtoul(at, &end, 10));
    return end;
}

const char* readFloat(const char* at, float& value) {
    char* end = nullptr;
    value = std::strtof(at, &end);
    return end;
}

// A float truncated toward zero, held to what 32 bits hold; no number is 0.
int32_t truncated(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483520.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return int32_t(value);
}

// "x/y/z": up to three floats, one separator character after each but the last; the parts missing are 0.
bool readMapPosition(std::string_view text, MapPos& value) {
    std::vector<float> parts;
    if (!readList(text, parts, &readFloat) || parts.empty()) return false;
    parts.resize(3, 0.0f);
    value = MapPos{truncated(parts[0]), truncated(parts[1]), truncated(parts[2])};
    return true;
}

const char* readPair(const char* at, orn2::Vec2& value) {
    const char* next = readFloat(at, value.x);
    if (next == at || !*next) return at;
    const char* second = readFloat(next + 1, value.y);
    return second == next + 1 ? at : second;
}

}  // namespace
}  // namespace kesk::vd::ai::aipathfindingcommands

namespace kesk::vd::ai {

bool readUnsignedList(std::string_view text, std::vector<uint32_t>& out) {
    return aipathfindingcommands::readList(text, out, &aipathfindingcommands::readUnsigned);
}

bool readMapPos(std::string_view text, MapPos& value) { return aipathfindingcommands::readMapPosition(text, value); }

bool readPositionList(std::string_view text, std::vector<orn2::Vec2>& out) {
    return aipathfindingcommands::readList(text, out, &aipathfindingcommands::readPair);
}

}  // namespace kesk::vd::ai
