#pragma once
#include <cstdint>

#include "AI/BBChangeOwnVehicle.h"

namespace kesk::vd::ai {

struct BBArguments;
class BBPChangeTeleport;

// The change behaviour of bots whose place may be changed without walking: it weighs only the places of the bot's
// own vehicle (by the factor table below and 1 − the abandon-ship or bail-out level, the order weight on the places
// other than its own). A better place is handed over as a seat change bidding fastRiseCurve(0.5 × best / own) × 4.
// With its own place the best, a team-mate's claim on it bids 6.0, and a bot at a level of detail other than full
// that is not fighting (combat share below 0.05) bids 2.0, both handing over the own place with the flag false (the
// teleport); otherwise it drops.
class BBChangeTeleport final : public BBChangeOwnVehicle {
public:
    static constexpr float c_fightingShare = 0.05f;
    static constexpr float c_idleUrgency = 2.0f;
    static constexpr float c_claimedUrgency = 6.0f;
    static constexpr float c_changeScale = 4.0f;
    static constexpr FactorTable c_factors = {
        {1.0f, 1.0f, 0.5f}, {1.0f, 0.5f, 0.5f}, {0.5f, 1.0f, 0.65f}, {0.5f, 1.0f, 0.7f}, {0.5f, 1.5f, 0.5f}};

    BBChangeTeleport(uint8_t id, uint8_t group, BBPChangeTeleport* generator, UrgeCurve* curve,
                     const float* modifiers);

    // The factory's builder: the behaviour takes a teleport change generator and refuses another family.
    static BotBehaviour* build(const BBArguments& arguments);

    float updateUrge(Bot* bot, bool full, float weight) override;
};

}  // namespace kesk::vd::ai
