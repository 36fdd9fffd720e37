/*
 * Turns an input tick and a barrel number into a repeatable pair of spread offsets, by picking two
 * entries of a fixed table and scrambling each with its index.
 */
#include "Engine/World/Weapons/DeviationTable.h"

#include <cstddef>
#include <cstdint>

namespace kesk::orn2::world {

namespace deviationtablecpp {

constexpr uint64_t c_lehmerModulus = 2147483647u;  // 2^31 - 1

std::array<uint32_t, c_deviationTableSize> buildTable() {
    std::array<uint32_t, c_deviationTableSize> table{};
    uint32_t state = 1;
    for (uint32_t& entry : table) {
        // The unsigned product wraps at 32 bits by design. From state 1 the first step gives
        // 2745024, whose upper bits make the entry 41.
        state = state * 214013u + 2531011u;
        entry = (state >> 16) & 32767u;
    }
    return table;
}

// Two Lehmer steps from the entry and its index; the draw lies in (-deviation, deviation].
float drawFrom(int32_t index, float deviation, uint32_t& state) {
    uint64_t s = (deviationTable()[static_cast<size_t>(index)] + static_cast<uint32_t>(index)) & 0x7FFFFFFFu;
    s = s * 24112u % c_lehmerModulus;
    s = s * 26143u % c_lehmerModulus;
    state = static_cast<uint32_t>(s);
    // The sum runs from 2 to 16777216, so the unit is above 0 and at most 1.
    const float unit = static_cast<float>(((state >> 7) | 1u) + 1u) * (1.0f / 16777216.0f);
    return -deviation + unit * 2.0f * deviation;
}

}  // namespace deviationtablecpp

using namespace deviationtablecpp;

const std::array<uint32_t, c_deviationTableSize>& deviationTable() {
    static const std::array<uint32_t, c_deviationTableSize> table = buildTable();
    return table;
}

DeviationDraw drawDeviation(int32_t inputTick, int32_t barrel, float deviation) {
    DeviationDraw draw;
    // The mask needs a power of two as table size and wraps negatives too: tick 0 with barrel -1
    // gives 1023, and the second entry, half a table away, is 511.
    draw.first = static_cast<int32_t>(static_cast<uint32_t>(inputTick + barrel) & (c_deviationTableSize - 1));
    draw.second = draw.first + c_deviationTableSize / 2 < c_deviationTableSize ? draw.first + c_deviationTableSize / 2
                                                                               : draw.first - c_deviationTableSize / 2;
    draw.up = drawFrom(draw.first, deviation, draw.state);
    draw.side = drawFrom(draw.second, deviation, draw.state);
    return draw;
}

}  // namespace kesk::orn2::world
