// The base template module's "ObjectTemplate.*" commands of simple-object templates and the templates derived
// from them. Each acts on the active template, fetched again at every call, and only while it is one.

#include <string>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Engine/World/SimpleObjectTemplate.h"

namespace kesk::orn2::world {

namespace {

using T = SimpleObjectTemplate;

// The three accessors return the same template and differ only in static type: a command needs the
// one whose pointer type matches the class its member pointer belongs to. The conversions to the
// two base classes are implicit, and a null pointer stays null through them, so no active template
// looks the same to all the commands.
SimpleObjectTemplate* active() { return getActiveSimpleObjectTemplate(); }
ObjectTemplate* activeBase() { return getActiveSimpleObjectTemplate(); }
SimpleSoundTemplate* activeSound() { return getActiveSimpleObjectTemplate(); }

// The bit is a template argument, so each use names its own pair of getter and setter
// instantiations and no bit number is kept or passed at run time. A new flag command needs just
// its enumerator here.
template <uint8_t Bit>
using PhysicsBit = ConsoleProperty<&T::getPhysicsBit<Bit>, &T::setPhysicsBit<Bit>>;

// Spells out the argument type for addToCollisionGroup, the one command here given such a list. It
// is defined above that command because objects in one source file are constructed in the order
// they are written.
const ConsoleTypes c_u32{nullptr, {"U32"}};

// Every command below passes this reference to its constructor during static initialisation, so it
// has to be bound first; moving it below them would hand them an unbound reference.
ConsoleObjectList& list = objTemplBaseConsoleObjects();

ConsoleCategory s_objectTemplateCategory("ObjectTemplate", c_fullAccess);
// Shares its getter with "geometry" further down but writes through setMesh instead of
// setGeometry. Reading either command therefore gives the same answer, while setting them runs
// different code.
ConsoleProperty<&T::getGeometry, &T::setMesh> s_mesh(list, "mesh", &active);
// Both accessors are members of ObjectTemplate, not of the simple template, hence the base
// accessor.
ConsoleProperty<&ObjectTemplate::getNetworkableInfo, &ObjectTemplate::setNetworkableInfo> s_networkableInfo(
    list, "networkableInfo", &activeBase);
// The flag commands go through getPhysicsBit and setPhysicsBit with a different enumerator each.
// For example, "hasMobilePhysics" calls setPhysicsBit<mobilePhysics>, and "hasPointPhysics" calls
// setPhysicsBit<pointPhysics>.
PhysicsBit<mobilePhysics> s_hasMobilePhysics(list, "hasMobilePhysics", &active);
PhysicsBit<collisionPhysics> s_hasCollisionPhysics(list, "hasCollisionPhysics", &active);
PhysicsBit<pointPhysics> s_hasPointPhysics(list, "hasPointPhysics", &active);
// A method, not a property: it has no getter, so the group cannot be read back through this
// command.
ConsoleMethod<&T::addToCollisionGroup> s_addToCollisionGroup(list, "addToCollisionGroup", c_u32, &active);
PhysicsBit<responsePhysics> s_hasResponsePhysics(list, "hasResponsePhysics", &active);
ConsoleProperty<&T::getPhysicsFrequency, &T::setPhysicsFrequency> s_physicsFrequency(list, "physicsFrequency",
                                                                                     &active);
PhysicsBit<bundable> s_isBundable(list, "isBundable", &active);
// A ConsoleField is bound to the data member itself, so no setter of the template runs on a write.
// A setting that must be checked or must update other state needs a ConsoleProperty with
// accessors, as "physicsFrequency" has.
ConsoleField<&T::m_drag> s_drag(list, "drag", &active);
ConsoleField<&T::m_dragOffset> s_dragOffset(list, "dragOffset", &active);
ConsoleField<&T::m_mass> s_mass(list, "mass", &active);
ConsoleField<&T::m_centerOfMassOffset> s_centerOfMassOffset(list, "centerOfMassOffset", &active);
ConsoleField<&T::m_inertiaModifier> s_inertiaModifier(list, "inertiaModifier", &active);
// The console name drops the "Physics" ending of its enumerator, as "hasDecalEmitter" does, yet
// both are stored as physics bits like the flags above.
PhysicsBit<dynamicShadowPhysics> s_hasDynamicShadow(list, "hasDynamicShadow", &active);
PhysicsBit<decalEmitterPhysics> s_hasDecalEmitter(list, "hasDecalEmitter", &active);
ConsoleProperty<&T::getGeometry, &T::setGeometry> s_geometry(list, "geometry", &active);
ConsoleProperty<&T::getGrip, &T::setGrip> s_grip(list, "grip", &active);
ConsoleField<&T::m_aiTemplate> s_aiTemplate(list, "aiTemplate", &active);
ConsoleField<&T::m_hasArmor> s_hasArmor(list, "hasArmor", &active);
ConsoleField<&T::m_material> s_material(list, "material", &active);
// Hit points and their maximum are two properties with separate accessors. Nothing here orders
// them or compares them, so any rule between the two has to be kept by the setters.
ConsoleProperty<&T::getHitPoints, &T::setHitPoints> s_hitPoints(list, "hitPoints", &active);
ConsoleProperty<&T::getMaxHitPoints, &T::setMaxHitPoints> s_maxHitPoints(list, "maxHitPoints", &active);
ConsoleField<&T::m_damageMod> s_damageMod(list, "damageMod", &active);
ConsoleField<&T::m_speedMod> s_speedMod(list, "speedMod", &active);
ConsoleField<&T::m_angleMod> s_angleMod(list, "angleMod", &active);
ConsoleMethod<&T::addArmorEffect> s_addArmorEffect(list, "addArmorEffect", &active);
ConsoleField<&T::m_timeToLiveAfterDeath> s_timeToLiveAfterDeath(list, "timeToLiveAfterDeath", &active);
ConsoleField<&T::m_fadeAtTimeToLiveAfterDeath> s_fadeAtTimeToLiveAfterDeath(list, "fadeAtTimeToLiveAfterDeath",
                                                                             &active);
// Goes through accessors, unlike the two neighbouring after-death settings, which are plain
// fields.
ConsoleProperty<&T::getTimeToStartFadeAfterDeath, &T::setTimeToStartFadeAfterDeath> s_timeToStartFadeAfterDeath(
    list, "timeToStartFadeAfterDeath", &active);
ConsoleProperty<&T::getResetWhenRemoved, &T::setResetWhenRemoved> s_resetWhenRemoved(list, "resetWhenRemoved",
                                                                                     &active);
ConsoleField<&T::m_damageFromWater> s_damageFromWater(list, "damageFromWater", &active);
ConsoleField<&T::m_waterDamageDelay> s_waterDamageDelay(list, "waterDamageDelay", &active);
ConsoleField<&T::m_criticalDamage> s_criticalDamage(list, "criticalDamage", &active);
ConsoleField<&T::m_explosionRadius> s_explosionRadius(list, "explosionRadius", &active);
ConsoleField<&T::m_explosionDamage> s_explosionDamage(list, "explosionDamage", &active);
ConsoleField<&T::m_explosionMaterial> s_explosionMaterial(list, "explosionMaterial", &active);
// The force, its modifier and its maximum are three independent fields. Setting one leaves the
// others as they were, and no limit is applied at this point.
ConsoleField<&T::m_explosionForce> s_explosionForce(list, "explosionForce", &active);
ConsoleField<&T::m_explosionForceMod> s_explosionForceMod(list, "explosionForceMod", &active);
ConsoleField<&T::m_explosionForceMax> s_explosionForceMax(list, "explosionForceMax", &active);
ConsoleProperty<&T::getSinkInToLandAfterDeathSpeed, &T::setSinkInToLandAfterDeathSpeed>
    s_sinkInToLandAfterDeathSpeed(list, "sinkInToLandAfterDeathSpeed", &active);
ConsoleField<&T::m_hpLostWhileCriticalDamage> s_hpLostWhileCriticalDamage(list, "hpLostWhileCriticalDamage",
                                                                           &active);
ConsoleField<&T::m_hpLostWhileUpSideDown> s_hpLostWhileUpSideDown(list, "hpLostWhileUpSideDown", &active);
ConsoleField<&T::m_hpLostWhileDamageFromWater> s_hpLostWhileDamageFromWater(list, "hpLostWhileDamageFromWater",
                                                                             &active);
// This flag and the three about the destroyed state below are separate members, so a script can
// set them in any order and combination.
ConsoleField<&T::m_destroyed> s_destroyed(list, "destroyed", &active);
ConsoleField<&T::m_noCollisionAsDestroyed> s_noCollisionAsDestroyed(list, "noCollisionAsDestroyed", &active);
ConsoleField<&T::m_canBeRepairedAndDestroyed> s_canBeRepairedAndDestroyed(list, "canBeRepairedAndDestroyed",
                                                                           &active);
ConsoleField<&T::m_stayAsDestroyed> s_stayAsDestroyed(list, "stayAsDestroyed", &active);
// Deep water has its own switch, delay and hit point loss beside those of "damageFromWater", plus
// a level that has no counterpart there. Changing one set does not touch the other.
ConsoleField<&T::m_damageFromDeepWater> s_damageFromDeepWater(list, "damageFromDeepWater", &active);
ConsoleField<&T::m_deepWaterDamageDelay> s_deepWaterDamageDelay(list, "deepWaterDamageDelay", &active);
ConsoleField<&T::m_deepWaterLevel> s_deepWaterLevel(list, "deepWaterLevel", &active);
ConsoleField<&T::m_hpLostWhileDamageFromDeepWater> s_hpLostWhileDamageFromDeepWater(
    list, "hpLostWhileDamageFromDeepWater", &active);
// The sound commands name members of SimpleSoundTemplate, so they take activeSound, which yields
// the active simple template as its sound base.
ConsoleMethod<&SimpleSoundTemplate::loadSoundScript> s_loadSoundScript(list, "loadSoundScript", &activeSound);
ConsoleProperty<&SimpleSoundTemplate::getAttachToListener, &SimpleSoundTemplate::setAttachToListener>
    s_attachToListener(list, "attachToListener", &activeSound);
ConsoleField<&T::m_isPortalPassing> s_isPortalPassing(list, "isPortalPassing", &active);
ConsoleField<&T::m_portalPassingPosition> s_portalPassingPosition(list, "portalPassingPosition", &active);

}  // namespace

}  // namespace kesk::orn2::world
