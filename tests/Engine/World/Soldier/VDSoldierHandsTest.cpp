#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/World/Physics/IPhysicsNode.h"
#include "SoldierRulesFixture.h"
#include "support/LogCapture.h"
#include "support/PhysicsNodeFake.h"

namespace worldtest {
namespace vdsoldierhandstest {
namespace {

using kesk::orn2::CRD_NONE;
using kesk::orn2::CRD_UNIFORM;
using kesk::orn2::RandomDistribution;

class VDSoldierHandsTest : public SoldierRulesFixture {
protected:
    VDSoldierHandsTest() {
        for (const char* name : {"Lb_ParachuteOpen", "Ub_ParachuteOpen", "Ub_StandReload", "Ub_LieReload", "Ub_Fire",
                                 "Ub_LieFire"})
            states.add(vdtest::FakeState{name});
        // Made before the first soldier, which looks their ids up.
        for (const char* name : {"MedPack", "Detonator"}) {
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

}  // namespace
}  // namespace vdsoldierhandstest
}  // namespace worldtest
