/*
 * Implements the conditions that combine, share, count or time other tests, along with calls into
 * the plan builder's own functions. An operator owns its operands and asks them in list order,
 * stopping as soon as the answer is settled. Since timers and counters change when they are asked,
 * operand order affects later answers as well as speed. Operand lists are taken from a common
 * store and given back on destruction, so new operators can reuse them.
 */
#include "AI/AIBotActionPlan/BAPCondition.h"

#include <new>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIBotActionPlan/SpareLists.h"
#include "AI/Bot.h"
#include "AI/IAITimer.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

namespace bapcondition {
namespace {

// Without a timer the time stands at 0, so a timed condition with a positive duration does not
// come true.
float now() { return aiTimer ? aiTimer->getTime() : 0.0f; }

// Never destroyed: a plan may go after the process's statics.
SpareLists<BAPCondition*>& spareOperands() {
    static auto* spares = new SpareLists<BAPCondition*>();
    return *spares;
}

}  // namespace
}  // namespace bapcondition

// The operand list is one an operator that went left, when there is one.
BAPBoleanOp::BAPBoleanOp() : m_operands(bapcondition::spareOperands().take()) {}

BAPBoleanOp::BAPBoleanOp(const std::vector<BAPCondition*>& conditions)
    : m_operands(bapcondition::spareOperands().take()) {
    m_operands.reserve(conditions.size());
    for (BAPCondition* condition : conditions) adopt(condition);
}

BAPBoleanOp::~BAPBoleanOp() {
    // The operands are deleted while the list is still held, because the next step gives it away.
    for (BAPCondition* operand : m_operands) delete operand;
    bapcondition::spareOperands().give(m_operands);
}

void BAPBoleanOp::adopt(BAPCondition* condition) {
    if (condition) condition->setParent(this);
    m_operands.push_back(condition);
}

bool BAPConAnd::evaluate(Bot* bot) {
    writeBreadcrumb("AIBotActionPlan/BAPConAnd", 70);
    // Operands after the first false one are not asked: a BAPConIteration placed there does not
    // count down and an unstarted BAPConTime does not start.
    for (BAPCondition* operand : m_operands)
        if (!operand->evaluate(bot)) return false;
    return true;
}

bool BAPConOr::evaluate(Bot* bot) {
    writeBreadcrumb("AIBotActionPlan/BAPConOr", 70);
    for (BAPCondition* operand : m_operands)
        if (operand->evaluate(bot)) return true;
    return false;
}

bool BAPConNot::evaluate(Bot* bot) {
    writeBreadcrumb("AIBotActionPlan/BAPConNot", 70);
    BAPCondition* operand = m_operands.empty() ? nullptr : m_operands.front();
    return operand && !operand->evaluate(bot);
}

BAPConSharedCondition::BAPConSharedCondition(BAPCondition* condition)
    : m_result(new Cell), m_condition(condition) {
    if (m_condition) m_condition->setParent(this);
}

BAPConSharedCondition::~BAPConSharedCondition() {
    delete m_condition;
    // The owner and two copies make 3 references. If the owner goes first, 2 remain and the copies
    // go on reading the last published value.
    if (--m_result->references == 0) delete m_result;
}

bool BAPConSharedCondition::evaluate(Bot* bot) {
    // Only the owner has a condition to evaluate. A copy asked before the owner in the same round
    // therefore returns the previous result.
    if (m_condition) m_result->value = m_condition->evaluate(bot);
    return m_result->value;
}

BAPConSharedCondition* BAPConSharedCondition::share() {
    void* block = AIPoolAllocate(pool(), sizeof(BAPConSharedCondition));
    if (!block) {
        VD_LOG_FATAL << "AI::Allocation failed";
        return nullptr;
    }
    // Counted only once the block is there, so a failed allocation leaves the count right; the
    // private constructor does not count.
    ++m_result->references;
    return ::new (block) BAPConSharedCondition(m_result);
}

BAPConTime::BAPConTime(float duration, bool fromLastEnd, bool started)
    : m_endTime(bapcondition::now() + duration), m_duration(duration), m_started(started), m_fromLastEnd(fromLastEnd) {}

bool BAPConTime::evaluate(Bot*) {
    writeBreadcrumb("AIBotActionPlan/BAPConTime", 51);
    const float time = bapcondition::now();
    // The end set at construction is replaced here, so time spent waiting for the first evaluation
    // does not count.
    if (!m_started) {
        m_endTime = time + m_duration;
        m_started = true;
    }
    // Written so that an unordered pair (a NaN) does not hold either.
    if (!(time >= m_endTime)) return false;
    // With duration 2 and an end of 2, a first call at time 5 gives true either way. Counting from
    // the last end moves it to 4, so a second call at 5 is true again and moves it to 6; counting
    // from now moves it to 7.
    m_endTime = m_fromLastEnd ? m_endTime + m_duration : time + m_duration;
    return true;
}

bool BAPConIteration::evaluate(Bot*) {
    writeBreadcrumb("AIBotActionPlan/BAPConIteration", 53);
    // Counting on below the smallest count would overflow; it is true there anyway.
    if (m_count > INT32_MIN) --m_count;
    return m_count < 1;
}

bool BAPConGeneric1arg::evaluate(Bot* bot) {
    writeBreadcrumb("AIBotActionPlan/BAPConGeneric1arg", 54);
    return m_test(m_argument, bot);
}

bool BAPConGeneric2arg::evaluate(Bot* bot) {
    writeBreadcrumb("AIBotActionPlan/BAPConGeneric2arg", 55);
    m_prepare(m_argument, bot);
    return m_test(m_argument, bot);
}

bool BAPConEndOfPath::evaluate(Bot* bot) { return bot->hasArrived(); }

void clearBotScriptVariables(BotScriptVariableList& variables) {
    // Resetting one by one fixes the order of deletion before the emptied entries are removed.
    for (auto& variable : variables) variable.reset();
    variables.clear();
}

}  // namespace kesk::vd::ai
