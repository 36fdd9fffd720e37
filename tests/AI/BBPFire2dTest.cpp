// The gunners' fire plan over a small AI world: the fire mode from range, sight and line of fire, the reuse of a
// running plan, giving up with a fixed gun, the approach, the fire tree's shape by the weapon's properties and the
// driving and aiming masks, and the precision formula; and the guided builder, its looking form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPALook.h"
#include "AI/AIBotActionPlan/BAPAMoveToObject.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/AIPlanInterpreter/EntryTrigger.h"
#include "AI/AIPlanInterpreter/EntryTurret.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPFire2d.h"
#include "AI/BBPFireGuided.h"
#include "AI/IAIEnvironment.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "support/AIWorld.h"
#include "support/NeutralWeapon.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"
#include "support/ScriptedStatement.h"
#include "support/SoldierControls.h"
#include "support/NullAIEnvironment.h"

namespace bbpfire2dtest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
using testsupport::AIWorld;
using Types = std::vector<BAPStatementType>;

// Line-of-fire answers of the test's choosing, with the points asked about.
class LineOfFireEnvironment final : public testsupport::NullAIEnvironment {
public:
    // Keeps the asked point and gives the same answer whatever the arguments, so a test can check
    // both how many line tests a decision cost and where they were aimed.
    bool hasLineOfFire(Weapon*, const Vec3&, const Vec3& point, const std::vector<AIObject*>&) override {
        asked.push_back(point);
        return open;
    }

    bool open = false;
    std::vector<Vec3> asked;
};

// Base for the builder tests: bots are on side 1 and targets on side 2, and the constructor leaves
// a truck facing a crate 50 away, which a test replaces by calling placeBot or placeTarget again.
class BBPFire2dTest : public ::testing::Test {
protected:
    BBPFire2dTest() {
        // The truck has the Mobile plug-in and the gun below does not. That difference decides
        // whether a target out of reach leads to an approach or is given up.
        AITemplate& truck = w.kind("truck", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile,
                                             AIObjectPlugInType::Armament});
        truck.addPlugIn(testsupport::numberedControls(3));
        static_cast<AITemplateMobile*>(truck.getPlugIn(AIObjectPlugInType::Mobile))->m_maxSpeed = 10.0f;
        AITemplate& gun = w.kind("gun", {AIObjectPlugInType::Physical, AIObjectPlugInType::Armament});
        gun.addPlugIn(testsupport::numberedControls(3));
        // Aims by turning: its aim shares the drive-turn input.
        AITemplate& turret = w.kind("turret", {AIObjectPlugInType::Physical, AIObjectPlugInType::Armament});
        turret.addPlugIn(testsupport::numberedControls(1));
        w.kind("crate", {AIObjectPlugInType::Physical});
        // The range tests hang on this number: targets are fired at up to 0.95 of it, so 95 is
        // still within reach and 96 is beyond.
        cannon.weaponTemplate.m_maxRange = 100.0f;
        cannon.weaponTemplate.m_weaponActivate.id = 20;
        // The trigger's input number comes back as the resource mask of the shot's last statement,
        // 1 << 8 in the tree tests.
        cannon.weaponTemplate.m_weaponFire.id = 8;
        cannon.weaponTemplate.setStrength(CSTInfantry, 10);
        cannon.ammo = 50;
        cannon.magazines = {10, 10};
        placeBot("truck");
        placeTarget(Vec3(0, 0, 50));
    }

    // Places a new object on each call and points the bot at it, so botInfo and bot.handle refer
    // to the latest one. The armament gets the cannon by pointer, so a property changed on the
    // cannon afterwards is what the next decision reads.
    void placeBot(const char* kind) {
        AIObject* own = AIWorld::ai(w.place(kind, Vec3(0, 0, 0), 1));
        botInfo = w.info(own, 1);
        bot.handle = own->getInformationHandle(1);
        botInfo->getArmament()->getSource().setWeapons({&cannon});
    }
    // The handle is the one side 1 uses for the crate. The bot's record is replaced by a fresh
    // entry, so a lost mark, engagement value or flag from an earlier target does not carry over
    // into the next case.
    void placeTarget(const Vec3& at) {
        AIObject* crate = AIWorld::ai(w.place("crate", at, 2));
        targetHandle = crate->getInformationHandle(1);
        bot.seenHandle = targetHandle;
        bot.seen = MemoryEntry();
        bot.seen.handle = targetHandle;
    }
    // One decision as a bot would take it: request, build, install. bot.plan is compared after
    // generatePlan returns, since the builder may already have released it. A null answer also
    // deletes the installed plan, so tests that expect the old plan to survive a null answer call
    // generatePlan directly.
    BAPStatement* decide() {
        generator.setTarget(&bot, targetHandle, 0, false, false, fallback);
        BAPStatement* answer = generator.generatePlan(&bot);
        if (answer != bot.plan) {
            delete bot.plan;
            bot.plan = answer;
        }
        return answer;
    }
    // A plan is a BAPIWFire around a combiner. The casts are unchecked, so call this only on a
    // plan that is not null and came from one of the fire builders.
    static BAPCombiner& bodyOf(BAPStatement* plan) {
        return static_cast<BAPCombiner&>(*static_cast<BAPIWFire&>(*plan).getWrapped());
    }
    static Types typesOf(const BAPCombiner& combiner) {
        Types out;
        for (const BAPStatement* child : combiner.getChildren()) out.push_back(child->getType());
        return out;
    }
    // The fire tree's sequence and the cycle its loop runs.
    static BAPCombiner& sequenceOf(BAPStatement* plan) {
        return static_cast<BAPCombiner&>(*bodyOf(plan).getChildren()[1]);
    }
    static BAPCombiner& cycleOf(BAPStatement* plan) {
        // The loop is the last child of the sequence whether or not a BAPSTChangeWeapon comes
        // first. This holds for fire trees alone; in an approach plan the second child of the body
        // is a look, and the casts would be wrong.
        auto& loop = static_cast<BAPFlowCWhile&>(*sequenceOf(plan).getChildren().back());
        return static_cast<BAPCombiner&>(*loop.getBody());
    }

    AIWorld w;
    LineOfFireEnvironment environment;
    // Declared after environment, so it is destroyed first and the global does not outlive the
    // object it points to.
    vdtest::RestoreGlobal<IAIEnvironment*> useIt{aiEnvironment, &environment};
    Information* botInfo = nullptr;
    uint32_t targetHandle = c_noHandle;
    testsupport::PlanBot bot;
    testsupport::NeutralWeapon cannon;
    bool fallback = false;
    AISettings settings;
    // The settings' bot capacity must stand before the builder sizes its rows by it.
    BBPFire2d generator{(settings.setMaxNBots(2), 5)};
};

// Expected modes: 1 for a seen target within reach, 2 for an unseen one with an open line, 0 for
// an approach. A line test is due only when the target is within reach but not in sight, so
// lineTests is 0 at 96 even with an open line.
TEST_F(BBPFire2dTest, TheFireModeFollowsRangeSightAndTheLineOfFire) {
    struct Case {
        const char* what;
        const char* botKind;
        float distance;
        bool record, lost, open;
        int32_t mode;
        size_t lineTests;
    };
    const std::vector<Case> cases{
        {"in sight", "truck", 50, true, false, false, 1, 0},
        {"in sight at exactly 0.95 of the reach", "truck", 95, true, false, false, 1, 0},
        {"out of sight, open line", "truck", 50, true, true, true, 2, 1},
        {"never seen, open line", "truck", 50, false, false, true, 2, 1},
        {"out of sight, no line", "truck", 50, true, true, false, 0, 1},
        {"beyond the reach", "truck", 96, true, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        placeBot(c.botKind);
        placeTarget(Vec3(0, 0, c.distance));
        // The record is withheld through the handle alone; bot.seen itself keeps the entry
        // placeTarget made.
        if (!c.record) bot.seenHandle = c_noHandle;
        bot.seen.lost = c.lost;
        environment.open = c.open;
        // The points pile up across decisions, so without this the count would include the line
        // tests of earlier cases.
        environment.asked.clear();
        BAPStatement* plan = decide();
        ASSERT_NE(plan, nullptr);
        auto& wrapper = static_cast<BAPIWFire&>(*plan);
        EXPECT_EQ(wrapper.m_fireMode, c.mode);
        EXPECT_EQ(wrapper.getTarget(), targetHandle);
        EXPECT_EQ(wrapper.getValueA(), 0u) << "the weapon's index";
        EXPECT_EQ(wrapper.getOwner(), &generator);
        ASSERT_EQ(environment.asked.size(), c.lineTests);
        // Without a record there is no remembered point to aim at, so the crate's own position
        // must be the one asked about. With a lost record only the number of tests is checked.
        if (!c.record && c.lineTests) {
            EXPECT_EQ(environment.asked[0], Vec3(0, 0, c.distance)) << "at its position";
        }
        if (c.mode == 0) {
            EXPECT_EQ(typesOf(bodyOf(plan)), (Types{BAPSTMoveToObject, BAPSTLookAt}));
            auto& move = static_cast<BAPAMoveToObjectFinding&>(*bodyOf(plan).getChildren()[0]);
            // The approach stops at three quarters of the present distance, capped at 0.95 of the
            // range: 0.75 * 50 = 37.5 for the blocked line and 0.75 * 96 = 72 for the target
            // beyond reach.
            EXPECT_FLOAT_EQ(move.getReachDistance(), std::min(95.0f, 0.75f * c.distance));
            // Both speeds come from the maximum speed the fixture wrote into the truck's Mobile
            // plug-in.
            EXPECT_FLOAT_EQ(move.getMaxSpeed(), 10.0f);
            EXPECT_FLOAT_EQ(move.getCruiseSpeed(), 10.0f);
            EXPECT_FLOAT_EQ(static_cast<BAPALook&>(*bodyOf(plan).getChildren()[1]).getLookTolerance(), 0.03490658f);
        }
        generator.clearPlanRequest(&bot);
    }
}

TEST_F(BBPFire2dTest, ARunningPlanIsKeptForTheSameTargetAndModeAndReleasedWithoutARequest) {
    // Reuse is a matter of a running plan, so the bot has to report one before the second decision
    // can return the same pointer.
    bot.running = true;
    BAPStatement* first = decide();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(decide(), first) << "same target and mode";
    // Losing sight while the line is open moves the mode from 1 to 2 for the same target, which
    // alone must be enough to build a new plan.
    bot.seen.lost = true;
    environment.open = true;
    BAPStatement* unseen = decide();
    EXPECT_NE(unseen, first) << "the mode changed";
    EXPECT_EQ(static_cast<BAPIWFire&>(*unseen).m_fireMode, 2);

    // A target given up: no plan, and the running one stays.
    generator.setTarget(&bot, c_noHandle, 0, false, false, false);
    // generatePlan is called directly here because decide would delete the running plan on a null
    // answer. Setting no target is still a request, unlike clearPlanRequest below, and so leaves
    // the plan in place.
    EXPECT_EQ(generator.generatePlan(&bot), nullptr);
    EXPECT_EQ(bot.plan, unseen);

    // No request: the plan goes, its variables stay for whoever builds next.
    const size_t variables = bot.getVariables().size();
    // The weapon and the target take two variables, so more than two shows that the tree added its
    // own, and the count compared below covers those as well.
    ASSERT_GT(variables, 2u);
    generator.clearPlanRequest(&bot);
    EXPECT_EQ(generator.generatePlan(&bot), nullptr);
    // The test has not touched bot.plan since the request was cleared, so the release was done by
    // generatePlan itself.
    EXPECT_EQ(bot.plan, nullptr);
    EXPECT_EQ(bot.getVariables().size(), variables);
}

// Two ways to get a null plan with different side effects: giving up marks the record of the
// target, while having no usable weapon must leave the bot's running plan alone.
TEST_F(BBPFire2dTest, AFixedGunGivesUpATargetBeyondItsReachAndNoWeaponGivesNothing) {
    placeBot("gun");
    // 150 is beyond 95 and the gun has no Mobile plug-in, so neither firing nor an approach is
    // possible.
    placeTarget(Vec3(0, 0, 150));
    EXPECT_EQ(decide(), nullptr);
    EXPECT_EQ(bot.seen.engagement, -100);
    EXPECT_TRUE(bot.seen.flag);
    EXPECT_EQ(bot.getVariables().size(), 2u) << "the weapon and target variables stay";

    placeTarget(Vec3(0, 0, 50));
    // With the strength against this class at zero the cannon is no longer a choice for the crate,
    // although the crate is within reach at 50. The builder then returns before it releases
    // anything.
    cannon.weaponTemplate.setStrength(CSTInfantry, 0);
    auto* running = new BAPCombinerSerial(5);
    bot.plan = running;
    generator.setTarget(&bot, targetHandle, 0, false, false, false);
    EXPECT_EQ(generator.generatePlan(&bot), nullptr);
    EXPECT_EQ(bot.plan, running) << "nothing released";
}

// Each property adds or removes its own part: an activate id of 55 drops BAPSTChangeWeapon from
// the sequence, manual reload puts a BAPSTWhile at the head of the cycle, and a weapon that never
// overheats adds a BAPSTIf. With both of the last two the cycle has five children instead of
// three.
TEST_F(BBPFire2dTest, TheFireTreeFollowsTheWeaponAndTheMasks) {
    struct Case {
        const char* what;
        const char* botKind;
        int32_t activate;
        bool autoReload, overheats, burst;
        Types sequence, cycle;
        BAPStatementType container;
    };
    // The shortest cycle, for a weapon that reloads itself and overheats. The last two entries end
    // every cycle in the table, which is why the shot can be found by counting from the back.
    const Types shotAndCount{BAPSTWeaponWrapper, BAPSTParallel, BAPSTNotifyBot};
    const std::vector<Case> cases{
        {"no activate key", "truck", 55, false, true, false, {BAPSTIf, BAPSTWhile},
         {BAPSTWhile, BAPSTWeaponWrapper, BAPSTParallel, BAPSTNotifyBot}, BAPSTParallel},
        {"reloads itself and overheats", "truck", 20, true, true, true,
         {BAPSTChangeWeapon, BAPSTIf, BAPSTWhile}, shotAndCount, BAPSTParallel},
        {"manual reload, never hot", "truck", 20, false, false, false,
         {BAPSTChangeWeapon, BAPSTIf, BAPSTWhile},
         {BAPSTWhile, BAPSTIf, BAPSTWeaponWrapper, BAPSTParallel, BAPSTNotifyBot}, BAPSTParallel},
        {"aims by turning", "turret", 20, true, true, false, {BAPSTChangeWeapon, BAPSTIf, BAPSTWhile},
         shotAndCount, BAPSTSerial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        placeBot(c.botKind);
        placeTarget(Vec3(0, 0, 50));
        cannon.weaponTemplate.m_weaponActivate.id = c.activate;
        cannon.autoReload = c.autoReload;
        cannon.overheats = c.overheats;
        cannon.weaponTemplate.m_burst = c.burst;
        BAPStatement* plan = decide();
        ASSERT_NE(plan, nullptr);
        BAPCombiner& body = bodyOf(plan);
        // The truck's driving and aiming use separate inputs, so reset and fire sequence may run
        // in parallel. The turret's aim shares the turn input, and the two must run one after the
        // other.
        EXPECT_EQ(body.getType(), c.container);
        EXPECT_EQ(typesOf(body), (Types{BAPSTResetControls, BAPSTSerial}));
        EXPECT_EQ(typesOf(sequenceOf(plan)), c.sequence);
        EXPECT_EQ(typesOf(cycleOf(plan)), c.cycle);
        // The shot is the last child but one, before the BAPSTNotifyBot: index 1 in a cycle of
        // three, index 3 in a cycle of five.
        const auto& shot = static_cast<BAPCombiner&>(*cycleOf(plan).getChildren()[c.cycle.size() - 2]).getChildren();
        ASSERT_EQ(shot.size(), 3u);
        EXPECT_EQ(shot[0]->getType(), BAPSTAimAt);
        // A burst weapon gets one continuous trigger, any other a loop around single presses.
        // Either way the statement must claim just the fire input, so its mask is 1 << 8 = 256.
        EXPECT_EQ(shot[2]->getType(), c.burst ? BAPSTTriggerContinously : BAPSTWhile);
        EXPECT_EQ(shot[2]->getResourceMask(), uint64_t(1) << 8);
        generator.clearPlanRequest(&bot);
    }
}

// The function is static and is checked without a bot or a world. The first three rows share
// distance and box, so they isolate the other two inputs: ground instead of air raises 24 to 45,
// and the fallback raises that to 75. In the last row the two ranges are equal, and the result
// must still be a finite 0.9.
TEST_F(BBPFire2dTest, ThePrecisionGrowsWithTheDistanceAndTheTargetsSize) {
    const float box[6] = {0, 0, 0, 4, 2, 6};
    const float tiny[6] = {0, 0, 0, 0.1f, 0.1f, 0.1f};
    struct Case {
        const char* what;
        float distance, minRange, maxRange;
        // Points at one of the arrays above, so those must outlive the table.
        const float* box;
        bool air, fallback;
        float expected;
    };
    const std::vector<Case> cases{
        {"air at the reach", 300, 10, 300, box, true, false, 24.0f},
        {"ground at the reach", 300, 10, 300, box, false, false, 45.0f},
        {"ground with the fallback", 300, 10, 300, box, false, true, 75.0f},
        {"small ground target at the minimum", 10, 10, 300, tiny, false, false, 0.5f},
        {"small air target at the minimum", 10, 10, 300, tiny, true, false, 0.05f},
        {"no span", 50, 0, 0, box, false, false, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(BBPFire2d::precision(c.distance, c.minRange, c.maxRange, c.box, c.air, c.fallback),
                        c.expected);
    }
}

// A bot that keeps what it senses: its record of the target is made by the sighting.
class SightingBot final : public testsupport::PlanBot {
public:
    // Replaces the whole entry, so anything written to the record before the sighting is lost.
    // Setting seenHandle makes the new entry the bot's record of that target.
    void reportSighting(uint32_t sensed, const Vec3& localPoint, int32_t boneIndex, Information*) override {
        ++sightings;
        seenHandle = sensed;
        seen = MemoryEntry();
        seen.handle = sensed;
        seen.localPoint = localPoint;
        seen.boneIndex = boneIndex;
    }
    int sightings = 0;
};

// Adds the guided builder to the same world. Base members are built first, so the bot capacity set
// for the generator already stands when guided is constructed.
class BBPFireGuidedTest : public BBPFire2dTest {
protected:
    // Same ownership steps as decide, but the bot is a parameter so that a test can bring one with
    // its own sighting behaviour. The first flag is passed through to check that it does not force
    // a new plan.
    BAPStatement* decideGuided(testsupport::PlanBot& who, bool firstFlag = false) {
        guided.setTarget(&who, targetHandle, 0, firstFlag, false);
        BAPStatement* answer = guided.generatePlan(&who);
        if (answer != who.plan) {
            delete who.plan;
            who.plan = answer;
        }
        return answer;
    }
    // The shot of the first fire cycle: look, heat, fire.
    static const std::vector<BAPStatement*>& shotOf(BAPStatement* plan) {
        const BAPCombiner& cycle = cycleOf(plan);
        // The reference points into the plan, so it is valid only until that plan is released.
        return static_cast<BAPCombiner&>(*cycle.getChildren()[cycle.getChildren().size() - 2]).getChildren();
    }

    BBPFireGuided guided{5};
};

// The contrast with the plain builder is the out of sight row: environment.open stays false, which
// there would give mode 0, yet here the mode is 1 and the environment is not consulted at all.
TEST_F(BBPFireGuidedTest, AnyTargetWithin95HundredthsOfTheReachIsFiredAtWhetherSeenOrNot) {
    EXPECT_EQ(guided.getFireType(), 6);
    struct Case {
        const char* what;
        const char* botKind;
        float distance;
        bool record, lost;
        int32_t mode;
    };
    const std::vector<Case> cases{
        {"out of sight", "truck", 50, true, true, 1},
        {"never seen, at exactly 0.95 of the reach", "truck", 95, false, false, 1},
        {"beyond it", "truck", 96, true, false, 0},
        {"beyond it and fixed", "gun", 96, true, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        placeBot(c.botKind);
        placeTarget(Vec3(0, 0, c.distance));
        if (!c.record) bot.seenHandle = c_noHandle;
        bot.seen.lost = c.lost;
        environment.asked.clear();
        BAPStatement* plan = decideGuided(bot);
        EXPECT_TRUE(environment.asked.empty()) << "no line of fire is asked for";
        // Mode 3 never shows up in a wrapper, because giving up yields no plan to wrap; in the
        // table it only marks the row that expects null.
        if (c.mode == 3) {
            EXPECT_EQ(plan, nullptr);
            continue;
        }
        ASSERT_NE(plan, nullptr);
        auto& wrapper = static_cast<BAPIWFire&>(*plan);
        EXPECT_EQ(wrapper.m_fireMode, c.mode);
        EXPECT_EQ(wrapper.getTarget(), targetHandle);
        EXPECT_EQ(wrapper.getOwner(), &guided);
        if (c.mode == 0) {
            EXPECT_EQ(typesOf(bodyOf(plan)), (Types{BAPSTMoveToObject, BAPSTLookAt}));
            EXPECT_FLOAT_EQ(static_cast<BAPAMoveToObjectFinding&>(*bodyOf(plan).getChildren()[0]).getReachDistance(),
                            std::min(95.0f, 0.75f * c.distance));
        }
        guided.clearPlanRequest(&bot);
    }
}

TEST_F(BBPFireGuidedTest, AFixedLauncherMakesARecordOfATargetItHasNoneOfToGiveItUp) {
    SightingBot fresh;
    placeBot("gun");
    // Copied after placeBot, which creates a new object and handle. Through it the fresh bot acts
    // as the gun and reaches the cannon set on that gun; placeTarget then fills in the record of
    // bot only, so fresh still has none.
    fresh.handle = bot.handle;
    placeTarget(Vec3(0, 0, 150));
    auto* running = new BAPCombinerSerial(5);
    fresh.plan = running;
    fresh.running = true;
    EXPECT_EQ(decideGuided(fresh), nullptr);
    EXPECT_EQ(fresh.plan, nullptr) << "the old plan went first";
    // Giving up is noted in the bot's record of the target, so the builder first has to report a
    // sighting to get one, at the local origin and with bone -1. The -100 and the flag can only
    // stand if they are written afterwards, since reportSighting replaces the entry.
    ASSERT_EQ(fresh.sightings, 1);
    EXPECT_EQ(fresh.seen.handle, targetHandle);
    EXPECT_EQ(fresh.seen.localPoint, Vec3());
    EXPECT_EQ(fresh.seen.boneIndex, -1);
    EXPECT_EQ(fresh.seen.engagement, -100);
    EXPECT_TRUE(fresh.seen.flag);
    EXPECT_EQ(fresh.getVariables().size(), 2u) << "the weapon and target variables";
}

// Walks down to the trigger's start condition for both trigger kinds and expects BAPConTrue,
// meaning that firing does not wait for the look to be on target.
TEST_F(BBPFireGuidedTest, TheBotLooksAtTheTargetAndFiresWithoutAPrecisionTest) {
    struct Case {
        const char* what;
        bool autoReload, overheats, burst;
        Types cycle;
    };
    const std::vector<Case> cases{
        {"reloads itself and overheats", true, true, false, {BAPSTWeaponWrapper, BAPSTParallel, BAPSTNotifyBot}},
        {"manual reload, never hot, burst", false, false, true,
         {BAPSTWhile, BAPSTIf, BAPSTWeaponWrapper, BAPSTParallel, BAPSTNotifyBot}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cannon.autoReload = c.autoReload;
        cannon.overheats = c.overheats;
        cannon.weaponTemplate.m_burst = c.burst;
        // Needed for the reuse check further down, where a second decision must return the same
        // plan.
        bot.running = true;
        BAPStatement* plan = decideGuided(bot);
        ASSERT_NE(plan, nullptr);
        // Serial although the truck's drive and aim inputs are apart.
        EXPECT_EQ(bodyOf(plan).getType(), BAPSTSerial);
        EXPECT_EQ(typesOf(bodyOf(plan)), (Types{BAPSTResetControls, BAPSTSerial}));
        EXPECT_EQ(typesOf(cycleOf(plan)), c.cycle);
        const auto& shot = shotOf(plan);
        ASSERT_EQ(shot.size(), 3u);
        ASSERT_EQ(shot[0]->getType(), BAPSTLookAt);
        EXPECT_FLOAT_EQ(static_cast<BAPALook&>(*shot[0]).getLookTolerance(), 0.03490658f);
        BAPCondition* start = nullptr;
        if (c.burst) {
            auto* held = dynamic_cast<BAPATriggerContinously*>(shot[2]);
            ASSERT_NE(held, nullptr);
            start = held->getPressCondition();
        } else {
            // The single-shot form nests one level deeper: a loop whose body is the trigger, so
            // the condition is read from the body and not from the loop.
            auto* loop = dynamic_cast<BAPFlowCWhile*>(shot[2]);
            ASSERT_NE(loop, nullptr);
            auto* press = dynamic_cast<BAPATrigger*>(loop->getBody());
            ASSERT_NE(press, nullptr);
            start = press->getStartCondition();
        }
        EXPECT_NE(dynamic_cast<BAPConTrue*>(start), nullptr);
        EXPECT_EQ(shot[2]->getResourceMask(), uint64_t(1) << 8);

        // The same target and mode keep the running plan whatever the first flag says.
        EXPECT_EQ(decideGuided(bot, true), plan);
        EXPECT_TRUE(guided.getFirstFlag());
        // No request: the plan goes, its variables stay.
        const size_t variables = bot.getVariables().size();
        ASSERT_GT(variables, 2u);
        // The release also matters for the next case. Target and mode stay the same there, so a
        // plan left running would be kept, with the tree of the previous weapon properties.
        guided.clearPlanRequest(&bot);
        EXPECT_EQ(guided.generatePlan(&bot), nullptr);
        EXPECT_EQ(bot.plan, nullptr);
        EXPECT_EQ(bot.getVariables().size(), variables);
    }
}

// A launcher whose heat the test sets.
class HotLauncher final : public testsupport::NeutralWeapon {
public:
    float getHeat() const override { return heat; }
    float heat = 0.0f;
};

// A launcher on a bot that looks by the mouse, its plan run step by step by the interpreter as the bot's act step
// runs it: the look by the turret's mouse entry, the triggers by theirs, everything else by the defaults. A round
// leaves the magazine on every `rate`-th press.
class GuidedRunTest : public BBPFireGuidedTest {
protected:
    // Written to the look input before each step; any other value afterwards proves that the look
    // statement wrote to it during that step.
    static constexpr float c_sentinel = 7.0f;
    static constexpr uint32_t c_look = kesk::orn2::io::c_PIMouseLookX;
    static constexpr uint32_t c_fire = 8;

    GuidedRunTest() {
        AITemplate& launcher = w.kind("launcher", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile,
                                                   AIObjectPlugInType::Armament});
        launcher.addPlugIn(testsupport::mouseLookControls(0.0f));
        interpreter.addEntry(&look);
        interpreter.addEntry(&press);
        interpreter.addEntry(&hold);
        testsupport::enableAllDefaults(interpreter);
        bot.interpreter = &interpreter;
        // Takes over the cannon's range and fire id. The activate id is then set to 55 and the
        // launcher reloads itself and overheats, which leaves the shortest tree: no weapon change
        // and a cycle of three.
        hot.weaponTemplate = cannon.weaponTemplate;
        hot.weaponTemplate.m_weaponActivate.id = 55;
        hot.autoReload = true;
        hot.overheats = true;
        hot.ammo = 50;
        placeBot("launcher");
        // Must follow placeBot, which hands the cannon to the new object.
        botInfo->getArmament()->getSource().setWeapons({&hot});
        // Off to the right: the look has to turn.
        placeTarget(Vec3(20, 0, 50));
        bot.sensedHandle = targetHandle;
    }
    struct Trace {
        std::vector<bool> fired;
        std::vector<bool> looked;
        bool finished = false;
        int presses() const { return int(std::count(fired.begin(), fired.end(), true)); }
    };
    // Runs one plan for at most the given steps and plays the weapon's part by taking rounds from
    // the front magazine. A negative heatAfter leaves the heat alone; otherwise the heat is set
    // once, at step heatSteps. Without a plan the trace is empty and not finished.
    Trace run(int steps, int rate, float heatAfter = -1.0f, int heatSteps = 0) {
        BAPStatement* plan = decideGuided(bot);
        Trace trace;
        if (!plan) return trace;
        int presses = 0;
        for (int step = 0; step < steps && !trace.finished; ++step) {
            if (step == heatSteps && heatAfter >= 0.0f) hot.heat = heatAfter;
            bot.input().m_values[c_look] = c_sentinel;
            // Cleared before each step, so a press seen afterwards was made in this step and is
            // not left over from the last.
            bot.input().m_values[c_fire] = 0.0f;
            bool ok = false;
            interpreter.execute(plan, &bot, &ok, &trace.finished);
            EXPECT_TRUE(ok) << "step " << step;
            const bool pressed = bot.value(c_fire) == 1.0f;
            trace.fired.push_back(pressed);
            trace.looked.push_back(bot.value(c_look) != c_sentinel);
            // The counter moves only on steps with a press. At rate 3 a round leaves on presses 3,
            // 6 and so on, and an empty front magazine stays in place at 0.
            if (pressed && ++presses % rate == 0 && !hot.magazines.empty() && hot.magazines.front() > 0)
                --hot.magazines.front();
        }
        return trace;
    }

    HotLauncher hot;
    BAPInterpreter interpreter;
    EntryMouseTurretLookAt look;
    EntryTrigger press;
    EntryTriggerContinously hold;
};

TEST_F(GuidedRunTest, TheGuidedLauncherKeepsLookingWhileTheTriggerFires) {
    struct Case {
        const char* what;
        bool burst;
        // The presses of the three steps from the first press on, the burst's whole first cycle.
        std::vector<bool> start;
    };
    const std::vector<Case> cases{
        {"a burst launcher is pressed on every step of a cycle", true, {true, true, true}},
        {"a single-shot one is pressed for a step and released for the next", false, {true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hot.weaponTemplate.m_burst = c.burst;
        // Two rounds at one per three presses make six presses: the first cycle ends when the
        // magazine drops from 2 to 1, the second when it reaches 0, which also ends the plan. The
        // 40 steps are only an upper limit.
        hot.magazines = {2, 10};
        bot.notifications = 0;
        // A round leaves on every third press: two cycles empty the magazine and end the plan.
        const Trace trace = run(40, 3);
        EXPECT_TRUE(trace.finished);
        EXPECT_EQ(trace.presses(), 6);
        EXPECT_EQ(bot.notifications, 2) << "one fire count a cycle";
        const auto first = std::find(trace.fired.begin(), trace.fired.end(), true);
        // Guards the range below and also fails when nothing was pressed, because the distance is
        // then 0.
        ASSERT_GE(trace.fired.end() - first, 3);
        EXPECT_EQ(std::vector<bool>(first, first + 3), c.start);
        for (size_t step = 0; step < trace.fired.size(); ++step) {
            // Only steps with a press are held to this; a step without one may pass without a
            // look.
            if (trace.fired[step]) {
                EXPECT_TRUE(trace.looked[step]) << "pressed without looking at step " << step;
            }
        }
        guided.clearPlanRequest(&bot);
        EXPECT_EQ(guided.generatePlan(&bot), nullptr);
    }
}

// With no round count to go by, heat is the one thing left that can end a cycle, and the limit is
// exclusive: 0.5 goes on firing, 0.5001 ends the cycle.
TEST_F(GuidedRunTest, WithoutAMagazineCountOnlyHeatAbove05EndsACycle) {
    hot.countsMagazines = false;
    hot.weaponTemplate.m_burst = true;
    struct Case {
        float heat;
        int notifications;
    };
    for (const Case& c : {Case{0.5f, 0}, Case{0.5001f, 1}}) {
        SCOPED_TRACE(c.heat);
        // The previous case left the launcher at its own heat, and this run has to start cool.
        hot.heat = 0.0f;
        bot.notifications = 0;
        // Cool for five steps, then at the heat; no round ever counts.
        const Trace trace = run(12, 1, c.heat, 5);
        EXPECT_FALSE(trace.finished) << "the loop goes on while the target lives";
        EXPECT_EQ(bot.value(24), 0.0f) << "no reload is ever pressed";
        // A lower bound, since a launcher that stays hot may end more than one cycle in the
        // remaining steps. For 0.5 the exact zero is checked below.
        EXPECT_GE(bot.notifications, c.notifications);
        if (c.notifications == 0) {
            EXPECT_EQ(bot.notifications, 0);
            // Pressed on every step from the first press on.
            const auto first = std::find(trace.fired.begin(), trace.fired.end(), true);
            // Equality means there is no gap between the first press and the last step. At least 7
            // of the 12 steps then puts the first press at step 5 or earlier, so steps 5 to 11,
            // run at heat 0.5, are all pressed.
            EXPECT_EQ(trace.presses(), trace.fired.end() - first);
            EXPECT_GE(trace.presses(), 7);
        }
        guided.clearPlanRequest(&bot);
        EXPECT_EQ(guided.generatePlan(&bot), nullptr);
    }
}

}  // namespace
}  // namespace bbpfire2dtest
