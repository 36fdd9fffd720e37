#pragma once
#include <cstdint>
#include <vector>

namespace kesk::vd::ai {

// A picture of one bit per pixel, all clear at first. Pixel (i, j) is bit j × width + i, counted from the least
// significant bit of the first word. Map building draws brushes and blocked cells into these; cell maps stamp
// them.
struct BitImage {
    BitImage() = default;
    BitImage(uint32_t w, uint32_t h)
        : width(w), height(h), bitCount(w * h), words((uint64_t(w) * h + 31) / 32, 0u) {}

    bool get(uint32_t i, uint32_t j) const {
        const uint32_t bit = j * width + i;
        return (words[bit >> 5] >> (bit & 31)) & 1u;
    }
    void set(uint32_t i, uint32_t j, bool on) {
        const uint32_t bit = j * width + i;
        if (on) words[bit >> 5] |= 1u << (bit & 31);
        else words[bit >> 5] &= ~(1u << (bit & 31));
    }

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitCount = 0;
    std::vector<uint32_t> words;
};

}  // namespace kesk::vd::ai
