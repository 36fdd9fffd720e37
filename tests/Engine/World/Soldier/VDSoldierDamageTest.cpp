#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Engine/World/Obstacle.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/IResponsePhysics.h"
#include "SoldierRulesFixture.h"
#include "support/PhysicsNodeFake.h"
#include "support/ResponsePhysicsStub.h"
#include "support/ScriptedCLibraryRandom.h"

namespace worldtest {
namespace vdsoldierdamagetest {
namespace {

using kesk::orn2::Vec3;

// A component the objects hold and release as theirs, which stays with the test.
class HeldComponent final : public kesk::orn2::IBase {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t) override { return nullptr; }
};

class LadderResponse final : public testsupport::ResponsePhysicsStub {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        return iid == kesk::orn2::IID_IBase || iid == IID_IResponsePhysics ? kesk::orn2::interfaceOf<IResponsePhysics>(this)
                                                                           : nullptr;
    }
    uint32_t getCollisionGroups() override { return groups; }
    uint32_t groups = 0;
};

class VDSoldierDamageTest : public SoldierRulesFixture {
protected:
    std::string lower(VDSoldier* s) { return nameOf(s->getAnimationState(SCLowerBody)); }
    std::string upper(VDSoldier* s) { return nameOf(s->getAnimationState(SCUpperBody)); }
    static std::string nameOf(int32_t state) {
        if (state < 0) return "none";
        return vdtest::FakeStateMachine::machine().getState(state)->getName();
    }
    bool touch(VDSoldier* s, IObject* other, int32_t otherMaterial = 0, const Vec3& normal = Vec3(0.0f, 1.0f, 0.0f)) {
        return s->handleCollision(other, Vec3(), normal, Vec3(), 0, otherMaterial);
    }
    TestGamePlayer& player(bool ai, bool network = true) {
        m_players.push_back(std::make_unique<TestGamePlayer>(static_cast<int32_t>(m_players.size()) + 1, "p", 2));
        m_players.back()->ai = ai;
        m_players.back()->network = network;
        return *m_players.back();
    }

    std::vector<std::unique_ptr<TestGamePlayer>> m_players;
};

// The hit and the death reactions by stance, side and bone. A hit from behind is one along the soldier's forward
// axis that struck a bone; a standing death draws from the C library's generator: three draws in four (low bits not
// both 0) fall by side, the fourth slowly, and a head shot always dies by the head.
// A soldier's armour records a contact with water (material 1) only while his body plays a swimming state: one
// wading or lying in the shallows is not in water, one swimming is from the next tick on.
TEST_F(VDSoldierDamageTest, OnlyASwimmingSoldierRecordsItsWaterContact) {
    struct Case {
        const char* lowerBody;
        int32_t material;
        bool inWater;
    };
    const Case cases[] = {
        {"Lb_Stand", 1, false}, {"Lb_Lie", 1, false}, {"Lb_Swim", 1, true}, {"Lb_Swim", 3, false},
    };
    for (const Case& c : cases) {
        HitSoldier* s = armed();
        s->setAnimationStateByName(SCLowerBody, c.lowerBody, true);
        Armor* armor = armorOf(s);
        // As the template fits it.
        armor->setOwner(s);
        armor->setCollisionMaterial(c.material);
        armor->update(1.0f / 30.0f);
        EXPECT_EQ(armor->isInWater(), c.inWater) << c.lowerBody << " material " << c.material;
    }
}

TEST_F(VDSoldierDamageTest, HitAndDeathStatesByStanceSideAndBone) {
    armed();
    // Resolved by the first soldier made.
    const int32_t head = t->getBoneIndex(SBHead);
    ASSERT_GE(head, 0);
    struct Case {
        const char* label;
        const char* lowerBefore;
        bool fromBehind;
        int32_t bone;
        float damage;
        int draw;
        const char* lowerAfter;
        const char* upperAfter;
    };
    const Case cases[] = {
        {"standing hit in the chest", "Lb_Stand", false, 1, 10.0f, 0, "Lb_Stand", "Ub_HitChestStand"},
        {"standing hit in the back", "Lb_Stand", true, 1, 10.0f, 0, "Lb_Stand", "Ub_HitBackStand"},
        {"from behind without a bone", "Lb_Stand", true, -1, 10.0f, 0, "Lb_Stand", "Ub_HitChestStand"},
        {"crouching hit in the chest", "Lb_Crouch", false, 1, 10.0f, 0, "Lb_Crouch", "Ub_HitChestCrouch"},
        {"crouching hit in the back", "Lb_Crouch", true, 1, 10.0f, 0, "Lb_Crouch", "Ub_HitBackCrouch"},
        {"lying hit from behind", "Lb_Lie", true, 1, 10.0f, 0, "Lb_Lie", "Ub_HitLie"},
        {"thrown and hit", "Lb_ExplosionForward", false, 1, 10.0f, 0, "Lb_ExplosionForward", "Ub_Stand"},
        {"crouching killed from behind", "Lb_Crouch", true, 1, 500.0f, 0, "Lb_DieBackCrouch", "Ub_DieBackCrouch"},
        {"crouching killed from the front", "Lb_Crouch", false, 1, 500.0f, 0, "Lb_DieChestCrouch", "Ub_DieChestCrouch"},
        {"lying killed from behind", "Lb_Lie", true, 1, 500.0f, 0, "Lb_DieLie", "Ub_DieLie"},
        {"head shot on a slow draw", "Lb_Stand", false, head, 500.0f, 4, "Lb_DieHead", "Ub_DieHead"},
        {"standing killed, draw 1", "Lb_Stand", false, 1, 500.0f, 1, "Lb_DieChestStand", "Ub_DieChestStand"},
        {"standing killed from behind, draw 2", "Lb_Stand", true, 1, 500.0f, 2, "Lb_DieBackStand", "Ub_DieBackStand"},
        {"standing killed, draw 4", "Lb_Stand", true, 1, 500.0f, 4, "Lb_DieSlow", "Ub_DieSlow"},
        {"killed swimming", "Lb_Swim", true, 1, 500.0f, 0, "Lb_DieSwim", "Ub_DieSwim"},
        {"killed in the free fall", "Lb_ParachuteFall", false, 1, 500.0f, 0, "Lb_DieHitGround", "Ub_DieHitGround"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HitSoldier* s = armed();
        s->setAnimationStateByName(SCLowerBody, c.lowerBefore, true);
        s->hasHit = c.bone >= 0;
        s->hitBone = c.bone;
        s->hitDirection = c.fromBehind ? Vec3(0.0f, 0.0f, 3.0f) : Vec3(0.0f, 0.0f, -3.0f);
        vdtest::ScriptedCLibraryRandom random{c.draw};
        s->addDamage(c.damage);
        EXPECT_EQ(lower(s), c.lowerAfter);
        EXPECT_EQ(upper(s), c.upperAfter);
        const bool died = c.damage > 100.0f;
        EXPECT_EQ(s->isDead(), died);
        EXPECT_EQ(nameOf(s->getAnimationState(SCCameraShake)), died ? "DieShake" : "HitShake");
    }
}

// The cases the body decides before the stance: seated in a vehicle only the upper body dies, with the parachute
// open both bodies play the parachute death. A dead soldier takes no further damage.
TEST_F(VDSoldierDamageTest, SeatedAndParachuteDeathsAndTheDeadTakeNoMore) {
    HitSoldier* seated = armed();
    IObject* vehicle = plainObject("Car");
    vehicle->addChild(seated);
    seated->addDamage(500.0f);
    EXPECT_EQ(lower(seated), "Lb_Stand");
    EXPECT_EQ(upper(seated), "Ub_DieInVehicle");
    vehicle->removeChild(seated);

    HitSoldier* falling = armed();
    falling->motion().stateBits |= c_ssbParachute;
    falling->addDamage(500.0f);
    EXPECT_EQ(lower(falling), "Lb_ParachuteDie");
    EXPECT_EQ(upper(falling), "Ub_ParachuteDie");

    const float left = armorOf(falling)->getHitPoints();
    falling->setAnimationStateByName(SCUpperBody, "Ub_Stand", true);
    falling->addDamage(10.0f);
    falling->addDamage(-50.0f);
    EXPECT_EQ(armorOf(falling)->getHitPoints(), left);
    EXPECT_EQ(upper(falling), "Ub_Stand");
}

// Damage 0 and healing reach the armour only (capped at the maximum); a damage that is no number changes nothing;
// a hit ends the climbing. Without armour nothing reacts.
TEST_F(VDSoldierDamageTest, HealingShowsNoReactionAndAHitEndsTheClimb) {
    HitSoldier* s = armed(100.0f);
    armorOf(s)->setHitPoints(95.0f);
    s->addDamage(0.0f);
    s->addDamage(-10.0f);
    s->addDamage(std::nanf(""));
    EXPECT_EQ(armorOf(s)->getHitPoints(), 100.0f);
    EXPECT_EQ(upper(s), "Ub_Stand");
    EXPECT_EQ(s->climbsStopped, 0);

    s->ladder = plainObject("Ladder");
    s->addDamage(1.0f);
    EXPECT_EQ(s->climbsStopped, 1);
    EXPECT_EQ(upper(s), "Ub_HitChestStand");

    HitSoldier* bare = adopt(new HitSoldier(t));
    bare->addDamage(500.0f);
    EXPECT_FALSE(bare->isDead());
    EXPECT_EQ(upper(bare), "Ub_Stand");
}

// In first person a weapon that cannot fire now keeps the upper body through a hit; one that can fire lets the hit
// play. A death disables the item in the hands.
TEST_F(VDSoldierDamageTest, ABusyFirstPersonWeaponKeepsTheUpperBody) {
    HitSoldier* s = armed();
    s->enter(&player(false, false), false);
    ASSERT_TRUE(s->isFirstPerson());
    TestWeapon* gun = weapon("Rifle", 3);
    s->addItem(gun, -1);
    s->enableItem(3);
    ASSERT_EQ(s->getActiveItemIndex(), 3);
    const std::string raised = upper(s);

    gun->ready = false;
    s->addDamage(10.0f);
    EXPECT_EQ(upper(s), raised);
    gun->ready = true;
    s->addDamage(10.0f);
    EXPECT_EQ(upper(s), "Ub_HitChestStand");
    s->addDamage(500.0f);
    EXPECT_FALSE(gun->enabled);
    s->exit(false);
}

// The killing material kills through the game's damage road and the contact counts; an obstacle slows the soldier
// and damages him once while his armour lists it, and he passes through it at every touch. Off the server neither
// damages him.
TEST_F(VDSoldierDamageTest, TheKillingSurfaceAndObstacles) {
    HitSoldier* s = armed();
    s->setPosition(Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(touch(s, nullptr, 99));
    ASSERT_EQ(road.hits.size(), 1u);
    EXPECT_EQ(road.hits[0].amount, 1e10f);
    EXPECT_TRUE(s->isDead());

    EXPECT_EQ(run("ObjectTemplate.create Obstacle Wire"), "Wire");
    EXPECT_EQ(run("ObjectTemplate.damage 7"), "");
    IObject* wire = adopt(manager->getTemplate("Wire")->createObject());
    HitSoldier* runner = armed();
    runner->setPosition(Vec3(4.0f, 5.0f, 6.0f));
    road.hits.clear();
    EXPECT_FALSE(touch(runner, wire));
    EXPECT_TRUE(runner->motion().slowDownRequest);
    EXPECT_FALSE(touch(runner, wire));
    ASSERT_EQ(road.hits.size(), 1u);
    EXPECT_EQ(road.hits[0].object, static_cast<IObject*>(runner));
    EXPECT_EQ(road.hits[0].amount, 7.0f);
    EXPECT_EQ(road.hits[0].position, Vec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(armorOf(runner)->getHitPoints(), 93.0f);

    game.networked = false;
    HitSoldier* client = armed();
    EXPECT_FALSE(touch(client, wire));
    EXPECT_TRUE(touch(client, nullptr, 99));
    EXPECT_EQ(road.hits.size(), 1u);
    EXPECT_FALSE(client->isDead());
}

// For 2 seconds after leaving a vehicle its contacts count and the soldier reacts to none (no ground, no carrier);
// message 22 ends that and the next contact is handled.
TEST_F(VDSoldierDamageTest, TheVehicleJustLeftIsIgnoredForTwoSeconds) {
    HitSoldier* s = armed();
    IObject* car = plainObject("Car");
    testsupport::PhysicsNodeFake node;
    node.velocity = Vec3(3.0f, 0.0f, 0.0f);
    HeldComponent networkable;
    car->setComponent(IID_IPhysicsNode, &node);
    car->m_networkable = &networkable;

    s->ignoreCollisionsWith(car);
    EXPECT_TRUE(touch(s, car));
    EXPECT_EQ(s->motion().stateBits & c_ssbGroundContact, 0);
    EXPECT_EQ(s->getCarrier(), nullptr);
    objects->updateObjects(1.9f, 99, 0);
    EXPECT_EQ(s->getIgnoredCollisionObject(), car);
    objects->updateObjects(0.2f, 99, 0);
    EXPECT_EQ(s->getIgnoredCollisionObject(), nullptr);
    EXPECT_TRUE(touch(s, car));
    EXPECT_NE(s->motion().stateBits & c_ssbGroundContact, 0);
    EXPECT_EQ(s->getCarrier(), car);

    car->m_networkable = nullptr;
    car->setComponent(IID_IPhysicsNode, nullptr);
}

// A replicated moving object under the soldier carries him from a squared speed of 0.1 on; a slower one, a steep
// contact or one while the carrier timer runs (the soldier carries himself) do not. A part carries through its root.
TEST_F(VDSoldierDamageTest, TheCarrierIsAMovingReplicatedObjectBelow) {
    IObject* car = plainObject("Car");
    IObject* turret = plainObject("Turret");
    car->addChild(turret);
    testsupport::PhysicsNodeFake node;
    HeldComponent networkable;
    car->setComponent(IID_IPhysicsNode, &node);
    car->m_networkable = &networkable;

    struct Case {
        float speed;
        float normalY;
        float carrierTimer;
        IObject* touched;
        IObject* carrier;
    };
    HitSoldier* probe = nullptr;
    const float threshold = std::sqrt(0.1f) * 1.0001f;
    const Case cases[] = {
        {threshold, 1.0f, 0.0f, car, car},     {0.3f, 1.0f, 0.0f, car, nullptr},
        {threshold, 0.05f, 0.0f, car, nullptr}, {threshold, 1.0f, 0.0f, turret, car},
        {threshold, 1.0f, 0.5f, car, nullptr},
    };
    for (const Case& c : cases) {
        probe = armed();
        node.velocity = Vec3(c.speed, 0.0f, 0.0f);
        probe->motion().carrierTimer = c.carrierTimer;
        // The tick's first contact: nothing better was found yet.
        probe->motion().groundNormal = Vec3();
        touch(probe, c.touched, 0, Vec3(0.0f, c.normalY, std::sqrt(1.0f - c.normalY * c.normalY)));
        EXPECT_EQ(probe->getCarrier(), c.carrierTimer > 0.0f ? probe : c.carrier) << c.speed << " " << c.normalY;
    }
    car->m_networkable = nullptr;
    car->setComponent(IID_IPhysicsNode, nullptr);
}

// A ladder surface (materials 192 to 195 on an object of collision group 4) is noted once; other surfaces are not.
TEST_F(VDSoldierDamageTest, LadderContactsAreNoted) {
    LadderResponse ladderSide;
    ladderSide.groups = 4;
    LadderResponse wallSide;
    IObject* ladder = plainObject("Ladder");
    IObject* wall = plainObject("Wall");
    ladder->setComponent(IID_IResponsePhysics, &ladderSide);
    wall->setComponent(IID_IResponsePhysics, &wallSide);
    HitSoldier* s = armed();
    touch(s, wall, 193);
    touch(s, ladder, 191);
    EXPECT_EQ(s->getTouchedLadder(), nullptr);
    touch(s, ladder, 195);
    EXPECT_EQ(s->getTouchedLadder(), ladder);
    EXPECT_EQ(s->motion().ladderMaterial, 195);
    ladder->setComponent(IID_IResponsePhysics, nullptr);
    wall->setComponent(IID_IResponsePhysics, nullptr);
}

// The landing of a thrown soldier: alive, a bot's soldier lands surviving and a human's stands at once; dead, the
// body lands on the ground or bounces off a wall it strikes with its back (backward) or front (forward).
TEST_F(VDSoldierDamageTest, LandingsAfterABlast) {
    struct Case {
        const char* label;
        const char* thrown;
        bool dead;
        int bot;  // 1 a bot, 0 a human, -1 nobody
        Vec3 normal;
        const char* lowerAfter;
        const char* upperAfter;
    };
    const Case cases[] = {
        {"bot thrown forward", "Lb_ExplosionForward", false, 1, Vec3(0, 1, 0), "Lb_ExplosionLandFrontSurvive",
         "Ub_ExplosionLandFrontSurvive"},
        {"bot thrown backward", "Lb_ExplosionBackward", false, 1, Vec3(0, 1, 0), "Lb_ExplosionLandBackSurvive",
         "Ub_ExplosionLandBackSurvive"},
        {"human thrown backward", "Lb_ExplosionBackward", false, 0, Vec3(0, 1, 0), "Lb_Stand", "Ub_StandAim"},
        {"nobody's, against a wall", "Lb_ExplosionForward", false, -1, Vec3(1, 0, 0), "Lb_Stand", "Ub_StandAim"},
        {"dead, forward onto the ground", "Lb_ExplosionForward", true, 0, Vec3(0, 1, 0), "Lb_ExplosionLandFront",
         "Ub_ExplosionLandFront"},
        {"dead, backward onto the ground", "Lb_ExplosionBackward", true, 0, Vec3(0, 1, 0), "Lb_ExplosionLandBack",
         "Ub_ExplosionLandBack"},
        {"dead, back into a wall", "Lb_ExplosionBackward", true, 0, Vec3(0, 0, 1), "Lb_ExplosionBounceBack",
         "Ub_ExplosionBounceBack"},
        {"dead, forward with the wall behind", "Lb_ExplosionForward", true, 0, Vec3(0, 0, 1), "Lb_ExplosionForward",
         "Ub_Stand"},
        {"dead, face into a wall", "Lb_ExplosionForward", true, 0, Vec3(0, 0, -1), "Lb_ExplosionBounceFront",
         "Ub_ExplosionBounceFront"},
        {"dead, on a slope", "Lb_ExplosionForward", true, 0, Vec3(0, 0.2f, 0.98f), "Lb_ExplosionForward",
         "Ub_Stand"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HitSoldier* s = armed();
        if (c.bot >= 0) s->enter(&player(c.bot == 1), false);
        s->setAnimationStateByName(SCLowerBody, c.thrown, true);
        s->setAnimationStateByName(SCUpperBody, "Ub_Stand", true);
        if (c.dead) s->setDead(true);
        touch(s, nullptr, 0, c.normal);
        EXPECT_EQ(lower(s), c.lowerAfter);
        EXPECT_EQ(upper(s), c.upperAfter);
        if (c.bot >= 0) s->exit(false);
    }
}

// The friendly exclamation of a hit by the soldier's own team: more than 3 seconds apart, so hits 2.9 or exactly
// 3 seconds apart give one, 3.1 apart two; another team's hits and a soldier without a player give none.
TEST_F(VDSoldierDamageTest, FriendlyHitsExclaimMoreThanThreeSecondsApart) {
    struct Case {
        double gap;
        int32_t exclamations;
    };
    for (const Case& c : {Case{2.9, 1}, Case{3.0, 1}, Case{3.1, 2}}) {
        HitSoldier* s = armed();
        s->enter(&player(false), false);
        int32_t count = 0;
        float last = s->getFriendlyHitTime();
        for (double at : {10.0, 10.0 + c.gap}) {
            game.time = at;
            s->onFriendlyProjectileHit(1);
            s->onFriendlyProjectileHit(2);
            if (s->getFriendlyHitTime() != last) ++count;
            last = s->getFriendlyHitTime();
        }
        EXPECT_EQ(count, c.exclamations) << c.gap;
        s->exit(false);
    }
    HitSoldier* empty = armed();
    game.time = 50.0;
    empty->onFriendlyProjectileHit(2);
    EXPECT_EQ(empty->getFriendlyHitTime(), 0.0f);
}

// On the server every object is authoritative; elsewhere only the local player's vehicle.
TEST_F(VDSoldierDamageTest, AuthorityOnTheServerAndElsewhere) {
    HitSoldier* s = armed();
    EXPECT_TRUE(VDSoldier::isAuthoritative(s));
    game.networked = false;
    EXPECT_FALSE(VDSoldier::isAuthoritative(s)) << "no local player";
}

}  // namespace
}  // namespace vdsoldierdamagetest
}  // namespace worldtest
