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
    // Kept for the behaviours and conditions that read an entry; the memory only makes them zero.
    bool flag = false;
    uint32_t words[2] = {};
    float valuesA[8] = {};
    float valuesB[8] = {};
};

}  // namespace kesk::vd::ai
