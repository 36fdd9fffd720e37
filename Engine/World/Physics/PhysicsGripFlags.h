#pragma once
#include <cstdint>

namespace kesk::orn2::world {

// How a body's contacts grip the ground; templates carry these bits and the scripts name them as constants.
enum PhysicsGripFlags : uint32_t {
    c_PGFNoGrip = 0,
    c_PGFContactGrip = 1,
    c_PGFRollGrip = 2,
    c_PGFEngineGrip = 4,
    c_PGFRollGripWhenOccupied = 8,
    c_PGFDummyGrip = 32,
    c_PGFEngineDummyGrip = c_PGFDummyGrip | c_PGFEngineGrip,
};
static_assert(c_PGFEngineDummyGrip == 36);

}  // namespace kesk::orn2::world
