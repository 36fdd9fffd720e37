// The vehicle family of the game template commands. "submarineData" is built with the module's list, at its row
// between "sonarPos" and "submarineHudDepthModifier".

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/World/Vehicles/PlayerControlObjectTemplate.h"

namespace kesk::orn2::world {
namespace playercontrolobjecttemplatecommands {
namespace {

using T = PlayerControlObjectTemplate;

// The function's address is taken here, not the result of a call, so these definitions pick no
// template themselves. The class and its id are both fixed in the template arguments, and each
// binding below shares this one lookup, so a change here reaches the whole vehicle family.
constexpr auto c_target = &activeTemplateOf<PlayerControlObjectTemplate, CID_PlayerControlObjectTemplate>;

// Runs while the statics below are being constructed, before main. C++ leaves the order of such
// construction between source files open, so gameTemplateCommand has to work without relying on a
// static of another file being ready. The row is the command's place in the vehicle family: this
// file takes 1 to 32 and 34 to 45, and a new command needs a row of its own.
ConsoleObjectList& at(int32_t row) { return gameTemplateCommand(GTFVehicle, row); }

// A property names its getter and setter as template arguments, so a renamed or removed accessor
// stops the build here instead of failing when a script runs. The quoted name is plain text that
// the compiler can't check against them.
ConsoleProperty<&T::getPcoId, &T::setPcoId> s_pcoId(at(1), "pcoId", c_target);
// A set only adds bits.
ConsoleProperty<&T::getPcoFlags, &T::addPcoFlags> s_pcoFlags(at(2), "pcoFlags", c_target);
// A method binding names one member function and no getter, so this command has nothing paired
// with it for reading the value back.
ConsoleMethod<&T::setSoldierExitLocation> s_setSoldierExitLocation(at(3), "setSoldierExitLocation", c_target);
ConsoleProperty<&T::getVehicleIcon, &T::setVehicleIcon> s_vehicleIcon(at(4), "vehicleIcon", c_target);
ConsoleProperty<&T::getVehicleIconPos, &T::setVehicleIconPos> s_vehicleIconPos(at(5), "vehicleIconPos", c_target);
ConsoleProperty<&T::getGUIIndex, &T::setGUIIndex> s_GUIIndex(at(6), "GUIIndex", c_target);
ConsoleProperty<&T::getNumberOfWeaponIcons, &T::setNumberOfWeaponIcons> s_numberOfWeaponIcons(
    at(7), "numberOfWeaponIcons", c_target);
ConsoleProperty<&T::getPrimaryAmmoIcon, &T::setPrimaryAmmoIcon> s_primaryAmmoIcon(at(8), "primaryAmmoIcon",
                                                                                  c_target);
ConsoleProperty<&T::getSecondaryAmmoIcon, &T::setSecondaryAmmoIcon> s_secondaryAmmoIcon(at(9), "secondaryAmmoIcon",
                                                                                        c_target);
ConsoleProperty<&T::getHasTurretIcon, &T::setHasTurretIcon> s_hasTurretIcon(at(10), "hasTurretIcon", c_target);
ConsoleProperty<&T::getCrossHairIcon, &T::setCrossHairIcon> s_crossHairIcon(at(11), "crossHairIcon", c_target);
// The ammo bars and the cross hair type are bound as methods, while the icons around them are get
// and set pairs.
ConsoleMethod<&T::setPrimaryAmmoBar> s_setPrimaryAmmoBar(at(12), "setPrimaryAmmoBar", c_target);
ConsoleMethod<&T::setSecondaryAmmoBar> s_setSecondaryAmmoBar(at(13), "setSecondaryAmmoBar", c_target);
ConsoleMethod<&T::setCrossHairType> s_setCrossHairType(at(14), "setCrossHairType", c_target);
ConsoleProperty<&T::getDirBarXScale, &T::setDirBarXScale> s_dirBarXScale(at(15), "dirBarXScale", c_target);
ConsoleProperty<&T::getDirBarYScaleAbove, &T::setDirBarYScaleAbove> s_dirBarYScaleAbove(at(16), "dirBarYScaleAbove",
                                                                                        c_target);
ConsoleProperty<&T::getDirBarYScaleBelow, &T::setDirBarYScaleBelow> s_dirBarYScaleBelow(at(17), "dirBarYScaleBelow",
                                                                                        c_target);
ConsoleProperty<&T::getDirBarRotate, &T::setDirBarRotate> s_dirBarRotate(at(18), "dirBarRotate", c_target);
ConsoleProperty<&T::getDirBarYScaleMin, &T::setDirBarYScaleMin> s_dirBarYScaleMin(at(19), "dirBarYScaleMin",
                                                                                  c_target);
ConsoleProperty<&T::getDirBarYScaleMax, &T::setDirBarYScaleMax> s_dirBarYScaleMax(at(20), "dirBarYScaleMax",
                                                                                  c_target);
ConsoleMethod<&T::setVehicleCategory> s_setVehicleCategory(at(21), "setVehicleCategory", c_target);
ConsoleMethod<&T::setVehicleType> s_setVehicleType(at(22), "setVehicleType", c_target);
ConsoleMethod<&T::setToolTipType> s_setToolTipType(at(23), "setToolTipType", c_target);
ConsoleMethod<&T::setMinimapIcon> s_setMinimapIcon(at(24), "setMinimapIcon", c_target);
ConsoleMethod<&T::setMinimapIconSize> s_setMinimapIconSize(at(25), "setMinimapIconSize", c_target);
ConsoleProperty<&T::getNameTagOffset, &T::setNameTagOffset> s_nameTagOffset(at(26), "nameTagOffset", c_target);
// A field binding names the data member itself, with no accessor between. A check or side effect
// added to a setter later would not be reached through this command unless the binding became a
// property.
ConsoleField<&T::m_altSoldierExitPosition> s_altSoldierExitPosition(at(27), "altSoldierExitPosition", c_target);
// Bound as a method, so unlike pcoFlags this adding command has no getter beside it.
ConsoleMethod<&T::addPcoPosId> s_addPcoPosId(at(28), "addPcoPosId", c_target);
ConsoleProperty<&T::getArtPos, &T::setArtPos> s_artPos(at(29), "artPos", c_target);
ConsoleField<&T::m_hasRestrictedExit> s_hasRestrictedExit(at(30), "hasRestrictedExit", c_target);
// SonarObject.cpp reads this value and sonarPos from the template of the local player's position:
// when either one is non-zero, sonars are heard there. Setting both to zero silences them for that
// position.
ConsoleProperty<&T::getSubPos, &T::setSubPos> s_subPos(at(31), "subPos", c_target);
ConsoleProperty<&T::getSonarPos, &T::setSonarPos> s_sonarPos(at(32), "sonarPos", c_target);
// Row 34 follows row 32 on purpose: row 33 belongs to "submarineData", and closing the gap would
// put two commands on one row.
ConsoleProperty<&T::getSubmarineHudDepthModifier, &T::setSubmarineHudDepthModifier> s_submarineHudDepthModifier(
    at(34), "submarineHudDepthModifier", c_target);
ConsoleProperty<&T::getSubmarineHudDirModifier, &T::setSubmarineHudDirModifier> s_submarineHudDirModifier(
    at(35), "submarineHudDirModifier", c_target);
ConsoleField<&T::m_exitSpeedMod> s_exitSpeedMod(at(36), "exitSpeedMod", c_target);
ConsoleField<&T::m_disableSpawnPointsOnEnter> s_disableSpawnPointsOnEnter(at(37), "disableSpawnPointsOnEnter",
                                                                           c_target);
ConsoleField<&T::m_dontClearTeamOnExit> s_dontClearTeamOnExit(at(38), "dontClearTeamOnExit", c_target);
ConsoleField<&T::m_destroyOnExit> s_destroyOnExit(at(39), "destroyOnExit", c_target);
ConsoleField<&T::m_damageForBeingOutSideWorld> s_damageForBeingOutSideWorld(at(40), "damageForBeingOutSideWorld",
                                                                             c_target);
ConsoleProperty<&T::getVehicleCameraShake, &T::setVehicleCameraShake> s_vehicleCameraShake(at(41),
                                                                                           "vehicleCameraShake",
                                                                                           c_target);
ConsoleProperty<&T::getVehicleFov, &T::setVehicleFov> s_vehicleFov(at(42), "vehicleFov", c_target);
ConsoleField<&T::m_cameraDelayTime> s_cameraDelayTime(at(43), "cameraDelayTime", c_target);
ConsoleField<&T::m_cameraDelayDistance> s_cameraDelayDistance(at(44), "cameraDelayDistance", c_target);
// Row 45 is the highest this file uses.
ConsoleField<&T::m_forwardMod> s_forwardMod(at(45), "forwardMod", c_target);

}  // namespace
}  // namespace playercontrolobjecttemplatecommands
}  // namespace kesk::orn2::world
