/*
 * Turns words into information types, combat strength types and player input bindings, and a
 * binding back into its name. The two enum parsers search tables held here, while the bindings go
 * through the engine's input names. Neither enum parser reports an error: an unknown word comes
 * back as a special value that the caller has to test for.
 */
#include "AI/AIConsoleValues.h"

#include "Engine/Io/Input/PlayerInputNames.h"

namespace kesk::vd::ai {

namespace {

// The order is the data: a name's position becomes its enum value, so "ITRepair" at index 2 is
// read as InformationType(2). A name inserted in the middle shifts all those after it.
constexpr const char* c_informationTypeNames[] = {
    "ITProduction",    "ITAmmunition",     "ITRepair",        "ITUnit",           "ITAir",
    "ITGround",        "ITNaval",          "ITControlpoint",  "ITRadar",          "ITAirfield",
    "ITTransportation", "ITArtillery",     "ITFixed",         "ITCover",          "ITMobile",
    "ITEditors",       "ITTopography",     "ITUnmanned",      "ITLowPriority",    "ITStructure",
    "ITBiological",    "ITVegetation",     "ITSoldier",       "ITObstructedView", "ITNoTemperature",
    "ITNoRender",      "ITNoChildRender",  "ITScaleRender",   "ITSampling",       "ITTargetTemperature"};

}  // namespace

// Words must match exactly, case included; numbers are not accepted, unlike in
// parseCombatStrengthType.
InformationType parseInformationType(const std::string& word) {
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(c_informationTypeNames)); ++i)
        if (word == c_informationTypeNames[i]) return InformationType(i);
    return InformationType(-1);
}

CombatStrengthType parseCombatStrengthType(const std::string& word) {
    struct Spelling {
        const char* word;
        CombatStrengthType type;
    };
    // Several spellings lead to one type: "CSTLightArmour", "LightArmour" and "1" are equal. The
    // digits are compared as text, so "01" matches nothing.
    static constexpr Spelling c_spellings[] = {
        {"CSTInfantry", CSTInfantry},       {"CSTInfantery", CSTInfantry},     {"Infantry", CSTInfantry},
        {"Infantery", CSTInfantry},         {"0", CSTInfantry},                {"CSTLightArmour", CSTLightArmour},
        {"LightArmour", CSTLightArmour},    {"1", CSTLightArmour},             {"CSTHeavyArmour", CSTHeavyArmour},
        {"HeavyArmour", CSTHeavyArmour},    {"2", CSTHeavyArmour},             {"CSTNavalArmour", CSTNavalArmour},
        {"NavalArmour", CSTNavalArmour},    {"3", CSTNavalArmour},             {"CSTSubmarine", CSTSubmarine},
        {"Submarine", CSTSubmarine},        {"4", CSTSubmarine},               {"CSTAir", CSTAir},
        {"Air", CSTAir},                    {"5", CSTAir}};
    for (const Spelling& s : c_spellings)
        if (word == s.word) return s.type;
    // The type count serves as the answer for an unknown word, where parseInformationType uses -1.
    return CombatStrengthType(c_combatStrengthTypeCount);
}

PlayerInputBinding parsePlayerInputBinding(const std::string& word) {
    return PlayerInputBinding{orn2::io::playerInputId(word)};
}

// The result points into the engine's name, two characters in, and is no copy. An id without a
// name gives an empty text, never null.
const char* playerInputBindingName(PlayerInputBinding binding) {
    const char* name = orn2::io::playerInputName(binding.id);
    // The script constants' names carry a "c_" the console text leaves off.
    return name ? name + 2 : "";
}

}  // namespace kesk::vd::ai
