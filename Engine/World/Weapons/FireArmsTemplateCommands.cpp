// The fire-arms family of the game template commands: every template that answers the fire-arms class id, hand
// fire arms included.

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleDistributions.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/World/Weapons/FireArmsTemplate.h"

namespace kesk::orn2::world {
namespace firearmstemplatecommands {
namespace {

using T = FireArmsTemplate;

// Every binding below is given this function to find the template it works on. Asking by class id
// rather than by exact type is what lets derived templates use the same commands.
constexpr auto c_target = &activeTemplateOf<FireArmsTemplate, CID_FireArmsTemplate>;
// Given to projectilePosition alone; the other three vector fields are bound without a type name
// of their own.
constexpr ConsoleTypes c_mathVec3{"Math::Vec3"};
// The two names belong to the parameters of addFireArmsPosition in their order, position and then
// rotation, although both are Vec3 in the code.
constexpr ConsoleTypes c_barrel{nullptr, {"Math::Vec3", "Vec3"}};

// Gives a command its place in the fire-arms family. Rows 1 to 75 are each used once here, and a
// new command needs a row of its own. The calls happen while the static objects below are
// initialised, so gameTemplateCommand must already work at that point.
ConsoleObjectList& at(int32_t row) { return gameTemplateCommand(GTFFireArms, row); }

ConsoleMethod<&T::setTracerTemplate> s_setTracerTemplate(at(1), "setTracerTemplate", c_target);
// While this is empty, a saved script leaves out the projectile position and the barrels as well.
ConsoleField<&T::m_projectileTemplate> s_projectileTemplate(at(2), "projectileTemplate", c_target);
ConsoleField<&T::m_projectile2Template> s_projectile2Template(at(3), "projectile2Template", c_target);
ConsoleField<&T::m_visibleDummyProjectileTemplate> s_visibleDummyProjectileTemplate(
    at(4), "visibleDummyProjectileTemplate", c_target);
ConsoleField<&T::m_visibleBarrelTemplate> s_visibleBarrelTemplate(at(5), "visibleBarrelTemplate", c_target);
ConsoleField<&T::m_projectilePosition> s_projectilePosition(at(6), "projectilePosition", c_mathVec3, c_target);
ConsoleField<&T::m_weaponLink> s_weaponLink(at(7), "weaponLink", c_target);
// For a hand weapon of magazine type 1 this is also the ceiling of the refill on drawing.
// HandFireArms::enable reads it from the template each time, so a change counts from the next
// draw.
ConsoleField<&T::m_magSize> s_magSize(at(8), "magSize", c_target);
// A second name of the magazine type.
ConsoleField<&T::m_magType> s_type(at(9), "type", c_target);
// Shares m_magType with the command above, so whichever of the two comes last in a script decides.
// Value 1 makes HandFireArms::enable add rounds for the time the weapon was put away.
ConsoleField<&T::m_magType> s_magType(at(10), "magType", c_target);
ConsoleField<&T::m_ammoType> s_ammoType(at(11), "ammoType", c_target);
ConsoleField<&T::m_numOfMag> s_numOfMag(at(12), "numOfMag", c_target);
// For magazine type 1 the refill on drawing multiplies by this value, so a larger one fills
// faster: 1 gives 30 rounds per second away, 0.5 gives 15.
ConsoleField<&T::m_reloadTime> s_reloadTime(at(13), "reloadTime", c_target);
ConsoleField<&T::m_roundOfFire> s_roundOfFire(at(14), "roundOfFire", c_target);
// Holds a plain input id. At 8 it equals c_defaultInputFire and a saved script has no line for it.
ConsoleField<&T::m_inputFire> s_inputFire(at(15), "inputFire", c_target);
ConsoleField<&T::m_inputReload> s_inputReload(at(16), "inputReload", c_target);
ConsoleField<&T::m_autoReload> s_autoReload(at(17), "autoReload", c_target);
ConsoleField<&T::m_selfDestroy> s_selfDestroy(at(18), "selfDestroy", c_target);
ConsoleField<&T::m_fireInCameraDof> s_fireInCameraDof(at(19), "fireInCameraDof", c_target);
ConsoleField<&T::m_rotationalSpeed> s_rotationalSpeed(at(20), "rotationalSpeed", c_target);
ConsoleField<&T::m_velocity> s_velocity(at(21), "velocity", c_target);
// Reaches a saved script only when setHasRecoilForce is on; the same goes for recoilSize.
ConsoleField<&T::m_recoilSpeed> s_recoilSpeed(at(22), "recoilSpeed", c_target);
ConsoleField<&T::m_recoilSize> s_recoilSize(at(23), "recoilSize", c_target);
ConsoleField<&T::m_autoFire> s_autoFire(at(24), "autoFire", c_target);
ConsoleField<&T::m_zoomFov> s_zoomFov(at(25), "zoomFov", c_target);
ConsoleField<&T::m_soldierZoomFov> s_soldierZoomFov(at(26), "soldierZoomFov", c_target);
ConsoleField<&T::m_soldierZoomPosition> s_soldierZoomPosition(at(27), "soldierZoomPosition", c_target);
ConsoleField<&T::m_soldierCameraPosition> s_soldierCameraPosition(at(28), "soldierCameraPosition", c_target);
ConsoleField<&T::m_useScope> s_useScope(at(29), "useScope", c_target);
// A property because reading and writing differ: setting 0.25 stores 0.25, but reading answers 1.
// The saved script takes the stored time.
ConsoleProperty<&T::getUnZoomBetweenFireTime, &T::setUnZoomBetweenFireTime> s_unZoomBetweenFireTime(
    at(30), "unZoomBetweenFireTime", c_target);
ConsoleField<&T::m_GUIIndex> s_GUIIndex(at(31), "GUIIndex", c_target);
ConsoleField<&T::m_crossHairIcon> s_crossHairIcon(at(32), "crossHairIcon", c_target);
ConsoleField<&T::m_scopeIcon> s_scopeIcon(at(33), "scopeIcon", c_target);
ConsoleField<&T::m_sightIcon> s_sightIcon(at(34), "sightIcon", c_target);
ConsoleField<&T::m_sniperSight> s_sniperSight(at(35), "sniperSight", c_target);
// This setter and the next return nothing, so they set an enum value without offering it for
// reading.
ConsoleMethod<&T::setCrossHairType> s_setCrossHairType(at(36), "setCrossHairType", c_target);
ConsoleMethod<&T::setHudAmmoType> s_setHudAmmoType(at(37), "setHudAmmoType", c_target);
ConsoleField<&T::m_ammoIcon> s_ammoIcon(at(38), "ammoIcon", c_target);
ConsoleField<&T::m_ammoBar> s_ammoBar(at(39), "ammoBar", c_target);
ConsoleField<&T::m_ammoBarFill> s_ammoBarFill(at(40), "ammoBarFill", c_target);
ConsoleField<&T::m_ammoBarSize> s_ammoBarSize(at(41), "ammoBarSize", c_target);
ConsoleField<&T::m_ammoBarPosX> s_ammoBarPosX(at(42), "ammoBarPosX", c_target);
ConsoleField<&T::m_ammoBarPosY> s_ammoBarPosY(at(43), "ammoBarPosY", c_target);
ConsoleField<&T::m_ammoBarTextPosX> s_ammoBarTextPosX(at(44), "ammoBarTextPosX", c_target);
ConsoleField<&T::m_ammoBarTextPosY> s_ammoBarTextPosY(at(45), "ammoBarTextPosY", c_target);
ConsoleField<&T::m_hasMag> s_hasMag(at(46), "hasMag", c_target);
ConsoleField<&T::m_hideDuringFireTime> s_hideDuringFireTime(at(47), "hideDuringFireTime", c_target);
// HandFireArms::enable copies this into its delay timer on each draw, so a change does not alter a
// timer that enable has already loaded.
ConsoleField<&T::m_fireDelay> s_fireDelay(at(48), "fireDelay", c_target);
ConsoleField<&T::m_heatAddWhenFire> s_heatAddWhenFire(at(49), "heatAddWhenFire", c_target);
// Converts between the two units: 15 per second is stored as 0.5 per tick, and reading multiplies
// by 30 again. Code that writes m_coolDownPerTick directly must divide by itself.
ConsoleProperty<&T::getCoolDownPerSec, &T::setCoolDownPerSec> s_coolDownPerSec(at(50), "coolDownPerSec", c_target);
// Besides its effect on firing, this makes HandFireArms::enable start with the fire latch set;
// altFireOnce does so for the other latch.
ConsoleField<&T::m_fireOnce> s_fireOnce(at(51), "fireOnce", c_target);
ConsoleField<&T::m_altFireOnce> s_altFireOnce(at(52), "altFireOnce", c_target);
ConsoleField<&T::m_delayToUse> s_delayToUse(at(53), "delayToUse", c_target);
ConsoleField<&T::m_addRootSpeed> s_addRootSpeed(at(54), "addRootSpeed", c_target);
ConsoleField<&T::m_fireingForce> s_fireingForce(at(55), "fireingForce", c_target);
ConsoleField<&T::m_asynchronyFire> s_asynchronyFire(at(56), "asynchronyFire", c_target);
ConsoleMethod<&T::setFireDev> s_setFireDev(at(57), "setFireDev", c_target);
// HandFireArms::updateDeviation adds this as it is, without the stance factor, so no stance lowers
// it.
ConsoleMethod<&T::setMinDev> s_setMinDev(at(58), "setMinDev", c_target);
ConsoleMethod<&T::setRecoilForceUp> s_setRecoilForceUp(at(59), "setRecoilForceUp", c_target);
ConsoleMethod<&T::setRecoilForceLeftRight> s_setRecoilForceLeftRight(at(60), "setRecoilForceLeftRight", c_target);
ConsoleMethod<&T::setHasRecoilForce> s_setHasRecoilForce(at(61), "setHasRecoilForce", c_target);
ConsoleMethod<&T::setGoBackOnRecoil> s_setGoBackOnRecoil(at(62), "setGoBackOnRecoil", c_target);
ConsoleField<&T::m_changeWeaponWhenNoAmmo> s_changeWeaponWhenNoAmmo(at(63), "changeWeaponWhenNoAmmo", c_target);
ConsoleField<&T::m_destroyVehicleWhenNoAmmo> s_destroyVehicleWhenNoAmmo(at(64), "destroyVehicleWhenNoAmmo",
                                                                         c_target);
// When set, a hand weapon loses its heat both when drawn and when put away.
ConsoleField<&T::m_velocityDependentOnHeat> s_velocityDependentOnHeat(at(65), "velocityDependentOnHeat", c_target);
ConsoleField<&T::m_timeDelayOnOverHeat> s_timeDelayOnOverHeat(at(66), "timeDelayOnOverHeat", c_target);
ConsoleField<&T::m_timeToNotAllowChange> s_timeToNotAllowChange(at(67), "timeToNotAllowChange", c_target);
ConsoleField<&T::m_blastAmmoCount> s_blastAmmoCount(at(68), "blastAmmoCount", c_target);
ConsoleField<&T::m_selectInhibitLink> s_selectInhibitLink(at(69), "selectInhibitLink", c_target);
ConsoleField<&T::m_startUnloaded> s_startUnloaded(at(70), "startUnloaded", c_target);
ConsoleField<&T::m_allowReloadOnEmptyClipOnly> s_allowReloadOnEmptyClipOnly(at(71), "allowReloadOnEmptyClipOnly",
                                                                             c_target);
ConsoleField<&T::m_disableWhenFired> s_disableWhenFired(at(72), "disableWhenFired", c_target);
ConsoleField<&T::m_ejectClipTime> s_ejectClipTime(at(73), "ejectClipTime", c_target);
// Stores an index, not the name, so the animation states must be loaded before a script runs this
// command.
ConsoleMethod<&T::setFireCameraShakeAnimationState> s_setFireCameraShakeAnimationState(
    at(74), "setFireCameraShakeAnimationState", c_target);
// Appends on every call. Running a script twice on one template doubles its barrels, and no
// command here empties the lists.
ConsoleMethod<&T::addFireArmsPosition> s_addFireArmsPosition(at(75), "addFireArmsPosition", c_barrel, c_target);

}  // namespace
}  // namespace firearmstemplatecommands
}  // namespace kesk::orn2::world
