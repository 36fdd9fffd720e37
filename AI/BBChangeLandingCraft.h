#pragma once
#include <cstdint>

#include "AI/BBChangeOwnVehicle.h"

namespace kesk::vd::ai {

struct BBArguments;
class BBPChangeLandingCraft;

// The change behaviour of bots riding a transport to a landing zone: it weighs only the places of the bot's own
// vehicle (by the factor table below, times the order weight and 1 − the abandon-ship or bail-out level) and gets
// the bot out when the vehicle has landed: in a named landing zone, and for anything but an aircraft touching the
// ground slower than 2, where the bot's soldier may stand; or when it lies tipped more than 45° (against the ground
// normal on land and in shallow water, against the vertical in water deeper than 2). Getting out bids 4.0, with
// the inputs reset and, for the driver, the vehicle's physics put to rest; a better place bids
// fastRiseCurve(0.5 × best / own) × 4, or 6.0 while a team-mate claims the bot's place; nothing better drops.
class BBChangeLandingCraft final : public BBChangeOwnVehicle {
public:
    static constexpr float c_landedSpeed = 2.0f;
    static constexpr float c_tiltLimit = 0.7071f;
    static constexpr float c_deepWater = 2.0f;
    static constexpr float c_getOutUrgency = 4.0f;
    static constexpr float c_claimedUrgency = 6.0f;
    static constexpr float c_changeScale = 4.0f;
    static constexpr FactorTable c_factors = {
        {1.0f, 1.0f, 0.25f}, {1.0f, 0.25f, 0.25f}, {0.5f, 1.0f, 0.25f}, {0.25f, 1.0f, 0.25f}, {0.25f, 1.5f, 0.25f}};

    BBChangeLandingCraft(uint8_t id, uint8_t group, BBPChangeLandingCraft* generator, UrgeCurve* curve,
                         const float* modifiers);

    // The factory's builder: the behaviour takes a landing-craft change generator and refuses another family.
    static BotBehaviour* build(const BBArguments& arguments);

    float updateUrge(Bot* bot, bool full, float weight) override;

private:
    bool hasLanded(const ChangeContext& context, Information& vehicle) const;
};

}  // namespace kesk::vd::ai
