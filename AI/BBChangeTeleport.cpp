#include "AI/BBChangeTeleport.h"

#include "AI/AIHandleTable.h"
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
    Information* current = context.current;
    if (!current) return drop(bot, row);
    const float order = orderFactor(bot, true);
    const bool holdsPrimary = current->getObject()->isPrimary();
    Information* vehicle = holdsPrimary ? current : H::primaryOf(current, context.side);
    if (!vehicle) return drop(bot, row);
    const PlaceFactors& factors = factorsFor(c_factors, context, vehicle);
    const float keep = keepFactor(context);

    float best = 0.0f;
    float stay = 0.0f;
    uint32_t bestHandle = context.currentHandle;
    if (holdsPrimary) {
        best = context.score(current, false) * factors.own * keep;
        stay = best;
    } else {
        bestHandle = H::primaryHandleOf(current, context.side);
        best = context.score(vehicle, true) * factors.primary * keep * order;
    }
    AIObject* object = vehicle->getObject();
    int32_t walk = -1;
    for (AIObject* part = object->getFirstPart(walk); part; part = object->getNextPart(walk)) {
        const uint32_t handle = part->getInformationHandle(context.side);
        Information* seat = aiHandleTable ? aiHandleTable->resolve(handle) : nullptr;
        if (!seat) break;
        float v = 0.0f;
        if (seat == current) {
            v = context.score(seat, false) * factors.own * keep;
            stay = v;
        } else {
            v = context.score(seat, true) * factors.others * keep * order;
        }
        if (v > best) {
            best = v;
            bestHandle = handle;
        }
    }

    float urgency = 0.0f;
    if (bestHandle != context.currentHandle) {
        handOver(bot, row, int32_t(bestHandle), bestHandle, true);
        const float x = stay > 0.0f ? 0.5f * best / stay : 0.5f * best;
        urgency = fastRiseCurve(x) * c_changeScale;
    } else if (uint32_t(bot->getAddressedHandle()) == context.currentHandle) {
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
