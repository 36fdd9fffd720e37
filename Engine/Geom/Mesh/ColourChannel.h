#pragma once
#include <cmath>
#include <cstdint>

namespace kesk::orn2::geom {

// A colour, alpha or light value as the drawer keeps it: times 255, truncated toward zero to 16 bits, of which the
// low 8 stay (1.0 gives 255, 0.5 gives 127). A value no integer holds gives 0 rather than an undefined conversion.
inline uint8_t colourChannel(float c) {
    const float v = c * 255.0f;
    const int32_t whole = std::isfinite(v) && std::fabs(v) < 2.0e9f ? static_cast<int32_t>(v) : 0;
    return static_cast<uint8_t>(whole & 0xFF);
}

}  // namespace kesk::orn2::geom
