/*
 * Builds the attack plan of an aircraft. build picks a weapon by the target's strength type,
 * gathers weapon index, approach distance, attack kind and precision in one AircraftAttackInfo,
 * and passes that record to buildAttackTree, which shapes the flight around the block made by
 * buildAimAndFireBlock. The attack kind set by classify steers both tree builders, so it must be
 * filled in before either runs. keepsPlan decides whether a running plan still fits the request.
 */
#include "AI/BBPFire3d.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "AI/AIBotActionPlan/BAPAAimAt.h"
#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCConPrecision.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPConWeapon.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Bot.h"
#include "AI/IAISettings.h"
#include "AI/IBotManager.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/Weapon.h"
#include "AI/WeaponChoice.h"
#include "AI/WeaponTemplate.h"
#include "Engine/Io/Input/PlayerInputMap.h"

namespace kesk::vd::ai {

using orn2::Vec2;
using orn2::Vec3;

namespace bbpfire3d {
namespace {

constexpr uint32_t c_anyWeapon = 7;
constexpr float c_chaseHeight = 50.0f;
// The heat at which an engagement breaks off: lower in a chase than in a run at a ground target.
constexpr float c_chaseHeat = 0.5f;
constexpr float c_runHeat = 0.8f;
constexpr float c_frontDistance = 10.0f;

Information* resolve(uint32_t handle) { return aiHandleTable ? aiHandleTable->resolve(handle) : nullptr; }

// A control mask as a statement's resource mask: the value, and its sign spread over the high half.
uint32_t low(int32_t mask) { return uint32_t(mask); }
uint32_t high(int32_t mask) { return mask < 0 ? ~0u : 0u; }

float sign(float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; }

// What the tree builders read of the bot's own aircraft.
struct Flight {
    Information* own = nullptr;
    IPIArmament* armament = nullptr;
    // Null for a unit that cannot move; attack kind 3 is the one that does without it.
    const AITemplateMobile* motion = nullptr;
    int32_t driveMask = 0;
    int32_t aimMask = 0;
};

// Fails without an armament or a control plug-in, yet leaves own and armament as it found them:
// buildAimAndFireBlock drops the answer and tests armament. A unit without a mobile part is no
// failure.
bool readFlight(Bot& bot, Flight& out) {
    out.own = resolve(bot.getAIHandle());
    out.armament = out.own ? out.own->getArmament() : nullptr;
    auto* control = out.own ? static_cast<IPIControlInfo*>(out.own->getPlugIn(InformationPlugInType::ControlInfo))
                            : nullptr;
    if (!out.armament || !control) return false;
    const AITemplateControlInfo& controls = control->getSource().getTemplate();
    out.driveMask = controls.getDriveControls();
    out.aimMask = controls.getAimControls();
    const IPIMobile* mobile = out.own->getMobile();
    out.motion = mobile ? &mobile->getSource().getTemplate() : nullptr;
    return true;
}

}  // namespace
}  // namespace bbpfire3d

BBPFire3d::BBPFire3d(int32_t behaviourId) : BBPFire(behaviourId, "BBPFire3d") {}

void BBPFire3d::setTarget(Bot* bot, uint32_t target, int32_t weaponIndex, bool firstFlag, bool secondFlag) {
    store(bot, target, weaponIndex);
    storeFlags(firstFlag, secondFlag);
}

// Kind 0 is a chase, 1 a direct run, 2 an indirect run, 3 a bot that cannot move. A box of 10 x 4
// x 4 has a largest extent of 10 and a mean of 6: kinds 0 and 3 get a precision of 8, kind 1 gets
// 6, and kind 2 is lifted to its floor of 10.
void BBPFire3d::classify(bool ownMoves, bool targetOnGround, bool indirect, const float* box,
                         AircraftAttackInfo& record) {
    const float extents[3] = {box[3] - box[0], box[4] - box[1], box[5] - box[2]};
    const float largest = std::max({extents[0], extents[1], extents[2]});
    const float mean = (extents[0] + extents[1] + extents[2]) / 3.0f;
    // A bot that cannot move aims as a chasing one does.
    if (!ownMoves || !targetOnGround) {
        record.attackKind = ownMoves ? 0 : 3;
        record.precision = std::max(0.8f * largest, 0.5f);
    } else if (indirect) {
        record.attackKind = 2;
        record.precision = std::max(mean, 10.0f);
    } else {
        record.attackKind = 1;
        record.precision = std::max(mean, 5.0f);
    }
}

// Finds where a circle of radius reach around the position crosses the edge that ahead lies
// beyond; the y of a Vec2 is the world's z. From (300, 60) with a reach of 100 and a heading of
// (0.6, -0.8), ahead is (360, -20). The edge is z = 0, the offset 60, the step across 80 and the
// answer (380, 0). Beyond a corner the z edge is taken.
Vec2 BBPFire3d::edgePoint(const Vec2& position, const Vec2& forward, const Vec2& ahead, float reach, float sizeX,
                          float sizeZ) {
    using bbpfire3d::sign;
    // Outside the map or on a short heading the root would be negative: the point on the edge straight across.
    auto across = [reach](float offset) { return std::sqrt(std::max(0.0f, reach * reach - offset * offset)); };
    if (ahead.y < 0.0f || ahead.y > sizeZ) {
        const float z = ahead.y < 0.0f ? 0.0f : sizeZ;
        return Vec2(position.x + sign(forward.x) * across(position.y - z), z);
    }
    // Counts on ahead lying outside the map: a point inside would end up on the sizeX edge.
    const float x = ahead.x < 0.0f ? 0.0f : sizeX;
    return Vec2(x, position.y + sign(forward.y) * across(position.x - x));
}

// Compares target and first flag; a different weapon index does not replace the plan. Type and
// kind are both tested before the casts, as a wrapper need not be a fire wrapper.
bool BBPFire3d::keepsPlan(Bot* bot, BAPStatement* plan) {
    if (plan->getType() != BAPSTInfoWrapper) return false;
    auto* wrapper = static_cast<BAPInfoWrapper*>(plan);
    if (wrapper->getInfoKind() != BAPInfoWrapper::c_fire) return false;
    auto* fire = static_cast<BAPIWFire*>(wrapper);
    return fire->getTarget() == getTarget(bot) && fire->getFlagA() == getFirstFlag();
}

BAPStatement* BBPFire3d::build(Bot* bot) {
    const uint32_t target = getTarget(bot);
    Information* t = bbpfire3d::resolve(target);
    Information* own = bbpfire3d::resolve(bot->getAIHandle());
    IPIArmament* armament = own ? own->getArmament() : nullptr;
    IPIPhysical* ownPhysical = own ? own->getPhysical() : nullptr;
    IPIPhysical* targetPhysical = t ? t->getPhysical() : nullptr;
    // A target that did not resolve has no physical part either, so this test also covers t for
    // the rest of the method, as armament covers own.
    if (!armament || !ownPhysical || !own->getPlugIn(InformationPlugInType::ControlInfo) || !targetPhysical)
        return nullptr;
    AircraftAttackInfo record;
    record.weaponIndex = chooseWeaponByStrength(getWeaponIndex(bot), targetPhysical->getStrengthType(),
                                                &armament->getWeapons(), bbpfire3d::c_anyWeapon);
    Weapon* weapon = armament->getWeapon(record.weaponIndex);
    if (!weapon) {
        if (AIObject* object = own->getObject()) object->refreshPlugIns();
        return nullptr;
    }
    // Radii of 8 and 4 give 24; a target that cannot move counts as 0, which gives 16.
    record.approachDistance =
        2.0f * (ownPhysical->getRadius() + (t->getMobile() ? targetPhysical->getRadius() : 0.0f));
    // Needs the weapon's template, hence its place after the null test, and fills the kind and
    // precision that the tree builders read.
    classify(own->getMobile() != nullptr, t->hasType(ITGround), weapon->getTemplate().m_indirect,
             targetPhysical->getBoundingBox(), record);
    BAPStatement* body = buildAttackTree(bot, record);
    if (!body) return nullptr;
    // The fire mode stays the wrapper's own -1: the aircraft's plan has but the one.
    return make<BAPIWFire>(target, getFirstFlag(), false, uint32_t(record.weaponIndex), ~0u, body, getBehaviourId());
}

// Three shapes come out. Kind 3 is the bare aim-and-fire block, kind 0 a loop that fires in reach
// and sight and follows otherwise, kinds 1 and 2 a loop that switches between a run at the target
// and a turn away and back. On null, build makes no plan.
BAPStatement* BBPFire3d::buildAttackTree(Bot* bot, const AircraftAttackInfo& record) {
    using namespace bbpfire3d;
    Flight flight;
    if (!readFlight(*bot, flight)) return nullptr;
    Weapon* weapon = flight.armament->getWeapon(record.weaponIndex);
    if (!weapon) return nullptr;
    flight.armament->getSource().setActiveWeapon(record.weaponIndex, int32_t(bot->getSide()));
    // Has to come before the motion test, which would turn away a unit that cannot move.
    if (record.attackKind == 3) return buildAimAndFireBlock(bot, record);
    if (record.attackKind < 0 || record.attackKind > 2 || !flight.motion) return nullptr;

    const int32_t id = getBehaviourId();
    const uint32_t target = getTarget(bot);
    Information* t = resolve(target);
    const IPIUnit* unit = t ? t->getUnit() : nullptr;
    const float sizeX = aiSettings ? aiSettings->getWorldMapSizeX() : 0.0f;
    const float sizeZ = aiSettings ? aiSettings->getWorldMapSizeZ() : 0.0f;
    const Bot* targetBot = botManager && t ? botManager->getBotByAIObject(t->getObject()) : nullptr;
    const bool lowDetailTarget = targetBot && targetBot->getLodLevel() > BLLFull;
    const float maxSpeed = flight.motion->m_maxSpeed;
    const float maxRange = weapon->getTemplate().m_maxRange;
    const uint32_t driveLow = low(flight.driveMask), driveHigh = high(flight.driveMask);
    const bool chase = record.attackKind == 0;

    // While the target lives (and is manned, if it was) and the weapon is cool enough.
    auto* engaged = make<BAPConAnd>();
    engaged->addCondition(make<BAPConObjectExists>(target));
    if (unit && unit->getSource().isVehicleTaken()) engaged->addCondition(make<BAPConObjectOccupied>(target));
    engaged->addCondition(make<BAPConNot>(make<BAPConObjectHealth>(target, 0.0f)));
    if (weapon->canOverheat())
        engaged->addCondition(make<BAPConWeaponHeat>(createPlanVariable<Weapon*>(bot->getVariables(), weapon),
                                                     chase ? c_chaseHeat : c_runHeat));
    // Puts engaged into the tree, so it may be called once for a plan; the chase and the run each
    // do so. Outside c_zoneMargin the attack gives way to a flight to the map's centre, which ends
    // by its own margin, c_returnMargin.
    auto loop = [&](BAPStatement* attack) {
        const Vec3 centre(0.5f * sizeX, c_returnHeight, 0.5f * sizeZ);
        auto* back = make<BAPAMoveTo3d>(bot, centre, maxSpeed, maxSpeed, make<BAPConInsideBattleZone>(c_returnMargin),
                                        driveLow, driveHigh, c_returnHeight, id);
        return make<BAPFlowCWhile>(
            engaged, make<BAPFlowCIf>(make<BAPConInsideBattleZone>(c_zoneMargin), attack, back, id, true), id);
    };
    // Makes new conditions on each call: the chase needs one set for its branch and another to end
    // the follow move.
    auto inReachAndSight = [&](float nearest) {
        auto* both = make<BAPConAnd>();
        both->addCondition(make<BAPConObjectDistance>(target, nearest, maxRange, false, false));
        both->addCondition(make<BAPConObjectLineOfFire>(target, lowDetailTarget));
        return both;
    };

    if (chase) {
        BAPStatement* fire = buildAimAndFireBlock(bot, record);
        auto* follow = make<BAPAMoveTo3dObject>(target, record.approachDistance, maxSpeed, 0.5f * maxSpeed,
                                                c_chaseHeight, inReachAndSight(0.8f), driveLow, driveHigh, id);
        return loop(make<BAPFlowCIf>(inReachAndSight(0.9f), fire, follow, id, false));
    }

    const bool direct = record.attackKind == 1;
    const float height = direct ? 200.0f : 100.0f;
    BAPStatement* away = nullptr;
    if (direct) {
        // With a maxRange of 400 this leg lasts until the target is 600 away.
        away = make<BAPAMoveTo3dDirection>(
            1.5f * maxRange, maxSpeed, maxSpeed,
            make<BAPConNot>(make<BAPConObjectDistance>(target, 1.5f * maxRange, false, true)), driveLow, driveHigh,
            height, id);
    } else {
        // Here the leg is measured by the turn radius and not by the weapon: a radius of 100 ends
        // it once the target is 130 away.
        const float reach = 1.3f * flight.motion->m_turnRadius;
        auto* clear = make<BAPConNot>(make<BAPConObjectDistance>(target, reach, false, true));
        const Vec3 at = flight.own->getPosition();
        const Vec3 forward = flight.own->getForward();
        const Vec2 heading(forward.x, forward.z);
        const Vec2 ahead(at.x + reach * heading.x, at.z + reach * heading.y);
        const Vec2 p(std::max(std::min(at.x, sizeX), 0.0f), std::max(std::min(at.z, sizeZ), 0.0f));
        // Judged once, when the tree is built. With the point ahead inside the map the aircraft
        // takes a plain away leg; otherwise it is sent to a point on the edge, so the leg does not
        // lead off the map.
        if (ahead.x >= 0.0f && ahead.x <= sizeX && ahead.y >= 0.0f && ahead.y <= sizeZ) {
            away = make<BAPAMoveTo3dDirection>(1.5f * maxRange, maxSpeed, maxSpeed, clear, driveLow, driveHigh, height,
                                               id);
        } else {
            // The edge is judged by the point ahead of the true position, the turn made from the clamped one.
            const Vec2 q = edgePoint(p, heading, ahead, reach, sizeX, sizeZ);
            away = make<BAPAMoveTo3dDirection>(Vec3(q.x, height, q.y), maxSpeed, maxSpeed, forward, clear, driveLow,
                                               driveHigh, height, id);
        }
    }
    // The turn lock is on for the run and off for the approach. Each branch sets it, so a switch
    // between them puts it right.
    auto* run = make<BAPCombinerParallel>(id);
    run->addStatement(make<BAPICTurnLock>(true));
    run->addStatement(buildAimAndFireBlock(bot, record));
    // Serial, so the way back starts when the away leg is over; it ends once the target is in
    // front again.
    auto* turn = make<BAPCombinerSerial>(id);
    turn->addStatement(away);
    turn->addStatement(make<BAPAMoveTo3dObject>(target, record.approachDistance, maxSpeed, maxSpeed, height,
                                                make<BAPConObjectInFront>(target, 0.0f), driveLow, driveHigh, id));
    auto* approach = make<BAPCombinerParallel>(id);
    approach->addStatement(make<BAPICTurnLock>(false));
    approach->addStatement(turn);
    auto* ahead = make<BAPConAnd>();
    ahead->addCondition(make<BAPConObjectInFront>(target, c_frontDistance));
    auto* body = make<BAPCombinerSerial>(id);
    body->addStatement(loop(make<BAPFlowCIf>(ahead, run, approach, id, true)));
    // The loop can end in the middle of a run with the lock still on, so it is released once more
    // afterwards.
    body->addStatement(make<BAPICTurnLock>(false));
    return body;
}

// Answers a block in every case, an empty one without a weapon, so callers can add it untested.
// The serial order matters: select the weapon and release controls, reload if empty, then aim and
// fire together.
BAPStatement* BBPFire3d::buildAimAndFireBlock(Bot* bot, const AircraftAttackInfo& record) {
    using namespace bbpfire3d;
    const int32_t id = getBehaviourId();
    const uint32_t target = getTarget(bot);
    Flight flight;
    readFlight(*bot, flight);
    Weapon* weapon = flight.armament ? flight.armament->getWeapon(record.weaponIndex) : nullptr;
    auto* block = make<BAPCombinerSerial>(id);
    if (!weapon) return block;
    const WeaponTemplate& w = weapon->getTemplate();

    const PlayerInputBinding activate = w.m_weaponActivate;
    if (activate.id == PlayerInputBinding::c_none) {
        block->addStatement(make<BAPAResetControls>(false, true, true, id));
    } else {
        auto* select = make<BAPCombinerParallel>(id);
        select->addStatement(make<BAPAResetControls>(false, true, true, id));
        select->addStatement(make<BAPATrigger>(uint32_t(activate.id), make<BAPConTrue>(), make<BAPConFalse>(),
                                               low(activate.bit()), high(activate.bit()), id));
        block->addStatement(select);
    }
    if (!weapon->isAutoReload()) {
        BotScriptVariableList& variables = bot->getVariables();
        BAPIntVariable* limit = createPlanVariable<int32_t>(variables, 0);
        BAPWeaponVariable* held = createPlanVariable<Weapon*>(variables, weapon);
        const uint32_t reload = uint32_t(orn2::io::c_PIReload);
        block->addStatement(make<BAPFlowCIf>(
            make<BAPConWeaponMagAmmo>(held, limit, false),
            make<BAPATrigger>(reload, make<BAPConTrue>(), make<BAPConFalse>(), 1u << reload, 0u, id), nullptr, id,
            false));
    }
    auto* fire = make<BAPCombinerParallel>(id);
    // The precision conditions below are given this statement, so it stays in the same fire block
    // as the trigger that uses them.
    auto* aim = make<BAPAAimAtObject3d>(bot, target, Vec3(), make<BAPConFalse>(), low(flight.aimMask),
                                        high(flight.aimMask), id, record.attackKind == 1 ? 50.0f : 75.0f, 150.0f);
    fire->addStatement(aim);
    auto* ready = make<BAPConAnd>();
    // Kind 2 fires on the bomb precision alone; the other kinds must also have the target within
    // maxRange.
    if (record.attackKind != 2)
        ready->addCondition(make<BAPConObjectDistance>(target, w.m_maxRange, false, false));
    if (record.attackKind == 1 || record.attackKind == 2)
        ready->addCondition(make<BAPCConBombPrecision3d>(aim, record.precision, record.attackKind == 2));
    else
        ready->addCondition(make<BAPCConPrecision3d>(target, aim, record.precision, !w.m_burst));
    const PlayerInputBinding trigger = w.m_weaponFire;
    // The stop condition is never true in both forms, so neither a spent round nor heat ends the
    // trigger here. In the trees for kinds 0 to 2 the heat test sits in the engaged condition
    // around this block.
    if (w.m_burst)
        fire->addStatement(make<BAPATriggerContinously>(uint32_t(trigger.id), ready, nullptr, make<BAPConFalse>(),
                                                        low(trigger.bit()), high(trigger.bit()), id));
    else
        fire->addStatement(make<BAPATrigger>(uint32_t(trigger.id), ready, make<BAPConFalse>(), low(trigger.bit()),
                                             high(trigger.bit()), id));
    block->addStatement(fire);
    return block;
}

}  // namespace kesk::vd::ai
