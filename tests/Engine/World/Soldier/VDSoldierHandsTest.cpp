#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Engine/World/Physics/IPhysicsNode.h"
#include "../PositionFake.h"
#include "../WorldFakes.h"
#include "SoldierRulesFixture.h"
#include "support/LogCapture.h"
#include "support/PhysicsNodeFake.h"
#include "support/RestoreGlobal.h"
#include "Engine/World/SoldierPeriodTracker.h"

namespace worldtest {
namespace vdsoldierhandstest {
namespace {

using kesk::orn2::CRD_NONE;
using kesk::orn2::CRD_UNIFORM;
using kesk::orn2::Mat4;
using kesk::orn2::RandomDistribution;
using kesk::orn2::Vec3;

class VDSoldierHandsTest : public SoldierRulesFixture {
protected:
    VDSoldierHandsTest() {
        for (const char* name : {"Lb_ParachuteOpen", "Ub_ParachuteOpen", "Ub_StandReload", "Ub_LieReload", "Ub_Fire",
                                 "Ub_LieFire"})
            states.add(vdtest::FakeState{name});
        // Made before the first soldier, which looks their ids up.
        for (const char* name : {"MedPack", "Detonator", "RepairPack"}) {
            TestWeapon* made = weapon(name, 2);
            forget(made);
            made->destroy();
        }
        s = armed(100.0f);
        s->enter(&player, true);
    }
    ~VDSoldierHandsTest() override { s->exit(false); }
    TestWeapon* hold(const std::string& name, int32_t slot) {
        TestWeapon* w = weapon(name, slot);
        s->addItem(w, -1);
        s->enableItem(static_cast<int8_t>(slot));
        EXPECT_EQ(s->getActiveItemIndex(), slot);
        return w;
    }

    VehicleRecordingPlayer player{3, "medic"};
    HitSoldier* s = nullptr;
};

// Message 18 opens the parachute only in the free fall; a hidden weapon or a dead soldier takes no message, and a
// message that is taken clears the statuses.
TEST_F(VDSoldierHandsTest, MessagesReachTheHandsOnlyWhenTheyMay) {
    TestWeapon* gun = hold("Rifle", 3);
    struct Case {
        const char* name;
        const char* lower;
        bool dead;
        uint32_t message;
        bool reachesWeapon;
        bool parachute;
    };
    const std::vector<Case> cases = {
        {"fire", "Lb_Stand", false, 6, true, false},
        {"alternative fire", "Lb_Stand", false, 7, true, false},
        {"eject", "Lb_Stand", false, 8, true, false},
        {"reload", "Lb_Stand", false, 9, true, false},
        {"fire with the weapon hidden", "Lb_Busy", false, 6, false, false},
        {"fire when dead", "Lb_Stand", true, 6, false, false},
        {"the parachute standing", "Lb_Stand", false, 18, false, false},
        {"the parachute in the free fall", "Lb_ParachuteFall", false, 18, false, true},
        {"the parachute when dead", "Lb_ParachuteFall", true, 18, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s->setParachute(false);
        s->setAnimationStateByName(SCLowerBody, c.lower, true);
        s->setDead(c.dead);
        s->motion().repairStatus = 0.5f;
        gun->messages.clear();
        s->handleMessage(c.message, 0);
        EXPECT_EQ(!gun->messages.empty(), c.reachesWeapon);
        EXPECT_EQ((s->motion().stateBits & c_ssbParachute) != 0, c.parachute);
        const bool taken = !c.dead && std::string(c.lower) != "Lb_Busy" && c.message != 18;
        EXPECT_EQ(s->getRepairStatus(), taken ? -1.0f : 0.5f);
    }
    s->setDead(false);
}

// A medic pack fires only with more rounds than its "reloadTime" cut to a whole number; a step that heals nobody
// keeps the fire from the pack.
TEST_F(VDSoldierHandsTest, TheMedicPackHealsOnlyWithMoreRoundsThanItsReloadTime) {
    TestWeapon* pack = hold("MedPack", 2);
    pack->reloadTime = 2.7f;
    struct Case {
        int32_t rounds;
        float hitPoints;
        bool heals;
        bool reachesPack;
    };
    for (const Case& c : {Case{2, 50.0f, false, true}, Case{3, 50.0f, true, true}, Case{3, 100.0f, false, false}}) {
        SCOPED_TRACE(std::to_string(c.rounds) + " rounds, " + std::to_string(c.hitPoints));
        armorOf(s)->setHitPoints(c.hitPoints);
        pack->rounds = c.rounds;
        pack->messages.clear();
        s->handleMessage(6, 0);
        EXPECT_EQ(armorOf(s)->getHitPoints() > c.hitPoints, c.heals);
        EXPECT_EQ(!pack->messages.empty(), c.reachesPack);
        EXPECT_EQ(s->getMedPackStatus() > 0.0f, c.heals);
    }
}

TEST_F(VDSoldierHandsTest, TheDetonatorWithoutAPackIsAWarningNotAnEnd) {
    TestWeapon* detonator = hold("Detonator", 3);
    vdtest::LogCapture log{c_DTWarning};
    s->handleMessage(6, 0);
    EXPECT_TRUE(log.contains({"ExpPack NotFound!"}));
    EXPECT_EQ(log.count(c_DTError), 0u);
    EXPECT_TRUE(detonator->messages.empty()) << "the fire is ignored";
}

// The recoil of a shot is drawn from the input tick: the same within one tick, other across ticks; its first tick
// adds the curve's last entry times the force, and a weapon without recoil stops it.
TEST_F(VDSoldierHandsTest, RecoilIsSeededByTheInputTick) {
    TestWeapon* gun = hold("Rifle", 3);
    gun->recoil = true;
    gun->recoilUp = RandomDistribution(CRD_UNIFORM, 1.0f, 3.0f, false);
    gun->recoilSide = RandomDistribution(CRD_UNIFORM, -2.0f, 2.0f, true);
    const auto shot = [&](int32_t tick) {
        game.inputTick = tick;
        s->startRecoil();
        return std::pair{s->getRecoilUpForce(), s->getRecoilSideForce()};
    };
    EXPECT_EQ(shot(120), shot(120));
    EXPECT_NE(shot(120), shot(121));
    EXPECT_GE(shot(500).first, 1.0f);
    EXPECT_LE(shot(500).first, 3.0f);

    struct Case {
        bool goBack;
        int32_t counter;
    };
    for (const Case& c : {Case{false, 8}, Case{true, 20}}) {
        gun->goBack = c.goBack;
        gun->recoilUp = RandomDistribution(CRD_NONE, 2.0f, 0.0f, false);
        shot(7);
        EXPECT_EQ(s->getRecoilCounter(), c.counter);
        EXPECT_FLOAT_EQ(s->getRecoilUpForce(), 2.0f);
    }
    gun->recoil = false;
    shot(8);
    EXPECT_EQ(s->getRecoilCounter(), 20) << "a shot without recoil starts none";
}

// Reloading plays the upper body's reload state when the reload begins; a lying soldier that crawls plays none.
TEST_F(VDSoldierHandsTest, ReloadPlaysOnlyWhenTheReloadBegins) {
    TestWeapon* gun = hold("Rifle", 3);
    states.machine().getState(index("Lb_Lie"))->setSpeed(0.0f, 0.0f, 0.0f);
    struct Case {
        const char* lower;
        bool starting;
        const char* upper;
    };
    for (const Case& c : {Case{"Lb_Stand", true, "Ub_StandReload"}, Case{"Lb_Stand", false, "Ub_Stand"},
                          Case{"Lb_Lie", true, "Ub_LieReload"}}) {
        SCOPED_TRACE(std::string(c.lower) + (c.starting ? " starting" : ""));
        s->setAnimationStateByName(SCLowerBody, c.lower, true);
        s->setAnimationStateByName(SCUpperBody, "Ub_Stand", true);
        gun->reloadStarting = c.starting;
        s->handleMessage(9, 0);
        EXPECT_EQ(s->getAnimationState(SCUpperBody), index(c.upper));
    }
    states.machine().getState(index("Lb_Lie"))->setSpeed(1.0f, 1.0f, 1.0f);
    s->setFirstPerson(false);
    ASSERT_FALSE(s->isFirstPerson());
    s->setAnimationStateByName(SCLowerBody, "Lb_Lie", true);
    s->setAnimationStateByName(SCUpperBody, "Ub_Stand", true);
    gun->reloadStarting = true;
    s->handleMessage(9, 0);
    EXPECT_EQ(s->getAnimationState(SCUpperBody), index("Ub_Stand")) << "crawling";
}

// The log's entries as the soldiers write them.
class RecordingLog final : public ISoldierEventLog {
public:
    void beginMedPack(const SoldierLogSubject& medic, std::optional<int32_t> healed) override {
        lines.push_back("beginMedPack " + subject(medic) + " healed=" + (healed ? std::to_string(*healed) : "none"));
    }
    void endMedPack(const SoldierLogSubject& medic) override { lines.push_back("endMedPack " + subject(medic)); }
    void beginRepair(const SoldierLogSubject& repairer, const std::string& type, std::optional<int32_t> player) override {
        lines.push_back("beginRepair " + subject(repairer) + " " + type +
                        (player ? " player=" + std::to_string(*player) : ""));
    }
    void endRepair(const SoldierLogSubject& repairer) override { lines.push_back("endRepair " + subject(repairer)); }
    static std::string subject(const SoldierLogSubject& s) {
        return std::to_string(s.playerId) + (s.itemRounds ? " rounds=" + std::to_string(*s.itemRounds) : "");
    }
    std::vector<std::string> lines;
};

// Healing in two successive ticks is one use: one begin when it starts and one end once a tick passes without a
// step, each naming the medic's player and the rounds of the pack in his hands.
TEST_F(VDSoldierHandsTest, OneUseOfTheMedicPackIsOneBeginAndOneEnd) {
    RecordingLog log;
    vdtest::RestoreGlobal<ISoldierEventLog*> keep(soldierEventLog, &log);
    TestWeapon* pack = hold("MedPack", 2);
    pack->rounds = 7;
    armorOf(s)->setHitPoints(50.0f);
    for (int i = 0; i < 2; ++i) {
        s->handleMessage(6, 0);
        s->update(1.0f / 30.0f, 0);
    }
    for (int i = 0; i < 3; ++i) s->update(1.0f / 30.0f, 0);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"beginMedPack 3 rounds=7 healed=3", "endMedPack 3 rounds=7"}));
}

// Of the wounded comrades in reach, the first listed of the medic's own template is healed (not the nearer), one a
// step; one of another template, at full health or out of reach, never.
TEST_F(VDSoldierHandsTest, TheMedicHealsTheFirstWoundedComradeOfHisTemplate) {
    VDSoldierTemplate* other = soldierTemplate("other_soldier", {"ObjectTemplate.setAnimationState 0 Lb_Stand",
                                                                 "ObjectTemplate.setAnimationState 1 Ub_Stand"});
    const auto comrade = [&](VDSoldierTemplate* of, float hitPoints, float x) {
        auto* c = adopt(new HitSoldier(of));
        fitArmor(*c, 100.0f)->setHitPoints(hitPoints);
        Mat4 at = Mat4::identity();
        at.setRow(3, Vec3(x, 0.0f, 0.0f));
        c->setTransform(at);
        return c;
    };
    HitSoldier* stranger = comrade(other, 20.0f, 1.0f);
    HitSoldier* healthy = comrade(t, 100.0f, 1.5f);
    HitSoldier* wounded = comrade(t, 40.0f, 4.0f);
    HitSoldier* nearer = comrade(t, 40.0f, 1.2f);
    HitSoldier* farAway = comrade(t, 40.0f, 40.0f);
    TestWeapon* pack = hold("MedPack", 2);
    pack->rounds = 7;
    // The radius query lists them in this order, the medic among them.
    FakeCuller::sphereAnswer = {stranger, s, healthy, farAway, wounded, nearer};
    s->handleMessage(6, 0);
    EXPECT_GT(armorOf(wounded)->getHitPoints(), 40.0f);
    EXPECT_EQ(armorOf(stranger)->getHitPoints(), 20.0f);
    EXPECT_EQ(armorOf(healthy)->getHitPoints(), 100.0f);
    EXPECT_EQ(armorOf(farAway)->getHitPoints(), 40.0f);
    EXPECT_EQ(armorOf(nearer)->getHitPoints(), 40.0f) << "the first listed, not the nearer";
    EXPECT_EQ(armorOf(s)->getHitPoints(), 100.0f);
    EXPECT_NEAR(s->getMedPackStatus(), armorOf(wounded)->getHitPoints() / 100.0f, 1e-6f);
}

// The engineer repairs the nearest damaged object of his team in reach, the smaller when their sizes differ; never
// an enemy's, nor a boat at its critical level; crouching he disarms a placed mine in place of any repair.
TEST_F(VDSoldierHandsTest, TheEngineerRepairsTheNearestOfTheSmallestSuitable) {
    if (!manager->getTemplate("boat")) plain("PlayerControlObject", "boat", {"ObjectTemplate.setVehicleCategory VCSea"});
    if (!manager->getTemplate("jeep")) plain("PlayerControlObject", "jeep");
    const auto vehicle = [&](const char* kind, float x, float radius, int32_t team, float hitPoints) {
        auto* v = adopt(new FakePosition(dynamic_cast<BundleTemplate*>(manager->getTemplate(kind))));
        Armor* armor = fitArmor(*v, 100.0f);
        armor->setCriticalDamage(20.0f);
        armor->setHitPoints(hitPoints);
        v->radius = radius;
        v->team = team;
        Mat4 at = Mat4::identity();
        at.setRow(3, Vec3(x, 0.0f, 0.0f));
        v->setTransform(at);
        return v;
    };
    struct Case {
        const char* name;
        std::vector<std::tuple<const char*, float, float, int32_t, float>> vehicles;  // kind, x, radius, team, hp
        int repaired;  // index, -1 for none
    };
    const std::vector<Case> cases = {
        {"equal sizes: the nearer", {{"jeep", 2.5f, 1.0f, 0, 50.0f}, {"jeep", 1.5f, 1.0f, 0, 50.0f}}, 1},
        {"a nearer larger one does not replace a smaller",
         {{"jeep", 2.5f, 1.0f, 0, 50.0f}, {"jeep", 1.5f, 2.0f, 0, 50.0f}}, 0},
        {"an enemy's", {{"jeep", 1.5f, 1.0f, 2, 50.0f}}, -1},
        {"its own team's", {{"jeep", 1.5f, 1.0f, 1, 50.0f}}, 0},
        {"undamaged", {{"jeep", 1.5f, 1.0f, 0, 100.0f}}, -1},
        {"out of reach", {{"jeep", 5.0f, 1.0f, 0, 50.0f}}, -1},
        {"a boat at its critical level", {{"boat", 1.5f, 1.0f, 0, 20.0f}}, -1},
        {"a jeep at its critical level", {{"jeep", 1.5f, 1.0f, 0, 20.0f}}, 0},
    };
    TestWeapon* pack = hold("RepairPack", 2);
    pack->rounds = 7;
    s->addOccupant(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FakePosition*> made;
        for (const auto& [kind, x, radius, team, hp] : c.vehicles) made.push_back(vehicle(kind, x, radius, team, hp));
        FakeCuller::sphereAnswer.assign(made.begin(), made.end());
        FakeCuller::sphereAnswer.insert(FakeCuller::sphereAnswer.begin(), s);
        s->handleMessage(6, 0);
        for (size_t i = 0; i < made.size(); ++i) {
            const float before = std::get<4>(c.vehicles[i]);
            EXPECT_EQ(armorOf(made[i])->getHitPoints() > before, static_cast<int>(i) == c.repaired) << i;
        }
        if (c.repaired >= 0) {
            const float hp = armorOf(made[static_cast<size_t>(c.repaired)])->getHitPoints();
            EXPECT_NEAR(s->getRepairStatus(), (hp - 20.0f) / 80.0f, 1e-5f);
        }
        for (FakePosition* v : made) v->setPosition(Vec3(500.0f, 0.0f, 500.0f));
    }
}

}  // namespace
}  // namespace vdsoldierhandstest
}  // namespace worldtest
