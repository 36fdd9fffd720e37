#pragma once
#include <array>
#include <cstdint>

#include "AI/AIPlugInTypes.h"
#include "AI/AIPool.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

// A shot that passed or hit near a bot, as the collision handler hands it to the bot (`Bot::addFireEvent`): how
// dangerous it was to each vehicle type, the segment it flew along, when it came and how fast its danger fades.
// The bot that takes it owns it and gives it back to the pool. The collision handler makes them of the game's
// shots that come down near bots.
class AIFireEvent final : public AIPooled<AIFireEvent, 30> {
public:
    // Every event keeps one value per vehicle type; those not given are 0, and any past the last type are dropped.
    static constexpr uint32_t c_leastValueCount = c_combatStrengthTypeCount;

    // The values are copied.
    AIFireEvent(const orn2::Vec3& start, const orn2::Vec3& end, const float* values, uint32_t valueCount, bool flag,
                float time, float decayRate);
    ~AIFireEvent() = default;
    AIFireEvent(const AIFireEvent&) = delete;
    AIFireEvent& operator=(const AIFireEvent&) = delete;

    // Null, with the allocation failure reported, when the pool is out of blocks.
    static AIFireEvent* create(const orn2::Vec3& start, const orn2::Vec3& end, const float* values,
                               uint32_t valueCount, bool flag, float time, float decayRate);

    // 0 for a type beyond the values.
    float getValue(uint32_t type) const { return type < c_leastValueCount ? m_values[type] : 0.0f; }
    uint32_t getValueCount() const { return c_leastValueCount; }

    // Set: the event counts ten times in a bot's danger.
    uint8_t m_flag;
    orn2::Vec3 m_start;
    orn2::Vec3 m_end;
    // AI game time.
    float m_time;
    float m_decayRate;

private:
    // Held in the event, so that a shot near many bots costs no heap call per bot.
    std::array<float, c_leastValueCount> m_values{};
};

}  // namespace kesk::vd::ai
