#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "Engine/Core/Vec3.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Engine/World/IAIWeaponModel.h"
#include "Engine/World/ObjectTemplate.h"
#include "Engine/World/Physics/ResponsePhysics.h"

namespace kesk::orn2::world {

class IPhysicsNode;
class IResponsePhysics;

// Component ids a simple object may carry besides the fixed members (and IID_IAIWeaponModel).
constexpr uint32_t IID_IDecalEmitter = 50500;

// Point and static bodies have no class of their own: they come straight from their pools. A maker that is null
// or answers null leaves the object without that component.
struct PhysicsComponentMakers {
    IPhysicsNode* (*pointNode)();
    IPhysicsNode* (*staticNode)();
    IResponsePhysics* (*pointResponse)();
    IResponsePhysics* (*staticResponse)();
};
extern PhysicsComponentMakers physicsComponentMakers;

// The bits of SimpleObjectTemplate::m_physicsFlags.
enum SimplePhysicsFlag : uint8_t {
    mobilePhysics = 0x01,
    collisionPhysics = 0x02,
    responsePhysics = 0x04,
    pointPhysics = 0x08,
    bundable = 0x10,
    dynamicShadowPhysics = 0x20,
    decalEmitterPhysics = 0x40,
};

// The sound part of a template. This server loads no sound script, so the lists stay empty.
class SimpleSoundTemplate {
public:
    void loadSoundScript(const std::string&) {}
    void setAttachToListener(bool on) { m_attachToListener = on; }
    bool getAttachToListener() const { return m_attachToListener; }
    // The sound lines of the template named `templateName`; empty here, since no script is ever loaded.
    std::string soundScript(const std::string& templateName) const;

protected:
    std::list<void*> m_soundScripts;
    bool m_attachToListener = false;
    std::list<std::string> m_soundScriptNames;
};

// The template of every placed world object: physics, armour, death and AI settings, the factories of the
// components each object gets, and the "ObjectTemplate." lines that write it back. The fields are public: the
// template commands and the objects read and write them directly.
class SimpleObjectTemplate : public ObjectTemplate, public SimpleSoundTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t addRef() override { return ++m_refCount; }
    uint32_t release() override;
    IBase* queryInterface(uint32_t iid) override { return answerTemplateInterface(iid); }
    uint32_t getClassId() override { return CID_SimpleObjectTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;
    bool saveAsScript(io::IStream* out) override;

    virtual void setGeometry(const std::string& name) { m_geometry = name; }
    virtual void createPhysicsComponent(IObject* object);
    virtual void removePhysicsComponent(IObject* object);
    virtual void createPhysicsNode(IObject* object);
    virtual void removePhysicsNode(IObject* object);
    virtual void createResponsePhysics(IObject* object);
    virtual void removeResponsePhysics(IObject* object);
    virtual void createArmor(IObject* object);
    // What the two removals do; they need no template, which may be gone before its last object is deleted.
    static void detachPhysicsNode(IObject* object);
    static void detachResponsePhysics(IObject* object);
    virtual void releaseArmor(IObject* object);

    bool hasPhysicsFlag(uint8_t bit) const { return (m_physicsFlags & bit) != 0; }
    void setPhysicsFlag(uint8_t bit, bool on) {
        m_physicsFlags = static_cast<uint8_t>(on ? (m_physicsFlags | bit) : (m_physicsFlags & ~bit));
    }
    template <uint8_t Bit>
    bool getPhysicsBit() const {
        return hasPhysicsFlag(Bit);
    }
    template <uint8_t Bit>
    void setPhysicsBit(bool on) {
        setPhysicsFlag(Bit, on);
    }
    // Keeps the low 8 bits.
    void setGrip(int32_t grip) { m_grip = static_cast<uint8_t>(grip); }
    int32_t getGrip() const { return m_grip; }
    // The smallest whole number not below the value; a negative value (or NaN) stores 0.
    static uint32_t hitPointsFrom(float value);
    float getHitPoints() const { return static_cast<float>(m_hitPoints); }
    void setHitPoints(float value) { m_hitPoints = hitPointsFrom(value); }
    float getMaxHitPoints() const { return static_cast<float>(m_maxHitPoints); }
    void setMaxHitPoints(float value) { m_maxHitPoints = hitPointsFrom(value); }
    int32_t getPhysicsFrequency() const { return static_cast<int32_t>(m_physicsFrequency); }
    void setPhysicsFrequency(int32_t frequency) { m_physicsFrequency = static_cast<uint32_t>(frequency); }
    void addToCollisionGroup(uint32_t groups) { m_collisionGroups |= groups; }
    const std::string& getGeometry() const { return m_geometry; }
    void setMesh(const std::string& name) { setGeometry("MRMMesh:" + name); }
    float getTimeToStartFadeAfterDeath() const { return m_timeToStartFadeAfterDeath; }
    void setTimeToStartFadeAfterDeath(float seconds) {
        m_timeToStartFadeAfterDeath = seconds;
        m_fadeAtTimeToLiveAfterDeath = true;
    }
    bool getResetWhenRemoved() const { return m_resetWhenRemoved; }
    void setResetWhenRemoved(bool on) {
        m_resetWhenRemoved = on;
        if (on) m_canBeRepairedAndDestroyed = true;
    }
    // Per tick in the field, per second on the console.
    float getSinkInToLandAfterDeathSpeed() const { return m_sinkInToLandAfterDeathSpeed * 30.0f; }
    void addArmorEffect(int32_t level, const std::string& name, const Vec3& position);
    // Keeps the fade times consistent with a sinking wreck; the speed itself is not taken.
    void setSinkInToLandAfterDeathSpeed(float speed);
    const ArmorDamageLevelTable& getDamageLevels() const { return m_damageLevels; }
    bool damageLevelsPending() const { return m_damageLevelsPending; }

    std::string m_geometry;
    std::string m_aiTemplate;
    float m_drag = 0.0f;
    Vec3 m_dragOffset;
    float m_mass = 1.0f;
    Vec3 m_centerOfMassOffset;
    Vec3 m_inertiaModifier{1.0f, 1.0f, 1.0f};
    uint8_t m_physicsFlags = bundable;
    uint8_t m_grip = 1;
    uint32_t m_physicsFrequency = 0;
    uint32_t m_collisionGroups = 0;
    bool m_hasArmor = false;
    uint32_t m_hitPoints = 10;
    uint32_t m_maxHitPoints = 10;
    int32_t m_material = -1;
    float m_damageMod = 1.0f;
    float m_angleMod = 0.0f;
    float m_speedMod = 0.05f;
    std::vector<std::string> m_armorEffectNames;
    std::vector<Vec3> m_armorEffectPositions;
    std::vector<int32_t> m_armorEffectLevels;
    bool m_damageFromWater = false;
    float m_waterDamageDelay = 0.0f;
    float m_timeToLiveAfterDeath = 10.0f;
    bool m_fadeAtTimeToLiveAfterDeath = true;
    float m_timeToStartFadeAfterDeath = 8.0f;
    bool m_resetWhenRemoved = false;
    float m_criticalDamage = 0.0f;
    float m_sinkInToLandAfterDeathSpeed = 0.0f;
    float m_explosionRadius = 15.0f;
    float m_explosionDamage = 10.0f;
    int32_t m_explosionMaterial = 204;
    float m_explosionForce = 150.0f;
    float m_explosionForceMod = 1.0f;
    float m_explosionForceMax = 300.0f;
    float m_hpLostWhileCriticalDamage = 1.0f;
    float m_hpLostWhileUpSideDown = 1.0f;
    float m_hpLostWhileDamageFromWater = 1.0f;
    bool m_noCollisionAsDestroyed = false;
    bool m_destroyed = false;
    bool m_canBeRepairedAndDestroyed = false;
    bool m_stayAsDestroyed = false;
    bool m_isPortalPassing = false;
    Vec3 m_portalPassingPosition;
    float m_hpLostWhileDamageFromDeepWater = 1.0f;
    bool m_damageFromDeepWater = false;
    float m_deepWaterLevel = 0.0f;
    float m_deepWaterDamageDelay = 1.0f;

protected:
    SimpleObjectTemplate() = default;
    ~SimpleObjectTemplate() override;

    // The lines of this class alone, without the base's and the sound part's.
    std::string ownScript() const;
    // Gives the object the node of a moving part and lists it for the integration; the object holds the
    // creator's reference afterwards.
    static void attachMobileNode(IObject* object, IPhysicsNode* node);

private:
    void resolveDamageLevel(const std::string& name, const Vec3& position, int32_t level);

    // Every armour of the template points at this table, so it lives as long as the template.
    ArmorDamageLevelTable m_damageLevels;
    bool m_damageLevelsPending = true;
    uint32_t m_refCount = 1;
};

}  // namespace kesk::orn2::world
