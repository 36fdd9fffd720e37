/*
 * Turns a bot's stored target into a plan tree for changing vehicle or seat. setTarget fills two
 * arrays indexed by the bot's row and raises the request, so it has to come before build, which
 * reads the target back from there. build then picks a tree by what the bot's own object is: a
 * soldier, a seat change, an object without a mobile plug-in, or a driver. Whatever it picks goes
 * through wrapChange, whose label keepsPlan later compares with the stored target. Builders that
 * need no driving skip build's choice and go through buildWithoutDriving.
 */
#include "AI/BBPChange.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIBotActionPlan/BAPAMoveToObject.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPBookkeeping.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPConWeapon.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Input/PlayerInputMap.h"

namespace kesk::vd::ai {

using orn2::Vec2;
using orn2::Vec3;

namespace bbpchange {
namespace {

constexpr float c_flyingApproach = 0.5f;
constexpr float c_flyingHeight = 25.0f;
constexpr float c_pointSpeedShare = 0.75f;
constexpr float c_objectSpeedShare = 0.5f;
constexpr float c_walkTolerance = 0.5f;
// The low mask word passed to the triggers next to c_PIUse, with a high word of 0. The bail-out
// and landing-craft builders get theirs from inputMask instead, so the two have to agree.
constexpr uint32_t c_useMask = 0x400;
constexpr float c_unitEpsilon = 1.1920929e-7f;
constexpr float c_zeroLength = 1.4210855e-14f;

// Handles are looked up anew at each build and not kept as pointers; a missing table gives null,
// just like an object that is gone.
Information* resolve(uint32_t handle) { return aiHandleTable ? aiHandleTable->resolve(handle) : nullptr; }

// The ground direction as the builder normalises it: a unit vector unchanged, a null one zero.
Vec2 normalisedGround(const Vec3& v) {
    const float squared = v.x * v.x + v.z * v.z;
    if (std::fabs(squared - 1.0f) < c_unitEpsilon) return Vec2(v.x, v.z);
    // Compared with the squared length, so the cut-off is a length of about 1.2e-7. It keeps the
    // division below away from zero when the vector points straight up or down.
    if (squared < c_zeroLength) return Vec2(0.0f, 0.0f);
    const float length = std::sqrt(squared);
    return Vec2(v.x / length, v.z / length);
}

// What the builder reads of the bot's own object.
struct Own {
    Information* info = nullptr;
    const IPIMobile* mobile = nullptr;
    float maxSpeed = 0.0f;
    // Stays -1, with maxSpeed 0, when the bot's object has no mobile plug-in.
    int32_t searchType = -1;
    uint32_t driveLow = 0;
    uint32_t driveHigh = 0;
};

}  // namespace
}  // namespace bbpchange


BBPChange::BBPChange(int32_t behaviourId) : BBPChange(behaviourId, "BBPChange") {}

BBPChange::BBPChange(int32_t behaviourId, const char* builder) : BBPPattern(behaviourId, builder) {
    // At least one row, so that a capacity of 0 still gives arrays with a cell to fill.
    const uint32_t rows = std::max<uint32_t>(getCapacity(), 1);
    m_targets.reset(new (std::nothrow) uint32_t[rows]);
    m_seatChanges.reset(new (std::nothrow) uint8_t[rows]);
    if (!m_targets || !m_seatChanges) {
        VD_LOG_FATAL << "AI::Allocation failed";
        return;
    }
    // new leaves the cells unset; filling them lets getTarget answer c_noHandle for a bot that was
    // never given a target.
    std::fill_n(m_targets.get(), rows, c_noHandle);
    std::fill_n(m_seatChanges.get(), rows, uint8_t(0));
}

BBPChange::~BBPChange() = default;

PlanGenerator* BBPChange::build(const std::string& generatorClass, uint8_t behaviourId) {
    return buildNamedPlan<BBPChange>(generatorClass, "BBPChange", behaviourId, "change plan");
}

void BBPChange::setTarget(uint32_t target, bool seatChange, Bot* bot) {
    const int32_t row = rowOf(bot);
    // A bot without a row is ignored entirely: no request is raised and neither cell is touched.
    if (row < 0) return;
    requestPlan(bot);
    m_seatChanges[row] = seatChange ? 1 : 0;
    m_targets[row] = target;
}

uint32_t BBPChange::getTarget(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? c_noHandle : m_targets[row];
}

bool BBPChange::isSeatChange(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row >= 0 && m_seatChanges[row] != 0;
}

bool BBPChange::keepsPlan(Bot* bot, BAPStatement* plan) {
    // The cast gives null for a null plan as well as for a plan of another type, and both count as
    // not kept.
    auto* wrapper = dynamic_cast<BAPIWChange*>(plan);
    return wrapper && wrapper->getValue() == getTarget(bot);
}

// Takes the target's forward axis, flattens it to the ground and steps 12 back along it. For a
// target at ground (100, 50) facing +z, g is (100, 50) and b is (100, 38). fromTarget sets which
// end the search starts from and so which passable point wins: the one nearest the target or the
// one nearest b. If the forward axis has no ground part, b equals g.
Vec2 BBPChange::behindPoint(const Information& target, int32_t searchType, bool fromTarget) {
    const Vec3 position = target.getPosition();
    const Vec2 g(position.x, position.z);
    const Vec2 f = bbpchange::normalisedGround(target.getTransform().row(2));
    const Vec2 b(g.x - c_behindDistance * f.x, g.y - c_behindDistance * f.y);
    Vec2 out = g;
    if (aiPathfinding) {
        Vec2 found;
        const bool ok = fromTarget ? aiPathfinding->findValidOnLine(searchType, g, b, found)
                                   : aiPathfinding->findValidOnLine(searchType, b, g, found);
        if (ok) out = found;
    } else {
        // Nothing is known to block: the point itself is free.
        out = fromTarget ? g : b;
    }
    return out;
}

BAPStatement* BBPChange::build(Bot* bot) {
    const int32_t id = getBehaviourId();
    const uint32_t t = getTarget(bot);
    bbpchange::Own own;
    own.info = bbpchange::resolve(bot->getAIHandle());
    Information* target = bbpchange::resolve(t);
    // Either handle can outlive its object, so both are checked before anything is read through
    // them.
    if (!own.info || !target) return nullptr;
    const IPIUnit* unit = target->getUnit();
    const auto* control =
        static_cast<const AIObjectControlInfo*>(own.info->getObject()->getPlugIn(AIObjectPlugInType::ControlInfo));
    if (!unit || !control) return nullptr;
    const AITemplateUnit& unitTemplate = unit->getSource().getTemplate();
    const bool noPathFinding = unitTemplate.m_useNoPathfindingToGetToObject;
    // The move statements take the drive mask widened to 64 bits with its sign.
    const int32_t drive = control->getTemplate().getDriveControls();
    own.driveLow = uint32_t(drive);
    // The high word repeats the sign bit: a negative mask gets all ones there, any other gets 0.
    own.driveHigh = drive < 0 ? 0xFFFFFFFFu : 0u;
    own.mobile = own.info->getMobile();
    if (own.mobile) {
        own.maxSpeed = own.mobile->getSource().getTemplate().m_maxSpeed;
        own.searchType = own.mobile->getSource().getTemplate().m_vehicleNumber;
    }
    const Vec3 ownAt = own.info->getPosition();
    const Vec3 targetAt = target->getPosition();
    const float max = own.maxSpeed;

    BAPStatement* x = nullptr;
    if (own.info->hasType(ITSoldier)) {
        // The walk needs a speed and a search type, which come from the mobile plug-in.
        if (!own.mobile) return nullptr;
        auto* serial = make<BAPCombinerSerial>(id);
        // The false flag makes the parallel end as soon as one branch ends, so a finished press
        // also stops the walk.
        auto* either = make<BAPCombinerParallel>(id, false);
        // Compares squares, 156.25 for 12.5, and counts height too. A target that takes path
        // finding and lies nearer than this gets no walk at all, just the press.
        const bool far = !noPathFinding && orn2::distanceSquared(ownAt, targetAt) > c_enterDistance * c_enterDistance;
        // Builds the walk's stop condition: there is no point in going on once the target is
        // occupied, whichever of the two conditions notices it.
        auto taken = [&]() {
            auto* any = make<BAPConOr>();
            any->addCondition(make<BAPConObjectOccupied>(t));
            any->addCondition(make<BAPConObjectEnemyOccupied>(t));
            return any;
        };
        if (far) {
            // The arrival distance of 6.25 lies well inside the press distance of 12.375, so the
            // press becomes possible before the walk is over.
            either->addStatement(make<BAPAMoveToObjectFinding>(bot, t, c_walkArrival, max, bbpchange::c_objectSpeedShare * max,
                                                               taken(), own.driveLow, own.driveHigh, id, false,
                                                               make<BAPConObjectMoved>(t, c_walkingMoved), 0.0f));
        } else if (noPathFinding) {
            // Searches from the far point towards the target, so the walk ends as far behind it as
            // the ground allows. The full 12 is still just inside the press distance of 12.375.
            const Vec2 behind = behindPoint(*target, own.searchType, false);
            either->addStatement(make<BAPAMoveToFinding>(bot, Vec3(behind.x, 0.0f, behind.y), max,
                                                         bbpchange::c_pointSpeedShare * max, taken(), own.driveLow,
                                                         own.driveHigh, id, false, bbpchange::c_walkTolerance));
        }
        BAPCondition* press = make<BAPConObjectDistance>(t, c_pressDistance, false, false);
        if (noPathFinding) {
            auto* both = make<BAPConAnd>();
            // Being near is not enough here: a bot beside or in front of such a target must not
            // press yet.
            both->addCondition(press);
            both->addCondition(make<BAPConObjectBehind>(t, c_behindOnFoot, false));
            press = both;
        }
        either->addStatement(make<BAPATrigger>(uint32_t(orn2::io::c_PIUse), press, make<BAPConObjectOccupied>(t),
                                               bbpchange::c_useMask, 0u, id));
        serial->addStatement(either);
        serial->addStatement(make<BAPAUpdateVehicle>(id));
        x = serial;
    } else if (isSeatChange(bot)) {
        // May be null when the position has no usable select key; wrapChange copes with that.
        x = pressSelectKey(*target);
    } else if (!own.mobile) {
        // Without a mobile plug-in there is nothing to drive, so the press comes at once.
        x = make<BAPATrigger>(uint32_t(orn2::io::c_PIUse), make<BAPConTrue>(), make<BAPConFalse>(), bbpchange::c_useMask, 0u, id);
    } else {
        const float dx = targetAt.x - ownAt.x, dz = targetAt.z - ownAt.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        // The radius is measured from where the target stands now. With the target 40 away it is
        // 35, so the condition is met after closing 5, even though the move itself aims at the
        // target. Height is left out of the distance.
        BAPCondition* arrived = make<BAPConPosition>(Vec2(targetAt.x, targetAt.z), d - c_arrivalMargin);
        const bool flying = own.info->hasType(ITAir);
        BAPStatement* move = nullptr;
        if (!noPathFinding && flying) {
            move = make<BAPAMoveTo3dObject>(t, bbpchange::c_flyingApproach, max, bbpchange::c_objectSpeedShare * max, bbpchange::c_flyingHeight, arrived,
                                            own.driveLow, own.driveHigh, id);
        } else if (!noPathFinding) {
            move = make<BAPAMoveToObjectFinding>(bot, t, bbpchange::c_flyingApproach, max, bbpchange::c_objectSpeedShare * max, arrived,
                                                 own.driveLow, own.driveHigh, id, false,
                                                 make<BAPConObjectMoved>(t, c_drivingMoved), 0.0f);
        } else if (flying) {
            move = make<BAPAMoveTo3d>(bot, targetAt, max, bbpchange::c_pointSpeedShare * max, arrived, own.driveLow,
                                      own.driveHigh, bbpchange::c_flyingHeight, id);
        } else {
            // Unlike the walk, this searches from the target outwards, so the driver gets the
            // passable point closest to it.
            const Vec2 behind = behindPoint(*target, own.searchType, true);
            // Both must hold before the drive ends: the bot has come 5 closer and is behind the
            // target, by a stricter limit than on foot.
            auto* both = make<BAPConAnd>();
            both->addCondition(arrived);
            both->addCondition(make<BAPConObjectBehind>(t, c_behindDriving, false));
            move = make<BAPAMoveToFinding>(bot, Vec3(behind.x, 0.0f, behind.y), max, bbpchange::c_pointSpeedShare * max, both,
                                           own.driveLow, own.driveHigh, id, false, 0.0f);
        }
        auto* serial = make<BAPCombinerSerial>(id);
        serial->addStatement(move);
        // The lock goes on after the move and comes off as the last step, so the press and the
        // vehicle update both run under it. A step added after the unlock would lose that cover.
        serial->addStatement(make<BAPICTurnLock>(true));
        serial->addStatement(make<BAPATrigger>(uint32_t(orn2::io::c_PIUse), make<BAPConTrue>(),
                                               make<BAPConObjectEnemyOccupied>(t), bbpchange::c_useMask, 0u, id));
        serial->addStatement(make<BAPAUpdateVehicle>(id));
        serial->addStatement(make<BAPICTurnLock>(false));
        x = serial;
    }

    return wrapChange(t, x);
}

// The outer label carries the target handle that keepsPlan compares, so it has to be the same
// handle the rows hold. With a null x the parallel holds just the ChangeVehicle statement and is
// still a valid plan.
BAPStatement* BBPChange::wrapChange(uint32_t target, BAPStatement* x) const {
    const int32_t id = getBehaviourId();
    auto* parallel = make<BAPCombinerParallel>(id);
    parallel->addStatement(make<BAPICChangeVehicle>(target));
    if (x) parallel->addStatement(x);
    return make<BAPIWChange>(target, parallel, id);
}

// The target is resolved for a seat change alone, because the select key is read from it. Any
// other change passes the handle on unchecked, and a null from buildOtherChange still ends up in a
// wrapped plan.
BAPStatement* BBPChange::buildWithoutDriving(Bot* bot) {
    if (!bbpchange::resolve(bot->getAIHandle())) return nullptr;
    const uint32_t t = getTarget(bot);
    BAPStatement* x = nullptr;
    if (isSeatChange(bot)) {
        const Information* target = bbpchange::resolve(t);
        if (!target) return nullptr;
        x = pressSelectKey(*target);
    } else {
        x = buildOtherChange(bot);
    }
    return wrapChange(t, x);
}

BAPStatement* BBPChange::buildOtherChange(Bot*) { return nullptr; }

BAPStatement* BBPChange::pressSelectKey(const Information& target) const {
    const IPIUnit* unit = target.getUnit();
    if (!unit) return nullptr;
    const int32_t key = unit->getSource().getTemplate().m_selectKey.id;
    // Input masks are 64 bits wide and the trigger takes them as two words: bit 35, for example,
    // becomes a low word of 0 and a high word of 8. A zero mask would press nothing, hence the
    // null.
    const uint64_t mask = inputMask(key);
    if (!mask) return nullptr;
    return make<BAPATrigger>(uint32_t(key), make<BAPConTrue>(), make<BAPConFalse>(), uint32_t(mask),
                             uint32_t(mask >> 32), getBehaviourId());
}

}  // namespace kesk::vd::ai
