/*
 * Settles at construction whether an order applies to the behaviour, then weighs candidate handles
 * one by one against its targets.
 */
#include "AI/BehaviourOrders.h"

#include <algorithm>

#include "AI/BehaviourRecord.h"
#include "AI/Bot.h"

namespace kesk::vd::ai {

BehaviourOrders::BehaviourOrders(Bot& bot, uint8_t behaviourId)
    : m_applies(bot.isOrderBehaviour(behaviourId) && bot.ordersEnabled()),
      m_weight(bot.getBehaviourRecord() ? bot.getBehaviourRecord()->m_orderWeight : 1.0f),
      m_targets(bot.getOrderTargets(behaviourId)) {}

float BehaviourOrders::targetFactor(uint32_t handle, bool counted) {
    // With two targets, once two handles have matched, a further counted one gets 1 without a
    // search. Uncounted matches raise the same count.
    if (counted && m_weighed >= m_targets.size()) return 1.0f;
    if (std::find(m_targets.begin(), m_targets.end(), handle) == m_targets.end()) return 1.0f;
    ++m_weighed;
    return m_weight;
}

}  // namespace kesk::vd::ai
