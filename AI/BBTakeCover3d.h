#pragma once
#include <cstdint>
#include <list>
#include <memory>

#include "AI/BotBehaviour.h"

namespace kesk::vd::ai {

struct BBArguments;
class BBPTakeCover3d;

// The take-cover behaviour of aircraft: no cover to run to, only how threatened the aircraft is. A full update adds
// up the fire events the bot holds (their value against its own type over 1 + age × decay) and the enemy aircraft
// it remembers (their battle strength against its type, times 1 + the cosine between the line to them and the bot's
// forward axis: twice dead ahead, nothing straight behind), scales the listed contacts (or, without a list, the
// whole total) by an order for the behaviour, and bids total × weight × (1 + the radio's check-your-six level),
// asking its plan builder for a fresh evasion every time. Nothing to fear (also no contacts and no fire events at
// all) withdraws the request and bids 0, so an aircraft does not evade forever. A light update keeps the bid while
// the request stands. Without its plan builder it bids 0.
class BBTakeCover3d final : public BotBehaviour {
public:
    // The behaviour takes the generator.
    BBTakeCover3d(uint8_t id, uint8_t group, BBPTakeCover3d* generator, const std::list<unsigned char>& kinds,
                  UrgeCurve* curve, const float* modifiers);
    ~BBTakeCover3d() override;

    // The factory's builder: the aircraft take-cover plan builder the key names, or none.
    static BotBehaviour* build(const BBArguments& arguments);

    float updateUrge(Bot* bot, bool full, float weight) override;

private:
    // Request withdrawn, flag cleared, urgency 0.
    float nothing(Bot* bot, int32_t row);
    float fullUpdate(Bot* bot, int32_t row, float weight);

    BBPTakeCover3d* m_cover;
    std::unique_ptr<BBPTakeCover3d> m_ownedGenerator;
};

}  // namespace kesk::vd::ai
