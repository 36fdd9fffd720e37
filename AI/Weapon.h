#pragma once
#include <cstdint>

namespace kesk::vd::ai {

// The AI's model of one weapon of an armed object: what bots read of it and the one thing they set. The weapon
// model (fire arms, weapon bundles and their weapon templates) implements it; an armament plug-in lists the
// weapons of its object.
//
// The rest of the model (magazines, muzzle, projectile speed and gravity, readiness, heat, the simulated flag and
// the weapon template) comes with the weapon model and the AI's aimer.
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
};

}  // namespace kesk::vd::ai
