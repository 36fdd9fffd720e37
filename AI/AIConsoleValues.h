#pragma once
// How the AI's template and landing-zone commands read and write their enumerations and input bindings: by name,
// compared exactly; a word that is no name reads as the type's fallback.
#include <string>

#include "AI/AILandingZone.h"
#include "AI/AIPlugInTypes.h"
#include "AI/AITemplatePlugIn.h"
#include "Engine/Io/Console/ConsoleValue.h"

namespace kesk::vd::ai {

// "ITProduction" ... "ITTargetTemperature"; -1 for any other word.
InformationType parseInformationType(const std::string& word);
// "CSTInfantry", "Infantry", "0" ... "CSTAir", "Air", "5" (and the spellings "CSTInfantery", "Infantery");
// c_combatStrengthTypeCount for any other word.
CombatStrengthType parseCombatStrengthType(const std::string& word);
// An input name without its prefix ("PIThrottle"); -1 for any other word.
PlayerInputBinding parsePlayerInputBinding(const std::string& word);
// The input's name without its prefix; empty for an id without one.
const char* playerInputBindingName(PlayerInputBinding binding);

// Never written: the commands take these but answer none.
inline const char* unnamedValue(InformationType) { return ""; }
inline const char* unnamedValue(CombatStrengthType) { return ""; }

}  // namespace kesk::vd::ai

namespace kesk::orn2 {

template <>
struct ConsoleTypeName<vd::ai::InformationType> {
    static constexpr const char* value = "ai::InformationType";
};
template <>
struct ConsoleValueIo<vd::ai::InformationType>
    : NamedValueIo<vd::ai::InformationType, &vd::ai::parseInformationType,
                   static_cast<const char* (*)(vd::ai::InformationType)>(&vd::ai::unnamedValue)> {};

template <>
struct ConsoleTypeName<vd::ai::CombatStrengthType> {
    static constexpr const char* value = "CombatStrengthType";
};
template <>
struct ConsoleValueIo<vd::ai::CombatStrengthType>
    : NamedValueIo<vd::ai::CombatStrengthType, &vd::ai::parseCombatStrengthType,
                   static_cast<const char* (*)(vd::ai::CombatStrengthType)>(&vd::ai::unnamedValue)> {};

template <>
struct ConsoleTypeName<vd::ai::LandingZoneDirection> {
    static constexpr const char* value = "LandingZoneDirection";
};
template <>
struct ConsoleValueIo<vd::ai::LandingZoneDirection>
    : NamedValueIo<vd::ai::LandingZoneDirection, &vd::ai::parseLandingZoneDirection,
                   &vd::ai::landingZoneDirectionName> {};

template <>
struct ConsoleTypeName<vd::ai::PlayerInputBinding> {
    static constexpr const char* value = "io::PlayerInputMap";
};
template <>
struct ConsoleValueIo<vd::ai::PlayerInputBinding>
    : NamedValueIo<vd::ai::PlayerInputBinding, &vd::ai::parsePlayerInputBinding,
                   &vd::ai::playerInputBindingName> {};

}  // namespace kesk::orn2
