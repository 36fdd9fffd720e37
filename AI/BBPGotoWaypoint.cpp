/*
 * Turns the current waypoint of a bot's list into a movement plan and decides whether a running
 * plan may stay when the list changes. A factory picks the generator by class name; its build
 * reads the list and the vehicle's values, then makes a move with an arrival condition. Ground and
 * boat plans are wrapped with a target position, which the ground keep test reads back. The list's
 * m_changed flag joins both sides: keep tests read it, and a build or the ground test clears it.
 * m_replanning tells the next ground build that a running plan is being replaced.
 */
#include "AI/AIBotActionPlan/PlanWorld.h"
#include "AI/BBPGotoWaypoint.h"

#include <algorithm>
#include <new>

#include "AI/AIBotActionPlan/BAPALook.h"
#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIBotActionPlan/BAPASoldierPose.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPConWeapon.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIHandleTable.h"
#include "AI/AILandingZone.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/WaypointList.h"
#include "Engine/Io/Input/PlayerInputMap.h"

namespace kesk::vd::ai {

namespace {

using planworld::ownInformation;

// The 32-bit input mask widened with its sign, as every move statement's resource mask.
uint32_t highHalf(uint64_t mask) { return uint32_t(mask >> 32); }
// Together with highHalf this splits a mask into the two words the statements take. A negative
// 32-bit mask, widened with its sign, gives a high half of 0xFFFFFFFF.
uint32_t lowHalf(uint64_t mask) { return uint32_t(mask); }

// Height is left out, so a point straight above another is 0 away. Compare the result with a
// squared limit.
float groundDistanceSquared(const orn2::Vec3& a, const orn2::Vec3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The ground generators, and the boat outside its beach types, build no plan for other waypoint
// types.
bool groundKind(int32_t type) { return type == WaypointList::c_moveTo || type == WaypointList::c_patrol; }

}  // namespace

// Names must match exactly. An unknown one gives a warning and null, so callers have to expect
// null; otherwise the new generator passes to the caller as a plain pointer.
PlanGenerator* BBPGotoWaypoint::build(const std::string& generatorClass, uint8_t behaviourId) {
    PlanGenerator* made = nullptr;
    if (generatorClass == "BBPGotoWaypoint2d")
        made = new (std::nothrow) BBPGotoWaypoint2d(behaviourId);
    else if (generatorClass == "BBPGotoWaypointBoat")
        made = new (std::nothrow) BBPGotoWaypointBoat(behaviourId);
    else if (generatorClass == "BBPGotoWaypoint3d")
        made = new (std::nothrow) BBPGotoWaypoint3d(behaviourId);
    else if (generatorClass == "BBPGotoWaypointSoldier")
        made = new (std::nothrow) BBPGotoWaypointSoldier(behaviourId);
    else {
        VD_LOG(orn2::c_DTWarning) << "Plan generator '" << generatorClass << "' is not known";
        return nullptr;
    }
    // The non-throwing new returns null on failure, which is what lets this message be reached.
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

// Tests all three plug-ins before writing, so a false result leaves the output values as they
// were.
bool BBPGotoWaypoint::readVehicleValues(const Information& own, VehicleValues& out) {
    const auto* physical = static_cast<const IPIPhysical*>(own.getPlugIn(InformationPlugInType::Physical));
    const auto* mobile = static_cast<const IPIMobile*>(own.getPlugIn(InformationPlugInType::Mobile));
    const auto* control = static_cast<const IPIControlInfo*>(own.getPlugIn(InformationPlugInType::ControlInfo));
    if (!physical || !mobile || !control) return false;
    const AITemplateControlInfo& controls = control->getSource().getTemplate();
    out.driveMask = uint64_t(int64_t(controls.getDriveControls()));
    out.lookMask = uint64_t(int64_t(controls.getLookControls()));
    // When horizontal look and turning share one control, looking around would fight the steering.
    // The flag is then false and no look statement is added.
    out.separateLook = controls.m_lookHorizontalControl.id != controls.m_driveTurnControl.id;
    // Four times the radius: a vehicle of radius 3 counts as arrived 12 units away where this
    // value decides.
    out.clearance = 4.0f * physical->getRadius();
    out.speed = mobile->getSource().getTemplate().m_maxSpeed;
    return true;
}

// The list pointer is set even when the result is false, so a caller must go by the result and not
// by the pointer.
bool BBPGotoWaypoint::readBuild(Bot* bot, WaypointList*& list, VehicleValues& vehicle) {
    list = bot->getWaypointList();
    Information* own = ownInformation(bot);
    return list && own && readVehicleValues(*own, vehicle);
}

// The end condition goes into the move, so each caller makes a new one. BAPConFalse as the end
// gives a move that its condition never stops.
BAPStatement* BBPGotoWaypoint::findingMove(Bot* bot, const orn2::Vec3& target, const VehicleValues& vehicle,
                                           BAPCondition* end, float tolerance) const {
    // Path kind 1, the path planner's own move.
    return make<BAPAMoveToFinding>(bot, target, vehicle.speed, vehicle.speed, end, lowHalf(vehicle.driveMask),
                                   highHalf(vehicle.driveMask), getBehaviourId(), false, tolerance);
}

BAPStatement* BBPGotoWaypoint::lookAhead(Bot* bot, const VehicleValues& vehicle) const {
    // Five degrees.
    return make<BAPALookAhead>(bot, 0.08726646f, make<BAPConFalse>(), lowHalf(vehicle.lookMask),
                               highHalf(vehicle.lookMask), getBehaviourId());
}

BAPStatement* BBPGotoWaypoint::wrapMove(Bot* bot, BAPStatement* move, const VehicleValues& vehicle) const {
    // Without a separate look control the move comes back unwrapped, so callers can't count on
    // getting a parallel block.
    if (!vehicle.separateLook) return move;
    // The look ahead has no end of its own, so it has to run beside the move; placed before it in
    // a serial block it would hold the move up.
    auto* both = make<BAPCombinerParallel>(getBehaviourId(), false);
    both->addStatement(move);
    both->addStatement(lookAhead(bot, vehicle));
    return both;
}

// Only x and z are compared, with the target's z as the second coordinate, so differences in
// height don't delay arrival.
BAPCondition* BBPGotoWaypoint::groundArrival(const orn2::Vec3& target, float radius) {
    return make<BAPConPosition>(orn2::Vec2(target.x, target.z), radius);
}

// Finds where the running plan is heading. The type and the info kind are tested before the casts,
// and anything but a move wrapper gives null. The pointer leads into the plan itself and is valid
// only as long as the plan lives.
const orn2::Vec3* BBPGotoWaypoint::runningTarget(BAPStatement* plan) {
    if (!plan || plan->getType() != BAPSTInfoWrapper) return nullptr;
    const auto* wrapper = static_cast<const BAPInfoWrapper*>(plan);
    if (wrapper->getInfoKind() != BAPInfoWrapper::c_moveTo) return nullptr;
    return &static_cast<const BAPIWMoveTo*>(wrapper)->getPosition();
}

// True keeps the running plan, false asks for a new build. A list that is gone always gives false.
bool BBPGotoWaypoint::keepsGroundPlan(Bot* bot, BAPStatement* plan, bool keepsFarTarget) {
    WaypointList* list = bot->getWaypointList();
    if (!list) return false;
    // On hold the plan stays and the change mark is left set, so the change is dealt with once the
    // hold ends.
    if (!list->m_changed || list->isOnHold()) return true;
    // Cleared before the tests that may keep the plan. Left set, it would bring the same
    // comparison back on the next call.
    list->m_changed = false;
    const orn2::Vec3* running = runningTarget(plan);
    WaypointList* read = nullptr;
    VehicleValues vehicle;
    if (!running || !readBuild(bot, read, vehicle) || !groundKind(list->getType())) return false;
    orn2::Vec3 target;
    // No target now: the running path stays.
    if (!list->getCurrentWaypoint(target)) return true;
    const float limit = 4.0f * vehicle.speed;
    // With a speed of 10 the limit is 40, compared as 1600. A new target 50 from the old one gives
    // 2500: the 2d generator keeps its plan and the soldier builds anew. At 30 away, 900, it is
    // the other way round.
    const float distance = groundDistanceSquared(target, *running);
    // An unordered comparison re-plans either way.
    if (keepsFarTarget ? distance > limit * limit : distance <= limit * limit) return true;
    // Set only on this path. A rebuild for a missing target wrapper or another waypoint type
    // counts as a first build and gets the usual arrival limits.
    m_replanning = true;
    return false;
}

bool BBPGotoWaypoint2d::keepsPlan(Bot* bot, BAPStatement* plan) { return keepsGroundPlan(bot, plan, true); }

BAPStatement* BBPGotoWaypoint2d::build(Bot* bot) {
    // Taken and cleared before any return, so a build that fails doesn't pass the mark on to a
    // later, unrelated one.
    const bool replanning = m_replanning;
    m_replanning = false;
    WaypointList* list = nullptr;
    VehicleValues vehicle;
    if (!readBuild(bot, list, vehicle) || list->isOnHold()) return nullptr;
    const int32_t type = list->getType();
    orn2::Vec3 target;
    if (!groundKind(type) || !list->getCurrentWaypoint(target)) return nullptr;
    list->m_changed = false;
    const float radius = list->getMinDist();
    BAPStatement* move = nullptr;
    if (type == WaypointList::c_patrol) {
        // The larger value wins. With a radius of 5 and a clearance of 12 the leg ends at 12, but
        // at 50 when it replaces a running plan.
        const float arrival = std::max(radius, replanning ? 50.0f : vehicle.clearance);
        move = findingMove(bot, target, vehicle, groundArrival(target, arrival), radius);
    } else {
        // A first plan ends within 1 unit of the target; a replacing one has no arrival end. The
        // cast gives both arms of the choice the same pointer type.
        BAPCondition* end = replanning ? static_cast<BAPCondition*>(make<BAPConFalse>()) : groundArrival(target, 1.0f);
        move = findingMove(bot, target, vehicle, end, 0.5f * radius);
    }
    // The wrapper carries the target so that the next keep test can compare a new waypoint with
    // it.
    return make<BAPIWMoveTo>(target, wrapMove(bot, move, vehicle), getBehaviourId());
}

// Serial, so the pose step comes before the move. Its condition is already true, so it isn't meant
// to hold the soldier back.
BAPStatement* BBPGotoWaypointSoldier::buildPoseBlock(BAPStatement* move) const {
    auto* block = make<BAPCombinerSerial>(getBehaviourId());
    block->addStatement(make<BAPASoldierPose>(1, make<BAPConTrue>(), getBehaviourId()));
    block->addStatement(move);
    return block;
}

BAPStatement* BBPGotoWaypointSoldier::build(Bot* bot) {
    const bool replanning = m_replanning;
    m_replanning = false;
    WaypointList* list = nullptr;
    VehicleValues vehicle;
    if (!readBuild(bot, list, vehicle) || list->isOnHold()) return nullptr;
    const int32_t type = list->getType();
    orn2::Vec3 target;
    if (!groundKind(type) || !list->getCurrentWaypoint(target)) return nullptr;
    list->m_changed = false;
    const float radius = list->getMinDist();
    // For a patrol 50 is a ceiling on a first build and a floor on a replacing one: a radius of 20
    // gives 20 and then 50, a radius of 80 gives 50 and then 80. A plain move has no arrival end
    // in either case.
    BAPCondition* end = nullptr;
    if (type == WaypointList::c_patrol)
        end = groundArrival(target, replanning ? std::max(radius, 50.0f) : std::min(radius, 50.0f));
    else
        end = make<BAPConFalse>();
    return make<BAPIWMoveTo>(target, buildPoseBlock(findingMove(bot, target, vehicle, end, radius)),
                             getBehaviourId());
}

bool BBPGotoWaypointSoldier::keepsPlan(Bot* bot, BAPStatement* plan) { return keepsGroundPlan(bot, plan, false); }

// Any change asks for a new build, even on hold or when the target is the same. The mark isn't
// cleared here; the build does that.
bool BBPGotoWaypointBoat::keepsPlan(Bot* bot, BAPStatement*) {
    WaypointList* list = bot->getWaypointList();
    return list && !list->m_changed;
}

BAPStatement* BBPGotoWaypointBoat::build(Bot* bot) {
    WaypointList* list = nullptr;
    VehicleValues vehicle;
    if (!readBuild(bot, list, vehicle)) return nullptr;
    // Cleared before the hold and type tests, so a change that yields no plan isn't reported
    // again. If the read above fails the mark stays set and the next attempt still sees the
    // change.
    list->m_changed = false;
    // A held list that changed loses its running plan and gets none.
    if (list->isOnHold()) return nullptr;
    const int32_t type = list->getType();
    if (type == WaypointList::c_beachLanding || type == WaypointList::c_moveToBeachLanding)
        return buildBeach(bot, *list, vehicle);
    orn2::Vec3 target;
    if (!groundKind(type) || !list->getCurrentWaypoint(target)) return nullptr;
    const float radius = list->getMinDist();
    // A plain move has no arrival end, so unlike a patrol leg it needs no step after it to free
    // the controls.
    if (type == WaypointList::c_moveTo) {
        BAPStatement* move = findingMove(bot, target, vehicle, make<BAPConFalse>(), radius);
        return make<BAPIWMoveTo>(target, wrapMove(bot, move, vehicle), getBehaviourId());
    }
    // The leg's parallel block is built even around the move alone; the controls go free once it ends.
    auto* leg = make<BAPCombinerParallel>(getBehaviourId(), false);
    leg->addStatement(
        findingMove(bot, target, vehicle, groundArrival(target, std::max(radius, vehicle.clearance)), radius));
    if (vehicle.separateLook) leg->addStatement(lookAhead(bot, vehicle));
    // Serial around the leg: the reset must wait for the leg to end, or it would take the controls
    // away from the move.
    auto* patrol = make<BAPCombinerSerial>(getBehaviourId());
    patrol->addStatement(leg);
    patrol->addStatement(make<BAPAResetControls>(true, true, true, getBehaviourId()));
    return make<BAPIWMoveTo>(target, patrol, getBehaviourId());
}

BAPStatement* BBPGotoWaypointBoat::buildBeach(Bot* bot, WaypointList& list, const VehicleValues& vehicle) const {
    // Off the beach the list answers with a landing point drawn at random: the second draw is the target.
    orn2::Vec3 target;
    if (!list.getCurrentWaypoint(target) || !list.getCurrentWaypoint(target)) return nullptr;
    const AILandingZone* zone = nullptr;
    bool inZone = false;
    // The cast follows the list's type, and whatever isn't a beach landing is taken as the other
    // beach type. Call this method for these two types only.
    if (list.getType() == WaypointList::c_beachLanding) {
        const auto& landing = static_cast<const WPBeachLanding&>(list);
        zone = landing.getZone();
        inZone = landing.isInZone();
    } else {
        const auto& landing = static_cast<const WPMoveToBeachLanding&>(list);
        zone = landing.getZone();
        inZone = landing.isInZone();
    }
    // Outside the zone, or without one, the boat travels with the path-finding move. The direct
    // run is for the last stretch inside the zone.
    if (!inZone || !zone) {
        BAPStatement* move = findingMove(bot, target, vehicle, make<BAPConFalse>(), list.getMinDist());
        return make<BAPIWMoveTo>(target, wrapMove(bot, move, vehicle), getBehaviourId());
    }
    const int32_t id = getBehaviourId();
    // The run inside the zone drives straight at the target, looks ahead if it can, and holds the
    // pitch input, all at the same time.
    auto* run = make<BAPCombinerParallel>(id, false);
    run->addStatement(make<BAPAMoveToDirect>(bot, target, vehicle.speed, vehicle.speed, make<BAPConFalse>(),
                                             lowHalf(vehicle.driveMask), highHalf(vehicle.driveMask), id, false));
    if (vehicle.separateLook) run->addStatement(lookAhead(bot, vehicle));
    // The input's number is also what its resource mask is made from, so the trigger and the mask
    // can't name different inputs.
    const auto pitch = uint32_t(orn2::io::c_PIPitch);
    run->addStatement(make<BAPATriggerContinously>(pitch, make<BAPConTrue>(), make<BAPConFalse>(), make<BAPConFalse>(),
                                                   lowHalf(inputMask(int32_t(pitch))),
                                                   highHalf(inputMask(int32_t(pitch))), id));
    auto* landing = make<BAPCombinerSerial>(id);
    // The condition is constantly true, so the run starts over whenever it ends; the boat keeps
    // pushing until the plan is replaced.
    landing->addStatement(make<BAPFlowCWhile>(make<BAPConTrue>(), run, false, id));
    const orn2::Vec2& low = zone->getMinCorner();
    const orn2::Vec2& high = zone->getMaxCorner();
    // The wrapper names the middle of the zone, not the drawn landing point. Corners (10, 20) and
    // (30, 60) give (20, 0, 40), with the corners' y becoming the world's z.
    return make<BAPIWMoveTo>(orn2::Vec3(0.5f * (low.x + high.x), 0.0f, 0.5f * (low.y + high.y)), landing, id);
}

// If a first build left the mark set, this test fails once more and the plan is built again. That
// second build finds a plan running and clears the mark.
bool BBPGotoWaypoint3d::keepsPlan(Bot* bot, BAPStatement*) {
    WaypointList* list = bot->getWaypointList();
    return list && !list->m_changed;
}

BAPStatement* BBPGotoWaypoint3d::build(Bot* bot) {
    WaypointList* list = bot->getWaypointList();
    // Only a build that replaces a running plan takes the change: a first one leaves it for the next.
    if (list && bot->hasPlan()) list->m_changed = false;
    VehicleValues vehicle;
    if (!readBuild(bot, list, vehicle)) return nullptr;
    // Only the two altitude types carry a height to fly at, so other types get no plan. The type
    // test must come before the casts.
    float height = 0.0f;
    if (list->getType() == WaypointList::c_altitudeMoveTo)
        height = static_cast<WPAltitudeMoveTo*>(list)->getExtra();
    else if (list->getType() == WaypointList::c_altitudePatrol)
        height = static_cast<WPAltitudePatrol*>(list)->getExtra();
    else
        return nullptr;
    orn2::Vec3 target;
    if (!list->getCurrentWaypoint(target)) return nullptr;
    // Arrival is a sphere about the point, whatever the list's radius.
    BAPCondition* arrival = make<BAPConPosition>(target, vehicle.clearance);
    // Returned without a target wrapper. This generator's keep test goes by the change mark alone
    // and doesn't need the running target.
    return make<BAPAMoveTo3d>(bot, target, vehicle.speed, vehicle.speed, arrival, lowHalf(vehicle.driveMask),
                              highHalf(vehicle.driveMask), height, getBehaviourId());
}

}  // namespace kesk::vd::ai
