/*
 * Turns distribution types and whole RandomDistribution values into text and back. Both readers
 * share one name lookup, which settles on CRD_NONE for an unknown word. The reader of a whole
 * value fills a copy and hands it over only once the complete text has parsed.
 */
#include "Engine/Core/RandomDistribution.h"

#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace kesk::orn2 {

namespace {

// Indexed by the enum value, so the order must follow ContRandDist from 0 to 3.
constexpr const char* c_distributionNames[] = {"CRD_NONE", "CRD_UNIFORM", "CRD_EXPONENTIAL", "CRD_NORMAL"};

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

ContRandDist distributionNamed(std::string_view word) {
    for (int32_t i = 0; i < 4; ++i)
        if (word == c_distributionNames[i]) return static_cast<ContRandDist>(i);
    return CRD_NONE;
}

// The first blank-delimited word of the field.
std::string_view firstWord(std::string_view field) {
    size_t begin = 0;
    while (begin < field.size() && isBlank(field[begin])) ++begin;
    size_t end = begin;
    while (end < field.size() && !isBlank(field[end])) ++end;
    return field.substr(begin, end - begin);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, ContRandDist type) {
    const bool named = type >= CRD_UNIFORM && type <= CRD_NORMAL;
    return out << c_distributionNames[named ? type : CRD_NONE];
}

std::istream& operator>>(std::istream& in, ContRandDist& type) {
    std::string word;
    in >> word;
    // After a failed read the word is empty, so type still becomes CRD_NONE.
    type = distributionNamed(word);
    return in;
}

std::ostream& operator<<(std::ostream& out, const RandomDistribution& value) {
    return out << value.type << '/' << value.a << '/' << value.b << '/' << (value.randomSign ? 1 : 0);
}

std::istream& operator>>(std::istream& in, RandomDistribution& value) {
    // The type field ends at the first "/"; a longer field than the buffer holds fails the stream.
    char field[64];
    in.getline(field, sizeof field, '/');
    // A short text without a "/" gets past this test at the end of input; the number reads below
    // then fail.
    if (in.fail()) return in;
    RandomDistribution read = value;
    read.type = distributionNamed(firstWord(field));
    char separator = 0;
    in >> read.a >> separator >> read.b >> separator >> read.randomSign;
    if (!in.fail()) value = read;
    return in;
}

}  // namespace kesk::orn2
