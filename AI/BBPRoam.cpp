/*
 * Sends a roaming bot to a target kept in its row of a per-bot table. A setter stores the target
 * and raises the request; the shared `generatePlan` later calls `build`, which reads the same row
 * and returns a move, bare for the drive and wrapped with its target handle for the flight. Both
 * builds test what they need before they take a first statement from a pool, so a null answer
 * leaves nothing half built.
 */
#include "AI/BBPRoam.h"

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPConWeapon.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIBotActionPlan/PlanWorld.h"
#include "AI/AIHandleTable.h"
#include "AI/BBPGotoWaypoint.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"

namespace kesk::vd::ai {

using orn2::Vec3;

BBPRoam::BBPRoam(int32_t behaviourId, const char* builder) : BBPPattern(behaviourId, builder) {}

PlanGenerator* BBPRoam::build(const std::string& generatorClass, uint8_t behaviourId) {
    PlanGenerator* made = nullptr;
    if (generatorClass == "BBPRoam2d") {
        made = new (std::nothrow) BBPRoam2d(behaviourId);
    } else if (generatorClass == "BBPRoam3d") {
        made = new (std::nothrow) BBPRoam3d(behaviourId);
    } else {
        VD_LOG(orn2::c_DTWarning) << "Plan generator '" << generatorClass << "' is no roam plan";
        return nullptr;
    }
    // The nothrow `new` answers null instead of throwing, so this test is what catches a failed
    // allocation.
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

BBPRoam2d::BBPRoam2d(int32_t behaviourId)
    : BBPRoam(behaviourId, "BBPRoam2d"), m_positions(makeRows<Vec3>()) {}

void BBPRoam2d::setTarget(Bot* bot, const Vec3& position) {
    const int32_t row = rowOf(bot);
    if (row < 0) return;
    requestPlan(bot);
    m_positions[row] = position;
}

Vec3 BBPRoam2d::getTarget(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? Vec3() : m_positions[row];
}

BAPStatement* BBPRoam2d::build(Bot* bot) {
    const int32_t row = rowOf(bot);
    Information* own = planworld::ownInformation(bot);
    BBPGotoWaypoint::VehicleValues vehicle;
    if (row < 0 || !own || !BBPGotoWaypoint::readVehicleValues(*own, vehicle)) return nullptr;
    const Vec3& to = m_positions[row];
    auto* arrived = make<BAPConPosition>(to, vehicle.clearance);
    // The 64-bit drive mask goes in as two 32-bit halves, low half first.
    return make<BAPAMoveToFinding>(bot, to, vehicle.speed, vehicle.speed, arrived, uint32_t(vehicle.driveMask),
                                   uint32_t(vehicle.driveMask >> 32), getBehaviourId(), false, 0.0f);
}

BBPRoam3d::BBPRoam3d(int32_t behaviourId)
    : BBPRoam(behaviourId, "BBPRoam3d"), m_targets(makeRows<uint32_t>()) {}

// The handle is stored unresolved; `build` resolves it, so an object that vanishes in between is
// noticed there.
void BBPRoam3d::setTarget(uint32_t objectHandle, Bot* bot) {
    const int32_t row = rowOf(bot);
    if (row < 0) return;
    m_targets[row] = objectHandle;
    requestPlan(bot);
}

// The statement type and then the info kind must be tested before the cast to `BAPIWRoam`, since
// the plan may be another kind of statement.
bool BBPRoam3d::keepsPlan(Bot* bot, BAPStatement* plan) {
    if (plan->getType() != BAPSTInfoWrapper) return false;
    const auto& wrapper = static_cast<const BAPInfoWrapper&>(*plan);
    const int32_t row = rowOf(bot);
    return row >= 0 && wrapper.getInfoKind() == BAPInfoWrapper::c_roam &&
           static_cast<const BAPIWRoam&>(wrapper).getValue() == m_targets[row];
}

BAPStatement* BBPRoam3d::build(Bot* bot) {
    const int32_t row = rowOf(bot);
    Information* own = planworld::ownInformation(bot);
    BBPGotoWaypoint::VehicleValues vehicle;
    if (row < 0 || !own || !BBPGotoWaypoint::readVehicleValues(*own, vehicle)) return nullptr;
    const uint32_t target = m_targets[row];
    Information* there = resolveInformation(target);
    if (!there) return nullptr;
    const IPIPhysical* shape = there->getPhysical();
    const float size = own->getPhysical()->getRadius() + (there->getMobile() ? 1.0f : 0.0f);
    // Zero needs a bot of radius 0 and a target that isn't mobile, or a target without a shape. A
    // bot of radius 3 and a fixed target of radius 10 give a size of 3 and a distance of 20.
    const float distance = size == 0.0f || !shape ? 0.0f : 2.0f * shape->getRadius();
    const int32_t id = getBehaviourId();
    auto* move = make<BAPAMoveTo3dObject>(target, distance, vehicle.speed, 0.5f * vehicle.speed, c_minimumAltitude,
                                          make<BAPConObjectVisible>(target), uint32_t(vehicle.driveMask),
                                          uint32_t(vehicle.driveMask >> 32), id);
    // The wrapper carries the handle that `keepsPlan` compares with the row.
    return make<BAPIWRoam>(target, move, id);
}

}  // namespace kesk::vd::ai
