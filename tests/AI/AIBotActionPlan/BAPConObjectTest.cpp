// The object conditions over a small AI world: what each answers for a target that is gone, the bounds of the
// distance, speed, health, moved, behind and in-front comparisons, the sensing record's tests, the landing zone,
// the view volume, the ground under the target and the three valid-aiming forms with published variables and
// with their own solve.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AILandingZone.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/VDEnvironment.h"
#include "support/AIWorld.h"
#include "support/NeutralWeapon.h"
#include "support/PlanBot.h"

namespace bapconobjecttest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
using testsupport::AIWorld;
using testsupport::PlanBot;

class BAPConObjectTest : public testing::Test {
protected:
    // Kinds have to exist before objects are placed. The crate lacks the Mobile plug-in that the
    // walker has, which is why speed and path map tests treat them differently. The control
    // information is kept in a shared pointer, so a test can still set its rotation limits after
    // the shooter has been placed.
    BAPConObjectTest() {
        w.world.terrain.height = 0.0f;
        AITemplate& own = w.kind("shooter", {AIObjectPlugInType::Physical, AIObjectPlugInType::Armament});
        control = std::make_shared<AITemplateControlInfo>();
        own.addPlugIn(control);
        w.kind("crate", {AIObjectPlugInType::Physical});
        w.kind("walker", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile, AIObjectPlugInType::Unit});
        shooter = AIWorld::ai(w.place("shooter", Vec3(0, 0, 0), 1));
        bot.handle = shooter->getInformationHandle(1);
    }

    // The side-1 handle of a new target of the kind at the point.
    uint32_t target(const Vec3& at, const std::string& kind = "crate") {
        // The object is remembered in last so that a test can move or destroy it. The next call
        // replaces it, so a test with several targets can reach only the newest this way. The
        // handle is the one of side 1, the bot's side, although the object belongs to side 2.
        last = w.place(kind, at, 2);
        return AIWorld::ai(last)->getInformationHandle(1);
    }

    AIWorld w;
    std::shared_ptr<AITemplateControlInfo> control;
    AIObject* shooter = nullptr;
    kesk::orn2::world::IObject* last = nullptr;
    PlanBot bot;
};

TEST_F(BAPConObjectTest, AGoneTargetGivesEachKindItsOwnAnswer) {
    // The walker stands 10 ahead of the bot, inside the zone and within the view distance of 100,
    // and is marked as sensed. That is what lets the landing zone, frustum and line of fire
    // conditions answer true while it is there.
    const uint32_t h = target(Vec3(0, 0, 10), "walker");
    bot.seenHandle = h;
    AILandingZone zone("zone", 0, kesk::orn2::Vec2(-50, -50), kesk::orn2::Vec2(50, 50), LZUndefined);
    bot.setLandingZone(&zone);
    AIPlayerRef player;
    player.setViewDistance(100.0f);
    bot.playerRef = &player;
    struct Case {
        const char* what;
        std::unique_ptr<BAPCondition> condition;
        bool present;
        bool gone;
    };
    // Where it can, each is made to answer the other way while the target is there.
    Case cases[] = {
        {"distance", std::make_unique<BAPConObjectDistance>(h, 1.0f, false, false), false, true},
        {"distance to point", std::make_unique<BAPConObjectDistanceToPoint>(Vec3(100, 0, 0), h, 1.0f, false, false),
         false, true},
        {"behind", std::make_unique<BAPConObjectBehind>(h, -2.0f, false), false, true},
        {"valid position", std::make_unique<BAPConObjectValidPosition>(h, 0), false, true},
        {"exists", std::make_unique<BAPConObjectExists>(h), true, false},
        {"health", std::make_unique<BAPConObjectHealth>(h, 2.0f), true, false},
        {"in front", std::make_unique<BAPConObjectInFront>(h, 0.0f), true, false},
        {"occupied", std::make_unique<BAPConObjectOccupied>(h), false, false},
        {"speed", std::make_unique<BAPConObjectSpeed>(h, 100.0f), true, false},
        {"moved", std::make_unique<BAPConObjectMoved>(h, 0.0f), true, false},
        {"line of fire", std::make_unique<BAPConObjectLineOfFire>(h, false), true, false},
        {"landing zone", std::make_unique<BAPConObjectInLandingZone>(h), true, false},
        {"frustum", std::make_unique<BAPConObjectInsideFrustum>(h, 0), true, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.condition->evaluate(&bot), c.present);
    }
    last->destroy();
    // The same condition objects are asked again. They still hold the old handle, and what has
    // changed is that nothing stands behind it.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.condition->evaluate(&bot), c.gone);
    }
}

TEST_F(BAPConObjectTest, TheComparisonsKeepTheirBounds) {
    struct Case {
        const char* what;
        Vec3 at;
        // The handle exists only once the case's target has been placed, so the condition is built
        // by a function and not stored in the table.
        std::function<BAPCondition*(uint32_t)> make;
        bool expected;
    };
    // At (0, 50, 5) the ground distance is 5, while in 3-D it is about 50.2, over the limit of 10.
    // From (10, 0, -1) to (10, 30, 1) it is 2 on the ground and about 30.1 in 3-D. Distance,
    // health and behind include their bounds. Speed and in front do not: a still walker is not
    // slower than 0, and a target 10 ahead is not past 10. A crate passes even a speed of 0.
    const Case cases[] = {
        {"distance 10 at 10", Vec3(0, 0, 10), [](uint32_t h) { return new BAPConObjectDistance(h, 10, false, false); },
         true},
        {"distance 10 at 10.1", Vec3(0, 0, 10.1f),
         [](uint32_t h) { return new BAPConObjectDistance(h, 10, false, false); }, false},
        {"distance 10 at 0", Vec3(), [](uint32_t h) { return new BAPConObjectDistance(h, 10, false, false); }, true},
        {"ground 5 to 10 at 5, 50 up", Vec3(0, 50, 5),
         [](uint32_t h) { return new BAPConObjectDistance(h, 5, 10, false, true); }, true},
        {"ground 5 to 10 at 10, 50 up", Vec3(0, 50, 10),
         [](uint32_t h) { return new BAPConObjectDistance(h, 5, 10, false, true); }, true},
        {"ground 5 to 10 at 4.9", Vec3(0, 0, 4.9f),
         [](uint32_t h) { return new BAPConObjectDistance(h, 5, 10, false, true); }, false},
        {"3-D 5 to 10 at 5, 50 up", Vec3(0, 50, 5),
         [](uint32_t h) { return new BAPConObjectDistance(h, 5, 10, false, false); }, false},
        {"to point ground 0 to 2", Vec3(10, 30, 1),
         [](uint32_t h) { return new BAPConObjectDistanceToPoint(Vec3(10, 0, -1), h, 0, 2, false, true); }, true},
        {"to point 3-D 2", Vec3(10, 30, 1),
         [](uint32_t h) { return new BAPConObjectDistanceToPoint(Vec3(10, 0, -1), h, 2, false, false); }, false},
        {"speed of a crate", Vec3(0, 0, 5), [](uint32_t h) { return new BAPConObjectSpeed(h, 0); }, true},
        {"speed 0 of a still walker", Vec3(0, 0, 5), [](uint32_t h) { return new BAPConObjectSpeed(h, 0); }, false},
        {"speed 0.1 of a still walker", Vec3(0, 0, 5), [](uint32_t h) { return new BAPConObjectSpeed(h, 0.1f); },
         true},
        {"health at full", Vec3(0, 0, 5), [](uint32_t h) { return new BAPConObjectHealth(h, 1.0f); }, true},
        {"health below full", Vec3(0, 0, 5), [](uint32_t h) { return new BAPConObjectHealth(h, 0.99f); }, false},
        {"behind: the bot at its back", Vec3(0, 0, 10), [](uint32_t h) { return new BAPConObjectBehind(h, 0, false); },
         true},
        {"behind: the bot beside it", Vec3(10, 0, 0), [](uint32_t h) { return new BAPConObjectBehind(h, 0, false); },
         true},
        {"behind: the bot ahead of it", Vec3(0, 0, -10),
         [](uint32_t h) { return new BAPConObjectBehind(h, 0, false); }, false},
        {"in front 0 ahead", Vec3(0, 0, 0.5f), [](uint32_t h) { return new BAPConObjectInFront(h, 0); }, true},
        {"in front 0 on the plane", Vec3(5, 3, 0), [](uint32_t h) { return new BAPConObjectInFront(h, 0); }, false},
        {"in front 0 behind", Vec3(0, 0, -1), [](uint32_t h) { return new BAPConObjectInFront(h, 0); }, false},
        {"in front 10 at 10", Vec3(0, 0, 10), [](uint32_t h) { return new BAPConObjectInFront(h, 10); }, false},
        {"in front 10 at 10.5", Vec3(0, 0, 10.5f), [](uint32_t h) { return new BAPConObjectInFront(h, 10); }, true},
        {"not occupied", Vec3(0, 0, 5), [](uint32_t h) { return new BAPConObjectOccupied(h); }, false},
        {"not enemy occupied", Vec3(0, 0, 5), [](uint32_t h) { return new BAPConObjectEnemyOccupied(h); }, false},
        {"touching land", Vec3(3, 0.2f, 3), [](uint32_t h) { return new BAPConObjectTouchingLand(h); }, true},
        {"in the air", Vec3(3, 2, 3), [](uint32_t h) { return new BAPConObjectTouchingLand(h); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The kind is read from the text of the case: a name that contains "walker" places a
        // walker, anything else a crate. Rewording a name can therefore change what is tested.
        const std::string kind = std::string(c.what).find("walker") != std::string::npos ? "walker" : "crate";
        // The function returns a raw pointer, and the unique_ptr takes it over, so the condition
        // is deleted at the end of the case.
        std::unique_ptr<BAPCondition> condition(c.make(target(c.at, kind)));
        EXPECT_EQ(condition->evaluate(&bot), c.expected);
        last->destroy();
    }
}

// A vehicle someone sits in is occupied whatever its side; enemy occupied only when its side is not the bot's.
TEST_F(BAPConObjectTest, ASeatedVehicleIsOccupiedAndEnemyOccupiedOnlyOfTheOtherSide) {
    w.kind("soldier", {AIObjectPlugInType::Unit});
    w.aiTemplate("jeepAI", {AIObjectPlugInType::Unit});
    worldtest::FakePosition* jeepObject = w.controlObject("jeep", "jeepAI");
    // The object is checked before it is used, since the next line already needs its AI object. A
    // fatal assertion leaves the test at once.
    ASSERT_NE(jeepObject, nullptr);
    AIObject* jeep = AIWorld::ai(jeepObject);
    AIObject* driver = AIWorld::ai(w.place("soldier", Vec3(), 2));
    ASSERT_NE(jeep, nullptr);
    ASSERT_NE(driver, nullptr);
    const uint32_t h = jeep->getInformationHandle(1);
    // Both conditions are built once and asked in every case, so they have to follow the vehicle's
    // current state and not the one they were built in.
    BAPConObjectOccupied occupied(h);
    BAPConObjectEnemyOccupied enemyOccupied(h);

    struct Case {
        const char* name;
        bool taken;
        int32_t side;
        bool occupied;
        bool enemyOccupied;
    };
    const Case cases[] = {
        {"empty, of the other side", false, 2, false, false},
        {"seated, of the other side", true, 2, true, true},
        {"seated, of the bot's side", true, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The vehicle's own side is changed, while the driver stays on side 2. In the last case a
        // driver of side 2 sits in a vehicle of side 1 and enemy occupied is false, so the side of
        // the vehicle decides and not that of the driver.
        jeep->setSide(c.side);
        jeepObject->occupied = c.taken;
        jeepObject->seated = c.taken ? driver->getOwner() : nullptr;
        EXPECT_EQ(occupied.evaluate(&bot), c.occupied);
        EXPECT_EQ(enemyOccupied.evaluate(&bot), c.enemyOccupied);
    }
    // The last case left the driver seated, so occupied would still be true if the vehicle were
    // there. The false answer below comes from its being gone.
    w.world.objects->removePlayerControlObject(jeepObject);
    jeepObject->destroy();
    EXPECT_FALSE(occupied.evaluate(&bot)) << "the vehicle is gone";
}

TEST_F(BAPConObjectTest, MovedHoldsOnlyPastItsDistanceFromWhereItLastHeld) {
    const uint32_t h = target(Vec3(0, 0, 10));
    // The mark starts at the origin, not at the target's position, so a target that has not moved
    // can still pass the first evaluation. A true answer moves the mark to where the target is
    // then, and a false one leaves it.
    BAPConObjectMoved moved(h, 3.0f);
    EXPECT_TRUE(moved.evaluate(&bot)) << "10 from the origin, where it starts";
    EXPECT_FALSE(moved.evaluate(&bot)) << "still where it held";
    // This is 2.9 from the mark at 10, just short of 3. Because the mark stays at 10, the step to
    // 13.5 is measured from there and gives 3.5, although it is only 0.6 from here.
    last->setPosition(Vec3(0, 0, 12.9f));
    EXPECT_FALSE(moved.evaluate(&bot));
    last->setPosition(Vec3(0, 0, 13.5f));
    EXPECT_TRUE(moved.evaluate(&bot)) << "3.5 from the mark";
    last->setPosition(Vec3(0, 0, 11.0f));
    EXPECT_FALSE(moved.evaluate(&bot)) << "2.5 from the new mark, not from the first";

    // The target is about 1.4 from the origin, less than 3, so even the first evaluation is false.
    BAPConObjectMoved nearOrigin(target(Vec3(1, 0, 1)), 3.0f);
    EXPECT_FALSE(nearOrigin.evaluate(&bot)) << "within the distance of the origin at first";
}

TEST_F(BAPConObjectTest, TheSensingRecordDecidesVisibilityAndTheLineOfFire) {
    const uint32_t h = target(Vec3(0, 0, 10));
    BAPConObjectVisible visible(h);
    BAPConObjectLineOfFire line(h, true, 4);
    // The number given to the constructor can be read although hasValue is still false.
    EXPECT_FALSE(line.hasValue());
    EXPECT_EQ(line.getValue(), 4);
    EXPECT_FALSE(visible.evaluate(&bot));
    EXPECT_FALSE(line.evaluate(&bot));
    // From here on the bot has a sensing record for the target. Both conditions failed without
    // one.
    bot.seenHandle = h;
    EXPECT_TRUE(visible.evaluate(&bot));
    EXPECT_TRUE(line.evaluate(&bot));
    // The record remains but is flagged as lost. Visibility asks only whether there is a record,
    // while the line of fire looks at the flag too.
    bot.seen.lost = true;
    EXPECT_TRUE(visible.evaluate(&bot)) << "still sensed";
    EXPECT_FALSE(line.evaluate(&bot)) << "but the line to it is blocked";
    // The flag is cleared again so that the last false answer has the bot's missing handle as its
    // only cause.
    bot.seen.lost = false;
    bot.handle = c_noHandle;
    EXPECT_FALSE(line.evaluate(&bot)) << "a bot without its own information";
}

TEST_F(BAPConObjectTest, TheLandingZoneIsTheBotsAndTheFrustumTheViewOfItsPlayer) {
    const uint32_t inside = target(Vec3(0, 0, 10));
    const uint32_t outside = target(Vec3(0, 0, -10));
    BAPConObjectInLandingZone zoneTest(inside);
    EXPECT_FALSE(zoneTest.evaluate(&bot)) << "no zone";
    // The second component of the corners is the world's z: the zone covers x from -5 to 5 and z
    // from 5 to 15. The target at z = 10 lies inside and the one at z = -10 outside.
    AILandingZone zone("zone", 0, kesk::orn2::Vec2(-5, 5), kesk::orn2::Vec2(5, 15), LZUndefined);
    bot.setLandingZone(&zone);
    EXPECT_TRUE(zoneTest.evaluate(&bot));
    EXPECT_FALSE(BAPConObjectInLandingZone(outside).evaluate(&bot));

    // The same condition is asked before and after the bot gets its player. The evaluation without
    // a view fails but does not spoil the later one.
    BAPConObjectInsideFrustum ahead(inside, 0);
    EXPECT_FALSE(ahead.evaluate(&bot)) << "a bot without a player has no view";
    AIPlayerRef player;
    player.setViewDistance(50.0f);
    bot.playerRef = &player;
    // Without a soldier the view is the identity: from the origin along +z.
    EXPECT_TRUE(ahead.evaluate(&bot));
    EXPECT_FALSE(BAPConObjectInsideFrustum(outside, 0).evaluate(&bot));
    EXPECT_FALSE(BAPConObjectInsideFrustum(inside, 1).evaluate(&bot)) << "disabled";
    // The angle is atan(40 / 30), about 53 degrees. Its depth along the view is 30, well before
    // the far plane at 50, so the width of the view decides.
    const uint32_t aside = target(Vec3(40, 0, 30));
    EXPECT_TRUE(BAPConObjectInsideFrustum(aside, 0).evaluate(&bot))
        << "53 degrees aside: inside the wide view";
    EXPECT_FALSE(BAPConObjectInsideFrustum(target(Vec3(0, 0, 60)), 0).evaluate(&bot)) << "beyond the view";
    // A bot whose view is obstructed sees a quarter turn wide: 53 degrees aside is out of it.
    w.kind("lookout", {AIObjectPlugInType::Physical}).m_types = int32_t(1u << ITObstructedView);
    // This second bot shares the player, and with it the view and its distance of 50, and also
    // stands on side 1 at the origin. The difference lies in its kind. A quarter turn reaches 45
    // degrees to either side, so 53 is out and atan(20 / 30), about 34, is in.
    PlanBot narrow;
    narrow.handle = AIWorld::ai(w.place("lookout", Vec3(), 1))->getInformationHandle(1);
    narrow.playerRef = &player;
    EXPECT_FALSE(BAPConObjectInsideFrustum(aside, 0).evaluate(&narrow));
    EXPECT_TRUE(BAPConObjectInsideFrustum(target(Vec3(20, 0, 30)), 0).evaluate(&narrow)) << "34 degrees aside";

    // The projection is built once, at the first evaluation: a longer view later is not seen.
    const uint32_t far = target(Vec3(0, 0, 60));
    BAPConObjectInsideFrustum early(far, 0);
    // This evaluation fixes the far plane at 50, short of the target at 60. To see a changed view
    // distance a new condition has to be made, as the last line does.
    EXPECT_FALSE(early.evaluate(&bot));
    player.setViewDistance(100.0f);
    EXPECT_FALSE(early.evaluate(&bot)) << "its far plane stays at 50";
    EXPECT_TRUE(BAPConObjectInsideFrustum(far, 0).evaluate(&bot)) << "a new one sees 100 far";
}

TEST_F(BAPConObjectTest, ValidPositionAsksThePathMapsOnlyForATypeThatHasOne) {
    const uint32_t h = target(Vec3(0, 0, 10));
    // Without a type argument the condition takes the search type from the target. A crate has
    // none and gets -1, for which no map is asked. Type 0 is asked for explicitly below and fails
    // for want of a map.
    BAPConObjectValidPosition own(h);
    EXPECT_EQ(own.getSearchType(), -1) << "a crate moves on no map";
    EXPECT_TRUE(own.evaluate(&bot)) << "-1 passes everywhere";
    EXPECT_FALSE(BAPConObjectValidPosition(h, 0).evaluate(&bot)) << "no map loaded for type 0";
}

// The direction the limits are tested with: the published one, or the condition's own solve at the target.
TEST_F(BAPConObjectTest, TheValidAimingFormsTestTheirLimitsOnThePublishedOrTheirOwnDirection) {
    // The ranges are symmetric about straight ahead. Of the directions tested below, a quarter
    // turn to the side breaks the yaw limit and 45 degrees down breaks the pitch limit, each
    // leaving the other one intact.
    control->m_cameraRelativeMinRotation = Vec3(-0.5f, -0.2f, -3.0f);
    control->m_cameraRelativeMaxRotation = Vec3(0.5f, 0.2f, 3.0f);
    const uint32_t h = target(Vec3(0, 0, 40));

    BAPVariable<bool> valid(nullptr, false);
    BAPVariable<Vec3> direction(nullptr, Vec3(0, 0, 1));
    BAPConObjectValidAiming aiming(h, &valid, &direction);
    BAPConObjectValidPitchAiming pitch(h, &valid, &direction);
    BAPConObjectValidYawAiming yaw(h, &valid, &direction);
    // The published direction is straight ahead and would pass the limits, so the false answer is
    // due to the published flag.
    EXPECT_FALSE(aiming.evaluate(&bot)) << "the published solve failed";
    valid.value = true;
    struct Case {
        Vec3 direction;
        bool both, pitchOnly, yawOnly;
    };
    const float down = std::sqrt(0.5f);
    const Case cases[] = {
        {Vec3(0, 0, 1), true, true, true},
        {Vec3(1, 0, 0), false, true, false},
        {Vec3(0, -down, down), false, false, true},
    };
    // The conditions read the variables anew at each evaluation, so changing the value is enough
    // and they need not be rebuilt. The full form holds just where both the pitch and the yaw form
    // hold.
    for (const Case& c : cases) {
        direction.value = c.direction;
        EXPECT_EQ(aiming.evaluate(&bot), c.both);
        EXPECT_EQ(pitch.evaluate(&bot), c.pitchOnly);
        EXPECT_EQ(yaw.evaluate(&bot), c.yawOnly);
        // The pitch form reports the same type as the full one, so the type does not tell the two
        // apart.
        EXPECT_EQ(pitch.getType(), BAPCTObjectValidAiming);
    }
    EXPECT_EQ(aiming.getAimer().sampleCount, 0u) << "with both variables nothing is solved";

    // Its own solve: the shooter's weapon in use, a rifle round at the target ahead, then one aside.
    testsupport::NeutralWeapon rifle;
    rifle.weaponTemplate.m_exitVelocity = 300.0f;
    // The muzzle sits 1 above the shooter's origin, so the shot at the target 40 ahead is nearly
    // level and well within the pitch limit.
    rifle.muzzle.setRow(3, Vec3(0, 1, 0));
    // Null variables make the condition solve for itself, for which it needs the shooter's weapon
    // in use. It fails until one has been set and active.
    BAPConObjectValidAiming solving(h, nullptr, nullptr);
    EXPECT_FALSE(solving.evaluate(&bot)) << "no weapon in use";
    shooter->getArmament()->setWeapons({&rifle});
    shooter->getArmament()->setActiveWeapon(0, 1);
    EXPECT_TRUE(solving.evaluate(&bot));
    // The failed attempt without a weapon took no sample, so the count is 1 after two evaluations.
    EXPECT_EQ(solving.getAimer().sampleCount, 1u);
    EXPECT_FALSE(BAPConObjectValidAiming(target(Vec3(40, 0, 0)), nullptr, nullptr).evaluate(&bot));
    // This relies on last still being the target placed in the line above, a quarter turn to the
    // side. The full form rejects it for its yaw, while the pitch form accepts it because it is
    // nearly level.
    const uint32_t aside = AIWorld::ai(last)->getInformationHandle(1);
    EXPECT_TRUE(BAPConObjectValidPitchAiming(aside, nullptr, nullptr).evaluate(&bot));
    // The second handle names the shooter to test for. Here it is a crate, which was given no
    // control information, so there are no limits to test against and the answer is false.
    EXPECT_FALSE(BAPConObjectValidAiming(h, aside, nullptr, nullptr).evaluate(&bot))
        << "a shooter without control information";
}

}  // namespace
}  // namespace bapconobjecttest
