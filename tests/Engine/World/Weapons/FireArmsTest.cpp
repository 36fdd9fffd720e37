#include "Engine/World/Weapons/FireArms.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "Engine/World/IItemContainerObject.h"
#include "Engine/World/Networkable/FireArmsNetworkable.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/Weapons/FireArmsTemplate.h"
#include "Engine/World/Weapons/WeaponTemplateFixture.h"
#include "support/NeutralSimpleObjectGame.h"
#include "support/PhysicsNodeFake.h"

namespace worldtest {
namespace firearmstest {
namespace {

using Magazines = std::vector<int32_t>;

// A game that records the special game events it is asked to send.
class EventGame final : public testsupport::NeutralSimpleObjectGame {
public:
    EventGame() : m_previous(simpleObjectGame) { simpleObjectGame = this; }
    ~EventGame() override { simpleObjectGame = m_previous; }
    bool isNetworked() override { return true; }
    void sendSpecialGameEvent(int32_t kind, IPlayer* player) override {
        events.push_back(std::to_string(kind) + (player ? " to the player" : " to nobody"));
    }
    std::vector<std::string> events;

private:
    ISimpleObjectGame* m_previous;
};

// A vehicle position with a player in it and an item container whose slots the test fills.
class Holder final : public BCompositeObject<IObject>, public IPlayerControlObject, public IItemContainerObject {
public:
    Holder() : BCompositeObject<IObject>(nullptr) {}
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    void releaseSelf() override {}
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IPlayerControlObject) return static_cast<IPlayerControlObject*>(this);
        if (iid == IID_IItemContainerObject) return static_cast<IItemContainerObject*>(this);
        return iid == IID_IBase || iid == IID_IObject ? interfaceOf<IObject>(this) : nullptr;
    }
    IPlayer* getPlayer() override { return player; }

    bool isAddItemOk(IObject*, int32_t) override { return true; }
    void addItem(IObject* item, int32_t slot) override { items.at(static_cast<size_t>(slot)) = item; }
    IObject* getItem(int32_t slot) override {
        return slot >= 0 && slot < static_cast<int32_t>(items.size()) ? items[static_cast<size_t>(slot)] : nullptr;
    }
    IObject* removeItem(int32_t) override { return nullptr; }
    IObject* removeItemByObject(IObject*) override { return nullptr; }
    void setContainerValue(int32_t) override {}
    int32_t getContainerValue() override { return 0; }

    IPlayer* player = nullptr;
    std::vector<IObject*> items = std::vector<IObject*>(8, nullptr);
};

class FireArmsTest : public WeaponTemplateTest {
protected:
    ~FireArmsTest() override {
        for (IObject* weapon : m_made) weapon->destroy();
    }
    FireArmsTemplate* gun(const std::vector<std::string>& lines = {}) {
        auto* t = make<FireArmsTemplate>("FireArms", "gun" + std::to_string(++m_count));
        for (const std::string& line : lines) EXPECT_EQ(run("ObjectTemplate." + line), "") << line;
        return t;
    }
    FireArms* weapon(FireArmsTemplate* t) {
        auto* w = dynamic_cast<FireArms*>(t->createObject());
        EXPECT_NE(w, nullptr);
        if (w) m_made.push_back(w);
        return w;
    }
    FireArms* weapon(const std::vector<std::string>& lines = {}) { return weapon(gun(lines)); }
    // Ten rounds fired from the current magazine.
    static void fireTen(FireArms* w) { w->getCurrentMagazine() -= 10; }

    std::vector<IObject*> m_made;
    std::list<testsupport::PhysicsNodeFake> m_nodes;
    int m_count = 0;
};

struct MagazineCase {
    std::vector<std::string> lines;
    Magazines magazines;
    int32_t total;
    bool canFire;
};

// The list a weapon starts with: one magazine for an endless supply (whose total reads -1), the template's number
// of full ones after an empty one when it starts unloaded, [-1] for a linked weapon, and an empty list read as a
// current magazine of 0.
TEST_F(FireArmsTest, TheMagazinesFollowTheTemplate) {
    const std::vector<MagazineCase> cases = {
        {{}, {30, 30, 30}, 90, true},
        {{"numOfMag -1"}, {30}, -1, true},
        {{"numOfMag 2", "magSize 5", "startUnloaded 1"}, {0, 5, 5}, 10, false},
        {{"weaponLink 2"}, {-1}, -1, true},
        {{"numOfMag 0"}, {}, 0, true},
    };
    for (const MagazineCase& c : cases) {
        FireArms* w = weapon(c.lines);
        const std::string what = c.lines.empty() ? "defaults" : c.lines.front();
        EXPECT_EQ(w->getOwnMagazines(), c.magazines) << what;
        EXPECT_EQ(w->getTotalAmmo(), c.total) << what;
        EXPECT_EQ(w->getAmmunitionCount(), c.total) << what;
        EXPECT_EQ(w->canFire(), c.canFire) << what;
    }
    EXPECT_EQ(weapon({"numOfMag 0"})->getCurrentMagazine(), 0);
}

// A reload drops the current magazine whatever it held, refills an endless one, and makes a clip ejectable again;
// an unloaded weapon fires after its first reload.
TEST_F(FireArmsTest, AReloadTakesTheNextMagazine) {
    FireArms* rifle = weapon();
    fireTen(rifle);
    EXPECT_EQ(rifle->getTotalAmmo(), 80);
    ASSERT_TRUE(rifle->startReload());
    EXPECT_TRUE(rifle->isReloadJustStarted());
    EXPECT_FALSE(rifle->canFire()) << "busy reloading";
    rifle->ejectClip();
    EXPECT_FALSE(rifle->m_clipEjectable);
    rifle->m_reloadTimer = 0.0f;
    rifle->m_ejectTimer = 0.0f;
    rifle->endReload();
    EXPECT_EQ(rifle->getOwnMagazines(), (Magazines{30, 30})) << "the 20 rounds left are lost";
    EXPECT_TRUE(rifle->m_clipEjectable);

    FireArms* endless = weapon({"numOfMag -1"});
    fireTen(endless);
    endless->endReload();
    EXPECT_EQ(endless->getOwnMagazines(), (Magazines{30}));

    FireArms* unloaded = weapon({"startUnloaded 1"});
    EXPECT_FALSE(unloaded->canFire());
    unloaded->endReload();
    EXPECT_TRUE(unloaded->canFire());
    EXPECT_EQ(unloaded->getOwnMagazines(), (Magazines{30, 30, 30}));

    FireArms* emptyOnly = weapon({"allowReloadOnEmptyClipOnly 1"});
    EXPECT_FALSE(emptyOnly->startReload()) << "its clip is not empty";
    EXPECT_FALSE(weapon({"type 1"})->startReload()) << "a pool magazine does not reload";
    emptyOnly->m_roundConsumed = false;
    emptyOnly->endReload();
    EXPECT_EQ(emptyOnly->getOwnMagazines().size(), 3u) << "no round consumed: the magazines stay";
}

struct AddAmmoCase {
    std::vector<std::string> lines;
    int32_t dropMagazines;
    int32_t rounds;
    int32_t notTaken;
    Magazines after;
};

// Picked-up rounds make whole magazines up to the template's number and the rest comes back; one magazine fills
// up to its size; an endless weapon takes nothing.
TEST_F(FireArmsTest, AddedAmmunitionMakesWholeMagazines) {
    const std::vector<AddAmmoCase> cases = {
        {{}, 1, 45, 15, {30, 30, 30}},
        {{}, 0, 45, 45, {30, 30, 30}},
        {{}, 2, 20, 0, {30}},
        {{"numOfMag 1"}, 0, 12, 12, {30}},
        {{"numOfMag -1"}, 0, 7, 7, {30}},
    };
    for (const AddAmmoCase& c : cases) {
        FireArms* w = weapon(c.lines);
        std::vector<int32_t>& magazines = w->getMagazines();
        magazines.resize(magazines.size() - static_cast<size_t>(c.dropMagazines));
        EXPECT_EQ(w->addAmmo(c.rounds), c.notTaken) << c.rounds;
        EXPECT_EQ(w->getOwnMagazines(), c.after) << c.rounds;
    }
    FireArms* w = weapon();
    w->getMagazines().resize(1);
    w->addAmmo(20);
    EXPECT_EQ(w->getAmmunitionOverflow(), 20) << "not yet a magazine";
    w->addAmmo(10);
    EXPECT_EQ(w->getOwnMagazines(), (Magazines{30, 30}));
    EXPECT_EQ(w->getAmmunitionOverflow(), 0);
}

// A linked weapon uses the magazines and timers of the weapon its holder carries in the linked slot, once found; a
// rise of its total tells its player with a special game event of kind 0, a fall is neither told nor counted.
TEST_F(FireArmsTest, ARiseOfTheAmmunitionIsToldAndLinkedWeaponsShareMagazines) {
    EventGame game;
    Holder holder;
    int playerStandIn = 0;
    holder.player = reinterpret_cast<IPlayer*>(&playerStandIn);
    FireArms* master = weapon();
    FireArms* linked = weapon({"weaponLink 3"});
    for (IObject* part : {static_cast<IObject*>(&holder), static_cast<IObject*>(master), static_cast<IObject*>(linked)})
        if (!part->m_physicsNode) part->m_physicsNode = &m_nodes.emplace_back();
    holder.addChild(master);
    holder.addChild(linked);
    EXPECT_EQ(linked->getTotalAmmo(), -1) << "the link is not resolved yet";
    holder.items[3] = master;

    EXPECT_EQ(linked->getTotalAmmo(), 90);
    EXPECT_EQ(linked->getMaster(), master);
    fireTen(linked);
    EXPECT_EQ(master->getOwnMagazines(), (Magazines{20, 30, 30}));
    EXPECT_EQ(linked->getOwnMagazines(), (Magazines{-1}));
    linked->startReload();
    EXPECT_EQ(master->m_reloadTimer, 1.0f) << "the master's timers";

    EXPECT_EQ(linked->getAmmunitionCount(), -1) << "counted before the link was found";
    linked->notifyAmmoChange();
    EXPECT_EQ(game.events, (std::vector<std::string>{"0 to the player"}));
    EXPECT_EQ(linked->getAmmunitionCount(), 80);
    master->getMagazines().pop_back();
    linked->notifyAmmoChange();
    EXPECT_EQ(game.events.size(), 1u) << "a fall is not told";
    EXPECT_EQ(linked->getAmmunitionCount(), 80) << "nor counted";
    holder.player = nullptr;
    linked->getMagazines().push_back(30);
    linked->getMagazines().push_back(30);
    linked->notifyAmmoChange();
    EXPECT_EQ(game.events.size(), 1u) << "nobody to tell";
    EXPECT_EQ(linked->getAmmunitionCount(), 110);
    holder.removeChild(master);
    holder.removeChild(linked);
}

// A change of weapon is allowed once the fire timer has run below the round time less timeToNotAllowChange; a rate
// of 0 gives no round time rather than a division by it.
TEST_F(FireArmsTest, AChangeIsAllowedAfterTheTimeToNotAllowChange) {
    FireArms* w = weapon({"timeToNotAllowChange 0.3", "roundOfFire 2"});
    EXPECT_FLOAT_EQ(w->getChangeAllowedTime(), 0.2f);
    w->m_fireTimer = w->getRoundTime();
    EXPECT_FALSE(w->allowsItemChange()) << "just fired";
    w->m_fireTimer = 0.21f;
    EXPECT_FALSE(w->allowsItemChange());
    w->m_fireTimer = 0.19f;
    EXPECT_TRUE(w->allowsItemChange()) << "past 0.3 s after the shot";

    FireArms* free = weapon();
    EXPECT_EQ(free->getChangeAllowedTime(), -1.0f);
    free->m_fireTimer = 0.01f;
    EXPECT_FALSE(free->allowsItemChange()) << "without the setting: not while a fire interval runs";
    EXPECT_EQ(weapon({"roundOfFire 0"})->getRoundTime(), 0.0f);
}

// Heat: each shot adds, each idle tick cools to no less than 0, and a pull at 1.0 or more does not fire and starts
// the overheat wait once. Deviation recovers per update down to the minimum plus what was added once.
TEST_F(FireArmsTest, HeatAndDeviationBuildUpAndRecover) {
    FireArms* w = weapon({"heatAddWhenFire 0.4", "coolDownPerSec 3", "timeDelayOnOverHeat 2", "setFireDev 5 1 0.5",
                          "setMinDev 0.25"});
    EXPECT_TRUE(w->canOverheat());
    for (int shot = 0; shot < 3; ++shot) w->addShotHeat();
    EXPECT_FALSE(w->checkHeat());
    EXPECT_EQ(w->m_overheatTimer, 2.0f);
    w->m_overheatTimer = 0.5f;
    EXPECT_FALSE(w->checkHeat());
    EXPECT_EQ(w->m_overheatTimer, 0.5f) << "a running wait is not restarted";
    w->coolDown();
    EXPECT_FLOAT_EQ(w->getHeat(), 1.2f) << "no cooling while the wait runs";
    w->m_overheatTimer = 0.0f;
    for (int tick = 0; tick < 20; ++tick) w->coolDown();
    EXPECT_EQ(w->getHeat(), 0.0f);
    EXPECT_TRUE(w->checkHeat());
    EXPECT_FALSE(weapon()->canOverheat());

    w->m_fireDeviation = 2.0f;
    w->updateDeviation(false);
    EXPECT_FLOAT_EQ(w->getDeviation(), 1.75f);
    w->setMiscDeviationAndUpdate(1.0f);
    EXPECT_FLOAT_EQ(w->getDeviation(), 2.25f);
    w->updateDeviation(false);
    EXPECT_FLOAT_EQ(w->getDeviation(), 1.75f) << "the extra counts in one more update, then goes";
    w->updateDeviation(false);
    w->updateDeviation(false);
    w->updateDeviation(false);
    EXPECT_FLOAT_EQ(w->getDeviation(), 0.25f);
}

// The readiness tests the soldier asks: primary fire only on the fire input, not while reloading; a fire-once
// weapon is ready again in the tick of its shot but not while the interval runs.
TEST_F(FireArmsTest, TheReadinessTestsFollowTheTimers) {
    FireArms* w = weapon({"fireOnce 1", "roundOfFire 4"});
    EXPECT_TRUE(w->canFirePrimary());
    EXPECT_TRUE(w->isPrimaryFireReady());
    w->m_fireTimer = w->getRoundTime();
    EXPECT_TRUE(w->canFirePrimary()) << "the tick of the shot";
    EXPECT_TRUE(w->isFiring());
    w->m_fireTimer = 0.1f;
    EXPECT_FALSE(w->canFirePrimary());
    EXPECT_FALSE(w->isIdle());
    w->m_fireTimer = 0.0f;
    w->m_reloadTimer = 0.5f;
    EXPECT_FALSE(w->canFirePrimary());
    EXPECT_FALSE(weapon({"inputFire 7"})->canFirePrimary());
    FireArms* empty = weapon({"numOfMag 1"});
    empty->getCurrentMagazine() = 0;
    EXPECT_FALSE(empty->canFirePrimary());
    EXPECT_EQ(empty->getAmmo(), 0);
}

struct ReplicaCase {
    std::vector<std::string> lines;
    int32_t rounds;
    int32_t magazines;
};

// What the fire-arms networkable reads of a weapon: its rounds and magazines as the template gives them (30 and 3;
// 0 and 4 unloaded; -1 magazines when unlimited); what it reads back cuts or fills the list and loads the current
// magazine, raising the empty- or loaded-magazine flag.
TEST_F(FireArmsTest, TheNetworkableReadsAndLoadsTheMagazines) {
    const std::vector<ReplicaCase> cases = {
        {{}, 30, 3}, {{"startUnloaded 1"}, 0, 4}, {{"numOfMag -1"}, 30, -1}, {{"numOfMag 0"}, 0, 0},
    };
    // The weapon as its networkable sees it, bound as it is attached.
    const auto bound = [](FireArms* w) {
        return FireArmsNetworkableTraits::viewOf(w, FireArmsNetworkableTraits::bind(w));
    };
    for (const ReplicaCase& c : cases) {
        FireArmsRecord r;
        FireArmsNetworkableTraits::captureInit(bound(weapon(c.lines)), r);
        EXPECT_EQ(r.rounds, c.rounds) << c.rounds << " " << c.magazines;
        EXPECT_EQ(r.magazines, c.magazines) << c.rounds << " " << c.magazines;
    }
    FireArms* w = weapon();
    w->m_clipEjectable = false;
    FireArmsRecord read;
    read.rounds = 12;
    read.magazines = 2;
    FireArmsNetworkableTraits::applyRead(bound(w), read, 3, false, false);
    EXPECT_EQ(w->getOwnMagazines(), (Magazines{12, 30}));
    EXPECT_TRUE(w->m_clipEjectable);
    read.rounds = 0;
    read.magazines = 3;
    FireArmsNetworkableTraits::applyRead(bound(w), read, 3, false, false);
    EXPECT_EQ(w->getOwnMagazines(), (Magazines{0, 30, 30}));
    EXPECT_TRUE(w->m_ejectRequested);
}

}  // namespace
}  // namespace firearmstest
}  // namespace worldtest
