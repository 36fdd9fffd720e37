#pragma once
#include <cstdint>

#include "Engine/Core/RandomDistribution.h"
#include "Engine/Object/IObject.h"

namespace kesk::orn2::world {

// What the soldier asks of the weapon in its hands: whether it may fire, its sight, its firing mark and recoil
// setting, its ammunition and the setting that changes weapons when it is empty, and its spread's movement state.
// The fire arms answer it; an item that does not (a kit part, a flag) has the soldier's rules that read the weapon
// skip their step.
class ISoldierWeapon {
public:
    virtual bool isPrimaryFireReady() = 0;
    // Can fire its alternative mode now.
    virtual bool isAltFireReady() = 0;
    virtual bool isZoomed() = 0;
    virtual void setZoomed(bool on) = 0;
    virtual bool isFiring() = 0;
    virtual void setFiring(bool on) = 0;
    virtual int32_t getAmmo() = 0;
    // Not firing, reloading or switching.
    virtual bool isIdle() = 0;
    // Its template's "zoomFov", "setHasRecoilForce" and "changeWeaponWhenNoAmmo".
    virtual float getZoomFov() = 0;
    virtual bool hasRecoilForce() = 0;
    virtual bool changesWeaponWhenNoAmmo() = 0;
    // A hand fire arm's spread follows whether its soldier jumps; other weapons have none.
    virtual bool isHandFireArm() = 0;
    virtual void updateDeviation(bool jumping) = 0;
    // The rounds its first magazine holds now (the selection link asks it); the ammunition by default.
    virtual int32_t getFirstMagazineRounds() { return getAmmo(); }
    // Whether its soldier may change to another item now (its firing time against "timeToNotAllowChange").
    virtual bool allowsItemChange() { return true; }

    // What the soldier's hands ask when it fires, reloads, ejects and recoils, and when a disarmed pack or mine
    // gives its round back. Each answer here is that of a weapon without the setting.
    // It could fire now (the detonator's test).
    virtual bool isReadyToFire() { return isPrimaryFireReady(); }
    virtual void detonateProjectiles() {}
    // The time left of the current round, and whether the reload or the clip ejection begins in this update.
    virtual float getFireTimeLeft() { return 0.0f; }
    virtual bool isReloadStarting() { return false; }
    virtual bool isEjectStarting() { return false; }
    // Its template's "reloadTime" and "magSize"; the medic and repair packs count uses by "reloadTime".
    virtual float getReloadTimeSetting() { return 0.0f; }
    virtual int32_t getMagSizeSetting() { return 0; }
    // No magazine, or the first is empty.
    virtual bool isUnloaded() { return getFirstMagazineRounds() <= 0; }
    // The rounds not taken.
    virtual int32_t addAmmo(int32_t rounds) { return rounds; }
    // The id of the template it fires; -1 for none.
    virtual int32_t getProjectileTemplateId() { return -1; }
    // A hand weapon's "setDevMod" of its soldier's stance; 1 elsewhere.
    virtual float getStanceFactor(int32_t /*stance*/) { return 1.0f; }
    virtual bool goesBackOnRecoil() { return false; }
    virtual RandomDistribution getRecoilForceUp() { return {}; }
    virtual RandomDistribution getRecoilForceLeftRight() { return {}; }
    virtual bool usesScope() { return false; }

protected:
    ~ISoldierWeapon() = default;
};

inline ISoldierWeapon* soldierWeaponOf(IObject* object) { return dynamic_cast<ISoldierWeapon*>(object); }

}  // namespace kesk::orn2::world
