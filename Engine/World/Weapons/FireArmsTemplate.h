#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/RandomDistribution.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/AnimatedBundleTemplate.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/GameTemplateEnums.h"

namespace kesk::orn2::world {

// The template of every weapon, mounted or carried: the projectiles it fires and from where, magazines, rate of
// fire, reload, muzzle speed, recoil, deviation, heat, zoom, the client's display settings and behaviour flags.
// The fire-arms object reads them through its template for its whole life. A hand fire-arms template is one too:
// the commands and the weapons find either by asking queryClass for the fire-arms class id.
class FireArmsTemplate : public AnimatedBundleTemplate {
public:
    // Heat is kept per simulation tick; the console speaks of it per second.
    static constexpr float c_ticksPerSecond = 30.0f;

    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_FireArmsTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // A fire-arms object from the world object allocator.
    IObject* createObject() override;
    bool saveAsScript(io::IStream* out) override;

    void setFireDev(float limit, float perShot, float recovery) {
        m_fireDevLimit = limit;
        m_fireDevPerShot = perShot;
        m_fireDevRecovery = recovery;
    }
    void setMinDev(float value) { m_minDev = value; }
    // Without the animation state machine the setting stays as it was; a name no state has stores -1.
    void setFireCameraShakeAnimationState(const std::string& name);
    // The distribution is taken whole, its generator state included.
    void setTracerTemplate(const std::string& name, const RandomDistribution& distribution) {
        m_tracerTemplate = name;
        m_tracerDistribution = distribution;
    }
    void setRecoilForceUp(const RandomDistribution& force) { m_recoilForceUp = force; }
    void setRecoilForceLeftRight(const RandomDistribution& force) { m_recoilForceLeftRight = force; }
    void setHasRecoilForce(bool on) { m_hasRecoilForce = on; }
    void setGoBackOnRecoil(bool on) { m_goBackOnRecoil = on; }
    void setCrossHairType(CrossHairType type) { m_crossHairType = type; }
    void setHudAmmoType(AmmoType type) { m_hudAmmoType = type; }
    // One barrel more: its offset from the projectile position and its rotation, the two lists kept side by side.
    void addFireArmsPosition(const Vec3& position, const Vec3& rotation) {
        m_fireArmsPositions.push_back(position);
        m_fireArmsRotations.push_back(rotation);
    }

    float getCoolDownPerSec() const { return m_coolDownPerTick * c_ticksPerSecond; }
    void setCoolDownPerSec(float perSecond) { m_coolDownPerTick = perSecond / c_ticksPerSecond; }
    // The time only switches the behaviour, so the console shows whether it is set.
    float getUnZoomBetweenFireTime() const { return m_unZoomBetweenFireTime != 0.0f ? 1.0f : 0.0f; }
    void setUnZoomBetweenFireTime(float seconds) { m_unZoomBetweenFireTime = seconds; }

    // The settings, public as the base templates' are: the commands and the weapons read and write them directly.
    float m_fireDelay = 0.0f;
    float m_hideDuringFireTime = 0.0f;
    float m_recoilSpeed = 0.0f;
    float m_recoilSize = 1.0f;
    bool m_changeWeaponWhenNoAmmo = false;
    bool m_destroyVehicleWhenNoAmmo = false;
    std::string m_projectileTemplate;
    std::string m_projectile2Template;
    std::string m_tracerTemplate;
    std::string m_visibleDummyProjectileTemplate;
    std::string m_visibleBarrelTemplate;
    Vec3 m_projectilePosition;
    // Barrel i is entry i of both lists.
    std::vector<Vec3> m_fireArmsPositions;
    std::vector<Vec3> m_fireArmsRotations;
    int32_t m_magSize = 30;
    bool m_startUnloaded = false;
    int32_t m_magType = 0;
    // -1: one magazine that every reload refills.
    int32_t m_numOfMag = 3;
    int32_t m_ammoType = 0;
    float m_reloadTime = 1.0f;
    float m_roundOfFire = 10.0f;
    float m_delayToUse = 0.0f;
    RandomDistribution m_tracerDistribution;
    int32_t m_fireCameraShakeState = -1;
    bool m_fireOnce = false;
    bool m_altFireOnce = false;
    bool m_autoReload = false;
    bool m_selfDestroy = false;
    bool m_fireInCameraDof = false;
    bool m_autoFire = false;
    float m_unZoomBetweenFireTime = 0.0f;
    bool m_useScope = false;
    float m_zoomFov = -1.0f;
    float m_soldierZoomFov = -1.0f;
    Vec3 m_soldierZoomPosition;
    Vec3 m_soldierCameraPosition;
    bool m_addRootSpeed = true;
    int32_t m_GUIIndex = 0;
    AmmoType m_hudAmmoType = ATNone;
    std::string m_ammoIcon;
    std::string m_ammoBar;
    std::string m_ammoBarFill;
    int32_t m_ammoBarSize = 0;
    int32_t m_ammoBarPosX = 5;
    int32_t m_ammoBarPosY = -11;
    int32_t m_ammoBarTextPosX = 6;
    int32_t m_ammoBarTextPosY = 4;
    bool m_hasMag = true;
    CrossHairType m_crossHairType = CHTNone;
    std::string m_crossHairIcon = "hk.tga";
    std::string m_scopeIcon = "sniper.tga";
    std::string m_sightIcon = "scout_ring_128x128.tga";
    bool m_sniperSight = false;
    // Player-input ids: c_PIFire and c_PIReload.
    int32_t m_inputFire = 8;
    int32_t m_inputReload = 24;
    Vec3 m_rotationalSpeed;
    float m_velocity = 200.0f;
    float m_fireingForce = 0.0f;
    float m_fireDevPerShot = 0.0f;
    float m_fireDevRecovery = 0.0f;
    float m_fireDevLimit = 0.0f;
    float m_minDev = 0.0f;
    float m_heatAddWhenFire = 0.0f;
    float m_coolDownPerTick = 0.0f;
    RandomDistribution m_recoilForceUp;
    RandomDistribution m_recoilForceLeftRight{CRD_NONE, 0.0f, 0.0f, false};
    bool m_hasRecoilForce = false;
    bool m_goBackOnRecoil = true;
    bool m_velocityDependentOnHeat = false;
    // An overheated weapon with no pause of its own waits only until its heat has fallen.
    float m_timeDelayOnOverHeat = 0.0f;
    bool m_asynchronyFire = false;
    float m_timeToNotAllowChange = -1.0f;
    // -1: the weapon has magazines of its own.
    int32_t m_weaponLink = -1;
    int32_t m_selectInhibitLink = -1;
    bool m_blastAmmoCount = false;
    bool m_allowReloadOnEmptyClipOnly = false;
    bool m_disableWhenFired = false;
    float m_ejectClipTime = 0.0f;

protected:
    FireArmsTemplate() = default;
    ~FireArmsTemplate() override = default;

    // The lines of this class alone, after the base's.
    std::string fireArmsScript() const;
};

}  // namespace kesk::orn2::world
