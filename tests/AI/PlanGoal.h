#pragma once
// The end condition a test's move plan ends on: the bot at the end of its path, within the goal's radius of it on
// the ground plane, as the plan builders end their moves.
#include <cmath>
#include <cstdint>

#include "AI/AIHandleTable.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "Engine/Core/Vec3.h"

namespace plangoal {

struct Goal {
    kesk::orn2::Vec3 point;
    float within;
};

// A `BAPConGeneric1arg` test, its argument the address of a `Goal`.
inline bool reached(uintptr_t argument, kesk::vd::ai::Bot* bot) {
    using namespace kesk::vd::ai;
    const Goal& goal = *reinterpret_cast<const Goal*>(argument);
    const Information* own = aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
    if (!own || !bot->hasArrived()) return false;
    const kesk::orn2::Vec3 at = own->getPosition();
    return std::hypot(goal.point.x - at.x, goal.point.z - at.z) <= goal.within;
}

}  // namespace plangoal
