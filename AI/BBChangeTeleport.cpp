/*
 * Looks for a better place in the bot's own vehicle and, when there is none, may hand the bot's
 * present place to the plan builder instead. A full update scores the places, then takes the first
 * case that fits: better place, claimed place, idle bot, drop. A light update withdraws the
 * request but leaves the target slot alone.
 */
#include "AI/BBChangeTeleport.h"

#include "AI/AIObject.h"
#include "AI/BBPChangeTeleport.h"
#include "AI/Bot.h"
#include "AI/BotBehaviourManager.h"
#include "AI/Information.h"
#include "AI/ResponseCurve.h"
#include "AI/VehicleChangeHelper.h"

namespace kesk::vd::ai {

using H = VehicleChangeHelper;

BBChangeTeleport::BBChangeTeleport(uint8_t id, uint8_t group, BBPChangeTeleport* generator, UrgeCurve* curve,
                                   const float* modifiers)
    : BBChangeOwnVehicle(id, group, generator, curve, modifiers) {}

BotBehaviour* BBChangeTeleport::build(const BBArguments& arguments) {
    return buildWithGenerator<BBChangeTeleport, BBPChangeTeleport>(
        arguments, "The teleport change behaviour needs a teleport change plan generator: built without one");
}

float BBChangeTeleport::updateUrge(Bot* bot, bool full, float) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    if (!full) return withdraw(bot, row);
    const ChangeContext context(bot);
    Seating seating;
    if (!seatingOf(bot, context, c_factors, seating)) return drop(bot, row);
    Information* current = context.current;
    const PlaceFactors& factors = *seating.factors;

    // The bot's own place and the primary first, then the parts in order; the first best wins.
    float best = 0.0f;
    float stay = 0.0f;
    uint32_t bestHandle = context.currentHandle;
    if (seating.holdsPrimary) {
        // The order weight is left off the bot's own place, so unlike keep it shifts the balance
        // between staying and moving. From the primary, an own score of 2 meets another seat's 6 ×
        // 0.5 = 3; an order weight of 0.5 makes that 1.5 and the bot stays.
        best = context.score(current, false) * factors.own * seating.keep;
        stay = best;
    } else {
        bestHandle = H::primaryHandleOf(current, context.side);
        best = context.score(seating.vehicle, true) * factors.primary * seating.keep * seating.order;
    }
    seating.vehicle->getObject()->forEachPartHandle(context.side, [&](Information& seat, uint32_t handle) {
        float v = 0.0f;
        if (&seat == current) {
            v = context.score(&seat, false) * factors.own * seating.keep;
            // For a bot outside the primary, stay is 0 until the walk reaches its own seat.
            stay = v;
        } else {
            v = context.score(&seat, true) * factors.others * seating.keep * seating.order;
        }
        if (v > best) {
            best = v;
            bestHandle = handle;
        }
    });

    float urgency = 0.0f;
    if (bestHandle != context.currentHandle) {
        handOver(bot, row, int32_t(bestHandle), bestHandle, true);
        // A best of 3 against a stay of 2 gives 0.75; a stay of 0 skips the division.
        const float x = stay > 0.0f ? 0.5f * best / stay : 0.5f * best;
        urgency = fastRiseCurve(x) * c_changeScale;
    } else if (uint32_t(bot->getAddressedHandle()) == context.currentHandle) {
        // Slot −1 records that no other place is wanted, while the builder still receives the
        // bot's present handle as its target.
        handOver(bot, row, -1, context.currentHandle, false);
        urgency = c_claimedUrgency;
    } else if (context.shares.combat < c_fightingShare && bot->getLodLevel() != BLLFull) {
        handOver(bot, row, -1, context.currentHandle, false);
        urgency = c_idleUrgency;
    } else {
        return drop(bot, row);
    }
    setUrgency(row, urgency);
    return urgency;
}

}  // namespace kesk::vd::ai
