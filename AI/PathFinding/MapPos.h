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

// Whether (x, z) lies in [min, max) on both axes; an axis whose two ends are equal is not bounded.
inline bool inRectangle(const MapPos& min, const MapPos& max, int64_t x, int64_t z) {
    const bool inX = min.x == max.x || (x >= min.x && x < max.x);
    const bool inZ = min.z == max.z || (z >= min.z && z < max.z);
    return inX && inZ;
}

}  // namespace kesk::vd::ai
