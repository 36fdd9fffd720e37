#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../ArmorFakes.h"
#include "Engine/World/AnimatedBundle.h"
#include "Engine/World/IItemObject.h"
#include "Engine/World/Kits/ItemTemplate.h"
#include "Engine/World/SimpleObject.h"
#include "Engine/World/Soldier/ISoldierWeapon.h"
#include "Engine/World/Weapons/FireArmsTemplate.h"
#include "SoldierFixture.h"
#include "support/LayeredSimpleObjectGame.h"
#include "support/RecordingSimpleObjectGame.h"

namespace worldtest {

// A hand weapon as the soldier sees it: an animated bundle of a fire-arms template that is an item and answers the
// weapon questions as the test sets them, and records the states it is told to play by name.
class TestWeapon final : public AnimatedBundle, public IItemObject, public ISoldierWeapon {
public:
    TestWeapon(FireArmsTemplate* t, int32_t index) : AnimatedBundle(t), itemIndex(index) {}

    uint32_t addRef() override { return AnimatedBundle::addRef(); }
    uint32_t release() override { return AnimatedBundle::release(); }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IItemObject) return interfaceOf<IItemObject>(this);
        return AnimatedBundle::queryInterface(iid);
    }
    void setAnimationStateByName(const std::string& name) override {
        played.push_back(name);
        AnimatedBundle::setAnimationStateByName(name);
    }

    bool attachTo(IPlayer*, IObject*) override { return false; }
    bool detach(IPlayer*, IObject*) override { return false; }
    void setOwnerId(int32_t id) override { ownerId = id; }
    int32_t getOwnerId() override { return ownerId; }
    void setItemType(int32_t) override {}
    int32_t getItemType() override { return 0; }
    bool enable() override {
        if (enabled) return false;
        enabled = true;
        setFlags(0, disabled);
        return true;
    }
    void disable() override {
        enabled = false;
        setFlags(disabled, 0);
    }
    int32_t getItemIndex() override { return itemIndex; }
    bool isItem() override { return true; }

    void handleMessage(uint32_t message, uint32_t argument) override {
        messages.push_back(message);
        AnimatedBundle::handleMessage(message, argument);
    }
    void updateAnimation(float dt, float second) override {
        refreshes.push_back(dt);
        AnimatedBundle::updateAnimation(dt, second);
    }
    float getReloadTimeSetting() override { return reloadTime; }
    bool hasRecoilForce() override { return recoil; }
    bool goesBackOnRecoil() override { return goBack; }
    RandomDistribution getRecoilForceUp() override { return recoilUp; }
    RandomDistribution getRecoilForceLeftRight() override { return recoilSide; }
    bool isReloadStarting() override { return reloadStarting; }

    bool isPrimaryFireReady() override { return ready; }
    bool isAltFireReady() override { return ready; }
    bool isZoomed() override { return false; }
    void setZoomed(bool) override {}
    bool isFiring() override { return false; }
    void setFiring(bool) override {}
    int32_t getAmmo() override { return rounds; }
    bool isIdle() override { return ready; }
    float getZoomFov() override { return 1.0f; }
    bool changesWeaponWhenNoAmmo() override { return false; }
    bool isHandFireArm() override { return true; }
    void updateDeviation(bool) override {}
    int32_t getFirstMagazineRounds() override { return rounds; }
    bool allowsItemChange() override { return changeAllowed; }

    int32_t itemIndex;
    int32_t ownerId = -1;
    bool enabled = true;
    bool ready = true;
    int32_t rounds = 5;
    bool changeAllowed = true;
    std::vector<std::string> played;
    std::vector<uint32_t> messages;
    // The time step of each pose refresh it was given.
    std::vector<float> refreshes;
    float reloadTime = 0.0f;
    bool recoil = false;
    bool goBack = false;
    bool reloadStarting = false;
    RandomDistribution recoilUp;
    RandomDistribution recoilSide;

private:
    ~TestWeapon() override = default;
};

// The game's damage road as the server runs it, over the game it was made after: each damage is recorded and
// reaches the object's own damage operation.
class DamageRoad final : public testsupport::LayeredSimpleObjectGame {
public:
    bool hasServerPart() override { return true; }

    struct Hit {
        IObject* object;
        float amount;
        Vec3 position;
    };
    bool damageObject(IObject* object, float amount, int32_t, int32_t, int32_t, const Vec3& position, int32_t, bool,
                      bool) override {
        hits.push_back({object, amount, position});
        if (auto* simple = dynamic_cast<SimpleObject*>(object)) simple->addDamage(amount);
        return false;
    }
    void handleExplosion(const Vec3&, float, int32_t, float, int32_t, int32_t, int32_t, int32_t, float, IObject*,
                         float, bool, int32_t) override {}

    std::vector<Hit> hits;
};

// A soldier whose last hit the test sets, and whose ladder end it counts.
class HitSoldier final : public VDSoldier {
public:
    using VDSoldier::VDSoldier;
    Vec3 hitDirection;
    int32_t hitBone = -1;
    bool hasHit = false;
    IObject* ladder = nullptr;
    int32_t climbsStopped = 0;
    // A roof the segment straight down meets, at this height; none while not set.
    bool hasRoof = false;
    float roofY = 0.0f;
    Vec3 roofNormal{0.0f, 1.0f, 0.0f};

protected:
    bool findSurfaceBelow(const Vec3& from, Vec3& contact, Vec3& normal) override {
        if (!hasRoof || from.y < roofY) return false;
        contact = Vec3(from.x, roofY, from.z);
        normal = roofNormal;
        return true;
    }
    bool readLastHit(Vec3& direction, int32_t& bone) override {
        direction = hitDirection;
        bone = hitBone;
        return hasHit;
    }
    IObject* getLadder() override { return ladder; }
    void stopClimbing() override {
        ++climbsStopped;
        ladder = nullptr;
    }
};

// Soldiers with armour in a networked game whose damage road reaches them, the lower-body states of each stance and
// of the hands' and the body's special cases, and item and weapon templates to carry.
class SoldierRulesFixture : public SoldierFixture {
protected:
    SoldierRulesFixture() {
        states.add(vdtest::FakeState{"Lb_Stand"}).add(vdtest::FakeState{"Ub_Stand"});
        states.add(vdtest::FakeState{"Lb_Crouch", 0x20}).add(vdtest::FakeState{"Lb_Lie", 0x40});
        states.add(vdtest::FakeState{"Lb_Swim", 0x08}).add(vdtest::FakeState{"Lb_Climb", 0x10});
        states.add(vdtest::FakeState{"Lb_Busy", 0x02});
        for (const char* name :
             {"Ub_DieInVehicle", "Lb_DieHitGround", "Ub_DieHitGround", "Lb_ExplosionLandFrontSurvive",
              "Ub_ExplosionLandFrontSurvive", "Lb_ExplosionLandBackSurvive", "Ub_ExplosionLandBackSurvive",
              "Lb_ExplosionLandFront", "Ub_ExplosionLandFront", "Lb_ExplosionLandBack", "Ub_ExplosionLandBack",
              "Lb_ExplosionBounceBack", "Ub_ExplosionBounceBack", "Lb_ExplosionBounceFront",
              "Ub_ExplosionBounceFront"})
            states.add(vdtest::FakeState{name});
        states.addSoldierStates();
        t = soldierTemplate("rules_soldier", {"ObjectTemplate.setAnimationState 0 Lb_Stand",
                                              "ObjectTemplate.setAnimationState 1 Ub_Stand"});
    }
    ~SoldierRulesFixture() override {
        // The armours go back to their pool before the pool goes; the latest first, as items made after their
        // soldier go with it once they are its parts.
        for (auto at = m_made.rbegin(); at != m_made.rend(); ++at) (*at)->destroy();
        m_made.clear();
        objects->removeAllObjects();
        objects->deleteKilledObjects();
    }

    HitSoldier* armed(float hitPoints = 100.0f) {
        HitSoldier* s = adopt(new HitSoldier(t));
        fitArmor(*s, hitPoints);
        s->setTransform(Mat4::identity());
        return s;
    }
    IObject* plainObject(const std::string& name = "Rock") {
        if (!manager->getTemplate(name)) plain("SimpleObject", name);
        return adopt(manager->getTemplate(name)->createObject());
    }
    static int32_t index(const std::string& name) { return vdtest::FakeStateMachine::index(name); }
    static Armor* armorOf(IObject* object) {
        return static_cast<Armor*>(static_cast<IArmor*>(
            static_cast<IBase*>(object->getComponent(IID_IArmor, IID_IArmor))));
    }
    // An item template of the slot, made once per name.
    IObject* itemOf(const std::string& name, int32_t slot) {
        if (!manager->getTemplate(name)) {
            auto* made = dynamic_cast<ItemTemplate*>(plain("Item", name));
            made->setItemIndex(slot);
        }
        return adopt(manager->getTemplate(name)->createObject());
    }
    TestWeapon* weapon(const std::string& name, int32_t slot, const std::vector<std::string>& lines = {}) {
        auto* w = dynamic_cast<FireArmsTemplate*>(manager->getTemplate(name));
        if (!w) w = dynamic_cast<FireArmsTemplate*>(plain("FireArms", name, lines));
        return adopt(new TestWeapon(w, slot));
    }

    ScopedArmorPool armorPool;
    testsupport::RecordingSimpleObjectGame game;
    DamageRoad road;
    VDSoldierTemplate* t = nullptr;
};

}  // namespace worldtest
