#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/RandomDistribution.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/GameTemplateClassIds.h"

namespace kesk::orn2::world {

struct Material;

// The collision group every projectile is in.
constexpr uint32_t c_CGProjectiles = 8;

// The template of every projectile, fired or placed: how long it lives, what ends it, how it explodes and what it
// shows at its start and end. A projectile stays out of the object grid, is pre-cached, feels no drag and gets
// the physics of a moving point that collides and responds.
class ProjectileTemplate : public BundleTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_ProjectileTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // A projectile from the projectile pool; null, with the fatal "mem err", without the pool.
    IObject* createObject() override;
    bool saveAsScript(io::IStream* out) override;
    // Also looks the geometry template up, which makes one of a "Type:argument" name; nothing of it is kept.
    void setGeometry(const std::string& name) override;

    // What each projectile's construction fills in once: the material record of the template's material, then the
    // two effect templates by name, both looked up again for as long as no start effect is found.
    void resolveReferences();

    // The console takes and shows the radius as a whole number, cut toward zero.
    int32_t getRadiusInt() const { return static_cast<int32_t>(m_radius); }
    void setRadiusInt(int32_t radius) { m_radius = static_cast<float>(radius); }

    Material* getMaterialRecord() const { return m_materialRecord; }
    IObjectTemplate* getStartEffect() const { return m_startEffect; }
    IObjectTemplate* getEndEffect() const { return m_endEffect; }

    // The settings, public as the base templates' are: the commands and the projectiles read and write them.
    bool m_fadeOnDist = false;
    bool m_useMMOnEndEffect = false;
    bool m_noFFSound = false;
    float m_minDist = 2.0f;
    float m_maxDist = 10.0f;
    float m_minDistAlpha = 1.0f;
    float m_maxDistAlpha = 0.2f;
    // 1 explodes at a collision and at its end, 4 only at its end, 3 leaves the game's projectile list at its end;
    // the rest hit directly.
    int32_t m_damageType = 0;
    float m_gravityModifier = 1.0f;
    // The proximity fuse works only above 0.
    float m_explodeNearEnemyDistance = -1.0f;
    std::string m_endEffectTemplate;
    std::string m_startEffectTemplate;
    // Drawn anew at each launch: uniformly between 0 and 3 seconds by default.
    RandomDistribution m_timeToLive{CRD_UNIFORM, 3.0f, 0.0f, false};
    float m_radius = 10.0f;
    float m_minDamage = 1.0f;
    float m_distToStartLoseDamage = 0.0f;
    float m_distToMinDamage = 0.0f;
    float m_ProximityFusePrimer = -1.0f;
    bool m_hasCollisionEffect = false;
    bool m_hasOnTimeEffect = false;
    bool m_invisibleAtEndEffect = false;
    bool m_dieAfterColl = true;
    bool m_dieAtObjectHit = false;
    bool m_stopAtEndEffect = false;
    bool m_invisible = false;
    bool m_isSticky = false;
    bool m_detonateOnWaterCollision = true;
    float m_forceOnExplosion = 150.0f;
    float m_YModOnExplosion = 1.0f;
    int32_t m_material2 = -1;
    bool m_damageOwner = false;
    float m_tracerScaler = 0.0f;
    float m_timeToRemoveTK = -1.0f;
    bool m_addToProjectileList = false;
    int32_t m_projectileType = -1;

protected:
    ProjectileTemplate();
    ~ProjectileTemplate() override = default;

private:
    // The lines of this class alone, after the base's.
    std::string projectileScript() const;

    // Filled at the first constructions and kept: renaming an effect later changes nothing already found. They
    // belong to the material manager and the object-template manager.
    IObjectTemplate* m_endEffect = nullptr;
    IObjectTemplate* m_startEffect = nullptr;
    Material* m_materialRecord = nullptr;
};

}  // namespace kesk::orn2::world
