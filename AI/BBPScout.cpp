/*
 * Builds plans that keep a bot looking along a stored direction. `setScoutDirection` normalises
 * the direction into the bot's row and raises the request; `build` copies it into the tree and
 * into the wrapper around the tree, and `keepsPlan` later compares the wrapper's copy with the row
 * to decide whether the running plan still serves. Vehicles and soldiers share the look block from
 * `buildLook` and differ in what runs around it: a body turn for vehicles that can turn, a pose
 * for soldiers.
 */
#include "AI/BBPScout.h"

#include <cmath>
#include <new>

#include "AI/AIBotActionPlan/BAPALook.h"
#include "AI/AIBotActionPlan/BAPASoldierPose.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPATurn.h"
#include "AI/AIBotActionPlan/BAPBookkeeping.h"
#include "AI/AIBotActionPlan/BAPCConPrecision.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIBotActionPlan/PlanWorld.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "Engine/Core/RandomGenerator.h"

namespace kesk::vd::ai {

using orn2::Vec3;

namespace bbpscout {
namespace {

// The 32-bit control masks widened with their sign, as every statement's resource mask.
uint64_t widened(int32_t mask) { return uint64_t(int64_t(mask)); }
uint32_t low(uint64_t mask) { return uint32_t(mask); }
uint32_t high(uint64_t mask) { return uint32_t(mask >> 32); }

// Null for a record without control information, which makes both builds answer null before they
// take any statement.
const AITemplateControlInfo* controlsOf(const Information& own) {
    const auto* control = static_cast<const IPIControlInfo*>(own.getPlugIn(InformationPlugInType::ControlInfo));
    return control ? &control->getSource().getTemplate() : nullptr;
}

}  // namespace
}  // namespace bbpscout

BBPScout::BBPScout(int32_t behaviourId, const char* builder)
    : BBPPattern(behaviourId, builder), m_directions(makeRows<Vec3>()) {}

BBPScout::~BBPScout() = default;

PlanGenerator* BBPScout::build(const std::string& generatorClass, uint8_t behaviourId) {
    PlanGenerator* made = nullptr;
    if (generatorClass == "BBPScout") {
        made = new (std::nothrow) BBPScout(behaviourId);
    } else if (generatorClass == "BBPScoutInfantery") {
        made = new (std::nothrow) BBPScoutInfantery(behaviourId);
    } else {
        VD_LOG(orn2::c_DTWarning) << "Plan generator '" << generatorClass << "' is no scout plan";
        return nullptr;
    }
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

void BBPScout::setScoutDirection(const Vec3& direction, Bot* bot) {
    const int32_t row = rowOf(bot);
    if (row < 0) return;
    Vec3 stored = direction;
    const float squared = orn2::lengthSquared(stored);
    // A vector already of unit length is stored as it is. (3, 0, 4) has a squared length of 25 and
    // is scaled by 0.2 to (0.6, 0, 0.8). The test for a tiny length comes before the division,
    // which would otherwise divide by zero for a null vector.
    if (std::fabs(squared - 1.0f) >= orn2::c_mathEpsilon)
        stored = squared < orn2::c_mathEpsilon ? Vec3() : orn2::scale(stored, 1.0f / std::sqrt(squared));
    m_directions[row] = stored;
    requestPlan(bot);
}

Vec3 BBPScout::getScoutDirection(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? Vec3() : m_directions[row];
}

bool BBPScout::keepsPlan(Bot* bot, BAPStatement* plan) {
    if (plan->getType() != BAPSTInfoWrapper) return false;
    const auto& wrapper = static_cast<const BAPInfoWrapper&>(*plan);
    if (wrapper.getInfoKind() != BAPInfoWrapper::c_scout) return false;
    // Both vectors are of unit length, so the dot product is the cosine of the angle between them:
    // 15 degrees gives about 0.966 and keeps the plan, 20 degrees gives about 0.940 and does not.
    // The comparison is with the direction the plan was built for, so small changes add up until
    // they force a new plan. A stored (0, 0, 0) gives 0 and keeps no plan.
    return orn2::dot(getScoutDirection(bot), static_cast<const BAPIWScout&>(wrapper).getPosition()) > c_keepCosine;
}

BAPStatement* BBPScout::buildLook(const Vec3& d, uint64_t lookMask, BAPStatement* extra) const {
    const int32_t id = getBehaviourId();
    auto* block = make<BAPCombinerParallel>(id);
    block->addStatement(make<BAPICScout>());
    auto* look = make<BAPALookInDir>(d, 0.0f, make<BAPConFalse>(), bbpscout::low(lookMask), bbpscout::high(lookMask),
                                     id);
    block->addStatement(look);
    // The sense condition measures the deviation of the look statement made above, so the look has
    // to exist first and both have to run in the same block.
    block->addStatement(make<BAPASense>(make<BAPCConLookDeviation>(look, c_senseAngle, true), make<BAPConFalse>(), id));
    if (extra) block->addStatement(extra);
    return block;
}

BAPStatement* BBPScout::build(Bot* bot) {
    const int32_t row = rowOf(bot);
    Information* own = planworld::ownInformation(bot);
    const AITemplateControlInfo* controls = own ? bbpscout::controlsOf(*own) : nullptr;
    if (row < 0 || !controls) return nullptr;
    const IPIMobile* mobile = own->getMobile();
    // A bot without mobile information counts as not turnable and gets the look alone.
    const bool turnable = mobile && mobile->getSource().getTemplate().m_isTurnable;
    const uint64_t lookMask = bbpscout::widened(controls->getLookControls());
    const uint64_t driveMask = bbpscout::widened(controls->getDriveControls());
    const Vec3 d = m_directions[row];
    const int32_t id = getBehaviourId();

    auto* root = make<BAPCombinerParallel>(id);
    root->addStatement(make<BAPAResetControls>(true, false, false, id));
    BAPStatement* look = buildLook(d, lookMask, nullptr);
    if (!turnable) {
        root->addStatement(look);
    } else {
        BotScriptVariableList& variables = bot->getVariables();
        // Both variables go into the bot's own list while the condition below receives pointers to
        // them, so the list must not be cleared as long as this plan may run.
        BAPVariable<bool>* valid = createPlanVariable<bool>(variables, true);
        BAPVariable<Vec3>* direction = createPlanVariable<Vec3>(variables, d);
        auto* inRange = make<BAPConObjectValidYawAiming>(c_noHandle, valid, direction);
        auto* turn = make<BAPATurnTowardsDirection>(d, c_turnTolerance, make<BAPConFalse>(), bbpscout::low(driveMask),
                                                    bbpscout::high(driveMask), id);
        // While the condition holds the look runs, otherwise the body turn does. The look uses the
        // look mask and the turn the drive mask, so each claims the controls it works with.
        root->addStatement(make<BAPFlowCIf>(inRange, look, turn, id, true));
    }
    // The wrapper stores the same `d` the tree looks along, which is what `keepsPlan` reads back.
    return make<BAPIWScout>(d, root, id);
}

// Uses a serial root, so the release of the controls comes before the look block instead of
// running beside it. There is no body turn here, and the drive controls are not read.
BAPStatement* BBPScoutInfantery::build(Bot* bot) {
    const int32_t row = rowOf(bot);
    Information* own = planworld::ownInformation(bot);
    const AITemplateControlInfo* controls = own ? bbpscout::controlsOf(*own) : nullptr;
    if (row < 0 || !controls) return nullptr;
    const Vec3 d = m_directions[row];
    const int32_t id = getBehaviourId();
    // The cast drops the fraction: a draw of 0 gives 1, 0.5 gives 5.5 and so 5, and 0.99 gives
    // 9.91 and so 9.
    const auto threshold = int32_t(1.0f + 9.0f * orn2::globalRandom.uniform());
    auto* root = make<BAPCombinerSerial>(id);
    root->addStatement(make<BAPAResetControls>(true, false, true, id));
    // Stand, lie under a threat above the threshold, else crouch.
    auto* pose = make<BAPASoldierPose>(1, 3, threshold, 2, 0.0f, make<BAPConTrue>(), make<BAPConTrue>(), id);
    // The pose goes in as the extra statement of the parallel look block, so the soldier changes
    // pose while looking.
    root->addStatement(buildLook(d, bbpscout::widened(controls->getLookControls()), pose));
    return make<BAPIWScout>(d, root, id);
}

}  // namespace kesk::vd::ai
