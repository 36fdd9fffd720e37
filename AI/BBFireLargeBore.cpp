/*
 * Values targets for a gun and bids for firing at them, with the gun's knowledge and mobility
 * passed in separately so that a vehicle's driver can run it for another occupant. A full update
 * scores remembered enemies first and nearby ones second, sorting them into threats, which only
 * the nearby pass yields, and ordinary targets. A threat worth more than 0 beats every ordinary
 * target. The choice is written to the row's target slot and then handed to the bot and the plan
 * builder. A light update recomputes nothing and repeats the stored bid while the plan request and
 * the target last.
 */
#include "AI/BBFireLargeBore.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "AI/AIBotActionPlan/PlanWorld.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPFire.h"
#include "AI/BBPFire2d.h"
#include "AI/BehaviourOrders.h"
#include "AI/Bot.h"
#include "AI/BotBehaviourManager.h"
#include "AI/IAIEnvironment.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/ResponseCurve.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec2.h"

namespace kesk::vd::ai {

using orn2::Vec3;

namespace bbfirelargebore {
namespace {

// Share of the reach within which a target is engaged directly: with a reach of 500 that is up to
// 445.
constexpr float c_lineReach = 0.89f;
constexpr float c_nearbyFactor = 0.75f;
// Tolerance on the squared length, used both for being of unit length and for being null.
constexpr float c_unitLength = 1.1920929e-7f;

// The direction for the mount's yaw test: one of unit length already stays as it is, a null one is zero.
Vec3 normalised(const Vec3& v) {
    const float squared = orn2::dot(v, v);
    if (std::fabs(squared - 1.0f) <= c_unitLength) return v;
    // A vector shorter than about 0.000345 counts as null, which keeps the division below finite.
    if (squared < c_unitLength) return Vec3();
    return orn2::scale(v, 1.0f / std::sqrt(squared));
}

}  // namespace
}  // namespace bbfirelargebore

// What the gun is and carries, for one full update.
struct BBFireLargeBore::Gun {
    Information* info = nullptr;
    // May belong to another object than the knowledge above, as when a driver passes its vehicle's
    // mobility for the gun. Null means a fixed gun.
    IPIMobile* mobile = nullptr;
    IPIUnit* unit = nullptr;
    IPIArmament* armament = nullptr;
    // Null when the object has no such plug-in; the yaw tests are then left out.
    const AIObjectControlInfo* control = nullptr;
    Vec3 position;
    int32_t type = 0;
    int32_t side = 0;
};

BBFireLargeBore::BBFireLargeBore(uint8_t id, uint8_t group, BBPFire* generator, const std::list<unsigned char>& kinds,
                                 UrgeCurve* curve, const float* modifiers, bool ownsGenerator)
    : BBFireLargeBore(id, group, generator, kinds, curve, modifiers, Valuation::LargeBore, ownsGenerator) {}

// When the behaviour does not own the generator, the caller must keep it alive as long as this
// object. The slot array is sized by the base class, which is built before it, and starts at -1
// for each row.
BBFireLargeBore::BBFireLargeBore(uint8_t id, uint8_t group, BBPFire* generator, const std::list<unsigned char>& kinds,
                                 UrgeCurve* curve, const float* modifiers, Valuation valuation, bool ownsGenerator)
    : BotBehaviour(id, group, generator, curve, modifiers),
      m_valuation(valuation),
      m_fire(generator),
      m_ownedGenerator(ownsGenerator ? generator : nullptr),
      m_weaponSlots(new (std::nothrow) int32_t[getCapacity()]) {
    if (!m_weaponSlots) VD_LOG_FATAL << "AI::Allocation failed";
    else std::fill(m_weaponSlots.get(), m_weaponSlots.get() + getCapacity(), -1);
    setKinds(kinds);
    makeTargetSlots();
    fillCells(0.0f, false);
    if (m_fire) m_fire->setBehaviour(this);
}

BBFireLargeBore::~BBFireLargeBore() = default;

BotBehaviour* BBFireLargeBore::build(const BBArguments& arguments) {
    return buildWithGenerator<BBFireLargeBore, BBPFire>(
        arguments, c_fireWithoutGenerator);
}

int32_t BBFireLargeBore::getWeaponSlot(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 || !m_weaponSlots ? -1 : m_weaponSlots[row];
}

void BBFireLargeBore::setFireTarget(Bot* bot, int32_t weaponSlot, bool firstFlag, bool secondFlag,
                                    bool aimFallback) {
    // The target is read from the row's slot, so setTargetSlot has to be called before this.
    const int32_t target = getTargetSlot(bot);
    bot->setFireTarget(target);
    if (!m_fire) return;
    // Only the 2-D builder accepts the aim fallback. The type check spares other builders the
    // cast, and they get the same target without that flag.
    auto* gunner = m_fire->getFireType() == 2 ? dynamic_cast<BBPFire2d*>(m_fire) : nullptr;
    if (gunner) gunner->setTarget(bot, uint32_t(target), weaponSlot, firstFlag, secondFlag, aimFallback);
    else m_fire->setTarget(bot, uint32_t(target), weaponSlot, firstFlag, secondFlag);
}

// Uses the plan builder unchecked, so it may only be reached after updateUrgeWith has found one.
// The caller decides the decision flag.
float BBFireLargeBore::noTarget(Bot* bot, int32_t row, bool flag) {
    setFlag(row, flag);
    bot->setFireTarget(-1);
    m_fire->clearPlanRequest(bot);
    setUrgency(row, 0.0f);
    setTargetSlot(row, -1);
    return 0.0f;
}

float BBFireLargeBore::updateUrge(Bot* bot, bool full, float weight) {
    Information* own = resolveFireHandle(bot->getAIHandle());
    return updateUrgeWith(bot, full, weight, own, own ? own->getMobile() : nullptr);
}

float BBFireLargeBore::updateUrgeWith(Bot* bot, bool full, float weight, Information* own, IPIMobile* ownMobile) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    if (!m_fire) {
        setFlag(row, false);
        setUrgency(row, 0.0f);
        return 0.0f;
    }
    if (full) return fullUpdate(bot, row, weight, own, ownMobile);
    // In a light update a plan request that is gone ends the bid, but the row's target slot is
    // kept for the next full update to compare with.
    if (!m_fire->isPlanRequested(bot)) {
        setFlag(row, false);
        setUrgency(row, 0.0f);
        return 0.0f;
    }
    // The target no longer resolves, so the request is withdrawn and the flag is set.
    if (!resolveFireHandle(uint32_t(getTargetSlot(bot)))) return noTarget(bot, row, true);
    setFlag(row, false);
    // The bot's fire urgency is fed again from the stored bid, as nothing is valued in a light
    // update.
    const float urgency = getUrgency(bot);
    bot->addFireUrgency(urgency);
    return urgency;
}

bool BBFireLargeBore::clearLineOfFire(Bot* bot, const Gun& gun, Information& target, const Vec3& aimPoint) {
    // Without an environment there is nothing to test against and the line counts as clear.
    if (!aiEnvironment) return true;
    // The predicted place of a moving target at the present time is where it is now: no offset.
    const AIPlayerRef* ref = bot->getPlayerRef();
    // The eye is the translation row of the player's view matrix, or the gun's own position
    // without a player.
    const Vec3 eye = ref ? ref->getViewMatrix().row(3) : gun.position;
    m_exclude.assign({gun.info->getObject(), target.getObject()});
    return !aiEnvironment->isLineBlocked(eye, aimPoint, m_exclude, false, 0.7f, 1);
}

// Runs in stages: the gun's own data, the remembered enemies, the nearby ones, then the choice
// between the best threat and the best ordinary target. Threats are written to the target slot as
// they lead; an ordinary target is written only at the end.
float BBFireLargeBore::fullUpdate(Bot* bot, int32_t row, float weight, Information* own, IPIMobile* ownMobile) {
    const float now = fireNow();
    // Both passes make a stamp cell for each candidate they ask about, so without this the cells
    // would pile up.
    m_stamps.purgeIfDue(now);

    Gun gun;
    gun.info = own;
    gun.mobile = ownMobile;
    gun.side = int32_t(bot->getSide());
    IPIPhysical* physical = own ? own->getPhysical() : nullptr;
    gun.unit = own ? own->getUnit() : nullptr;
    gun.armament = own ? own->getArmament() : nullptr;
    if (!physical || !gun.unit || !gun.armament) return noTarget(bot, row, true);
    if (AIObject* object = own->getObject())
        gun.control = static_cast<const AIObjectControlInfo*>(object->getPlugIn(AIObjectPlugInType::ControlInfo));
    gun.type = physical->getStrengthType();
    gun.position = own->getPosition();

    // Read first, since a leading threat overwrites the slot during the nearby pass.
    const int32_t previous = getTargetSlot(bot);
    const int32_t previousSlot = m_weaponSlots[row];
    BehaviourOrders orders(*bot, getId());
    float bestThreat = 0.0f;
    int32_t threatSlot = -1;
    float bestOrdinary = 0.0f;
    int32_t ordinaryHandle = -1;
    int32_t ordinarySlot = -1;
    float keepValue = 0.0f;
    bool previousSeen = false;
    bool fromNearby = false;

    const AssignedArea assigned(*bot);
    const float areaFactor = assigned.factor(gun.position);
    const FireWeapons weapons(*gun.armament);
    const float reach = weapons.getReach();
    const float ownMaxSpeed = templateMaxSpeed(gun.mobile);
    const Vec3 ownVelocity = gun.mobile ? gun.mobile->getVelocity() : Vec3();
    const float threshold = float(bot->getStrengthThreshold());
    const bool antiAircraft = gun.armament->isAntiAircraft();

    // What both passes share for one candidate: -1 when it is skipped.
    struct Scored {
        float value = -1.0f;
        float strengthSum = 0.0f;
        bool group = true;
    };
    // A candidate's worth at `p` before its pass's own factors: its threat and temperature and what the gun is
    // worth against it, weighed by its category, the orders and the area; `heatForm` allows the
    // target-temperature form.
    auto value = [&](Information& t, uint32_t handle, const Vec3& p, bool heatForm) {
        Scored scored;
        const int32_t tType = t.getPhysical()->getStrengthType();
        const float w = categoryWeight(tType);
        const float ownWorth = float(battleStrength(*gun.unit, tType));
        float area = areaFactor;
        // A fixed gun takes no cut for targets outside the assigned area.
        if (gun.mobile && assigned.exists() && !assigned.contains(p)) area *= 0.75f;
        if (heatForm && t.hasType(ITTargetTemperature)) {
            scored.group = false;
            scored.value = ownWorth * t.getWeight() * w * orders.factor(handle) * area;
            return scored;
        }
        // Anything that is not a manned unit leaves with the initial -1, which the passes take as
        // a skip; a value of 0 is not a skip.
        if (!t.getUnit() || !planworld::isVehicleTaken(handle)) return scored;
        scored.value = 0.0f;
        UnitGroupWalk walk(t, handle, gun.side);
        Information* member = nullptr;
        uint32_t memberHandle = 0;
        while (walk.next(member, memberHandle)) {
            const IPIUnit* unit = member->getUnit();
            if (!unit) continue;
            const float against = float(battleStrength(*unit, gun.type));
            // Strengths 2 and 3 against the gun, weights of 1 and a worth of 4 give 7 + 8 = 15
            // with the other factors at 1, and a strength sum of 5 to hold against the threshold.
            scored.value += (against + member->getWeight() + ownWorth) * w * orders.factor(memberHandle) * area;
            scored.strengthSum += against;
        }
        return scored;
    };
    auto engagement = [&](Information& t, float d, const Vec3& dir) {
        return fireEngagement(gun.info->hasType(ITAir), antiAircraft, t.hasType(ITAir), t.getMobile(), d, reach, dir,
                              ownVelocity, ownMaxSpeed);
    };
    // Beyond 0.89 of the reach: a fixed gun never fires; a movable one only at a target on ground it cannot enter.
    auto beyondLine = [&](Information& t) {
        // False tells the caller to skip the candidate.
        if (!gun.mobile) return false;
        const int32_t searchType = gun.mobile->getSource().getTemplate().m_vehicleNumber;
        const Vec3 at = t.getPosition();
        // Without a vehicle number or a pathfinder the ground counts as passable, so the candidate
        // is dropped.
        const bool passable = searchType == -1 || !aiPathfinding ||
                              aiPathfinding->isPositionValid(searchType, orn2::Vec2(at.x, at.z));
        return !passable;
    };
    auto place = [&](Information& t, const Vec3& fallback) {
        Vec3 p = fallback;
        if (IPIMobile* mobile = t.getMobile()) mobile->getCurrentPosition(p);
        return p;
    };

    const bool guided = m_valuation == Valuation::Guided;
    static const std::vector<MemoryEntry*> c_noContacts;
    // The guided valuation walks an empty list here, so all its candidates come from the nearby
    // pass.
    for (const MemoryEntry* contact : guided ? c_noContacts : bot->getEnemyEntries()) {
        const uint32_t handle = contact->handle;
        Information* t = fireCandidate(handle, gun.side);
        // A target stamped at 100 is passed over until 120. A new cell holds -10000.0, so a target
        // never stamped passes, and the bot's movement makes no exception here.
        if (!t || now - *findOrCreateValue(handle) < c_stampHold) continue;
        if (contact->flag && contact->engagement < 0) continue;
        const float danger = fireDangerFactor(*bot, handle, now);
        const Vec3 p = place(*t, contact->worldPoint);
        const Vec3 offset = orn2::sub(p, gun.position);
        const float d = std::max(orn2::length(offset), 0.5f);
        const Vec3 dir = orn2::scale(offset, 1.0f / d);
        int32_t slot = -1;
        const float score = weapons.best(t->getPhysical()->getStrengthType(), contact->fired, contact->hit, d, slot);
        if (!(score > 0.0f)) continue;
        const Vec3 aimPoint = orn2::transformPoint(contact->localPoint, t->getTransform());
        float memory = 1.0f;
        // A contact lost 20 s ago counts 1 / (20 × 0.05 + 1) = 0.5. It skips the yaw test below,
        // which is for contacts a fixed gun still sees.
        if (contact->lost) {
            memory = 1.0f / ((now - contact->lostTime) * 0.05f + 1.0f);
        } else if (!gun.mobile && gun.control) {
            Weapon* weapon = gun.armament->getWeapon(slot);
            const Vec3 muzzle = weapon ? weapon->getPosition() : gun.position;
            // The yaw is judged from the muzzle, or from the gun's position when the slot yields
            // no weapon. A fixed gun cannot turn its mount to a target outside its limits.
            if (!gun.control->isValidYawAiming(orn2::sub(aimPoint, muzzle))) continue;
        }
        const float e = engagement(*t, d, dir);
        // Within the line share a fixed gun needs a clear line. A movable one is not tested, as it
        // can change its place.
        if (d <= bbfirelargebore::c_lineReach * reach) {
            if (!gun.mobile && !clearLineOfFire(bot, gun, *t, aimPoint)) continue;
        } else if (!beyondLine(*t)) {
            continue;
        }
        Scored scored = value(*t, handle, p, true);
        if (scored.value < 0.0f) continue;
        // Worth falls with distance: at half the reach the ratio is 0.75 and a quarter is left,
        // and from two thirds of the reach on nothing is. The floor of 0.1 caps the factor at 0.9
        // close up.
        const float ratio = std::clamp(1.5f * d / reach, 0.1f, 1.0f);
        float v = (1.0f - ratio) * score * memory * e * danger * scored.value;
        if (scored.group && !(scored.strengthSum > threshold)) v *= c_fireThreatFactor;
        if (v > bestOrdinary) {
            bestOrdinary = v;
            ordinaryHandle = int32_t(handle);
            ordinarySlot = slot;
        }
    }

    // An anti-aircraft gun in the large-bore valuation is limited to the enemies it remembers.
    if ((guided || !antiAircraft) && aiEnvironment) {
        m_nearby.clear();
        aiEnvironment->getNearbyEnemyInformation(m_nearby, bot, c_nearbyRadius);
        // Remembered enemies are not left out, so one of them can be valued again here, without
        // its shot counts and memory factor.
        for (const uint32_t handle : m_nearby) {
            Information* t = fireCandidate(handle, gun.side);
            if (!t || now - *findOrCreateValue(handle) < c_stampHold) continue;
            const float danger = fireDangerFactor(*bot, handle, now);
            const Vec3 p = place(*t, t->getPosition());
            const Vec3 offset = orn2::sub(p, gun.position);
            const float d = std::max(orn2::length(offset), 0.5f);
            const Vec3 dir = orn2::scale(offset, 1.0f / d);
            int32_t slot = -1;
            const float score = weapons.best(t->getPhysical()->getStrengthType(), nullptr, nullptr, -1.0f, slot);
            if (!(score > 0.0f)) continue;
            // Only the large-bore valuation tests the yaw here, and it does so from the gun's
            // position rather than the muzzle.
            if (!guided && !gun.mobile && gun.control &&
                !gun.control->isValidYawAiming(bbfirelargebore::normalised(offset)))
                continue;
            const float e = engagement(*t, d, dir);
            if (d > bbfirelargebore::c_lineReach * reach && !beyondLine(*t)) continue;
            // In the large-bore valuation a heat target gets no form of its own and scores only as
            // a manned unit.
            Scored scored = value(*t, handle, p, guided);
            if (scored.value < 0.0f) continue;
            // This falls off more slowly than in the first pass: at 0.75 of the reach the ratio is
            // 0.5 and half is left, with nothing from 1.5 reaches on.
            const float ratio = std::clamp(d / (1.5f * reach), 0.1f, 1.0f);
            const float v = (1.0f - ratio) * score * e * danger * bbfirelargebore::c_nearbyFactor * scored.value;
            // A heat target (only the guided valuation forms one here) is a threat by what it is.
            if (!scored.group || scored.strengthSum > threshold) {
                // The previous target is noted only among threats, so an ordinary one gets no
                // advantage for having been chosen before.
                if (int32_t(handle) == previous) {
                    previousSeen = true;
                    keepValue = v;
                }
                if (v > bestThreat) {
                    bestThreat = v;
                    setTargetSlot(row, int32_t(handle));
                    threatSlot = slot;
                }
            } else if (v > bestOrdinary) {
                bestOrdinary = v;
                ordinaryHandle = int32_t(handle);
                ordinarySlot = slot;
                fromNearby = true;
            }
        }
    }

    const float radio = fireRadioFactor(bot->getBotIndex());
    if (bestThreat > 0.0f) {
        int32_t handedSlot = m_weaponSlots[row];
        // With a best threat of 1.0, a previous target at 0.9 stays since 0.9 × 1.2 = 1.08, while
        // one at 0.8 gives 0.96 and is replaced. A previous target that is itself the best also
        // passes.
        if (previousSeen && keepValue * c_fireKeepFactor > bestThreat) {
            setTargetSlot(row, previous);
            m_weaponSlots[row] = previousSlot;
            handedSlot = threatSlot;
        } else {
            previousSeen = false;
        }
        // Comes after the keep test, because the hand-over reads whichever target now stands in
        // the row.
        setFireTarget(bot, handedSlot, false, false, true);
        // For a threat the order weight goes in before the curve and so also shapes what the bot's
        // fire urgency receives.
        bestThreat *= orders.untargeted();
        setFlag(row, !previousSeen);
        const float urgency = fastRiseCurve(2.0f * bestThreat) * radio * weight;
        bot->addFireUrgency(urgency);
        setUrgency(row, urgency);
        return urgency;
    }
    // Neither class offered anything above 0, so the request is withdrawn.
    if (!(bestOrdinary > 0.0f)) return noTarget(bot, row, !previousSeen);
    setFlag(row, !previousSeen);
    setTargetSlot(row, ordinaryHandle);
    setFireTarget(bot, ordinarySlot, false, false, fromNearby);
    // The value multiplies its own curve and the step's weight is left out: a best of 0.3 gives
    // fastRiseCurve(0.6) × radio × 0.3.
    float urgency = fastRiseCurve(2.0f * bestOrdinary) * radio * bestOrdinary;
    bot->addFireUrgency(urgency);
    // Applied after the bot's fire urgency was fed, so the order weight changes only the stored
    // and returned bid.
    urgency *= orders.untargeted();
    setUrgency(row, urgency);
    return urgency;
}

}  // namespace kesk::vd::ai
