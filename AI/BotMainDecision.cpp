/*
 * Chooses what a bot does and carries it out. makeDecision settles which vehicle the bot controls,
 * refreshes the urges of its behaviours within a time budget, lets the urgency merger pick one and
 * takes that behaviour's plan; act runs the plan through the interpreter. The two steps talk
 * through m_plan and m_newPlanRequested: a finished or failed plan raises the flag, the next
 * decision then weighs the behaviours afresh, and act falls back on the vehicle's default plan in
 * the meantime. The bot owns m_plan, so an old plan goes through deletePlan before another takes
 * its place.
 */
#include <algorithm>

#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AICollisionHandler.h"
#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlanInterpreter/PlanInterpreter.h"
#include "AI/AIPlayerRef.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotBehaviour.h"
#include "AI/BotMain.h"
#include "AI/BotMainPath.h"
#include "AI/IAISettings.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/PlanGenerator.h"
#include "AI/SAI.h"
#include "AI/UrgencyMerger.h"
#include "AI/VDEnvironment.h"
#include "AI/WaypointList.h"
#include "Engine/Io/Input/PlayerInputMap.h"

namespace kesk::vd::ai {

namespace botdecision {
namespace {

float gameTime() { return aiTimer ? aiTimer->getTime() : 0.0f; }
double wallClock() { return aiTimer ? aiTimer->getWallClock() : 0.0; }

// The vehicle kind a bot in the object behaves by; -1 without a unit plug-in.
int32_t vehicleKindOf(const Information& information) {
    const IPIUnit* unit = information.getUnit();
    return unit ? unit->getSource().getTemplate().m_equipmentType : -1;
}

}  // namespace
}  // namespace botdecision

using namespace botdecision;

void BotMain::deletePlan() {
    delete m_plan;
    // With the pointer cleared, a second call is harmless and callers can test m_plan to see
    // whether a plan exists.
    m_plan = nullptr;
}

BotBehaviour* BotMain::getCurrentBehaviour() const {
    const int32_t id = m_behaviourRecord ? m_behaviourRecord->m_behaviourId : -1;
    return id >= 0 ? getBehaviour(uint32_t(id)) : nullptr;
}

// The act step

void BotMain::fetchDefaultPlan() {
    Information* own = resolveOwn();
    const int32_t kind = own ? vehicleKindOf(*own) : -1;
    BotBehaviour* behaviour = kind >= 0 && aiSettings ? aiSettings->getVehicleDefaultBehaviour(uint32_t(kind)) : nullptr;
    if (!behaviour) return;
    if (PlanGenerator* generator = behaviour->getPlanGenerator()) generator->requestPlan(this);
    BAPStatement* plan = behaviour->getPlan(this);
    // With no plan to be had, m_plan stays null and m_newPlanRequested keeps its value, so act
    // skips the interpreter in this step and asks again in the next.
    if (!plan) return;
    m_plan = plan;
    m_plan->setOwner(this);
    m_planFromVehicleDefault = true;
    m_newPlanRequested = false;
}

bool BotMain::act() {
    bool ok = true;
    bool finished = false;
    m_changeTarget = c_noHandle;
    m_scouting = false;

    if (aiCollisionHandler && aiCollisionHandler->getBotRecordFlag(m_botIndex)) {
        m_shotFeedback->readyForShot = true;
        m_shotFeedback->passedTracking = true;
        takeHandlerRecord();
    }

    if (m_newPlanRequested) {
        deletePlan();
        fetchDefaultPlan();
    } else if (!m_plan) {
        fetchDefaultPlan();
    }

    if (!m_newPlanRequested && m_plan) {
        if (m_interpreter) m_interpreter->execute(m_plan, this, &ok, &finished);
        // Without an interpreter both results keep their starting values and the plan counts as
        // still running. An ended plan is not deleted here; the raised flag leaves that to the
        // next act or decision.
        m_newPlanRequested = finished || !ok;
        if (m_newPlanRequested) {
            // Releases whatever the plan left pressed or locked, so that it does not carry over
            // into the next plan.
            setTurnLock(false);
            resetInputs(true, true, true);
        }
    }

    // The parachute: held while a soldier is high above the ground, dropped once the bot controls anything else.
    if (Information* own = resolveOwn()) {
        if (own->hasType(ITSoldier)) {
            if (vdEnvironment && vdEnvironment->getHeightAbove(own->getPosition()) > c_parachuteHeight)
                setInput(orn2::io::c_PIMenuSelect9, 1.0f);
        } else {
            setInput(orn2::io::c_PIMenuSelect9, 0.0f);
        }
    }
    // Comes last so that a pose key written here wins over what the plan or the reset wrote in
    // this step.
    applyPose();
    return !m_newPlanRequested;
}

// The decision step

float BotMain::weightOf(uint16_t id, const BotBehaviour& behaviour, const BotBehaviour* current, double now) const {
    // Needs m_behaviourRecord, which makeDecision checks before calling. The time passed in is
    // game time, not the wall clock that limits the budget.
    const float weight = m_behaviourWeights[id];
    // Once a new plan is wanted the current behaviour has no advantage, so the plain weight
    // counts. Otherwise a weight of 2.0 with persistence 1.5 and modifier 0.5 gives 1.5.
    if (m_newPlanRequested) return weight;
    // A record naming none of the bot's behaviours has no modifiers: 1.0.
    const float* modifiers = current ? current->getModifiers() : nullptr;
    const float modifier = modifiers ? modifiers[id] : 1.0f;
    return weight * m_behaviourRecord->persistence(behaviour, now) * modifier;
}

void BotMain::appendToGroup(uint16_t id, uint8_t group) {
    // Groups grow on demand: adding to group 3 when one list exists makes four lists. Duplicates
    // are not checked, so the caller must pass an id that is in no list.
    if (group >= m_behaviourGroups.size()) {
        m_behaviourGroups.resize(size_t(group) + 1);
        for (auto& list : m_behaviourGroups) list.reserve(s_behaviourCount);
    }
    m_behaviourGroups[group].push_back(id);
}

void BotMain::installBuiltInPlan() {
    // One press of the first menu key, on its own resource bit, for no behaviour.
    constexpr uint32_t key = orn2::io::c_PIMenuSelect1;
    BAPStatement* plan = new BAPATrigger(key, new BAPConTrue, new BAPConFalse, uint32_t(resourceBit(key)), 0, -1);
    deletePlan();
    m_plan = plan;
    if (m_plan) m_plan->setOwner(this);
    m_defaultPlanActive = true;
    m_aiHandle = c_noHandle;
}

uint32_t BotMain::makeDecision(double* budget) {
    m_evaluated.clear();
    uint32_t evaluations = 0;
    // Read before the vehicle check, because setting up the behaviours resets the record.
    const int32_t currentId = m_behaviourRecord ? m_behaviourRecord->m_behaviourId : -1;
    smoothUrgencies();

    // Even when no check was requested, the handle is compared in each decision, so a vehicle that
    // was left or swapped is noticed here.
    if (!m_vehicleCheckRequested) {
        AIObject* object = m_playerRef ? m_playerRef->getVehicleAIObject() : nullptr;
        if (!object) {
            m_aiHandle = c_noHandle;
            m_vehicleCheckRequested = true;
        } else {
            m_vehicleCheckRequested = object->getInformationHandle(static_cast<int32_t>(m_side)) != m_aiHandle;
        }
    }
    if (m_vehicleCheckRequested) {
        bool noVehicle = false;
        if (!updateVehicle(&noVehicle)) {
            if (m_defaultPlanActive) {
                setupBehaviours();
                m_defaultPlanActive = false;
                if (AIMain* main = AIMain::getInstance())
                    if (SAI* sai = main->getSAI(int32_t(m_side))) sai->updateBotUnit(int32_t(m_botIndex));
            }
            m_vehicleCheckRequested = false;
        } else {
            deletePlan();
            m_newPlanRequested = true;
            if (!noVehicle || !resolveOwn()) {
                installBuiltInPlan();
                return 0;
            }
            setupBehaviours();
            m_vehicleCheckRequested = false;
        }
    }

    const double now = wallClock();
    // updateVehicle raises this flag on every path, even when the handle proves to be the same, so
    // a vehicle check leads to a fresh choice of plan.
    if (m_vehicleChanged) {
        m_newPlanRequested = true;
        m_vehicleChanged = false;
    }
    if (m_newPlanRequested && m_behaviourRecord) {
        m_behaviourRecord->m_behaviourId = -1;
        m_behaviourRecord->m_time = gameTime();
    }
    if (!m_behaviourRecord) return 0;

    const BotBehaviour* current = currentId >= 0 ? getBehaviour(uint32_t(currentId)) : nullptr;
    const double time = gameTime();
    // A null budget puts the deadline at the present moment. The clock is read only after a
    // behaviour has been handled, so each call makes some progress however small the budget is.
    const double end = now + (budget ? *budget : 0.0);
    const size_t groupCount = m_behaviourGroups.size();
    size_t g = 0;
    bool outOfTime = false;
    while (g < groupCount) {
        std::vector<uint16_t>& list = m_behaviourGroups[g];
        if (list.empty()) {
            ++g;
            continue;
        }
        // The id leaves its list before the evaluation and returns to its behaviour's own group at
        // the end, even when its weight was zero. An id without a behaviour is not noted and so
        // drops out.
        const uint16_t id = list.front();
        list.erase(list.begin());
        if (BotBehaviour* behaviour = getBehaviour(id)) {
            const float weight = weightOf(id, *behaviour, current, time);
            if (weight > 0.0f) {
                behaviour->updateUrge(this, true, weight);
                ++evaluations;
            }
            m_evaluated.push_back(id);
        }
        if (wallClock() >= end) {
            outOfTime = true;
            // Group 0 has no lower neighbour, so its leftovers stay and the shift starts at group
            // 1. With ids 4 and 7 in group 0 and 9 in group 1, running out of time after 4 leaves
            // group 0 as 7, 9, 4 once 4 is put back: those that waited come first next time.
            if (g == 0) g = 1;
            break;
        }
    }
    if (outOfTime) {
        for (size_t rest = g; rest < groupCount; ++rest) {
            std::vector<uint16_t>& list = m_behaviourGroups[rest];
            // Ids without a behaviour must go first, because the loop below uses the pointer
            // unchecked.
            list.erase(std::remove_if(list.begin(), list.end(), [&](uint16_t id) { return !getBehaviour(id); }),
                       list.end());
            for (const uint16_t id : list) {
                BotBehaviour* behaviour = getBehaviour(id);
                const float weight = weightOf(id, *behaviour, current, time);
                if (weight > 0.0f) behaviour->updateUrge(this, false, weight);
            }
            // Passed over this time: one group sooner next time.
            std::vector<uint16_t>& lower = m_behaviourGroups[rest - 1];
            lower.insert(lower.end(), list.begin(), list.end());
            list.clear();
        }
    }

    UrgencyGenerator* selected = nullptr;
    if (m_urgencyMerger) {
        if (m_newPlanRequested || m_urgencyMerger->needsEvaluation(this, c_decisionBandLow, c_decisionBandHigh))
            m_urgencyMerger->commitUrgency(this);
        selected = m_urgencyMerger->getSelected();
    }
    // No selection, or one that is not a behaviour, leaves the plan and the record as they are.
    if (auto* winner = dynamic_cast<BotBehaviour*>(selected)) {
        m_behaviourRecord->m_behaviourId = winner->getId();
        m_behaviourRecord->m_time = gameTime();
        if (m_plan) {
            if (!m_newPlanRequested) m_plan->setOwner(winner);
            else deletePlan();
        }
        BAPStatement* plan = winner->getPlan(this);
        // The pointer tells a continued plan from a new one. Getting the same plan back keeps its
        // pressed inputs; a different one starts from released inputs.
        if (plan != m_plan) {
            deletePlan();
            resetInputs(true, true, true);
        }
        m_plan = plan;
        // A winner without a plan leaves m_plan null and the flag raised, so the next act tries
        // the vehicle's default.
        if (!m_plan) {
            m_newPlanRequested = true;
        } else {
            m_newPlanRequested = false;
            m_planFromVehicleDefault = false;
            m_plan->setOwner(this);
        }
    }

    // Putting the ids back only now keeps the loop above from meeting a behaviour again in the
    // same call, and undoes any shift to a lower group.
    for (const uint16_t id : m_evaluated)
        if (BotBehaviour* behaviour = getBehaviour(id)) appendToGroup(id, behaviour->getGroup());
    return evaluations;
}

// The vehicle bookkeeping

bool BotMain::updateVehicle(bool* noVehicle) {
    // Returns false when the bot already has this vehicle's handle, and true when the vehicle
    // changed or is gone. The flags set first hold in both cases.
    AIObject* object = m_playerRef ? m_playerRef->getVehicleAIObject() : nullptr;
    m_vehicleChanged = true;
    m_newPlanRequested = true;
    m_planFromVehicleDefault = false;
    if (!object) {
        resetPaths();
        m_aiHandle = c_noHandle;
        if (noVehicle) *noVehicle = true;
        return true;
    }
    if (noVehicle) *noVehicle = false;
    const uint32_t handle = object->getInformationHandle(static_cast<int32_t>(m_side));
    if (handle != c_noHandle && handle == m_aiHandle) return false;

    m_airFlag = false;
    m_bodyRadius = 0.0f;
    Information* old = resolveOwn();
    if (old && m_playerRef && m_playerRef->isAlive() && old->getObject() && old->getObject()->isPrimary() && old->hasType(ITNaval) &&
        old->hasType(ITTransportation))
        if (IPIPhysical* physical = old->getPhysical())
            if (physical->getSource().isPhysicsEnabled())
                physical->getSource().disablePhysics(old->getObject()->getId());
    m_vehicleChangeTime = gameTime();
    Information* taken = aiHandleTable ? aiHandleTable->resolve(handle) : nullptr;
    resetPaths();
    if (old) old->onVehicleLeft();
    // A handle that does not resolve leaves the bot without one, yet noVehicle stays false because
    // the vehicle object itself exists.
    if (!taken) {
        m_aiHandle = c_noHandle;
        return true;
    }
    taken->onVehicleTaken();
    if (IPIPhysical* physical = taken->getPhysical())
        if (physical->getSource().isPhysicsEnabled()) physical->getSource().enablePhysics(static_cast<int32_t>(m_side));
    m_aiHandle = handle;
    // The inputs still hold what steered the previous vehicle, so they are released before the new
    // one is driven.
    setTurnLock(false);
    m_scouting = false;
    resetInputs(true, true, true);
    return true;
}

void BotMain::setBehaviour(BotBehaviour* behaviour, int32_t id) {
    if (id < 0 || id >= s_behaviourCount) return;
    // Listed once: a behaviour joins its group when its own id had none before.
    const uint8_t own = behaviour ? behaviour->getId() : uint8_t(id);
    const bool had = own < s_behaviourCount && m_behaviours[own] != nullptr;
    // A null behaviour empties the slot but leaves the id in its group list; makeDecision removes
    // it on reaching it.
    m_behaviours[id] = behaviour;
    if (m_urgencyChildren) m_urgencyChildren[id] = behaviour;
    if (behaviour && !had) appendToGroup(uint16_t(id), behaviour->getGroup());
}

void BotMain::resetBehaviours() {
    // Withdraws this bot's plan requests only; the behaviours stay in the table.
    for (uint32_t id = 0; id < s_behaviourCount; ++id)
        if (BotBehaviour* behaviour = m_behaviours[id])
            if (PlanGenerator* generator = behaviour->getPlanGenerator()) generator->clearPlanRequest(this);
}

bool BotMain::setupBehaviours() {
    Information* own = resolveOwn();
    // The unit check keeps vehicleKindOf from returning its fallback of -1, which the cast below
    // would turn into 4294967295.
    if (!own || !own->getUnit()) return false;
    const uint32_t kind = uint32_t(vehicleKindOf(*own));
    m_interpreter = aiSettings ? aiSettings->getInterpreter(kind) : nullptr;
    for (uint32_t id = 0; id < s_behaviourCount; ++id) {
        BotBehaviour* behaviour = aiSettings ? aiSettings->getVehicleBehaviour(kind, id) : nullptr;
        // A missing or inapplicable behaviour is stored as null, which clears a slot that the
        // previous vehicle may have filled.
        if (behaviour && behaviour->isApplicable(own)) behaviour->reset(this);
        else behaviour = nullptr;
        setBehaviour(behaviour, int32_t(id));
        if (behaviour)
            if (PlanGenerator* generator = behaviour->getPlanGenerator()) generator->clearPlanRequest(this);
    }
    // Committed after the loop, when every slot belongs to the new vehicle rather than to a mix of
    // old and new.
    if (m_urgencyMerger) m_urgencyMerger->commitUrgency(this);
    if (m_behaviourRecord) m_behaviourRecord->reset();
    // A fresh set-up drops any order: the bot stays where it is.
    setWaypointList(new WPEmpty(own->getPosition()));
    return true;
}

// Drops what belonged to the life just ended: plan, orders, paths, memory and sensing progress.
// The vehicle handle and the behaviour table stay, and the raised flag makes the next act look for
// a plan.
void BotMain::resetAfterDeath() {
    m_scouting = false;
    deletePlan();
    m_newPlanRequested = true;
    m_orderTargets.clear();
    m_orderBehaviour = 255;
    resetBehaviours();
    resetPaths();
    clearMemory();
    m_sharedList.clear();
    m_sensingCandidates.clear();
    m_nextCandidate = 0;
    m_sensingPhase = 0;
    // Puts the last sensing far into the past, so that it counts as long overdue: at game time 50
    // the stored value is -999950.
    m_lastSensingTime = double(gameTime()) - 1000000.0;
}

}  // namespace kesk::vd::ai
