#include "Engine/World/GameTemplateCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/World/Vehicles/PlayerControlObjectTemplate.h"
#include "GameTemplateFixture.h"

namespace worldtest {
namespace gametemplatecommandstest {
namespace {

// The console's answer to a line that reaches no active command. The tests compare the whole text,
// so it must equal the console's wording exactly. With a different text here, the cases where no
// family acts would fail, while the check that an acting family gives some other answer would hold
// whatever the console said.
constexpr const char* c_unknown = "Unknown object or method!";
// Both kinds are held as int32_t, the type of CommandRow::kind, so the table and the comparison
// with getKind use the same values. The kind also decides how a row's types are read when argument
// counts and the answer are checked.
constexpr int32_t c_method = CBKMethod;
constexpr int32_t c_property = CBKProperty;

// One command of the module as the Parts give it. Its row counts from 1 within its family; a property takes 0 or
// 1 argument of its one type and answers that type, a method exactly its types and answers "void" unless named.
struct CommandRow {
    GameTemplateFamily family;
    // Family and row together are the key by which rowIndex finds a command. A row inserted in the
    // middle of a family shifts the numbers of all rows after it in that family, because the
    // table's own test accepts only steps of one.
    int32_t row;
    // Compared letter by letter with the name the command reports, so an unusual spelling such as
    // addToPossitiveMask has to be the same here and in the command. Forms such as setInputFire
    // have no row of their own: that one reaches the property inputFire.
    const char* name;
    int32_t kind;
    // Type names are compared as text, not as types. "Vec3", "Math::Vec3" and "orn2::Vec3"
    // therefore count as different, and addFireArmsPosition of FireArms even uses two of them in
    // one row. Making the spellings uniform here would break the match with the commands.
    std::vector<const char*> types;
    // Null means that the answer follows from the kind. Of all rows only getOSId names one: it
    // takes no argument but answers "int", which neither rule for methods nor an empty list of
    // types could give.
    const char* result = nullptr;
};

// Every command of the module, in registration order. A class's work builds its family's commands at these places;
// the test checks every command registered so far against its row.
const std::vector<CommandRow>& commandRows() {
    // A local static is built on the first call and stays until the program ends, so references
    // and indices taken from it remain valid. The order of the rows is itself under test. The kind
    // can't be read off a name: spawnDelay of ObjectSpawner and areaValue of ControlPoint look
    // like properties but are methods, so their one argument is required.
    static const std::vector<CommandRow> rows = {
        // RunningObjectSpawner
        {GTFRunningObjectSpawner, 1, "setTeam", c_method, {"int"}},
        {GTFRunningObjectSpawner, 2, "team", c_property, {"int"}},
        {GTFRunningObjectSpawner, 3, "setActive", c_method, {"bool"}},
        {GTFRunningObjectSpawner, 4, "setOSId", c_method, {"int"}},
        {GTFRunningObjectSpawner, 5, "getOSId", c_method, {}, "int"},
        {GTFRunningObjectSpawner, 6, "spawnOffset", c_property, {"Vec3"}},
        // RunningSoldier
        {GTFRunningSoldier, 1, "handleDamage", c_method, {"float"}},
        {GTFRunningSoldier, 2, "setFirstPerson", c_method, {"bool"}},
        {GTFRunningSoldier, 3, "addItem", c_method, {"std::string", "int"}},
        {GTFRunningSoldier, 4, "addKitByName", c_method, {"std::string"}},
        {GTFRunningSoldier, 5, "setAnimationState", c_method, {"int", "std::string"}},
        {GTFRunningSoldier, 6, "showAnimationStateInfo", c_method, {}},
        // RunningAreaObject
        {GTFRunningAreaObject, 1, "addAbsolutePoint", c_method, {}},
        // RenderLines
        {GTFRenderLines, 1, "renderLines", c_property, {"bool"}},
        // Soldier
        {GTFSoldier, 1, "createSkeleton", c_method, {"std::string"}},
        {GTFSoldier, 2, "bindToSkeletonPart", c_method, {"std::string", "int"}},
        {GTFSoldier, 3, "setPoseCameraPos", c_method, {"int", "Vec3"}},
        {GTFSoldier, 4, "setSkeletonCollisionBone", c_method, {"std::string", "float", "float", "int"}},
        {GTFSoldier, 5, "setIsFirstPersonPart", c_method, {"int"}},
        {GTFSoldier, 6, "setLodDistance", c_method, {"float"}},
        {GTFSoldier, 7, "setLodValue", c_method, {"float"}},
        {GTFSoldier, 8, "setAnimationState", c_method, {"int", "std::string"}},
        {GTFSoldier, 9, "setTurnLeftRightAngle", c_method, {"float", "float"}},
        {GTFSoldier, 10, "setPointUpDownAngle", c_method, {"float", "float"}},
        {GTFSoldier, 11, "setLiePointUpDownAngle", c_method, {"float", "float"}},
        {GTFSoldier, 12, "setCharacterHeight", c_method, {"float"}},
        {GTFSoldier, 13, "center1pHands", c_property, {"Math::Vec3"}},
        {GTFSoldier, 14, "set1pFov", c_method, {"float"}},
        {GTFSoldier, 15, "setParachuteDrag", c_method, {"float"}},
        {GTFSoldier, 16, "setParachuteSpeed", c_method, {"float"}},
        {GTFSoldier, 17, "healFactor", c_property, {"float"}},
        {GTFSoldier, 18, "selfHealFactor", c_property, {"float"}},
        {GTFSoldier, 19, "repairFactor", c_property, {"float"}},
        {GTFSoldier, 20, "repairDistance", c_property, {"float"}},
        {GTFSoldier, 21, "disarmMinesDistance", c_property, {"float"}},
        {GTFSoldier, 22, "healDistance", c_property, {"float"}},
        {GTFSoldier, 23, "id", c_property, {"int"}},
        {GTFSoldier, 24, "soldierStandingIcon", c_property, {"std::string"}},
        {GTFSoldier, 25, "soldierCrouchIcon", c_property, {"std::string"}},
        {GTFSoldier, 26, "soldierProneIcon", c_property, {"std::string"}},
        {GTFSoldier, 27, "controlPointIcon", c_property, {"std::string"}},
        {GTFSoldier, 28, "minimapIcon", c_property, {"std::string"}},
        {GTFSoldier, 29, "ticketIcon", c_property, {"std::string"}},
        {GTFSoldier, 30, "teamFlagIcon", c_property, {"std::string"}},
        {GTFSoldier, 31, "radioLanguage", c_property, {"std::string"}},
        {GTFSoldier, 32, "slowDownMod", c_property, {"float"}},
        // AnimatedBundle
        {GTFAnimatedBundle, 1, "createSkeleton", c_method, {"std::string"}},
        {GTFAnimatedBundle, 2, "bindToSkeletonPart", c_method, {"std::string"}},
        {GTFAnimatedBundle, 3, "useSkeletonPartAsMain", c_method, {"std::string"}},
        {GTFAnimatedBundle, 4, "buildSkin", c_method, {"std::string", "std::string"}},
        {GTFAnimatedBundle, 5, "buildSkeleton", c_method, {"std::string"}},
        {GTFAnimatedBundle, 6, "useAsBone", c_method, {"Vec3"}},
        {GTFAnimatedBundle, 7, "setCheckBoneDistance", c_method, {"float"}},
        {GTFAnimatedBundle, 8, "setBoneOriginOffset", c_method, {"Vec3"}},
        {GTFAnimatedBundle, 9, "setAnimatedTextureSpeed", c_method, {"Vec2"}},
        {GTFAnimatedBundle, 10, "addSkeletonIK", c_method, {"std::string", "Vec3", "Vec3"}},
        {GTFAnimatedBundle, 11, "setAnimationState", c_method, {"std::string"}},
        // Item
        {GTFItem, 1, "itemType", c_property, {"int"}},
        {GTFItem, 2, "yawSpeed", c_property, {"float"}},
        {GTFItem, 3, "team", c_property, {"int"}},
        {GTFItem, 4, "teamChange", c_property, {"bool"}},
        // HandFireArms
        {GTFHandFireArms, 1, "itemIndex", c_property, {"int"}},
        {GTFHandFireArms, 2, "itemType", c_property, {"int"}},
        {GTFHandFireArms, 3, "cantSelectWhenNoAmmo", c_property, {"bool"}},
        {GTFHandFireArms, 4, "setTurnDev", c_method, {"float", "float", "float", "float"}},
        {GTFHandFireArms, 5, "setSpeedDev", c_method, {"float", "float", "float", "float"}},
        {GTFHandFireArms, 6, "setMiscDev", c_method, {"float", "float", "float"}},
        {GTFHandFireArms, 7, "setDevMod", c_method, {"float", "float", "float"}},
        // FireArms
        {GTFFireArms, 1, "setTracerTemplate", c_method, {"std::string", "RandomDistribution"}},
        {GTFFireArms, 2, "projectileTemplate", c_property, {"std::string"}},
        {GTFFireArms, 3, "projectile2Template", c_property, {"std::string"}},
        {GTFFireArms, 4, "visibleDummyProjectileTemplate", c_property, {"std::string"}},
        {GTFFireArms, 5, "visibleBarrelTemplate", c_property, {"std::string"}},
        {GTFFireArms, 6, "projectilePosition", c_property, {"Math::Vec3"}},
        {GTFFireArms, 7, "weaponLink", c_property, {"int"}},
        {GTFFireArms, 8, "magSize", c_property, {"int"}},
        {GTFFireArms, 9, "type", c_property, {"int"}},
        {GTFFireArms, 10, "magType", c_property, {"int"}},
        {GTFFireArms, 11, "ammoType", c_property, {"int"}},
        {GTFFireArms, 12, "numOfMag", c_property, {"int"}},
        {GTFFireArms, 13, "reloadTime", c_property, {"float"}},
        {GTFFireArms, 14, "roundOfFire", c_property, {"float"}},
        {GTFFireArms, 15, "inputFire", c_property, {"int"}},
        {GTFFireArms, 16, "inputReload", c_property, {"int"}},
        {GTFFireArms, 17, "autoReload", c_property, {"bool"}},
        {GTFFireArms, 18, "selfDestroy", c_property, {"bool"}},
        {GTFFireArms, 19, "fireInCameraDof", c_property, {"bool"}},
        {GTFFireArms, 20, "rotationalSpeed", c_property, {"Vec3"}},
        {GTFFireArms, 21, "velocity", c_property, {"float"}},
        {GTFFireArms, 22, "recoilSpeed", c_property, {"float"}},
        {GTFFireArms, 23, "recoilSize", c_property, {"float"}},
        {GTFFireArms, 24, "autoFire", c_property, {"bool"}},
        {GTFFireArms, 25, "zoomFov", c_property, {"float"}},
        {GTFFireArms, 26, "soldierZoomFov", c_property, {"float"}},
        {GTFFireArms, 27, "soldierZoomPosition", c_property, {"Vec3"}},
        {GTFFireArms, 28, "soldierCameraPosition", c_property, {"Vec3"}},
        {GTFFireArms, 29, "useScope", c_property, {"bool"}},
        {GTFFireArms, 30, "unZoomBetweenFireTime", c_property, {"float"}},
        {GTFFireArms, 31, "GUIIndex", c_property, {"int"}},
        {GTFFireArms, 32, "crossHairIcon", c_property, {"std::string"}},
        {GTFFireArms, 33, "scopeIcon", c_property, {"std::string"}},
        {GTFFireArms, 34, "sightIcon", c_property, {"std::string"}},
        {GTFFireArms, 35, "sniperSight", c_property, {"bool"}},
        {GTFFireArms, 36, "setCrossHairType", c_method, {"kesk::orn2::world::CrossHairType"}},
        {GTFFireArms, 37, "setHudAmmoType", c_method, {"kesk::orn2::world::AmmoType"}},
        {GTFFireArms, 38, "ammoIcon", c_property, {"std::string"}},
        {GTFFireArms, 39, "ammoBar", c_property, {"std::string"}},
        {GTFFireArms, 40, "ammoBarFill", c_property, {"std::string"}},
        {GTFFireArms, 41, "ammoBarSize", c_property, {"int"}},
        {GTFFireArms, 42, "ammoBarPosX", c_property, {"int"}},
        {GTFFireArms, 43, "ammoBarPosY", c_property, {"int"}},
        {GTFFireArms, 44, "ammoBarTextPosX", c_property, {"int"}},
        {GTFFireArms, 45, "ammoBarTextPosY", c_property, {"int"}},
        {GTFFireArms, 46, "hasMag", c_property, {"bool"}},
        {GTFFireArms, 47, "hideDuringFireTime", c_property, {"float"}},
        {GTFFireArms, 48, "fireDelay", c_property, {"float"}},
        {GTFFireArms, 49, "heatAddWhenFire", c_property, {"float"}},
        {GTFFireArms, 50, "coolDownPerSec", c_property, {"float"}},
        {GTFFireArms, 51, "fireOnce", c_property, {"bool"}},
        {GTFFireArms, 52, "altFireOnce", c_property, {"bool"}},
        {GTFFireArms, 53, "delayToUse", c_property, {"float"}},
        {GTFFireArms, 54, "addRootSpeed", c_property, {"bool"}},
        {GTFFireArms, 55, "fireingForce", c_property, {"float"}},
        {GTFFireArms, 56, "asynchronyFire", c_property, {"bool"}},
        {GTFFireArms, 57, "setFireDev", c_method, {"float", "float", "float"}},
        {GTFFireArms, 58, "setMinDev", c_method, {"float"}},
        {GTFFireArms, 59, "setRecoilForceUp", c_method, {"RandomDistribution"}},
        {GTFFireArms, 60, "setRecoilForceLeftRight", c_method, {"RandomDistribution"}},
        {GTFFireArms, 61, "setHasRecoilForce", c_method, {"bool"}},
        {GTFFireArms, 62, "setGoBackOnRecoil", c_method, {"bool"}},
        {GTFFireArms, 63, "changeWeaponWhenNoAmmo", c_property, {"bool"}},
        {GTFFireArms, 64, "destroyVehicleWhenNoAmmo", c_property, {"bool"}},
        {GTFFireArms, 65, "velocityDependentOnHeat", c_property, {"bool"}},
        {GTFFireArms, 66, "timeDelayOnOverHeat", c_property, {"float"}},
        {GTFFireArms, 67, "timeToNotAllowChange", c_property, {"float"}},
        {GTFFireArms, 68, "blastAmmoCount", c_property, {"bool"}},
        {GTFFireArms, 69, "selectInhibitLink", c_property, {"int"}},
        {GTFFireArms, 70, "startUnloaded", c_property, {"bool"}},
        {GTFFireArms, 71, "allowReloadOnEmptyClipOnly", c_property, {"bool"}},
        {GTFFireArms, 72, "disableWhenFired", c_property, {"bool"}},
        {GTFFireArms, 73, "ejectClipTime", c_property, {"float"}},
        {GTFFireArms, 74, "setFireCameraShakeAnimationState", c_method, {"std::string"}},
        {GTFFireArms, 75, "addFireArmsPosition", c_method, {"Math::Vec3", "Vec3"}},
        // FireArmsBundle
        {GTFFireArmsBundle, 1, "numOfMag", c_property, {"int"}},
        {GTFFireArmsBundle, 2, "inputFire", c_property, {"int"}},
        {GTFFireArmsBundle, 3, "inputReload", c_property, {"int"}},
        {GTFFireArmsBundle, 4, "reloadTime", c_property, {"float"}},
        {GTFFireArmsBundle, 5, "roundOfFire", c_property, {"float"}},
        {GTFFireArmsBundle, 6, "fireAllAtOnce", c_property, {"bool"}},
        // Projectile
        {GTFProjectile, 1, "timeToLive", c_property, {"RandomDistribution"}},
        {GTFProjectile, 2, "damageType", c_property, {"int"}},
        {GTFProjectile, 3, "explodeNearEnemyDistance", c_property, {"float"}},
        {GTFProjectile, 4, "gravityModifier", c_property, {"float"}},
        {GTFProjectile, 5, "endEffectTemplate", c_property, {"std::string"}},
        {GTFProjectile, 6, "startEffectTemplate", c_property, {"std::string"}},
        {GTFProjectile, 7, "hasCollisionEffect", c_property, {"bool"}},
        {GTFProjectile, 8, "hasOnTimeEffect", c_property, {"bool"}},
        {GTFProjectile, 9, "invisibleAtEndEffect", c_property, {"bool"}},
        {GTFProjectile, 10, "dieAfterColl", c_property, {"bool"}},
        {GTFProjectile, 11, "dieAtObjectHit", c_property, {"bool"}},
        {GTFProjectile, 12, "stopAtEndEffect", c_property, {"bool"}},
        {GTFProjectile, 13, "invisible", c_property, {"bool"}},
        {GTFProjectile, 14, "material2", c_property, {"int"}},
        {GTFProjectile, 15, "radius", c_property, {"int"}},
        {GTFProjectile, 16, "minDamage", c_property, {"float"}},
        {GTFProjectile, 17, "distToStartLoseDamage", c_property, {"float"}},
        {GTFProjectile, 18, "distToMinDamage", c_property, {"float"}},
        {GTFProjectile, 19, "isSticky", c_property, {"bool"}},
        {GTFProjectile, 20, "damageOwner", c_property, {"bool"}},
        {GTFProjectile, 21, "detonateOnWaterCollision", c_property, {"bool"}},
        {GTFProjectile, 22, "forceOnExplosion", c_property, {"float"}},
        {GTFProjectile, 23, "tracerScaler", c_property, {"float"}},
        {GTFProjectile, 24, "fadeOnDist", c_property, {"bool"}},
        {GTFProjectile, 25, "minDist", c_property, {"float"}},
        {GTFProjectile, 26, "maxDist", c_property, {"float"}},
        {GTFProjectile, 27, "minDistAlpha", c_property, {"float"}},
        {GTFProjectile, 28, "maxDistAlpha", c_property, {"float"}},
        {GTFProjectile, 29, "YModOnExplosion", c_property, {"float"}},
        {GTFProjectile, 30, "useMMOnEndEffect", c_property, {"bool"}},
        {GTFProjectile, 31, "noFFSound", c_property, {"bool"}},
        {GTFProjectile, 32, "timeToRemoveTK", c_property, {"float"}},
        {GTFProjectile, 33, "addToProjectileList", c_property, {"bool"}},
        {GTFProjectile, 34, "projectileType", c_property, {"int"}},
        {GTFProjectile, 35, "ProximityFusePrimer", c_property, {"float"}},
        // ObjectSpawner
        {GTFObjectSpawner, 1, "setObjectTemplate", c_method, {"int", "std::string"}},
        {GTFObjectSpawner, 2, "setSpawnDelay", c_method, {"float"}},
        {GTFObjectSpawner, 3, "spawnDelay", c_method, {"float"}},
        {GTFObjectSpawner, 4, "spawnDelayAtStart", c_property, {"bool"}},
        {GTFObjectSpawner, 5, "timeToLive", c_property, {"float"}},
        {GTFObjectSpawner, 6, "distance", c_property, {"float"}},
        {GTFObjectSpawner, 7, "team", c_property, {"U32"}},
        {GTFObjectSpawner, 8, "objectTemplate", c_property, {"std::string"}},
        {GTFObjectSpawner, 9, "nrOfObjectToSpawn", c_property, {"int"}},
        {GTFObjectSpawner, 10, "maxNrOfObjectSpawned", c_property, {"U32"}},
        {GTFObjectSpawner, 11, "radius", c_property, {"float"}},
        {GTFObjectSpawner, 12, "maxSpawnDelay", c_property, {"float"}},
        {GTFObjectSpawner, 13, "minSpawnDelay", c_property, {"float"}},
        {GTFObjectSpawner, 14, "useButtonRadius", c_property, {"float"}},
        {GTFObjectSpawner, 15, "effectOnSpawn", c_property, {"std::string"}},
        {GTFObjectSpawner, 16, "spawnOffset", c_property, {"Vec3"}},
        {GTFObjectSpawner, 17, "damageWhenLost", c_property, {"float"}},
        {GTFObjectSpawner, 18, "holdObject", c_property, {"bool"}},
        {GTFObjectSpawner, 19, "teamOnVehicle", c_property, {"bool"}},
        // Flag
        {GTFFlag, 1, "radius", c_property, {"float"}},
        {GTFFlag, 2, "timeToReSpawn", c_property, {"float"}},
        // FlagBase
        {GTFFlagBase, 1, "flagTemplate", c_property, {"std::string"}},
        {GTFFlagBase, 2, "radius", c_property, {"float"}},
        {GTFFlagBase, 3, "team", c_property, {"int"}},
        {GTFFlagBase, 4, "setFlagLocation", c_method, {"Vec3", "Vec3"}},
        // Vehicle
        {GTFVehicle, 1, "pcoId", c_property, {"int"}},
        {GTFVehicle, 2, "pcoFlags", c_property, {"int"}},
        {GTFVehicle, 3, "setSoldierExitLocation", c_method, {"Vec3", "Vec3"}},
        {GTFVehicle, 4, "vehicleIcon", c_property, {"std::string"}},
        {GTFVehicle, 5, "vehicleIconPos", c_property, {"Vec2"}},
        {GTFVehicle, 6, "GUIIndex", c_property, {"int"}},
        {GTFVehicle, 7, "numberOfWeaponIcons", c_property, {"int"}},
        {GTFVehicle, 8, "primaryAmmoIcon", c_property, {"std::string"}},
        {GTFVehicle, 9, "secondaryAmmoIcon", c_property, {"std::string"}},
        {GTFVehicle, 10, "hasTurretIcon", c_property, {"bool"}},
        {GTFVehicle, 11, "crossHairIcon", c_property, {"std::string"}},
        {GTFVehicle, 12, "setPrimaryAmmoBar", c_method, {"kesk::orn2::world::AmmoBar"}},
        {GTFVehicle, 13, "setSecondaryAmmoBar", c_method, {"kesk::orn2::world::AmmoBar"}},
        {GTFVehicle, 14, "setCrossHairType", c_method, {"kesk::orn2::world::CrossHairType"}},
        {GTFVehicle, 15, "dirBarXScale", c_property, {"float"}},
        {GTFVehicle, 16, "dirBarYScaleAbove", c_property, {"float"}},
        {GTFVehicle, 17, "dirBarYScaleBelow", c_property, {"float"}},
        {GTFVehicle, 18, "dirBarRotate", c_property, {"float"}},
        {GTFVehicle, 19, "dirBarYScaleMin", c_property, {"float"}},
        {GTFVehicle, 20, "dirBarYScaleMax", c_property, {"float"}},
        {GTFVehicle, 21, "setVehicleCategory", c_method, {"kesk::orn2::world::VehicleCategory"}},
        {GTFVehicle, 22, "setVehicleType", c_method, {"kesk::orn2::world::VehicleType"}},
        {GTFVehicle, 23, "setToolTipType", c_method, {"kesk::orn2::world::ToolTipType"}},
        {GTFVehicle, 24, "setMinimapIcon", c_method, {"std::string"}},
        {GTFVehicle, 25, "setMinimapIconSize", c_method, {"int"}},
        {GTFVehicle, 26, "nameTagOffset", c_property, {"Vec3"}},
        {GTFVehicle, 27, "altSoldierExitPosition", c_property, {"Vec3"}},
        {GTFVehicle, 28, "addPcoPosId", c_method, {"int"}},
        {GTFVehicle, 29, "artPos", c_property, {"bool"}},
        {GTFVehicle, 30, "hasRestrictedExit", c_property, {"bool"}},
        {GTFVehicle, 31, "subPos", c_property, {"bool"}},
        {GTFVehicle, 32, "sonarPos", c_property, {"bool"}},
        {GTFVehicle, 33, "submarineData", c_method, {"float", "float", "float", "float", "float", "float", "float"}},
        {GTFVehicle, 34, "submarineHudDepthModifier", c_property, {"float"}},
        {GTFVehicle, 35, "submarineHudDirModifier", c_property, {"float"}},
        {GTFVehicle, 36, "exitSpeedMod", c_property, {"float"}},
        {GTFVehicle, 37, "disableSpawnPointsOnEnter", c_property, {"bool"}},
        {GTFVehicle, 38, "dontClearTeamOnExit", c_property, {"bool"}},
        {GTFVehicle, 39, "destroyOnExit", c_property, {"bool"}},
        {GTFVehicle, 40, "damageForBeingOutSideWorld", c_property, {"float"}},
        {GTFVehicle, 41, "vehicleCameraShake", c_property, {"CameraShakeTriggers"}},
        {GTFVehicle, 42, "vehicleFov", c_property, {"float"}},
        {GTFVehicle, 43, "cameraDelayTime", c_property, {"float"}},
        {GTFVehicle, 44, "cameraDelayDistance", c_property, {"float"}},
        {GTFVehicle, 45, "forwardMod", c_property, {"float"}},
        // Seat
        {GTFSeat, 1, "seatFlags", c_property, {"int"}},
        {GTFSeat, 2, "seatAnimationUpperBody", c_property, {"std::string"}},
        {GTFSeat, 3, "seatAnimationLowerBody", c_property, {"std::string"}},
        {GTFSeat, 4, "leftAngleMultiplier", c_property, {"float"}},
        {GTFSeat, 5, "rightAngleMultiplier", c_property, {"float"}},
        {GTFSeat, 6, "headMaxAngleMultiplier", c_property, {"float"}},
        {GTFSeat, 7, "upAngleMultiplier", c_property, {"float"}},
        {GTFSeat, 8, "downAngleMultiplier", c_property, {"float"}},
        // KitPart
        {GTFKitPart, 1, "boneName", c_property, {"std::string"}},
        {GTFKitPart, 2, "copyLinksCount", c_property, {"int"}},
        {GTFKitPart, 3, "setTeamGeometry", c_method, {"int", "std::string"}},
        // ActiveKitPart
        {GTFActiveKitPart, 1, "setActiveAcceleration", c_method, {"orn2::Vec3"}},
        {GTFActiveKitPart, 2, "setPassiveAcceleration", c_method, {"orn2::Vec3"}},
        {GTFActiveKitPart, 3, "addToPossitiveMask", c_method, {"VDSoldierTemplate::AsmFlags"}},
        {GTFActiveKitPart, 4, "addToNegativeMask", c_method, {"VDSoldierTemplate::AsmFlags"}},
        {GTFActiveKitPart, 5, "setTrigger", c_method, {"io::PlayerInputMap"}},
        {GTFActiveKitPart, 6, "setActivater", c_method, {"io::PlayerInputMap"}},
        {GTFActiveKitPart, 7, "setInAirFallbackAnimOverride", c_method, {"std::string"}},
        {GTFActiveKitPart, 8, "setDefaultFallbackAnimOverride", c_method, {"std::string"}},
        {GTFActiveKitPart, 9, "setCrouchingFallbackAnimOverride", c_method, {"std::string"}},
        {GTFActiveKitPart, 10, "setLyingFallbackAnimOverride", c_method, {"std::string"}},
        {GTFActiveKitPart, 11, "setDefaultAnims", c_method, {"std::string", "std::string"}},
        {GTFActiveKitPart, 12, "setInAirAnims", c_method, {"std::string", "std::string"}},
        {GTFActiveKitPart, 13, "setCrouchingAnims", c_method, {"std::string", "std::string"}},
        {GTFActiveKitPart, 14, "setLyingAnims", c_method, {"std::string", "std::string"}},
        {GTFActiveKitPart, 15, "activeHeatIncrement", c_property, {"float"}},
        {GTFActiveKitPart, 16, "passiveHeatIncrement", c_property, {"float"}},
        {GTFActiveKitPart, 17, "coolingFactor", c_property, {"float"}},
        {GTFActiveKitPart, 18, "damping", c_property, {"float"}},
        {GTFActiveKitPart, 19, "burstTime", c_property, {"float"}},
        {GTFActiveKitPart, 20, "burstFrequency", c_property, {"float"}},
        {GTFActiveKitPart, 21, "overrideAirMovementInhibitations", c_property, {"bool"}},
        {GTFActiveKitPart, 22, "activeEffectPersistance", c_property, {"float"}},
        {GTFActiveKitPart, 23, "defaultEffectTemplate", c_property, {"std::string"}},
        // Kit
        {GTFKit, 1, "timeToLiveAftherDeath", c_property, {"float"}},
        {GTFKit, 2, "type", c_property, {"vd::KitType"}},
        {GTFKit, 3, "kitTeam", c_property, {"int"}},
        {GTFKit, 4, "healthBarIcon", c_property, {"std::string"}},
        {GTFKit, 5, "healthBarFullIcon", c_property, {"std::string"}},
        {GTFKit, 6, "addWeaponIcon", c_method, {"std::string"}},
        {GTFKit, 7, "setKitIcon", c_method, {"int", "std::string"}},
        {GTFKit, 8, "setKitName", c_method, {"int", "std::string"}},
        {GTFKit, 9, "setKitActiveName", c_method, {"int", "std::string"}},
        // SupplyDepot
        {GTFSupplyDepot, 1, "radius", c_property, {"float"}},
        {GTFSupplyDepot, 2, "team", c_property, {"int"}},
        {GTFSupplyDepot, 3, "addAmmoType", c_method, {"int", "int", "float", "float"}},
        {GTFSupplyDepot, 4, "addVehicleType", c_method, {"std::string", "int", "float", "float"}},
        {GTFSupplyDepot, 5, "setHealth", c_method, {"int", "float", "float"}},
        {GTFSupplyDepot, 6, "workOnVehicles", c_property, {"bool"}},
        {GTFSupplyDepot, 7, "workOnSoldiers", c_property, {"bool"}},
        // Sonar
        {GTFSonar, 1, "detectionRadius", c_property, {"float"}},
        {GTFSonar, 2, "scanForEnemySonars", c_property, {"bool"}},
        {GTFSonar, 3, "enableRadarMode", c_property, {"bool"}},
        // Obstacle
        {GTFObstacle, 1, "damage", c_property, {"float"}},
        // AreaObject
        {GTFAreaObject, 1, "addLinePoint", c_method, {"Vec2"}},
        {GTFAreaObject, 2, "triggerRadius", c_property, {"float"}},
        // ControlPoint
        {GTFControlPoint, 1, "radius", c_property, {"float"}},
        {GTFControlPoint, 2, "team", c_property, {"int"}},
        {GTFControlPoint, 3, "timeToGetControl", c_property, {"float"}},
        {GTFControlPoint, 4, "timeToLoseControl", c_property, {"float"}},
        {GTFControlPoint, 5, "disableIfEnemyInsideRadius", c_property, {"bool"}},
        {GTFControlPoint, 6, "disableWhenLosingControl", c_property, {"bool"}},
        {GTFControlPoint, 7, "loseControlWhenEnemyClose", c_property, {"bool"}},
        {GTFControlPoint, 8, "loseControlWhenNotClose", c_property, {"bool"}},
        {GTFControlPoint, 9, "spawnGroupId", c_property, {"int"}},
        {GTFControlPoint, 10, "secondSpawnGroupId", c_property, {"int"}},
        {GTFControlPoint, 11, "objectSpawnerId", c_property, {"int"}},
        {GTFControlPoint, 12, "areaValueTeam1", c_property, {"U32"}},
        {GTFControlPoint, 13, "areaValueTeam2", c_property, {"U32"}},
        {GTFControlPoint, 14, "setAreaValue", c_method, {"U32"}},
        {GTFControlPoint, 15, "areaValue", c_method, {"U32"}},
        {GTFControlPoint, 16, "unableToChangeTeam", c_property, {"bool"}},
        {GTFControlPoint, 17, "onlyTakeableByTeam", c_property, {"U32"}},
        {GTFControlPoint, 18, "minNrToTakeControl", c_property, {"U32"}},
        {GTFControlPoint, 19, "controlPointName", c_property, {"std::string"}},
        {GTFControlPoint, 20, "setTeamGeometry", c_method, {"int", "std::string"}},
        {GTFControlPoint, 21, "createSkeleton", c_method, {"std::string"}},
        {GTFControlPoint, 22, "bindToSkeletonPart", c_method, {"std::string"}},
        {GTFControlPoint, 23, "useSkeletonPartAsMain", c_method, {"std::string"}},
        {GTFControlPoint, 24, "buildSkin", c_method, {"std::string", "std::string"}},
        {GTFControlPoint, 25, "buildSkeleton", c_method, {"std::string"}},
        {GTFControlPoint, 26, "useAsBone", c_method, {"Vec3"}},
        {GTFControlPoint, 27, "setCheckBoneDistance", c_method, {"float"}},
        {GTFControlPoint, 28, "setBoneOriginOffset", c_method, {"Vec3"}},
        {GTFControlPoint, 29, "setAnimatedTextureSpeed", c_method, {"Vec2"}},
        {GTFControlPoint, 30, "addSkeletonIK", c_method, {"std::string", "Vec3", "Vec3"}},
        {GTFControlPoint, 31, "setAnimationState", c_method, {"std::string"}},
        // Objective
        {GTFObjective, 1, "objectiveDelay", c_property, {"float"}},
        {GTFObjective, 2, "team", c_property, {"int"}},
        {GTFObjective, 3, "objectiveName", c_property, {"std::string"}},
        // ObjectiveCompletionText
        {GTFObjectiveCompletionText, 1, "setObjectiveCompletetionString1", c_method, {"std::string", "int"}},
        // TimerObjective
        {GTFTimerObjective, 1, "timeLimit", c_property, {"float"}},
        // DestroyTargetObjective
        {GTFDestroyTargetObjective, 1, "targetName", c_property, {"std::string"}},
        // ANDObjective
        {GTFANDObjective, 1, "addObjectiveSpawnerToComposite", c_method, {"std::string"}},
        // ObjectiveManager
        {GTFObjectiveManager, 1, "registerObjectSpawner", c_method, {"std::string"}},
        {GTFObjectiveManager, 2, "setRootObjectSpawner", c_method, {"int", "std::string"}},
        {GTFObjectiveManager, 3, "setDefender", c_method, {"int"}},
        {GTFObjectiveManager, 4, "attackerLoseTicketsOnDeath", c_property, {"bool"}},
        {GTFObjectiveManager, 5, "defenderLoseTicketsOnDeath", c_property, {"bool"}},
        // Admin
        {GTFAdmin, 1, "collisionLatency", c_property, {"float"}},
        // SoldierTuning
        {GTFSoldierTuning, 1, "setForwardSpeed", c_method, {"int", "float", "float"}},
        {GTFSoldierTuning, 2, "setStrafeSpeed", c_method, {"int", "float"}},
        {GTFSoldierTuning, 3, "setWalkSpeedFactor", c_method, {"float"}},
        // SoldierCameraShake
        {GTFSoldierCameraShake, 1, "cameraShakeFactor", c_property, {"float"}},
    };
    return rows;
}

// What a family's commands act on.
enum class Target {
    // The class id is looked for among all the kinds a class answers, so such a family also serves
    // classes derived from its own. That is why the Item family's team command acts on an active
    // Kit template.
    ActiveTemplate,    // the active template answers the class id
    // Compared with the one class id of the object's class row and not with its list of kinds, so
    // an object of a derived class leaves the family inactive.
    ActiveObject,      // the active object's template is of the class exactly
    ObjectiveManager,  // the objective manager exists
    // Nothing has to be looked up for these, so their class id is 0 and their commands are the
    // only ones expected not to be dynamic.
    Always,            // process-wide values
};

// What all commands of a family have in common. The command rows leave these values out, and
// familyRow supplies them by family id, so a changed access or object name is edited in one place
// for the whole family.
struct FamilyRow {
    GameTemplateFamily family;
    // Checked with its letter case against what the command reports: RenderLines says "Object"
    // while the running families say "object". Looking a command up is more lenient, as both
    // "ObjectTemplate" and "objectTemplate" find the same commands.
    const char* objectName;
    // The expected access mask. It belongs to the family and not to the object name: SoldierTuning
    // and SoldierCameraShake both use "Soldier", but the first has 2 and the second 1.
    int32_t access;
    Target target;
    // How this id is matched depends on the target: against a list of kinds for templates, against
    // one exact class for objects. It is 0 where no class takes part.
    uint32_t classId;
};

// One id can stand in two rows with different targets. 38049 is used by RunningObjectSpawner for
// the active object and by ObjectSpawner for the active template; 38035 and 38067 are shared in
// the same way. A new family with a template or object target also needs its class id in the
// matching map of StandInFamilies, because a probe command is built for every row here.
const FamilyRow c_families[] = {
    {GTFRunningObjectSpawner, "object", 2, Target::ActiveObject, 38049},
    {GTFRunningSoldier, "object", 2, Target::ActiveObject, 38035},
    {GTFRunningAreaObject, "object", 2, Target::ActiveObject, 38067},
    {GTFRenderLines, "Object", 2, Target::Always, 0},
    {GTFSoldier, "objectTemplate", 2, Target::ActiveTemplate, 38035},
    {GTFAnimatedBundle, "objectTemplate", 2, Target::ActiveTemplate, 38044},
    {GTFItem, "objectTemplate", 2, Target::ActiveTemplate, 38034},
    {GTFHandFireArms, "objectTemplate", 2, Target::ActiveTemplate, 38039},
    {GTFFireArms, "objectTemplate", 2, Target::ActiveTemplate, 38036},
    {GTFFireArmsBundle, "objectTemplate", 2, Target::ActiveTemplate, 38041},
    {GTFProjectile, "objectTemplate", 2, Target::ActiveTemplate, 38037},
    {GTFObjectSpawner, "objectTemplate", 2, Target::ActiveTemplate, 38049},
    {GTFFlag, "objectTemplate", 2, Target::ActiveTemplate, 38042},
    {GTFFlagBase, "objectTemplate", 2, Target::ActiveTemplate, 38050},
    {GTFVehicle, "objectTemplate", 2, Target::ActiveTemplate, 50370},
    {GTFSeat, "objectTemplate", 2, Target::ActiveTemplate, 50374},
    {GTFKitPart, "objectTemplate", 2, Target::ActiveTemplate, 38051},
    {GTFActiveKitPart, "objectTemplate", 2, Target::ActiveTemplate, 38076},
    {GTFKit, "objectTemplate", 2, Target::ActiveTemplate, 38038},
    {GTFSupplyDepot, "objectTemplate", 2, Target::ActiveTemplate, 38052},
    {GTFSonar, "objectTemplate", 2, Target::ActiveTemplate, 50377},
    {GTFObstacle, "objectTemplate", 2, Target::ActiveTemplate, 38063},
    {GTFAreaObject, "objectTemplate", 2, Target::ActiveTemplate, 38067},
    {GTFControlPoint, "objectTemplate", 2, Target::ActiveTemplate, 38053},
    {GTFObjective, "objectTemplate", 2, Target::ActiveTemplate, 38069},
    {GTFObjectiveCompletionText, "ObjectTemplate", 2, Target::Always, 0},
    {GTFTimerObjective, "objectTemplate", 2, Target::ActiveTemplate, 38075},
    {GTFDestroyTargetObjective, "objectTemplate", 2, Target::ActiveTemplate, 38070},
    {GTFANDObjective, "objectTemplate", 2, Target::ActiveTemplate, 38072},
    {GTFObjectiveManager, "objectiveManager", 2, Target::ObjectiveManager, 0},
    {GTFAdmin, "Admin", 2, Target::Always, 0},
    {GTFSoldierTuning, "Soldier", 2, Target::Always, 0},
    {GTFSoldierCameraShake, "Soldier", 1, Target::Always, 0},
};

const FamilyRow& familyRow(GameTemplateFamily family) {
    for (const FamilyRow& row : c_families)
        if (row.family == family) return row;
    // ADD_FAILURE records the failure and lets the function go on, which it must, as it has to
    // return a reference. The first row is handed back only so that the caller has something valid
    // to read; the test has already failed by then. Asking for GTFCount ends up here too.
    ADD_FAILURE() << "family " << family << " has no row";
    return c_families[0];
}

// The index of a command's row in the table, or -1.
int32_t rowIndex(GameTemplateFamily family, int32_t row) {
    const std::vector<CommandRow>& rows = commandRows();
    // The result is the position in the whole table and not the row number. Row numbers start
    // again at 1 in each family and so can't show an order across families. RunningSoldier's row
    // 1, for example, is at index 6, behind the six rows of RunningObjectSpawner at 0 to 5.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].family == family && rows[i].row == row) return static_cast<int32_t>(i);
    // Callers have to test for this before they index the table with the result; the test of the
    // command rows does so with an ASSERT.
    return -1;
}

// Adds to the shared fixture one step that several tests need. The fixture supplies run, which
// sends a line to the console and gives back its answer, and the manager and objects through which
// the active template and object are read or cleared.
class GameTemplateCommandsTest : public GameTemplatesTest {
protected:
    // A fresh template of the class, made the active one.
    void activateTemplate(const GameClassRow& row) {
        // Callers rely on this naming: after the call they run Object.create with "t_" and the
        // same type name to make an object of the template. The name holds nothing but the type
        // name, so a second call for the same class within a test would ask for the same name
        // again.
        const std::string name = std::string("t_") + row.typeName;
        // The create line answers with the new template's name, so the comparison proves that it
        // was made. A failing ASSERT returns from this helper only; the calling test continues
        // with its next line.
        ASSERT_EQ(run("ObjectTemplate.create " + std::string(row.typeName) + " " + name), name);
    }
};

// The table holds the Parts' counts, so a row lost or doubled in it shows here.
TEST(GameTemplateCommandTableTest, HoldsTheGroupsCounts) {
    // Counts rows per object name, with the names brought to one form first, so families that
    // differ only in the case of the first letter fall into one group.
    std::map<std::string, int32_t> perGroup;
    for (const CommandRow& row : commandRows()) {
        std::string group = familyRow(row.family).objectName;
        // Lowering the first letter joins "Object" with "object" and "ObjectTemplate" with
        // "objectTemplate". The group "object" thus gets 6 + 6 + 1 rows from the running families
        // and 1 from RenderLines, 14 in all. The cast to unsigned char is needed because tolower
        // is undefined for negative values other than EOF.
        group[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(group[0])));
        ++perGroup[group];
    }
    // The total and the groups have to agree: 14 + 334 + 5 + 1 + 4 = 358. Adding or removing a
    // command means changing both this number and the count of its group below.
    EXPECT_EQ(commandRows().size(), 358u);
    EXPECT_EQ(perGroup, (std::map<std::string, int32_t>{
                            {"object", 14}, {"objectTemplate", 334}, {"objectiveManager", 5}, {"admin", 1}, {"soldier", 4}}));
    // Each row is compared with the one before it, so the loop starts at the second row.
    for (size_t i = 1; i < commandRows().size(); ++i) {
        const CommandRow& before = commandRows()[i - 1];
        const CommandRow& row = commandRows()[i];
        // Within a family the row number must grow by exactly one; otherwise the next family must
        // follow directly and start at row 1. After RunningSoldier 6 only RunningSoldier 7 or
        // RunningAreaObject 1 would pass. This ties the table to the order of the family enum and
        // means that a family without any row, or one listed out of turn, is reported.
        const bool next = row.family == before.family ? row.row == before.row + 1 : row.family == before.family + 1 && row.row == 1;
        EXPECT_TRUE(next) << row.name << " does not follow " << before.name;
    }
}

// Every command the module builds sits at a row of the table, in the table's order, with the row's name, kind,
// counts, types, and its family's object name, access and dynamic flag; init registers every one.
TEST_F(GameTemplateCommandsTest, EveryCommandMatchesItsRowInTheTablesOrder) {
    const ConsoleObjectList& commands = objTemplVDConsoleObjects();
    // With an empty list the loop below would check nothing and the test would pass, so it stops
    // here instead.
    ASSERT_FALSE(commands.empty());
    const std::vector<ConsoleObject*>& registered = consoleRegistry.getAllObjects();
    // One below the first valid index, so that a command at index 0 passes the order check.
    int32_t previous = -1;
    for (ConsoleObject* command : commands) {
        SCOPED_TRACE(std::string(command->getObjectName()) + "." + command->getMethodName());
        // GTFCount and 0 belong to no command. They are placeholders that gameTemplateCommandPlace
        // overwrites with the command's real place when it finds one.
        GameTemplateFamily family = GTFCount;
        int32_t row = 0;
        ASSERT_TRUE(gameTemplateCommandPlace(command, family, row)) << "built at no place of the module";
        const int32_t index = rowIndex(family, row);
        ASSERT_GE(index, 0) << "family " << family << " row " << row << " is no row of the table";
        // The index must grow strictly, so two commands at the same row fail as well as two in the
        // wrong order. Gaps are accepted: a row for which no command has been built is simply
        // passed over.
        EXPECT_GT(index, previous) << "out of the table's order";
        previous = index;

        const CommandRow& expected = commandRows()[index];
        const FamilyRow& group = familyRow(family);
        EXPECT_STREQ(command->getMethodName(), expected.name);
        EXPECT_STREQ(command->getObjectName(), group.objectName);
        EXPECT_EQ(command->getAccessMask(), group.access);
        // A command is dynamic exactly when its family has a target that can come and go.
        // Process-wide commands have none and must report false.
        EXPECT_EQ(command->isDynamic(), group.target != Target::Always);
        EXPECT_EQ(command->getKind(), expected.kind);
        const auto count = static_cast<int32_t>(expected.types.size());
        // A property can be called without an argument to read it or with one to set it, so
        // magSize ranges from 0 to 1. A method needs all of its arguments, so addAmmoType of
        // SupplyDepot has 4 as both minimum and maximum.
        EXPECT_EQ(command->getMinArguments(), expected.kind == c_property ? 0 : count);
        EXPECT_EQ(command->getMaxArguments(), count);
        // A result named in the row comes first, then the kind decides. getOSId gives "int" from
        // its row, the property magSize gives "int" from its only type, and the method setTeam
        // gives "void". Reading the first type is valid because every property row has exactly
        // one.
        const char* result = expected.result ? expected.result : (expected.kind == c_property ? expected.types[0] : "void");
        EXPECT_STREQ(command->getReturnType(), result);
        // All argument slots are read, not just the used ones, so a leftover type behind the last
        // argument is noticed. For setTeamGeometry, slots 0 and 1 must hold "int" and
        // "std::string", and every later slot must be null.
        for (int32_t i = 0; i < c_consoleMaxArguments; ++i) {
            if (i < count) EXPECT_STREQ(command->getArgumentType(i), expected.types[i]) << "argument " << i;
            else EXPECT_EQ(command->getArgumentType(i), nullptr) << "argument " << i;
        }
        // The search compares addresses and not names, because several families have commands with
        // the same object and method name. Finding some command called team would not show that
        // this one was registered.
        EXPECT_NE(std::find(registered.begin(), registered.end(), command), registered.end()) << "not registered";
    }
}

// Each command is active exactly where its family's target is: a template family for every class answering its
// class id, an object family for objects of templates of its class alone, the process-wide ones always.
TEST_F(GameTemplateCommandsTest, EveryCommandIsActiveOnlyForItsFamilysTarget) {
    const ConsoleObjectList& commands = objTemplVDConsoleObjects();
    // Compares every built command with a rule that says, from the family row alone, whether it
    // should be active now. The rule is passed in as a callable so that each situation can bring
    // its own. The ASSERT inside returns from the lambda only, so after a failure the remaining
    // situations are still checked.
    auto check = [&](const char* situation, auto activeFor) {
        for (ConsoleObject* command : commands) {
            GameTemplateFamily family = GTFCount;
            int32_t row = 0;
            ASSERT_TRUE(gameTemplateCommandPlace(command, family, row));
            EXPECT_EQ(command->isActive(), activeFor(familyRow(family)))
                << situation << ": " << command->getObjectName() << "." << command->getMethodName();
        }
    };

    // Both are cleared first, so that no template or object from the setup can make a command
    // active in the situation where nothing is.
    manager->setActiveTemplate(nullptr);
    objects->setActiveObject(nullptr);
    check("nothing active", [](const FamilyRow& family) { return family.target == Target::Always; });

    // For each class a template and an object made from it are active at the same time. One pass
    // therefore checks the template families, the object families and the process-wide ones
    // together, and shows that they don't disturb each other. Object.create has to leave the
    // template active, as the template families are checked after it.
    for (const GameClassRow& row : gameClassRows()) {
        activateTemplate(row);
        run(std::string("Object.create t_") + row.typeName);
        // Creating the object is also what makes it active. Without one, no object family could be
        // active and a failure here would show up only as a string of confusing mismatches.
        ASSERT_NE(objects->getActiveObject(), nullptr) << row.typeName;
        check(row.typeName, [&](const FamilyRow& family) {
            switch (family.target) {
                case Target::ActiveTemplate:
                    // Looks for the family's class among everything the class answers. For a Kit
                    // template this holds for the Kit family and for the Item family, whose class
                    // it answers too.
                    return std::find(row.kinds.begin(), row.kinds.end(), family.classId) != row.kinds.end();
                // Here only the class itself counts. An active object of some derived class must
                // leave the commands of its base class's object family inactive.
                case Target::ActiveObject: return family.classId == row.classId;
                case Target::ObjectiveManager: return false;  // none exists in these tests
                case Target::Always: return true;
            }
            // The switch returns for every enumerator, so this is reached only by a value outside
            // the enum. It gives the lambda a return on every path.
            return false;
        });
    }
}

// Names shared between families, by the class of the active template: the family whose command acts, or none,
// which the console answers with "Unknown object or method!". A row joins as the families of its name land.
struct SharedNameCase {
    // A full console line. The test cuts the object and method names out of it for the lookup and
    // also runs it unchanged. Lines without an argument read a property.
    const char* line;
    const char* typeName;
    GameTemplateFamily acting;  // GTFCount: none acts
};

// Each case is asked in two ways: the registry is searched by name for the command, which shows
// the family, and then the whole line is run, which shows that the console comes to the same
// result.
TEST_F(GameTemplateCommandsTest, SharedNamesReachTheFamilyOfTheActiveTemplate) {
    // Each name is tried on classes that differ in which families they answer. numOfMag reaches
    // the FireArms family on both FireArms and HandFireArms, since the latter answers the former's
    // class, but the bundle's own family on FireArmsBundle, and nothing on Projectile. The
    // setInputFire case reaches a property through its "set" form.
    const SharedNameCase cases[] = {
        {"ObjectTemplate.submarineData 1 2 3 4 5 6 7", "PlayerControlObject", GTFVehicle},
        {"ObjectTemplate.submarineData 1 2 3 4 5 6 7", "SeatObject", GTFCount},
        {"ObjectTemplate.submarineData 1 2 3 4 5 6 7", "VDSoldier", GTFCount},
        {"ObjectTemplate.numOfMag 4", "FireArms", GTFFireArms},
        {"ObjectTemplate.numOfMag 4", "HandFireArms", GTFFireArms},
        {"ObjectTemplate.numOfMag 4", "Projectile", GTFCount},
        {"ObjectTemplate.magSize", "HandFireArms", GTFFireArms},
        {"ObjectTemplate.setInputFire 23", "FireArms", GTFFireArms},
        {"ObjectTemplate.setCrossHairType CHTIcon", "HandFireArms", GTFFireArms},
        {"ObjectTemplate.setTurnDev 1 2 3 4", "FireArms", GTFCount},
        {"ObjectTemplate.setTurnDev 1 2 3 4", "HandFireArms", GTFHandFireArms},
        {"ObjectTemplate.itemType 3", "HandFireArms", GTFHandFireArms},
        {"ObjectTemplate.fireAllAtOnce", "HandFireArms", GTFCount},
        {"ObjectTemplate.fireAllAtOnce 1", "FireArmsBundle", GTFFireArmsBundle},
        {"ObjectTemplate.numOfMag 4", "FireArmsBundle", GTFFireArmsBundle},
        {"ObjectTemplate.roundOfFire 5", "FireArmsBundle", GTFFireArmsBundle},
        {"ObjectTemplate.roundOfFire 5", "FireArms", GTFFireArms},
        {"ObjectTemplate.magSize", "FireArmsBundle", GTFCount},
        {"ObjectTemplate.radius 7", "Projectile", GTFProjectile},
        {"ObjectTemplate.radius 7", "FireArms", GTFCount},
        {"ObjectTemplate.timeToLive CRD_UNIFORM/1/2/0", "Projectile", GTFProjectile},
        {"ObjectTemplate.timeToLive", "FireArms", GTFCount},
        {"ObjectTemplate.team 2", "Kit", GTFItem},
        {"ObjectTemplate.team 2", "Item", GTFItem},
        {"ObjectTemplate.yawSpeed", "Flag", GTFItem},
        {"ObjectTemplate.type", "Kit", GTFKit},
        {"ObjectTemplate.type", "FireArms", GTFFireArms},
        {"ObjectTemplate.type", "Item", GTFCount},
        {"ObjectTemplate.itemType 3", "Kit", GTFItem},
        {"ObjectTemplate.setTeamGeometry 1 a", "ActiveKitPart", GTFKitPart},
        {"ObjectTemplate.setTeamGeometry 1 a", "ControlPoint", GTFControlPoint},
        {"ObjectTemplate.setAnimationState Idle", "ControlPoint", GTFAnimatedBundle},
        {"ObjectTemplate.setAnimationState Idle", "FireArms", GTFAnimatedBundle},
        {"ObjectTemplate.bindToSkeletonPart Bip01_Head", "Kit", GTFCount},
        {"ObjectTemplate.triggerRadius 3", "AreaObject", GTFAreaObject},
        {"ObjectTemplate.triggerRadius 3", "KitPart", GTFCount},
        {"ObjectTemplate.setCrossHairType CHTIcon", "PlayerControlObject", GTFVehicle},
        {"ObjectTemplate.setMinimapIcon m.tga", "PlayerControlObject", GTFVehicle},
        {"ObjectTemplate.seatFlags 1", "PlayerControlObject", GTFCount},
        {"ObjectTemplate.pcoId", "SeatObject", GTFCount},
        {"ObjectTemplate.radius 7", "ObjectSpawner", GTFObjectSpawner},
        {"ObjectTemplate.timeToLive 4", "ObjectSpawner", GTFObjectSpawner},
        {"ObjectTemplate.team 2", "ObjectSpawner", GTFObjectSpawner},
    };
    int32_t made = 0;
    for (const SharedNameCase& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " on " + c.typeName);
        // The counter keeps names apart, since many cases use the same class; the fourth case, for
        // example, makes "shared_4FireArms". Each create replaces the previous case's template as
        // the active one.
        const std::string name = "shared_" + std::to_string(++made) + c.typeName;
        ASSERT_EQ(run(std::string("ObjectTemplate.create ") + c.typeName + " " + name), name);
        const std::string line = c.line;
        const size_t dot = line.find('.');
        const size_t space = line.find(' ');
        // In "ObjectTemplate.numOfMag 4" the dot is at 14 and the space at 23, which leaves 23 -
        // 14 - 1 = 8 characters, the method name. In a line without an argument the space is npos;
        // the length then becomes huge and substr cuts it off at the end of the string, so
        // "magSize" still comes out whole.
        ConsoleObject* found = consoleRegistry.findConsoleObject(line.substr(0, dot), line.substr(dot + 1, space - dot - 1));
        // When no family acts, the registry must find nothing at all, even though commands of that
        // name exist for other classes. An inactive command counts as not found.
        if (c.acting == GTFCount) {
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(run(line), c_unknown);
            continue;
        }
        ASSERT_NE(found, nullptr);
        GameTemplateFamily family = GTFCount;
        int32_t row = 0;
        EXPECT_TRUE(gameTemplateCommandPlace(found, family, row));
        EXPECT_EQ(family, c.acting);
        // Proves only that the line reached a command. What the command answered, or what it
        // changed in the template, is not looked at here.
        EXPECT_NE(run(line), c_unknown);
    }
}

// Stand-in commands built at the table's places with the target helpers, for what the families' own commands will
// show once they land: the places and the helpers alone decide which family acts and under which group. They are
// built in reverse table order, as files initialised late would build them, and found in a registry of their own.
class StandInFamilies {
public:
    using TemplateTarget = IObjectTemplate* (*)();
    using ObjectTarget = IObject* (*)();

    // A command at every row of the template families whose name is one of these.
    explicit StandInFamilies(const std::vector<std::string>& names) {
        const std::vector<CommandRow>& rows = commandRows();
        // The order of building is the opposite of the order in which the commands have to be
        // registered. If the placed lists kept the order of construction, families late in the
        // table would win shared names and the cases would fail.
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            if (familyRow(row->family).target != Target::ActiveTemplate) continue;
            // Names are matched whole against the rows, without "set" or "get" forms. A property
            // that is to be reached as setPcoId must therefore be asked for as pcoId.
            if (std::find(names.begin(), names.end(), row->name) == names.end()) continue;
            // The place alone decides the command's family and, through it, the group that
            // supplies its object name and access. The command itself is given only the method
            // name and the target.
            ConsoleObjectList& list = m_placed.at(row->family, row->row);
            const TemplateTarget target = templateTarget(familyRow(row->family).classId);
            if (row->kind == c_property)
                m_commands.push_back(std::make_unique<
                                     ConsoleProperty<&IObjectTemplate::getCullRadiusScale, &IObjectTemplate::setCullRadiusScale>>(
                    list, row->name, target));
            else
                m_commands.push_back(
                    std::make_unique<ConsoleMethod<&IObjectTemplate::setCullRadiusScale>>(list, row->name, target));
        }
        // Registration comes after the loop, when all commands are at their places, and takes the
        // list in place order. The first active command of a name wins a lookup, so this order is
        // what the routing tests measure.
        m_registry.registerConsoleObjects(m_placed.list());
    }

    // The family whose command the console finds for the name, GTFCount for none.
    GameTemplateFamily acting(const std::string& objectName, const std::string& methodName) const {
        ConsoleObject* found = m_registry.findConsoleObject(objectName, methodName);
        // placeOf fills an int32_t, so the family is held as one here and cast back on return. It
        // keeps GTFCount when nothing is found, which is how the cases write that no family acts.
        int32_t family = GTFCount;
        int32_t row = 0;
        if (found) {
            EXPECT_TRUE(m_placed.placeOf(found, family, row));
        }
        return static_cast<GameTemplateFamily>(family);
    }

    static TemplateTarget templateTarget(uint32_t classId) {
        static const std::map<uint32_t, TemplateTarget> targets = {
            {38035, &activeTemplateOf<IObjectTemplate, 38035>}, {38044, &activeTemplateOf<IObjectTemplate, 38044>},
            {38034, &activeTemplateOf<IObjectTemplate, 38034>}, {38039, &activeTemplateOf<IObjectTemplate, 38039>},
            {38036, &activeTemplateOf<IObjectTemplate, 38036>}, {38041, &activeTemplateOf<IObjectTemplate, 38041>},
            {38037, &activeTemplateOf<IObjectTemplate, 38037>}, {38049, &activeTemplateOf<IObjectTemplate, 38049>},
            {38042, &activeTemplateOf<IObjectTemplate, 38042>}, {38050, &activeTemplateOf<IObjectTemplate, 38050>},
            {50370, &activeTemplateOf<IObjectTemplate, 50370>}, {50374, &activeTemplateOf<IObjectTemplate, 50374>},
            {38051, &activeTemplateOf<IObjectTemplate, 38051>}, {38076, &activeTemplateOf<IObjectTemplate, 38076>},
            {38038, &activeTemplateOf<IObjectTemplate, 38038>}, {38052, &activeTemplateOf<IObjectTemplate, 38052>},
            {50377, &activeTemplateOf<IObjectTemplate, 50377>}, {38063, &activeTemplateOf<IObjectTemplate, 38063>},
            {38067, &activeTemplateOf<IObjectTemplate, 38067>}, {38053, &activeTemplateOf<IObjectTemplate, 38053>},
            {38069, &activeTemplateOf<IObjectTemplate, 38069>}, {38075, &activeTemplateOf<IObjectTemplate, 38075>},
            {38070, &activeTemplateOf<IObjectTemplate, 38070>}, {38072, &activeTemplateOf<IObjectTemplate, 38072>},
        };
        auto found = targets.find(classId);
        EXPECT_NE(found, targets.end()) << classId;
        return found == targets.end() ? nullptr : found->second;
    }

    // The same for the three families that act on the active object. It is used by the test of the
    // kinds of target, as the constructor here builds commands for template families only.
    static ObjectTarget objectTarget(uint32_t classId) {
        static const std::map<uint32_t, ObjectTarget> targets = {
            {38049, &activeObjectOf<IObject, 38049>},
            {38035, &activeObjectOf<IObject, 38035>},
            {38067, &activeObjectOf<IObject, 38067>},
        };
        auto found = targets.find(classId);
        EXPECT_NE(found, targets.end()) << classId;
        return found == targets.end() ? nullptr : found->second;
    }

    // Members are destroyed in reverse order of declaration: first the commands, then the
    // registry, then the placed lists. The lists that the commands were built with, and the
    // registry that knows them, are thus still there while the commands go away.
    PlacedConsoleObjects m_placed{gameTemplateGroups()};
    ConsoleRegistry m_registry;
    std::vector<std::unique_ptr<ConsoleObject>> m_commands;
};

// Names of several families, by the class of the active template. The first registered family whose target is
// there acts, so a base class's family registered first keeps a name from a derived class's family (the
// control point's skeleton commands), and the "set" and "get" forms reach a property only where no command of
// the full name is active.
TEST_F(GameTemplateCommandsTest, SharedNamesGoToTheFirstRegisteredFamilyWhoseTargetIsThere) {
    struct Case {
        const char* name;
        const char* typeName;
        GameTemplateFamily acting;
    };
    // Table order alone doesn't settle a name; the family's target must be there too. Item comes
    // before HandFireArms in the table, yet itemType on a HandFireArms template goes to
    // HandFireArms, because that template doesn't answer the Item class. On ControlPoint both
    // AnimatedBundle and ControlPoint could act for createSkeleton, and the earlier AnimatedBundle
    // takes it.
    const Case cases[] = {
        {"radius", "Projectile", GTFProjectile},
        {"radius", "ObjectSpawner", GTFObjectSpawner},
        {"radius", "Flag", GTFFlag},
        {"radius", "FlagBase", GTFFlagBase},
        {"radius", "SupplyDepot", GTFSupplyDepot},
        {"radius", "ControlPoint", GTFControlPoint},
        {"radius", "Kit", GTFCount},
        {"radius", "AnimatedBundle", GTFCount},
        {"createSkeleton", "VDSoldier", GTFSoldier},
        {"createSkeleton", "FireArms", GTFAnimatedBundle},
        {"createSkeleton", "HandFireArms", GTFAnimatedBundle},
        {"createSkeleton", "ControlPoint", GTFAnimatedBundle},
        {"createSkeleton", "Item", GTFCount},
        {"setAnimationState", "ControlPoint", GTFAnimatedBundle},
        {"setAnimationState", "VDSoldier", GTFSoldier},
        {"team", "TimerObjectiveTemplate", GTFObjective},
        {"team", "DestroyTargetObjectiveTemplate", GTFObjective},
        {"team", "Kit", GTFItem},
        {"team", "Flag", GTFItem},
        {"team", "FlagBase", GTFFlagBase},
        {"team", "ObjectSpawner", GTFObjectSpawner},
        {"team", "SupplyDepot", GTFSupplyDepot},
        {"team", "ControlPoint", GTFControlPoint},
        {"team", "Projectile", GTFCount},
        {"magSize", "HandFireArms", GTFFireArms},
        {"magSize", "FireArms", GTFFireArms},
        {"magSize", "FireArmsBundle", GTFCount},
        {"itemType", "HandFireArms", GTFHandFireArms},
        {"itemType", "Flag", GTFItem},
        {"numOfMag", "FireArmsBundle", GTFFireArmsBundle},
        {"numOfMag", "HandFireArms", GTFFireArms},
        {"numOfMag", "Projectile", GTFCount},
        {"timeToLive", "Projectile", GTFProjectile},
        {"timeToLive", "ObjectSpawner", GTFObjectSpawner},
        {"setTeamGeometry", "ActiveKitPart", GTFKitPart},
        {"setTeamGeometry", "ControlPoint", GTFControlPoint},
        {"setCrossHairType", "HandFireArms", GTFFireArms},
        {"setCrossHairType", "PlayerControlObject", GTFVehicle},
        {"setTurnDev", "HandFireArms", GTFHandFireArms},
        {"setTurnDev", "FireArms", GTFCount},
        {"setMinimapIcon", "PlayerControlObject", GTFVehicle},
        {"setMinimapIcon", "VDSoldier", GTFSoldier},
        {"setPcoId", "PlayerControlObject", GTFVehicle},
        {"getPcoId", "PlayerControlObject", GTFVehicle},
        {"setPcoId", "VDSoldier", GTFCount},
    };
    // Every name used in the cases must be covered here, either itself or as the property behind a
    // "set" or "get" form. setMinimapIcon and minimapIcon are both listed because Vehicle has a
    // method with the first name, while Soldier has only the property, which its case reaches
    // through the "set" form.
    const StandInFamilies families({"radius", "createSkeleton", "setAnimationState", "team", "magSize", "itemType",
                                    "numOfMag", "timeToLive", "setTeamGeometry", "setCrossHairType", "setTurnDev",
                                    "setMinimapIcon", "minimapIcon", "pcoId"});
    int32_t made = 0;
    for (const Case& c : cases) {
        const std::string name = "s_" + std::to_string(++made);
        ASSERT_EQ(run("ObjectTemplate.create " + std::string(c.typeName) + " " + name), name);
        EXPECT_EQ(families.acting("ObjectTemplate", c.name), c.acting) << c.name << " on " << c.typeName;
        EXPECT_EQ(families.acting("objectTemplate", c.name), c.acting) << c.name << " on " << c.typeName;
    }
}

// Stands for a process-wide value. It has to be a variable with static storage, since its address
// is a template argument of ConsoleField and must be known at compile time.
float g_processWide = 0.0f;

// A minimal manager with one value and the getter and setter that a console property needs.
// Whether the command is active depends only on the pointer to it, so the value itself plays no
// part in the test.
struct FakeObjectiveManager {
    float value = 0.0f;
    float get() const { return value; }
    void set(float v) { value = v; }
};
// The helper takes this variable itself as its template argument, not the pointer it holds at some
// moment. Commands built while it is null therefore become active as soon as it is set and
// inactive when it is cleared.
FakeObjectiveManager* g_objectiveManager = nullptr;

// One stand-in command per family, with the helper of its kind of target: its group gives its object name and
// access, a target makes it dynamic, and it is active only while its target is there.
TEST_F(GameTemplateCommandsTest, EachKindOfTargetMakesItsFamilysCommandsActive) {
    // Declared before the commands so that it outlives them, as each one is built with a list
    // inside it.
    PlacedConsoleObjects placed{gameTemplateGroups()};
    std::vector<std::pair<const FamilyRow*, std::unique_ptr<ConsoleObject>>> commands;
    for (const FamilyRow& family : c_families) {
        // Row 1 is used for every family, since each has at least that one. The name "probe" is in
        // no row of the table, which shows that object name and access come from the place and not
        // from the method name.
        ConsoleObjectList& list = placed.at(family.family, 1);
        std::unique_ptr<ConsoleObject> command;
        switch (family.target) {
            case Target::ActiveTemplate:
                // Any member that every template has will do, because the probe is never called.
                // The same holds for the radius of an object in the next case; only the target
                // passed with it matters.
                command = std::make_unique<ConsoleMethod<&IObjectTemplate::getCullRadiusScale>>(
                    list, "probe", StandInFamilies::templateTarget(family.classId));
                break;
            case Target::ActiveObject:
                command = std::make_unique<ConsoleMethod<&IObject::getRadius>>(list, "probe",
                                                                              StandInFamilies::objectTarget(family.classId));
                break;
            case Target::ObjectiveManager:
                command = std::make_unique<ConsoleProperty<&FakeObjectiveManager::get, &FakeObjectiveManager::set>>(
                    list, "probe", &heldObject<g_objectiveManager>);
                break;
            case Target::Always: command = std::make_unique<ConsoleField<&g_processWide>>(list, "probe"); break;
        }
        // Keeps the address of the family row. The rows are in a static array, so the pointer
        // stays valid for the checks below.
        commands.emplace_back(&family, std::move(command));
    }
    // What a command reports about itself is checked before anything is made active, as it must
    // not depend on whether its target is there.
    for (const auto& [family, command] : commands) {
        SCOPED_TRACE(family->family);
        EXPECT_STREQ(command->getObjectName(), family->objectName);
        EXPECT_EQ(command->getAccessMask(), family->access);
        EXPECT_EQ(command->isDynamic(), family->target != Target::Always);
    }

    // One state of the world in which all probes are checked. Template and object always come as a
    // pair here, while the objective manager is switched separately, so its family can be seen to
    // follow the manager alone.
    struct Situation {
        const char* typeName;  // of the active template and the active object; null for none
        bool objectiveManager;
    };
    FakeObjectiveManager objectiveManager;
    for (const Situation& s : {Situation{nullptr, false}, Situation{"Kit", true}, Situation{"Item", false},
                               Situation{"HandFireArms", false}, Situation{"ObjectSpawner", true},
                               Situation{"TimerObjectiveTemplate", false}, Situation{"AreaObject", false}}) {
        SCOPED_TRACE(s.typeName ? s.typeName : "nothing active");
        // Stays null in the situation without a type name. The expected values below test it first
        // and so come out false for the template and object families.
        const GameClassRow* active = nullptr;
        // Cleared in every round, so that the first situation really has nothing active and no
        // later one can pass on a template or object left from the round before.
        manager->setActiveTemplate(nullptr);
        objects->setActiveObject(nullptr);
        if (s.typeName) {
            for (const GameClassRow& row : gameClassRows())
                if (std::string(row.typeName) == s.typeName) active = &row;
            // A type name in the list above that matches no class row would otherwise be treated
            // like the empty situation, so it is reported here.
            ASSERT_NE(active, nullptr);
            activateTemplate(*active);
            run(std::string("Object.create t_") + s.typeName);
        }
        // Set anew in each round, also back to null. The probes were built long before, so this
        // shows as well that they read the pointer when asked.
        g_objectiveManager = s.objectiveManager ? &objectiveManager : nullptr;
        for (const auto& [family, command] : commands) {
            bool expected = false;
            switch (family->target) {
                case Target::ActiveTemplate:
                    // For a HandFireArms template this should hold for the HandFireArms, FireArms
                    // and AnimatedBundle probes and not for the Item one, in line with the routing
                    // cases above.
                    expected = active && std::find(active->kinds.begin(), active->kinds.end(), family->classId) !=
                                             active->kinds.end();
                    break;
                case Target::ActiveObject: expected = active && active->classId == family->classId; break;
                case Target::ObjectiveManager: expected = s.objectiveManager; break;
                case Target::Always: expected = true; break;
            }
            EXPECT_EQ(command->isActive(), expected) << "family " << family->family;
        }
    }
    // The pointer refers to a local of this test, so it is cleared before that local goes out of
    // scope and later tests start without a manager.
    g_objectiveManager = nullptr;
}

// The helpers answer their target as the family's class, and nothing for a template or object that answers the
// class id without being of that class.
TEST_F(GameTemplateCommandsTest, TheHelpersAnswerTheirTargetAsTheFamilysClass) {
    ASSERT_EQ(run("ObjectTemplate.create PlayerControlObject sub"), "sub");
    IObjectTemplate* sub = manager->getTemplate("sub");
    // The cast brings the manager's general pointer to the type the helper returns, so that both
    // sides are compared as the same class.
    EXPECT_EQ((activeTemplateOf<PlayerControlObjectTemplate, CID_PlayerControlObjectTemplate>()),
              static_cast<PlayerControlObjectTemplate*>(sub));
    // The same template asked for by a different class id: a vehicle template also answers the
    // bundle class, and with the general interface as the wanted type there is nothing further to
    // rule it out.
    EXPECT_EQ((activeTemplateOf<IObjectTemplate, CID_BundleTemplate>()), sub);
    ASSERT_EQ(run("ObjectTemplate.create SeatObject seat"), "seat");
    // Two conditions have to hold, the class id and the real type. The seat passes the first and
    // fails the second, and the helper must answer null instead of a pointer to the wrong class,
    // through which a command would call members the template doesn't have.
    EXPECT_EQ((activeTemplateOf<PlayerControlObjectTemplate, CID_BundleTemplate>()), nullptr)
        << "a seat answers the bundle class but is no vehicle template";
    ASSERT_EQ(run("ObjectTemplate.create FireArmsBundle bundle"), "bundle");
    // Here both conditions hold: the template answers the class id and really is a BundleTemplate.
    // The sonar below is checked in the same way, so the null for the seat can't come from a
    // helper that refuses every derived template.
    EXPECT_EQ((activeTemplateOf<BundleTemplate, CID_BundleTemplate>()), manager->getTemplate("bundle"))
        << "the fire-arms bundle's template is a bundle template";
    ASSERT_EQ(run("ObjectTemplate.create SonarObject sonar"), "sonar");
    EXPECT_EQ((activeTemplateOf<BundleTemplate, CID_BundleTemplate>()), manager->getTemplate("sonar"))
        << "the sonar's template is a bundle template";

    ASSERT_EQ(run("ObjectTemplate.create Kit kit"), "kit");
    run("Object.create kit");
    IObject* kit = objects->getActiveObject();
    ASSERT_NE(kit, nullptr);
    // For objects the helper goes by the exact class of the object's template. Asked for the kit
    // class it gives the object itself; asked for the item class on the next line it gives null,
    // although a kit template does answer that class when it is the active template.
    EXPECT_EQ((activeObjectOf<IObject, CID_KitTemplate>()), kit);
    EXPECT_EQ((activeObjectOf<IObject, CID_ItemTemplate>()), nullptr) << "a kit's template is of a derived class";
    // With no active object the helper must answer null even for the class that matched a moment
    // ago. The kit template is still active at this point, so this also shows that the object
    // helper doesn't fall back on it.
    objects->setActiveObject(nullptr);
    EXPECT_EQ((activeObjectOf<IObject, CID_KitTemplate>()), nullptr);
}

}  // namespace
}  // namespace gametemplatecommandstest
}  // namespace worldtest
