#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"
#include "Engine/World/CompositeObject.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/ISpawnerState.h"
#include "Engine/World/Lod/ILodObject.h"

namespace kesk::orn2::world {

class IArmor;
class SimpleObjectTemplate;

constexpr uint32_t CID_SimpleObjectNetworkable = 39000;

// Materials with a fixed meaning to every contact.
constexpr int32_t c_destroyingMaterial = 99;
constexpr int32_t c_ignoredMaterial = 37;

// The update flag bit under which an object is updated only for its physics: nothing of its own runs.
constexpr uint32_t c_physicsOnlyUpdate = 0x4;

// The placed world object of a SimpleObjectTemplate and the base of every game object: it carries the
// components its template asks for, is destroyed and critically damaged by its armour's messages, and after
// destruction counts down, fades and goes (or is repaired in place).
class SimpleObject : public PlayerObject, public ISpawnerState {
public:
    explicit SimpleObject(SimpleObjectTemplate* objectTemplate);

    void init() override;
    void update(float dt, uint32_t updateFlags) override;
    // The collision pass's notification, unpacked for the overload below.
    bool handleCollision(IObject* other, const CollisionContact* contact) override;
    // One contact: `material` is this object's own at the contact, `otherMaterial` the side it touched. False
    // only when the contact is ignored.
    virtual bool handleCollision(IObject* other, const Vec3& speed, const Vec3& normal, const Vec3& relativePosition,
                                 int32_t material, int32_t otherMaterial);
    void handleMessage(uint32_t message, uint32_t argument) override;
    virtual bool createNetworkable();
    // The networkable its template's info names; an object initialised again keeps the one it has.
    void initFromTemplate() override {
        if (!m_networkable) createNetworkable();
    }
    virtual void addDamage(float amount);
    virtual void unregisterFromPortalManager();
    virtual void updateSound() {}

    uint8_t getSpawnerState() const override { return m_spawnerState; }
    void setSpawnerState(uint8_t state) override {
        m_spawnerState = state;
        noteReplicatedChange(this);
    }
    uint32_t getPhysicsFrequency() const { return m_physicsFrequency; }

    SimpleObjectTemplate* getSimpleTemplate() const { return m_simpleTemplate; }
    // The first armour of this object or, failing that, of its nearest ancestor with one.
    IArmor* findArmor();

    int32_t m_material = -1;
    bool m_hasDecalEmitter = false;
    bool m_isDestroyed = false;
    bool m_isCriticallyDamaged = false;
    IBase* m_sound = nullptr;
    float m_timeToLive = 0.0f;
    bool m_deathTimerRunning = false;
    uint8_t m_fadeAlpha = 255;
    uint8_t m_spawnerState = 0;

protected:
    ~SimpleObject() override;

    void setUpSound() {}
    // What handleCollision does, for a kind that has already read the other side's template class (0 for none)
    // and knows whether it may be a projectile itself: a kind that never is asks its own template nothing.
    bool respondToContact(IObject* other, uint32_t otherClass, bool mayBeProjectile, const Vec3& speed,
                          const Vec3& normal, const Vec3& relativePosition, int32_t material, int32_t otherMaterial);

private:
    // The one body of both: handleCollision's own copy reads the other side's class as it goes, as it always did.
    template <bool classRead>
    bool contactCore(IObject* other, uint32_t otherClass, bool mayBeProjectile, const Vec3& speed, const Vec3& normal,
                     const Vec3& relativePosition, int32_t material, int32_t otherMaterial);
    IArmor* ownArmor();
    // The AI's weapon model is told that the weapon is gone, then let go.
    void dropAIWeaponModel();
    // A vehicle still held at its own spawner does not collide with it.
    bool isHeldAgainstItsSpawner(IObject* other);
    // Through the game when there is one.
    void destroyObject();
    void fade();
    void reportBadSpeed(IObject* other, const Vec3& speed, const Vec3& relativePosition, int32_t otherMaterial);

    SimpleObjectTemplate* m_simpleTemplate;
    uint32_t m_physicsFrequency = 0;
    // When the last contact with a speed that is no number was reported, so a stuck body cannot flood the log.
    double m_badSpeedReportTime = -1.0e9;
};

static_assert(sizeof(SimpleObject) <= c_objectPoolElementSize, "SimpleObject does not fit objectPool");

}  // namespace kesk::orn2::world
