#pragma once
#include <cstdint>
#include <istream>
#include <ostream>
#include <string_view>

#include "Engine/Io/Console/ConsoleValue.h"
#include "Engine/Io/Input/PlayerInputMap.h"

namespace kesk::orn2::io {

// The script name of a player-input id ("c_PIYaw"), or null for an id that has none to print: 30-43, 49, 52-54
// and anything past c_PINone.
const char* playerInputName(int32_t id);
// The id of a name without its "c_" prefix ("PIYaw"), compared case-sensitively; -1 for any other word.
int32_t playerInputId(std::string_view name);

// Writes the id's name, or nothing for an id without one.
std::ostream& operator<<(std::ostream& out, PlayerInputMap id);
// Reads one blank-separated word; an unknown word gives -1 (all bits set).
std::istream& operator>>(std::istream& in, PlayerInputMap& id);

}  // namespace kesk::orn2::io

template <>
struct kesk::orn2::ConsoleTypeName<kesk::orn2::io::PlayerInputMap> {
    static constexpr const char* value = "io::PlayerInputMap";
};
