/*
 * Carries out small plan steps: waiting, evaluating an expression, notifying the bot, switching
 * physics and asking for a vehicle check. These work inside execute and report success even when
 * there was nothing to act on; all but the wait finish in that same step. The sense statement is
 * the exception: it only holds its two conditions, and its own execute fails.
 */
#include "AI/AIBotActionPlan/BAPBookkeeping.h"

#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPRun.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

BAPAIdle::BAPAIdle(BAPCondition* condition, uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId)
    : BAPAction(maskLow, maskHigh, behaviourId), m_condition(condition) {
    adoptCondition(m_condition, this);
}

BAPAIdle::~BAPAIdle() { delete m_condition; }

// Success is reported while waiting too, so only finished tells the caller that the wait is over.
// With no condition it stays false, and the statement idles until something else ends it.
bool BAPAIdle::execute(Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIBotActionPlan/BAPAIdle", 57);
    *ok = true;
    *finished = m_condition && m_condition->evaluate(bot);
    return true;
}

void BAPAIdle::describe(int32_t, std::string& out) const { out += "Idling..."; }

BAPAEvaluate::~BAPAEvaluate() { delete m_expression; }

bool BAPAEvaluate::execute(Bot*, bool* ok, bool* finished) {
    // The result is dropped, so only the expression's side effects count.
    if (m_expression) m_expression->evaluate();
    *ok = true;
    *finished = true;
    return true;
}

bool BAPANotifyBot::execute(Bot* bot, bool* ok, bool* finished) {
    if (m_kind != 0) {
        // Plan data chose the kind: a warning, never a report that ends the server.
        VD_LOG(orn2::c_DTWarning) << "Unkown type";
    } else if (bot && m_amount && m_object) {
        // Both variables are read now, not when the statement was built, so values the plan stored
        // in between are the ones sent.
        bot->addSensedNotification(m_object->value, m_amount->value);
    }
    *ok = true;
    *finished = true;
    return true;
}

bool BAPAPhysicsEnable::execute(Bot* bot, bool* ok, bool* finished) {
    *ok = true;
    *finished = true;
    // The results are already set, so each early return below counts as a finished success: no
    // bot, no record, a part instead of a primary object, or no physical side.
    Information* own = bot && aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
    AIObject* object = own ? own->getObject() : nullptr;
    if (!object || !object->isPrimary()) return true;
    AIObjectPhysical* physical = object->getPhysical();
    if (!physical) return true;
    const auto key = int32_t(bot->getSide());
    // Only a real change is passed on: enabling physics that is already enabled makes no call.
    if (m_enable) {
        if (!physical->isPhysicsEnabled()) physical->enablePhysics(key);
    } else if (physical->isPhysicsEnabled()) {
        physical->disablePhysics(key);
    }
    return true;
}

BAPASense::BAPASense(BAPCondition* senseCondition, BAPCondition* stopCondition, int32_t behaviourId)
    : BAPAction(0, 0, behaviourId), m_senseCondition(senseCondition), m_stopCondition(stopCondition) {
    adoptCondition(m_senseCondition, this);
    adoptCondition(m_stopCondition, this);
}

BAPASense::~BAPASense() {
    delete m_senseCondition;
    delete m_stopCondition;
}

bool BAPASense::execute(Bot*, bool* ok, bool* finished) {
    writeBreadcrumb("AIBotActionPlan/BAPASense", 61);
    *ok = false;
    *finished = true;
    return false;
}

bool BAPAUpdateVehicle::execute(Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIBotActionPlan/BAPAUpdateVehicle", 55);
    if (bot) bot->requestVehicleCheck();
    *ok = true;
    *finished = true;
    return true;
}

}  // namespace kesk::vd::ai
