#include <gtest/gtest.h>

#include <array>
#include <string>

#include "AI/TemperatureTree.h"

namespace temperaturetreetest {
namespace {

using kesk::vd::ai::parseTemperatureTreeNode;
using kesk::vd::ai::Temperature;
using kesk::vd::ai::TemperatureModifiers;
using kesk::vd::ai::temperatureNodeName;
using kesk::vd::ai::temperatureNodeParent;
using kesk::vd::ai::TemperatureTreeNode;

using Five = std::array<float, 5>;

Five temperatures(const Temperature& t) {
    return {t.temperature[0], t.temperature[1], t.temperature[2], t.temperature[3], t.temperature[4]};
}
Five multipliers(const Temperature& t) {
    return {t.multiplier[0], t.multiplier[1], t.multiplier[2], t.multiplier[3], t.multiplier[4]};
}

// A value climbs from its node to the root: each upper node on the way sums it, scaled by every modifier from
// the entry node up to itself, and multiplies in the factor; nodes off the path and outside the tree stay.
TEST(TemperatureTreeTest, AValueEnteredAtANodeReachesTheUpperNodesOnItsPath) {
    struct Case {
        int32_t node;
        float node13Modifier;
        Five temperatures;
        Five multipliers;
    };
    const Case cases[] = {
        {21, 1.0f, {5, 5, 0, 5, 0}, {0.5f, 0.5f, 1, 0.5f, 1}},
        // Friendly air's modifier scales what reaches TTNFriendly, TTNDynamic and TTNTop.
        {21, 2.0f, {10, 10, 0, 10, 0}, {0.5f, 0.5f, 1, 0.5f, 1}},
        {13, 2.0f, {10, 10, 0, 10, 0}, {0.5f, 0.5f, 1, 0.5f, 1}},
        {2, 1.0f, {5, 0, 5, 0, 0}, {0.5f, 1, 0.5f, 1, 1}},
        {0, 1.0f, {5, 0, 0, 0, 0}, {0.5f, 1, 1, 1, 1}},
        // Ammunition supplies climb through the strategic branch: 40, 38, 6, 2, 0.
        {40, 1.0f, {5, 0, 5, 0, 0}, {0.5f, 1, 0.5f, 1, 1}},
        // Defensive positions climb through the tactical branch: 29, 5, 2, 0.
        {29, 1.0f, {5, 0, 5, 0, 0}, {0.5f, 1, 0.5f, 1, 1}},
        // Hostile ground passes through the shared ground-and-naval node to TTNHostile.
        {24, 1.0f, {5, 5, 0, 0, 5}, {0.5f, 0.5f, 1, 1, 0.5f}},
        {-1, 1.0f, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}},
        {41, 1.0f, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        TemperatureModifiers modifiers;
        modifiers.node[13] = c.node13Modifier;
        Temperature t;
        t.addAtNode(modifiers, c.node, 5.0f, 0.5f);
        EXPECT_EQ(temperatures(t), c.temperatures) << "node " << c.node << ", modifier " << c.node13Modifier;
        EXPECT_EQ(multipliers(t), c.multipliers) << "node " << c.node;
    }
}

// Every node on the path scales what goes on: the upper nodes see the product of the modifiers below them and
// their own, the root last.
TEST(TemperatureTreeTest, EachUpperNodeSumsTheValueScaledByTheModifiersUpToItself) {
    TemperatureModifiers modifiers;
    modifiers.node[27] = 2.0f;  // TTNHostileAirFixed
    modifiers.node[15] = 3.0f;  // TTNHostileAir
    modifiers.node[4] = 0.5f;   // TTNHostile
    modifiers.node[1] = 4.0f;   // TTNDynamic
    modifiers.node[0] = 0.25f;  // TTNTop
    Temperature t;
    t.addAtNode(modifiers, 27, 1.0f, 1.0f);
    EXPECT_EQ(temperatures(t), (Five{3, 12, 0, 0, 3}));
    t.reset();
    EXPECT_EQ(temperatures(t), (Five{0, 0, 0, 0, 0}));
    EXPECT_EQ(multipliers(t), (Five{1, 1, 1, 1, 1}));
}

// The strengths are weighed by the node's own combat-strength modifiers and scaled before they enter.
TEST(TemperatureTreeTest, CombatStrengthEntersItsWeighedSum) {
    const float strengths[6] = {1, 0, 0, 0, 0, 2};
    TemperatureModifiers modifiers;
    Temperature t;
    t.addCombatStrength(modifiers, 21, strengths, 0.75f, 1.0f);
    EXPECT_FLOAT_EQ(t.temperature[0], 2.25f);
    EXPECT_FLOAT_EQ(t.temperature[3], 2.25f);

    modifiers.combatStrength[21][5] = 0.5f;
    modifiers.combatStrength[22][0] = 9.0f;  // another node's row is not read
    Temperature weighed;
    weighed.addCombatStrength(modifiers, 21, strengths, 0.75f, 1.0f);
    EXPECT_FLOAT_EQ(weighed.temperature[0], 1.5f);

    Temperature outside;
    outside.addCombatStrength(modifiers, 41, strengths, 0.75f, 1.0f);
    EXPECT_EQ(temperatures(outside), (Five{0, 0, 0, 0, 0}));
}

// Names read and write both ways over the whole tree, the parents are the fixed ones, and a word that names no
// node reads as -1.
TEST(TemperatureTreeTest, NodesReadAndWriteByNameWithTheirFixedParents) {
    for (int32_t n = 0; n < 41; ++n) {
        const std::string name = temperatureNodeName(TemperatureTreeNode(n));
        ASSERT_FALSE(name.empty()) << n;
        EXPECT_EQ(parseTemperatureTreeNode(name), n) << name;
    }
    struct Parent {
        const char* node;
        int32_t parent;
    };
    const Parent parents[] = {{"TTNTop", -1},           {"TTNFriendAir", 3},         {"TTNHostileAir", 4},
                              {"TTNFriendGround", 7},   {"TTNHostileNaval", 8},      {"TTNHostileAirFixed", 15},
                              {"TTNHostileNavalFixed", 16}, {"TTNDefensivePos", 5},  {"TTNSuppliesRepair", 38},
                              {"TTNSupplies", 6}};
    for (const Parent& p : parents)
        EXPECT_EQ(temperatureNodeParent(parseTemperatureTreeNode(p.node)), p.parent) << p.node;
    for (const char* word : {"ttntop", "TTNTop ", "TTN", "", "Top"})
        EXPECT_EQ(parseTemperatureTreeNode(word), -1) << word;
    EXPECT_STREQ(temperatureNodeName(TemperatureTreeNode(-1)), "");
    EXPECT_STREQ(temperatureNodeName(TemperatureTreeNode(41)), "");
}

// A fresh and a reset modifier table hold 1.0 everywhere, the rows past the tree included.
TEST(TemperatureTreeTest, ModifiersStartAndResetAtOne) {
    TemperatureModifiers modifiers;
    modifiers.node[40] = 3.0f;
    modifiers.combatStrength[55][5] = 3.0f;
    modifiers.reset();
    for (float m : modifiers.node) EXPECT_EQ(m, 1.0f);
    for (const auto& row : modifiers.combatStrength)
        for (float m : row) EXPECT_EQ(m, 1.0f);
}

}  // namespace
}  // namespace temperaturetreetest
