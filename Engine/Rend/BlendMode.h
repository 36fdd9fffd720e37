#pragma once
#include <cstdint>
#include <iosfwd>

#include "Engine/Io/Console/ConsoleValue.h"

namespace kesk::orn2::rend {

// The factor a sprite's source or destination colour is blended with; one bit per value. 0 names no mode.
enum BlendMode : int32_t {
    BMZero = 1,
    BMOne = 2,
    BMSourceColor = 4,
    BMInvSourceColor = 8,
    BMSourceAlpha = 16,
    BMInvSourceAlpha = 32,
    BMDestColor = 64,
    BMInvDestColor = 128,
    BMDestAlpha = 256,
    BMInvDestAlpha = 512,
    BMSourceAlphaSaturate = 1024,
};

// The name of the value; a value that names no mode writes nothing.
std::ostream& operator<<(std::ostream& out, BlendMode mode);
// One blank-delimited word, matched against the names in value order in any letter case. A word that names no
// mode leaves the value as it was and fails the stream.
std::istream& operator>>(std::istream& in, BlendMode& mode);

}  // namespace kesk::orn2::rend

template <>
struct kesk::orn2::ConsoleTypeName<kesk::orn2::rend::BlendMode> {
    static constexpr const char* value = "kesk::orn2::rend::BlendMode";
};
