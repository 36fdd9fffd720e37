#pragma once
// The temperature tree of the strategic map: 41 fixed nodes, each the kind of thing a side knows about (friendly
// air, hostile naval, supplies, ...). A value entered at a node climbs to the root, scaled by every node's
// modifier on the way; the five upper nodes keep running sums and products per map cell (`Temperature`). The
// modifiers (`TemperatureModifiers`) belong to a strategy, so a strategy decides what its side's map cares about.
#include <cstdint>
#include <string>

#include "AI/AIPlugInTypes.h"
#include "Engine/Io/Console/ConsoleValue.h"

namespace kesk::vd::ai {

enum TemperatureTreeNode : int32_t {
    TTNTop = 0,
    TTNDynamic,
    TTNStatic,
    TTNFriendly,
    TTNHostile,
    TTNTactical,
    TTNStrategic,
    TTNFriendGroundAndNaval,
    TTNHostileGroundAndNaval,
    TTNFriendArtillery,
    TTNHostileArtillery,
    TTNFriendGround,
    TTNFriendNaval,
    TTNFriendAir,
    TTNHostileGround,
    TTNHostileAir,
    TTNHostileNaval,
    TTNFriendGroundFixed,
    TTNFriendGroundMobile,
    TTNFriendNavalFixed,
    TTNFriendNavalMobile,
    TTNFriendAirFixed,
    TTNFriendAirMobile,
    TTNHostileGroundFixed,
    TTNHostileGroundMobile,
    TTNHostileNavalFixed,
    TTNHostileNavalMobile,
    TTNHostileAirFixed,
    TTNHostileAirMobile,
    TTNDefensivePos,
    TTNTopography,
    TTNEditors,
    TTNFixedWeapons,
    TTNAirfield,
    TTNProduction,
    TTNRadar,
    TTNTransportation,
    TTNControlPoint,
    TTNSupplies,
    TTNSuppliesRepair,
    TTNSuppliesAmmunition,
};

constexpr int32_t c_temperatureNodeCount = 41;
// The nodes that keep sums per cell: TTNTop, TTNDynamic, TTNStatic, TTNFriendly, TTNHostile.
constexpr int32_t c_temperatureSumCount = 5;
// Rows of combat-strength modifiers: one per node and room the tree never addresses.
constexpr int32_t c_temperatureModifierRows = 56;

// True for 0..40; -1 (a word that names no node) and everything else is outside.
inline bool isTemperatureNode(int32_t node) { return static_cast<uint32_t>(node) < c_temperatureNodeCount; }
// The parent of a node 1..40; the root has none (-1), as has a value outside the tree.
int32_t temperatureNodeParent(int32_t node);
// A node's name ("TTNTop"), empty outside the tree; a word naming no node reads as -1.
const char* temperatureNodeName(TemperatureTreeNode node);
TemperatureTreeNode parseTemperatureTreeNode(const std::string& word);

struct TemperatureModifiers {
    TemperatureModifiers() { reset(); }
    // Every modifier 1.0.
    void reset();

    float node[c_temperatureNodeCount];
    float combatStrength[c_temperatureModifierRows][c_combatStrengthTypeCount];
};

// The sums and products of one map cell, in the order of the five upper nodes.
struct Temperature {
    Temperature() { reset(); }
    // Sums 0.0, products 1.0.
    void reset();

    // Enters value at the node and carries it to the root (see the header comment); a node outside the tree
    // changes nothing.
    void addAtNode(const TemperatureModifiers& modifiers, int32_t node, float value, float factor);
    // Enters scale × the strengths weighed by the node's combat-strength modifiers.
    void addCombatStrength(const TemperatureModifiers& modifiers, int32_t node,
                           const float strengths[c_combatStrengthTypeCount], float scale, float factor);

    float temperature[c_temperatureSumCount];
    float multiplier[c_temperatureSumCount];
};

}  // namespace kesk::vd::ai

namespace kesk::orn2 {

template <>
struct ConsoleTypeName<vd::ai::TemperatureTreeNode> {
    static constexpr const char* value = "TemperatureTreeNode";
};
template <>
struct ConsoleValueIo<vd::ai::TemperatureTreeNode>
    : NamedValueIo<vd::ai::TemperatureTreeNode, &vd::ai::parseTemperatureTreeNode, &vd::ai::temperatureNodeName> {};

}  // namespace kesk::orn2
