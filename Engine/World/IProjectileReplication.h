#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"
#include "Engine/Object/IObject.h"

namespace kesk::orn2::world {

// What the projectile's networkable reads of a projectile and hands back to it; its transform and physics node it
// reaches as any object's. Projectiles implement it.
class IProjectileReplication {
public:
    // Set when its flight ended (detonate, explode), cleared when a flight starts.
    virtual bool isEnded() const = 0;
    // Set when the flight ended in an explosion.
    virtual bool isExploded() const = 0;
    // Where the damage's fall-off is measured from.
    virtual Vec3 getLaunchPosition() const = 0;
    virtual void setLaunchPosition(const Vec3& position) = 0;
    // Grows by one with every flight.
    virtual int32_t getActivationCounter() const = 0;
    // The firing player's id and team; -1 after activation until the weapon sets them.
    virtual int32_t getShooterId() const = 0;
    virtual int32_t getShooterTeam() const = 0;
    virtual void setShooter(int32_t playerId, int32_t team) = 0;
    // The template's "ObjectTemplate.damageType".
    virtual int32_t getDamageType() const = 0;
    // Starts a flight; false, changing nothing, when one is under way.
    virtual bool activate() = 0;
    // Ends the flight under way.
    virtual void detonate() = 0;
    // Ends the flight in an explosion, when it has not ended yet.
    virtual void explode() = 0;

protected:
    ~IProjectileReplication() = default;
};

// The object as a projectile, null for any other object.
inline IProjectileReplication* projectileReplicationOf(IObject* object) {
    return dynamic_cast<IProjectileReplication*>(object);
}

}  // namespace kesk::orn2::world
