/*
 * Holds the steps shared by behaviours that weigh the places of the bot's own vehicle. A full
 * update calls seatingOf first, scores places with the factors it returns, then ends in handOver
 * or drop; a light one goes straight to withdraw.
 */
#include "AI/BBChangeOwnVehicle.h"

#include "AI/AIObject.h"
#include "AI/AIRadio.h"
#include "AI/BBPChange.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/VehicleChangeHelper.h"

namespace kesk::vd::ai {

BBChangeOwnVehicle::BBChangeOwnVehicle(uint8_t id, uint8_t group, BBPChange* generator, UrgeCurve* curve,
                                       const float* modifiers)
    : BotBehaviour(id, group, generator, curve, modifiers), m_change(generator), m_ownedGenerator(generator) {
    makeTargetSlots();
    fillCells(0.0f, false);
}

// Defined here because the header only forward-declares BBPChange, and the unique_ptr needs the
// full type to delete it.
BBChangeOwnVehicle::~BBChangeOwnVehicle() = default;

const BBChangeOwnVehicle::PlaceFactors& BBChangeOwnVehicle::factorsFor(const FactorTable& table,
                                                                        const ChangeContext& context,
                                                                        const Information* primary) {
    const Information* current = context.current;
    if (current == primary) return table[0];
    // Occupancy is tested before the kind of place, so an air seat under a taken primary uses row
    // 1, not row 4.
    if (VehicleChangeHelper::isOccupied(primary)) return table[1];
    if (current->hasType(ITNaval)) return table[2];
    if (current->hasType(ITGround)) return table[3];
    if (current->hasType(ITAir)) return table[4];
    return table[3];
}

bool BBChangeOwnVehicle::seatingOf(Bot* bot, const ChangeContext& context, const FactorTable& table,
                                   Seating& out) const {
    Information* current = context.current;
    if (!current) return false;
    out.holdsPrimary = current->getObject()->isPrimary();
    out.vehicle = out.holdsPrimary ? current : VehicleChangeHelper::primaryOf(current, context.side);
    // On false, out may be partly filled; its factors are still null, so callers must not go on to
    // score.
    if (!out.vehicle) return false;
    out.factors = &factorsFor(table, context, out.vehicle);
    out.keep = keepFactor(context);
    out.order = orderFactor(bot, true);
    return true;
}

float BBChangeOwnVehicle::keepFactor(const ChangeContext& context) {
    if (!aiRadio) return 1.0f;
    const RadioMessage message = context.current->hasType(ITNaval) ? RMLocalAbandonShip : RMLocalBailOut;
    // A message level of 0.3 leaves 0.7 of each score it multiplies; a level of 1 brings them to
    // 0.
    return 1.0f - aiRadio->getMessageLevel(message, context.bot->getBotIndex());
}

float BBChangeOwnVehicle::withdraw(Bot* bot, int32_t row) {
    // Read the request before clearing it, or the flag would always be false.
    setFlag(row, m_change && m_change->isPlanRequested(bot));
    if (m_change) m_change->clearPlanRequest(bot);
    setUrgency(row, 0.0f);
    return 0.0f;
}

float BBChangeOwnVehicle::drop(Bot* bot, int32_t row) {
    setTargetSlot(row, -1);
    return withdraw(bot, row);
}

void BBChangeOwnVehicle::handOver(Bot* bot, int32_t row, int32_t slot, uint32_t target, bool seatChange) {
    // Compare before the slot is overwritten. The builder gets the target even when the slot is
    // unchanged.
    setFlag(row, getTargetSlot(bot) != slot);
    setTargetSlot(row, slot);
    if (m_change) m_change->setTarget(target, seatChange, bot);
}

}  // namespace kesk::vd::ai
