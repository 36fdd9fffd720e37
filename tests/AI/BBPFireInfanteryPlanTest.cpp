// The soldier fire plan's tree over a small AI world: what fails the look-ups, the opening every plan shares, the
// four movement branches chosen by the choice's flags, the firing position's refresh and the fire wrapper.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "AI/AIBotActionPlan/BAPALook.h"
#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveToObject.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPATurn.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/AIPlanInterpreter/EntryInfantery.h"
#include "AI/AIPlanInterpreter/EntryTrigger.h"
#include "AI/AIPlanInterpreter/EntryTurret.h"
#include "AI/AIHandleTable.h"
#include "AI/AIPlayerRef.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPFireInfantery.h"
#include "AI/Information.h"
#include "AI/IAIEnvironment.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/World/PortalManager.h"
#include "Engine/World/PositionFake.h"
#include "support/AIWorld.h"
#include "support/NullAIEnvironment.h"
#include "support/NeutralWeapon.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"
#include "support/ScriptedStatement.h"
#include "support/SoldierControls.h"

namespace bbpfireinfanteryplantest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
using testsupport::AIWorld;
using Types = std::vector<BAPStatementType>;

// The walks are expected to carry this as their maximum speed and, except on the last leg to a
// firing position, half of it, 2, as their cruise speed.
constexpr float c_maxSpeed = 4.0f;

// The tests write the choice record by hand and call buildPlan, so they examine the tree apart
// from the decision that normally fills the record. The same bot, generator and record serve each
// case of a test, so a case must set again whatever an earlier one changed.
class BBPFireInfanteryPlanTest : public ::testing::Test {
protected:
    // The kinds are registered before anything is placed from them, and the bot stands at the
    // origin with the target 30 along z, which is what the distances in the tests are worked out
    // from.
    BBPFireInfanteryPlanTest() {
        AITemplate& soldier = w.kind("soldier", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile,
                                                 AIObjectPlugInType::Armament});
        soldier.addPlugIn(testsupport::numberedControls());
        // Kept so that a test can change the shared mobile template after the soldier has been
        // placed. The unchecked cast holds because the plug-in is fetched by the matching type.
        mobile = static_cast<AITemplateMobile*>(soldier.getPlugIn(AIObjectPlugInType::Mobile));
        mobile->m_maxSpeed = c_maxSpeed;
        // With no Mobile plug-in, this kind reaches the builder as something that cannot walk,
        // whatever the movement flags say.
        AITemplate& gun = w.kind("gun", {AIObjectPlugInType::Physical, AIObjectPlugInType::Armament});
        gun.addPlugIn(testsupport::numberedControls());
        // It does carry an armament. What sets it apart from the soldier is the missing controls
        // plug-in, and that is what makes its look-up fail.
        w.kind("unarmed", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile, AIObjectPlugInType::Armament});
        w.kind("crate", {AIObjectPlugInType::Physical});
        // The crate belongs to side 2, but its handle is taken for side 1, the side the bot is
        // placed on, because the bot looks targets up through its own side.
        AIObject* crate = AIWorld::ai(w.place("crate", Vec3(0, 0, 30), 2));
        targetHandle = crate->getInformationHandle(1);
        // These ranges fix the distances expected later: a preferred 10 + 50 = 60, a reach of 0.9
        // * 300 = 270 and a keep-away of 1.1 * 10 = 11.
        rifle.weaponTemplate.m_minRange = 10.0f;
        rifle.weaponTemplate.m_maxRange = 300.0f;
        rifle.weaponTemplate.m_weaponActivate.id = 20;
        rifle.weaponTemplate.m_weaponFire.id = 10;
        // Two magazines are what gives the opening its reload step; with one the step is left out.
        rifle.magazines = {30, 30};
        grenade.weaponTemplate.m_weaponActivate.id = 21;
        grenade.magazines = {1};
        // A kind unlike the rifle's 0, so the wrapper test can tell which weapon was named.
        grenade.kind = 2;
        placeBot("soldier");
        // The record returned here is the one buildPlan reads, so writing through the pointer
        // steers the next build. These values describe firing three shots in place.
        generator.requestPlan(&bot);
        record = generator.getChoice(&bot);
        record->target = targetHandle;
        record->weaponIndex = 0;
        record->fireCount = 3;
        // Far from the firing position: no refresh unless a test moves it.
        record->position = Vec3(50, 0, 0);
    }

    // Gives the bot a new body of the named kind at the origin. The bot itself stays the same, so
    // the choice record obtained for it remains in use. The order of the weapons matters: index 0
    // is the rifle and index 1 the grenade.
    void placeBot(const char* kind) {
        AIObject* own = AIWorld::ai(w.place(kind, Vec3(0, 0, 0), 1));
        botInfo = w.info(own, 1);
        bot.handle = own->getInformationHandle(1);
        if (IPIArmament* armament = botInfo->getArmament()) armament->getSource().setWeapons({&rifle, &grenade});
    }

    // The raw plan from buildPlan passes to the caller, so a plan built inside a loop is freed at
    // the end of its pass. A failed build gives an empty pointer, which must be tested before
    // rootOf.
    std::unique_ptr<BAPStatement> build() { return std::unique_ptr<BAPStatement>(generator.buildPlan(&bot, false)); }
    // Both casts are unchecked: the plan must be non-null, its outermost statement the fire
    // wrapper and the wrapped one a combiner.
    static BAPCombiner& rootOf(BAPStatement* plan) {
        return static_cast<BAPCombiner&>(*static_cast<BAPIWFire&>(*plan).getWrapped());
    }
    // Lists the direct children in order and does not descend, so an If counts as one entry
    // whatever its arms hold.
    static Types typesOf(const BAPCombiner& combiner) {
        Types out;
        for (const BAPStatement* child : combiner.getChildren()) out.push_back(child->getType());
        return out;
    }
    // Unlike rootOf, this checks the node's real type and records a mismatch as a test failure.
    // Tests use it to walk down into arms whose type is itself part of what is expected.
    template <typename T>
    static T& as(BAPStatement* statement) {
        auto* cast = dynamic_cast<T*>(statement);
        EXPECT_NE(cast, nullptr);
        return *cast;
    }

    // Declared first, so it is built before and destroyed after the bot and the generator that
    // work on its objects.
    AIWorld w;
    AITemplateMobile* mobile = nullptr;
    Information* botInfo = nullptr;
    uint32_t targetHandle = c_noHandle;
    testsupport::PlanBot bot;
    testsupport::NeutralWeapon rifle;
    testsupport::NeutralWeapon grenade;
    AISettings settings;
    // The settings' bot capacity must stand before the builder sizes its rows by it.
    BBPFireInfantery generator{(settings.setMaxNBots(2), 3)};
    // Not owned here: the generator hands it out, and both sides read and write the same record.
    InfanteryFireChoice* record = nullptr;
};

TEST_F(BBPFireInfanteryPlanTest, AFailedLookUpGivesNoPlanAfterTheRelease) {
    struct Case {
        const char* what;
        const char* botKind;
        bool targetGone;
    };
    const std::vector<Case> cases{
        {"no control info", "unarmed", false},
        {"target does not resolve", "soldier", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        placeBot(c.botKind);
        record->target = c.targetGone ? c_noHandle : targetHandle;
        bot.setCurrentPlan(new BAPCombinerSerial(3));
        createPlanVariable<int32_t>(bot.getVariables(), 7);
        EXPECT_EQ(generator.buildPlan(&bot, false), nullptr);
        EXPECT_EQ(bot.getCurrentPlan(), nullptr) << "the old plan was released first";
        EXPECT_TRUE(bot.getVariables().empty());
    }
}

// The record stays at firing in place while the rifle's fields vary, so differences between the
// trees come from the weapon alone.
TEST_F(BBPFireInfanteryPlanTest, EveryPlanOpensWithTheResetThenTheWeaponsChangeAndReload) {
    struct Case {
        const char* what;
        int32_t activate;
        bool autoReload;
        std::vector<int32_t> magazines;
        bool countsMagazines;
        Types opening;
    };
    // The reload step needs a weapon that does not reload by itself and has a spare magazine. A
    // weapon that does not count magazines gets the step too, even with an empty list. An activate
    // id of 55 yields no weapon change.
    const std::vector<Case> cases{
        {"activate key, spare magazines", 20, false, {30, 30}, true,
         {BAPSTResetControls, BAPSTChangeWeapon, BAPSTIf}},
        {"no activate key", 55, false, {30, 30}, true, {BAPSTResetControls, BAPSTIf}},
        {"reloads by itself", 20, true, {30, 30}, true, {BAPSTResetControls, BAPSTChangeWeapon}},
        {"one magazine", 20, false, {30}, true, {BAPSTResetControls, BAPSTChangeWeapon}},
        {"counts no magazines", 20, false, {}, false, {BAPSTResetControls, BAPSTChangeWeapon, BAPSTIf}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rifle.weaponTemplate.m_weaponActivate.id = c.activate;
        rifle.autoReload = c.autoReload;
        rifle.magazines = c.magazines;
        rifle.countsMagazines = c.countsMagazines;
        std::unique_ptr<BAPStatement> plan = build();
        ASSERT_NE(plan, nullptr);
        const BAPCombiner& root = rootOf(plan.get());
        Types types = typesOf(root);
        // Firing in place adds one block after the opening, so an opening of three gives four
        // children. Stopping here on a mismatch also protects the pop_back and the indexing below.
        ASSERT_EQ(types.size(), c.opening.size() + 1) << "the opening, then the firing block";
        types.pop_back();
        EXPECT_EQ(types, c.opening);
        // The reset lets go of steering and buttons but leaves the look alone.
        auto& reset = static_cast<BAPAResetControls&>(*root.getChildren()[0]);
        EXPECT_TRUE(reset.resetsSteering() && !reset.resetsLook() && reset.resetsButtons());
        // The reload If is the last of the opening, so its index depends on the case: 3 - 1 = 2
        // with a weapon change before it, 2 - 1 = 1 without.
        if (c.opening.back() == BAPSTIf) {
            auto& reload = static_cast<BAPFlowCIf&>(*root.getChildren()[c.opening.size() - 1]);
            // Input 24 is the reload key in these numbered controls, and the trigger claims the
            // bit of the same number in the resource mask. With no else arm, nothing happens when
            // the condition fails.
            EXPECT_EQ(as<BAPATrigger>(reload.getThen()).getInput(), 24u);
            EXPECT_EQ(reload.getThen()->getResourceMask(), uint64_t(1) << 24);
            EXPECT_EQ(reload.getElse(), nullptr);
        }
    }
}

TEST_F(BBPFireInfanteryPlanTest, TheChoicesFlagsPickTheMovementBranch) {
    struct Case {
        const char* what;
        const char* botKind;
        bool towards, firingPosition, toPosition;
        int32_t fireCount;
        bool plan;
        BAPStatementType last;
    };
    // Moving towards the target takes precedence over walking to the position: the closing-in case
    // sets both flags and still ends in an If. With no movement and no shots there is nothing to
    // do, so no plan results, and that row's last type is never compared.
    const std::vector<Case> cases{
        {"fire in place", "soldier", false, false, false, 3, true, BAPSTParallel},
        {"fire in place without shots", "soldier", false, false, false, 0, false, BAPSTParallel},
        {"a fixed gun ignores every movement flag", "gun", true, true, true, 3, true, BAPSTParallel},
        {"walk to the position and fire", "soldier", false, false, true, 3, true, BAPSTParallel},
        {"walk to the position only", "soldier", false, false, true, 0, true, BAPSTMoveTo},
        {"close in", "soldier", true, false, true, 3, true, BAPSTIf},
        {"close in toward a firing position", "soldier", true, true, false, 3, true, BAPSTParallel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        placeBot(c.botKind);
        record->moveTowardsTarget = c.towards;
        record->useFiringPosition = c.firingPosition;
        record->moveToPosition = c.toPosition;
        record->fireCount = c.fireCount;
        std::unique_ptr<BAPStatement> plan = build();
        // Comparing with the expectation first means the skip below is reached just for a case
        // that should have no plan.
        ASSERT_EQ(plan != nullptr, c.plan);
        if (!plan) continue;
        const Types types = typesOf(rootOf(plan.get()));
        EXPECT_EQ(types.back(), c.last);
        // The walk needs the position flag, no order to close in, and a body that can move, which
        // rules out the gun.
        const bool walks = c.toPosition && !c.towards && std::string(c.botKind) == "soldier";
        // A walk with shots adds two children, the move and then the firing block, so 3 + 2 = 5. A
        // walk without shots, like the other branches, adds one and gives 4.
        EXPECT_EQ(types.size(), 4u + (walks && c.fireCount != 0 ? 1u : 0u)) << "the opening of three, then the branch";
        if (walks) {
            // Index 3 is the first child after the opening of three.
            auto& move = as<BAPAMoveToFinding>(rootOf(plan.get()).getChildren()[3]);
            EXPECT_FLOAT_EQ(move.getMaxSpeed(), c_maxSpeed);
            EXPECT_FLOAT_EQ(move.getCruiseSpeed(), 0.5f * c_maxSpeed);
            EXPECT_EQ(move.getEndCondition()->getType(), BAPCTPosition);
        }
    }
}

// The branch is an If on a negated condition: its then arm closes in, its else arm is what the bot
// does once he has stopped. The fire count changes the else arm but must leave the closing arm as
// it is.
TEST_F(BBPFireInfanteryPlanTest, ClosingInStopsOnceEngagedAndFiresOnlyWithShotsToFire) {
    record->moveTowardsTarget = true;
    for (int32_t fireCount : {3, 0}) {
        SCOPED_TRACE(fireCount);
        record->fireCount = fireCount;
        std::unique_ptr<BAPStatement> plan = build();
        ASSERT_NE(plan, nullptr);
        auto& branch = as<BAPFlowCIf>(rootOf(plan.get()).getChildren().back());
        EXPECT_EQ(branch.getCondition()->getType(), BAPCTNot);
        const auto& closing = as<BAPCombiner>(branch.getThen()).getChildren();
        ASSERT_EQ(closing.size(), 2u) << "the reload If, then the walk";
        auto& reload = as<BAPFlowCIf>(closing[0]);
        ASSERT_NE(reload.getElse(), nullptr);
        // The else arm resets the reload input, so the key is let go when the reload condition
        // does not hold.
        EXPECT_EQ(as<BAPAResetControls>(reload.getElse()).getInput(), 24u);
        const auto& walk = as<BAPCombiner>(closing[1]).getChildren();
        ASSERT_EQ(walk.size(), 2u);
        auto& move = as<BAPAMoveToObjectFinding>(walk[0]);
        // With the rifle's 10 to 300 this is 270 and 11, a margin of a tenth inside either end of
        // the weapon's range.
        EXPECT_FLOAT_EQ(move.getReachDistance(), 0.9f * 300.0f);
        EXPECT_FLOAT_EQ(move.getKeepAwayDistance(), 1.1f * 10.0f);
        EXPECT_EQ(move.getEndCondition()->getType(), BAPCTAnd) << "gives up out of view";
        EXPECT_FLOAT_EQ(as<BAPALook>(as<BAPFlowCIf>(walk[1]).getThen()).getLookTolerance(), 0.0f);
        // Three shots give a reset followed by the firing block; none leaves the reset alone, so
        // the bot merely stands.
        const Types stopped = typesOf(as<BAPCombiner>(branch.getElse()));
        const Types expected = fireCount ? Types{BAPSTResetControls, BAPSTParallel} : Types{BAPSTResetControls};
        EXPECT_EQ(stopped, expected);
    }
}

TEST_F(BBPFireInfanteryPlanTest, ClosingInTowardAFiringPositionWalksAtFullSpeedAndTurnsBeforeItFires) {
    record->moveTowardsTarget = true;
    record->useFiringPosition = true;
    // Set on the template after the soldier was placed; the builder must still find it when it
    // makes the turn step checked below.
    mobile->m_isTurnable = true;
    for (int32_t fireCount : {3, 0}) {
        SCOPED_TRACE(fireCount);
        record->fireCount = fireCount;
        std::unique_ptr<BAPStatement> plan = build();
        ASSERT_NE(plan, nullptr);
        const auto& aiming = as<BAPCombiner>(rootOf(plan.get()).getChildren().back()).getChildren();
        ASSERT_EQ(aiming.size(), 2u);
        EXPECT_EQ(aiming[0]->getType(), BAPSTAimingWrapper);
        auto& parts = as<BAPCombinerParallel>(aiming[1]);
        // Movement and aiming run side by side and either one can end the pair. Waiting for both
        // would hold the plan open after the movement side had reached its end.
        EXPECT_FALSE(parts.waitsForAll()) << "done once one side is";
        ASSERT_EQ(parts.getChildren().size(), 2u);

        // Stop while engaged; within the preferred 60 of the target see to the position, beyond it approach.
        auto& stop = as<BAPFlowCIf>(parts.getChildren()[0]);
        EXPECT_EQ(stop.getCondition()->getType(), BAPCTSharedCondition);
        EXPECT_EQ(stop.getThen()->getType(), BAPSTResetControls);
        auto& near = as<BAPFlowCIf>(stop.getElse());
        auto& approach = as<BAPAMoveToObjectFinding>(near.getElse());
        EXPECT_FLOAT_EQ(approach.getMaxSpeed(), c_maxSpeed);
        EXPECT_FLOAT_EQ(approach.getCruiseSpeed(), 0.5f * c_maxSpeed);
        // Arrival at the position ends the plan; until then the bot walks to it.
        auto& atPosition = as<BAPFlowCIf>(near.getThen());
        EXPECT_EQ(atPosition.getThen()->getType(), BAPSTPlanEnd);
        auto& walk = as<BAPAMoveToFinding>(atPosition.getElse());
        EXPECT_FLOAT_EQ(walk.getMaxSpeed(), c_maxSpeed);
        // On this last leg the cruise speed equals the maximum, 4, while the approach above
        // cruises at 2.
        EXPECT_FLOAT_EQ(walk.getCruiseSpeed(), c_maxSpeed);

        auto& lookOrShoot = as<BAPFlowCIf>(parts.getChildren()[1]);
        // This tolerance and the turn's are both about 5 degrees in radians and differ in the last
        // digit. They are compared exactly because EXPECT_FLOAT_EQ would accept one for the other.
        EXPECT_EQ(as<BAPALook>(lookOrShoot.getThen()).getLookTolerance(), 0.08726647f);
        auto& yaw = as<BAPFlowCIf>(lookOrShoot.getElse());
        auto& turn = as<BAPATurn>(yaw.getElse());
        EXPECT_EQ(turn.getTurnTolerance(), 0.08726646f);
        EXPECT_NE(turn.getTurnTolerance(), 0.08726647f);
        EXPECT_EQ(turn.getResourceMask(), uint64_t(1) << 1) << "the drive-turn input's bit";
        // The If on yaw is built even with no shots; its then arm is empty in that case, so the
        // bot still turns towards the target.
        EXPECT_EQ(yaw.getThen() != nullptr, fireCount != 0) << "the firing block's place";
    }
}

TEST_F(BBPFireInfanteryPlanTest, TheFiringPositionIsSoughtAgainOnlyWithinFiveOfIt) {
    // An open map: the search finds the point the preferred 60 from the target straight behind the bot.
    record->moveToPosition = true;
    struct Case {
        Vec3 position;
        bool sought;
    };
    // The limit is strict and measured from the bot at the origin: (3, 0, 4) is exactly 5 away and
    // is kept, (3, 0, 3.9) is about 4.92 away and is replaced.
    for (const Case& c : {Case{Vec3(3, 0, 4), false}, Case{Vec3(3, 0, 3.9f), true}, Case{Vec3(0, 2, 0), true}}) {
        SCOPED_TRACE(c.position.z);
        record->position = c.position;
        std::unique_ptr<BAPStatement> plan = build();
        ASSERT_NE(plan, nullptr);
        // The target is at z = 30, so 60 from it on the bot's far side is 30 - 60 = -30. The
        // comparison uses the case's own copy, since the build overwrites the record.
        EXPECT_EQ(record->position, c.sought ? Vec3(0, 0, -30) : c.position);
        EXPECT_EQ(rootOf(plan.get()).getChildren()[3]->getType(), BAPSTMoveTo);
        // Requests pile up over the cases, so the newest one belongs to this build.
        ASSERT_FALSE(bot.pathRequests.empty());
        EXPECT_EQ(bot.pathRequests.back().destination, record->position) << "the walk goes to the refreshed one";
    }
}

TEST_F(BBPFireInfanteryPlanTest, ThePreferredDistanceAddsHalfTheSpanUpToFifty) {
    struct Case {
        float minRange, maxRange, expected;
    };
    // Half the span is added to the minimum and capped at 50: 10 + 145 is cut to 60, 10 + 25 gives
    // 35, and a span of 100 meets the cap exactly, 10 + 50 = 60.
    for (const Case& c : {Case{10, 300, 60}, Case{10, 60, 35}, Case{10, 110, 60}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.maxRange);
        EXPECT_FLOAT_EQ(BBPFireInfantery::preferredDistance(c.minRange, c.maxRange), c.expected);
    }
}

TEST_F(BBPFireInfanteryPlanTest, TheWrapperNamesTargetKindAndStepBackAndTheWeaponIsMadeActive) {
    struct Case {
        const char* what;
        int32_t weaponIndex;
        bool stepBack;
        uint32_t kind;
    };
    // With no weapon the kind is all bits set, which cannot be mistaken for the rifle's kind 0.
    const std::vector<Case> cases{
        {"the rifle", 0, false, 0u},
        {"the grenade, stepping back", 1, true, 2u},
        {"no weapon", -1, false, ~0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        record->weaponIndex = c.weaponIndex;
        record->fireWrapperFlag = c.stepBack;
        // A weaponless plan can only walk.
        record->moveToPosition = c.weaponIndex < 0;
        std::unique_ptr<BAPStatement> plan = build();
        ASSERT_NE(plan, nullptr);
        auto& wrapper = static_cast<BAPIWFire&>(*plan);
        EXPECT_EQ(wrapper.getTarget(), targetHandle);
        EXPECT_FALSE(wrapper.getFlagA());
        EXPECT_EQ(wrapper.getFlagB(), c.stepBack);
        EXPECT_EQ(wrapper.getValueA(), c.kind);
        EXPECT_EQ(wrapper.getOwner(), &generator);
        // The 3 is the second argument the fixture's generator was constructed with.
        EXPECT_EQ(wrapper.getBehaviourId(), 3);
        // Without a weapon the fire count of 3 has no effect: there is no weapon change, reload or
        // firing block, just the reset and the walk.
        if (c.weaponIndex >= 0)
            EXPECT_EQ(botInfo->getArmament()->getCurrentWeaponIndex(), c.weaponIndex);
        else
            EXPECT_EQ(typesOf(rootOf(plan.get())), (Types{BAPSTResetControls, BAPSTMoveTo}));
        // The weapon and target variables lead the bot's list.
        auto* weapon = dynamic_cast<BAPVariable<Weapon*>*>(bot.getVariables()[0].get());
        ASSERT_NE(weapon, nullptr);
        EXPECT_EQ(weapon->value, c.weaponIndex == 0 ? &rifle : c.weaponIndex == 1 ? &grenade : nullptr);
        auto* target = dynamic_cast<BAPVariable<uint32_t>*>(bot.getVariables()[1].get());
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->value, targetHandle);
    }
}

// A moving object's shelter is the sector the portals follow it into, as the side knows it.
TEST_F(BBPFireInfanteryPlanTest, TheShelterIsTheSectorThePortalsFollowTheBotInto) {
    namespace world = kesk::orn2::world;
    // The hut has side 0, neither of the sides asking below, so the handles found do not depend on
    // owning it.
    world::IObject* hut = w.place("crate", Vec3(0, 0, 5), 0);
    world::IObject* body = botInfo->getObject()->getOwner();
    const IPIMobile& moving = *botInfo->getMobile();
    EXPECT_EQ(moving.getShelterHandle(1), c_noHandle) << "not followed through portals";
    auto portals = kesk::orn2::RefPtr<world::PortalManager>::adopt(new world::PortalManager());
    portals->addPortalPassingObject(body, Vec3());
    EXPECT_EQ(moving.getShelterHandle(1), c_noHandle) << "followed, but in no sector";
    // The sector is carried as the passing record's user value, and the shelter handle is that
    // object's handle for whichever side asks.
    world::portalPassingOf(body)->setUserValue(hut);
    EXPECT_EQ(moving.getShelterHandle(1), AIWorld::ai(hut)->getInformationHandle(1));
    EXPECT_EQ(moving.getShelterHandle(2), AIWorld::ai(hut)->getInformationHandle(2)) << "for the side asking";
    // The sector is cleared and the body taken out while the portal manager still exists, because
    // the body belongs to the world and outlives it.
    world::portalPassingOf(body)->setUserValue(nullptr);
    portals->removePortalPassingObject(body);
}

// The decision in front of the tree: the bot remembers the crate it sees 30 away in the open.
class BBPFireInfanteryDecisionTest : public BBPFireInfanteryPlanTest {
protected:
    // The base constructor has already filled the record and requested a plan. Both are undone
    // here, so what the tests find in the record was put there by the decision.
    BBPFireInfanteryDecisionTest() {
        rifle.ammo = 60;
        // A strength above zero against infantry is what makes the rifle eligible; a later test
        // sets it to 0 to leave no fitting weapon.
        rifle.weaponTemplate.setStrength(CSTInfantry, 10);
        bot.playerRef = &player;
        // The memory must carry the target's own handle and position, as the decision works from
        // what the bot has seen.
        bot.seenHandle = targetHandle;
        bot.seen.handle = targetHandle;
        bot.seen.worldPoint = Vec3(0, 0, 30);
        *record = InfanteryFireChoice();
        generator.clearPlanRequest(&bot);
    }
    // What the bot's act step does with the answer: a new plan replaces the old.
    BAPStatement* decide() {
        BAPStatement* answer = generator.generatePlan(&bot);
        // A kept plan comes back as the same pointer and must not be deleted. When the answer
        // differs, the old plan is freed here and the bot owns the new one.
        if (answer != bot.plan) {
            delete bot.plan;
            bot.plan = answer;
        }
        return answer;
    }

    AIPlayerRef player;
};

TEST_F(BBPFireInfanteryDecisionTest, ASeenTargetInTheOpenIsFiredAtAndThePlanKeptUntilTheChoiceChanges) {
    generator.setTarget(&bot, targetHandle, 0, true, true);
    BAPStatement* first = decide();
    ASSERT_NE(first, nullptr);
    const FireModeState& state = *generator.getModeState(&bot);
    EXPECT_EQ(state.mode, FMFire);
    EXPECT_EQ(state.stage, 3);
    EXPECT_EQ(record->target, targetHandle);
    EXPECT_EQ(record->weaponIndex, 0);
    // The number of shots is held to a range, 2 to 4, and not to one value.
    EXPECT_GE(record->fireCount, 2);
    EXPECT_LE(record->fireCount, 4);
    EXPECT_TRUE(record->moveTowardsTarget);
    EXPECT_TRUE(record->useFiringPosition) << "steering and aiming share no input";
    EXPECT_TRUE(record->checkLineOfFire);
    // The room asked for around the position is the bot's physical radius plus his body radius.
    EXPECT_FLOAT_EQ(record->positionRadius, botInfo->getPhysical()->getRadius() + bot.bodyRadius);
    EXPECT_EQ(static_cast<BAPIWFire&>(*first).getTarget(), targetHandle);
    EXPECT_FALSE(static_cast<BAPIWFire&>(*first).getFlagA()) << "the hand-over's flags are not the soldier's";
    EXPECT_TRUE(bot.seen.flag) << "the engagement marks start at zero";

    EXPECT_EQ(decide(), first) << "the same choice keeps the running plan";
    EXPECT_EQ(generator.getModeState(&bot)->mode, FMFire);

    // The target now stands inside the rifle's reach plus one: the soldier steps back, in a new plan that says so.
    rifle.weaponTemplate.m_minRange = 40.0f;
    BAPStatement* back = decide();
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, first);
    EXPECT_EQ(generator.getModeState(&bot)->stage, 2);
    EXPECT_TRUE(static_cast<BAPIWFire&>(*back).getFlagB());
    EXPECT_TRUE(record->aimAtPoint);
    EXPECT_LT(record->position.z, 0.0f) << "away from the target";
}

// In each case the answer is the plan already running, but the request fares differently: it is
// dropped when the target or player is missing and kept when no weapon fits, where the target's
// engagement mark falls to -100 instead.
TEST_F(BBPFireInfanteryDecisionTest, FailedLookUpsKeepTheCurrentPlanAndNoWeaponMarksTheTargetGivenUp) {
    struct Case {
        const char* what;
        bool targetGone, noPlayer, unarmed;
        bool requestKept;
        int32_t engagement;
    };
    const std::vector<Case> cases{
        {"target given up", true, false, false, false, 0},
        {"no player reference", false, true, false, false, 0},
        {"no weapon fits", false, false, true, true, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A plan this generator did not build, so getting it back shows that the answer is the
        // bot's current plan and not one the generator remembers.
        auto* running = new BAPCombinerSerial(7);
        delete bot.plan;
        bot.plan = running;
        bot.seen.engagement = 0;
        bot.playerRef = c.noPlayer ? nullptr : &player;
        rifle.weaponTemplate.setStrength(CSTInfantry, c.unarmed ? 0 : 10);
        generator.setTarget(&bot, c.targetGone ? c_noHandle : targetHandle, 0, false, false);
        EXPECT_EQ(decide(), running) << "the current plan, whoever built it";
        EXPECT_EQ(generator.isPlanRequested(&bot), c.requestKept);
        EXPECT_EQ(bot.seen.engagement, c.engagement);
        // The case with no fitting weapon leaves its request standing, so it is cleared before
        // anything else uses the bot.
        generator.clearPlanRequest(&bot);
    }
}

// Records the lines the decision tests.
class LineRecorder final : public testsupport::NullAIEnvironment {
public:
    // Reports every line as clear, so the decision goes on as in the open. The list is copied
    // because the reference need not outlive the call.
    bool isLineBlocked(const Vec3&, const Vec3&, const std::vector<AIObject*>& exclude, bool, float,
                       int32_t) override {
        excluded.push_back(exclude);
        return false;
    }

    // One entry for each line tested, in the order of the calls, so the front is the first line of
    // a decision.
    std::vector<std::vector<AIObject*>> excluded;
};

// A soldier of a unit always engaged through his vehicle, seated in a jeep the bot remembers: the jeep is the
// target, and the decision's line of sight leaves the soldier out as well as the bot and the jeep. Unless both
// hold, the soldier stays the target.
TEST_F(BBPFireInfanteryDecisionTest, ACrewmanOfAnAlwaysTargetedVehicleIsFiredAtAsItAndLeftOutOfTheLines) {
    AITemplate& crewman = w.kind("crewman", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
    auto& unit = static_cast<AITemplateUnit&>(*crewman.getPlugIn(AIObjectPlugInType::Unit));
    w.aiTemplate("jeepAI", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
    worldtest::FakePosition* jeepObject = w.controlObject("jeep", "jeepAI");
    ASSERT_NE(jeepObject, nullptr);
    jeepObject->setPosition(Vec3(0, 0, 30));
    AIObject* jeep = AIWorld::ai(jeepObject);
    jeep->setSide(2);
    AIObject* soldier = AIWorld::ai(w.place("crewman", Vec3(0, 0, 30), 2));
    // The jeep is marked occupied and also names the soldier as the one seated, which ties the two
    // together for the decision.
    jeepObject->occupied = true;
    jeepObject->seated = soldier->getOwner();
    const uint32_t soldierHandle = soldier->getInformationHandle(1);
    const uint32_t jeepHandle = jeep->getInformationHandle(1);
    AIObject* self = botInfo->getObject();
    LineRecorder environment;
    // Declared after the recorder, so the global is put back before the recorder is destroyed.
    vdtest::RestoreGlobal<IAIEnvironment*> useIt{aiEnvironment, &environment};

    struct Case {
        const char* what;
        bool alwaysTargetSoldier;
        bool jeepRemembered;
        uint32_t target;
        std::vector<AIObject*> sightIgnores;
    };
    // The bot comes first, then the target, then the soldier. Where the soldier is himself the
    // target he is listed once, and the jeep is not left out of the line.
    const std::vector<Case> cases{
        {"the rule and the jeep remembered", true, true, jeepHandle, {self, jeep, soldier}},
        {"the rule, the jeep never seen", true, false, soldierHandle, {self, soldier}},
        {"no rule", false, false, soldierHandle, {self, soldier}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unit.setAlwaysTargetSoldier(c.alwaysTargetSoldier);
        bot.seenHandle = c.jeepRemembered ? jeepHandle : soldierHandle;
        // The whole memory is replaced, so engagement marks left by the previous case cannot
        // influence this one.
        bot.seen = MemoryEntry();
        bot.seen.handle = bot.seenHandle;
        bot.seen.worldPoint = Vec3(0, 0, 30);
        *record = InfanteryFireChoice();
        *generator.getModeState(&bot) = FireModeState();
        // Emptied before the decision so that the front entry belongs to this case.
        environment.excluded.clear();
        // The soldier is handed over in every case; turning to the jeep is the decision's own
        // doing.
        generator.setTarget(&bot, soldierHandle, 0, false, false);
        BAPStatement* plan = decide();
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(record->target, c.target);
        EXPECT_EQ(static_cast<BAPIWFire&>(*plan).getTarget(), c.target);
        EXPECT_EQ(generator.getModeState(&bot)->mode, FMFire);
        // The first line tested is the sight of the target.
        ASSERT_FALSE(environment.excluded.empty());
        EXPECT_EQ(environment.excluded.front(), c.sightIgnores);
        // With no plan left, the next case has to build one and cannot keep this one.
        delete bot.plan;
        bot.plan = nullptr;
    }
    // The link to the soldier is cut before the jeep is taken out of the world and destroyed.
    jeepObject->seated = nullptr;
    w.world.objects->removePlayerControlObject(jeepObject);
    jeepObject->destroy();
}

// A soldier whose view is his aim and his turn, as the shipped soldiers' controls have it, seeing a target 30 off
// within his rifle's reach: the plan he decides on stops him and, aiming through the mouse-law entry, presses the
// trigger. Were his aim declared on no input, he would walk to a firing position while he aims, and the walk's
// claim on his view would keep the firing side from ever taking a step.
TEST_F(BBPFireInfanteryDecisionTest, ASoldierAimingByHisViewPressesTheTriggerAtATargetInReach) {
    namespace io = kesk::orn2::io;
    AITemplate& rifleman = w.kind("rifleman", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile,
                                               AIObjectPlugInType::Armament});
    auto controls = testsupport::mouseLookControls(5.0f);
    controls->m_driveThrottleControl.id = io::c_PIThrottle;
    // Turning and horizontal aim share one input here. That overlap is what makes the decision
    // refuse a firing position, checked further down, since walking there would compete with
    // aiming.
    controls->m_driveTurnControl.id = io::c_PIMouseLookX;
    controls->m_aimHorizontalControl.id = io::c_PIMouseLookX;
    controls->m_aimVerticalControl.id = io::c_PIMouseLookY;
    rifleman.addPlugIn(controls);
    // The fixture's mobile pointer still refers to the soldier's template, so this kind needs its
    // own speed.
    static_cast<AITemplateMobile*>(rifleman.getPlugIn(AIObjectPlugInType::Mobile))->m_maxSpeed = c_maxSpeed;
    placeBot("rifleman");
    // With no activate key the plan has no weapon change to run through the interpreter.
    rifle.weaponTemplate.m_weaponActivate.id = PlayerInputBinding::c_none;
    rifle.weaponTemplate.m_weaponFire.id = io::c_PIFire;
    // The sample rifle's muzzle speed.
    rifle.weaponTemplate.m_exitVelocity = 100.0f;
    // The entries the shipped soldiers run their fire plans through.
    BAPInterpreter interpreter;
    testsupport::enableAllDefaults(interpreter);
    EntryTrigger trigger;
    EntryInfanteryMoveTo walk;
    EntryInfanteryMoveToObject approach;
    EntryMouseTurretAimAt aim;
    EntryMouseTurretLookAt look;
    for (BAPEntry* entry : std::vector<BAPEntry*>{&trigger, &walk, &approach, &aim, &look})
        ASSERT_TRUE(interpreter.addEntry(0, entry));
    bot.interpreter = &interpreter;
    generator.setTarget(&bot, targetHandle, 0, true, true);
    BAPStatement* plan = decide();
    ASSERT_NE(plan, nullptr);
    EXPECT_FALSE(record->useFiringPosition) << "the walk's turn is the aim";
    // This world keeps the soldier's view level, so the mouse law asks for the same small rise every step; the
    // rifle rises by half of it a step, sweeping up through the aim that its round's drop needs, and the trigger
    // presses once the shot has passed its closest to the target.
    float heading = 0.0f, pitch = 0.0f;
    // Builds the muzzle's right, up and forward rows from heading and pitch. At zero for both they
    // are the x, y and z axes, so the rifle points along z at the target; a positive pitch raises
    // the forward row.
    const auto holdRifle = [&] {
        const Vec3 forward(std::sin(heading) * std::cos(pitch), std::sin(pitch), std::cos(heading) * std::cos(pitch));
        const Vec3 up(-std::sin(heading) * std::sin(pitch), std::cos(pitch), -std::cos(heading) * std::sin(pitch));
        rifle.muzzle = kesk::orn2::Mat4::fromRows(Vec3(std::cos(heading), 0.0f, -std::sin(heading)), up, forward);
    };
    // Places the muzzle once before the loop, so the first step already aims with a proper matrix.
    holdRifle();
    int pressedAt = -1;
    // Sixty steps bound the wait, and -1 left in pressedAt means the trigger never came.
    for (int step = 0; step < 60 && pressedAt < 0; ++step) {
        const testsupport::PlanStep s = testsupport::stepPlan(*plan, bot);
        ASSERT_TRUE(s.ok) << "step " << step;
        // The trigger is read before the rifle moves, so the step recorded is the one whose aim
        // caused the press.
        if (bot.value(io::c_PIFire) != 0.0f) pressedAt = step;
        heading += 0.5f * bot.value(io::c_PIMouseLookX);
        // The sign is reversed because a negative vertical look input raises the rifle. Taking
        // half of each input makes it follow gradually rather than jump to the aim.
        pitch -= 0.5f * bot.value(io::c_PIMouseLookY);
        holdRifle();
    }
    EXPECT_GE(pressedAt, 0) << "the trigger was never pressed";
    EXPECT_EQ(bot.value(io::c_PIThrottle), 0.0f) << "in reach, the soldier stands";
    // The interpreter is local to this test while the bot belongs to the fixture, so the pointer
    // is cleared before the interpreter goes.
    bot.interpreter = nullptr;
}

}  // namespace
}  // namespace bbpfireinfanteryplantest
