#pragma once
#include <cstdint>

#include "AI/AIPool.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

// What a bot remembers of one object it has heard. The bot's noise list owns it.
struct NoiseRecord final : public AIPooled<NoiseRecord, 64> {
    // The bot's side's information about the object.
    uint32_t handle = 0;
    // Where the object was when last heard.
    orn2::Vec3 position;
    // Heard at the last test.
    bool heard = false;
    // AI game time of the last change: heard, or first not heard.
    float time = 0.0f;
};

}  // namespace kesk::vd::ai
