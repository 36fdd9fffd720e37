#pragma once
#include <vector>

#include "AI/AIPool.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

// An object a bot keeps out of while it follows a path: when it was added, its bounding radius and centre then,
// and the ground-plane circles (centres and one radius) that cover its footprint.
struct PotentialObstacle final : AIPooled<PotentialObstacle, 64> {
    float addedTime = 0.0f;
    float radius = 0.0f;
    orn2::Vec3 centre;
    float circleRadius = 0.0f;
    std::vector<orn2::Vec2> points;
};

}  // namespace kesk::vd::ai
