// The weapon and position conditions: heat with and without hysteresis, the rounds of the magazine in use, ready
// to fire, the thrown weapon's reach and the sensed point it writes, the bot within a radius, inside the battle
// zone, a free line to a point past a crate, and pointing at a target.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "AI/AIBotActionPlan/BAPConWeapon.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AISettings.h"
#include "AI/VDEnvironment.h"
#include "support/AIWorld.h"
#include "support/BoxCollisionMesh.h"
#include "support/NeutralWeapon.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"

namespace bapconweapontest {
namespace {

using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
using testsupport::AIWorld;
using testsupport::PlanBot;

// A weapon whose heat and magazine count the test sets.
class HotWeapon final : public testsupport::NeutralWeapon {
public:
    // Both getters return public fields, so a test can change what a condition reads between two
    // evaluations without rebuilding the weapon or the condition.
    float getHeat() const override { return heat; }
    int32_t getMagazineCount() const override { return magazineCount; }
    float heat = 0.0f;
    int32_t magazineCount = -1;
};

TEST(BAPConWeaponHeatTest, TheUpperMarkStartsCoolingUntilTheLowerOne) {
    HotWeapon weapon;
    BAPVariable<Weapon*> held(nullptr, &weapon);
    BAPConWeaponHeat hysteresis(&held, 0.9f, 0.5f);
    BAPConWeaponHeat single(&held, 0.9f);
    struct Step {
        float heat;
        bool withHysteresis;
        bool withOneMark;
    };
    const Step steps[] = {{0.89f, true, true}, {0.9f, false, false}, {0.7f, false, true},
                          {0.5f, true, true},  {0.6f, true, true},   {0.95f, false, false}, {0.9f, false, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.heat);
        weapon.heat = s.heat;
        EXPECT_EQ(hysteresis.evaluate(nullptr), s.withHysteresis);
        EXPECT_EQ(single.evaluate(nullptr), s.withOneMark);
    }
    // A null weapon and a null variable both answer false, the same answer an overheated weapon
    // gives.
    held.value = nullptr;
    EXPECT_FALSE(hysteresis.evaluate(nullptr)) << "no weapon in the variable";
    EXPECT_FALSE(BAPConWeaponHeat(nullptr, 1.0f).evaluate(nullptr)) << "no variable";
}

// The first entry of the list is the magazine in use: with {3, 30} only the 3 is compared. A
// magazineCount of -1 makes both conditions false whatever the count, while an empty list stands
// for 0 rounds, even when magazineCount says 1. A negative round count does not pass as "at most
// 3", yet it differs from 3.
TEST(BAPConWeaponMagAmmoTest, TheMagazineInUseAgainstTheCount) {
    HotWeapon weapon;
    BAPVariable<Weapon*> held(nullptr, &weapon);
    BAPVariable<int32_t> count(nullptr, 3);
    struct Case {
        const char* what;
        int32_t magazineCount;
        std::vector<int32_t> magazines;
        int32_t n;
        bool atMost;
        bool differs;
    };
    const Case cases[] = {
        {"no magazines at all", -1, {}, 3, false, false},
        {"an empty list", 0, {}, 3, true, true},
        {"an empty list, count 0", 0, {}, 0, true, false},
        {"3 rounds, count 3", 2, {3, 30}, 3, true, false},
        {"3 rounds, count 2", 2, {3, 30}, 2, false, true},
        {"3 rounds, count 4", 2, {3, 30}, 4, true, true},
        {"a negative round count", 1, {-1}, 3, false, true},
        {"a count of one with no list", 1, {}, 3, true, true},
    };
    // The last argument picks the comparison: false asks for rounds at most the count, true for
    // rounds unequal to it. Both conditions share the two variables, so one assignment per case
    // feeds both.
    BAPConWeaponMagAmmo atMost(&held, &count, false);
    BAPConWeaponMagAmmo differs(&held, &count, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        weapon.magazineCount = c.magazineCount;
        weapon.magazines = c.magazines;
        count.value = c.n;
        EXPECT_EQ(atMost.evaluate(nullptr), c.atMost);
        EXPECT_EQ(differs.evaluate(nullptr), c.differs);
    }
    held.value = nullptr;
    EXPECT_FALSE(atMost.evaluate(nullptr));
    EXPECT_FALSE(differs.evaluate(nullptr));

    weapon.ready = true;
    held.value = &weapon;
    BAPConWeaponReadyToFire ready(&held);
    EXPECT_TRUE(ready.evaluate(nullptr));
    weapon.ready = false;
    EXPECT_FALSE(ready.evaluate(nullptr));
    held.value = nullptr;
    EXPECT_FALSE(ready.evaluate(nullptr));
}

// The bot is tied to a soldier at (10, 1, 20) through an information handle, not a pointer, so a
// test takes its place in the world away by setting the handle to c_noHandle. Distances and angles
// in the tests below are measured from that point.
class BAPConPlaceTest : public testing::Test {
protected:
    BAPConPlaceTest() {
        w.world.terrain.height = 0.0f;
        w.kind("soldier", {AIObjectPlugInType::Physical}, {"hasCollisionPhysics 1"});
        w.kind("walker", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile});
        own = w.place("soldier", Vec3(10, 1, 20), 1);
        bot.handle = AIWorld::ai(own)->getInformationHandle(1);
    }
    // Gives back only the handle, which is what the conditions take. A test that must destroy its
    // target later places the walker itself to keep the object.
    uint32_t target(const Vec3& at) {
        return AIWorld::ai(w.place("walker", at, 2))->getInformationHandle(1);
    }
    // The object's geometry becomes a collision box of the half extents.
    void boxed(kesk::orn2::world::IObject* object, const Vec3& half) {
        // The object's geometry refers to an element of m_shapes. A deque keeps its elements in
        // place when another is added at the end; a vector could move them and leave earlier
        // objects with a stale shape.
        object->m_geometry = kesk::orn2::interfaceOf<kesk::orn2::geom::IGeometry>(&m_shapes.emplace_back(half));
        object->setFlags(kesk::orn2::world::radiusChanged, 0);
    }

    // Before the world, which still reads its objects' shapes as it ends.
    std::deque<testsupport::BoxCollisionMesh> m_shapes;
    AIWorld w;
    kesk::orn2::world::IObject* own = nullptr;
    PlanBot bot;
};

// Sensing is asked first: while the bot does not sense the target, the answer is false and the
// output variable keeps its old value, here (-1, -1, -1). Once sensed, the variable receives the
// sensed point at height 2.5, not the walker's own position at height 1.
TEST_F(BAPConPlaceTest, AReachableTargetIsASensedOneAndAThrowMustReachIt) {
    HotWeapon grenade;
    grenade.weaponTemplate.m_exitVelocity = 15.0f;
    BAPVariable<Weapon*> held(nullptr, &grenade);
    const uint32_t h = target(Vec3(10, 1, 35));
    BAPVariable<uint32_t> targetVariable(nullptr, h);
    BAPVariable<Vec3> sensedAt(nullptr, Vec3(-1, -1, -1));
    BAPConWeaponTargetReachable reachable(&sensedAt, &held, &targetVariable);
    EXPECT_FALSE(reachable.evaluate(&bot)) << "not sensed";
    EXPECT_EQ(sensedAt.value, Vec3(-1, -1, -1));
    bot.seenHandle = h;
    bot.seen.worldPoint = Vec3(10, 2.5f, 35);
    EXPECT_TRUE(reachable.evaluate(&bot)) << "a weapon that is not thrown reaches what is sensed";
    EXPECT_EQ(sensedAt.value, Vec3(10, 2.5f, 35));

    grenade.weaponTemplate.setThrown(true);
    // Cleared so that the next check proves the thrown weapon's path writes the point too, instead
    // of finding the one left by the evaluation before.
    sensedAt.value = Vec3();
    // The lob needs a downward pull, so the test stops here without one. On level ground the
    // longest throw is speed squared over gravity: a pull of 10 would give 225 / 10 = 22.5, enough
    // for the target 15 away and far too little for the later one at 180.
    ASSERT_LT(vdEnvironment->getGravity(), 0.0f);
    EXPECT_TRUE(reachable.evaluate(&bot)) << "15 away at 15 a second";
    EXPECT_EQ(sensedAt.value, Vec3(10, 2.5f, 35));
    EXPECT_GT(reachable.getApex().y, 1.0f) << "a lobbed throw peaks above the thrower";
    EXPECT_GT(reachable.getApex().z, 20.0f);
    EXPECT_LT(reachable.getApex().z, 35.0f);

    targetVariable.value = target(Vec3(10, 1, 200));
    // The sensed handle has to follow the new target; otherwise the false below would only mean
    // "not sensed" and say nothing about reach.
    bot.seenHandle = targetVariable.value;
    // The aimer takes no sample within a millisecond of its last.
    w.main.advanceTime(1.0f);
    EXPECT_FALSE(reachable.evaluate(&bot)) << "beyond a throw's reach";
    held.value = nullptr;
    EXPECT_FALSE(reachable.evaluate(&bot));
}

TEST_F(BAPConPlaceTest, APositionOnTheGroundIgnoresHeightAndTheEdgeIsInside) {
    struct Case {
        const char* what;
        std::unique_ptr<BAPCondition> condition;
        bool expected;
    };
    // The offsets 3 and 4 make a distance of exactly 5, which still counts as inside. Moving z to
    // 24.01 gives about 5.008 and fails. In three dimensions one unit of height gives the root of
    // 26, about 5.1, and fails as well, while the Vec2 form compares x and z only.
    Case cases[] = {
        {"ground, 100 below", std::make_unique<BAPConPosition>(Vec2(13, 24), 5.0f), true},
        {"ground, just outside", std::make_unique<BAPConPosition>(Vec2(13, 24.01f), 5.0f), false},
        {"3-D on the edge", std::make_unique<BAPConPosition>(Vec3(13, 1, 24), 5.0f), true},
        {"3-D above", std::make_unique<BAPConPosition>(Vec3(13, 2, 24), 5.0f), false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.condition->evaluate(&bot), c.expected);
    }
    // Without its information the bot counts as being there, even for a point hundreds of units
    // off. The battle zone, line of fire and pointing conditions answer false in the same
    // situation.
    bot.handle = c_noHandle;
    EXPECT_TRUE(BAPConPosition(Vec3(500, 0, 500), 1.0f).evaluate(&bot)) << "without its information, there";
}

TEST_F(BAPConPlaceTest, TheBattleZoneKeepsTheMarginInsideTheWorldMap) {
    // Declared before the settings, so it is destroyed after them and the global pointer is put
    // back last.
    vdtest::RestoreGlobal<IAISettings*> keep(aiSettings);
    AISettings settings;
    settings.setWorldMapSize(1024.0f, 1024.0f);
    BAPConInsideBattleZone zone(10.0f);
    struct Case {
        Vec3 at;
        bool inside;
    };
    // With a margin of 10 on a map of 1024 the zone runs from 10 up to 1014 on both axes. The
    // lower edge belongs to it and the upper one does not: 10 is inside, 1013.9 is inside, 1014 is
    // outside.
    const Case cases[] = {{Vec3(10, 0, 500), true},   {Vec3(9.9f, 0, 500), false}, {Vec3(1013.9f, 0, 500), true},
                          {Vec3(1014, 0, 500), false}, {Vec3(500, 0, 10), true},    {Vec3(500, 0, 1014), false}};
    for (const Case& c : cases) {
        own->setPosition(c.at);
        EXPECT_EQ(zone.evaluate(&bot), c.inside) << c.at.x << " " << c.at.z;
    }
    bot.handle = c_noHandle;
    EXPECT_FALSE(zone.evaluate(&bot));
}

TEST_F(BAPConPlaceTest, PointAtRunsFromTheBotToTheTargetAndItsOffset) {
    // The soldier faces +z.
    const uint32_t ahead = target(Vec3(10, 1, 40));
    // The last argument is the widest allowed angle in radians. The offset of 20 moves the aimed
    // point to (30, 1, 40), as far aside as ahead, so the angle is 45 degrees or 0.785: too much
    // for 0.5, within 0.8.
    EXPECT_TRUE(BAPConPointAt(ahead, Vec3(), 0.1f).evaluate(&bot));
    EXPECT_FALSE(BAPConPointAt(ahead, Vec3(20, 0, 0), 0.5f).evaluate(&bot)) << "45 degrees aside";
    EXPECT_TRUE(BAPConPointAt(ahead, Vec3(20, 0, 0), 0.8f).evaluate(&bot));
    // A target far from the origin in another direction than from the bot: only the bot's bearing counts.
    const uint32_t aside = target(Vec3(40, 1, 20));
    // From the bot this target lies at 90 degrees, about 1.57. Seen from the origin it would lie
    // at about 1.11, so a bearing wrongly taken from there would pass at 1.2 and be caught here.
    EXPECT_FALSE(BAPConPointAt(aside, Vec3(), 1.2f).evaluate(&bot));
    EXPECT_TRUE(BAPConPointAt(aside, Vec3(), 1.6f).evaluate(&bot));
    kesk::orn2::world::IObject* leaving = w.place("walker", Vec3(10, 1, 0), 2);
    // The handle is taken while the walker exists, and the same condition is asked again after
    // destroy(), so its answer turns from false to true only because the target is gone.
    BAPConPointAt gone(AIWorld::ai(leaving)->getInformationHandle(1), Vec3(), 0.1f);
    EXPECT_FALSE(gone.evaluate(&bot)) << "behind the bot";
    leaving->destroy();
    EXPECT_TRUE(gone.evaluate(&bot)) << "a gone target";
    bot.handle = c_noHandle;
    EXPECT_FALSE(BAPConPointAt(ahead, Vec3(), 0.1f).evaluate(&bot)) << "without its own information";
}

TEST_F(BAPConPlaceTest, TheLineOfFireIsBlockedByACrateButNotByTheBotsOwnBody) {
    w.kind("crate", {AIObjectPlugInType::Physical}, {"hasCollisionPhysics 1"});
    boxed(own, Vec3(0.5f, 1, 0.5f));
    boxed(w.place("crate", Vec3(10, 1, 30)), Vec3(1, 1, 1));
    // Comes after both boxes are set, so that the lines below are tested against the new extents.
    w.world.objects->updateCullers();
    struct Case {
        Vec3 to;
        bool free;
    };
    // The crate fills z from 29 to 31 on the line ahead. A line to z 40 crosses it, one to z 25
    // ends before it, and the two sideways lines never come near it. The soldier's own box reaches
    // half a unit around the bot and must not block any of them.
    const Case cases[] = {{Vec3(10, 1, 40), false}, {Vec3(10, 1, 25), true}, {Vec3(20, 1, 20), true},
                          {Vec3(0, 1, 20), true}};
    for (const Case& c : cases) {
        BAPConLineOfFire line(c.to, true, 1);
        EXPECT_EQ(line.evaluate(&bot), c.free) << c.to.x << " " << c.to.z;
    }
    EXPECT_FALSE(BAPConLineOfFire(Vec3(10, 1, 25), false).evaluate(&bot)) << "no player's eye to start from";
    bot.handle = c_noHandle;
    EXPECT_FALSE(BAPConLineOfFire(Vec3(10, 1, 25), true, 1).evaluate(&bot));
}

}  // namespace
}  // namespace bapconweapontest
