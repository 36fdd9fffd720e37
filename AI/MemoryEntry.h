#pragma once
#include <cstdint>

#include "AI/AIPool.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

// What a bot remembers of one object it has seen: where on it the last clear line of sight ended, and since when it
// has been out of sight. The bot's memory owns it.
struct MemoryEntry final : public AIPooled<MemoryEntry, 64> {
    // The bot's side's information about the object.
    uint32_t handle = 0;
    // The last seen point in the object's own frame, and the soldier bone it lay on (-1 for none).
    orn2::Vec3 localPoint;
    int32_t boneIndex = -1;
    // Not visible at the last re-test, since `lostTime` (AI game time).
    bool lost = false;
    float lostTime = 0.0f;
    // `localPoint` in the world when it was last seen.
    orn2::Vec3 worldPoint;
    // What the bot's plans have told it of the object (`Bot::addSensedNotification`); the memory only makes it 0.
    int32_t notifications = 0;
    // The fire plans' mark of how the object was engaged: the flag says the mark is set, and a negative counter
    // (a target given up) keeps the fire behaviours off it. The memory only makes them zero.
    bool flag = false;
    int32_t engagement = 0;
    // The simulated shots at the object that hit (the engagement counter counts those fired).
    int32_t hits = 0;
    // Per weapon slot of the bot's armament: the weapon strength fired at the object, and the part of it that hit
    // (never more than was fired).
    float fired[8] = {};
    float hit[8] = {};
};

}  // namespace kesk::vd::ai
