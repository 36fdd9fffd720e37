#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"

namespace kesk::orn2::world {

// One contact as the collision pass tells it to an object (IObject::handleCollision).
struct CollisionContact {
    // Of the told object relative to what it touched.
    Vec3 speed;
    Vec3 normal;
    // Relative to the told object's position.
    Vec3 relativePosition;
    int32_t material = 0;
    int32_t otherMaterial = 0;
};

// Material 1 stands for water in a contact; projectiles pass through faces of material 90.
constexpr int32_t c_waterMaterial = 1;
constexpr int32_t c_passThroughMaterial = 90;

}  // namespace kesk::orn2::world
