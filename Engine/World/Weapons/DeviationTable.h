#pragma once
#include <array>
#include <cstdint>

namespace kesk::orn2::world {

constexpr int32_t c_deviationTableSize = 1024;

// The numbers every machine draws a shot's spread from: entry k is the (k+1)-th output (bits 16..30) of the
// generator state = state x 214013 + 2531011 started from 1. Built once, on first use.
const std::array<uint32_t, c_deviationTableSize>& deviationTable();

// One shot's spread, drawn only from the input tick, the barrel and the deviation, so that a client replaying the
// same tick sees the same shot: `up` along the launch frame's y axis and `side` along its x axis, each within
// [-deviation, deviation]; `first` and `second` the two table entries read, `state` the last generator state.
struct DeviationDraw {
    float up = 0.0f;
    float side = 0.0f;
    int32_t first = 0;
    int32_t second = 0;
    uint32_t state = 0;
};

// Barrel -1 (a weapon without a barrel list) counts as -1.
DeviationDraw drawDeviation(int32_t inputTick, int32_t barrel, float deviation);

}  // namespace kesk::orn2::world
