#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Object/IObject.h"

namespace kesk::orn2::world {

class IObjectTemplate;

constexpr uint32_t IID_IArmor = 50340;
constexpr uint32_t CID_Armor = 50341;

// Hit points at or below this count as destroyed.
constexpr float c_armorDestroyedHitPoints = 0.001f;

// Damage-state messages an armour sends its owner.
constexpr uint32_t c_armorMessageSound = 19;
constexpr uint32_t c_armorMessageCritical = 20;
constexpr uint32_t c_armorMessageDestroyed = 21;

// The effects of one damage level: templates and, for each, its position relative to the owner.
struct ArmorDamageLevel {
    std::vector<IObjectTemplate*> templates;
    std::vector<Vec3> positions;
};

// A template's damage levels: a positive level L is shown while the rounded-up hit points are at most L, level 0
// once destroyed, level -m once destroyed on material m (and -1 in water). A null record means "none".
using ArmorDamageLevelTable = std::map<int32_t, std::unique_ptr<ArmorDamageLevel>>;

// Hit points of a world object, found on it under IID_IArmor.
class IArmor : public IBase {
public:
    virtual void setOwner(IObject* owner) = 0;
    virtual void setMaxHitPoints(float value) = 0;
    virtual float getMaxHitPoints() = 0;
    virtual void setHitPoints(float value) = 0;
    virtual float getHitPoints() = 0;
    virtual void addDamage(float amount) = 0;
    virtual void repair(float amount) = 0;
    virtual void setCriticalDamage(float value) = 0;
    virtual float getCriticalDamage() = 0;
    virtual void setDamageMod(float value) = 0;
    virtual float getDamageMod() = 0;
    virtual void setAngleMod(float value) = 0;
    virtual float getAngleMod() = 0;
    virtual void setSpeedMod(float value) = 0;
    virtual float getSpeedMod() = 0;
    virtual void setDamageFromWater(bool on) = 0;
    virtual bool getDamageFromWater() = 0;
    virtual void setWaterDamageDelay(float seconds) = 0;
    virtual float getWaterDamageTimer() = 0;
    virtual void setCollisionMaterial(int32_t material) = 0;
    virtual int32_t getCollisionMaterial() = 0;
    virtual int32_t getGroundMaterial() = 0;
    virtual void setLastHitPosition(float x, float y, float z) = 0;
    virtual Vec3 getLastHitPosition() = 0;
    virtual void setLastAttacker(int32_t playerId) = 0;
    virtual int32_t getLastAttacker() = 0;
    virtual void setCountTeamKill(bool on) = 0;
    virtual bool getCountTeamKill() = 0;
    virtual void setLastAttackerWeapon(int32_t weaponTemplateId) = 0;
    virtual int32_t getLastAttackerWeapon() = 0;
    virtual IObject* getOwner() = 0;
    virtual bool update(float dt) = 0;
    virtual bool isReportingDamageState() = 0;
    virtual void setExplosionRadius(float value) = 0;
    virtual float getExplosionRadius() = 0;
    virtual void setExplosionMaterial(int32_t material) = 0;
    virtual int32_t getExplosionMaterial() = 0;
    virtual void setExplosionForce(float value) = 0;
    virtual float getExplosionForce() = 0;
    virtual void setExplosionForceMod(float value) = 0;
    virtual float getExplosionForceMod() = 0;
    virtual void setExplosionForceMax(float value) = 0;
    virtual float getExplosionForceMax() = 0;
    virtual bool isDestroyed() = 0;
    virtual bool isCriticallyDamaged() = 0;
    virtual void setHpLostWhileCriticalDamage(float value) = 0;
    virtual float getHpLostWhileCriticalDamage() = 0;
    virtual void setHpLostWhileUpSideDown(float value) = 0;
    virtual float getHpLostWhileUpSideDown() = 0;
    virtual void setHpLostWhileDamageFromWater(float value) = 0;
    virtual float getHpLostWhileDamageFromWater() = 0;
    virtual void markCollision() = 0;
    virtual void setCanBeRepairedAndDestroyed(bool on) = 0;
    virtual bool getCanBeRepairedAndDestroyed() = 0;
    virtual bool isInWater() = 0;
    virtual void setHighestPointSinceContact(float y) = 0;
    virtual float getHighestPointSinceContact() = 0;
    virtual void setDeepWaterLevel(float value) = 0;
    virtual float getDeepWaterLevel() = 0;
    virtual void setHpLostWhileDamageFromDeepWater(float value) = 0;
    virtual float getHpLostWhileDamageFromDeepWater() = 0;
    virtual void setDamageFromDeepWater(bool on) = 0;
    virtual bool getDamageFromDeepWater() = 0;
    virtual void setDeepWaterDamageDelay(float seconds) = 0;
    virtual float getDeepWaterDamageTimer() = 0;
    virtual void addRecentCollider(IObject* object) = 0;
    // The ring's slots: ids of collision partners, 0 for a slot never used.
    virtual const ObjectId* getRecentColliders() = 0;
    virtual void clearRecentColliders() = 0;
    virtual bool isRecentCollider(IObject* object) = 0;
    virtual void setExplosionDamage(float value) = 0;
    virtual float getExplosionDamage() = 0;

protected:
    ~IArmor() override = default;
};

// The armour of the object or of the nearest parent that has one; null when none does.
inline IArmor* nearestArmor(IObject* object) {
    for (IObject* at = object; at; at = at->m_parent)
        if (void* armor = at->getComponent(IID_IArmor, IID_IArmor))
            return static_cast<IArmor*>(static_cast<IBase*>(armor));
    return nullptr;
}

}  // namespace kesk::orn2::world
