#pragma once
#include <cstdint>
#include <memory>

#include "AI/BotBehaviour.h"

namespace kesk::vd::ai {

class BBPChange;
class Information;
struct ChangeContext;

// The base of the change behaviours that look only at the places of the vehicle the bot is in (the landing-craft
// and the teleport change, AI/BBChangeLandingCraft.h and AI/BBChangeTeleport.h): one target slot per bot, the
// change rows of their plan builders (which share the change plan's hand-over), and what both weigh the same way.
class BBChangeOwnVehicle : public BotBehaviour {
public:
    // A place's weight by what the bot holds: its own place, the vehicle's primary, the other parts.
    struct PlaceFactors {
        float own;
        float primary;
        float others;
    };
    // The rows by what the bot holds: the primary; a part of an occupied primary; a part of a free one whose own
    // place is naval, ground (also for a place of none of the three kinds), air.
    using FactorTable = PlaceFactors[5];

    ~BBChangeOwnVehicle() override;

    BBPChange* getChangeGenerator() const { return m_change; }

protected:
    // What both weigh the places of the bot's vehicle by.
    struct Seating {
        Information* vehicle = nullptr;
        bool holdsPrimary = false;
        const PlaceFactors* factors = nullptr;
        float keep = 1.0f;
        float order = 1.0f;
    };

    BBChangeOwnVehicle(uint8_t id, uint8_t group, BBPChange* generator, UrgeCurve* curve, const float* modifiers);

    // False when the bot's place or its vehicle no longer resolves.
    bool seatingOf(Bot* bot, const ChangeContext& context, const FactorTable& table, Seating& out) const;

    static const PlaceFactors& factorsFor(const FactorTable& table, const ChangeContext& context,
                                          const Information* primary);
    // 1 − the bot's level of the abandon-ship message for a naval place, of the bail-out message otherwise.
    static float keepFactor(const ChangeContext& context);

    // The request withdrawn, urgency 0; the decision flag tells whether there was one. A cheap update withdraws,
    // a full one that finds nothing better drops, which also clears the target slot.
    float withdraw(Bot* bot, int32_t row);
    float drop(Bot* bot, int32_t row);
    // The decision flag tells whether the slot changes; the builder is handed the target.
    void handOver(Bot* bot, int32_t row, int32_t slot, uint32_t target, bool seatChange);

    BBPChange* m_change = nullptr;

private:
    std::unique_ptr<BBPChange> m_ownedGenerator;
};

}  // namespace kesk::vd::ai
