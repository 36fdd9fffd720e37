#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/Bundle.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/GameTemplateClassIds.h"

namespace kesk::orn2::world {

class FireArms;
class FireArmsCallback;

// The template of a vehicle's group of fire arms that fire as one weapon: the group's rate of fire and reload time,
// and whether a shot goes to every fire arms at once rather than to one in turn. The group's inputs and magazine
// count are kept and written back; the group itself reads neither.
class FireArmsBundleTemplate final : public BundleTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_FireArmsBundleTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    IObject* createObject() override;
    bool saveAsScript(io::IStream* out) override;

    // Player-input ids: c_PIFire and c_PIAction.
    int32_t m_inputFire = 8;
    int32_t m_inputReload = 9;
    // Shots a second: each accepted fire message holds the group for 1 / roundOfFire seconds.
    float m_roundOfFire = 10.0f;
    float m_reloadTime = 1.0f;
    int32_t m_numOfMag = 3;
    bool m_fireAllAtOnce = false;

private:
    FireArmsBundleTemplate() = default;
    ~FireArmsBundleTemplate() override = default;
};

// A group of fire arms of a vehicle that fires as one weapon. Its fire arms are its direct parts whose template is
// a fire-arms template exactly (hand fire arms and deeper parts do not count), in child order. A fire message goes
// to the next of them in turn, or to all at once, and holds the group for its interval; a reload message holds it
// for its reload time, starts the turn over at the first and reaches every part. Other messages pass to the parts.
// It has no ammunition of its own: its queries answer from its fire arms.
//
// Seam: the AI's model of a weapon (component 9990004) exists for fire arms only; a bundle's model, told of its init
// as every simple object's is, will reach the fire arms through addFireCallback, setNoProjectiles and
// setMiscDeviationAndUpdate below.
class FireArmsBundle final : public Bundle {
public:
    explicit FireArmsBundle(FireArmsBundleTemplate* objectTemplate);

    // Counts the group's timers down; a physics-only pass (update flag 0x4) does nothing.
    void update(float dt, uint32_t updateFlags) override;
    void handleMessage(uint32_t message, uint32_t argument) override;

    // The sum of its fire arms' rounds, -1 as soon as one has unlimited rounds; 0 without fire arms.
    virtual int32_t getTotalAmmo();
    // Always empty: the magazines are the fire arms'.
    virtual std::vector<int32_t>& getMagazines();
    // The first fire arms' projectile; null without fire arms.
    virtual IObjectTemplate* getProjectileTemplate();
    virtual Mat4 getFireTransform() { return getTransform(); }
    virtual Vec3 getFirePosition() { return getTransform().row(3); }

    // Applied to each of its fire arms.
    void addFireCallback(FireArmsCallback* callback);
    void setNoProjectiles(bool on);
    void setMiscDeviationAndUpdate(float deviation);

    int32_t getFireIndex() const { return m_fireIndex; }
    float getGroupReloadTimer() const { return m_groupReloadTimer; }
    float getGroupFireTimer() const { return m_groupFireTimer; }
    // Its fire arms in child order, the count of them, and one of them (null past the count).
    int32_t countFireArms();
    FireArms* fireArmsAt(int32_t position);
    FireArmsBundleTemplate* getFireArmsBundleTemplate() const;

private:
    ~FireArmsBundle() override = default;
    bool isHeld() const { return m_groupReloadTimer > 0.0f || m_groupFireTimer > 0.0f; }
    template <typename F>
    void forEachFireArms(F&& f);

    int32_t m_fireIndex = 0;
    float m_groupReloadTimer = 0.0f;
    float m_groupFireTimer = 0.0f;
    std::vector<int32_t> m_magazineList;
};

static_assert(sizeof(FireArmsBundle) <= c_objectPoolElementSize, "FireArmsBundle does not fit objectPool");

}  // namespace kesk::orn2::world
