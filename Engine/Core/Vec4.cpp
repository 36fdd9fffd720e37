/*
 * Turns a Vec4 into console text and back.
 */
#include "Engine/Core/Vec4.h"

#include <istream>
#include <ostream>

namespace kesk::orn2 {

std::ostream& operator<<(std::ostream& out, const Vec4& v) {
    return out << v.x << '/' << v.y << '/' << v.z << '/' << v.w;
}

std::istream& operator>>(std::istream& in, Vec4& v) {
    // Parsed apart from v, so "1/2/x" fails without leaving v half changed.
    Vec4 read;
    char separator = 0;
    in >> read.x >> separator >> read.y >> separator >> read.z >> separator >> read.w;
    if (!in.fail()) v = read;
    return in;
}

}  // namespace kesk::orn2
