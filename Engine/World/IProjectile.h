#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"

namespace kesk::orn2::world {

class ProjectileTemplate;

// What the game's hit and explosion rules read of a projectile that touched something or exploded. Projectiles
// implement it; the rules reach it from the object with a dynamic_cast, so the game needs no projectile class.
class IProjectile {
public:
    // The firing player's id and team (-1 for none), and the template id of the weapon that fired it (-1 none).
    virtual int32_t getAttackerId() const = 0;
    virtual int32_t getAttackerTeam() const = 0;
    virtual int32_t getWeaponId() const = 0;
    virtual Vec3 getLaunchPosition() const = 0;
    // The damage of `material` at `point`: the material's own (or the template's damage record), lowered with the
    // distance from the launch position.
    virtual float getDamageAt(int32_t material, const Vec3& point) const = 0;
    // The template's blast push.
    virtual float getForceOnExplosion() const = 0;
    // True while the template's team-kill time is -1 or the projectile is younger than it.
    virtual bool countsForTeamKill() const = 0;
    // Its template, for the values the rules read there (damage type, collision effect, radius, blast material,
    // the blast's vertical factor).
    virtual ProjectileTemplate* getProjectileTemplate() const = 0;

protected:
    ~IProjectile() = default;
};

}  // namespace kesk::orn2::world
