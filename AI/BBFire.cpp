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
#include "AI/BehaviourRecord.h"
#include "AI/Bot.h"
#include "AI/FireScoring.h"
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

constexpr float c_deepWater = 0.75f;
constexpr float c_threatFactor = 0.33f;

Information* resolve(uint32_t handle) { return aiHandleTable ? aiHandleTable->resolve(handle) : nullptr; }

float now() { return aiTimer ? aiTimer->getTime() : 0.0f; }

float maxSpeedOf(const IPIMobile* mobile) { return mobile ? mobile->getSource().getTemplate().m_maxSpeed : 0.0f; }

// What the bot itself is and carries, for one full update.
struct Own {
    Information* info = nullptr;
    IPIMobile* mobile = nullptr;
    IPIUnit* unit = nullptr;
    IPIArmament* armament = nullptr;
    Vec3 position;
    int32_t type = 0;
    int32_t secondType = 0;
    bool exposed = false;
};

}  // namespace
}  // namespace bbfire

using namespace bbfire;

float BBFire::preferenceFunction(float x) {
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
    if (m_fire) m_fire->setBehaviour(this);
}

BBFire::~BBFire() = default;

namespace bbfire {
namespace {

template <typename Behaviour>
BotBehaviour* buildFire(const BBArguments& arguments) {
    return buildWithGenerator<Behaviour, BBPFire>(arguments,
                                                  "A fire behaviour needs a fire plan generator: built without one");
}

}  // namespace
}  // namespace bbfire

BotBehaviour* BBFire::build(const BBArguments& arguments) { return buildFire<BBFire>(arguments); }

BotBehaviour* BBFireInfantery::build(const BBArguments& arguments) { return buildFire<BBFireInfantery>(arguments); }

void BBFireInfantery::setFireTarget(Bot* bot, int32_t weaponSlot, bool firstFlag, bool secondFlag) {
    BBFire::setFireTarget(bot, weaponSlot, firstFlag, secondFlag);
}

void BBFire::setFireTarget(Bot* bot, int32_t weaponSlot, bool firstFlag, bool secondFlag) {
    const int32_t target = getTargetSlot(bot);
    bot->setFireTarget(target);
    if (m_fire) m_fire->setTarget(bot, uint32_t(target), weaponSlot, firstFlag, secondFlag);
}

float* BBFire::findOrCreateValue(uint32_t handle) {
    auto found = m_stamps.find(handle);
    if (found != m_stamps.end()) return found->second.get();
    float* cell = new (std::nothrow) float(c_freshStamp);
    if (!cell) {
        VD_LOG_FATAL << "AI::Allocation failed";
        return nullptr;
    }
    m_stamps.emplace(handle, std::unique_ptr<float>(cell));
    return cell;
}

void BBFire::purge(float time) {
    for (auto at = m_stamps.begin(); at != m_stamps.end();) {
        if (resolve(at->first)) ++at;
        else at = m_stamps.erase(at);
    }
    m_lastPurge = time;
}

float BBFire::drawPreference(uint32_t ownHandle, uint32_t contactHandle) {
    m_random.setSeed(ownHandle + 2u * contactHandle);
    return m_random.uniform();
}

BBFire::Assigned BBFire::assignedObject(Bot*, const Vec3&) { return Assigned::None; }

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
    if (!resolve(uint32_t(getTargetSlot(bot)))) return noTarget(bot, row);
    setFlag(row, false);
    const float urgency = getUrgency(bot);
    bot->addFireUrgency(urgency);
    return urgency;
}

float BBFire::fullUpdate(Bot* bot, int32_t row, float weight) {
    const float time = now();
    const float* weights = fireCategoryWeights();
    if (time - m_lastPurge > c_purgeInterval) purge(time);

    const int32_t side = int32_t(bot->getSide());
    Own own;
    own.info = resolve(bot->getAIHandle());
    if (!own.info) return noTarget(bot, row);
    IPIPhysical* ownPhysical = own.info->getPhysical();
    own.unit = own.info->getUnit();
    own.armament = own.info->getArmament();
    own.mobile = own.info->getMobile();
    if (!ownPhysical || !own.unit || !own.armament) return noTarget(bot, row);
    own.position = own.info->getPosition();
    if (!own.info->hasType(ITNaval) && !own.info->hasType(ITAir) && vdEnvironment &&
        vdEnvironment->getWaterHeight(own.position.x, own.position.z) -
                vdEnvironment->getHeight(own.position.x, own.position.z) >
            c_deepWater)
        return noTarget(bot, row);
    own.type = ownPhysical->getStrengthType();
    own.exposed = own.unit->getSource().getTemplate().m_hasExposedSoldier;
    if (own.exposed) {
        const AIPlayerRef* ref = bot->getPlayerRef();
        orn2::world::IPlayer* player = ref ? ref->getPlayer() : nullptr;
        AIObject* soldier = player ? aiObjectOf(player->getDefaultVehicle()) : nullptr;
        Information* soldierInfo = soldier ? resolve(soldier->getInformationHandle(side)) : nullptr;
        IPIPhysical* soldierPhysical = soldierInfo ? soldierInfo->getPhysical() : nullptr;
        if (!soldierPhysical) return noTarget(bot, row);
        own.secondType = soldierPhysical->getStrengthType();
    }
    const Assigned ownArea = assignedObject(bot, own.position);
    const float areaFactor = ownArea == Assigned::Outside ? 0.75f : 1.0f;
    const float ownMaxSpeed = maxSpeedOf(own.mobile);
    const float ownSpeed = own.mobile ? own.mobile->getSpeed() : 0.0f;
    const Vec3 ownVelocity = own.mobile ? own.mobile->getVelocity() : Vec3();
    // What the weapons bring to every candidate: their templates, rounds and together their reach.
    FireWeapons weapons;
    weapons.load(own.armament->getWeapons());
    const float reach = weapons.reach;
    OrderScale orders(*bot, getId());

    float best = 0.0f;
    int32_t bestSlot = -1;
    const int32_t previous = getTargetSlot(bot);
    bool previousSeen = false;
    float previousValue = 0.0f;
    const uint32_t ownHandle = bot->getAIHandle();
    const float threshold = float(bot->getStrengthThreshold());

    for (const MemoryEntry* contact : bot->getEnemyEntries()) {
        const uint32_t handle = contact->handle;
        Information* t = resolve(handle);
        if (!isFireCandidate(t, side)) continue;
        IPIPhysical* physical = t->getPhysical();
        if (contact->flag && contact->engagement < 0) continue;
        IPIMobile* mobile = t->getMobile();
        if (time - *findOrCreateValue(handle) < c_stampHold) {
            const float speedSum = ownSpeed + (mobile ? mobile->getSpeed() : 0.0f);
            if (speedSum < 2.0f) continue;
            bot->setPrecisionTime(time);
        }

        float dangerTime = 0.0f;
        const float danger =
            bot->getDangerTime(handle, dangerTime) ? 1.5f - 0.5f * std::clamp((time - dangerTime) / 30.0f, 0.0f, 1.0f)
                                                   : 1.0f;
        Vec3 position = contact->worldPoint;
        if (mobile) mobile->getCurrentPosition(position);
        const Vec3 d = orn2::sub(position, own.position);
        const float span = orn2::length(d);
        const Vec3 dir = span > 0.0f ? orn2::scale(d, 1.0f / span) : d;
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
            if (!own.mobile) continue;
            memory = 1.0f / ((time - contact->lostTime) * 0.05f + 1.0f);
        }

        const int32_t tType = physical->getStrengthType();
        float bestScore = 0.0f;
        const int32_t slot = weapons.bestSlot(tType, contact->fired, contact->hit, bestScore);
        if (bestScore == 0.0f || slot < 0) continue;

        float placeFactor = areaFactor;
        if (own.mobile && !own.info->hasType(ITAir) && ownArea != Assigned::None &&
            assignedObject(bot, position) == Assigned::Outside)
            placeFactor *= 0.75f;

        const Vec3 velocity = mobile ? mobile->getVelocity() : Vec3();
        const float speed = orn2::length(velocity);
        float engage = -1.0f;
        if (t->hasType(ITAir) && !own.armament->isAntiAircraft()) {
            if (dist > 0.5f * reach || speed > 5.0f) engage = 0.0f;
        } else if (t->hasType(ITAir)) {
            if (dist < 0.9f * reach) engage = 1.0f;
        }
        if (engage < 0.0f) {
            if (!mobile) {
                engage = 1.0f;
                placeFactor = 0.5f;
            } else if (dist <= reach) {
                placeFactor = 0.5f;
                engage = 1.0f / (0.5f * speed + 1.0f);
            } else {
                engage = 0.25f;
                if (maxSpeedOf(mobile) - ownMaxSpeed > 5.0f) {
                    const float opening = std::max(0.0f, orn2::dot(dir, velocity) - orn2::dot(dir, ownVelocity));
                    const Vec3 sideways(dir.z, 0.0f, -dir.x);
                    const float lateral =
                        std::max(0.0f, orn2::dot(sideways, velocity) - orn2::dot(sideways, ownVelocity));
                    engage = 0.25f / (0.5f * speed + 2.0f * lateral + 2.0f * opening + 1.0f);
                }
            }
        }

        if (dist > reach) {
            if (!own.mobile || dist - reach > 5.0f * ownMaxSpeed) continue;
        } else if (!own.mobile && aiEnvironment) {
            // The predicted place of a moving target at the present time is where it is now: no offset.
            const AIPlayerRef* ref = bot->getPlayerRef();
            const Vec3 eye = ref ? ref->getViewMatrix().row(3) : own.position;
            m_exclude.assign({own.info->getObject(), t->getObject()});
            if (aiEnvironment->isLineBlocked(eye, aimPoint, m_exclude, bot->getLodLevel() != BLLFull, 0.7f, 1))
                continue;
        }

        const float w = tType >= 0 && uint32_t(tType) < c_combatStrengthTypeCount ? weights[tType] : 0.0f;
        const float ownWorth = float(battleStrengthOf(*own.unit, tType));
        float value = 0.0f;
        float threat = 0.0f;
        const bool unitTarget = !t->hasType(ITTargetTemperature);
        if (unitTarget) {
            if (!t->getUnit() || !planworld::isVehicleTaken(handle)) continue;
            AIObject* object = t->getObject();
            int32_t walk = -1;
            Information* part = t;
            uint32_t partHandle = handle;
            AIObject* next = object ? object->getFirstPart(walk) : nullptr;
            while (part) {
                const IPIUnit* unit = part->getUnit();
                if (unit) {
                    if (Information* vehicle = resolve(unit->getVehicleHandle(side)))
                        if (vehicle->getUnit()) unit = vehicle->getUnit();
                    const int32_t against = battleStrengthOf(*unit, own.type);
                    threat += float(against);
                    const int32_t x =
                        own.exposed ? std::max(against, battleStrengthOf(*unit, own.secondType)) : against;
                    value += (float(x) + part->getWeight() + ownWorth) * w * orders.of(partHandle) * placeFactor;
                }
                if (!next) break;
                partHandle = next->getInformationHandle(side);
                part = resolve(partHandle);
                next = object->getNextPart(walk);
            }
        } else {
            value = orders.of(handle) * ownWorth * t->getWeight() * w * placeFactor;
        }

        const float fade = std::max(0.0f, 1.0f - dist / (1.5f * reach));
        value *= fade * bestScore * memory * engage * danger * placeFactor;
        const WeaponTemplate& chosen = *weapons.templates[slot];
        const float reachShare = (chosen.m_minRange + 0.1f * (chosen.m_maxRange - chosen.m_minRange)) / dist;
        value *= m_preference.evaluate(drawPreference(ownHandle, handle), true) * reachShare;
        if (unitTarget && !(threat > threshold)) value *= c_threatFactor;
        if (int32_t(handle) == previous) {
            previousSeen = true;
            previousValue = value;
        }
        if (value > best) {
            best = value;
            bestSlot = slot;
            setTargetSlot(row, int32_t(handle));
        }
    }

    const float radio = fireRadioFactor(bot->getBotIndex());
    if (!(best > 0.0f)) {
        setFlag(row, !previousSeen);
        bot->setFireTarget(-1);
        m_fire->clearPlanRequest(bot);
        setUrgency(row, 0.0f);
        setTargetSlot(row, -1);
        return 0.0f;
    }
    int32_t preferred = -1;
    if (previousSeen && previousValue * c_keepFactor > best) {
        setTargetSlot(row, previous);
        preferred = bestSlot;
    } else {
        previousSeen = false;
    }
    setFireTarget(bot, preferred, false, false);
    best *= orders.whole();
    setFlag(row, !previousSeen);
    const float urgency = fastRiseCurve(2.0f * best) * radio * weight;
    bot->addFireUrgency(urgency);
    setUrgency(row, urgency);
    return urgency;
}

}  // namespace kesk::vd::ai
