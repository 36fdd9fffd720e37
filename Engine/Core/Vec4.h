#pragma once
#include <iosfwd>

// The engine's four-component float vector; in console text "x/y/z/w".

namespace kesk::orn2 {

struct Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vec4() = default;
    constexpr Vec4(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    friend constexpr bool operator==(const Vec4&, const Vec4&) = default;
};

// "x/y/z/w" in the stream's number form. Reading takes four numbers, each of the first three followed by one
// separator character (any that is not white space); a text that does not read whole fails the stream and
// leaves the value as it was.
std::ostream& operator<<(std::ostream& out, const Vec4& v);
std::istream& operator>>(std::istream& in, Vec4& v);

}  // namespace kesk::orn2
