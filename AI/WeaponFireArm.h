#pragma once
#include <cstdint>
#include <vector>

#include "AI/Weapon.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/World/IAIWeaponModel.h"
#include "Engine/World/Weapons/FireArms.h"

namespace kesk::vd::ai {

// The AI's model of a world fire arm: its component IID_IAIWeaponModel on an AI level, made by
// `AIMain::attachAIData` for a fire arm whose template names a weapon template. It reads the fire arm as it is
// now (magazines, heat, readiness, where shots leave) and its ballistics from the weapon template and the
// projectile's template. The fire arm tells it of each shot (its last fire time) and when it leaves the AI's
// world; from then on it answers as an empty weapon (not ready, no rounds) until the armament lists drop it.
//
// Seams: the aim deviation a bot sets is only recorded, since the fire arm's inaccuracy law from the bot's skill is
// given nowhere yet; the fire arms keep no refill rate, so the bots' refill gives them nothing (a rate of 0).
class WeaponFireArm final : public orn2::world::IAIWeaponModel, public Weapon, public orn2::world::FireArmsCallback {
    VD_IMPLEMENT_REFCOUNT

public:
    // The model of a fire arm (null for an owner of any other kind); the caller holds the one reference.
    static WeaponFireArm* create(const WeaponTemplate& weaponTemplate, orn2::world::IObject* owner);
    // The model a world object carries; null for none.
    static WeaponFireArm* of(orn2::world::IObject* object);

    orn2::IBase* queryInterface(uint32_t interfaceId) override;

    // IAIWeaponModel: the fire arm is read from its init on, and no longer once it has gone.
    void onOwnerInit() override;
    void onOwnerGone() override;

    // FireArmsCallback
    void onFire() override;

    // Weapon
    float getLastFireTime() const override { return m_lastFireTime; }
    float getNoiseRadius() const override;
    void setAimDeviation(float skill, float targetTime, float extra) override;
    float getAmmoRefillRate() const override { return 0.0f; }
    int32_t addAmmo(int32_t rounds) override;
    int32_t getAmmo() const override { return m_fireArms ? m_fireArms->getTotalAmmo() : 0; }
    int32_t getMagazineCount() const override;
    const std::vector<int32_t>& getMagazines() const override;
    const orn2::Mat4* getMuzzleTransform() override;
    const orn2::Vec3* getMuzzleOffset() const override { return &m_muzzleOffset; }
    const orn2::Vec3* getMuzzleOffsetScale() const override { return &m_muzzleOffsetScale; }
    bool isMuzzleOffsetScaled() const override { return false; }
    float getProjectileSpeed() const override;
    float getGravityModifier() const override;
    bool isReadyToFire() const override;
    float getHeat() const override;
    bool isAutoReload() const override;
    bool canOverheat() const override;
    void setSimulated(bool simulated) override;
    const WeaponTemplate& getTemplate() const override { return m_template; }
    int32_t getKind() const override { return 0; }
    uint16_t getShotCounter() const override { return m_shotCounter; }

    // The fire arm from its init while it is in the AI's world; null before and once it has gone.
    orn2::world::FireArms* getFireArms() const { return m_fireArms; }
    float getRecordedSkill() const { return m_skill; }
    float getRecordedTargetTime() const { return m_targetTime; }

private:
    WeaponFireArm(const WeaponTemplate& weaponTemplate, orn2::world::IObject& owner);
    ~WeaponFireArm() override = default;

    const WeaponTemplate& m_template;
    orn2::world::IObject* m_owner;
    orn2::world::FireArms* m_fireArms = nullptr;
    orn2::Mat4 m_muzzle = orn2::Mat4::identity();
    orn2::Vec3 m_muzzleOffset;
    orn2::Vec3 m_muzzleOffsetScale{1.0f, 1.0f, 1.0f};
    float m_lastFireTime = -1000.0f;
    uint16_t m_shotCounter = 0;
    float m_skill = 0.0f;
    float m_targetTime = 0.0f;
};

// The weapon models of an armed object in slot order, each held: a soldier's by its item slots, any other object's
// among its parts, in the order of its tree, down to the parts that are armed objects of their own. `active` is the
// index of the one in the soldier's hands (-1 for none, and for every object that is not a soldier).
struct HeldWeapons {
    std::vector<orn2::RefPtr<WeaponFireArm>> models;
    int32_t active = -1;
};
HeldWeapons collectWeapons(orn2::world::IObject* owner);
// For a soldier: true, with the index in `weapons` of the model of the item in its hands (-1 when that item is
// none of them or the hands are empty). False for any other object.
bool soldierWeaponInHands(orn2::world::IObject* owner, const std::vector<Weapon*>& weapons, int32_t& index);

}  // namespace kesk::vd::ai
