// The aircraft fire plan: the attack kind and precision it works out, the map-edge turn, the weapon it takes, the
// trees it builds per kind and the aim-and-fire block they share, on a fighter over the middle of a 1,024 map.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPAAimAt.h"
#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCConPrecision.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIObject.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPFire3d.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/PositionFake.h"
#include "support/AIWorld.h"
#include "support/AircraftWorld.h"
#include "support/BoxCollisionMesh.h"
#include "support/NeutralWeapon.h"
#include "support/PlanBot.h"
#include "support/SmallAISettings.h"

namespace bbpfire3dtest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using testsupport::AIWorld;

// The expected values fit two rules. An air target, or a bot that cannot move, gives 0.8 of the
// box's largest extent with a floor of 0.5. A ground target gives the mean of the three extents
// with a floor of 10 for an indirect weapon and 5 for a direct one. Being unable to move outranks
// the target: the first case has a ground target and still expects kind 3.
TEST(BBPFire3dKindsTest, TheAttackKindAndPrecisionFollowTheBotTheTargetTheWeaponAndTheTargetsBox) {
    struct Case {
        const char* what;
        bool moves, ground, indirect;
        Vec3 size;
        int32_t kind;
        float precision;
    };
    // Worked through: 10 x 0.8 = 8; 0.5 x 0.8 = 0.4, raised to 0.5; (30 + 3 + 3) / 3 = 12, above
    // the floor of 10; a mean of 2 is raised to 10 or to 5; (9 + 6 + 3) / 3 = 6, above the floor
    // of 5. A change to a factor or a floor shows up in at least one row.
    const Case cases[] = {
        {"a gun that cannot move", false, true, false, Vec3(2, 2, 2), 3, 1.6f},
        {"an air target", true, false, false, Vec3(10, 2, 2), 0, 8.0f},
        {"an air target of largest extent 0.5", true, false, false, Vec3(0.5f, 0.2f, 0.1f), 0, 0.5f},
        {"a ground target, indirect, 30 x 3 x 3", true, true, true, Vec3(30, 3, 3), 2, 12.0f},
        {"a ground target, indirect, 2 x 2 x 2", true, true, true, Vec3(2, 2, 2), 2, 10.0f},
        {"a ground target, direct, 2 x 2 x 2", true, true, false, Vec3(2, 2, 2), 1, 5.0f},
        {"a ground target, direct, 9 x 6 x 3", true, true, false, Vec3(9, 6, 3), 1, 6.0f},
    };
    for (const Case& c : cases) {
        // Lowest corner first, then the highest. The box stands on y = 0 and is centred in x and
        // z, so its extents come out as exactly the case's size.
        const float box[6] = {-c.size.x / 2, 0, -c.size.z / 2, c.size.x / 2, c.size.y, c.size.z / 2};
        AircraftAttackInfo record;
        BBPFire3d::classify(c.moves, c.ground, c.indirect, box, record);
        EXPECT_EQ(record.attackKind, c.kind) << c.what;
        EXPECT_FLOAT_EQ(record.precision, c.precision) << c.what;
    }
}

// The expected point is where a circle of the reach around the aircraft cuts the crossed edge, on
// the side the heading leans to. Vec2 holds ground coordinates here, so its y is the world's z.
TEST(BBPFire3dKindsTest, TheTurnAlongTheMapEdgeLiesOnTheCrossedEdgeAtTheTurnReachAhead) {
    struct Case {
        const char* what;
        Vec2 at, forward, ahead;
        Vec2 edge;
    };
    const float reach = 130.0f;
    // Pythagoras along the edge: the aircraft at x = 954 is 70 short of 1024, so the point lies
    // sqrt(16900 - 4900), about 109.5, further along z, at about 609.5. It is added because the
    // heading has a positive z part.
    const float across70 = std::sqrt(130.0f * 130.0f - 70.0f * 70.0f);
    // The same for the corner case: 24 short of z = 1024 leaves about 127.8 along x. The expected
    // x is then about 1127.8, past the map's own width, so the result is not clamped to the other
    // edge.
    const float across24 = std::sqrt(130.0f * 130.0f - 24.0f * 24.0f);
    // In the first and last rows the heading has no part along the edge, so no sideways offset is
    // expected and x stays 400. In the last row the edge is 300 away with a reach of 130, which
    // would put a negative number under the root; the point straight across is expected instead.
    const Case cases[] = {
        {"20 from z = 0 heading -z", Vec2(400, 20), Vec2(0, -1), Vec2(400, -110), Vec2(400, 0)},
        {"70 from x = 1024 heading +x", Vec2(954, 500), Vec2(0.99f, 0.14f), Vec2(1082.7f, 518.2f),
         Vec2(1024, 500 + across70)},
        {"beyond both edges: the z edge", Vec2(1000, 1000), Vec2(0.7f, 0.7f), Vec2(1091, 1091),
         Vec2(1000 + across24, 1024)},
        {"farther from the edge than the reach: straight across, no NaN", Vec2(400, 300), Vec2(0, -1),
         Vec2(400, -10), Vec2(400, 0)},
    };
    for (const Case& c : cases) {
        const Vec2 q = BBPFire3d::edgePoint(c.at, c.forward, c.ahead, reach, 1024.0f, 1024.0f);
        EXPECT_NEAR(q.x, c.edge.x, 1e-3f) << c.what;
        EXPECT_NEAR(q.y, c.edge.y, 1e-3f) << c.what;
    }
}

// A fighter (top speed 60, turn radius 100) at (512, 200, 512) facing +z with a gun of 300 m and unlimited
// rounds; tanks on the ground and jets in the air to fire at; and a fixed gun that cannot move.
class BBPFire3dTest : public ::testing::Test {
protected:
    // Builds the templates before anything is placed, as placing looks a kind up by name. The fly
    // call stands last because it needs both the fighter kind and the finished gun.
    BBPFire3dTest() {
        AITemplate& fighter = w.kind("fighter", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit,
                                                 AIObjectPlugInType::Mobile, AIObjectPlugInType::Armament});
        fighter.addPlugIn(testsupport::flightControls());
        fighter.addType(ITAir);
        // The cast holds because Mobile is in the plug-in list given for this kind just above;
        // without it the pointer could not be written through.
        auto* motion = static_cast<AITemplateMobile*>(fighter.getPlugIn(AIObjectPlugInType::Mobile));
        motion->m_maxSpeed = 60.0f;
        motion->m_turnRadius = 100.0f;
        // Leaving Mobile out of this list is what makes the emplacement a bot that cannot move.
        // The tests rely on that to reach the plan that just aims and fires.
        w.kind("emplacement", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit, AIObjectPlugInType::Armament})
            .addPlugIn(std::make_shared<AITemplateControlInfo>());
        w.kind("tank", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit, AIObjectPlugInType::Mobile})
            .addType(ITGround);
        w.kind("jet", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit, AIObjectPlugInType::Mobile})
            .addType(ITAir);
        gun.weaponTemplate.setStrength(CSTInfantry, 10);
        gun.weaponTemplate.m_maxRange = 300.0f;
        gun.weaponTemplate.m_weaponFire.id = kesk::orn2::io::c_PIFire;
        gun.ammo = -1;
        gun.autoReload = true;
        fly("fighter", Vec3(512, 200, 512));
    }
    // Places an object and gives it a box of the given half extents as its geometry. The object
    // keeps a bare pointer into shapes, which is a deque because adding at its end leaves earlier
    // elements where they are; a vector could move them. The radius flag comes after the geometry,
    // since the object was placed before it had this box.
    IObject* boxed(const std::string& kind, const Vec3& at, const Vec3& half, int32_t side) {
        IObject* object = w.place(kind, at, side);
        object->m_geometry = kesk::orn2::interfaceOf<kesk::orn2::geom::IGeometry>(&shapes.emplace_back(half));
        object->setFlags(kesk::orn2::world::radiusChanged, 0);
        return object;
    }
    // Puts a new aircraft or gun on side 1 and points the bot at it, with the fixture's gun as its
    // single weapon. The object used before stays in the world, and weapons armed earlier do not
    // carry over, so a test that wants others must call arm after this.
    void fly(const std::string& kind, const Vec3& at) {
        own = boxed(kind, at, Vec3(2, 1, 3), 1);
        bot.handle = AIWorld::ai(own)->getInformationHandle(1);
        arm({&gun});
    }
    // Looked up through own on each call, so after fly it answers for the new object.
    Information& self() { return *w.info(AIWorld::ai(own), 1); }
    // Replaces the whole weapon list. The list holds bare pointers, and a weapon's position in it
    // is the index that a plan's wrapper reports and that setTarget takes as the preferred weapon.
    void arm(std::vector<Weapon*> weapons) { self().getArmament()->getSource().setWeapons(std::move(weapons)); }
    // The object belongs to side 2, but the handle is the one side 1 knows it by, because the bot
    // looks its targets up as side 1.
    uint32_t enemy(const std::string& kind, const Vec3& at, const Vec3& half = Vec3(1, 1, 1)) {
        return AIWorld::ai(boxed(kind, at, half, 2))->getInformationHandle(1);
    }
    // The bot runs what the builder answered, as its decision step installs it.
    BAPStatement* run() {
        BAPStatement* root = builder.generatePlan(&bot);
        // The builder may answer with the plan the bot already has. Deleting without this
        // comparison would free the very tree that is about to run on. A null answer also passes
        // through here: the old plan is deleted and the bot is left with none.
        if (root != bot.plan) {
            delete bot.plan;
            bot.plan = root;
        }
        bot.running = root != nullptr;
        return root;
    }
    // The plan's body under its fire wrapper.
    static BAPStatement* body(BAPStatement* root) {
        // A null root or one of another type gives null, so a failed build reaches the caller's
        // ASSERT instead of being dereferenced.
        auto* wrapper = dynamic_cast<BAPIWFire*>(root);
        return wrapper ? wrapper->getWrapped() : nullptr;
    }
    template <typename T>
    static T* as(BAPStatement* s) {
        return dynamic_cast<T*>(s);
    }
    // Null for a null statement, for one that is no combiner and for an index past the end. Calls
    // can therefore be nested to walk down a tree, with one null check at the end.
    static BAPStatement* child(BAPStatement* s, size_t i) {
        auto* combiner = dynamic_cast<BAPCombiner*>(s);
        return combiner && i < combiner->getChildren().size() ? combiner->getChildren()[i] : nullptr;
    }

    testsupport::SmallAISettings smallSettings;
    // Declared before the world and so destroyed after it: the meshes outlive the objects that
    // point at them.
    std::deque<testsupport::BoxCollisionMesh> shapes;
    AIWorld w;
    testsupport::NeutralWeapon gun;
    IObject* own = nullptr;
    testsupport::PlanBot bot;
    BBPFire3d builder{6};
};

// Checks the shape of the plan for each pairing of bot and target, and that the wrapper carries
// the target, the first flag of setTarget and the index of the chosen weapon, here 0 for the
// single gun.
TEST_F(BBPFire3dTest, EachKindGetsItsTreeUnderAFireWrapperNamingTargetAndWeapon) {
    struct Case {
        const char* what;
        const char* self;
        const char* target;
        BAPStatementType body;
    };
    const Case cases[] = {
        {"a gun that cannot move only aims and fires", "emplacement", "jet", BAPSTSerial},
        {"a fighter chases a jet", "fighter", "jet", BAPSTWhile},
        {"a fighter runs at a tank", "fighter", "tank", BAPSTSerial},
    };
    for (const Case& c : cases) {
        fly(c.self, Vec3(512, 200, 512));
        // The first letter picks the height: a jet is level with the bot at 200, a tank is near
        // the ground at 12. Both stay within the gun's 300: the jet is 188 away, and the tank is
        // 188 ahead and 188 below, about 266.
        const uint32_t target = enemy(c.target, Vec3(512, c.target[0] == 'j' ? 200.0f : 12.0f, 700));
        builder.setTarget(&bot, target, -1, true, false);
        bot.running = false;
        BAPStatement* root = run();
        auto* wrapper = as<BAPIWFire>(root);
        ASSERT_NE(wrapper, nullptr) << c.what;
        EXPECT_EQ(wrapper->getTarget(), target) << c.what;
        EXPECT_TRUE(wrapper->getFlagA()) << c.what;
        EXPECT_EQ(wrapper->getValueA(), 0u) << c.what;
        ASSERT_NE(body(root), nullptr) << c.what;
        EXPECT_EQ(body(root)->getType(), c.body) << c.what;
        // The emplacement's body is a serial too, so the type alone does not mark an attack run.
        // The first letter of the bot's kind tells the two apart.
        if (c.body == BAPSTSerial && c.self[0] == 'f') {
            // The loop, then the lock's release.
            ASSERT_NE(as<BAPFlowCWhile>(child(body(root), 0)), nullptr) << c.what;
            auto* release = as<BAPICTurnLock>(child(body(root), 1));
            ASSERT_NE(release, nullptr) << c.what;
            EXPECT_FALSE(release->locks()) << c.what;
        }
    }
    // A target that is gone builds nothing and leaves the request raised.
    builder.setTarget(&bot, c_noHandle, -1, false, false);
    EXPECT_EQ(run(), nullptr);
    EXPECT_TRUE(builder.isPlanRequested(&bot));
}

// Weapon 0 has strength 25 and weapon 1 is the preferred one. At strength 10 it counts 30 and
// wins; at 8 it counts 24 and loses. The two cases sit just on either side of 25, so a factor
// noticeably different from three fails one of them.
TEST_F(BBPFire3dTest, ThePreferredWeaponCountsThreeTimesItsStrength) {
    std::deque<testsupport::NeutralWeapon> weapons(2);
    weapons[0].weaponTemplate.setStrength(CSTInfantry, 25);
    // Ammunition, reloading and range are the same for both, which leaves strength and preference
    // to decide.
    for (auto& weapon : weapons) {
        weapon.ammo = -1;
        weapon.autoReload = true;
        weapon.weaponTemplate.m_maxRange = 300.0f;
    }
    arm({&weapons[0], &weapons[1]});
    const uint32_t target = enemy("tank", Vec3(512, 12, 700));
    struct Case {
        int32_t strength;
        uint32_t taken;
    };
    for (const Case& c : {Case{10, 1}, Case{8, 0}}) {
        weapons[1].weaponTemplate.setStrength(CSTInfantry, c.strength);
        builder.setTarget(&bot, target, 1, false, false);
        // Both cases use the same target and flag, so a plan still marked as running would be kept
        // and the second choice never made. Clearing this forces a fresh build.
        bot.running = false;
        auto* wrapper = as<BAPIWFire>(run());
        ASSERT_NE(wrapper, nullptr) << c.strength;
        EXPECT_EQ(wrapper->getValueA(), c.taken) << c.strength;
    }
}

// Covers the conditions for keeping a plan one at a time: nothing changed, then weapon and second
// flag changed, then the first flag, then the target.
TEST_F(BBPFire3dTest, ARunningPlanIsKeptForTheSameTargetAndFirstFlagOnly) {
    const uint32_t target = enemy("tank", Vec3(512, 12, 700));
    builder.setTarget(&bot, target, -1, false, false);
    BAPStatement* first = run();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(run(), first) << "the same target and flag";
    // Another weapon would now be chosen, yet only target and flag count.
    builder.setTarget(&bot, target, 0, false, true);
    EXPECT_EQ(run(), first);
    // Another bot's hand-over changes the builder's first flag for all.
    testsupport::PlanBot other;
    other.index = 1;
    builder.setTarget(&other, target, -1, true, false);
    BAPStatement* rebuilt = run();
    ASSERT_NE(rebuilt, nullptr);
    // Comparing addresses is sound here because run deletes the old tree after the builder has
    // returned the new one. Both exist at the same moment, so they cannot share an address.
    EXPECT_NE(rebuilt, first);
    const uint32_t another = enemy("tank", Vec3(600, 12, 700));
    // The first flag is still true from the step before, so the target is the one thing that
    // differs.
    builder.setTarget(&bot, another, -1, true, false);
    EXPECT_NE(run(), rebuilt) << "another target";
}

// The loop of an attack run holds while a group of conditions is true, and this checks which are
// put in and in what order. Occupancy is asked for when the tank has a crew at build time; heat is
// asked for when the weapon can overheat.
TEST_F(BBPFire3dTest, AMannedTargetEndsThePlanWhenItsCrewLeavesAndAHotWeaponWhenTooHot) {
    struct Case {
        const char* what;
        bool manned;
        bool overheats;
        std::vector<int32_t> conditions;
    };
    const Case cases[] = {
        {"an empty tank", false, false, {BAPCTObjectExists, BAPCTNot}},
        {"a manned tank", true, false, {BAPCTObjectExists, BAPCTObjectOccupied, BAPCTNot}},
        {"an empty tank, a gun that overheats", false, true, {BAPCTObjectExists, BAPCTNot, BAPCTWeaponHeat}},
    };
    int made = 0;
    for (const Case& c : cases) {
        gun.overheats = c.overheats;
        // The counter gives each tank a name of its own, as one is made per case.
        worldtest::FakePosition* tank = w.controlObject("crewed" + std::to_string(made++), "tankAI");
        ASSERT_NE(tank, nullptr);
        tank->setPosition(Vec3(512, 12, 700));
        // Crew and side are set before the plan is built, because the builder picks the conditions
        // from the target's state at that moment.
        tank->occupied = c.manned;
        AIWorld::ai(tank)->setSide(2);
        builder.setTarget(&bot, AIWorld::ai(tank)->getInformationHandle(1), -1, false, false);
        bot.running = false;
        auto* loop = as<BAPFlowCWhile>(child(body(run()), 0));
        ASSERT_NE(loop, nullptr) << c.what;
        auto* engaged = dynamic_cast<BAPConAnd*>(loop->getCondition());
        ASSERT_NE(engaged, nullptr) << c.what;
        std::vector<int32_t> types;
        for (BAPCondition* operand : engaged->getOperands()) types.push_back(operand->getType());
        EXPECT_EQ(types, c.conditions) << c.what;
        // The plan goes before the tank it was built around. The pointer is cleared as well, or
        // the next run would delete the same tree again.
        delete bot.plan;
        bot.plan = nullptr;
        w.world.objects->removePlayerControlObject(tank);
        tank->destroy();
    }
}

// Walks down to the turn away that follows an indirect pass. Over the middle of the map it is a
// move along the heading whose line is still open; near the edge its line is already fixed when
// the tree is built.
TEST_F(BBPFire3dTest, AnIndirectRunTurnsAwayAlongItsHeadingOrAlongTheMapEdge) {
    gun.weaponTemplate.m_indirect = true;
    struct Case {
        const char* what;
        Vec3 at;
        bool headingSouth;
        bool alongEdge;
    };
    const Case cases[] = {
        {"at the centre", Vec3(512, 200, 512), false, false},
        {"20 from z = 0 heading -z", Vec3(400, 200, 20), true, true},
    };
    for (const Case& c : cases) {
        fly("fighter", c.at);
        if (c.headingSouth) {
            kesk::orn2::Mat4 pose = kesk::orn2::Mat4::identity();
            // Half a turn about the vertical: the x and z rows are both reversed, which keeps this
            // a rotation, where reversing one would mirror the aircraft. The position is written
            // too, since the whole transform is replaced.
            pose.setRow(0, Vec3(-1, 0, 0));
            pose.setRow(2, Vec3(0, 0, -1));
            pose.setRow(3, c.at);
            own->setTransform(pose);
        }
        // The tank is always 100 further along +z, so it is ahead of the first fighter and behind
        // the second. At about 213 away, 188 of it height, it is in range in both.
        builder.setTarget(&bot, enemy("tank", Vec3(c.at.x, 12, c.at.z + 100)), -1, false, false);
        bot.running = false;
        BAPStatement* root = run();
        // Body: serial [while [if zone [if ahead, run, approach [lock, serial [turn away, back at it]]], return]].
        auto* loop = as<BAPFlowCWhile>(child(body(root), 0));
        ASSERT_NE(loop, nullptr) << c.what;
        auto* zone = as<BAPFlowCIf>(loop->getBody());
        ASSERT_NE(zone, nullptr) << c.what;
        auto* ahead = as<BAPFlowCIf>(zone->getThen());
        ASSERT_NE(ahead, nullptr) << c.what;
        // The else side of the ahead test is the approach; its child 1 is the serial after the
        // lock, and that serial's child 0 is the turn away.
        auto* away = as<BAPAMoveTo3dDirection>(child(child(ahead->getElse(), 1), 0));
        ASSERT_NE(away, nullptr) << c.what;
        EXPECT_FLOAT_EQ(away->getAltitude(), 100.0f) << c.what;
        EXPECT_EQ(away->isStartPending(), !c.alongEdge) << c.what << ": a plain heading move takes its line later";
        if (c.alongEdge) {
            // From z = 20 heading -z the crossed edge is z = 0, and with no sideways part in the
            // heading the line starts straight across at x = 400.
            EXPECT_NEAR(away->getStart().x, c.at.x, 1e-3f) << c.what;
            EXPECT_NEAR(away->getStart().z, 0.0f, 1e-3f) << c.what;
            EXPECT_NEAR(away->getDirection().z, -1.0f, 1e-3f) << c.what;
        }
        auto* back = as<BAPAMoveTo3d>(zone->getElse());
        ASSERT_NE(back, nullptr) << c.what;
        // The second fighter flies at x = 400, so 512 shows that the way back leads to the middle
        // of the map and not to where the run began.
        EXPECT_FLOAT_EQ(back->getTarget()->x, 512.0f) << c.what;
        EXPECT_FLOAT_EQ(back->getTarget()->y, 200.0f) << c.what;
    }
}

// Calls the shared block builder directly with a hand-filled record, so kind and precision do not
// depend on classify. The block is a serial: weapon selection, a reload step when the weapon does
// not reload itself, then aiming and firing together.
TEST_F(BBPFire3dTest, TheAimAndFireBlockSelectsReloadsAimsAndFiresByTheKindsCondition) {
    const uint32_t target = enemy("tank", Vec3(512, 12, 700));
    builder.setTarget(&bot, target, -1, false, false);
    struct Case {
        const char* what;
        int32_t kind;
        int32_t activate;
        bool autoReload;
        bool burst;
        size_t children;
        float firstAim;
        size_t operands;
        BAPConditionType precision;
        bool precisionFlag;
    };
    const int32_t none = PlayerInputBinding::c_none;
    const Case cases[] = {
        {"chase, no selection input, auto reload", 0, none, true, false, 2, 75.0f, 2, BAPCTPrecision3d, true},
        {"chase, burst", 0, none, true, true, 2, 75.0f, 2, BAPCTPrecision3d, false},
        {"run, direct, a selection input", 1, 5, true, false, 2, 50.0f, 2, BAPCTBombPrecision3d, false},
        {"run, indirect, reloading by hand", 2, none, false, false, 3, 75.0f, 1, BAPCTBombPrecision3d, true},
        {"a gun that cannot move", 3, none, true, false, 2, 75.0f, 2, BAPCTPrecision3d, true},
    };
    for (const Case& c : cases) {
        // The gun is shared by the cases, so each one sets all three properties and nothing is
        // left over from the case before.
        gun.weaponTemplate.m_weaponActivate.id = c.activate;
        gun.autoReload = c.autoReload;
        gun.weaponTemplate.m_burst = c.burst;
        // Emptied so that the count further down covers this block alone. The previous block is
        // already gone, as it was released at the end of its own pass through the loop.
        clearBotScriptVariables(bot.getVariables());
        AircraftAttackInfo record;
        record.weaponIndex = 0;
        record.attackKind = c.kind;
        record.precision = 4.0f;
        // This block is never installed on the bot, so the test owns it and must free it.
        std::unique_ptr<BAPStatement> block(builder.buildAimAndFireBlock(&bot, record));
        ASSERT_EQ(block->getType(), BAPSTSerial) << c.what;
        const auto& steps = static_cast<BAPCombinerSerial*>(block.get())->getChildren();
        ASSERT_EQ(steps.size(), c.children) << c.what;
        // Reloading by hand needs two script variables; a self-reloading weapon adds none.
        EXPECT_EQ(bot.getVariables().size(), c.autoReload ? 0u : 2u) << c.what;
        if (c.activate == none) {
            EXPECT_EQ(steps[0]->getType(), BAPSTResetControls) << c.what << ": no selection press";
        } else {
            auto* press = as<BAPATrigger>(child(steps[0], 1));
            ASSERT_NE(press, nullptr) << c.what;
            EXPECT_EQ(press->getInput(), uint32_t(c.activate)) << c.what;
        }
        if (!c.autoReload) {
            auto* reload = as<BAPATrigger>(as<BAPFlowCIf>(steps[1])->getThen());
            ASSERT_NE(reload, nullptr) << c.what;
            EXPECT_EQ(reload->getInput(), uint32_t(kesk::orn2::io::c_PIReload)) << c.what;
        }
        // Taken from the end because the reload step, when present, shifts its index from 1 to 2.
        BAPStatement* fire = steps.back();
        auto* aim = as<BAPAAimAtObject3d>(child(fire, 0));
        ASSERT_NE(aim, nullptr) << c.what;
        EXPECT_FLOAT_EQ(aim->getMinimumAltitude(), c.firstAim) << c.what;
        EXPECT_FLOAT_EQ(aim->getSecondFlightValue(), 150.0f) << c.what;
        BAPCondition* ready = nullptr;
        // A burst weapon is held down while its condition is true, a single-shot one is pressed
        // once when its condition comes true. The same condition therefore sits in a different
        // place in each.
        if (c.burst) {
            auto* hold = as<BAPATriggerContinously>(child(fire, 1));
            ASSERT_NE(hold, nullptr) << c.what;
            EXPECT_EQ(hold->getInput(), uint32_t(kesk::orn2::io::c_PIFire));
            ready = hold->getPressCondition();
        } else {
            auto* press = as<BAPATrigger>(child(fire, 1));
            ASSERT_NE(press, nullptr) << c.what;
            EXPECT_EQ(press->getInput(), uint32_t(kesk::orn2::io::c_PIFire));
            ready = press->getStartCondition();
        }
        auto* all = dynamic_cast<BAPConAnd*>(ready);
        ASSERT_NE(all, nullptr) << c.what;
        ASSERT_EQ(all->getOperands().size(), c.operands) << c.what;
        // The distance test comes first where there is one. The indirect run has a single operand
        // and goes by its bomb precision alone.
        if (c.operands == 2) {
            EXPECT_EQ(all->getOperands()[0]->getType(), BAPCTObjectDistance) << c.what;
        }
        BAPCondition* precise = all->getOperands().back();
        ASSERT_EQ(precise->getType(), c.precision) << c.what;
        if (c.precision == BAPCTPrecision3d) {
            EXPECT_EQ(static_cast<BAPCConPrecision3d*>(precise)->waitsForClosest(), c.precisionFlag) << c.what;
            // The record's precision of 4 is stored squared, hence 16.
            EXPECT_FLOAT_EQ(static_cast<BAPCConPrecision3d*>(precise)->getPrecisionSquared(), 16.0f) << c.what;
        } else {
            EXPECT_EQ(static_cast<BAPCConBombPrecision3d*>(precise)->waitsForClosest(), c.precisionFlag) << c.what;
        }
    }
}

}  // namespace
}  // namespace bbpfire3dtest
