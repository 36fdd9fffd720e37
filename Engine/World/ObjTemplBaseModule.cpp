/*
 * Makes the engine's basic object templates known to the rest of the program and scriptable from
 * the console. The static command objects join one shared list as they are constructed, and init
 * hands that list to the console registry while shutdown takes it back. Most commands work on the
 * active template: a small function looks it up by class id and casts it to the class that holds
 * the command's member. getClasses supplies the factories by class id, and init gives the template
 * manager a short type name for each template class.
 */
#include "Engine/World/ObjTemplBaseModule.h"

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/Camera.h"
#include "Engine/World/EntryPoint.h"
#include "Engine/World/FreeCamera.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/ObjectTemplateManager.h"
#include "Engine/World/RotationalBundle.h"
#include "Engine/World/SimpleObjectTemplate.h"
#include "Engine/World/SoundScript.h"
#include "Engine/World/SpawnPoint.h"

namespace kesk::orn2::world {

namespace {

// Pairs a template's class id with the short name init registers for it with the template manager.
struct BaseTemplateTypeName {
    uint32_t classId;
    // Points at a string literal, which lives as long as the program, so the pointer never goes
    // stale.
    const char* name;
};

// Has an entry for every template class that getClasses lists, under a shorter name. A new
// template class needs a line in both places. The template manager is a class but no template
// type, so it appears only there.
constexpr BaseTemplateTypeName c_baseTemplateTypeNames[] = {
    {CID_BundleTemplate, "Bundle"},
    {CID_CameraTemplate, "Camera"},
    {CID_EntryPointTemplate, "EntryPoint"},
    {CID_RotationalBundleTemplate, "RotationalBundle"},
    {CID_SimpleObjectTemplate, "SimpleObject"},
    {CID_SpawnPointTemplate, "SpawnPoint"},
    {CID_FreeCameraTemplate, "FreeCamera"},
};

}  // namespace

// The list is created on the first call, so it exists before the first static command joins it,
// whatever the order in which source files are initialised. For the same reason it is destroyed
// only after the commands below.
ConsoleObjectList& objTemplBaseConsoleObjects() {
    static ConsoleObjectList commands;
    return commands;
}

// The module's commands, all in this one file so that their order in the list is the order written here: where
// two share a name, the first one active answers.
namespace basecommands {
namespace {

using S = SimpleObjectTemplate;
using B = BundleTemplate;
using R = RotationalBundleTemplate;
using C = CameraTemplate;
using P = SpawnPointTemplate;

// The active template while it answers the class id, as the class that holds the command's target.
template <typename T, uint32_t ClassId>
T* activeAs() {
    // Stand-ins of the derived kinds answer the class id without being one.
    return dynamic_cast<T*>(getActiveTemplateAs(ClassId));
}
// The only lookup without a cast: the commands for every template need no more than the interface.
IObjectTemplate* anyTemplate() { return getActiveTemplateAs(CID_ObjectTemplate); }
// Gives null when the active template answers the id but is not really of the class. The other
// lookups built on activeAs behave alike, each with the id and class of its own kind.
S* simple() { return activeAs<S, CID_SimpleObjectTemplate>(); }
B* bundle() { return activeAs<B, CID_BundleTemplate>(); }
R* rotational() { return activeAs<R, CID_RotationalBundleTemplate>(); }
C* camera() { return activeAs<C, CID_CameraTemplate>(); }
EntryPointTemplate* entryPoint() { return activeAs<EntryPointTemplate, CID_EntryPointTemplate>(); }
P* spawnPoint() { return activeAs<P, CID_SpawnPointTemplate>(); }

// Turns one physics flag into a readable and writable command. The flag is a template argument, so
// each one gets its own pair of accessor functions and the command itself need not store it.
template <uint8_t Flag>
using Bit = ConsoleProperty<&S::getPhysicsBit<Flag>, &S::setPhysicsBit<Flag>>;

// The type names a command declares for its values. The first place is for the value it gives
// back, and the list after it is for its arguments, so a setter passes null first. These constants
// must stand above the commands that use them, as the statics of a file are initialised from top
// to bottom.
const ConsoleTypes c_u32{nullptr, {"U32"}};
const ConsoleTypes c_mathVec3{"Math::Vec3"};
const ConsoleTypes c_mathVec3Argument{nullptr, {"Math::Vec3"}};
const ConsoleTypes c_mathPos3Argument{nullptr, {"Math::Pos3"}};
const ConsoleTypes c_unsignedArgument{nullptr, {"unsigned int"}};

// Every command below takes this reference when it is constructed, so it has to be initialised
// first and must stay above them.
ConsoleObjectList& list = objTemplBaseConsoleObjects();

// The commands are not given their category, so what ties them to it is their place below it. A
// command moved past the next category changes its group and its access level.
ConsoleCategory s_gameCategory("Game", c_endUserAccess);
// The free camera's settings take no lookup function: they work whichever template is active.
ConsoleField<&FreeCamera::m_enableFreeCamera> s_enableFreeCamera(list, "EnableFreeCamera");
ConsoleField<&FreeCamera::m_baseSpeed> s_freeCameraBaseSpeed(list, "freeCameraBaseSpeed");
ConsoleField<&FreeCamera::m_slowSpeed> s_freeCameraSlowSpeed(list, "freeCameraSlowSpeed");
ConsoleField<&FreeCamera::m_fastSpeed> s_freeCameraFastSpeed(list, "freeCameraFastSpeed");

// Both sound switches go through plain functions and, like the camera settings, depend on no
// active template. Unlike those, they stand under full access.
ConsoleCategory s_soundCategory("Sound", c_fullAccess);
ConsoleProperty<&getReloadSoundScript, &setReloadSoundScript> s_reloadSoundScript(list, "reloadSoundScript");
ConsoleProperty<&getDisableSoundScript, &setDisableSoundScript> s_disableSoundScript(list, "disableSoundScript");

// From here on every command is given a lookup function, which finds its target among the active
// templates of one kind.
ConsoleCategory s_objectTemplateCategory("ObjectTemplate", c_fullAccess);
// Every template.
ConsoleProperty<&IObjectTemplate::getNetworkableInfo, &IObjectTemplate::setNetworkableInfo> s_anyNetworkableInfo(
    list, "networkableInfo", &anyTemplate);
ConsoleProperty<&IObjectTemplate::getCullRadiusScale, &IObjectTemplate::setCullRadiusScale> s_cullRadiusScale(
    list, "cullRadiusScale", &anyTemplate);
// Simple-object templates.
ConsoleProperty<&S::getGeometry, &S::setMesh> s_mesh(list, "mesh", &simple);
// Shares its name with the command for every template above. That one stands earlier in the list
// and answers while it is active, so swapping the two would change which accessors a script
// reaches.
ConsoleProperty<&ObjectTemplate::getNetworkableInfo, &ObjectTemplate::setNetworkableInfo> s_networkableInfo(
    list, "networkableInfo", &activeAs<ObjectTemplate, CID_SimpleObjectTemplate>);
// The flag commands among the simple-object commands differ only in their template argument. Each
// changes its own flag through setPhysicsBit, so a script can set them in any combination.
Bit<mobilePhysics> s_hasMobilePhysics(list, "hasMobilePhysics", &simple);
Bit<collisionPhysics> s_hasCollisionPhysics(list, "hasCollisionPhysics", &simple);
Bit<pointPhysics> s_hasPointPhysics(list, "hasPointPhysics", &simple);
// A method, not a property: a script can add groups with it but cannot read them back under this
// name.
ConsoleMethod<&S::addToCollisionGroup> s_addToCollisionGroup(list, "addToCollisionGroup", c_u32, &simple);
Bit<responsePhysics> s_hasResponsePhysics(list, "hasResponsePhysics", &simple);
// A property passes through the template's own getter and setter, which is the place for a check
// or a side effect on a new value.
ConsoleProperty<&S::getPhysicsFrequency, &S::setPhysicsFrequency> s_physicsFrequency(list, "physicsFrequency",
                                                                                     &simple);
Bit<bundable> s_isBundable(list, "isBundable", &simple);
// A field command is bound to the member alone, so no function of the template sees the new value.
// If a value comes to need a check or a follow-up step, give it accessors and make it a
// ConsoleProperty.
ConsoleField<&S::m_drag> s_drag(list, "drag", &simple);
ConsoleField<&S::m_dragOffset> s_dragOffset(list, "dragOffset", &simple);
ConsoleField<&S::m_mass> s_mass(list, "mass", &simple);
ConsoleField<&S::m_centerOfMassOffset> s_centerOfMassOffset(list, "centerOfMassOffset", &simple);
ConsoleField<&S::m_inertiaModifier> s_inertiaModifier(list, "inertiaModifier", &simple);
Bit<dynamicShadowPhysics> s_hasDynamicShadow(list, "hasDynamicShadow", &simple);
Bit<decalEmitterPhysics> s_hasDecalEmitter(list, "hasDecalEmitter", &simple);
// Reads through the same getter as mesh but writes through setGeometry instead of setMesh. Both
// names therefore report one value, while what a write does depends on the name used.
ConsoleProperty<&S::getGeometry, &S::setGeometry> s_geometry(list, "geometry", &simple);
ConsoleProperty<&S::getGrip, &S::setGrip> s_grip(list, "grip", &simple);
ConsoleField<&S::m_aiTemplate> s_aiTemplate(list, "aiTemplate", &simple);
ConsoleField<&S::m_hasArmor> s_hasArmor(list, "hasArmor", &simple);
ConsoleField<&S::m_material> s_material(list, "material", &simple);
// Current and maximum hit points are separate commands with separate setters, so a script that
// wants both has to set both.
ConsoleProperty<&S::getHitPoints, &S::setHitPoints> s_hitPoints(list, "hitPoints", &simple);
ConsoleProperty<&S::getMaxHitPoints, &S::setMaxHitPoints> s_maxHitPoints(list, "maxHitPoints", &simple);
ConsoleField<&S::m_damageMod> s_damageMod(list, "damageMod", &simple);
ConsoleField<&S::m_speedMod> s_speedMod(list, "speedMod", &simple);
ConsoleField<&S::m_angleMod> s_angleMod(list, "angleMod", &simple);
ConsoleMethod<&S::addArmorEffect> s_addArmorEffect(list, "addArmorEffect", &simple);
ConsoleField<&S::m_timeToLiveAfterDeath> s_timeToLiveAfterDeath(list, "timeToLiveAfterDeath", &simple);
ConsoleField<&S::m_fadeAtTimeToLiveAfterDeath> s_fadeAtTimeToLiveAfterDeath(list, "fadeAtTimeToLiveAfterDeath",
                                                                             &simple);
ConsoleProperty<&S::getTimeToStartFadeAfterDeath, &S::setTimeToStartFadeAfterDeath> s_timeToStartFadeAfterDeath(
    list, "timeToStartFadeAfterDeath", &simple);
ConsoleProperty<&S::getResetWhenRemoved, &S::setResetWhenRemoved> s_resetWhenRemoved(list, "resetWhenRemoved",
                                                                                     &simple);
ConsoleField<&S::m_damageFromWater> s_damageFromWater(list, "damageFromWater", &simple);
ConsoleField<&S::m_waterDamageDelay> s_waterDamageDelay(list, "waterDamageDelay", &simple);
ConsoleField<&S::m_criticalDamage> s_criticalDamage(list, "criticalDamage", &simple);
ConsoleField<&S::m_explosionRadius> s_explosionRadius(list, "explosionRadius", &simple);
ConsoleField<&S::m_explosionDamage> s_explosionDamage(list, "explosionDamage", &simple);
ConsoleField<&S::m_explosionMaterial> s_explosionMaterial(list, "explosionMaterial", &simple);
ConsoleField<&S::m_explosionForce> s_explosionForce(list, "explosionForce", &simple);
ConsoleField<&S::m_explosionForceMod> s_explosionForceMod(list, "explosionForceMod", &simple);
ConsoleField<&S::m_explosionForceMax> s_explosionForceMax(list, "explosionForceMax", &simple);
ConsoleProperty<&S::getSinkInToLandAfterDeathSpeed, &S::setSinkInToLandAfterDeathSpeed>
    s_sinkInToLandAfterDeathSpeed(list, "sinkInToLandAfterDeathSpeed", &simple);
ConsoleField<&S::m_hpLostWhileCriticalDamage> s_hpLostWhileCriticalDamage(list, "hpLostWhileCriticalDamage",
                                                                           &simple);
ConsoleField<&S::m_hpLostWhileUpSideDown> s_hpLostWhileUpSideDown(list, "hpLostWhileUpSideDown", &simple);
ConsoleField<&S::m_hpLostWhileDamageFromWater> s_hpLostWhileDamageFromWater(list, "hpLostWhileDamageFromWater",
                                                                             &simple);
ConsoleField<&S::m_destroyed> s_destroyed(list, "destroyed", &simple);
ConsoleField<&S::m_noCollisionAsDestroyed> s_noCollisionAsDestroyed(list, "noCollisionAsDestroyed", &simple);
ConsoleField<&S::m_canBeRepairedAndDestroyed> s_canBeRepairedAndDestroyed(list, "canBeRepairedAndDestroyed",
                                                                           &simple);
ConsoleField<&S::m_stayAsDestroyed> s_stayAsDestroyed(list, "stayAsDestroyed", &simple);
// The deep-water values have members of their own beside the plain water ones. Setting the delay
// or the loss for one leaves the other as it was.
ConsoleField<&S::m_damageFromDeepWater> s_damageFromDeepWater(list, "damageFromDeepWater", &simple);
ConsoleField<&S::m_deepWaterDamageDelay> s_deepWaterDamageDelay(list, "deepWaterDamageDelay", &simple);
ConsoleField<&S::m_deepWaterLevel> s_deepWaterLevel(list, "deepWaterLevel", &simple);
ConsoleField<&S::m_hpLostWhileDamageFromDeepWater> s_hpLostWhileDamageFromDeepWater(
    list, "hpLostWhileDamageFromDeepWater", &simple);
// Looks for the simple-object class id but casts to SimpleSoundTemplate. A simple-object template
// that is not also one of those gives null, so this command and attachToListener have no target
// there.
ConsoleMethod<&SimpleSoundTemplate::loadSoundScript> s_loadSoundScript(list, "loadSoundScript", &activeAs<SimpleSoundTemplate, CID_SimpleObjectTemplate>);
ConsoleProperty<&SimpleSoundTemplate::getAttachToListener, &SimpleSoundTemplate::setAttachToListener>
    s_attachToListener(list, "attachToListener", &activeAs<SimpleSoundTemplate, CID_SimpleObjectTemplate>);
ConsoleField<&S::m_isPortalPassing> s_isPortalPassing(list, "isPortalPassing", &simple);
ConsoleField<&S::m_portalPassingPosition> s_portalPassingPosition(list, "portalPassingPosition", &simple);
// Bundle templates: the child list.
ConsoleMethod<&B::listChildren> s_listTemplates(list, "listTemplates", &bundle);
ConsoleMethod<&B::clearChildren> s_clearTemplateList(list, "clearTemplateList", &bundle);
// The commands whose function ends in At are also constructed with a BundleChildIndex, because
// they work on one child picked by its index. Those that take the child list as a whole, or add to
// it, do without.
ConsoleMethod<&B::getChildNameAt> s_getTemplate(list, "getTemplate", &bundle, BundleChildIndex{});
ConsoleMethod<&B::addChildTemplate> s_addTemplate(list, "addTemplate", &bundle);
ConsoleMethod<&B::removeTemplate> s_removeTemplate(list, "removeTemplate", &bundle);
ConsoleMethod<&B::setActiveChild> s_setActiveTemplate(list, "setActiveTemplate", &bundle);
ConsoleMethod<&B::setChildRandomGeometriesAt> s_setRandomGeometries(list, "setRandomGeometries", &bundle,
                                                                      BundleChildIndex{});
// The setters declare Math::Vec3 as an argument and the getters further down declare it as their
// result. Position and rotation are therefore pairs of methods, not properties under one name.
ConsoleMethod<&B::setChildPositionAt> s_setPosition(list, "setPosition", c_mathVec3Argument, &bundle,
                                                      BundleChildIndex{});
ConsoleMethod<&B::setChildRotationAt> s_setRotation(list, "setRotation", c_mathVec3Argument, &bundle,
                                                      BundleChildIndex{});
ConsoleMethod<&B::getChildPositionAt> s_getPosition(list, "getPosition", c_mathVec3, &bundle,
                                                      BundleChildIndex{});
ConsoleMethod<&B::getChildRotationAt> s_getRotation(list, "getRotation", c_mathVec3, &bundle,
                                                      BundleChildIndex{});
ConsoleMethod<&B::setExplodePartAtDestroy> s_setExplodePartAtDestroy(list, "setExplodePartAtDestroy", &bundle);
// Rotational-bundle templates.
ConsoleField<&R::m_minRotation> s_minRotation(list, "minRotation", c_mathVec3, &rotational);
// These rotation commands are fields, so they take the form that names the value's type and not
// the one for arguments.
ConsoleField<&R::m_maxRotation> s_maxRotation(list, "maxRotation", c_mathVec3, &rotational);
ConsoleField<&R::m_pivotPosition> s_pivotPosition(list, "PivotPosition", c_mathVec3, &rotational);
ConsoleField<&R::m_maxSpeed> s_maxSpeed(list, "maxSpeed", c_mathVec3, &rotational);
ConsoleField<&R::m_acceleration> s_acceleration(list, "acceleration", c_mathVec3, &rotational);
// The string is the command's name as scripts write it, so its spelling has to stay: a changed
// letter would be a different command.
ConsoleField<&R::m_continousRotationSpeed> s_continousRotationSpeed(list, "continousRotationSpeed", c_mathVec3, &rotational);
// The three axes take their inputs separately, each through its own accessors, so one can be set
// without touching the others.
ConsoleProperty<&R::getInputToYaw, &R::setInputToYaw> s_inputToYaw(list, "inputToYaw", &rotational);
ConsoleProperty<&R::getInputToPitch, &R::setInputToPitch> s_inputToPitch(list, "inputToPitch", &rotational);
ConsoleProperty<&R::getInputToRoll, &R::setInputToRoll> s_inputToRoll(list, "inputToRoll", &rotational);
ConsoleField<&R::m_automaticReset> s_automaticReset(list, "automaticReset", &rotational);
ConsoleProperty<&R::getRememberExcessInput, &R::setRememberExcessInput> s_rememberExcessInput(
    list, "rememberExcessInput", &rotational);
ConsoleProperty<&R::getLesserYawAtSpeed, &R::setLesserYawAtSpeed> s_lesserYawAtSpeed(list, "lesserYawAtSpeed",
                                                                                    &rotational);
ConsoleField<&R::m_automaticYawStabilization> s_automaticYawStabilization(list, "automaticYawStabilization",
                                                                           &rotational);
ConsoleField<&R::m_automaticPitchStabilization> s_automaticPitchStabilization(list, "automaticPitchStabilization",
                                                                               &rotational);
// Camera templates.
ConsoleMethod<&C::setHasTarget> s_setHasTarget(list, "setHasTarget", &camera);
// From here to the last camera command each is bound to a single member. Switching one of the CVM
// flags on therefore does not switch another off; a script has to set each one it cares about.
ConsoleField<&C::m_pcoId> s_pcoId(list, "pcoId", &camera);
ConsoleField<&C::m_cameraId> s_cameraId(list, "cameraId", &camera);
ConsoleField<&C::m_CVMInside> s_CVMInside(list, "CVMInside", &camera);
ConsoleField<&C::m_CVMChase> s_CVMChase(list, "CVMChase", &camera);
ConsoleField<&C::m_CVMFrontChase> s_CVMFrontChase(list, "CVMFrontChase", &camera);
ConsoleField<&C::m_CVMFlyBy> s_CVMFlyBy(list, "CVMFlyBy", &camera);
ConsoleField<&C::m_CVMTrace> s_CVMTrace(list, "CVMTrace", &camera);
ConsoleField<&C::m_CVMExternTrace> s_CVMExternTrace(list, "CVMExternTrace", &camera);
ConsoleField<&C::m_toggleMouseLook> s_toggleMouseLook(list, "toggleMouseLook", &camera);
ConsoleField<&C::m_outsideHudOffset> s_outsideHudOffset(list, "outsideHudOffset", &camera);
// Entry-point templates.
ConsoleMethod<&EntryPointTemplate::setEntryRadius> s_setEntryRadius(list, "setEntryRadius", &entryPoint);
// Spawn-point templates of the engine; the game's own spawn points have commands of these names of their own.
ConsoleMethod<&P::setSpawnRotation> s_setSpawnRotation(list, "setSpawnRotation", c_mathVec3Argument, &spawnPoint);
// Declares its argument as Math::Pos3, where the spawn rotation above declares Math::Vec3. All the
// spawn-point commands are methods that only set, so none of these values can be read back here.
ConsoleMethod<&P::setSpawnPositionOffset> s_setSpawnPositionOffset(list, "setSpawnPositionOffset",
                                                                   c_mathPos3Argument, &spawnPoint);
ConsoleMethod<&P::setSpawnPreventionDelay> s_setSpawnPreventionDelay(list, "setSpawnPreventionDelay",
                                                                     &spawnPoint);
ConsoleMethod<&P::setSpawnId> s_setSpawnId(list, "setSpawnId", c_unsignedArgument, &spawnPoint);

}  // namespace
}  // namespace basecommands

// Appends to the caller's list and never clears it, so classes already collected there stay. Each
// entry joins the class id, the full class name and the function that creates an instance.
void ObjTemplBaseModule::getClasses(std::vector<ClassInfo>& classes) {
    // The manager is created through the general createObject, while the template classes below
    // each bring their own create function.
    classes.push_back({CID_ObjectTemplateManager, "kesk.orn2.world.ObjectTemplateManager.Standard",
                       &createObject<ObjectTemplateManager>});
    classes.push_back({CID_BundleTemplate, "kesk.orn2.world.ObjectTemplate.Bundle", &BundleTemplate::create});
    classes.push_back({CID_CameraTemplate, "kesk.orn2.world.ObjectTemplate.Camera", &CameraTemplate::create});
    classes.push_back(
        {CID_EntryPointTemplate, "kesk.orn2.world.ObjectTemplate.EntryPoint", &EntryPointTemplate::create});
    classes.push_back({CID_RotationalBundleTemplate, "kesk.orn2.world.ObjectTemplate.RotationalBundle",
                       &RotationalBundleTemplate::create});
    classes.push_back(
        {CID_SimpleObjectTemplate, "kesk.orn2.world.ObjectTemplate.SimpleObject", &SimpleObjectTemplate::create});
    classes.push_back(
        {CID_SpawnPointTemplate, "kesk.orn2.world.ObjectTemplate.SpawnPoint", &SpawnPointTemplate::create});
    classes.push_back(
        {CID_FreeCameraTemplate, "kesk.orn2.world.ObjectTemplate.FreeCamera", &FreeCameraTemplate::create});
}

bool ObjTemplBaseModule::init() {
    // The commands are registered whether or not a template manager exists, because their targets
    // are looked up only later.
    consoleRegistry.registerConsoleObjects(objTemplBaseConsoleObjects());
    // Without a manager the type names are skipped and init still reports success. The manager
    // therefore has to exist before this module starts if scripts are to use names such as Bundle.
    if (objectTemplateManager)
        for (const BaseTemplateTypeName& type : c_baseTemplateTypeNames)
            objectTemplateManager->registerTemplateType(type.classId, type.name);
    return true;
}

bool ObjTemplBaseModule::shutdown() {
    // Hands back the same list that init registered, so no command can be left behind. The type
    // names given to the template manager are not withdrawn here.
    consoleRegistry.unregisterConsoleObjects(objTemplBaseConsoleObjects());
    return true;
}

}  // namespace kesk::orn2::world
