#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"

namespace kesk::orn2::world {

class IObject;

// What the game's hit and damage rules tell the AI of impacts, hits and damage, so that bots hear shots land near
// them and know who hurt them. The AI sets the holder below while it exists; every notice is neutral until the
// bots give their own.
class IAICollisionHandler {
public:
    virtual ~IAICollisionHandler() = default;
    // A projectile of that attacker landed on the ground at the point.
    virtual void onProjectileImpact(int32_t /*attackerId*/, uint32_t /*projectileId*/, const Vec3& /*point*/) {}
    // A weapon launched the projectile; its flight ended (by a hit, its fuse or its time).
    virtual void onProjectileFired(IObject* /*projectile*/) {}
    virtual void onProjectileEnded(IObject* /*projectile*/) {}
    // A projectile touched an object at the point.
    virtual void onProjectileHit(IObject* /*projectile*/, IObject* /*other*/, const Vec3& /*point*/) {}
    // An object took damage from an attacker's weapon, fired from the position.
    virtual void onDamage(IObject* /*object*/, float /*damage*/, int32_t /*attackerId*/, int32_t /*weaponId*/,
                          const Vec3& /*hitPosition*/) {}
};

inline IAICollisionHandler* aiCollisionHandler = nullptr;

}  // namespace kesk::orn2::world
