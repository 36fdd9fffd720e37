/*
 * Builds the trees a bot runs while it idles. Ground vehicles and soldiers get an endless loop
 * that releases the controls; an aircraft gets a reset followed, if it moves or is airborne, by a
 * flight towards the point where it was, both under an idle label. That label is how a later
 * request recognises the running tree and keeps it. The aircraft's flight value is stored per bot
 * before the request is raised, and the build reads it from that row.
 */
#include "AI/BBPIdle.h"

#include <algorithm>
#include <new>

#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIBotActionPlan/PlanWorld.h"
#include "AI/BBPGotoWaypoint.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"

namespace kesk::vd::ai {

BAPStatement* BBPIdle::buildReleasingLoop() const {
    void* loop = poolBlock<BAPFlowCWhile>();
    BAPAResetControls* body = make<BAPAResetControls>(true, true, true, getBehaviourId());
    BAPConTrue* always = make<BAPConTrue>();
    // The block is still raw memory here; the loop is constructed in it only once its body and
    // condition exist, so no loop with a null part is handed out.
    if (!loop || !body || !always) return nullptr;
    return ::new (loop) BAPFlowCWhile(always, body, getBehaviourId());
}

PlanGenerator* BBPIdle::build(const std::string& generatorClass, uint8_t behaviourId) {
    PlanGenerator* made = nullptr;
    if (generatorClass == "BBPIdle2d") {
        made = new (std::nothrow) BBPIdle2d(behaviourId);
    } else if (generatorClass == "BBPIdle3d") {
        made = new (std::nothrow) BBPIdle3d(behaviourId);
    } else if (generatorClass == "BBPIdleInfantery") {
        made = new (std::nothrow) BBPIdleInfantery(behaviourId);
    } else {
        VD_LOG(orn2::c_DTWarning) << "Plan generator '" << generatorClass << "' is no idle plan";
        return nullptr;
    }
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

BBPIdle3d::BBPIdle3d(int32_t behaviourId) : BBPIdle(behaviourId, "BBPIdle3d") {
    // At least one row is allocated even at capacity 0; rowOf then refuses every bot, so that
    // spare row is not read.
    const uint32_t rows = std::max<uint32_t>(getCapacity(), 1);
    m_flightValues.reset(new (std::nothrow) float[rows]);
    if (!m_flightValues) {
        VD_LOG_FATAL << "AI::Allocation failed";
        return;
    }
    std::fill_n(m_flightValues.get(), rows, 100.0f);
}

void BBPIdle3d::setFlightValue(float value, Bot* bot) {
    const int32_t row = rowOf(bot);
    if (row < 0) return;
    m_flightValues[row] = value;
    requestPlan(bot);
}

float BBPIdle3d::getFlightValue(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? 0.0f : m_flightValues[row];
}

// The type is tested first because the cast is unchecked. Neither position nor flight value is
// compared, so a value stored while the label runs reaches the move with the next tree built.
bool BBPIdle3d::keepsPlan(Bot*, BAPStatement* plan) {
    return plan->getType() == BAPSTInfoWrapper &&
           static_cast<const BAPInfoWrapper*>(plan)->getInfoKind() == BAPInfoWrapper::c_idle;
}

BAPStatement* BBPIdle3d::build(Bot* bot) {
    const int32_t row = rowOf(bot);
    Information* own = planworld::ownInformation(bot);
    BBPGotoWaypoint::VehicleValues vehicle;
    if (row < 0 || !own || !BBPGotoWaypoint::readVehicleValues(*own, vehicle)) return nullptr;
    // Needs no null test: readVehicleValues has already failed for a bot without the mobile
    // plug-in.
    const auto* mobile = static_cast<const IPIMobile*>(own->getPlugIn(InformationPlugInType::Mobile));
    const orn2::Vec3 position = own->getPosition();
    auto* serial = make<BAPCombinerSerial>(getBehaviourId());
    serial->addStatement(make<BAPAResetControls>(false, true, true, getBehaviourId()));
    // A parked aircraft, at speed 0.05 and not airborne for instance, gets the reset alone.
    if (mobile->getSpeed() > 0.1f || bot->getAirFlag()) {
        // The move's mask is the 32-bit drive mask widened with its sign.
        serial->addStatement(make<BAPAMoveTo3d>(bot, position, vehicle.speed, vehicle.speed, make<BAPConFalse>(),
                                                uint32_t(vehicle.driveMask), uint32_t(vehicle.driveMask >> 32),
                                                m_flightValues[row], getBehaviourId()));
    }
    return make<BAPIWIdle>(position, serial, getBehaviourId());
}

}  // namespace kesk::vd::ai
