/*
 * Runs the frame shared by the plan builders: whether a bot's current plan is kept, what is
 * released before a new one, and in which order. Each builder has one request byte per bot and a
 * table row, found by its class name, listing its steps. generatePlan walks that row, asks the
 * builder's keepsPlan at the reuse step, and calls its build if the plan was not kept. The request
 * is not lowered here by generating a plan; it stands until clearPlanRequest, so repeated calls go
 * through the reuse test again.
 */
#include "AI/BBPPattern.h"

#include <algorithm>
#include <cstring>

#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIPlanInterpreter/BAPDebugger.h"
#include "AI/Bot.h"
#include "AI/IAISettings.h"
#include "Engine/Io/Input/PlayerInputMap.h"

namespace kesk::vd::ai {

namespace bbppattern {
namespace {

using S = PlanFrameStep;
using N = NoRequestKeeps;
using R = ReuseTest;

// Every builder's frame. A reuse needs a current plan carrying the builder's behaviour id (and, for `Running`,
// a bot running it) and the builder's own tests. Where a builder deletes a replaced plan only when the bot is not
// running it, the frame deletes it always: the bot deletes a plan it is handed a replacement for in any case.
const PlanFrameRow c_frameRows[] = {
    // Builder, what a bot without a request keeps, reuse test, steps, the reset step's groups.
    {"", N::Nothing, R::Running, {S::Reuse, S::DeletePlan, S::ClearDebugger, S::ClearVariables}, false, false, false},
    {"BBPAvoidCollision2d", N::Nothing, R::None, {S::DeletePlan, S::ClearDebugger, S::ClearVariables}, false, false,
     false},
    {"BBPAvoidCollision3d", N::Nothing, R::None, {S::DeletePlan, S::ClearDebugger, S::ClearVariables}, false, false,
     false},
    {"BBPAvoidCollisionInfantery", N::Nothing, R::None, {S::DeletePlan, S::ClearDebugger, S::ClearVariables}, false,
     false, false},
    {"BBPBailOut", N::PlanAndVariables, R::Running,
     {S::Reuse, S::DeletePlan, S::ClearDebugger, S::ClearVariables, S::ResetInputs}, true, true, true},
    {"BBPChange", N::Nothing, R::Current,
     {S::Reuse, S::DeletePlan, S::ClearDebugger, S::ClearVariables, S::ResetInputs}, true, true, true},
    {"BBPChangeLandingCraft", N::Nothing, R::Current, {S::Reuse, S::DeletePlan, S::ClearDebugger, S::ClearVariables},
     false, false, false},
    {"BBPChangeTeleport", N::Nothing, R::Current, {S::Reuse, S::DeletePlan, S::ClearDebugger, S::ClearVariables},
     false, false, false},
    {"BBPFire2d", N::Variables, R::Running,
     {S::ResetInputs, S::Reuse, S::DeletePlan, S::ClearDebugger, S::ClearVariables}, true, false, true},
    {"BBPFireGuided", N::Variables, R::Running,
     {S::ResetInputs, S::Reuse, S::DeletePlan, S::ClearDebugger, S::ClearVariables}, true, false, true},
    {"BBPFire2dDriver", N::Variables, R::Running,
     {S::Reuse, S::DeletePlan, S::ClearDebugger, S::ClearVariables, S::ResetInputs}, true, false, true},
    {"BBPFire3d", N::Nothing, R::Running,
     {S::ResetInputs, S::Reuse, S::DeletePlan, S::ClearDebugger, S::ClearVariables}, false, true, true},
    // Its tree builders release the bot's plan themselves.
    {"BBPFireInfantery", N::Nothing, R::None, {}, false, false, false},
    {"BBPGotoWaypoint2d", N::Nothing, R::Running, {S::Reuse, S::DeletePlan, S::ClearDebugger, S::ClearVariables},
     false, false, false},
    {"BBPGotoWaypointSoldier", N::Nothing, R::Running,
     {S::Reuse, S::DeletePlan, S::ClearDebugger, S::ClearVariables}, false, false, false},
    {"BBPGotoWaypoint3d", N::Nothing, R::Running, {S::Reuse, S::DeletePlan, S::ClearDebugger, S::ClearVariables},
     false, false, false},
    {"BBPGotoWaypointBoat", N::Nothing, R::Running, {S::Reuse, S::DeletePlan, S::ClearDebugger, S::ClearVariables},
     false, false, false},
    {"BBPIdle2d", N::Nothing, R::Running, {S::Reuse, S::DeletePlan, S::ClearDebugger, S::ClearVariables}, false,
     false, false},
    {"BBPIdle3d", N::Nothing, R::Running, {S::Reuse, S::DeletePlan, S::ClearDebugger, S::ClearVariables}, false,
     false, false},
    {"BBPMedicAssist", N::Nothing, R::Running,
     {S::Reuse, S::ClearDebugger, S::DeletePlan, S::ClearVariables, S::ResetInputs}, true, true, true},
    // Without a request the current plan stays.
    {"BBPRoam2d", N::PlanAndVariables, R::None, {S::ClearDebugger, S::ClearVariables, S::DeletePlan}, false, false, false},
    // The current plan goes only when another tree is built.
    {"BBPRoam3d", N::Nothing, R::Running, {S::Reuse, S::ClearDebugger, S::ClearVariables}, false, false, false},
    {"BBPScout", N::Nothing, R::Running,
     {S::ResetInputs, S::Reuse, S::ClearDebugger, S::DeletePlan, S::ClearVariables}, true, false, true},
    {"BBPScoutInfantery", N::Nothing, R::Running, {S::Reuse, S::ClearDebugger, S::DeletePlan, S::ClearVariables},
     false, false, false},
    // A kept plan loses its variables too.
    {"BBPIdleInfantery", N::Nothing, R::Running, {S::ClearDebugger, S::ClearVariables, S::Reuse, S::DeletePlan},
     false, false, false},
};

// Missing settings or a capacity of 0 or less give no rows, and rowOf then turns every bot away.
uint32_t botCapacity() {
    const int32_t capacity = aiSettings ? aiSettings->getMaxNBots() : 0;
    return capacity > 0 ? uint32_t(capacity) : 0;
}

}  // namespace
}  // namespace bbppattern

// A null or unlisted name falls back to the first row of the table, so the general frame has to
// stay first. Names must match exactly: a renamed builder would silently take the general frame.
const PlanFrameRow& planFrameRow(const char* builder) {
    for (const PlanFrameRow& row : bbppattern::c_frameRows)
        if (builder && std::strcmp(row.builder, builder) == 0) return row;
    return bbppattern::c_frameRows[0];
}

BBPPattern::BBPPattern(int32_t behaviourId, const char* builder)
    : m_behaviourId(behaviourId), m_row(planFrameRow(builder)), m_capacity(bbppattern::botCapacity()) {
    // One byte is allocated even for capacity 0. The capacity is read once here, so a later change
    // of the setting adds no rows to this builder.
    const uint32_t bytes = std::max<uint32_t>(m_capacity, 1);
    m_requests.reset(new (std::nothrow) uint8_t[bytes]);
    if (!m_requests) {
        VD_LOG_FATAL << "AI::Allocation failed";
        return;
    }
    std::fill_n(m_requests.get(), bytes, uint8_t(0));
}

BBPPattern::~BBPPattern() = default;

// Input 3 gives 8; a negative input or one from c_PINone upwards gives an empty mask. The one is
// widened before the shift so that inputs above 31 do not shift out of a 32-bit value.
uint64_t BBPPattern::inputMask(int32_t input) {
    return input < 0 || input >= int32_t(orn2::io::c_PINone) ? 0 : uint64_t(1) << input;
}

int32_t BBPPattern::rowOf(Bot* bot) {
    // A null bot is given the first row past the end, so the one test below refuses it together
    // with bots whose index is too high.
    const uint32_t row = bot ? bot->getBotIndex() : m_capacity;
    if (row < m_capacity && m_requests) return int32_t(row);
    // Warns once per builder, not once per bot; later refusals are silent.
    if (!m_warnedRow) {
        m_warnedRow = true;
        VD_LOG(orn2::c_DTWarning) << "Plan builder of behaviour " << m_behaviourId << ": bot row " << row
                                  << " lies beyond the " << m_capacity << " rows it was built with; no plan for it";
    }
    return -1;
}

bool BBPPattern::isPlanRequested(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row >= 0 && m_requests[row] != 0;
}

void BBPPattern::clearPlanRequest(Bot* bot) {
    const int32_t row = rowOf(bot);
    if (row >= 0) m_requests[row] = 0;
}

void BBPPattern::requestPlan(Bot* bot) {
    const int32_t row = rowOf(bot);
    if (row >= 0) m_requests[row] = 1;
}

// By default a plan that has passed the frame's own tests is kept; builders override this to
// compare targets or labels.
bool BBPPattern::keepsPlan(Bot*, BAPStatement*) { return true; }

void BBPPattern::release(Bot* bot, PlanFrameStep step) {
    switch (step) {
        case PlanFrameStep::DeletePlan:
            delete bot->getCurrentPlan();
            // Cleared straight after the delete, so the bot is not left with a pointer to a freed
            // plan. With no current plan the delete has no effect.
            bot->setCurrentPlan(nullptr);
            break;
        case PlanFrameStep::ClearDebugger:
            if (BAPDebugger* debugger = bot->getScriptDebugger()) debugger->reset();
            break;
        case PlanFrameStep::ClearVariables: clearBotScriptVariables(bot->getVariables()); break;
        case PlanFrameStep::ResetInputs:
            // The row picks the groups: BBPFire2d, with true, false, true, resets steering and
            // buttons and leaves the look as it is.
            bot->resetInputs(m_row.resetSteering, m_row.resetLook, m_row.resetButtons);
            break;
        default: break;
    }
}

BAPStatement* BBPPattern::generatePlan(Bot* bot) {
    if (!bot) return nullptr;
    // A bot beyond the rows counts as one without a request. The debugger is reset in each case;
    // beyond that, Nothing drops variables and plan, Variables drops only the plan, and
    // PlanAndVariables drops neither.
    if (!isPlanRequested(bot)) {
        release(bot, PlanFrameStep::ClearDebugger);
        if (m_row.noRequest == NoRequestKeeps::Nothing) release(bot, PlanFrameStep::ClearVariables);
        if (m_row.noRequest != NoRequestKeeps::PlanAndVariables) release(bot, PlanFrameStep::DeletePlan);
        return nullptr;
    }
    // The position of Reuse in the row matters. Steps before it run even when the plan is kept, as
    // with BBPFire2d, whose inputs are reset on each requested call; steps after it run only when
    // the plan is to be replaced.
    for (const PlanFrameStep step : m_row.steps) {
        if (step == PlanFrameStep::End) break;
        if (step != PlanFrameStep::Reuse) {
            release(bot, step);
            continue;
        }
        BAPStatement* current = bot->getCurrentPlan();
        // Current accepts the plan the bot holds without asking whether it is running it; the
        // other reuse test requires hasPlan as well.
        const bool running = m_row.reuse == ReuseTest::Current || bot->hasPlan();
        // keepsPlan comes last because overrides use the plan without a null test. It may also
        // leave state behind for the build, as the go-to-waypoint re-plan flag does, so a refusal
        // has to lead on to build in this same call.
        if (m_row.reuse != ReuseTest::None && current && running && current->getBehaviourId() == m_behaviourId &&
            keepsPlan(bot, current))
            return current;
    }
    // The releases are done by now, so a build that gives null leaves the bot without its old plan
    // wherever the row has DeletePlan. Only a newly built root needs its owner set; a kept one
    // returned above.
    BAPStatement* root = build(bot);
    if (root) root->setOwner(this);
    return root;
}

}  // namespace kesk::vd::ai
