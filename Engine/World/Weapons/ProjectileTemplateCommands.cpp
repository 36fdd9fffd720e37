// The projectile family of the game template commands.

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleDistributions.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/World/Weapons/ProjectileTemplate.h"

namespace kesk::orn2::world {
namespace projectiletemplatecommands {
namespace {

using T = ProjectileTemplate;

// One shared way to find the template, given to each binding below, so these commands agree on
// which template they act on. Being constexpr, it is ready before the bindings are constructed.
constexpr auto c_target = &activeTemplateOf<ProjectileTemplate, CID_ProjectileTemplate>;

// Runs during static initialisation, as the arguments of the objects below are evaluated. The
// order against statics of other source files is not fixed, so nothing here may count on those
// being constructed already.
ConsoleObjectList& at(int32_t row) { return gameTemplateCommand(GTFProjectile, row); }

// The member pointer is a template argument, so a renamed or removed field stops the build instead
// of leaving a dead command. Rows run from 1 to 35, each used once; a new command needs a row of
// its own.
ConsoleField<&T::m_timeToLive> s_timeToLive(at(1), "timeToLive", c_target);
ConsoleField<&T::m_damageType> s_damageType(at(2), "damageType", c_target);
// projectileScript writes this name and several others here after "ObjectTemplate.", so a name
// changed here must change there too, or saved scripts no longer match the commands.
ConsoleField<&T::m_explodeNearEnemyDistance> s_explodeNearEnemyDistance(at(3), "explodeNearEnemyDistance", c_target);
ConsoleField<&T::m_gravityModifier> s_gravityModifier(at(4), "gravityModifier", c_target);
// Binds the name alone. The effect pointer is filled by resolveReferences, so setting this after
// the effects were found does not replace the one in use.
ConsoleField<&T::m_endEffectTemplate> s_endEffectTemplate(at(5), "endEffectTemplate", c_target);
ConsoleField<&T::m_startEffectTemplate> s_startEffectTemplate(at(6), "startEffectTemplate", c_target);
ConsoleField<&T::m_hasCollisionEffect> s_hasCollisionEffect(at(7), "hasCollisionEffect", c_target);
ConsoleField<&T::m_hasOnTimeEffect> s_hasOnTimeEffect(at(8), "hasOnTimeEffect", c_target);
ConsoleField<&T::m_invisibleAtEndEffect> s_invisibleAtEndEffect(at(9), "invisibleAtEndEffect", c_target);
ConsoleField<&T::m_dieAfterColl> s_dieAfterColl(at(10), "dieAfterColl", c_target);
ConsoleField<&T::m_dieAtObjectHit> s_dieAtObjectHit(at(11), "dieAtObjectHit", c_target);
ConsoleField<&T::m_stopAtEndEffect> s_stopAtEndEffect(at(12), "stopAtEndEffect", c_target);
ConsoleField<&T::m_invisible> s_invisible(at(13), "invisible", c_target);
ConsoleField<&T::m_material2> s_material2(at(14), "material2", c_target);
// Bound through a getter and setter because the field is a float but the console deals in whole
// numbers: a stored 12.7 shows as 12, and setting 12 stores 12.0.
ConsoleProperty<&T::getRadiusInt, &T::setRadiusInt> s_radius(at(15), "radius", c_target);
ConsoleField<&T::m_minDamage> s_minDamage(at(16), "minDamage", c_target);
ConsoleField<&T::m_distToStartLoseDamage> s_distToStartLoseDamage(at(17), "distToStartLoseDamage", c_target);
ConsoleField<&T::m_distToMinDamage> s_distToMinDamage(at(18), "distToMinDamage", c_target);
ConsoleField<&T::m_isSticky> s_isSticky(at(19), "isSticky", c_target);
ConsoleField<&T::m_damageOwner> s_damageOwner(at(20), "damageOwner", c_target);
ConsoleField<&T::m_detonateOnWaterCollision> s_detonateOnWaterCollision(at(21), "detonateOnWaterCollision", c_target);
ConsoleField<&T::m_forceOnExplosion> s_forceOnExplosion(at(22), "forceOnExplosion", c_target);
ConsoleField<&T::m_tracerScaler> s_tracerScaler(at(23), "tracerScaler", c_target);
ConsoleField<&T::m_fadeOnDist> s_fadeOnDist(at(24), "fadeOnDist", c_target);
ConsoleField<&T::m_minDist> s_minDist(at(25), "minDist", c_target);
ConsoleField<&T::m_maxDist> s_maxDist(at(26), "maxDist", c_target);
ConsoleField<&T::m_minDistAlpha> s_minDistAlpha(at(27), "minDistAlpha", c_target);
ConsoleField<&T::m_maxDistAlpha> s_maxDistAlpha(at(28), "maxDistAlpha", c_target);
ConsoleField<&T::m_YModOnExplosion> s_YModOnExplosion(at(29), "YModOnExplosion", c_target);
ConsoleField<&T::m_useMMOnEndEffect> s_useMMOnEndEffect(at(30), "useMMOnEndEffect", c_target);
ConsoleField<&T::m_noFFSound> s_noFFSound(at(31), "noFFSound", c_target);
ConsoleField<&T::m_timeToRemoveTK> s_timeToRemoveTK(at(32), "timeToRemoveTK", c_target);
ConsoleField<&T::m_addToProjectileList> s_addToProjectileList(at(33), "addToProjectileList", c_target);
ConsoleField<&T::m_projectileType> s_projectileType(at(34), "projectileType", c_target);
ConsoleField<&T::m_ProximityFusePrimer> s_ProximityFusePrimer(at(35), "ProximityFusePrimer", c_target);

}  // namespace
}  // namespace projectiletemplatecommands
}  // namespace kesk::orn2::world
