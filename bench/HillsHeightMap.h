#pragma once
#include <cmath>
#include <cstdint>
#include <string>

namespace benchhills {

// The bytes of a side × side height map of rolling hills with a finer ripple, 16-bit samples little-endian, as
// the terrain benchmarks read it.
inline std::string hills(int side) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(side) * side * 2);
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            const double h = 20000.0 + 9000.0 * std::sin(x * 0.05) * std::cos(z * 0.03) + 3000.0 * std::sin(x * 0.3 + z * 0.2);
            const auto s = static_cast<uint16_t>(h);
            bytes.push_back(static_cast<char>(s & 0xFF));
            bytes.push_back(static_cast<char>(s >> 8));
        }
    return bytes;
}

}  // namespace benchhills
