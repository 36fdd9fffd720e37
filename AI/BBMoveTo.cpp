/*
 * Turns the urgency of a bot's waypoints into a bid with a plan request, or only into the bot's
 * move urgency. Both behaviours multiply three things in a full update: the radio factor, the
 * caller's weight and the waypoints' urgency at the bot's position. A light update computes
 * nothing new and reuses the value stored per bot row. The row is checked before a cell is
 * touched, since a bot may lie beyond the cells.
 */
#include "AI/BBMoveTo.h"

#include <new>

#include "AI/AIHandleTable.h"
#include "AI/AIMain.h"
#include "AI/AIRadio.h"
#include "AI/BehaviourRecord.h"
#include "AI/Bot.h"
#include "AI/BotBehaviourManager.h"
#include "AI/Information.h"
#include "AI/PlanGenerator.h"
#include "AI/SAI.h"
#include "AI/WaypointList.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

// Levels multiply, so Go 0.5, HoldPosition 0.2 and Wait 0 give 1.5 × 0.8 × 1 = 1.2. A hold or wait
// level of 1 makes the product 0 whatever Go says, and a full update of `BBMoveTo` then withdraws
// its request.
float moveRadioFactor(Bot* bot) {
    if (!aiRadio) return 1.0f;
    const uint32_t row = bot->getBotIndex();
    return (1.0f + aiRadio->getMessageLevel(RMLocalGo, row)) *
           (1.0f - aiRadio->getMessageLevel(RMLocalHoldPosition, row)) *
           (1.0f - aiRadio->getMessageLevel(RMLocalWait, row));
}

float orderedWaypointUrge(Bot* bot, const BotBehaviour& behaviour) {
    WaypointList* waypoints = bot->getWaypointList();
    Information* own = aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
    if (!waypoints || !own) return 0.0f;
    float urge = waypoints->getUrgency(own->getPosition(), bot);
    const BehaviourRecord* record = bot->getBehaviourRecord();
    // The weight counts only while orders are enabled and the bot's order names this behaviour;
    // otherwise the plain urgency stands.
    if (record && bot->isOrderBehaviour(behaviour.getId()) && bot->ordersEnabled()) urge *= record->m_orderWeight;
    return urge;
}

BBMoveTo::BBMoveTo(uint8_t id, uint8_t group, PlanGenerator* planGenerator, UrgeCurve* urgeCurve,
                   const float* modifiers)
    : BotBehaviour(id, group, planGenerator, urgeCurve, modifiers), m_ownedGenerator(planGenerator) {}

BBMoveTo::~BBMoveTo() = default;

BotBehaviour* BBMoveTo::build(const BBArguments& arguments) {
    auto* made = new (std::nothrow)
        BBMoveTo(arguments.id, arguments.flag, arguments.plan, arguments.curve, arguments.modifiers);
    // A failed nothrow allocation never runs the constructor, so nothing has taken the plan
    // generator yet and it has to be deleted here.
    if (!made) {
        delete arguments.plan;
        VD_LOG_FATAL << "AI::Allocation failed";
        return nullptr;
    }
    made->setKinds(arguments.list);
    return made;
}

float BBMoveTo::updateUrge(Bot* bot, bool full, float weight) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    if (!m_planGenerator) {
        setUrgency(row, 0.0f);
        setFlag(row, false);
        return 0.0f;
    }
    // Read before either branch overwrites the cell, because the light update carries this value
    // on.
    float urgency = getUrgency(bot);
    if (!full) {
        // A pending request is what keeps the bid alive between full updates.
        setFlag(row, false);
        if (!m_planGenerator->isPlanRequested(bot)) urgency = 0.0f;
        setUrgency(row, urgency);
    } else {
        urgency = moveRadioFactor(bot) * weight * orderedWaypointUrge(bot, *this);
        // Written as a negation so that a NaN urgency withdraws the request too.
        if (!(urgency > 0.0f)) {
            // Withdrawing a request the bot was acting on makes it decide again at once.
            setFlag(row, m_planGenerator->isPlanRequested(bot));
            // The flag above has to read the request before this clears it, or it would miss the
            // withdrawal.
            m_planGenerator->clearPlanRequest(bot);
            setUrgency(row, 0.0f);
            return 0.0f;
        }
        WaypointList* waypoints = bot->getWaypointList();
        setFlag(row, waypoints && waypoints->m_changed);
        m_planGenerator->requestPlan(bot);
        setUrgency(row, urgency);
    }
    bot->addMoveUrgency(urgency);
    return urgency;
}

// The trailing parentheses zero the cells, so a light update before the first full one adds 0.
BBMoveToFixed::BBMoveToFixed(uint8_t id, uint8_t group)
    : BotBehaviour(id, group), m_fixedMoveUrge(new float[getCapacity()]()) {}

BBMoveToFixed::~BBMoveToFixed() { m_fixedMoveUrge.reset(); }

BotBehaviour* BBMoveToFixed::build(const BBArguments& arguments) {
    auto* made = new (std::nothrow) BBMoveToFixed(arguments.id, arguments.flag);
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

float BBMoveToFixed::getFixedMoveUrge(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? 0.0f : m_fixedMoveUrge[row];
}

void BBMoveToFixed::getStrategicValues(Bot* bot, float& areaValue, float& assignedObject) {
    const AIMain* main = AIMain::getInstance();
    const SAI* sai = main ? main->getSAI(static_cast<int32_t>(bot->getSide())) : nullptr;
    if (!sai) {
        areaValue = c_noAreaValue;
        assignedObject = c_noAssignedObject;
        return;
    }
    const int32_t row = static_cast<int32_t>(bot->getBotIndex());
    areaValue = static_cast<float>(sai->getBotArea(row));
    assignedObject = static_cast<float>(sai->getAssignedObjectId(row));
}

float BBMoveToFixed::updateUrge(Bot* bot, bool full, float weight) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    // A reference to the stored cell: each assignment below lasts into the next update.
    float& fixed = m_fixedMoveUrge[row];
    if (!full) {
        setFlag(row, false);
        bot->addMoveUrgency(fixed);
        return 0.0f;
    }
    const float radio = moveRadioFactor(bot);
    float areaValue = 0.0f;
    float assignedObject = 0.0f;
    getStrategicValues(bot, areaValue, assignedObject);
    // Without a strategic AI the values are -22 and -44, which differ, so the urge is computed
    // afresh.
    if (areaValue != assignedObject) {
        fixed = orderedWaypointUrge(bot, *this);
    } else {
        // Radio and weight are multiplied in again below: a stored 2 with weight 0.5 and the other
        // factors at 1 becomes 1, then 0.5 at the next full update.
        fixed *= orderFactor(bot, false);
    }
    fixed = radio * weight * fixed;
    if (!(fixed > 0.0f)) {
        setFlag(row, false);
        return 0.0f;
    }
    WaypointList* waypoints = bot->getWaypointList();
    setFlag(row, waypoints && waypoints->m_changed);
    bot->addMoveUrgency(fixed);
    return 0.0f;
}

}  // namespace kesk::vd::ai
