/*
 * Runs prerequisites and strategies on conditions with preset answers, so each expected score can
 * be worked out by hand. Values flow from condition to prerequisite, which weighs and adds them,
 * and on to the strategy, which may gate the sum by the strategy in force and scales it by its own
 * weight. The links between them are raw pointers to objects the tests own, so the conditions are
 * declared before the prerequisite and the prerequisite before the strategies, and outlive
 * whatever points at them. The later tests leave scoring aside and probe the strategy's modifier
 * tables at and just past their edges.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/Strategy.h"

namespace strategytest {
namespace {

using kesk::vd::ai::Prerequisite;
using kesk::vd::ai::StatusMap;
using kesk::vd::ai::Strategy;
using kesk::vd::ai::StrategyCondition;
using kesk::vd::ai::TemperatureTreeNode;
using kesk::vd::ai::CombatStrengthType;
using kesk::vd::ai::StrategicObjectType;

// A condition that answers a fixed value and counts how often it was asked.
class FixedCondition final : public StrategyCondition {
public:
    // The comparison arguments given to the base play no part in the answer, because evaluate is
    // overridden. Strength and the abort flag do matter: the prerequisite reads them to decide how
    // to treat the value.
    FixedCondition(float value, ConditionStrength strength, bool abort = false)
        : StrategyCondition("fixed", Crisp, EqualGreater, Friendly, CTUnitConstant, 0.0f), m_value(value) {
        setConditionStrength(strength);
        setIsAbortCondition(abort);
    }
    float evaluate(const float*, const float*, int32_t) const override {
        ++m_asked;
        return m_value;
    }
    // Mutable because evaluate is const. It tells a condition that was skipped from one that was
    // asked but did not change the sum.
    mutable int m_asked = 0;

private:
    float m_value;
};

// Passed for both table arguments throughout; FixedCondition reads neither, so the contents cannot
// affect a result.
const float c_table[48] = {};

// The weighted sum in order, with the vetoes of the required strengths and the signs the advisory ones keep.
TEST(PrerequisiteTest, SumsWeightedConditionsWithVetoesAndSigns) {
    struct Item {
        float value;
        StrategyCondition::ConditionStrength strength;
        float weight;
    };
    // The order of items matters, since conditions are evaluated in the order they are added.
    struct Case {
        const char* what;
        std::vector<Item> items;
        float sum;
    };
    using C = StrategyCondition;
    // The first case gives 1 × 2 + (-0.5) × 1 = 1.5. A required strength is judged on the weighted
    // value: 1 × -1 = -1 fails Required and gives 0, where a test of the raw 1 would have let -1
    // through. A value of the wrong sign under a one-sided advisory strength is left out without
    // ending the walk, so -0.5 is dropped and 0.25 × 2 = 0.5 remains.
    const Case cases[] = {
        {"required and advisory", {{1.0f, C::Required, 2.0f}, {-0.5f, C::Advisory, 1.0f}}, 1.5f},
        {"required veto", {{-1.0f, C::Required, 2.0f}, {-0.5f, C::Advisory, 1.0f}}, 0.0f},
        {"a veto after a sum drops it", {{3.0f, C::Advisory, 1.0f}, {-0.1f, C::RequiredPositive, 1.0f}}, 0.0f},
        {"required negative holds", {{-2.0f, C::RequiredNegative, 1.0f}, {1.0f, C::Advisory, 1.0f}}, -1.0f},
        {"required negative vetoes", {{2.0f, C::RequiredNegative, 1.0f}, {1.0f, C::Advisory, 1.0f}}, 0.0f},
        {"a negative weight turns a holding value", {{1.0f, C::Required, -1.0f}}, 0.0f},
        {"advisory positive drops negatives",
         {{-0.5f, C::AdvisoryPositive, 1.0f}, {0.25f, C::AdvisoryPositive, 2.0f}},
         0.5f},
        {"advisory negative drops positives",
         {{0.5f, C::AdvisoryNegative, 1.0f}, {-0.25f, C::AdvisoryNegative, 2.0f}},
         -0.5f},
        {"an unknown strength adds as advisory", {{-0.75f, C::NoStrength, 1.0f}}, -0.75f},
        {"no conditions", {}, 0.0f},
    };
    for (const Case& c : cases) {
        // Held by pointer so that the addresses handed to the prerequisite stay valid when the
        // vector grows.
        std::vector<std::unique_ptr<FixedCondition>> conditions;
        Prerequisite p("P");
        for (const Item& i : c.items) {
            conditions.push_back(std::make_unique<FixedCondition>(i.value, i.strength));
            p.addCondition(conditions.back().get(), i.weight);
        }
        EXPECT_FLOAT_EQ(p.evaluate(c_table, c_table, false, 1), c.sum) << c.what;
    }
}

// A veto stops the walk: what follows is never asked. A null condition is not taken into the list.
TEST(PrerequisiteTest, AVetoLeavesTheRestUnevaluated) {
    FixedCondition veto(-1.0f, StrategyCondition::Required);
    FixedCondition after(1.0f, StrategyCondition::Advisory);
    Prerequisite p("P");
    p.addCondition(&veto, 1.0f);
    p.addCondition(nullptr, 1.0f);
    p.addCondition(&after, 1.0f);
    EXPECT_EQ(p.getConditionCount(), 2u);
    EXPECT_EQ(p.evaluate(c_table, c_table, false, 2), 0.0f);
    EXPECT_EQ(veto.m_asked, 1);
    // The sum of 0 alone would not show this, because a veto also discards whatever else was
    // added.
    EXPECT_EQ(after.m_asked, 0);
}

// An abort condition acts only on the strategy in force: a failing one drops the running strategy to 0 and is not
// even asked for any other.
TEST(StrategyTest, AnAbortConditionCountsOnlyForTheStrategyInForce) {
    FixedCondition base(2.0f, StrategyCondition::Advisory);
    FixedCondition abort(-1.0f, StrategyCondition::Required, true);
    Prerequisite p("P");
    p.addCondition(&base, 1.0f);
    p.addCondition(&abort, 1.0f);
    // Both share one prerequisite, so their scores differ only through the strategy in force and
    // their own weights.
    Strategy running("running"), other("other");
    running.setPrerequisite(&p);
    other.setPrerequisite(&p);
    running.setPrerequisiteWeight(3.0f);
    EXPECT_EQ(running.computeScore(c_table, c_table, &running, 1), 0.0f);
    EXPECT_EQ(abort.m_asked, 1);
    // Had the abort condition been asked here, its -1 would have vetoed the sum. Skipped, it
    // leaves the base value 2 at the default weight 1; the next call gives 2 × 3 = 6.
    EXPECT_FLOAT_EQ(other.computeScore(c_table, c_table, &running, 1), 2.0f);
    EXPECT_FLOAT_EQ(running.computeScore(c_table, c_table, &other, 1), 6.0f) << "weighed by its prerequisite weight";
    EXPECT_EQ(abort.m_asked, 1);
}

// The preceding sets gate the score against the current strategy, which may be none; a strategy without a
// prerequisite scores 0.
TEST(StrategyTest, PrecedingStrategiesGateTheScore) {
    FixedCondition holds(1.0f, StrategyCondition::Required);
    Prerequisite p("P");
    p.addCondition(&holds, 1.0f);
    Strategy a("A"), b("B"), follower("follower"), avoider("avoider"), bare("bare");
    follower.setPrerequisite(&p);
    avoider.setPrerequisite(&p);
    EXPECT_TRUE(follower.addRequiredPrecedingStrategy(&a));
    // Adding reports whether the set changed, so a duplicate and a null both return false.
    EXPECT_FALSE(follower.addRequiredPrecedingStrategy(&a)) << "already held";
    EXPECT_FALSE(follower.addRequiredPrecedingStrategy(nullptr));
    EXPECT_TRUE(avoider.addProhibitedPrecedingStrategy(&b));
    EXPECT_FALSE(avoider.addProhibitedPrecedingStrategy(nullptr));

    EXPECT_EQ(follower.computeScore(c_table, c_table, &b, 1), 0.0f);
    // Having no current strategy cannot satisfy a required set, yet it passes a prohibited one, as
    // the avoider shows below.
    EXPECT_EQ(follower.computeScore(c_table, c_table, nullptr, 1), 0.0f);
    EXPECT_FLOAT_EQ(follower.computeScore(c_table, c_table, &a, 1), 1.0f);
    EXPECT_EQ(avoider.computeScore(c_table, c_table, &b, 1), 0.0f);
    EXPECT_FLOAT_EQ(avoider.computeScore(c_table, c_table, &a, 1), 1.0f);
    EXPECT_FLOAT_EQ(avoider.computeScore(c_table, c_table, nullptr, 1), 1.0f);
    EXPECT_EQ(bare.computeScore(c_table, c_table, nullptr, 1), 0.0f);
}

// A fresh strategy's values, and the modifier tables kept within bounds: a node, type or status outside them is
// ignored and reads as 1.
TEST(StrategyTest, ModifiersStayWithinTheirTables) {
    Strategy s("S");
    EXPECT_FLOAT_EQ(s.getAggression(), 0.5f);
    EXPECT_FLOAT_EQ(s.getPrerequisiteWeight(), 1.0f);
    EXPECT_FLOAT_EQ(s.getTimeLimit(), 1.0e9f);
    EXPECT_EQ(s.getNumberOfAttacks(), 0);
    EXPECT_EQ(s.getNumberOfDefences(), 0);
    EXPECT_EQ(s.getPrerequisite(), nullptr);

    // Casting from int lets the test form enum values that lie outside the tables.
    const auto node = [](int n) { return TemperatureTreeNode(n); };
    const auto type = [](int t) { return CombatStrengthType(t); };
    // Type 6 is one past the six stored types and, when setting, means all of them. Reading with
    // it has no such meaning and gives 1.
    s.setTreeModifierCombatStrength(node(5), type(6), 2.0f);
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(s.getTreeModifierCombatStrength(node(5), type(k)), 2.0f) << k;
    s.setTreeModifierCombatStrength(node(5), type(1), 3.0f);
    EXPECT_FLOAT_EQ(s.getTreeModifiers().combatStrength[5][1], 3.0f);
    EXPECT_FLOAT_EQ(s.getTreeModifiers().combatStrength[5][2], 2.0f);
    // Node 41 is one past the last valid node, 40.
    s.setTreeModifierCombatStrength(node(41), type(6), 9.0f);
    s.setTreeModifierCombatStrength(node(-1), type(0), 9.0f);
    s.setTreeModifierCombatStrength(node(6), type(7), 9.0f);
    // Row 6 must be untouched by the write with type 7, which is neither a stored type nor the one
    // for all.
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(s.getTreeModifiers().combatStrength[6][k], 1.0f) << k;
    EXPECT_FLOAT_EQ(s.getTreeModifierCombatStrength(node(41), type(0)), 1.0f);
    EXPECT_FLOAT_EQ(s.getTreeModifierCombatStrength(node(5), type(6)), 1.0f);
    s.setTreeModifier(node(40), 4.0f);
    s.setTreeModifier(node(-1), 9.0f);
    EXPECT_FLOAT_EQ(s.getTreeModifier(node(40)), 4.0f);
    EXPECT_FLOAT_EQ(s.getTreeModifier(node(-1)), 1.0f);
    // Index -1 must be ignored, not clamped to the first node.
    EXPECT_FLOAT_EQ(s.getTreeModifiers().node[0], 1.0f);

    const auto base = StrategicObjectType(3);
    s.setStrategicObjectsModifier(base, 1.0f, StatusMap::Owned);
    s.setStrategicObjectsModifier(base, 2.0f, StatusMap::Hostile);
    s.setStrategicObjectsModifier(base, 3.0f, StatusMap::Neutral);
    s.setStrategicObjectsModifier(base, 9.0f, StatusMap::Unknown);
    // Despite the name, the expected 2 matches the mean of the three statuses, (1 + 2 + 3) / 3,
    // and not their sum of 6. The 9 given for Unknown has no table to go into.
    EXPECT_FLOAT_EQ(s.getStrategicObjectsModifierSum(base), 2.0f);
    EXPECT_FLOAT_EQ(s.getStrategicObjectsModifiers(StatusMap::Hostile)[3], 2.0f);
    EXPECT_EQ(s.getStrategicObjectsModifiers(StatusMap::Unknown), nullptr);
    EXPECT_FLOAT_EQ(s.getStrategicObjectsModifier(base, StatusMap::Unknown), 1.0f);
    s.setStrategicObjectsModifierAllStatuses(StrategicObjectType(27), 9.0f);
    EXPECT_FLOAT_EQ(s.getStrategicObjectsModifierSum(StrategicObjectType(27)), 1.0f);
    // Type 26 is the last valid one; it still reads 1, so the write to 27 did not spill into it.
    EXPECT_FLOAT_EQ(s.getStrategicObjectsModifier(StrategicObjectType(26), StatusMap::Neutral), 1.0f);
    s.setStrategicObjectsModifierAllStatuses(StrategicObjectType(26), 5.0f);
    EXPECT_FLOAT_EQ(s.getStrategicObjectsModifier(StrategicObjectType(26), StatusMap::Owned), 5.0f);
    s.clearAllStrategicObjectsModifiers();
    EXPECT_FLOAT_EQ(s.getStrategicObjectsModifierSum(base), 1.0f);
    EXPECT_FLOAT_EQ(s.getStrategicObjectsModifier(StrategicObjectType(26), StatusMap::Owned), 1.0f);
    EXPECT_FLOAT_EQ(s.getTreeModifier(node(40)), 4.0f) << "the tree modifiers are not cleared with them";
}

// Object modifiers are whole numbers by object id: the array grows with 1 below the id, values are truncated
// toward zero, and an id outside reads 1.
TEST(StrategyTest, ObjectModifiersAreWholeNumbersByObjectId) {
    Strategy s("S");
    s.setObjectModifier(3, 0.5f);
    // 0.5 is cut to 0, so a modifier below 1 switches to zero instead of scaling down.
    EXPECT_EQ(s.getObjectModifier(3), 0.0f);
    for (int id = 0; id < 3; ++id) EXPECT_EQ(s.getObjectModifier(id), 1.0f) << id;
    EXPECT_EQ(s.getObjectModifier(7), 1.0f);
    EXPECT_EQ(s.getObjectModifier(-1), 1.0f);
    struct Case {
        float given;
        float stored;
    };
    // Truncation takes -1.5 to -1, where rounding down would give -2. 4e9 exceeds a 32-bit int,
    // and converting it directly would be undefined, so the largest int is expected; as a float
    // that rounds to 2147483648 on both sides of the comparison.
    for (const Case c : {Case{2.7f, 2.0f}, Case{1.9f, 1.0f}, Case{-1.5f, -1.0f}, Case{4e9f, 2147483647.0f}}) {
        s.setObjectModifier(1, c.given);
        EXPECT_EQ(s.getObjectModifier(1), c.stored) << c.given;
    }
    s.setObjectModifier(-2, 5.0f);
    EXPECT_EQ(s.getObjectModifier(0), 1.0f);
    EXPECT_EQ(s.getObjectModifier(4), 1.0f) << "a negative id grows nothing";
}

}  // namespace
}  // namespace strategytest
