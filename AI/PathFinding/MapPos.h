#pragma once
#include <cstdint>

namespace kesk::vd::ai {

// A position on the AI's maps. x and z count cells of one world unit; y is ignored, or holds a terrain height or
// a strategic region number, as each user says.
struct MapPos {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;

    friend bool operator==(const MapPos&, const MapPos&) = default;
};

}  // namespace kesk::vd::ai
