/*
 * Spreads a value entered at one node of a fixed tree over the running totals of the upper nodes.
 * The table gives each node its name and parent, and addAtNode follows the parents to the root, so
 * a changed parent changes which totals a value reaches. addCombatStrength boils a set of
 * strengths down to one value and enters it the same way. Totals pile up until reset.
 */
#include "AI/TemperatureTree.h"

#include <algorithm>

namespace kesk::vd::ai {

namespace {

// Looked up by enum value, so the rows of c_nodes must stand in the order of TemperatureTreeNode.
// Each parent has a smaller number than its child, which makes every climb end at TTNTop.
struct NodeInfo {
    const char* name;
    int32_t parent;
};

// Friendly and hostile air hang straight under their side; ground and naval pass through a shared node first.
constexpr NodeInfo c_nodes[c_temperatureNodeCount] = {
    {"TTNTop", -1},
    {"TTNDynamic", TTNTop},
    {"TTNStatic", TTNTop},
    {"TTNFriendly", TTNDynamic},
    {"TTNHostile", TTNDynamic},
    {"TTNTactical", TTNStatic},
    {"TTNStrategic", TTNStatic},
    {"TTNFriendGroundAndNaval", TTNFriendly},
    {"TTNHostileGroundAndNaval", TTNHostile},
    {"TTNFriendArtillery", TTNFriendly},
    {"TTNHostileArtillery", TTNHostile},
    {"TTNFriendGround", TTNFriendGroundAndNaval},
    {"TTNFriendNaval", TTNFriendGroundAndNaval},
    {"TTNFriendAir", TTNFriendly},
    {"TTNHostileGround", TTNHostileGroundAndNaval},
    {"TTNHostileAir", TTNHostile},
    {"TTNHostileNaval", TTNHostileGroundAndNaval},
    {"TTNFriendGroundFixed", TTNFriendGround},
    {"TTNFriendGroundMobile", TTNFriendGround},
    {"TTNFriendNavalFixed", TTNFriendNaval},
    {"TTNFriendNavalMobile", TTNFriendNaval},
    {"TTNFriendAirFixed", TTNFriendAir},
    {"TTNFriendAirMobile", TTNFriendAir},
    {"TTNHostileGroundFixed", TTNHostileGround},
    {"TTNHostileGroundMobile", TTNHostileGround},
    {"TTNHostileNavalFixed", TTNHostileNaval},
    {"TTNHostileNavalMobile", TTNHostileNaval},
    {"TTNHostileAirFixed", TTNHostileAir},
    {"TTNHostileAirMobile", TTNHostileAir},
    {"TTNDefensivePos", TTNTactical},
    {"TTNTopography", TTNTactical},
    {"TTNEditors", TTNTactical},
    {"TTNFixedWeapons", TTNTactical},
    {"TTNAirfield", TTNStrategic},
    {"TTNProduction", TTNStrategic},
    {"TTNRadar", TTNStrategic},
    {"TTNTransportation", TTNStrategic},
    {"TTNControlPoint", TTNStrategic},
    {"TTNSupplies", TTNStrategic},
    {"TTNSuppliesRepair", TTNSupplies},
    {"TTNSuppliesAmmunition", TTNSupplies},
};

}  // namespace

int32_t temperatureNodeParent(int32_t node) { return isTemperatureNode(node) ? c_nodes[node].parent : -1; }

const char* temperatureNodeName(TemperatureTreeNode node) {
    return isTemperatureNode(node) ? c_nodes[node].name : "";
}

TemperatureTreeNode parseTemperatureTreeNode(const std::string& word) {
    for (int32_t i = 0; i < c_temperatureNodeCount; ++i)
        if (word == c_nodes[i].name) return TemperatureTreeNode(i);
    return TemperatureTreeNode(-1);
}

void TemperatureModifiers::reset() {
    std::fill(std::begin(node), std::end(node), 1.0f);
    for (auto& row : combatStrength) std::fill(std::begin(row), std::end(row), 1.0f);
}

void Temperature::reset() {
    std::fill(std::begin(temperature), std::end(temperature), 0.0f);
    std::fill(std::begin(multiplier), std::end(multiplier), 1.0f);
}

void Temperature::addAtNode(const TemperatureModifiers& modifiers, int32_t node, float value, float factor) {
    if (!isTemperatureNode(node)) return;
    int32_t n = node;
    float v = value;
    // The node's own modifier counts before its sum is taken, while the factor goes up unscaled.
    // Say 10 enters at TTNFriendAirFixed with modifier 2 there, 0.5 at TTNFriendly and 1
    // elsewhere: 20 passes TTNFriendAir, then TTNFriendly, TTNDynamic and TTNTop each gain 10.
    while (n != TTNTop) {
        if (n < c_temperatureSumCount) {
            temperature[n] += v * modifiers.node[n];
            multiplier[n] *= factor;
        }
        v *= modifiers.node[n];
        n = c_nodes[n].parent;
    }
    // The loop stops short of the root, which has no parent to climb to, so its share is entered
    // here.
    temperature[TTNTop] += v * modifiers.node[TTNTop];
    multiplier[TTNTop] *= factor;
}

void Temperature::addCombatStrength(const TemperatureModifiers& modifiers, int32_t node,
                                    const float strengths[c_combatStrengthTypeCount], float scale, float factor) {
    // Checked before the node picks a row of combatStrength; addAtNode's own check would come
    // after that read.
    if (!isTemperatureNode(node)) return;
    float sum = 0.0f;
    for (uint32_t k = 0; k < c_combatStrengthTypeCount; ++k) sum += strengths[k] * modifiers.combatStrength[node][k];
    addAtNode(modifiers, node, scale * sum, factor);
}

}  // namespace kesk::vd::ai
