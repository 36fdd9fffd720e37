#pragma once
#include <ostream>

// The template lines the vehicle parts write back.

namespace kesk::orn2::world::vehicleparts {

// "ObjectTemplate.<name> <value>" and a new line, only for a number that differs from its default.
inline void numberLine(std::ostream& text, const char* name, float value, float byDefault) {
    if (value != value || value == byDefault) return;
    text << "ObjectTemplate." << name << ' ' << value << '\n';
}

}  // namespace kesk::orn2::world::vehicleparts
