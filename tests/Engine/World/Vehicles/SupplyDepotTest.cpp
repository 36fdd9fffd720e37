#include "Engine/World/Vehicles/SupplyDepot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../ArmorFakes.h"
#include "../SimpleObjectFakes.h"
#include "../TestGamePlayer.h"
#include "../Weapons/WeaponTemplateFixture.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/PlayerManager.h"
#include "Engine/World/Weapons/FireArms.h"
#include "Engine/World/Weapons/FireArmsTemplate.h"
#include "support/RecordingSimpleObjectGame.h"
#include "support/ScriptedCLibraryRandom.h"

namespace worldtest {
namespace supplydepottest {
namespace {

// A weapon that records the rounds it is handed and takes them while it has room.
class CountingArms final : public FireArms {
public:
    explicit CountingArms(FireArmsTemplate* t) : FireArms(t) {}
    int32_t addAmmo(int32_t rounds) override {
        handed.push_back(rounds);
        const int32_t taken = std::min(rounds, room);
        room -= taken;
        return rounds - taken;
    }
    std::vector<int32_t> handed;
    int32_t room = 1000;

private:
    ~CountingArms() override = default;
};

// A soldier or a vehicle as a depot sees it: one position of its own with its weapons and team, and an armour.
class Body final : public SimpleObject, public IPlayerControlObject {
public:
    Body(SimpleObjectTemplate* t, int32_t bodyTeam) : SimpleObject(t), team(bodyTeam) { parts[0] = this; }
    uint32_t addRef() override { return SimpleObject::addRef(); }
    uint32_t release() override { return SimpleObject::release(); }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IPlayerControlObject) return static_cast<IPlayerControlObject*>(this);
        return SimpleObject::queryInterface(iid);
    }
    const std::map<int32_t, IPlayerControlObject*>& getControlParts() override { return parts; }
    const std::vector<IObject*>& getWeapons() override { return weapons; }
    int32_t getTeam() override { return team; }
    float getTimeToLive() override { return timeToLive; }

    int32_t team;
    float timeToLive = -1.0f;
    std::vector<IObject*> weapons;
    std::map<int32_t, IPlayerControlObject*> parts;

private:
    ~Body() override = default;
};

// The game's server part, without which no armour is repaired; it deals no damage.
class RepairingServer final : public testsupport::LayeredSimpleObjectGame {
public:
    bool hasServerPart() override { return true; }
    bool damageObject(IObject*, float, int32_t, int32_t, int32_t, const Vec3&, int32_t, bool, bool) override {
        return false;
    }
};

class SoldierPlayer final : public TestGamePlayer {
public:
    using TestGamePlayer::TestGamePlayer;
    IObject* getDefaultVehicle() override { return soldier; }
    IObject* soldier = nullptr;
};

// Depot templates made by script on a networked game at game time 0, whose phases are drawn as 0; soldiers (a
// soldier template) and vehicles ("jeep", "tank") with one counting weapon each, of ammunition type 1 unless
// asked, and full armour of 100 less what a test takes.
class SupplyDepotTest : public WeaponTemplateTest, protected ScopedArmorPool, protected ScopedPhysicsFakes {
protected:
    SupplyDepotTest() : m_savedPlayers(playerManager) {
        playerManager = players;
        EXPECT_EQ(run("ObjectTemplate.create VDSoldier soldier"), "soldier");
        for (const char* name : {"jeep", "tank"})
            EXPECT_EQ(run(std::string("ObjectTemplate.create PlayerControlObject ") + name), name);
        for (int32_t type : {1, 2}) {
            guns[type] = make<FireArmsTemplate>("FireArms", "gun" + std::to_string(type));
            EXPECT_EQ(run("ObjectTemplate.ammoType " + std::to_string(type)), "");
        }
    }
    ~SupplyDepotTest() override {
        for (auto& p : m_players) players->removePlayer(p.get());
        for (IObject* object : m_made) {
            objects->removePlayerControlObject(object);
            object->destroy();
        }
        playerManager = m_savedPlayers;
        players->release();
    }

    SupplyDepot* depot(const std::vector<std::string>& lines, const Vec3& at = Vec3()) {
        const std::string name = "depot" + std::to_string(++m_count);
        EXPECT_EQ(run("ObjectTemplate.create SupplyDepot " + name), name);
        for (const std::string& line : lines) EXPECT_EQ(run("ObjectTemplate." + line), "") << line;
        auto* made = dynamic_cast<SupplyDepot*>(manager->getActiveTemplate()->createObject());
        EXPECT_NE(made, nullptr);
        made->setPosition(at);
        made->init();
        m_made.push_back(made);
        return made;
    }
    Body* body(const char* templateName, int32_t team, const Vec3& at, int32_t ammoType = 1) {
        auto* made = new Body(dynamic_cast<SimpleObjectTemplate*>(manager->getTemplate(templateName)), team);
        made->init();
        made->setPosition(at);
        fitArmor(*made, 100.0f);
        auto* arms = new CountingArms(guns[ammoType]);
        made->weapons.push_back(arms);
        m_made.push_back(made);
        m_made.push_back(arms);
        return made;
    }
    static CountingArms& armsOf(Body* b) { return *dynamic_cast<CountingArms*>(b->weapons.front()); }
    static IArmor& armorOf(Body* b) { return *nearestArmor(b); }
    Body* soldier(int32_t team, const Vec3& at, bool alive = true, int32_t ammoType = 1) {
        Body* b = body("soldier", team, at, ammoType);
        auto& p = *m_players.emplace_back(
            std::make_unique<SoldierPlayer>(static_cast<int32_t>(m_players.size()) + 1, "p", team));
        p.alive = alive;
        p.soldier = b;
        players->addPlayer(&p);
        return b;
    }
    Body* vehicle(const char* templateName, int32_t team, const Vec3& at) {
        Body* b = body(templateName, team, at);
        objects->addPlayerControlObject(b);
        return b;
    }

    testsupport::RecordingSimpleObjectGame game;
    RepairingServer server;
    vdtest::ScriptedCLibraryRandom random{std::vector<int>{0}};
    PlayerManager* players = new PlayerManager();
    std::map<int32_t, FireArmsTemplate*> guns;
    std::vector<std::unique_ptr<SoldierPlayer>> m_players;
    std::vector<IObject*> m_made;

private:
    IPlayerManager* m_savedPlayers;
    int32_t m_count = 0;
};

using Rounds = std::vector<int32_t>;

// Rate 1: the clock carries the fraction over (-0.53 s gives nothing, -1.07 s one round and keeps -0.07 s). A
// rate of 0 never gives. Nothing due on a step leaves the weapons alone.
TEST_F(SupplyDepotTest, TheAmmunitionClockCarriesFractionsOfARoundOver) {
    SupplyDepot* d = depot({"addAmmoType 1 -1 1 0", "addAmmoType 1 -1 0 0"});
    Body* s = soldier(1, Vec3(1.0f, 0.0f, 0.0f));
    d->workStep(0.53f);
    EXPECT_EQ(d->getAmmoDue(0), 0);
    EXPECT_FLOAT_EQ(d->getAmmoClock(0), -0.53f);
    EXPECT_EQ(armsOf(s).handed, Rounds{});
    d->workStep(0.54f);
    EXPECT_EQ(d->getAmmoDue(0), 1);
    EXPECT_NEAR(d->getAmmoClock(0), -0.07f, 1e-5f);
    // The rate-0 entry has nothing due, so it hands the weapon 0 rounds (the weapon's notice) after the round.
    EXPECT_EQ(armsOf(s).handed, (Rounds{1, 0}));
    EXPECT_FLOAT_EQ(d->getAmmoClock(1), -1.07f);
    EXPECT_EQ(d->getAmmoDue(1), 0);
}

// A finite stock gives what it has, stops at 0 and refills at its rate up to its amount; a weapon of another type
// gets nothing of an entry with rounds due.
TEST_F(SupplyDepotTest, AFiniteStockRunsOutAndRefillsUpToItsAmount) {
    SupplyDepot* d = depot({"addAmmoType 1 3 10 2"});
    Body* s = soldier(1, Vec3(1.0f, 0.0f, 0.0f));
    Body* other = soldier(1, Vec3(0.0f, 0.0f, 1.0f), true, 2);
    d->workStep(0.5f);
    EXPECT_EQ(d->getAmmoDue(0), 5);
    EXPECT_EQ(armsOf(s).handed, Rounds{3}) << "the stock is less than is due";
    EXPECT_EQ(d->getAmmoStock(0), 0.0f);
    EXPECT_EQ(armsOf(other).handed, Rounds{});
    // Out of reach, the stock fills again: 1 a step of 0.5 s, up to 3.
    s->setPosition(Vec3(50.0f, 0.0f, 0.0f));
    for (float expected : {1.0f, 2.0f, 3.0f, 3.0f}) {
        d->workStep(0.5f);
        EXPECT_FLOAT_EQ(d->getAmmoStock(0), expected);
    }
    // With more than is due the stock is charged for what the weapon took.
    s->setPosition(Vec3(1.0f, 0.0f, 0.0f));
    armsOf(s).room = 1;
    d->workStep(0.1f);
    EXPECT_EQ(armsOf(s).handed, (Rounds{3, 1}));
    EXPECT_FLOAT_EQ(d->getAmmoStock(0), 2.0f);
}

// Who is served: the depot's team or every team for team 0, living players, within the reach (exactly at it too),
// and a soldier inside a vehicle only by a depot of that vehicle.
TEST_F(SupplyDepotTest, ADepotServesItsTeamsLivingSoldiersWithinItsReach) {
    struct Case {
        const char* name;
        int32_t depotTeam;
        int32_t soldierTeam;
        float distance;
        bool alive;
        bool served;
    };
    const Case cases[] = {
        {"own team", 1, 1, 1.0f, true, true},
        {"exactly at the reach", 1, 1, 2.0f, true, true},
        {"beyond the reach", 1, 1, 2.01f, true, false},
        {"other team", 1, 2, 1.0f, true, false},
        {"team 0 serves all", 0, 2, 1.0f, true, true},
        {"dead", 1, 1, 1.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SupplyDepot* d = depot({"team " + std::to_string(c.depotTeam), "addAmmoType 1 -1 10 0"});
        Body* s = soldier(c.soldierTeam, Vec3(0.0f, 0.0f, c.distance), c.alive);
        d->workStep(0.5f);
        EXPECT_EQ(armsOf(s).handed, c.served ? Rounds{5} : Rounds{});
        players->removePlayer(m_players.back().get());
    }
    SupplyDepot* mounted = depot({"addAmmoType 1 -1 10 0"});
    Body* jeep = vehicle("jeep", 1, Vec3());
    jeep->addChild(mounted);
    SupplyDepot* ground = depot({"addAmmoType 1 -1 10 0"});
    Body* seated = soldier(1, Vec3());
    jeep->addChild(seated);
    ground->workStep(0.5f);
    EXPECT_EQ(armsOf(seated).handed, Rounds{}) << "a depot outside his vehicle";
    mounted->workStep(0.5f);
    EXPECT_EQ(armsOf(seated).handed, Rounds{5});
    jeep->removeChild(mounted);
    jeep->removeChild(seated);
}

// Health goes up to what a soldier lacks; a limited stock is charged only for that, refills by whole points a
// step (0.25 a second over 0.53 s is nothing), and gives all it has when that is less than is due. A negative rate
// hurts.
TEST_F(SupplyDepotTest, HealthIsChargedOnlyForWhatASoldierCouldTake) {
    struct Case {
        const char* name;
        const char* health;
        float hurt;
        float dt;
        float hitPointsAfter;
        int32_t stockAfter;
    };
    const Case cases[] = {
        {"unlimited", "setHealth -1 0.5 0.25", 50.0f, 4.0f, 52.0f, -1},
        {"limited", "setHealth 10 0.5 0.25", 50.0f, 4.0f, 52.0f, 8},
        {"nearly full", "setHealth 10 0.5 0.25", 0.5f, 4.0f, 100.0f, 10},
        {"refill rounds to nothing", "setHealth 9 0.5 0.25", 0.1f, 0.53f, 100.0f, 9},
        {"stock below the due", "setHealth 1 0.5 0", 50.0f, 4.0f, 51.0f, 0},
        {"a negative rate hurts", "setHealth -1 -2 0.25", 0.0f, 1.0f, 98.0f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SupplyDepot* d = depot({c.health});
        Body* s = soldier(1, Vec3());
        armorOf(s).setHitPoints(100.0f - c.hurt);
        d->workStep(c.dt);
        EXPECT_FLOAT_EQ(armorOf(s).getHitPoints(), c.hitPointsAfter);
        EXPECT_EQ(d->getHealthStock(), c.stockAfter);
        players->removePlayer(m_players.back().get());
    }
}

// Vehicles of the team within reach get ammunition; only one named by an entry is repaired, by its amount a step
// whatever the step's length, from a limited stock as far as it goes; an abandoned vehicle that has begun to decay
// is not repaired, and nothing is done for soldiers' bodies among the vehicles.
TEST_F(SupplyDepotTest, VehiclesGetAmmunitionAndOnlyNamedOnesARepair) {
    SupplyDepot* d = depot({"workOnVehicles 1", "workOnSoldiers 0", "team 1", "radius 10",
                            "addAmmoType 1 -1 10 0", "addVehicleType jeep 15 10 0", "addVehicleType nothing -1 5 0"});
    EXPECT_EQ(d->getVehicleTemplateId(1), -1);
    Body* jeep = vehicle("jeep", 1, Vec3(5.0f, 0.0f, 0.0f));
    Body* tank = vehicle("tank", 1, Vec3(0.0f, 0.0f, 5.0f));
    Body* enemy = vehicle("jeep", 2, Vec3(1.0f, 0.0f, 0.0f));
    Body* far = vehicle("jeep", 1, Vec3(11.0f, 0.0f, 0.0f));
    for (Body* b : {jeep, tank, enemy, far}) armorOf(b).setHitPoints(50.0f);
    d->workStep(2.0f);
    EXPECT_EQ(armsOf(jeep).handed, Rounds{20});
    EXPECT_EQ(armsOf(tank).handed, Rounds{20});
    EXPECT_EQ(armsOf(enemy).handed, Rounds{});
    EXPECT_EQ(armsOf(far).handed, Rounds{});
    EXPECT_FLOAT_EQ(armorOf(jeep).getHitPoints(), 60.0f);
    EXPECT_FLOAT_EQ(armorOf(tank).getHitPoints(), 50.0f);
    EXPECT_FLOAT_EQ(d->getVehicleStock(0), 5.0f);
    d->workStep(0.5f);
    EXPECT_FLOAT_EQ(armorOf(jeep).getHitPoints(), 65.0f) << "the last of the stock";
    EXPECT_FLOAT_EQ(d->getVehicleStock(0), 0.0f);

    SupplyDepot* unlimited = depot({"workOnVehicles 1", "addVehicleType jeep -1 10 0"});
    jeep->setPosition(Vec3(1.0f, 0.0f, 0.0f));
    jeep->timeToLive = 0.0f;
    unlimited->workStep(0.5f);
    EXPECT_FLOAT_EQ(armorOf(jeep).getHitPoints(), 65.0f) << "abandoned and decaying";
    jeep->timeToLive = 3.0f;
    unlimited->workStep(0.5f);
    EXPECT_FLOAT_EQ(armorOf(jeep).getHitPoints(), 75.0f);
}

// Mounted on an object whose armour is destroyed, a depot does nothing.
TEST_F(SupplyDepotTest, ADepotOnADestroyedCarrierIdles) {
    SupplyDepot* d = depot({"addAmmoType 1 -1 10 0"});
    Body* carrier = vehicle("tank", 1, Vec3());
    carrier->addChild(d);
    Body* s = soldier(1, Vec3(1.0f, 0.0f, 0.0f));
    armorOf(carrier).addDamage(1000.0f);
    ASSERT_TRUE(armorOf(carrier).isDestroyed());
    d->workStep(0.5f);
    EXPECT_EQ(armsOf(s).handed, Rounds{});
    EXPECT_EQ(d->getAmmoClock(0), 0.0f);
    carrier->removeChild(d);
}

// A step comes when more than the work interval has passed since the last one (from a phase drawn as the C
// library's draw mod 30, in thirtieths of a second), with the whole elapsed time; the restart puts the stocks and
// clocks back and draws a new phase.
TEST_F(SupplyDepotTest, StepsComeEveryMoreThanHalfASecondFromARandomPhaseAndResetStartsAgain) {
    vdtest::ScriptedCLibraryRandom draws{45, 33};
    SupplyDepot* d = depot({"addAmmoType 1 5 1 0"});
    EXPECT_FLOAT_EQ(d->getLastWorkTime(), 0.5f) << "45 mod 30 is 15";
    Body* s = soldier(1, Vec3());
    game.time = 1.0;
    d->update(1.0f / 30.0f, 3);
    EXPECT_EQ(d->getAmmoClock(0), 0.0f) << "exactly the interval";
    game.time = 31.0 / 30.0;
    d->update(1.0f / 30.0f, 3);
    EXPECT_NEAR(d->getAmmoClock(0), -(31.0f / 30.0f - 0.5f), 1e-5f);
    EXPECT_FLOAT_EQ(d->getLastWorkTime(), 31.0f / 30.0f);
    game.time = 3.0;
    d->update(1.0f / 30.0f, 3);
    ASSERT_EQ(armsOf(s).handed, Rounds{2});
    EXPECT_FLOAT_EQ(d->getAmmoStock(0), 3.0f);
    d->reset();
    EXPECT_FLOAT_EQ(d->getAmmoStock(0), 5.0f);
    EXPECT_EQ(d->getAmmoClock(0), 0.0f);
    EXPECT_FLOAT_EQ(d->getLastWorkTime(), 0.1f) << "33 mod 30 is 3";
    EXPECT_EQ(d->getAmmoDue(0), 2) << "the due counts stay";
}

// A depot joins the object manager's depots when initialised and leaves them when killed; off the server it
// does not work.
TEST_F(SupplyDepotTest, ADepotIsListedWhileItLivesAndWorksOnlyOnTheServer) {
    SupplyDepot* d = depot({});
    EXPECT_EQ(objects->getSupplyDepots().count(d->m_id), 1u);
    EXPECT_NE(d->m_flags & hasUpdate, 0u);
    d->kill();
    EXPECT_EQ(objects->getSupplyDepots().count(d->m_id), 0u);
    game.networked = false;
    EXPECT_EQ(depot({})->m_flags & hasUpdate, 0u);
}

// A fresh template writes one line of its own; every setting away from its default is written and reads back.
TEST_F(SupplyDepotTest, TheTemplateWritesWhatDiffersFromItsDefaultsAndAlwaysItsHealth) {
    EXPECT_EQ(run("ObjectTemplate.create SupplyDepot plain"), "plain");
    auto* fresh = dynamic_cast<SupplyDepotTemplate*>(manager->getActiveTemplate());
    EXPECT_EQ((linesAfter<SimpleObjectTemplate>(fresh)), "ObjectTemplate.setHealth -1 0.5 0.25\n");
    EXPECT_EQ(run("ObjectTemplate.create SupplyDepot full"), "full");
    for (const char* line : {"radius 7.5", "team 2", "workOnSoldiers 0", "workOnVehicles 1", "addAmmoType 3 50 2.5 1",
                             "addVehicleType jeep -1 20 0.5", "setHealth 30 1 0"})
        EXPECT_EQ(run(std::string("ObjectTemplate.") + line), "") << line;
    auto* full = dynamic_cast<SupplyDepotTemplate*>(manager->getActiveTemplate());
    EXPECT_EQ((linesAfter<SimpleObjectTemplate>(full)),
              "ObjectTemplate.radius 7.5\nObjectTemplate.team 2\nObjectTemplate.workOnSoldiers 0\n"
              "ObjectTemplate.workOnVehicles 1\nObjectTemplate.addAmmoType 3 50 2.5 1\n"
              "ObjectTemplate.addVehicleType jeep -1 20 0.5\nObjectTemplate.setHealth 30 1 0\n");
    EXPECT_TRUE(full->hasAmmoType(3));
    EXPECT_FALSE(full->hasAmmoType(1));
    // Methods take exactly their arguments.
    run("ObjectTemplate.addAmmoType 1 10 1");
    EXPECT_EQ(full->m_ammo.size(), 1u);
}

}  // namespace
}  // namespace supplydepottest
}  // namespace worldtest
