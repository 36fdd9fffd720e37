// mkheightmap: writes the sample level's height map, a small 16-bit ".raw" map of rolling hills.
//
//   mkheightmap OUTPUT.raw [SIDE]
//
// SIDE is a power of two from 1 to 2048 (default 64). The samples are little-endian unsigned 16-bit values, row
// by row along z, and never fall below 6000, so the ground stays above the level's water.
// Exit status: 0 written, 1 failed, 2 bad arguments.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: mkheightmap OUTPUT.raw [SIDE]\n";
        return 2;
    }
    const long side = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 64;
    if (side < 1 || side > 2048 || (side & (side - 1)) != 0) {
        std::cerr << "mkheightmap: the side must be a power of two from 1 to 2048\n";
        return 2;
    }
    const double pi = 3.14159265358979323846;
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(side * side * 2));
    for (long z = 0; z < side; ++z) {
        for (long x = 0; x < side; ++x) {
            // Whole periods across the map, so the wrapped map joins without a seam.
            const double u = 2.0 * pi * static_cast<double>(x) / static_cast<double>(side);
            const double v = 2.0 * pi * static_cast<double>(z) / static_cast<double>(side);
            const double h = 14000.0 + 5000.0 * std::sin(u) * std::cos(v) + 2000.0 * std::sin(3.0 * u + 2.0 * v);
            const auto sample = static_cast<uint16_t>(std::lround(h));
            bytes.push_back(static_cast<uint8_t>(sample & 0xFF));
            bytes.push_back(static_cast<uint8_t>(sample >> 8));
        }
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::cerr << "mkheightmap: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
