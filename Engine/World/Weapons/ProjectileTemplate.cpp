/*
 * Sets up projectile templates, makes projectiles from them and writes their settings back as
 * console script. The constructor fixes the flags, physics and collision group, and createObject
 * passes the template itself to each new Projectile. resolveReferences turns the material number
 * and effect names into pointers, which the getters then serve. Saving runs the base class first
 * and appends this class's lines after it.
 */
#include "Engine/World/Weapons/ProjectileTemplate.h"

#include <sstream>

#include "Engine/Geom/IGeometryTemplateManager.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/MaterialManager.h"
#include "Engine/World/VDMaterialSystemModule.h"
#include "Engine/World/Weapons/Projectile.h"

namespace kesk::orn2::world {

IBase* ProjectileTemplate::create(uint32_t interfaceId, uint32_t outer) {
    // A request with an outer object is refused before anything is allocated.
    if (outer != 0) return nullptr;
    return answerOrRelease(new ProjectileTemplate(), interfaceId);
}

ProjectileTemplate::ProjectileTemplate() {
    setFlags(createNotInGrid | preCacheObject, 0);
    m_drag = 0.0f;
    setPhysicsFlag(mobilePhysics | collisionPhysics | responsePhysics | pointPhysics, true);
    addToCollisionGroup(c_CGProjectiles);
}

IObjectTemplate* ProjectileTemplate::queryClass(uint32_t classId) {
    if (classId == CID_ProjectileTemplate) return this;
    // Ids other than this class's own go to the base, so the template can still be asked for as
    // one of its base types.
    return BundleTemplate::queryClass(classId);
}

IObject* ProjectileTemplate::createObject() { return new Projectile(this); }

void ProjectileTemplate::resolveReferences() {
    // A record once found is kept, so a later change of m_material does not reach it. Without a
    // manager the pointer stays null and a later call tries again.
    if (!m_materialRecord && materialManager)
        m_materialRecord = materialManager->getMaterial(static_cast<uint32_t>(m_material));
    // The start effect alone decides: while it is null, each call repeats both lookups, and once
    // it is found neither is repeated.
    if (!m_startEffect && objectTemplateManager) {
        m_startEffect = objectTemplateManager->getTemplate(m_startEffectTemplate);
        m_endEffect = objectTemplateManager->getTemplate(m_endEffectTemplate);
    }
}

void ProjectileTemplate::setGeometry(const std::string& name) {
    BundleTemplate::setGeometry(name);
    // The lookup alone counts: it marks the geometry template used and makes one of a "Type:argument" name.
    if (geom::geometryTemplateManager) geom::geometryTemplateManager->getTemplate(name);
}

bool ProjectileTemplate::saveAsScript(io::IStream* out) {
    // A failed base part ends the save before any line of this class is written.
    if (!BundleTemplate::saveAsScript(out)) return false;
    return writeScript(out, projectileScript());
}

std::string ProjectileTemplate::projectileScript() const {
    std::ostringstream text;
    text << "ObjectTemplate.timeToLive " << m_timeToLive << '\n';
    if (!m_endEffectTemplate.empty()) text << "ObjectTemplate.endEffectTemplate " << m_endEffectTemplate << '\n';
    // Values equal to the member's initial value are left out here and in most tests below, so a
    // changed default in the header needs the same change here, or a reloaded script yields
    // another value.
    if (m_gravityModifier != 1.0f) text << "ObjectTemplate.gravityModifier " << m_gravityModifier << '\n';
    if (m_damageType != 0) text << "ObjectTemplate.damageType " << m_damageType << '\n';
    // The base part wrote the material already unless it is -1; this line always comes.
    text << "ObjectTemplate.material " << m_material << '\n';
    text << "ObjectTemplate.material2 " << m_material2 << '\n';
    if (m_radius != 10.0f) text << "ObjectTemplate.radius " << m_radius << '\n';
    if (m_invisible) text << "ObjectTemplate.invisible 1\n";
    if (m_stopAtEndEffect) text << "ObjectTemplate.stopAtEndEffect 1\n";
    if (!m_dieAfterColl) text << "ObjectTemplate.dieAfterColl 0\n";
    if (m_hasOnTimeEffect) text << "ObjectTemplate.hasOnTimeEffect 1\n";
    if (m_hasCollisionEffect) text << "ObjectTemplate.hasCollisionEffect 1\n";
    if (!m_detonateOnWaterCollision) text << "ObjectTemplate.detonateOnWaterCollision 0\n";
    // The initial -1 and other negative distances write nothing; 0 is still written.
    if (m_explodeNearEnemyDistance >= 0.0f)
        text << "ObjectTemplate.explodeNearEnemyDistance " << m_explodeNearEnemyDistance << '\n';
    return text.str();
}

}  // namespace kesk::orn2::world
