/*
 * Keeps one behaviour's state for every bot in arrays indexed by the bot's index: the current
 * urgency, the committed one, a flag and, where made, a target. `hasChanged` measures the current
 * urgency against the one last committed, and `getPlan` turns a standing request at the plan
 * generator into a plan. The arrays are sized once, at construction, from the AI settings, so
 * these must be there first. A bot without a row reads as urgency 0 and gets no plan.
 */
#include "AI/BotBehaviour.h"

#include <algorithm>
#include <new>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/BehaviourOrders.h"
#include "AI/Bot.h"
#include "AI/IAISettings.h"
#include "AI/PlanGenerator.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

namespace botbehaviour {
namespace {

// Without settings, or with a negative count, the capacity is 0 and `rowOf` then finds no row for
// any bot.
uint32_t botCapacity() {
    const int32_t capacity = aiSettings ? aiSettings->getMaxNBots() : 0;
    return capacity > 0 ? uint32_t(capacity) : 0;
}

template <typename T>
std::unique_ptr<T[]> cells(uint32_t count, T value) {
    // At least one cell even for a capacity of 0, so a null array means only that the allocation
    // failed.
    std::unique_ptr<T[]> made(new (std::nothrow) T[count > 0 ? count : 1]);
    if (!made) {
        VD_LOG_FATAL << "AI::Allocation failed";
        return made;
    }
    std::fill_n(made.get(), count > 0 ? count : 1, value);
    return made;
}

}  // namespace
}  // namespace botbehaviour

using botbehaviour::cells;

BotBehaviour::BotBehaviour(uint8_t id, uint8_t group, PlanGenerator* planGenerator, UrgeCurve* urgeCurve,
                           const float* modifiers)
    : m_id(id),
      m_group(group),
      m_planGenerator(planGenerator),
      m_modifiers(modifiers),
      m_urgeCurve(urgeCurve),
      m_capacity(botbehaviour::botCapacity()),
      m_urgency(cells(m_capacity, 0.0f)),
      m_committed(cells(m_capacity, c_constructedCommit)),
      m_flags(cells<uint8_t>(m_capacity, 1)) {}

BotBehaviour::~BotBehaviour() = default;

// The per-bot methods index the arrays only after this check: -1 for a null bot or an index at or
// past the capacity. With a capacity of 64, index 63 has the last row. The warning comes once per
// behaviour, not once per bot.
int32_t BotBehaviour::rowOf(Bot* bot) {
    const uint32_t row = bot ? bot->getBotIndex() : m_capacity;
    if (row < m_capacity) return int32_t(row);
    if (!m_warnedRow) {
        m_warnedRow = true;
        VD_LOG(orn2::c_DTWarning) << "Behaviour " << int(m_id) << ": bot row " << row << " lies beyond the "
                                  << m_capacity << " rows it was built with; it gets no urgency and no plan";
    }
    return -1;
}

void BotBehaviour::fillCells(float urgency, bool flag) {
    const uint32_t count = m_capacity > 0 ? m_capacity : 1;
    if (m_urgency) std::fill_n(m_urgency.get(), count, urgency);
    if (m_flags) std::fill_n(m_flags.get(), count, uint8_t(flag ? 1 : 0));
}

void BotBehaviour::makeTargetSlots() { m_targetSlots = cells<int32_t>(m_capacity, -1); }

// Does its own range check, without the warning of `rowOf`, because it is const. -1 also stands
// for a behaviour that never made target slots.
int32_t BotBehaviour::getTargetSlot(Bot* bot) const {
    const uint32_t row = bot ? bot->getBotIndex() : m_capacity;
    return m_targetSlots && row < m_capacity ? m_targetSlots[row] : -1;
}

// The row must be a valid one; it is not checked here. The flag drops in either case, but the
// urgency survives only while the generator still holds a request for the bot.
float BotBehaviour::holdWhileRequested(Bot* bot, int32_t row) {
    setFlag(row, false);
    if (m_planGenerator && m_planGenerator->isPlanRequested(bot)) return m_urgency[row];
    setUrgency(row, 0.0f);
    return 0.0f;
}

float BotBehaviour::orderFactor(Bot* bot, bool untargetedOnly) const {
    const BehaviourOrders orders(*bot, m_id);
    return untargetedOnly ? orders.untargeted() : orders.ordered();
}

float BotBehaviour::getUrgency(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? 0.0f : m_urgency[row];
}

float BotBehaviour::getCommittedUrgency(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? 0.0f : m_committed[row];
}

float BotBehaviour::commitUrgency(Bot* bot) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    m_committed[row] = m_urgency[row];
    return m_committed[row];
}

bool BotBehaviour::getFlag(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row >= 0 && m_flags[row] != 0;
}

bool BotBehaviour::hasChanged(Bot* bot, float low, float high) {
    const int32_t row = rowOf(bot);
    if (row < 0) return false;
    const float urgency = m_urgency[row];
    const float committed = m_committed[row];
    // Handled before the division, which a committed 0 would spoil: from 0, any positive urgency
    // is a change. Otherwise the ratio decides: with bounds 0.8 and 1.25 and 0.5 committed, 0.6
    // gives 1.2 and is no change, while 0.7 gives 1.4 and is one.
    if (committed == 0.0f) return urgency > 0.0f;
    if (urgency == 0.0f) return true;
    const float ratio = urgency / committed;
    return ratio < low || ratio > high;
}

bool BotBehaviour::needsEvaluation(Bot* bot, float low, float high) {
    return getFlag(bot) && hasChanged(bot, low, high);
}

void BotBehaviour::reset(Bot* bot) {
    const int32_t row = rowOf(bot);
    if (row < 0) return;
    if (m_planGenerator) m_planGenerator->clearPlanRequest(bot);
    m_urgency[row] = 0.0f;
    m_committed[row] = c_resetCommit;
    // Set again so that `needsEvaluation` is not held back by a flag dropped before the reset.
    m_flags[row] = 1;
    if (m_targetSlots) m_targetSlots[row] = -1;
}

BAPStatement* BotBehaviour::getPlan(Bot* bot) {
    if (rowOf(bot) < 0) return nullptr;
    // Comes before the request check, so a locked bot keeps its plan and a standing request waits
    // until the lock is gone.
    if (bot->isTurnLocked()) return bot->getCurrentPlan();
    if (m_planGenerator && m_planGenerator->isPlanRequested(bot)) {
        // The running plan passes to the generator while the new one is made; if it is still the
        // bot's afterwards, it comes back to this behaviour below.
        if (BAPStatement* current = bot->getCurrentPlan()) current->setOwner(m_planGenerator);
        BAPStatement* plan = m_planGenerator->generatePlan(bot);
        if (plan) {
            plan->setOwner(this);
            // Read again: the generator may have deleted the plan it replaced.
            BAPStatement* current = bot->getCurrentPlan();
            if (current && current != plan) current->setOwner(this);
        }
        return plan;
    }
    // Without a request the bot loses its plan. The pointer is cleared as well, since the bot
    // would otherwise keep the deleted plan; deleting null does nothing.
    delete bot->getCurrentPlan();
    bot->setCurrentPlan(nullptr);
    return nullptr;
}

bool BotBehaviour::isApplicable(Information*) { return true; }

}  // namespace kesk::vd::ai
