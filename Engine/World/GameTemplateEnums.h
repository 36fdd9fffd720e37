#pragma once
#include <cstdint>
#include <istream>
#include <ostream>

#include "Engine/Io/Console/ConsoleValue.h"

// The enumerations the game templates take as console arguments. Each reader takes one word: a name with its
// short capital prefix or, for most, without it. A word that names nothing reads as the type's "NumTypes" value,
// except for the animation-state flags and the camera-shake triggers, whose readers fail the stream so the
// console refuses the line and the destination keeps its value.

namespace kesk::vd {

enum KitType : int32_t {
    KTScout = 0,
    KTAssault = 1,
    KTAT = 2,
    KTMedic = 3,
    KTEngineer = 4,
    KTRocketPack = 5,
    KTNumTypes = 6,
};

// Also takes the kit's number as a digit ("3" is KTMedic).
std::istream& operator>>(std::istream& in, KitType& value);
// Nothing for KTNumTypes or any other value without a name.
std::ostream& operator<<(std::ostream& out, KitType value);

}  // namespace kesk::vd

namespace kesk::orn2::world {

enum AmmoType : int32_t {
    ATNone = 0,
    ATAmmoBar = 1,
    ATIcon = 2,
    ATIconAndStrengthBar = 3,
    ATIconAndReloadBar = 4,
    ATIconNoText = 5,
    ATIconAndHeatBar = 6,
    ATNumTypes = 7,
};

enum AmmoBar : int32_t {
    ABNone = 0,
    ABAmmoBarOnly = 1,
    ABAmmoBarHeatBar = 2,
    ABAmmoBarReloadBar = 3,
    ABHeatBarOnly = 4,
    ABReloadBarOnly = 5,
    ABIconOnly = 6,
    ABNumTypes = 7,
};

enum CrossHairType : int32_t { CHTNone = 0, CHTIcon = 1, CHTCrossHair = 2, CHTNumTypes = 3 };

enum VehicleCategory : int32_t { VCLand = 0, VCSea = 1, VCAir = 2, VCNumTypes = 3 };

enum VehicleType : int32_t {
    VTHeavyTank = 0,
    VTLightTank,
    VTArtillery,
    VTApc,
    VTScoutCar,
    VTFighter,
    VTDiveBomber,
    VTBomber,
    VTAAGun,
    VTStationaryMG,
    VTDestroyer,
    VTBattleship,
    VTCarrier,
    VTSubmarine,
    VTLcvp,
    VTDefGun,
    VTLevelBomber,
    VTArmoredCar,
    VTTankHunter,
    VTATGun,
    VTNumTypes,
};

// The first sixteen match the vehicle types; after that the two lists go their own ways.
enum ToolTipType : int32_t {
    TTHeavyTank = 0,
    TTLightTank,
    TTArtillery,
    TTApc,
    TTScoutCar,
    TTFighter,
    TTDiveBomber,
    TTBomber,
    TTAAGun,
    TTStationaryMG,
    TTDestroyer,
    TTBattleship,
    TTCarrier,
    TTSubmarine,
    TTLcvp,
    TTDefGun,
    TTBF110,
    TTMosquito,
    TTATGun,
    TTArmoredCar,
    TTSturmGeschutz,
    TTM3GMC,
    TTAW52,
    TTHO229,
    TTT95,
    TTSturmTiger,
    TTFlakPanzer,
    TTT34Calliope,
    TTGoblin,
    TTCommandoRaft,
    TTC47,
    TTLVT4,
    TTHD42,
    TTR75,
    TTSchwimmwagen,
    TTNatter,
    TTWasserfall,
    TTRocketPack,
    TTRadarTower,
    TTPTBoat,
    TTPTRaft,
    TTHelicopter,
    TTRocketPlatform,
    TTKettenkrad,
    TTMunitionsPanzer,
    TTM4A1,
    TTSasWilly,
    TTNumTypes,
};

// The soldier's animation-state bits that an active kit part can require or forbid, one word per bit. A digit
// names the bit by its number ("7" is IsJumping).
enum AsmFlags : int32_t {
    AsmHideWeapon = 2,
    AsmLockFreeLook = 4,
    AsmIsSwimming = 8,
    AsmIsClimbing = 16,
    AsmIsCrouching = 32,
    AsmIsLying = 64,
    AsmIsJumping = 128,
};

// Names compare without regard to case, and only whole names count.
enum CameraShakeTriggers : int32_t {
    CstNoShake = -1,
    CstExplosion = 0,
    CstMachinegun = 1,
    CstHitShake = 2,
    CstDieShake = 3,
};

std::istream& operator>>(std::istream& in, AmmoType& value);
std::istream& operator>>(std::istream& in, AmmoBar& value);
std::istream& operator>>(std::istream& in, CrossHairType& value);
std::istream& operator>>(std::istream& in, VehicleCategory& value);
std::istream& operator>>(std::istream& in, VehicleType& value);
std::istream& operator>>(std::istream& in, ToolTipType& value);
std::istream& operator>>(std::istream& in, AsmFlags& value);
std::istream& operator>>(std::istream& in, CameraShakeTriggers& value);

// The prefixed name; nothing for a value without one, so a saved template's line reads back as it was.
std::ostream& operator<<(std::ostream& out, VehicleCategory value);
std::ostream& operator<<(std::ostream& out, VehicleType value);
std::ostream& operator<<(std::ostream& out, CameraShakeTriggers value);

}  // namespace kesk::orn2::world

namespace kesk::orn2 {

template <> struct ConsoleTypeName<vd::KitType> { static constexpr const char* value = "vd::KitType"; };
template <> struct ConsoleTypeName<world::AmmoType> {
    static constexpr const char* value = "kesk::orn2::world::AmmoType";
};
template <> struct ConsoleTypeName<world::AmmoBar> {
    static constexpr const char* value = "kesk::orn2::world::AmmoBar";
};
template <> struct ConsoleTypeName<world::CrossHairType> {
    static constexpr const char* value = "kesk::orn2::world::CrossHairType";
};
template <> struct ConsoleTypeName<world::VehicleCategory> {
    static constexpr const char* value = "kesk::orn2::world::VehicleCategory";
};
template <> struct ConsoleTypeName<world::VehicleType> {
    static constexpr const char* value = "kesk::orn2::world::VehicleType";
};
template <> struct ConsoleTypeName<world::ToolTipType> {
    static constexpr const char* value = "kesk::orn2::world::ToolTipType";
};
template <> struct ConsoleTypeName<world::AsmFlags> {
    static constexpr const char* value = "VDSoldierTemplate::AsmFlags";
};
template <> struct ConsoleTypeName<world::CameraShakeTriggers> {
    static constexpr const char* value = "CameraShakeTriggers";
};

}  // namespace kesk::orn2
