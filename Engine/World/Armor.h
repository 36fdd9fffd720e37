/*
 * Keeps the damage bookkeeping of one owner object: its health, who hit it last and with what,
 * what it touched and how water wears on it. The inline setters only store, so a new threshold or
 * rate leaves the destroyed and critical flags as they were. The damage-level table comes in at
 * construction, while the owner is a plain pointer handed over afterwards through setOwner. Time
 * comes in through update, contacts through markCollision and addRecentCollider. Instances take
 * their storage from armorPool, which has to be set before the first one is created.
 */
#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/Core/MemoryPool.h"
#include "Engine/World/IArmor.h"

namespace kesk::orn2::world {

class IPhysicsNode;

constexpr uint32_t CID_SoldierTemplate = 38035;
constexpr int32_t c_armorRecentColliderSlots = 16;
// Sizes an array held inside each armour, so raising it from 32 to 33 adds one ObjectId to every
// instance, whether or not its levels use it.
constexpr int32_t c_armorMaxEffectsPerLevel = 32;

// The pool every armour lives in; the material-system module owns it from its init to its shutdown.
inline IMemoryPool* armorPool = nullptr;

// Hit points, damage states and the damage-level effects of one world object.
class Armor final : public IArmor {
    VD_IMPLEMENT_REFCOUNT

public:
    // The table belongs to the template and outlives its armours.
    explicit Armor(const ArmorDamageLevelTable* damageLevels);
    // Only the class manager's factory builds an armour without its template's table.
    Armor();
    // A copy would carry the same owner and the same running effect ids, leaving two armours in
    // charge of one set of effects.
    Armor(const Armor&) = delete;
    Armor& operator=(const Armor&) = delete;

    // Null when there is no pool (the new-expression then constructs nothing).
    static void* operator new(size_t size) noexcept;
    // Counterpart of the class's operator new; the language also calls it with the raw storage
    // when a constructor throws. The class is final, so no larger derived object can turn up here.
    static void operator delete(void* element);

    // The class manager's factory.
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    IBase* queryInterface(uint32_t interfaceId) override;

    // Stores the bare pointer and takes no reference, so the owner has to outlive the armour or be
    // replaced with null here before it goes.
    void setOwner(IObject* owner) override { m_owner = owner; }
    void setMaxHitPoints(float value) override;
    float getMaxHitPoints() override { return m_maxHitPoints; }
    void setHitPoints(float value) override;
    float getHitPoints() override { return m_hitPoints; }
    void addDamage(float amount) override;
    void repair(float amount) override;
    // Moves the threshold alone: isCriticallyDamaged keeps its former answer until the damage
    // state is worked out again.
    void setCriticalDamage(float value) override { m_criticalDamage = value; }
    float getCriticalDamage() override { return m_criticalDamage; }
    void setDamageMod(float value) override { m_damageMod = value; }
    float getDamageMod() override { return m_damageMod; }
    void setAngleMod(float value) override { m_angleMod = value; }
    float getAngleMod() override { return m_angleMod; }
    void setSpeedMod(float value) override { m_speedMod = value; }
    float getSpeedMod() override { return m_speedMod; }
    void setDamageFromWater(bool on) override { m_damageFromWater = on; }
    bool getDamageFromWater() override { return m_damageFromWater; }
    // Writes the delay and the running timer together: after a call with 5, getWaterDamageTimer
    // returns 5 at once, whatever it had reached. Repeated calls therefore keep resetting the
    // timer.
    void setWaterDamageDelay(float seconds) override { m_waterDamageDelay = m_waterDamageTimer = seconds; }
    float getWaterDamageTimer() override { return m_waterDamageTimer; }
    void setCollisionMaterial(int32_t material) override;
    int32_t getCollisionMaterial() override { return m_lastCollisionMaterial; }
    int32_t getGroundMaterial() override { return m_lastGroundMaterial; }
    void setLastHitPosition(float x, float y, float z) override { m_lastHitPosition = Vec3(x, y, z); }
    Vec3 getLastHitPosition() override { return m_lastHitPosition; }
    void setLastAttacker(int32_t playerId) override;
    int32_t getLastAttacker() override { return m_lastAttacker; }
    void setCountTeamKill(bool on) override { m_countTeamKill = on; }
    bool getCountTeamKill() override { return m_countTeamKill; }
    // Records the weapon alone; the attacker's id goes in through setLastAttacker, so a fully
    // credited hit needs both calls.
    void setLastAttackerWeapon(int32_t weaponTemplateId) override { m_lastAttackerWeapon = weaponTemplateId; }
    int32_t getLastAttackerWeapon() override { return m_lastAttackerWeapon; }
    IObject* getOwner() override { return m_owner; }
    bool update(float dt) override;
    bool isReportingDamageState() override { return m_reportingDamageState; }
    void setExplosionRadius(float value) override { m_explosionRadius = value; }
    float getExplosionRadius() override { return m_explosionRadius; }
    void setExplosionMaterial(int32_t material) override { m_explosionMaterial = material; }
    int32_t getExplosionMaterial() override { return m_explosionMaterial; }
    void setExplosionForce(float value) override { m_explosionForce = value; }
    float getExplosionForce() override { return m_explosionForce; }
    void setExplosionForceMod(float value) override { m_explosionForceMod = value; }
    float getExplosionForceMod() override { return m_explosionForceMod; }
    void setExplosionForceMax(float value) override { m_explosionForceMax = value; }
    float getExplosionForceMax() override { return m_explosionForceMax; }
    bool isDestroyed() override { return m_destroyed; }
    bool isCriticallyDamaged() override { return m_criticallyDamaged; }
    void setHpLostWhileCriticalDamage(float value) override;
    float getHpLostWhileCriticalDamage() override { return m_hpLostWhileCriticalDamage; }
    void setHpLostWhileUpSideDown(float value) override { m_hpLostWhileUpSideDown = value; }
    float getHpLostWhileUpSideDown() override { return m_hpLostWhileUpSideDown; }
    void setHpLostWhileDamageFromWater(float value) override { m_hpLostWhileDamageFromWater = value; }
    float getHpLostWhileDamageFromWater() override { return m_hpLostWhileDamageFromWater; }
    void markCollision() override { m_collidedThisTick = true; }
    void setCanBeRepairedAndDestroyed(bool on) override { m_canBeRepairedAndDestroyed = on; }
    bool getCanBeRepairedAndDestroyed() override { return m_canBeRepairedAndDestroyed; }
    bool isInWater() override;
    void setHighestPointSinceContact(float y) override { m_highestPointSinceContact = y; }
    float getHighestPointSinceContact() override { return m_highestPointSinceContact; }
    void setDeepWaterLevel(float value) override { m_deepWaterLevel = value; }
    float getDeepWaterLevel() override { return m_deepWaterLevel; }
    void setHpLostWhileDamageFromDeepWater(float value) override { m_hpLostWhileDamageFromDeepWater = value; }
    float getHpLostWhileDamageFromDeepWater() override { return m_hpLostWhileDamageFromDeepWater; }
    void setDamageFromDeepWater(bool on) override { m_damageFromDeepWater = on; }
    bool getDamageFromDeepWater() override { return m_damageFromDeepWater; }
    // The same pairing as for ordinary water, but on two fields of its own, so setting one delay
    // leaves the other timer alone.
    void setDeepWaterDamageDelay(float seconds) override {
        m_deepWaterDamageDelay = m_deepWaterDamageTimer = seconds;
    }
    float getDeepWaterDamageTimer() override { return m_deepWaterDamageTimer; }
    void addRecentCollider(IObject* object) override;
    const ObjectId* getRecentColliders() override { return m_recentColliders; }
    // Empties the ring by moving both indices to 0. The ids and times stay behind in their slots,
    // so code walking the ring must go by the indices and not look for zero ids.
    void clearRecentColliders() override { m_recentHead = m_recentTail = 0; }
    bool isRecentCollider(IObject* object) override;
    void setExplosionDamage(float value) override { m_explosionDamage = value; }
    float getExplosionDamage() override { return m_explosionDamage; }

    // What runs now, for the owner's tests and reports.
    const ArmorDamageLevel* getCurrentDamageLevel() const { return m_currentDamageLevel; }
    int32_t getRunningEffectCount() const { return m_runningEffectCount; }
    // The pointer carries no length: read only the first getRunningEffectCount entries, at most
    // 32.
    const ObjectId* getRunningEffects() const { return m_runningEffects; }
    bool isInDeepWater() const { return m_inDeepWater; }
    float getAttackerMemoryTimer() const { return m_attackerMemoryTimer; }

private:
    // Private, so code outside the class can neither delete an armour nor put one on the stack.
    // The members are plain values, ids and borrowed pointers, so destroying them releases neither
    // the owner nor a running effect.
    ~Armor() override = default;

    void updateDamageState(float newHitPoints);
    void updateDamageLevelEffects();
    void stopRunningEffects();
    void startEffects(const ArmorDamageLevel& level);
    void takeDamage(float amount);
    void setLodDestroyed(bool destroyed);
    bool ownerIsSoldier() const;
    bool ownerIsSwimming() const;
    IPhysicsNode* physicsNode() const;

    // The value -1 stands for nothing recorded yet; the ground material, attacker and weapon below
    // start the same way.
    int32_t m_lastCollisionMaterial = -1;
    int32_t m_lastGroundMaterial = -1;
    bool m_inWater = false;
    bool m_pendingWaterContact = false;
    int32_t m_lastAttacker = -1;
    int32_t m_lastAttackerWeapon = -1;
    Vec3 m_lastHitPosition;
    float m_highestPointSinceContact = -1.0f;
    float m_attackerMemoryTimer = 0.0f;
    bool m_countTeamKill = true;
    IObject* m_owner = nullptr;
    // Starts equal to the maximum: if one default changes the other must follow, or a fresh armour
    // would begin damaged or above its limit.
    float m_hitPoints = 10.0f;
    float m_maxHitPoints = 10.0f;
    float m_damageMod = 1.0f;
    float m_angleMod = 0.0f;
    float m_speedMod = 0.05f;
    // Null until a level applies, so users of getCurrentDamageLevel have to check for it.
    const ArmorDamageLevel* m_currentDamageLevel = nullptr;
    // Ids rather than addresses: a destroyed partner's address may come back as a new object.
    ObjectId m_recentColliders[c_armorRecentColliderSlots] = {};
    float m_recentColliderTimes[c_armorRecentColliderSlots] = {};
    int32_t m_recentHead = 0;
    int32_t m_recentTail = 0;
    bool m_damageFromWater = false;
    float m_waterDamageTimer = 0.0f;
    float m_oneSecondAccumulator = 0.0f;
    float m_waterDamageDelay = 0.0f;
    float m_criticalDamage = 0.0f;
    bool m_reportingDamageState = false;
    float m_explosionRadius = 0.0f;
    int32_t m_explosionMaterial = 0;
    float m_explosionDamage = 0.0f;
    float m_explosionForce = 0.0f;
    float m_explosionForceMod = 0.0f;
    float m_explosionForceMax = 0.0f;
    bool m_destroyed = false;
    bool m_criticallyDamaged = false;
    float m_hpLostWhileCriticalDamage = 1.0f;
    float m_hpLostWhileUpSideDown = 1.0f;
    float m_hpLostWhileDamageFromWater = 1.0f;
    bool m_effectsFrozen = false;
    bool m_collidedThisTick = false;
    bool m_canBeRepairedAndDestroyed = true;
    bool m_inDeepWater = false;
    float m_hpLostWhileDamageFromDeepWater = 1.0f;
    bool m_damageFromDeepWater = false;
    float m_deepWaterDamageTimer = 0.0f;
    float m_deepWaterDamageDelay = 0.0f;
    float m_deepWaterLevel = 0.0f;
    // Unlike its neighbours it has no initialiser here, so each constructor has to set it, the one
    // without arguments included; otherwise it would hold an indeterminate pointer.
    const ArmorDamageLevelTable* m_damageLevels;
    ObjectId m_runningEffects[c_armorMaxEffectsPerLevel] = {};
    // Has to stay within 0 to 32, the number of slots above.
    int32_t m_runningEffectCount = 0;
};

}  // namespace kesk::orn2::world
