#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kesk::vd::ai {

class Bot;

// What a strategic order makes of one behaviour's values for one bot in one full update. An order that names the
// behaviour, for a bot that accepts orders, weighs the candidates among its targets by the order weight (at most
// as many as it has targets, when counted), or, with no targets, the behaviour's result.
class BehaviourOrders {
public:
    BehaviourOrders(Bot& bot, uint8_t behaviourId);

    // The order weight for a handle among the targets, else 1. Counted, once as many were weighed as the order
    // has targets, every further handle gets 1.
    float factor(uint32_t handle, bool counted = true) { return m_applies ? targetFactor(handle, counted) : 1.0f; }
    // The order weight for an order without targets, else 1.
    float untargeted() const { return m_applies && m_targets.empty() ? m_weight : 1.0f; }
    // The order weight whenever an order names the behaviour, whatever its targets, else 1.
    float ordered() const { return m_applies ? m_weight : 1.0f; }

private:
    float targetFactor(uint32_t handle, bool counted);

    bool m_applies;
    float m_weight;
    const std::vector<uint32_t>& m_targets;
    size_t m_weighed = 0;
};

}  // namespace kesk::vd::ai
