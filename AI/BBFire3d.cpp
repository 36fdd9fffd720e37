/*
 * Picks a target for a bot that flies or shoots at aircraft and turns its worth into a bid. A full
 * update gathers what the bot itself is, values the enemies it remembers, and looks at nearby ones
 * when the current target was not valued among those. Ordinary candidates go through one shared
 * step that notes both the best and the current target, while weak groups and structures are
 * tallied apart as a fallback. The row's target slot changes while candidates are compared, so it
 * has to be settled before the target is handed to the plan builder.
 */
#include "AI/BBFire3d.h"

#include <algorithm>

#include "AI/AIBotActionPlan/BAPMoveSupport.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPFire.h"
#include "AI/Bot.h"
#include "AI/BotBehaviourManager.h"
#include "AI/BehaviourOrders.h"
#include "AI/FireValuation.h"
#include "AI/IAIEnvironment.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/ResponseCurve.h"
#include "Engine/Core/Mat4.h"

namespace kesk::vd::ai {

using orn2::Vec3;

namespace bbfire3d {
namespace {

// The side's knowledge of the vehicle the object is part of; the object's own when it is the vehicle.
Information& primaryOf(Information& info, int32_t side) {
    // A missing object, primary or side's knowledge of that primary falls back to the knowledge
    // passed in, so the returned reference is valid as long as the argument is.
    AIObject* object = info.getObject();
    AIObject* primary = object ? object->getPrimary() : nullptr;
    Information* known = primary ? resolveFireHandle(primary->getInformationHandle(side)) : nullptr;
    return known ? *known : info;
}

// What the bot itself is for one update.
struct Own {
    Information* info = nullptr;
    IPIUnit* unit = nullptr;
    IPIArmament* armament = nullptr;
    // Null for a bot without mobility. Such a bot has its line of fire tested, gets no area cut
    // and takes no unremembered target beyond the line-of-fire share of its reach.
    IPIMobile* mobile = nullptr;
    Vec3 position;
    Vec3 forward;
    Vec3 velocity;
    float maxSpeed = 0.0f;
    int32_t type = 0;
    bool air = false;
    bool antiAircraft = false;
};

// Where a candidate is against the bot and how readily it can be engaged, the same in both passes.
struct Bearing {
    Information* primary = nullptr;
    IPIMobile* mobile = nullptr;
    Vec3 position;
    Vec3 dir;
    float dist = 0.0f;
    bool air = false;
};

// Mobility and the air type are read from the vehicle, so a part of an aircraft counts as an air
// target. The fallback position stands when that vehicle has no mobility.
Bearing bearing(Information& info, int32_t side, const Own& own, const Vec3& fallback) {
    Bearing b;
    b.primary = &primaryOf(info, side);
    b.mobile = b.primary->getMobile();
    b.air = b.primary->hasType(ITAir);
    b.position = fallback;
    if (b.mobile) b.mobile->getCurrentPosition(b.position);
    const Vec3 offset = orn2::sub(b.position, own.position);
    // The floor of 0.5 keeps the division below finite when both stand on the same spot. Under it
    // the direction is shorter than unit length: an offset of 0.2 gives a length of 0.4.
    b.dist = std::max(orn2::length(offset), 0.5f);
    b.dir = orn2::scale(offset, 1.0f / b.dist);
    return b;
}

float engagementFactor(const Own& own, const Bearing& b, float reach) {
    return fireEngagement(own.air, own.antiAircraft, b.air, b.mobile, b.dist, reach, b.dir, own.velocity,
                          own.maxSpeed);
}

// Calls `each` with the information and handle of the candidate and then of each of its parts.
template <typename Each>
void forCrew(Information& info, uint32_t handle, int32_t side, Each&& each) {
    UnitGroupWalk walk(info, handle, side, UnitGroupWalk::Unresolved::Skipped);
    Information* member = nullptr;
    uint32_t memberHandle = 0;
    while (walk.next(member, memberHandle)) each(*member, memberHandle);
}

}  // namespace
}  // namespace bbfire3d


// With a reach of 100, an air target at 75 gives 1 - 75/150 = 0.5, and a ground target at 150
// gives 150/300 = 0.5.
float BBFire3d::distanceFactor(bool air, float dist, float reach) {
    return air ? std::max(0.0f, 1.0f - dist / (1.5f * reach)) : std::min(1.0f, dist / (3.0f * reach));
}

// The inner floor of 0.5 keeps a target behind the bot at a quarter of its worth instead of zero,
// so it can still be chosen when nothing better is ahead.
float BBFire3d::facingFactor(const Vec3& forward, const Vec3& dir) {
    return 0.5f * std::max(0.5f, 1.0f + orn2::dot(forward, dir));
}

BotBehaviour* BBFire3d::build(const BBArguments& arguments) {
    return buildWithGenerator<BBFire3d, BBPFire>(arguments, c_fireWithoutGenerator);
}

// Expects a valid row and an existing plan builder, since the withdrawal at the end uses the
// builder unchecked. The target slot, decision flag and urgency of the row are settled on each way
// out, here or in the BBFire helpers.
float BBFire3d::fullUpdate(Bot* bot, int32_t row, float weight) {
    const float now = fireNow();
    const int32_t side = int32_t(bot->getSide());
    bbfire3d::Own own;
    own.info = resolveFireHandle(bot->getAIHandle());
    IPIPhysical* ownPhysical = own.info ? own.info->getPhysical() : nullptr;
    own.unit = own.info ? own.info->getUnit() : nullptr;
    own.armament = own.info ? own.info->getArmament() : nullptr;
    // All three are dereferenced further down, so a bot lacking any of them leaves here with its
    // row's target cleared.
    if (!ownPhysical || !own.unit || !own.armament) {
        setTargetSlot(row, -1);
        return noTarget(bot, row);
    }
    own.mobile = own.info->getMobile();
    own.position = own.info->getPosition();
    own.forward = own.info->getForward();
    own.velocity = own.mobile ? own.mobile->getVelocity() : Vec3();
    own.maxSpeed = templateMaxSpeed(own.mobile);
    own.type = ownPhysical->getStrengthType();
    own.air = own.info->hasType(ITAir);
    own.antiAircraft = own.armament->isAntiAircraft();

    const AssignedArea assigned(*bot);
    const float areaFactor = assigned.factor(own.position);
    auto targetArea = [&](const Vec3& p) {
        // Only a mobile ground bot has targets outside its assigned area cut. With an area factor
        // of 1.0 such a target counts 0.75; for aircraft and fixed guns the place of the target
        // makes no difference.
        if (own.mobile && !own.air && assigned.exists() && !assigned.contains(p)) return areaFactor * 0.75f;
        return areaFactor;
    };
    const FireWeapons weapons(*own.armament);
    const float reach = weapons.getReach();
    BehaviourOrders orders(*bot, getId());
    const float threshold = float(bot->getStrengthThreshold());

    // The weak and structure tallies are filled by the nearby pass alone and matter only when no
    // ordinary candidate is worth more than 0.
    float best = 0.0f, weakBest = 0.0f, structureBest = 0.0f, structureSum = 0.0f;
    int32_t bestSlot = -1, weakSlot = -1, structureSlot = -1;
    int32_t weakHandle = -1, structureHandle = -1;
    // Read before the passes, because the shared step below overwrites the row's target slot as
    // soon as a candidate takes the lead.
    const int32_t previous = getTargetSlot(bot);
    bool kept = false;
    float keepValue = 0.0f;
    // The current target's value is noted even when it does not lead, so that keepOrSwitch can
    // weigh it against the best. The comparison is strict: a tie stays with the earlier candidate
    // and a value of 0 is never taken.
    auto offer = [&](uint32_t handle, float value, int32_t slot) {
        if (int32_t(handle) == previous) {
            kept = true;
            keepValue = value;
        }
        if (value > best) {
            best = value;
            setTargetSlot(row, int32_t(handle));
            bestSlot = slot;
        }
    };

    for (const MemoryEntry* contact : bot->getEnemyEntries()) {
        const uint32_t handle = contact->handle;
        Information* info = fireCandidate(handle, side);
        if (!info) continue;
        const bbfire3d::Bearing b = bbfire3d::bearing(*info, side, own, contact->worldPoint);
        const float danger = fireDangerFactor(*bot, handle, now);
        const int32_t type = info->getPhysical()->getStrengthType();
        int32_t slot = -1;
        const float score = weapons.best(type, contact->fired, contact->hit, -1.0f, slot);
        if (slot < 0) continue;
        // A lost contact fades with time: 20 s after it was lost the divisor is 20 × 0.05 + 1 = 2,
        // so it counts half. One still in sight keeps 1.
        const float memory = contact->lost ? 1.0f / ((now - contact->lostTime) * 0.05f + 1.0f) : 1.0f;
        const float engage = bbfire3d::engagementFactor(own, b, reach);
        // Only a bot without mobility is tested, as it cannot move to clear its line. Targets
        // beyond 0.89 of the reach go untested here.
        if (!own.mobile && b.dist <= c_lineOfFireShare * reach && aiEnvironment) {
            // The place predicted for now is where the target is: the aim point needs no offset.
            const AIPlayerRef* ref = bot->getPlayerRef();
            const Vec3 eye = ref ? ref->getViewMatrix().row(3) : own.position;
            const Vec3 aim = orn2::transformPoint(contact->localPoint, info->getTransform());
            // The line runs from the bot to the target, so both objects are excluded lest either
            // one block its own shot.
            m_exclude.assign({own.info->getObject(), info->getObject()});
            if (aiEnvironment->isLineBlocked(eye, aim, m_exclude, bot->getLodLevel() != BLLFull, 0.7f, 1)) continue;
        }
        const float area = targetArea(b.position);
        const float ownWorth = float(battleStrength(*own.unit, type));
        const float w = categoryWeight(type);
        float value = 0.0f;
        float threat = 0.0f;
        const bool group = !info->hasType(ITTargetTemperature);
        if (!group) {
            value = ownWorth * info->getWeight() * w * orders.factor(handle) * area;
        } else {
            // A group candidate counts only as a manned unit.
            if (!info->getUnit() || !isVehicleTakenByHandle(handle, side)) continue;
            // The bot's worth was taken against the candidate's own type and is added once per
            // member. With a worth of 4, two members of weight 1 and strengths 2 and 3 give 7 + 8
            // = 15 before the other factors, and a threat of 5.
            bbfire3d::forCrew(*info, handle, side, [&](Information& x, uint32_t xHandle) {
                const IPIUnit* unit = x.getUnit();
                if (!unit) return;
                const float against = float(battleStrength(*unit, own.type));
                threat += against;
                value += (against + x.getWeight() + ownWorth) * w * orders.factor(xHandle) * area;
            });
        }
        if (b.air && own.antiAircraft) value *= 2.0f;
        value *= facingFactor(own.forward, b.dir) * distanceFactor(b.air, b.dist, reach) * score * memory * engage *
                 danger;
        // A threat that merely equals the threshold still takes the factor; it has to exceed it.
        if (group && !(threat > threshold)) value *= c_fireThreatFactor;
        offer(handle, value, slot);
    }

    // The current target may have come from this pass last time. It is then not among the
    // remembered ones, and valuing it here gives it the same chance to be kept.
    if (!kept && aiEnvironment) {
        m_nearby.clear();
        aiEnvironment->getNearbyEnemyInformation(m_nearby, bot, -1.0f);
        // The -1 of a bot without mobility never reaches the passability test, whose condition
        // stops at the missing mobility first.
        const int32_t vehicleNumber = own.mobile ? own.mobile->getSource().getTemplate().m_vehicleNumber : -1;
        for (const uint32_t handle : m_nearby) {
            Information* info = fireCandidate(handle, side);
            // Remembered enemies were judged in the first pass, with their shots and memory
            // counted.
            if (!info || bot->getMemoryEntry(handle)) continue;
            const bbfire3d::Bearing b = bbfire3d::bearing(*info, side, own, info->getPosition());
            const float danger = fireDangerFactor(*bot, handle, now);
            const int32_t type = info->getPhysical()->getStrengthType();
            int32_t slot = -1;
            const float score = weapons.best(type, nullptr, nullptr, -1.0f, slot);
            if (slot < 0) continue;
            if (b.dist > c_lineOfFireShare * reach) {
                // Out of reach, only a place the bot cannot go itself keeps it worth shooting from afar.
                const Vec3 at = info->getPosition();
                if (!own.mobile || bapmove::isPassable(vehicleNumber, orn2::Vec2(at.x, at.z))) continue;
            }
            const float engage = bbfire3d::engagementFactor(own, b, reach);
            const float facing = facingFactor(own.forward, b.dir);
            if (info->hasType(ITTargetTemperature)) {
                float value = float(battleStrength(*own.unit, type)) * info->getWeight() * categoryWeight(type) *
                              orders.factor(handle) * targetArea(b.position);
                if (b.air && own.antiAircraft) value *= 2.0f;
                offer(handle, facing * distanceFactor(b.air, b.dist, reach) * score * engage * danger * value, slot);
            } else if (info->hasType(ITStructure) || (info->getUnit() && !isVehicleTakenByHandle(handle, side))) {
                // Structures and unmanned units use the ground form of the distance and take no
                // danger, engagement or area factor.
                const float s = facing * std::min(1.0f, b.dist / (3.0f * reach)) * info->getWeight() * score *
                                orders.factor(handle);
                // Every such target adds to the bid but only the best is aimed at: shares of 0.2
                // and 0.3 bid on 0.5 and hand over the second.
                structureSum += s;
                if (s > structureBest) {
                    structureBest = s;
                    structureHandle = int32_t(handle);
                    structureSlot = slot;
                }
            } else if (info->getUnit()) {
                float threat = 0.0f, crew = 0.0f;
                // Here the bot's worth is taken against each member's own type, and the weight
                // multiplies instead of being added, so a member of weight 0 contributes nothing.
                bbfire3d::forCrew(*info, handle, side, [&](Information& x, uint32_t xHandle) {
                    const IPIUnit* unit = x.getUnit();
                    const IPIPhysical* physical = x.getPhysical();
                    if (!unit || !physical) return;
                    const float against = float(battleStrength(*unit, own.type));
                    threat += against;
                    crew += (against + float(battleStrength(*own.unit, physical->getStrengthType()))) *
                            x.getWeight() * orders.factor(xHandle);
                });
                const float value = facing * distanceFactor(b.air, b.dist, reach) * score * engage * danger * crew;
                // Only a group whose threat exceeds the threshold competes as an ordinary target.
                // A weaker one waits as a fallback and does not count as the current target being
                // kept.
                if (threat > threshold) {
                    offer(handle, value, slot);
                } else if (value > weakBest) {
                    weakBest = value;
                    weakHandle = int32_t(handle);
                    weakSlot = slot;
                }
            }
        }
    }

    const float radio = fireRadioFactor(bot->getBotIndex());
    if (best > 0.0f)
        return keepOrSwitch(bot, row, best, bestSlot, previous, kept, keepValue, orders.untargeted(), radio, weight);
    setFlag(row, !kept);
    float value = 0.0f;
    // A weak group goes before structures, however large their sum is.
    if (weakBest > 0.0f) {
        setTargetSlot(row, weakHandle);
        setFireTarget(bot, weakSlot, false, false);
        value = weakBest;
    } else if (structureSum > 0.0f) {
        // A sum above 0 means at least one share was above 0, so the structure handle and slot are
        // set.
        setTargetSlot(row, structureHandle);
        setFireTarget(bot, structureSlot, true, true);
        value = structureSum;
    } else {
        bot->setFireTarget(-1);
        getFireGenerator()->clearPlanRequest(bot);
        setUrgency(row, 0.0f);
        setTargetSlot(row, -1);
        return 0.0f;
    }
    // The weight of the step does not apply to a fallback.
    const float urgency = fastRiseCurve(2.0f * (weakBest + structureSum)) * radio * value;
    bot->addFireUrgency(urgency);
    // The order weight goes into the row's urgency, and so into the returned bid, but not into
    // what the bot's fire urgency just received.
    setUrgency(row, urgency * orders.untargeted());
    return getUrgency(bot);
}

}  // namespace kesk::vd::ai
