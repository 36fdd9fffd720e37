#include "AI/BBPGotoWaypoint.h"

#include <new>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPASoldierPose.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/WaypointList.h"

namespace kesk::vd::ai {

namespace {

Information* ownInformation(Bot* bot) { return aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr; }

// The 32-bit input mask widened with its sign, as every move statement's resource mask.
uint32_t highHalf(uint64_t mask) { return uint32_t(mask >> 32); }
uint32_t lowHalf(uint64_t mask) { return uint32_t(mask); }

}  // namespace

PlanGenerator* BBPGotoWaypoint::build(const std::string& generatorClass, uint8_t behaviourId) {
    if (generatorClass != "BBPGotoWaypointSoldier") {
        VD_LOG(orn2::c_DTWarning) << "Plan generator '" << generatorClass << "' cannot be built yet";
        return nullptr;
    }
    PlanGenerator* made = new (std::nothrow) BBPGotoWaypointSoldier(behaviourId);
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

bool BBPGotoWaypoint::readVehicleValues(const Information& own, VehicleValues& out) {
    const auto* physical = static_cast<const IPIPhysical*>(own.getPlugIn(InformationPlugInType::Physical));
    const auto* mobile = static_cast<const IPIMobile*>(own.getPlugIn(InformationPlugInType::Mobile));
    const auto* control = static_cast<const IPIControlInfo*>(own.getPlugIn(InformationPlugInType::ControlInfo));
    if (!physical || !mobile || !control) return false;
    out.driveMask = uint64_t(int64_t(control->getSource().getTemplate().getDriveControls()));
    out.clearance = 4.0f * physical->getRadius();
    out.speed = mobile->getSource().getTemplate().m_maxSpeed;
    return true;
}

BAPStatement* BBPGotoWaypointSoldier::buildPoseBlock(BAPStatement* move) const {
    auto* block = make<BAPCombinerSerial>(getBehaviourId());
    block->addStatement(make<BAPASoldierPose>(1, make<BAPConTrue>(), getBehaviourId()));
    block->addStatement(move);
    return block;
}

BAPStatement* BBPGotoWaypointSoldier::build(Bot* bot) {
    WaypointList* list = bot->getWaypointList();
    Information* own = ownInformation(bot);
    VehicleValues vehicle;
    if (!list || !own || !readVehicleValues(*own, vehicle)) return nullptr;
    orn2::Vec3 target;
    if (list->getType() != WaypointList::c_moveTo || !list->getCurrentWaypoint(target)) return nullptr;
    list->m_changed = false;
    // Path kind 1, the path planner's own move.
    auto* move = make<BAPAMoveToFinding>(bot, target, vehicle.speed, vehicle.speed, make<BAPConFalse>(),
                                         lowHalf(vehicle.driveMask), highHalf(vehicle.driveMask), getBehaviourId(),
                                         false, list->getMinDist());
    return make<BAPIWMoveTo>(target, buildPoseBlock(move), getBehaviourId());
}

bool BBPGotoWaypointSoldier::keepsPlan(Bot* bot, BAPStatement* plan) {
    WaypointList* list = bot->getWaypointList();
    if (!list) return false;
    if (!list->m_changed) return true;
    list->m_changed = false;
    const auto* wrapper =
        plan->getType() == BAPSTInfoWrapper ? static_cast<const BAPInfoWrapper*>(plan) : nullptr;
    if (!wrapper || wrapper->getInfoKind() != BAPInfoWrapper::c_moveTo) return false;
    Information* own = ownInformation(bot);
    VehicleValues vehicle;
    if (!own || !readVehicleValues(*own, vehicle)) return false;
    if (list->getType() != WaypointList::c_moveTo) return false;
    orn2::Vec3 target;
    // No target now: the running path stays.
    if (!list->getCurrentWaypoint(target)) return true;
    const orn2::Vec3& running = static_cast<const BAPIWMoveTo*>(wrapper)->getPosition();
    const float dx = target.x - running.x;
    const float dz = target.z - running.z;
    const float limit = 4.0f * vehicle.speed;
    // An unordered comparison re-plans.
    return dx * dx + dz * dz <= limit * limit;
}

}  // namespace kesk::vd::ai
