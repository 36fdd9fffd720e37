#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "Engine/Core/Mat4.h"
#include "Engine/Object/ObjectMessages.h"

#include "Engine/World/AnimatedBundle.h"
#include "Engine/World/IFireArmsReplication.h"
#include "Engine/World/Soldier/ISoldierWeapon.h"
#include "Engine/World/Weapons/ProjectileReserve.h"

namespace kesk::orn2::world {

class FireArmsTemplate;
class Projectile;
class IObjectTemplate;
class IPlayer;

constexpr uint32_t CID_FireArmsNetworkable = 39009;
// The messages a weapon takes: fire, alternative fire, eject the clip, reload (also sent when picked-up rounds
// make a reload worth it) and ready (after being drawn). The argument is the player's id, 0 for none.
constexpr uint32_t c_fireArmsReadyMessage = 22;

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
// The firing cycle (FireArmsFiring.cpp): the messages 6 to 9 and 22, the per-tick timers, the trigger pull, the
// deterministic spread, the launch from its barrels, the marker shot and the zoom. Networked projectiles come from
// a reserve the game makes once for the weapon and that it reuses as a ring.
// Its networkable (kind 39009) reads and loads the magazines of its ammunition source through
// IFireArmsReplication.
class FireArms : public AnimatedBundle, public ISoldierWeapon, public IFireArmsReplication {
public:
    explicit FireArms(FireArmsTemplate* objectTemplate);

    void init() override;
    bool createNetworkable() override;
    void update(float dt, uint32_t updateFlags) override;
    void frameUpdate(float dt) override;
    // Messages 6 to 9 and 22 with the player's id as the argument (0: none), then the parts unless busy.
    void handleMessage(uint32_t message, uint32_t argument) override;

    // One trigger pull by the player (null: the weapon itself, as automatic fire does): the heat and fire-delay
    // tests, then a shot from every barrel it fires when the current magazine holds a round, or the reload request
    // of an empty one. The player's fire input reaches it through message 6; this is the plain call behind it.
    void fire(IPlayer* player);
    // The end of a fire interval: the rounds the shot used are taken.
    void roundFinished();
    void zoom(bool in);
    // Where shots leave: the weapon's own transform, or its player's camera with "fireInCameraDof".
    virtual Mat4 getFireTransform();
    virtual Vec3 getFirePosition();
    // The current asynchronous barrel's position (the projectile position without barrels).
    virtual Vec3 getBarrelPosition();
    // One projectile off from the barrel (-1: the weapon has none) along the transform.
    void launch(IPlayer* player, const Mat4& fireTransform, int32_t barrel);
    // The marker weapon's one projectile, placed where the weapon points, ending the marker before it.
    void fireMarker(IPlayer* player);
    // The next projectile of the template (or the tracer in its turn), activated; null without one.
    IObject* takeProjectile(IObjectTemplate* projectileTemplate) { return takeProjectile(projectileTemplate, nullptr); }
    // Also tells the object as a projectile (null for another kind), as the launch needs it.
    IObject* takeProjectile(IObjectTemplate* projectileTemplate, Projectile** asProjectile);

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
    float& getReloadTimer() { return magazineOwner()->m_reloadTimer; }
    float& getEjectTimer() { return magazineOwner()->m_ejectTimer; }
    float& getFireTimer() { return magazineOwner()->m_fireTimer; }
    float& getOverheatTimer() { return magazineOwner()->m_overheatTimer; }
    bool& getRoundConsumed() { return magazineOwner()->m_roundConsumed; }
    int32_t getAmmoType();
    bool canOverheat();
    // The rounds not taken.
    int32_t addAmmo(int32_t rounds) override;
    void addFireCallback(FireArmsCallback* callback) { m_fireCallbacks.push_back(callback); }
    void setNoProjectiles(bool on) { m_noProjectiles = on; }
    bool getNoProjectiles() const { return m_noProjectiles; }
    void setMiscDeviationAndUpdate(float deviation);
    void endReservedProjectiles();
    // A placed pack's detonator: every reserved projectile in flight (placed) explodes.
    void detonateProjectiles() override;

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
    // while the link cannot be resolved. Asked many times a shot: an unlinked weapon answers without a call.
    FireArms* magazineOwner() { return *m_weaponLink == -1 ? this : followWeaponLink(); }
    FireArms* getMaster() const { return m_master; }
    FireArms* getChildFireArms() const { return m_childFireArms; }
    FireArmsTemplate* getFireArmsTemplate() const { return m_fireArmsTemplate; }
    float getDeviation() const { return m_deviation; }
    float getFireDeviation() const { return m_fireDeviation; }
    float getHeat() const { return m_heat; }
    float getRoundTime() const { return m_roundTime; }
    int32_t getAmmunitionCount() const { return m_ammunitionCount; }
    int32_t getAmmunitionOverflow() const { return m_ammunitionOverflow; }
    // The trigger was pulled since the last update (a charge grows while it is).
    bool isTriggerHeld() const { return m_triggerHeld; }
    void setTriggerMark(bool on) { m_triggerHeld = on; }
    ProjectileReserve& getReserve() { return m_reserve; }
    int32_t getTracerCountdown() const { return m_tracerCountdown; }
    uint32_t getGeneratorState() const { return m_generatorState; }
    int32_t getMarkerProjectileId() const { return m_markerProjectileId; }
    float getClock() const { return m_clock; }
    float getRecoilTimeLeft() const { return m_recoilTimeLeft; }
    float getKeepUpdatingTimer() const { return m_keepUpdatingTimer; }
    const std::array<int32_t, 10>& getShotTicks() const { return m_shotTicks; }
    int32_t getAsynchronousBarrel() const { return m_asynchronousBarrel; }
    bool isFiredByLocalPlayer() const { return m_firedByLocalPlayer; }
    const std::vector<IObject*>& getVisibleDummies() const { return m_visibleDummies; }
    const std::vector<IObject*>& getVisibleBarrels() const { return m_visibleBarrels; }
    // The weapon's own list, not its master's.
    const std::vector<int32_t>& getOwnMagazines() const { return m_magazines; }

    // ISoldierWeapon, answered by the operations above.
    bool isPrimaryFireReady() override { return canFirePrimary(); }
    // Unless a latch, the ready wait, a reload or the overheat wait blocks it.
    bool isAltFireReady() override;
    void setZoomed(bool on) override { zoom(on); }
    // The replicated firing mark: what the weapon's soldier read from the wire; `isFiring` reports it too.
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
    void reserveProjectiles();
    int32_t drawTracerCountdown();
    void createVisibleParts();
    void sendReloadRequest(IPlayer* player);
    void noteWhoFired(IPlayer* player);
    // Who fired and where from, the shot itself, when the magazine holds a round.
    void shoot(IPlayer* player, const Mat4& fireTransform);
    void launchFromBarrels(IPlayer* player, const Mat4& fireTransform);
    void launchVehicle(IPlayer* player, const Mat4& frame, const Vec3& muzzle);
    void updateRecoil(float dt);
    void updateHeatAndCharge();
    bool isBusy();
    int32_t barrelCount() const;
    FireArms* followWeaponLink();

    FireArmsTemplate* m_fireArmsTemplate;
    // The template's weapon link, read where the template's class is not at hand.
    const int32_t* m_weaponLink;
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

protected:
    // What a hand weapon's selection and ammunition notice reset and read.
    int32_t m_ammunitionCount = 0;
    float m_hideTimer = 0.0f;
    float m_clock = 0.0f;
    float m_firePressTime = 0.0f;
    float m_altFirePressTime = 0.0f;
    float m_keepUpdatingTimer = 0.0f;

private:
    FireArms* m_master = nullptr;
    FireArms* m_childFireArms = nullptr;
    // What an empty magazine list reads as its current magazine.
    int32_t m_noMagazine = 0;
    ProjectileReserve m_reserve;
    std::vector<IObject*> m_visibleBarrels;
    std::vector<IObject*> m_visibleDummies;
    int32_t m_markerProjectileId = -1;
    // The player whose shot waits for the fire delay or the charge's release, by id (-1: none).
    int32_t m_pendingFirerId = -1;
    int32_t m_tracerCountdown = 0;
    bool m_triggerHeld = false;
    uint32_t m_generatorState = 1973272912u;
    float m_recoilTimeLeft = 0.0f;
    bool m_recoilBaseNeeded = true;
    Vec3 m_recoilBase;
    std::array<int32_t, 10> m_shotTicks{};
    int32_t m_shotTickIndex = 0;
    uint8_t m_asynchronousBarrel = 0;
    bool m_firedByLocalPlayer = false;
};

static_assert(sizeof(FireArms) <= c_objectPoolElementSize, "FireArms does not fit objectPool");

}  // namespace kesk::orn2::world
