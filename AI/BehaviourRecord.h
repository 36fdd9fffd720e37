#pragma once
#include <cstdint>

namespace kesk::vd::ai {

class BotBehaviour;

// A bot's current behaviour and the AI game time of its last decision step; the bot manager makes one per bot.
struct BehaviourRecord {
    // -1 for none.
    int32_t m_behaviourId = 0;
    double m_time = 0.0;
    // What an order multiplies the behaviour it names by, on top of the weights. Seam: 1.0 until the strategic
    // AI's orders set it.
    float m_orderWeight = 1.0f;

    // The time stays.
    void reset() { m_behaviourId = 0; }
    // How strongly the running behaviour holds on: 1.0 for any other behaviour; for the running one its urge
    // curve at the time since the last decision step (1.0 without a curve).
    float persistence(const BotBehaviour& behaviour, double now) const;
};

}  // namespace kesk::vd::ai
