#pragma once
#include <cstdint>

namespace kesk::vd::ai {

// The AI describes a kind of world object by up to six plug-ins, one per type. Its objects and its knowledge
// records number them differently; each table below is indexed by its own numbering.

// The plug-ins of an AI object and of an AI template (and the bits of a template's plug-in mask).
enum class AIObjectPlugInType : uint32_t { Cover = 0, Physical = 1, Mobile = 2, Unit = 3, Armament = 4, ControlInfo = 5 };

// The plug-ins of an `Information` (and the bits of its plug-in mask).
enum class InformationPlugInType : uint32_t {
    Physical = 0,
    Cover = 1,
    Mobile = 2,
    Unit = 3,
    Armament = 4,
    ControlInfo = 5
};

constexpr uint32_t c_plugInTypeCount = 6;

constexpr uint32_t indexOf(AIObjectPlugInType type) { return static_cast<uint32_t>(type); }
constexpr uint32_t indexOf(InformationPlugInType type) { return static_cast<uint32_t>(type); }

// Where an AI object's plug-in of a type is mirrored in an `Information`: the first two trade places.
constexpr InformationPlugInType informationPlugInTypeOf(AIObjectPlugInType type) {
    switch (type) {
        case AIObjectPlugInType::Cover: return InformationPlugInType::Cover;
        case AIObjectPlugInType::Physical: return InformationPlugInType::Physical;
        default: return static_cast<InformationPlugInType>(indexOf(type));
    }
}

// The kinds a template can give an object: bit n of the template's and the information's type mask stands for
// the type of value n.
enum InformationType : int32_t {
    ITProduction = 0,
    ITAmmunition = 1,
    ITRepair = 2,
    ITUnit = 3,
    ITAir = 4,
    ITGround = 5,
    ITNaval = 6,
    ITControlpoint = 7,
    ITRadar = 8,
    ITAirfield = 9,
    ITTransportation = 10,
    ITArtillery = 11,
    ITFixed = 12,
    ITCover = 13,
    ITMobile = 14,
    ITEditors = 15,
    ITTopography = 16,
    ITUnmanned = 17,
    ITLowPriority = 18,
    ITStructure = 19,
    ITBiological = 20,
    ITVegetation = 21,
    ITSoldier = 22,
    ITObstructedView = 23,
    ITNoTemperature = 24,
    ITNoRender = 25,
    ITNoChildRender = 26,
    ITScaleRender = 27,
    ITSampling = 28,
    ITTargetTemperature = 29
};

// What an object fights as; every six-entry strength table of the AI is indexed by it.
enum CombatStrengthType : int32_t {
    CSTInfantry = 0,
    CSTLightArmour = 1,
    CSTHeavyArmour = 2,
    CSTNavalArmour = 3,
    CSTSubmarine = 4,
    CSTAir = 5
};

constexpr uint32_t c_combatStrengthTypeCount = 6;
constexpr uint32_t c_strategicStrengthCount = 2;

}  // namespace kesk::vd::ai
