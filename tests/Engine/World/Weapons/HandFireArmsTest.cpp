#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/IItemContainerObject.h"
#include "Engine/World/ObjectManager.h"
#include "Engine/World/Soldier/IFiringSoldier.h"
#include "Engine/World/TreeFakes.h"
#include "Engine/World/Weapons/HandFireArms.h"
#include "Engine/World/Weapons/HandFireArmsTemplate.h"
#include "Engine/World/Weapons/WeaponTemplateFixture.h"
#include "Engine/World/WorldCommandFakes.h"
#include "support/NeutralSimpleObjectGame.h"

namespace worldtest {
namespace handfirearmstest {
namespace {

// The clock the weapons read while a test runs.
double g_now = 100.0;
double testClock() { return g_now; }

// A soldier as his hand weapon sees him: a root with a soldier template, a stance, the input of his update, and
// item slots by number.
class Carrier final : public BCompositeObject<IObject>, public IFiringSoldier, public IItemContainerObject {
public:
    Carrier() : BCompositeObject<IObject>(&soldierTemplate) { setComponent(IID_IPhysicsNode, &node); }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    void releaseSelf() override {}
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IItemContainerObject) return static_cast<IItemContainerObject*>(this);
        return iid == IID_IBase || iid == IID_IObject ? interfaceOf<IObject>(this) : nullptr;
    }

    int32_t getWeaponStance() override { return stance; }
    const kesk::vd::PlayerInput* getWeaponInput() override { return &input; }
    void hold(uint32_t id, float value) {
        input.setPresent(id, true);
        input.m_values[id] = value;
    }

    bool isAddItemOk(IObject*, int32_t slot) override { return slots.find(slot) == slots.end(); }
    void addItem(IObject* item, int32_t slot) override {
        if (slot < 0) slot = queryAs<IItemObject>(item, IID_IItemObject)->getItemIndex();
        slots[slot] = item;
    }
    IObject* getItem(int32_t slot) override {
        const auto found = slots.find(slot);
        return found == slots.end() ? nullptr : found->second;
    }
    IObject* removeItem(int32_t slot) override {
        IObject* item = getItem(slot);
        slots.erase(slot);
        return item;
    }
    IObject* removeItemByObject(IObject* item) override {
        for (const auto& [slot, held] : slots)
            if (held == item) return removeItem(slot);
        return nullptr;
    }
    void setContainerValue(int32_t) override {}
    int32_t getContainerValue() override { return 0; }

    ClassTemplate soldierTemplate{"soldier", CID_VDSoldierTemplate};
    FakePhysicsNode node;
    int32_t stance = 0;
    kesk::vd::PlayerInput input;
    std::map<int32_t, IObject*> slots;
};

// The game's notices to players.
class NoticeGame final : public testsupport::NeutralSimpleObjectGame {
public:
    NoticeGame() : m_previous(simpleObjectGame) { simpleObjectGame = this; }
    ~NoticeGame() override { simpleObjectGame = m_previous; }
    NoticeGame(const NoticeGame&) = delete;
    NoticeGame& operator=(const NoticeGame&) = delete;
    bool isNetworked() override { return true; }
    void sendSpecialGameEvent(int32_t kind, IPlayer* player) override {
        notices.push_back(std::to_string(kind) + " to " + player->getName());
    }
    std::vector<std::string> notices;

private:
    ISimpleObjectGame* m_previous;
};

class HandFireArmsTest : public WeaponTemplateTest {
protected:
    HandFireArmsTest() : m_clock(HandFireArms::s_clock) { HandFireArms::s_clock = &testClock; }
    ~HandFireArmsTest() override {
        HandFireArms::s_clock = m_clock;
        for (IObject* weapon : m_made) {
            if (weapon->m_parent) weapon->m_parent->removeChild(weapon);
            weapon->destroy();
        }
        objects->removeAllObjects();
        objects->deleteKilledObjects();
    }
    HandFireArmsTemplate* rifle(const std::vector<std::string>& lines = {}) {
        if (!manager->getTemplate("round")) make<IObjectTemplate>("Projectile", "round");
        auto* t = make<HandFireArmsTemplate>("HandFireArms", "rifle" + std::to_string(++m_count));
        EXPECT_EQ(run("ObjectTemplate.projectileTemplate round"), "");
        for (const std::string& line : lines) EXPECT_EQ(run("ObjectTemplate." + line), "") << line;
        return t;
    }
    HandFireArms* weapon(HandFireArmsTemplate* t) {
        auto* w = dynamic_cast<HandFireArms*>(t->createObject());
        EXPECT_NE(w, nullptr);
        if (!w) return nullptr;
        m_made.push_back(w);
        w->init();
        // Shots count without projectiles in flight.
        w->setNoProjectiles(true);
        return w;
    }
    HandFireArms* carried(const std::vector<std::string>& lines = {}) {
        HandFireArms* w = weapon(rifle(lines));
        if (!w->m_physicsNode) w->setComponent(IID_IPhysicsNode, &m_nodes.emplace_back());
        soldier.addChild(w);
        EXPECT_EQ(w->m_parent, &soldier);
        return w;
    }
    // The object manager's updates of a category no object has: only the posted messages move on.
    void pass(float seconds) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.025f) objects->updateObjects(0.025f, 99, 0);
    }

    Carrier soldier;
    std::vector<IObject*> m_made;
    std::list<FakePhysicsNode> m_nodes;
    int m_count = 0;

private:
    double (*m_clock)();
};

// A fresh template writes, after the fire-arms lines, the four spread lines with their defaults and no item lines;
// its base lines say it is made outside the grid. Set values come back in the order the commands take them, the
// item lines join once set, and the empty-weapon rule is never written.
TEST_F(HandFireArmsTest, TheWriterGivesTheSpreadLinesAlwaysAndTheItemLinesWhenSet) {
    HandFireArmsTemplate* t = rifle();
    EXPECT_EQ(linesAfter<FireArmsTemplate>(t),
              "ObjectTemplate.setTurnDev 0 0 0 0\nObjectTemplate.setSpeedDev 0 0 0 0\n"
              "ObjectTemplate.setMiscDev 0 0 0\nObjectTemplate.setDevMod 1 1 1\n");
    EXPECT_NE(saved(t).find("ObjectTemplate.createNotInGrid 1\n"), std::string::npos) << saved(t);
    EXPECT_NE(saved(t).find("ObjectTemplate.create HandFireArms " + t->getName() + "\n"), std::string::npos);

    for (const char* line : {"setTurnDev 5 1 2 3", "setSpeedDev 4 0.5 0.25 1", "setMiscDev 3 2 1",
                             "setDevMod 1 0.5 0.25", "itemIndex 3", "itemType 2", "cantSelectWhenNoAmmo 1"})
        EXPECT_EQ(run(std::string("ObjectTemplate.") + line), "") << line;
    EXPECT_EQ(t->m_turnDevMax, 5.0f);
    EXPECT_EQ(t->m_turnDevLookY, 1.0f);
    EXPECT_EQ(t->m_turnDevLookX, 2.0f);
    EXPECT_EQ(t->m_turnDevDecrease, 3.0f);
    EXPECT_EQ(linesAfter<FireArmsTemplate>(t),
              "ObjectTemplate.itemType 2\nObjectTemplate.itemIndex 3\nObjectTemplate.setTurnDev 5 1 2 3\n"
              "ObjectTemplate.setSpeedDev 4 0.5 0.25 1\nObjectTemplate.setMiscDev 3 2 1\n"
              "ObjectTemplate.setDevMod 1 0.5 0.25\n");
    EXPECT_EQ(run("ObjectTemplate.cantSelectWhenNoAmmo"), "1");
    EXPECT_EQ(run("ObjectTemplate.itemIndex"), "3");

    // Read back, the copy has the same lines and the empty-weapon rule off.
    const std::string script = saved(t);
    auto* copy = make<HandFireArmsTemplate>("HandFireArms", "copy");
    runBack(script, "ObjectTemplate.create HandFireArms " + t->getName());
    EXPECT_EQ(linesAfter<FireArmsTemplate>(copy), linesAfter<FireArmsTemplate>(t));
    EXPECT_FALSE(copy->m_cantSelectWhenNoAmmo);
}

// The template serves the fire-arms and animated-bundle commands as well as its own, and its weapons are items of
// its slot that a drawn soldier waits half a second to use.
TEST_F(HandFireArmsTest, ATemplateIsAFireArmsTemplateAndAnItemTemplate) {
    HandFireArmsTemplate* t = rifle({"itemIndex 4", "itemType 7"});
    for (uint32_t kind : {CID_HandFireArmsTemplate, CID_FireArmsTemplate, CID_AnimatedBundleTemplate})
        EXPECT_EQ(t->queryClass(kind), t) << kind;
    EXPECT_EQ(t->queryClass(CID_FireArmsBundleTemplate), nullptr);
    auto* asItem = queryAs<IItemTemplate>(static_cast<IObjectTemplate*>(t), IID_IItemTemplate);
    ASSERT_NE(asItem, nullptr);
    EXPECT_EQ(asItem->getItemIndex(), 4);
    EXPECT_EQ(t->m_delayToUse, 0.5f);
    EXPECT_TRUE(t->getFlags() & createNotInGrid);

    HandFireArms* w = weapon(t);
    auto* item = queryAs<IItemObject>(static_cast<IObject*>(w), IID_IItemObject);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getItemIndex(), 4);
    EXPECT_EQ(item->getItemType(), 7);
    EXPECT_TRUE(w->isHandFireArm());
}

// One case of the spread: the template's settings, the soldier's stance and input, the accumulators it starts
// with, and those after the updates.
struct SpreadCase {
    const char* what;
    std::vector<std::string> lines;
    int32_t stance;
    std::vector<std::pair<uint32_t, float>> input;
    bool fired;
    float speed0, turn0, misc0;
    int updates;
    float speed, turn, misc;
};

// Each update adds the template's value times the stance factor squared less the decrease over the factor, up to
// the maximum times the factor; one above its bound sinks to it while input goes on; no input sinks to 0.
TEST_F(HandFireArmsTest, TheSpreadFollowsTheSoldiersInputScaledByHisStance) {
    using namespace kesk::orn2::io;
    const std::vector<SpreadCase> cases = {
        {"crouched throttle, once", {"setSpeedDev 10 2 0 0.1", "setDevMod 1 0.5 0.25"}, 1, {{c_PIThrottle, 1.0f}},
         false, 0, 0, 0, 1, 0.3f, 0, 0},
        {"crouched throttle, to the bound", {"setSpeedDev 10 2 0 0.1", "setDevMod 1 0.5 0.25"}, 1,
         {{c_PIThrottle, -1.0f}}, false, 0, 0, 0, 20, 5.0f, 0, 0},
        {"above the bound, sinks to it", {"setSpeedDev 5 1 0 0.5", "setDevMod 1 0.5 0.25"}, 1, {{c_PIThrottle, 1.0f}},
         false, 4.0f, 0, 0, 1, 3.0f, 0, 0},
        {"above the bound, stops at it", {"setSpeedDev 5 1 0 0.5", "setDevMod 1 0.5 0.25"}, 1, {{c_PIThrottle, 1.0f}},
         false, 4.0f, 0, 0, 3, 2.5f, 0, 0},
        {"throttle of exactly 0.01", {"setSpeedDev 10 2 0 0"}, 0, {{c_PIThrottle, 0.01f}}, false, 0, 0, 0, 1, 0, 0, 0},
        {"throttle just above 0.01", {"setSpeedDev 10 2 0 0"}, 0, {{c_PIThrottle, 0.0101f}}, false, 0, 0, 0, 1, 2.0f, 0,
         0},
        {"yaw counts with the throttle", {"setSpeedDev 10 2 1 0"}, 0, {{c_PIThrottle, 1.0f}, {c_PIYaw, -0.5f}}, false,
         0, 0, 0, 1, 3.0f, 0, 0},
        {"no input sinks to 0", {"setSpeedDev 10 2 0 1", "setTurnDev 10 1 1 1", "setMiscDev 10 1 1"}, 0, {}, false,
         1.5f, 0.5f, 3.0f, 1, 0.5f, 0, 2.0f},
        {"looking turns by the amount", {"setTurnDev 10 3 2 0"}, 0, {{c_PIMouseLookX, -0.5f}, {c_PIMouseLookY, 0.25f}},
         false, 0, 0, 0, 1, 0, 1.75f, 0},
        {"firing, lying", {"setMiscDev 10 2 0", "setDevMod 1 0.5 0.5"}, 2, {}, true, 0, 0, 0, 2, 0, 0, 1.0f},
        {"a stance factor of 0 gives none", {"setSpeedDev 10 2 0 1", "setDevMod 0 1 1"}, 0, {{c_PIThrottle, 1.0f}},
         true, 2.0f, 1.0f, 1.0f, 1, 0, 0, 0},
    };
    for (const SpreadCase& c : cases) {
        SCOPED_TRACE(c.what);
        HandFireArms* w = carried(c.lines);
        soldier.stance = c.stance;
        soldier.input = kesk::vd::PlayerInput();
        for (const auto& [id, value] : c.input) soldier.hold(id, value);
        w->setAccumulators(c.speed0, c.turn0, c.misc0);
        for (int i = 0; i < c.updates; ++i) w->updateDeviation(c.fired);
        EXPECT_NEAR(w->getSpeedDev(), c.speed, 1e-5f);
        EXPECT_NEAR(w->getTurnDev(), c.turn, 1e-5f);
        EXPECT_NEAR(w->getMiscDev(), c.misc, 1e-5f);
        EXPECT_TRUE(std::isfinite(w->getDeviation()));
        soldier.removeChild(w);
    }
}

// The total is the firing deviation (recovering by its rate over the stance factor) plus the minimum, the three
// accumulators and the one-shot extra, which is used up; a weapon lying in the world keeps the fire arms' own.
TEST_F(HandFireArmsTest, TheTotalSpreadAddsTheAccumulatorsAndAWeaponLyingFreeKeepsThePlainOne) {
    const std::vector<std::string> lines = {"setFireDev 5 1 0.5", "setMinDev 0.25", "setSpeedDev 10 2 0 0",
                                            "setDevMod 1 0.5 1"};
    HandFireArms* held = carried(lines);
    soldier.stance = 1;
    soldier.hold(kesk::orn2::io::c_PIThrottle, 1.0f);
    held->m_fireDeviation = 3.0f;
    held->m_miscDeviation = 0.125f;
    held->updateDeviation(false);
    // 3 - 0.5 / 0.5, 0.25, 2 x 0.5 x 0.5, the extra.
    EXPECT_FLOAT_EQ(held->getFireDeviation(), 2.0f);
    EXPECT_FLOAT_EQ(held->getDeviation(), 2.0f + 0.25f + 0.5f + 0.125f);
    EXPECT_EQ(held->m_miscDeviation, 0.0f);
    EXPECT_FLOAT_EQ(held->getDeviationModifier(), 0.5f);

    HandFireArms* free = weapon(rifle(lines));
    free->m_fireDeviation = 3.0f;
    free->updateDeviation(true);
    EXPECT_FLOAT_EQ(free->getDeviation(), 2.5f + 0.25f);
    EXPECT_EQ(free->getSpeedDev(), 0.0f);
    EXPECT_EQ(free->getDeviationModifier(), 1.0f);
}

// A drawn weapon ignores fire until its ready message comes a tenth of a second later; drawing it again changes
// nothing and posts no second message; put away, it sleeps again and drops a shot's interval.
TEST_F(HandFireArmsTest, ADrawnWeaponFiresOnlyOnceItsReadyMessageHasCome) {
    HandFireArms* w = carried({"roundOfFire 2"});
    w->handleMessage(c_fireMessage, 0);
    EXPECT_EQ(w->getFireTimer(), 0.0f) << "a new weapon waits to be drawn";

    EXPECT_TRUE(w->enable());
    EXPECT_FALSE(w->enable()) << "drawn already";
    EXPECT_TRUE(objects->hasPendingMessage(w));
    EXPECT_FALSE(w->m_flags & disabled);
    pass(0.05f);
    w->handleMessage(c_fireMessage, 0);
    EXPECT_EQ(w->getFireTimer(), 0.0f) << "not ready yet";
    EXPECT_FALSE(w->isItem());
    pass(0.075f);
    EXPECT_TRUE(w->isItem()) << "ready, it can fire";
    EXPECT_FALSE(objects->hasPendingMessage(w)) << "one ready message for the two draws";
    w->handleMessage(c_fireMessage, 0);
    EXPECT_FLOAT_EQ(w->getFireTimer(), 0.5f) << "fired";

    w->disable();
    EXPECT_TRUE(w->m_flags & disabled);
    EXPECT_FALSE(w->m_flags & hasUpdate);
    EXPECT_EQ(w->getFireTimer(), 0.0f);
    EXPECT_FALSE(w->isItem());
    EXPECT_FALSE(w->isSelected());
}

// With the empty-weapon rule, a weapon of no rounds cannot be drawn and one of unlimited rounds can; without the
// rule an empty one can.
TEST_F(HandFireArmsTest, TheEmptyWeaponRuleRefusesNoRoundsButNotUnlimitedOnes) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        bool drawn;
    };
    for (const Case& c : std::vector<Case>{{"no rounds", {"cantSelectWhenNoAmmo 1", "numOfMag 0"}, false},
                                           {"unlimited", {"cantSelectWhenNoAmmo 1", "numOfMag -1"}, true},
                                           {"rule off", {"numOfMag 0"}, true},
                                           {"rounds left", {"cantSelectWhenNoAmmo 1"}, true}}) {
        HandFireArms* w = carried(c.lines);
        EXPECT_EQ(w->enable(), c.drawn) << c.what;
        EXPECT_EQ(objects->hasPendingMessage(w), c.drawn) << c.what;
    }
}

// A weapon of magazine type 1 refills its magazine for the time it was away: reload time 0.1 for 2 s gives 6
// rounds, never beyond the magazine's size.
TEST_F(HandFireArmsTest, AMagazineOfTypeOneRefillsWhileAway) {
    HandFireArms* w = carried({"magType 1", "reloadTime 0.1", "magSize 20"});
    w->getCurrentMagazine() = 10;
    g_now = 100.0;
    w->enable();
    w->disable();
    g_now = 102.0;
    w->enable();
    EXPECT_EQ(w->getCurrentMagazine(), 16);
    w->disable();
    g_now = 1e6;
    w->enable();
    EXPECT_EQ(w->getCurrentMagazine(), 20) << "capped";
    g_now = 100.0;
}

// Attached, the weapon takes its slot in the carrier's container under its owner's id; detached, it leaves the
// slot and its owner, a reload under way dropped. A rise of the ammunition is told to the owner once.
TEST_F(HandFireArmsTest, AttachDetachAndTheAmmunitionNotice) {
    PlayersById players;
    NoticeGame game;
    FakePlayer* owner = players.add("owner");
    owner->id = 5;
    HandFireArms* w = weapon(rifle({"itemIndex 3", "magSize 10", "numOfMag 2"}));
    EXPECT_TRUE(w->attachTo(owner, &soldier));
    EXPECT_EQ(soldier.getItem(3), w);
    EXPECT_EQ(w->getOwnerId(), 5);

    w->getCurrentMagazine() = 4;
    w->notifyAmmoChange();
    EXPECT_TRUE(game.notices.empty()) << "fewer rounds";
    EXPECT_EQ(w->getAmmunitionCount(), 20);
    w->getCurrentMagazine() = 10;
    w->getMagazines().push_back(5);
    w->notifyAmmoChange();
    EXPECT_EQ(game.notices, std::vector<std::string>{"0 to owner"});
    EXPECT_EQ(w->getAmmunitionCount(), 25);

    w->getReloadTimer() = 0.5f;
    EXPECT_TRUE(w->detach(owner, &soldier));
    EXPECT_EQ(soldier.getItem(3), nullptr);
    EXPECT_EQ(w->getOwnerId(), -1);
    EXPECT_EQ(w->getReloadTimer(), 0.0f);
    EXPECT_FALSE(w->attachTo(owner, nullptr));
}

}  // namespace
}  // namespace handfirearmstest
}  // namespace worldtest
