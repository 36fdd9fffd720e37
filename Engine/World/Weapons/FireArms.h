#pragma once
#include <cstdint>
#include <vector>

#include "Engine/World/AnimatedBundle.h"
#include "Engine/World/IFireArmsReplication.h"
#include "Engine/World/Soldier/ISoldierWeapon.h"

namespace kesk::orn2::world {

class FireArmsTemplate;
class IObjectTemplate;

constexpr uint32_t CID_FireArmsNetworkable = 39009;
// The reload message a weapon sends when picked-up rounds make a reload worth it.
constexpr uint32_t c_fireArmsReloadMessage = 9;

// Told after each shot that launched projectiles.
class FireArmsCallback {
public:
    virtual void onFire() = 0;

protected:
    ~FireArmsCallback() = default;
};

// The run-time weapon of a kit or a vehicle: its magazines (its own, or those of the weapon its template links it
// to), adding ammunition, reload and clip ejection, heat, the deviation it recovers from, and the readiness tests
// the soldier, the vehicles and the bots ask. The soldier reaches it through ISoldierWeapon.
//
// Seam: the firing cycle (messages 6 to 9 and 22, the per-tick state machine, the shot, the deviation draw, the
// launch and the reserve of projectiles) is the firing work's; it calls `startReload`, `endReload`, `ejectClip`,
// `refillPool` and `coolDown` from there and fills `m_reservedProjectiles`, which this class already ends and
// frees.
// Its networkable (kind 39009) reads and loads the magazines of its ammunition source through
// IFireArmsReplication.
class FireArms : public AnimatedBundle, public ISoldierWeapon, public IFireArmsReplication {
public:
    explicit FireArms(FireArmsTemplate* objectTemplate);

    void init() override;
    bool createNetworkable() override;

    // Its virtual operations after the animated bundle's.
    virtual int32_t getTotalAmmo();
    virtual int32_t& getCurrentMagazine();
    virtual std::vector<int32_t>& getMagazines();
    virtual IObjectTemplate* getProjectileTemplate() { return m_projectileTemplate; }
    virtual bool isZoomed() override { return m_savedFov > 0.0f; }
    virtual bool isAltFireHeld() { return m_altFireLatch; }
    virtual bool canFire();
    virtual float getDeviationModifier() { return 1.0f; }
    void updateDeviation(bool jumping) override;
    virtual void notifyAmmoChange();

    bool canFireIgnoringChild();
    bool canFirePrimary();
    bool isFiring() override;
    bool isReloadJustStarted();
    bool isEjectJustStarted();
    float getChangeAllowedTime();
    float& getReloadTimer();
    float& getEjectTimer();
    float& getFireTimer();
    float& getOverheatTimer();
    bool& getRoundConsumed();
    int32_t getAmmoType();
    bool canOverheat();
    // The rounds not taken.
    int32_t addAmmo(int32_t rounds) override;
    void addFireCallback(FireArmsCallback* callback) { m_fireCallbacks.push_back(callback); }
    void setNoProjectiles(bool on) { m_noProjectiles = on; }
    bool getNoProjectiles() const { return m_noProjectiles; }
    void setMiscDeviationAndUpdate(float deviation);
    void endReservedProjectiles();

    // Reload start (when its conditions hold: a magazine size, not a pool magazine, and an empty clip when the
    // template allows only that) and end; a clip ejection; the pool magazine's refill of one update; a shot's
    // heat; one update's cooling.
    bool startReload();
    void endReload();
    void ejectClip();
    void refillPool();
    void addShotHeat();
    void coolDown();
    // The trigger pull's heat test: false when too hot, the overheat wait started when it was not running.
    bool checkHeat();

    // The weapon whose magazines and timers this one uses: the end of its link chain, itself when unlinked or
    // while the link cannot be resolved.
    FireArms* magazineOwner();
    FireArms* getMaster() const { return m_master; }
    FireArms* getChildFireArms() const { return m_childFireArms; }
    FireArmsTemplate* getFireArmsTemplate() const { return m_fireArmsTemplate; }
    float getDeviation() const { return m_deviation; }
    float getFireDeviation() const { return m_fireDeviation; }
    float getHeat() const { return m_heat; }
    float getRoundTime() const { return m_roundTime; }
    int32_t getAmmunitionCount() const { return m_ammunitionCount; }
    int32_t getAmmunitionOverflow() const { return m_ammunitionOverflow; }
    // The weapon's own list, not its master's.
    const std::vector<int32_t>& getOwnMagazines() const { return m_magazines; }

    // ISoldierWeapon, answered by the operations above.
    bool isPrimaryFireReady() override { return canFirePrimary(); }
    bool isAltFireReady() override { return canFire(); }
    void setZoomed(bool on) override { m_zoomed = on; }
    // The firing cycle's replicated firing mark (seam above): kept for it.
    void setFiring(bool on) override { m_firingMark = on; }
    int32_t getAmmo() override { return getTotalAmmo(); }
    bool isIdle() override;
    float getZoomFov() override;
    bool hasRecoilForce() override;
    bool changesWeaponWhenNoAmmo() override;
    bool isHandFireArm() override { return false; }
    int32_t getFirstMagazineRounds() override { return getCurrentMagazine(); }
    bool allowsItemChange() override;
    bool isReadyToFire() override { return canFire(); }
    float getFireTimeLeft() override { return getFireTimer(); }
    bool isReloadStarting() override { return isReloadJustStarted(); }
    bool isEjectStarting() override { return isEjectJustStarted(); }
    float getReloadTimeSetting() override;
    int32_t getMagSizeSetting() override;
    bool isUnloaded() override;
    int32_t getProjectileTemplateId() override;
    bool goesBackOnRecoil() override;
    RandomDistribution getRecoilForceUp() override;
    RandomDistribution getRecoilForceLeftRight() override;
    bool usesScope() override;

    // IFireArmsReplication: the list and flags of this weapon itself; the networkable asks the source first.
    IFireArmsReplication* getAmmunitionSource() override { return magazineOwner(); }
    int32_t getMagSize() const override;
    int32_t getNumOfMag() const override;
    int32_t getMagazineCount() const override { return static_cast<int32_t>(m_magazines.size()); }
    int32_t getFirstMagazineRounds() const override { return m_magazines.empty() ? 0 : m_magazines.front(); }
    void setFirstMagazineRounds(int32_t rounds) override {
        if (!m_magazines.empty()) m_magazines.front() = rounds;
    }
    void resizeMagazines(int32_t count, int32_t rounds) override;
    // An empty magazine asks for its ejection; a loaded one may be ejected.
    void raiseEmptyMagazineFlag() override { m_ejectRequested = true; }
    void raiseLoadedMagazineFlag() override { m_clipEjectable = true; }

    // Public as the firing cycle and the networkable read and set them.
    float m_reloadTimer = 0.0f;
    float m_ejectTimer = 0.0f;
    float m_fireTimer = 0.0f;
    float m_overheatTimer = 0.0f;
    float m_deviation = 0.0f;
    float m_fireDeviation = 0.0f;
    float m_miscDeviation = 0.0f;
    float m_savedFov = -1.0f;
    float m_fovTarget = -1.0f;
    std::vector<IObject*> m_reservedProjectiles;
    float m_fireDelayTimer = 0.0f;
    bool m_waitingForReady = false;
    bool m_fireLatch = false;
    bool m_altFireLatch = false;
    bool m_delayedFirePending = false;
    float m_heat = 0.0f;
    bool m_roundConsumed = true;
    bool m_ejectRequested = false;
    bool m_clipEjectable = true;
    bool m_zoomed = false;
    bool m_firingMark = false;

protected:
    ~FireArms() override;

private:
    FireArms* findLinkedWeapon(FireArms* from);

    FireArmsTemplate* m_fireArmsTemplate;
    std::vector<int32_t> m_magazines;
    IObjectTemplate* m_projectileTemplate = nullptr;
    IObjectTemplate* m_projectile2Template = nullptr;
    IObjectTemplate* m_tracerTemplate = nullptr;
    IObjectTemplate* m_visibleDummyProjectileTemplate = nullptr;
    IObjectTemplate* m_visibleBarrelTemplate = nullptr;
    std::vector<FireArmsCallback*> m_fireCallbacks;
    float m_roundTime = 0.0f;
    int32_t m_ammunitionOverflow = 0;
    bool m_noProjectiles = false;
    int32_t m_ammunitionCount = 0;
    FireArms* m_master = nullptr;
    FireArms* m_childFireArms = nullptr;
    // What an empty magazine list reads as its current magazine.
    int32_t m_noMagazine = 0;
};

static_assert(sizeof(FireArms) <= c_objectPoolElementSize, "FireArms does not fit objectPool");

}  // namespace kesk::orn2::world
