/*
 * Lets a test describe a weapon by writing public fields that the overridden getters read back.
 * Answers with no field behind them, such as heat, noise radius and gravity modifier, are
 * constants and need an override to change. The fields are independent of each other: no call here
 * spends ammo, empties a magazine or counts a shot.
 */
#pragma once
// A weapon that answers the weapon model's operations as an empty, unready weapon of a template of its own, for
// fakes that care about a few operations only.
#include <cstdint>
#include <vector>

#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"

namespace testsupport {

class NeutralWeapon : public kesk::vd::ai::Weapon {
public:
    using Mat4 = kesk::orn2::Mat4;
    using Vec3 = kesk::orn2::Vec3;

    // Far in the past, so on a clock that starts near zero the weapon doesn't look recently fired.
    float getLastFireTime() const override { return -1000.0f; }
    float getNoiseRadius() const override { return 0.0f; }
    void setAimDeviation(float, float, float) override {}
    float getAmmoRefillRate() const override { return 0.0f; }
    // Returns the number it was given but leaves the ammo field as it is.
    int32_t addAmmo(int32_t rounds) override { return rounds; }
    int32_t getAmmo() const override { return ammo; }
    // Two entries in the list give 2. With countsMagazines off the answer is -1 whatever the list
    // holds, while getMagazines() still returns the list.
    int32_t getMagazineCount() const override {
        return countsMagazines ? static_cast<int32_t>(magazines.size()) : -1;
    }
    const std::vector<int32_t>& getMagazines() const override { return magazines; }
    // Points into this object, so a later change to the field shows through a pointer already
    // handed out.
    const Mat4* getMuzzleTransform() override { return &muzzle; }
    const Vec3* getMuzzleOffset() const override { return &offset; }
    const Vec3* getMuzzleOffsetScale() const override { return &offsetScale; }
    bool isMuzzleOffsetScaled() const override { return false; }
    // Read from the template, so setting its exit velocity changes this answer too and the two
    // can't disagree.
    float getProjectileSpeed() const override { return weaponTemplate.m_exitVelocity; }
    float getGravityModifier() const override { return 1.0f; }
    bool isReadyToFire() const override { return ready; }
    float getHeat() const override { return 0.0f; }
    bool isAutoReload() const override { return autoReload; }
    bool canOverheat() const override { return overheats; }
    // Recorded so that a test can check whether the flag was switched; no other method here reads
    // it.
    void setSimulated(bool on) override { simulated = on; }
    const kesk::vd::ai::WeaponTemplate& getTemplate() const override { return weaponTemplate; }
    int32_t getKind() const override { return kind; }
    uint16_t getShotCounter() const override { return shots; }

    kesk::vd::ai::WeaponTemplate weaponTemplate{"neutral", 6};
    std::vector<int32_t> magazines;
    int32_t ammo = 0;
    Mat4 muzzle = Mat4::identity();
    Vec3 offset;
    Vec3 offsetScale{1.0f, 1.0f, 1.0f};
    bool ready = false;
    bool simulated = false;
    bool autoReload = false;
    bool overheats = false;
    int32_t kind = 0;
    uint16_t shots = 0;
    // False: a weapon that keeps no count of magazines (-1).
    bool countsMagazines = true;
};

}  // namespace testsupport
