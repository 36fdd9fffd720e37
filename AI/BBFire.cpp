/*
 * Chooses which remembered enemy a bot fires at and how urgently. A full update collects what the
 * bot is and carries, discards contacts it cannot engage and multiplies factors into a value for
 * each of the rest. The target slot follows the best value during the loop; keepOrSwitch then
 * settles between that and the previous target and informs the plan builder. A light update only
 * checks that the request and target still stand and repeats the stored urgency, so it depends on
 * an earlier full update.
 */
#include "AI/BBFire.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/AIBotActionPlan/PlanWorld.h"
#include "AI/AIRadio.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPFire.h"
#include "AI/BehaviourOrders.h"
#include "AI/BehaviourRecord.h"
#include "AI/Bot.h"
#include "AI/BotBehaviourManager.h"
#include "AI/IAIEnvironment.h"
#include "AI/IAISettings.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/VDEnvironment.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/World/IPlayer.h"

namespace kesk::vd::ai {

using orn2::Vec3;

namespace bbfire {
namespace {

// Depth of water above the ground beyond which a bot that is neither naval nor airborne gets no
// target.
constexpr float c_deepWater = 0.75f;

// What the bot itself is and carries, for one full update.
struct Own {
    Information* info = nullptr;
    // Null for a bot that cannot move, which the code below treats as a fixed gun. Info, unit and
    // armament are non-null once the early returns are passed.
    IPIMobile* mobile = nullptr;
    IPIUnit* unit = nullptr;
    IPIArmament* armament = nullptr;
    Vec3 position;
    int32_t type = 0;
    // Set only when exposed is true; otherwise it stays 0 and is not read.
    int32_t secondType = 0;
    bool exposed = false;
};

}  // namespace
}  // namespace bbfire

using namespace bbfire;

float BBFire::preferenceFunction(float x) {
    // Nearly flat at 1 around x = 0.475, falling to about 0.66 at 0 and rising to about 3.8 at 1,
    // so most draws barely matter and a high one favours a target strongly. The exponent must stay
    // a whole number: below 0.475 the base is negative and a fractional power would give NaN.
    return float(1.0 + double(1.012f) * std::pow(2.0 * double(x) - double(0.95f), 21));
}

BBFire::BBFire(uint8_t id, uint8_t group, BBPFire* generator, const std::list<unsigned char>& kinds,
               UrgeCurve* curve, const float* modifiers)
    : BotBehaviour(id, group, generator, curve, modifiers),
      m_fire(generator),
      m_ownedGenerator(generator),
      m_preference(&BBFire::preferenceFunction, 0.0f, 1.0f, 0.03f) {
    setKinds(kinds);
    makeTargetSlots();
    fillCells(0.0f, false);
    // The builder gets a pointer back to this behaviour. Without a builder the behaviour still
    // exists, but updateUrge then bids 0.
    if (m_fire) m_fire->setBehaviour(this);
}

BBFire::~BBFire() = default;

namespace bbfire {
namespace {

template <typename Behaviour>
BotBehaviour* buildFire(const BBArguments& arguments) {
    return buildWithGenerator<Behaviour, BBPFire>(arguments,
                                                  c_fireWithoutGenerator);
}

}  // namespace
}  // namespace bbfire

BotBehaviour* BBFire::build(const BBArguments& arguments) { return buildFire<BBFire>(arguments); }

BotBehaviour* BBFireInfantery::build(const BBArguments& arguments) { return buildFire<BBFireInfantery>(arguments); }

void BBFireInfantery::setFireTarget(Bot* bot, int32_t weaponSlot, bool firstFlag, bool secondFlag) {
    BBFire::setFireTarget(bot, weaponSlot, firstFlag, secondFlag);
}

void BBFire::setFireTarget(Bot* bot, int32_t weaponSlot, bool firstFlag, bool secondFlag) {
    // The target is read from the slot, so the slot must be written before this call.
    const int32_t target = getTargetSlot(bot);
    bot->setFireTarget(target);
    if (m_fire) m_fire->setTarget(bot, uint32_t(target), weaponSlot, firstFlag, secondFlag);
}

float BBFire::drawPreference(uint32_t ownHandle, uint32_t contactHandle) {
    // Seeding from the pair gives the same bot and contact the same draw at every update, so the
    // choice does not flicker. Doubling one handle separates the two directions: 3 looking at 5
    // seeds 13, 5 looking at 3 seeds 11.
    m_random.setSeed(ownHandle + 2u * contactHandle);
    return m_random.uniform();
}

// Ends an update with no target to fire at. It uses m_fire unchecked, relying on the null test in
// updateUrge.
float BBFire::noTarget(Bot* bot, int32_t row) {
    setFlag(row, true);
    bot->setFireTarget(-1);
    m_fire->clearPlanRequest(bot);
    setUrgency(row, 0.0f);
    return 0.0f;
}

float BBFire::updateUrge(Bot* bot, bool full, float weight) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    if (!m_fire) {
        setFlag(row, false);
        setUrgency(row, 0.0f);
        return 0.0f;
    }
    if (full) return fullUpdate(bot, row, weight);
    if (!m_fire->isPlanRequested(bot)) {
        setFlag(row, false);
        setUrgency(row, 0.0f);
        return 0.0f;
    }
    if (!resolveFireHandle(uint32_t(getTargetSlot(bot)))) return noTarget(bot, row);
    setFlag(row, false);
    // The stored urgency already contains the weight of the full update, so the weight passed in
    // now is not applied again.
    const float urgency = getUrgency(bot);
    bot->addFireUrgency(urgency);
    return urgency;
}

float BBFire::fullUpdate(Bot* bot, int32_t row, float weight) {
    const float time = fireNow();
    m_stamps.purgeIfDue(time);

    const int32_t side = int32_t(bot->getSide());
    Own own;
    own.info = resolveFireHandle(bot->getAIHandle());
    if (!own.info) return noTarget(bot, row);
    IPIPhysical* ownPhysical = own.info->getPhysical();
    own.unit = own.info->getUnit();
    own.armament = own.info->getArmament();
    own.mobile = own.info->getMobile();
    if (!ownPhysical || !own.unit || !own.armament) return noTarget(bot, row);
    own.position = own.info->getPosition();
    // With water at 10 and ground at 9 the depth is 1, more than the limit, and the bot gets no
    // target.
    if (!own.info->hasType(ITNaval) && !own.info->hasType(ITAir) && vdEnvironment &&
        vdEnvironment->getWaterHeight(own.position.x, own.position.z) -
                vdEnvironment->getHeight(own.position.x, own.position.z) >
            c_deepWater)
        return noTarget(bot, row);
    own.type = ownPhysical->getStrengthType();
    own.exposed = own.unit->getSource().getTemplate().m_hasExposedSoldier;
    // An exposed rider can be hit as well as the vehicle, so the strength type of the player's
    // soldier is fetched too. If it cannot be resolved, the update ends without a target.
    if (own.exposed) {
        const AIPlayerRef* ref = bot->getPlayerRef();
        orn2::world::IPlayer* player = ref ? ref->getPlayer() : nullptr;
        AIObject* soldier = player ? aiObjectOf(player->getDefaultVehicle()) : nullptr;
        Information* soldierInfo = soldier ? resolveFireHandle(soldier->getInformationHandle(side)) : nullptr;
        IPIPhysical* soldierPhysical = soldierInfo ? soldierInfo->getPhysical() : nullptr;
        if (!soldierPhysical) return noTarget(bot, row);
        own.secondType = soldierPhysical->getStrengthType();
    }
    const AssignedArea assigned(*bot);
    const float areaFactor = assigned.factor(own.position);
    const float ownMaxSpeed = templateMaxSpeed(own.mobile);
    const float ownSpeed = own.mobile ? own.mobile->getSpeed() : 0.0f;
    const Vec3 ownVelocity = own.mobile ? own.mobile->getVelocity() : Vec3();
    const FireWeapons weapons(*own.armament);
    const float reach = weapons.getReach();
    BehaviourOrders orders(*bot, getId());

    float best = 0.0f;
    int32_t bestSlot = -1;
    // Must be read before the loop, which overwrites the slot each time a better contact turns up.
    const int32_t previous = getTargetSlot(bot);
    bool previousSeen = false;
    float previousValue = 0.0f;
    const uint32_t ownHandle = bot->getAIHandle();
    const float threshold = float(bot->getStrengthThreshold());

    for (const MemoryEntry* contact : bot->getEnemyEntries()) {
        const uint32_t handle = contact->handle;
        Information* t = fireCandidate(handle, side);
        if (!t) continue;
        if (contact->flag && contact->engagement < 0) continue;
        IPIMobile* mobile = t->getMobile();
        // A recently stamped contact is passed over while both sides are nearly still: speeds of
        // 0.5 and 1 add up to 1.5 and skip it. From a sum of 2 on it is considered again.
        if (time - *findOrCreateValue(handle) < c_stampHold) {
            const float speedSum = ownSpeed + (mobile ? mobile->getSpeed() : 0.0f);
            if (speedSum < 2.0f) continue;
            bot->setPrecisionTime(time);
        }

        const float danger = fireDangerFactor(*bot, handle, time);
        Vec3 position = contact->worldPoint;
        if (mobile) mobile->getCurrentPosition(position);
        const Vec3 d = orn2::sub(position, own.position);
        const float span = orn2::length(d);
        const Vec3 dir = span > 0.0f ? orn2::scale(d, 1.0f / span) : d;
        // The floor of 0.5 keeps the later division by distance finite; the direction uses the
        // true length and stays zero when both stand on the same point.
        const float dist = std::max(span, 0.5f);

        // A fixed gun aims at the point it last saw, within its mount's limits.
        const Vec3 aimPoint = orn2::transformPoint(contact->localPoint, t->getTransform());
        float memory = 1.0f;
        if (!contact->lost) {
            if (!own.mobile) {
                const AIObjectPlugIn* control =
                    own.info->getObject() ? own.info->getObject()->getPlugIn(AIObjectPlugInType::ControlInfo) : nullptr;
                const Vec3 aim = orn2::sub(aimPoint, own.position);
                if (control && !static_cast<const AIObjectControlInfo*>(control)->isValidAiming(aim)) continue;
            }
        } else {
            // A lost contact is useless to a fixed gun, which cannot go looking for it. For others
            // its value fades with the time since it was lost: after 20 it is halved, after 60 it
            // is a quarter.
            if (!own.mobile) continue;
            memory = 1.0f / ((time - contact->lostTime) * 0.05f + 1.0f);
        }

        const int32_t tType = t->getPhysical()->getStrengthType();
        int32_t slot = -1;
        const float bestScore = weapons.best(tType, contact->fired, contact->hit, -1.0f, slot);
        if (bestScore == 0.0f || slot < 0) continue;

        float placeFactor = areaFactor;
        if (own.mobile && !own.info->hasType(ITAir) && assigned.exists() && !assigned.contains(position))
            placeFactor *= 0.75f;

        const Vec3 velocity = mobile ? mobile->getVelocity() : Vec3();
        const float speed = orn2::length(velocity);
        // −1 means undecided and leads to the ground calculation below; 0 removes the target's
        // value, 1 keeps it whole.
        float engage = -1.0f;
        if (t->hasType(ITAir) && !own.armament->isAntiAircraft()) {
            // Without anti-aircraft arms, an aircraft is worth something only when close and slow:
            // at a reach of 100, one at 60 or one moving faster than 5 gets 0.
            if (dist > 0.5f * reach || speed > 5.0f) engage = 0.0f;
        } else if (t->hasType(ITAir)) {
            if (dist < 0.9f * reach) engage = 1.0f;
        }
        if (engage < 0.0f) {
            if (!mobile || dist <= reach) placeFactor = 0.5f;
            engage = groundEngagement(mobile != nullptr, dist, reach, dir, velocity, ownVelocity,
                                      templateMaxSpeed(mobile), ownMaxSpeed);
        }

        if (dist > reach) {
            // A mobile bot may pick a target it can close on: with a reach of 100 and a top speed
            // of 10, contacts up to 150 away stay in. A fixed gun needs them within reach.
            if (!own.mobile || dist - reach > 5.0f * ownMaxSpeed) continue;
        } else if (!own.mobile && aiEnvironment) {
            // The predicted place of a moving target at the present time is where it is now: no offset.
            const AIPlayerRef* ref = bot->getPlayerRef();
            const Vec3 eye = ref ? ref->getViewMatrix().row(3) : own.position;
            // The gun and its target are excluded, or either would block the line between them.
            m_exclude.assign({own.info->getObject(), t->getObject()});
            if (aiEnvironment->isLineBlocked(eye, aimPoint, m_exclude, bot->getLodLevel() != BLLFull, 0.7f, 1))
                continue;
        }

        const float w = categoryWeight(tType);
        const float ownWorth = float(battleStrength(*own.unit, tType));
        float value = 0.0f;
        float threat = 0.0f;
        const bool unitTarget = !t->hasType(ITTargetTemperature);
        if (unitTarget) {
            // A vehicle nobody has taken is no target.
            if (!t->getUnit() || !planworld::isVehicleTaken(handle)) continue;
            UnitGroupWalk walk(*t, handle, side);
            Information* part = nullptr;
            uint32_t partHandle = 0;
            while (walk.next(part, partHandle)) {
                const IPIUnit* unit = part->getUnit();
                if (!unit) continue;
                // A part that belongs to a vehicle is judged by that vehicle's unit when it has
                // one.
                if (Information* vehicle = resolveFireHandle(unit->getVehicleHandle(side)))
                    if (vehicle->getUnit()) unit = vehicle->getUnit();
                const int32_t against = battleStrength(*unit, own.type);
                // Threat sums the strength of the group's units against the bot's own type, and is
                // compared with the bot's threshold after the walk.
                threat += float(against);
                // The worse of the two dangers counts for an exposed rider: 2 against the vehicle
                // and 7 against the soldier gives 7.
                const int32_t x = own.exposed ? std::max(against, battleStrength(*unit, own.secondType)) : against;
                value += (float(x) + part->getWeight() + ownWorth) * w * orders.factor(partHandle) * placeFactor;
            }
        } else {
            value = orders.factor(handle) * ownWorth * t->getWeight() * w * placeFactor;
        }

        // Falls in a straight line to 0 at 1.5 times the reach: half at 0.75 of the reach, a third
        // at the full reach.
        const float fade = std::max(0.0f, 1.0f - dist / (1.5f * reach));
        value *= fade * bestScore * memory * engage * danger * placeFactor;
        const WeaponTemplate& chosen = *weapons.getTemplate(slot);
        // Favours near targets and can exceed 1: for a weapon ranging from 0 to 100 it is 0.5 at a
        // distance of 20 and 2 at 5.
        const float reachShare = (chosen.m_minRange + 0.1f * (chosen.m_maxRange - chosen.m_minRange)) / dist;
        value *= m_preference.evaluate(drawPreference(ownHandle, handle), true) * reachShare;
        if (unitTarget && !(threat > threshold)) value *= c_fireThreatFactor;
        // The previous target's value is kept even when it is not the best, for keepOrSwitch to
        // compare.
        if (int32_t(handle) == previous) {
            previousSeen = true;
            previousValue = value;
        }
        // Strictly greater, so the first of equal contacts wins and a value of 0 is not chosen.
        if (value > best) {
            best = value;
            bestSlot = slot;
            setTargetSlot(row, int32_t(handle));
        }
    }

    const float radio = fireRadioFactor(bot->getBotIndex());
    if (!(best > 0.0f)) {
        // The flag is raised when the previous target was not among the contacts valued in this
        // update.
        setFlag(row, !previousSeen);
        bot->setFireTarget(-1);
        m_fire->clearPlanRequest(bot);
        setUrgency(row, 0.0f);
        setTargetSlot(row, -1);
        return 0.0f;
    }
    return keepOrSwitch(bot, row, best, bestSlot, previous, previousSeen, previousValue, orders.untargeted(), radio,
                        weight);
}

float BBFire::keepOrSwitch(Bot* bot, int32_t row, float best, int32_t bestSlot, int32_t previous, bool previousSeen,
                           float previousValue, float untargeted, float radio, float weight) {
    int32_t preferred = -1;
    // Damps switching: the previous target stays as long as its value times c_keepFactor beats the
    // new best. One that was skipped in the loop has no value and cannot be kept.
    const bool kept = previousSeen && previousValue * c_keepFactor > best;
    if (kept) {
        // The loop left the slot on the new best, so the old target has to be put back before
        // setFireTarget reads it.
        setTargetSlot(row, previous);
        preferred = bestSlot;
    }
    setFireTarget(bot, preferred, false, false);
    setFlag(row, !kept);
    const float urgency = fastRiseCurve(2.0f * (best * untargeted)) * radio * weight;
    bot->addFireUrgency(urgency);
    // Stored for the light updates, which return this figure until the next full one.
    setUrgency(row, urgency);
    return urgency;
}

}  // namespace kesk::vd::ai
