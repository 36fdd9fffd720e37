#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class WeaponTemplate;

// The AI's model of one weapon of an armed object: what bots read of it and the few things they set. The weapon
// model over a world fire arm (WeaponFireArm) implements it; an armament plug-in lists the weapons of its object.
// A weapon whose world object has gone answers as an empty one: not ready, no rounds.
class Weapon {
public:
    virtual ~Weapon() = default;
    // The AI game time of the last shot; a weapon never fired answers a time before any shot.
    virtual float getLastFireTime() const = 0;
    // How far a shot of the weapon is heard, in world units (the weapon template's value).
    virtual float getNoiseRadius() const = 0;
    // The firing inaccuracy from the bot's skill, the time since its target was set and an extra amount.
    virtual void setAimDeviation(float skill, float targetTime, float extra) = 0;
    // The rounds a bot's weapon regains per unit of refill time (the weapon template's rate).
    virtual float getAmmoRefillRate() const = 0;
    // Gives the rounds back to the magazines as the fire arms' own refill does; the rounds not taken.
    virtual int32_t addAmmo(int32_t rounds) = 0;

    // The rounds left in all its magazines: -1 when unlimited, 0 when empty.
    virtual int32_t getAmmo() const = 0;
    // The magazines left, -1 for a weapon that counts none; their signed round counts, the one in use first.
    virtual int32_t getMagazineCount() const = 0;
    virtual const std::vector<int32_t>& getMagazines() const = 0;
    // Where shots leave: rows right, up, forward, muzzle position. The pointer stays valid while the weapon lives.
    virtual const orn2::Mat4* getMuzzleTransform() = 0;
    // The projectile's start in the muzzle frame, and the per-axis factors on it when `isMuzzleOffsetScaled`.
    virtual const orn2::Vec3* getMuzzleOffset() const = 0;
    virtual const orn2::Vec3* getMuzzleOffsetScale() const = 0;
    virtual bool isMuzzleOffsetScaled() const = 0;
    // The launch speed (the weapon template's exit velocity) and the factor on gravity for its projectile.
    virtual float getProjectileSpeed() const = 0;
    virtual float getGravityModifier() const = 0;
    virtual bool isReadyToFire() const = 0;
    virtual float getHeat() const = 0;
    // Whether the weapon reloads by itself, and whether its heat can build up at all (never for a thrown one).
    virtual bool isAutoReload() const = 0;
    virtual bool canOverheat() const = 0;
    // Shots of a simulated weapon launch nothing: the plan's fire wrapper decides their outcome.
    virtual void setSimulated(bool simulated) = 0;
    virtual const WeaponTemplate& getTemplate() const = 0;
    // 0 a fire arm, 1 a bundle of weapons, 2 any other kind; the fire plans label their wrapper with it.
    virtual int32_t getKind() const = 0;
    // The shots it has fired, in 16 bits that wrap: the player's fire counter for it.
    virtual uint16_t getShotCounter() const = 0;
    // Where its shots and throws leave from: the muzzle's position.
    orn2::Vec3 getPosition() {
        const orn2::Mat4* muzzle = getMuzzleTransform();
        return muzzle ? muzzle->row(3) : orn2::Vec3();
    }
};

}  // namespace kesk::vd::ai
