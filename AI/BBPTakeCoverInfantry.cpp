/*
 * Builds the action tree that takes a soldier behind cover or, when there is no cover object, down
 * to low ground. A factory makes the generator from its key; the per-bot build then turns the row
 * left by the request setters into a series of steps, and returns null when the request, the bot's
 * knowledge or the danger cannot be read. Small lambdas make the look and line-of-fire nodes, so
 * both trees handle a point danger and an object danger alike. The finished tree is wrapped
 * together with the danger it was built for.
 */
#include "AI/BBPTakeCoverInfantry.h"

#include <new>
#include <vector>

#include "AI/AIBotActionPlan/BAPALook.h"
#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPASoldierPose.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCConPrecision.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPConWeapon.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/Bot.h"
#include "AI/CoverDestination.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/VDEnvironment.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

using orn2::Vec2;
using orn2::Vec3;

namespace bbptakecoverinfantry {
namespace {

// The numbers run from the highest pose to the lowest. The same values go to the pose actions and
// to the line-of-fire tests, so a pose can be tested before the soldier takes it.
constexpr int32_t c_stand = 1;
constexpr int32_t c_crouch = 2;
constexpr int32_t c_lie = 3;

Information* resolve(uint32_t handle) { return aiHandleTable ? aiHandleTable->resolve(handle) : nullptr; }

// The actions take a 64-bit mask as two halves. A 32-bit mask that was widened with its sign fills
// the upper half when its top bit is set: 0x80000000 gives 0x80000000 low and 0xFFFFFFFF high.
uint32_t maskLow(uint64_t mask) { return uint32_t(mask); }
uint32_t maskHigh(uint64_t mask) { return uint32_t(mask >> 32); }

}  // namespace
}  // namespace bbptakecoverinfantry

// Any other key yields null, so the caller must cope with having no generator. The nothrow form
// makes a failed allocation arrive as null at the log line instead of as an exception.
PlanGenerator* BBPTakeCoverInfantry::build(const std::string& generatorClass, uint8_t behaviourId) {
    if (generatorClass != "BBPTakeCoverInfantry") {
        VD_LOG(orn2::c_DTWarning) << "Plan generator '" << generatorClass << "' cannot be built yet";
        return nullptr;
    }
    PlanGenerator* made = new (std::nothrow) BBPTakeCoverInfantry(behaviourId);
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

BAPStatement* BBPTakeCoverInfantry::build(Bot* bot) {
    using namespace bbptakecoverinfantry;
    Request request;
    Information* own = resolve(bot->getAIHandle());
    TakeCoverVehicle self;
    if (!getRequest(bot, request) || !own || !readTakeCoverVehicle(*own, self)) return nullptr;
    Information* cover = resolve(request.coverInformation);
    const IPICover* coverData = nullptr;
    // A cover handle that does not resolve is no error: it leads to the open-ground tree. A cover
    // that does resolve must have both its physical and its cover knowledge, or no plan is made.
    if (cover) {
        coverData = static_cast<const IPICover*>(cover->getPlugIn(InformationPlugInType::Cover));
        if (!cover->getPlugIn(InformationPlugInType::Physical) || !coverData) return nullptr;
    }
    Vec3 danger;
    if (!dangerNow(request, danger)) return nullptr;

    const int32_t id = getBehaviourId();
    const bool byObject = request.dangerIsObject;
    const uint32_t lookLow = maskLow(self.lookMask), lookHigh = maskHigh(self.lookMask);
    const uint32_t driveLow = maskLow(self.driveMask), driveHigh = maskHigh(self.driveMask);
    const Vec3 toDanger = orn2::sub(danger, own->getPosition());
    // The stop condition is constantly false, so a look made here does not finish by itself; the
    // While around it decides how long it lasts.
    auto look = [&](float pointTolerance, float objectTolerance) -> BAPALook* {
        if (byObject)
            return make<BAPALookAtObject>(bot, request.dangerObject, objectTolerance, make<BAPConFalse>(), lookLow,
                                          lookHigh, id);
        return make<BAPALookInDir>(toDanger, pointTolerance, make<BAPConFalse>(), lookLow, lookHigh, id);
    };
    // The deviation test is held to pi, so the While normally ends before its look runs.
    auto turnToDanger = [&]() -> BAPStatement* {
        BAPALook* turn = look(c_turnTolerancePoint, c_turnToleranceObject);
        auto* notAimed = make<BAPConNot>();
        notAimed->addCondition(
            make<BAPCConLookDeviation>(turn, byObject ? c_turnDeviationObject : c_turnDeviationPoint, true));
        return make<BAPFlowCWhile>(notAimed, turn, id);
    };
    auto watch = [&]() -> BAPStatement* { return look(c_watchTolerance, c_watchTolerance); };
    auto lineOfFire = [&](int32_t pose) -> BAPCondition* {
        if (byObject) return make<BAPConObjectLineOfFire>(request.dangerObject, false, pose);
        return make<BAPConLineOfFire>(danger, false, pose);
    };
    auto lineOfFireNow = [&]() -> BAPCondition* {
        if (byObject) return make<BAPConObjectLineOfFire>(request.dangerObject, false);
        return make<BAPConLineOfFire>(danger, false);
    };
    auto pose = [&](int32_t p) -> BAPStatement* { return make<BAPASoldierPose>(p, make<BAPConTrue>(), id); };

    // This is the member list under a shorter name, so build must not be entered again on this
    // generator before the tree is complete. Clearing it drops the steps of the previous tree,
    // which may have been another bot's.
    std::vector<BAPStatement*>& steps = m_steps;
    steps.clear();
    steps.push_back(turnToDanger());
    if (cover) {
        Vec2 spot;
        const int32_t searchType = self.searchType;
        if (!aiPathfinding) {
            spot = Vec2(request.coverPosition.x, request.coverPosition.z);
        } else if (!coverSpotAtPoints(*aiPathfinding, searchType, *cover, coverData->getSource(), danger, spot)) {
            // The surface point starts as the cover's own position, so the search still has
            // something to aim at without an environment.
            Vec3 surface = cover->getPosition(), local;
            if (vdEnvironment) vdEnvironment->getRandomSurfacePoint(surface, local, cover->getObject());
            spot = coverSpotTowards(*aiPathfinding, searchType, request.coverPosition, surface);
        }
        const float radius = coverArrivalRadius(self.maxSpeed);
        steps.push_back(make<BAPAResetControls>(true, false, true, id));
        // Arrival needs the end of the path and a place within the radius at once. The list is
        // refilled for the Or right away, so a node has to take its operands while it is
        // constructed.
        m_operands.assign({make<BAPConEndOfPath>(), make<BAPConPosition>(spot, radius)});
        auto* arrived = make<BAPConAnd>(m_operands);
        m_operands.assign({make<BAPConFalse>(), arrived});
        auto* finish = make<BAPConOr>(m_operands);
        BAPStatement* choosing = make<BAPASoldierPose>(c_stand, c_lie, 5, c_crouch, 0.0f, make<BAPConTrue>(),
                                                       make<BAPConFalse>(), id);
        BAPStatement* run = make<BAPAMoveToFinding>(bot, Vec3(spot.x, 0.0f, spot.y), self.maxSpeed, self.maxSpeed,
                                                    finish, driveLow, driveHigh, id, false, 0.0f);
        m_together.assign({choosing, run});
        steps.push_back(make<BAPCombinerParallel>(m_together, id, false));
        // Seen standing and crouching: lie; seen standing only: crouch; unseen standing: stand.
        BAPStatement* lowered =
            make<BAPFlowCIf>(lineOfFire(c_crouch), pose(c_lie), pose(c_crouch), id, false);
        // Standing is tested first, and the inner If is reached only when that pose is exposed. A
        // danger that can hit him standing but not crouching gives true, then false, and so he
        // crouches.
        BAPStatement* settle = make<BAPFlowCIf>(lineOfFire(c_stand), lowered, pose(c_stand), id, false);
        m_together.assign({settle});
        steps.push_back(make<BAPCombinerParallel>(m_together, id, false));
        // As the last step of the series this also ends the plan: once the danger has a line of
        // fire, the guard fails and nothing follows.
        steps.push_back(make<BAPFlowCWhile>(make<BAPConNot>(lineOfFireNow()), watch(), id));
    } else {
        // Without path finding the goal is the bot's own place, so the arrival test of the crawl
        // already holds at its start.
        const Vec3 lowest = aiPathfinding
                                ? lowestGroundAwayFrom(*aiPathfinding, self.searchType, own->getPosition(), danger)
                                : own->getPosition();
        steps.push_back(pose(c_lie));
        steps.push_back(make<BAPAMoveToFinding>(bot, lowest, self.maxSpeed, self.maxSpeed,
                                                make<BAPConPosition>(lowest, c_lowestGroundRadius), driveLow,
                                                driveHigh, id, false, 0.0f));
        steps.push_back(make<BAPAResetControls>(true, false, false, id));
        steps.push_back(pose(c_lie));
        steps.push_back(make<BAPFlowCWhile>(make<BAPConTrue>(), watch(), id));
    }
    BAPStatement* tree = make<BAPCombinerSerial>(steps, id);
    // An object is recorded by handle and a point by place, matching the two ways a running plan
    // is compared with a new request.
    if (byObject) return make<BAPIWTakeCover>(request.dangerObject, tree, id);
    return make<BAPIWTakeCover>(danger, tree, id);
}

}  // namespace kesk::vd::ai
