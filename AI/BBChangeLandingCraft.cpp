/*
 * Weighs the places of the bot's own vehicle on a full update and requests getting out, a seat
 * change or nothing. The base class supplies the vehicle and the weights, the visitor keeps the
 * best place, and hasLanded has the first say: a landed or tipped vehicle is left whatever place
 * scored best. The result goes to the plan builder through handOver, and the urgency is stored in
 * the bot's row.
 */
#include "AI/BBChangeLandingCraft.h"

#include "AI/AILandingZoneManager.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/BBPChangeLandingCraft.h"
#include "AI/Bot.h"
#include "AI/BotBehaviourManager.h"
#include "AI/BotMain.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/ResponseCurve.h"
#include "AI/VDEnvironment.h"
#include "AI/VehicleChangeHelper.h"

namespace kesk::vd::ai {

using orn2::Vec3;
using H = VehicleChangeHelper;

BBChangeLandingCraft::BBChangeLandingCraft(uint8_t id, uint8_t group, BBPChangeLandingCraft* generator,
                                           UrgeCurve* curve, const float* modifiers)
    : BBChangeOwnVehicle(id, group, generator, curve, modifiers) {}

BotBehaviour* BBChangeLandingCraft::build(const BBArguments& arguments) {
    return buildWithGenerator<BBChangeLandingCraft, BBPChangeLandingCraft>(
        arguments, "The landing-craft change behaviour needs a landing-craft change plan generator: built without one");
}

// Runs two tests in turn: a landing in a zone, then, if that fails, lying tipped over. It reads
// context.current without a check, so call it after seatingOf has succeeded.
bool BBChangeLandingCraft::hasLanded(const ChangeContext& context, Information& vehicle) const {
    const bool air = vehicle.hasType(ITAir);
    const Vec3 at = context.current->getPosition();
    bool landed = aiLandingZoneManager && aiLandingZoneManager->isInLandingZone(vehicle.getPosition());
    // Aircraft skip the contact and speed tests: being inside the zone is enough for them. A
    // vehicle without a mobile plug-in is not tested for speed.
    if (landed && !air) {
        const IPIPhysical* physical = vehicle.getPhysical();
        Vec3 contact;
        landed = physical && physical->hasGroundContact(contact);
        const IPIMobile* mobile = vehicle.getMobile();
        if (landed && mobile) landed = mobile->getSpeed() < c_landedSpeed;
    }
    if (landed) {
        const Information* soldier = H::soldierOf(context.bot, context.side);
        if (soldier && soldier->getMobile()) landed = H::isPassable(H::searchTypeOf(soldier), at.x, at.z);
    }
    if (landed || air || vehicle.hasType(ITSoldier) || !vdEnvironment) return landed;
    // Tipped over: against the ground on land and in shallow water, against the vertical where it floats.
    const Vec3 up = vehicle.getTransform().row(1);
    if (vdEnvironment->getWaterHeight(at.x, at.z) <= vdEnvironment->getHeight(at.x, at.z) + c_deepWater) {
        Vec3 normal;
        vdEnvironment->getNormal(at.x, at.z, normal);
        // The ground normal lets a hull rest on a slope: lying flush on a 50° slope gives 1, where
        // the vertical would give about 0.64 and count as tipped.
        return orn2::dot(normal, up) < c_tiltLimit;
    }
    return up.y < c_tiltLimit;
}

float BBChangeLandingCraft::updateUrge(Bot* bot, bool full, float) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    if (!full) return withdraw(bot, row);
    const ChangeContext context(bot);
    Seating seating;
    if (!seatingOf(bot, context, c_factors, seating)) return drop(bot, row);
    Information* current = context.current;
    Information* vehicle = seating.vehicle;

    // The vehicle first, then its parts in order; the first best wins.
    float best = 0.0f;
    float currentScore = 0.0f;
    // Starting from the bot's own place means that scores of 0 throughout leave it the best, which
    // ends in a drop unless the vehicle has landed.
    uint32_t bestHandle = context.currentHandle;
    const auto visit = [&](Information& place, uint32_t handle) {
        const PlaceFactors& f = *seating.factors;
        // The own place is tested before the primary, so a bot holding the primary gets the own
        // factor for it.
        const float factor = &place == current ? f.own : &place == vehicle ? f.primary : f.others;
        // Order and keep scale the own place too, so they cancel in best / currentScore below.
        const float v = context.score(&place, &place != current) * factor * seating.order * seating.keep;
        if (&place == current) currentScore = v;
        if (v > best) {
            best = v;
            bestHandle = handle;
        }
    };
    visit(*vehicle, seating.holdsPrimary ? context.currentHandle : H::primaryHandleOf(current, context.side));
    vehicle->getObject()->forEachPartHandle(context.side, visit);

    float urgency = 0.0f;
    if (hasLanded(context, *vehicle)) {
        handOver(bot, row, -1, bestHandle, false);
        if (auto* main = dynamic_cast<BotMain*>(bot)) main->resetInputs(true, true, true);
        // Physics is put to rest only by the bot holding the primary; a passenger getting out
        // leaves the vehicle moving as it was.
        IPIPhysical* physical = seating.holdsPrimary ? vehicle->getPhysical() : nullptr;
        if (physical && physical->getSource().isPhysicsEnabled()) physical->getSource().disablePhysics(context.side);
        urgency = c_getOutUrgency;
    } else if (bestHandle == context.currentHandle) {
        return drop(bot, row);
    } else {
        handOver(bot, row, int32_t(bestHandle), bestHandle, true);
        if (uint32_t(bot->getAddressedHandle()) == context.currentHandle) {
            urgency = c_claimedUrgency;
        } else {
            // An own score of 2 against a best of 3 gives 0.75. With an own score of 0 the
            // division is avoided and half the best is used.
            const float x = currentScore > 0.0f ? 0.5f * best / currentScore : 0.5f * best;
            urgency = fastRiseCurve(x) * c_changeScale;
        }
    }
    setUrgency(row, urgency);
    return urgency;
}

}  // namespace kesk::vd::ai
