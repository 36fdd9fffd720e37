// What a strategic order makes of a behaviour's values: the order weight for the order's targets (as many as it
// has, when counted), or for the result of a behaviour ordered without targets.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "AI/BehaviourOrders.h"
#include "AI/BehaviourRecord.h"
#include "support/PlanBot.h"

namespace behaviourorderstest {
namespace {

using namespace kesk::vd::ai;

constexpr uint8_t c_id = 4;

TEST(BehaviourOrdersTest, TheOrderWeighsItsTargetsUpToTheirNumberOrTheWholeWithoutTargets) {
    struct Case {
        const char* what;
        bool enabled;
        uint8_t ordered;
        std::vector<uint32_t> targets;
        bool withRecord;
        // The factors of the handles 7, 5, 6, 5 counted, then 5 uncounted, and the untargeted weight.
        std::vector<float> factors;
        float untargeted;
    };
    const Case cases[] = {
        {"two targets", true, c_id, {5, 6}, true, {1, 3, 3, 1, 3}, 1},
        {"no targets", true, c_id, {}, true, {1, 1, 1, 1, 1}, 3},
        {"orders disabled", false, c_id, {5, 6}, true, {1, 1, 1, 1, 1}, 1},
        {"an order for another behaviour", true, 1, {5, 6}, true, {1, 1, 1, 1, 1}, 1},
        {"no record: a weight of 1", true, c_id, {}, false, {1, 1, 1, 1, 1}, 1},
    };
    for (const Case& c : cases) {
        testsupport::PlanBot bot;
        BehaviourRecord record;
        record.m_orderWeight = 3.0f;
        bot.ordersOn = c.enabled;
        bot.orderBehaviour = c.ordered;
        bot.orderTargets = c.targets;
        bot.record = c.withRecord ? &record : nullptr;
        BehaviourOrders orders(bot, c_id);
        std::vector<float> factors;
        for (const uint32_t handle : {7u, 5u, 6u, 5u}) factors.push_back(orders.factor(handle));
        factors.push_back(orders.factor(5, false));
        EXPECT_EQ(factors, c.factors) << c.what;
        EXPECT_EQ(orders.untargeted(), c.untargeted) << c.what;
    }
}

}  // namespace
}  // namespace behaviourorderstest
