// The bot: its state from construction, weights and orders, the shot feedback, the decision step's groups and
// commit, the act step's plans, the vehicle bookkeeping, and its controls, pose and parachute, in a playing round
// of a real game server with fake behaviours and a stand-in interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AICollisionHandler.h"
#include "AI/AIObject.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotMain.h"
#include "AI/Information.h"
#include "AI/BotFixture.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Game/PlayerActions/ActionBuffer.h"
#include "Game/PlayerActions/PlayerInput.h"
#include "Game/Players/VDPlayer.h"
#include "support/BotFakes.h"
#include "support/LogCapture.h"

namespace botmaintest {
namespace {

using namespace kesk::vd::ai;
using namespace kesk::orn2::io;
using kesk::orn2::Vec3;
using kesk::vd::VDPlayer;
using testsupport::FakeBehaviour;
using testsupport::FakeMoralTable;
using testsupport::FakePlan;

class BotMainTest : public vdtest::BotFixture {
protected:
    static float value(const BotMain& bot, uint32_t id) { return bot.getInput().m_values[id]; }
    // Writes straight into the bot's input record, as if a plan had left the keys down, so that a
    // zero found later shows that the bot itself cleared them.
    static void press(BotMain& bot, std::initializer_list<uint32_t> ids) {
        for (uint32_t id : ids) bot.getInput().m_values[id] = 1.0f;
    }
};

TEST_F(BotMainTest, ANewBotHasNoPlanNoObjectNoTargetsAndWritesOnlyItsInputs) {
    BotMain& bot = makeBot(newPlayer());
    EXPECT_FALSE(bot.hasPlan());
    EXPECT_EQ(bot.getAIHandle(), c_noHandle);
    EXPECT_EQ(bot.getLodLevel(), BLLFull);
    EXPECT_EQ(bot.getChangeTarget(), c_noHandle);
    // Fire targets and behaviour ids use -1 for none, while object handles use c_noHandle.
    EXPECT_EQ(bot.getFireTarget(), -1);
    EXPECT_EQ(bot.getBehaviourRecord()->m_behaviourId, -1);
    for (uint32_t id = 0; id < c_behaviours; ++id) EXPECT_TRUE(bot.getOrderTargets(uint8_t(id)).empty());
    const std::vector<uint32_t> written = {0, 1, 2, 3, 4, 5, 8, 10, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 28, 29};
    // Walks the whole id range rather than the list, so an input the bot claims without being
    // listed fails just as a missing one does.
    for (uint32_t id = 0; id < kesk::vd::c_playerInputCount; ++id) {
        const bool listed = std::find(written.begin(), written.end(), id) != written.end();
        EXPECT_EQ(bot.getInput().isInputSet(id), listed) << id;
    }
}

// A behaviour's weight is the product of four factors. For behaviour 0 that is order 7 * base 2 *
// moral 3 * basic 5 = 210; with orders disabled the 7 drops out and leaves 30, and without a moral
// table the 3 drops out and leaves 70.
TEST_F(BotMainTest, WeightsMultiplyOrderBaseMoralAndBasicUnlessOrdersAreDisabled) {
    const std::vector<float> base = {2.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f};
    const std::vector<float> moral = {3.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    const std::vector<float> basic = {5.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<float> orderWeights = {7.0f, 2.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    // The basic weights belong to the class and not to one bot, so they are set before the bots of
    // all three cases are made.
    BotMain::setBasicWeights(basic.data());
    struct Case {
        const char* what;
        bool withTable;
        bool ordersEnabled;
        std::vector<float> expected;
    };
    // Behaviour 2 has a moral weight of 0, which silences it in the first two cases whatever the
    // other factors are; without the table it is back at 1.
    const Case cases[] = {
        {"orders count", true, true, {210.0f, 2.0f, 0.0f, 1.0f, 1.0f, 0.5f}},
        {"orders disabled", true, false, {30.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.5f}},
        {"no moral table: moral 1.0, orders count", false, true, {70.0f, 2.0f, 1.0f, 1.0f, 1.0f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMoralTable table(moral.data(), c.ordersEnabled);
        BotMain& bot = makeBot(newPlayer(), c.withTable ? &table : nullptr, base.data());
        BotOrder order;
        order.m_weights = orderWeights.data();
        order.m_behaviourId = 0;
        EXPECT_EQ(bot.setOrder(order), c.ordersEnabled);
        for (uint32_t i = 0; i < c_behaviours; ++i) EXPECT_FLOAT_EQ(bot.getBehaviourWeights()[i], c.expected[i]) << i;
    }
    // Takes the class-wide weights back, so that no later bot in this process is weighed with this
    // test's local numbers.
    BotMain::setBasicWeights(nullptr);
}

// Whether orders count is up to the moral table: one that disables them makes both setters answer
// false and change nothing, while a bot without a table takes orders.
TEST_F(BotMainTest, OrdersAndTheirTargetsApplyOnlyWhileOrdersAreEnabled) {
    const std::vector<float> moral(c_behaviours, 1.0f);
    FakeMoralTable disabled(moral.data(), false);
    BotMain& refusing = makeBot(newPlayer(), &disabled);
    // The pointer itself is remembered, since a refused order must leave the bot on the same
    // weight array and not merely on equal numbers.
    const float* before = refusing.getOrderWeights();
    std::vector<float> weights(c_behaviours, 4.0f);
    const BotOrder order{weights.data(), 2};
    EXPECT_FALSE(refusing.setOrder(order));
    EXPECT_FALSE(refusing.setOrderWithTargets(order, {7, 8}));
    EXPECT_EQ(refusing.getOrderWeights(), before);
    EXPECT_FALSE(refusing.isOrderBehaviour(2));
    EXPECT_TRUE(refusing.getOrderTargets(2).empty());

    BotMain& taking = makeBot(newPlayer());
    FakeBehaviour ordered(2, 0), other(3, 0);
    EXPECT_TRUE(taking.setOrder(order));
    // The order for behaviour 2 stands, but its target list is empty, so no handle counts as
    // ordered.
    EXPECT_FALSE(taking.isOrderTarget(7, &ordered)) << "an order without targets";
    EXPECT_TRUE(taking.setOrderWithTargets(order, {7, 8}));
    EXPECT_EQ(taking.getOrderWeights(), weights.data()) << "kept by pointer";
    EXPECT_EQ(taking.getOrderTargets(2), (std::vector<uint32_t>{7, 8}));
    EXPECT_TRUE(taking.getOrderTargets(3).empty()) << "another behaviour";
    EXPECT_TRUE(taking.isOrderTarget(8, &ordered));
    EXPECT_FALSE(taking.isOrderTarget(9, &ordered));
    // A target belongs to the ordered behaviour: handle 8 is in the list, yet it is no order
    // target for behaviour 3.
    EXPECT_FALSE(taking.isOrderTarget(8, &other));
    // The same order given through the plain setter replaces the earlier one completely, targets
    // included.
    EXPECT_TRUE(taking.setOrder(order));
    EXPECT_TRUE(taking.getOrderTargets(2).empty()) << "a new order empties the targets";
}

// Expects the change to be scaled before it is added: with 0.5 and 2.0 given to the constructor,
// adding 0.25 ends at 0.5 + 0.25 * 2.0 = 1.0. The table is applied once by the constructor and
// once more by the change.
TEST_F(BotMainTest, MoralChangesAtTheBotsRateAndTheTableIsAppliedEachTime) {
    const std::vector<float> moral(c_behaviours, 1.0f);
    FakeMoralTable table(moral.data(), true);
    auto* made = new BotMain(new AIPlayerRef(newPlayer()), 0, nullptr, 2.0f, 0, 0.5f, nullptr, &table,
                             new BehaviourRecord, nullptr, c_side, m_merger.get(), m_children.data());
    // Handing the bot to the fixture's list gives it the same owner as the bots from makeBot().
    m_bots.emplace_back(made);
    EXPECT_EQ(table.applies, 1) << "at construction";
    made->addMoral(0.25f);
    EXPECT_FLOAT_EQ(made->getMoral(), 1.0f);
    EXPECT_EQ(table.applies, 2);
}

// An urgency of 0 cannot win. The behaviour would deliver a plan if asked, so planAsks staying at
// 0 shows that the step stops before that point.
TEST_F(BotMainTest, WithoutAWinnerTheDecisionStepKeepsNoPlanAndAsksForOneStill) {
    FakeBehaviour& idle = behaviour(0, 0, 0.0f);
    idle.freshPlans = true;
    BotMain& bot = readyBot("carAI");
    // A budget this large does not run out, so the number returned is that of all behaviours worth
    // evaluating, here one.
    double budget = 1e9;
    EXPECT_EQ(bot.makeDecision(&budget), 1u);
    EXPECT_EQ(idle.planAsks, 0) << "nobody won, nobody is asked for a plan";
    EXPECT_FALSE(bot.hasPlan());
    EXPECT_EQ(bot.getCurrentPlan(), nullptr);
    EXPECT_EQ(bot.getBehaviourRecord()->m_behaviourId, -1);
    EXPECT_EQ(bot.getBehaviourGroups()[0], (std::vector<uint16_t>{0})) << "regrouped all the same";
}

// Each step computes average = old * 0.8 + sum * 0.2. With nothing added 0.2 falls to 0.16, then
// to 0.128, while a fire urgency of 1.0 added before the third step lifts that average to 0.128 +
// 0.2 = 0.328. It works with no vehicle and no time budget, so the averages do not depend on any
// behaviour being evaluated.
TEST_F(BotMainTest, UrgencyAveragesSmoothTheSumsOfEachDecisionStep) {
    BotMain& bot = makeBot(newPlayer());
    double budget = 0.0;
    bot.makeDecision(&budget);
    EXPECT_FLOAT_EQ(bot.getMoveUrgencyAverage(), 0.2f);
    EXPECT_FLOAT_EQ(bot.getFireUrgencyAverage(), 0.2f);
    bot.makeDecision(&budget);
    EXPECT_FLOAT_EQ(bot.getMoveUrgencyAverage(), 0.16f);
    // Urgency is collected between steps and used up by the next one; adding it for fire must
    // leave the move average on its plain decay.
    bot.addFireUrgency(1.0f);
    bot.makeDecision(&budget);
    EXPECT_FLOAT_EQ(bot.getFireUrgencyAverage(), 0.16f * 0.8f + 0.2f);
    EXPECT_FLOAT_EQ(bot.getMoveUrgencyAverage(), 0.16f * 0.8f);
}

// Setting the side also changes the player's team, even when the player controls nothing. An
// address is noted when a player of the bot's own side makes it and the bot sits in a vehicle that
// can offer a place.
TEST_F(BotMainTest, TheSideAndTheAddressedVehicleFollowThePlayerAndTheControlledObject) {
    BotMain& walker = makeBot(newPlayer());
    EXPECT_TRUE(walker.setSide(2));
    EXPECT_EQ(walker.getSide(), 2u) << "also while controlling nothing";
    EXPECT_EQ(static_cast<VDPlayer*>(walker.getPlayerRef()->getPlayer())->getTeam(), 2);

    BotMain& driver = readyBot("carAI");
    BotMain& soldier = readyBot("soldierAI");
    VDPlayer* friendly = addPlayer(int32_t(c_side));
    VDPlayer* enemy = addPlayer(2);
    // Neither a missing player nor one of another side may leave a handle behind, whatever the bot
    // controls.
    for (BotMain* bot : {&driver, &soldier}) {
        bot->onAddressed(nullptr, nullptr);
        bot->onAddressed(enemy, nullptr);
        EXPECT_EQ(bot->getAddressedHandle(), -1);
    }
    // Moves the clock on, so that the time noted below cannot match by being a leftover from the
    // start.
    m_main->advanceTime(2.0f);
    soldier.onAddressed(friendly, nullptr);
    EXPECT_EQ(soldier.getAddressedHandle(), -1) << "a bot on foot gives no place";
    driver.onAddressed(friendly, nullptr);
    EXPECT_EQ(uint32_t(driver.getAddressedHandle()), driver.getAIHandle());
    EXPECT_EQ(driver.getAddressedTime(), m_main->getTime());
    driver.clearAddressed();
    EXPECT_EQ(driver.getAddressedHandle(), -1);
    // The cleared time lies far in the past, so code that measures how long ago the bot was
    // addressed sees an old call and not a fresh one.
    EXPECT_EQ(driver.getAddressedTime(), -1000.0f);
}

// The bot hangs at height 5 over the origin. Kept are the immobile objects beneath it that belong
// to its own side or to none; one above, one aside, one that can move and one of side 2 are left
// out.
TEST_F(BotMainTest, TheObjectsBelowAreThoseThatCannotMoveOfTheBotsSideAndOfNoSide) {
    m_templates.create("walkerAI");
    m_templates.findTemplate("walkerAI")->addPlugIn(std::make_shared<AITemplatePhysical>());
    // This plug-in is what makes the template count as able to move; otherwise its object at the
    // origin would look just like the ground seat.
    m_templates.findTemplate("walkerAI")->addPlugIn(std::make_shared<AITemplateMobile>());
    auto place = [&](const char* aiTemplate, const Vec3& at, int32_t side) {
        vdtest::ArmouredSeat& seat = addSeat("thing");
        seat.setPosition(at);
        m_main->attachAIData(&seat, aiTemplate);
        // The side is set after the AI data is attached, because the object that carries it is
        // made by that call.
        aiObjectOf(&seat)->setSide(side);
        return aiObjectOf(&seat);
    };
    AIObject* ground = place("seatAI", Vec3(0, 0, 0), 0);
    AIObject* ownDeck = place("seatAI", Vec3(0, 1, 0), int32_t(c_side));
    place("seatAI", Vec3(0, 9, 0), 0);     // above
    place("seatAI", Vec3(4, 0, 0), 0);     // aside
    place("walkerAI", Vec3(0, 0, 0), 0);   // it moves
    place("seatAI", Vec3(0, 0, 0), 2);     // another side
    BotMain& bot = readyBot("carAI", Vec3(0, 5, 0));
    m_main->advanceTime(4.0f);
    bot.updateBelowObjects();
    std::vector<uint32_t> found = bot.getBelowObjects();
    // The order in which objects are found is no part of the rule, so both lists are sorted before
    // they are compared.
    std::sort(found.begin(), found.end());
    // Handles are given out per side: the deck is looked up under the bot's side and the neutral
    // ground under 0, matching the side each was placed with.
    std::vector<uint32_t> expected = {bot.getAIHandle(), ownDeck->getInformationHandle(int32_t(c_side)),
                                      ground->getInformationHandle(0)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << "its own object stands within its radius too";
    EXPECT_EQ(bot.getBelowObjectsTime(), m_main->getTime());
}

// Follows one shot from launch to impact. While a shot is followed, or its result has not been
// dealt with, further shots are not followed; choosing a new fire target clears the result and
// frees the bot to follow again.
TEST_F(BotMainTest, ShotFeedbackFollowsOneShotAtATimeUntilItsResult) {
    BotMain& bot = readyBot("carAI");
    ShotFeedback& shot = bot.getShotFeedback();
    m_main->advanceTime(1.0f);
    bool follow = false;
    // The call answers twice: the flag says whether to follow this projectile, and the pointer
    // leads to the bot's own tracking point, which is returned even when the flag is false.
    const Vec3* tracking = bot.reportShot(&follow, 11, Vec3(1, 2, 3));
    EXPECT_TRUE(follow);
    EXPECT_EQ(tracking, &shot.trackingPoint);
    // The bot only agrees to the shot; registering the projectile with the handler is a separate
    // step, done here by the test with a tracking point 10 ahead of the launch.
    m_handler.follow(bot.getBotIndex(), 11, Vec3(1, 2, 3), Vec3(1, 2, 13));

    m_main->advanceTime(1.0f);
    EXPECT_EQ(bot.reportShot(&follow, 12, Vec3(9, 9, 9)), &shot.trackingPoint);
    EXPECT_FALSE(follow) << "the first is still followed";
    EXPECT_FALSE(shot.following);
    // The refused shot must not overwrite the id and launch point of the first. Only the time of
    // the last shot moves on.
    EXPECT_EQ(shot.projectileId, 11u);
    EXPECT_EQ(shot.launchPoint, Vec3(1, 2, 3));
    EXPECT_EQ(bot.getLastShotTime(), m_main->getTime());

    bot.onCollision(12, Vec3(5, 5, 5));
    EXPECT_FALSE(shot.resultPending) << "another projectile";
    EXPECT_TRUE(m_handler.isFollowing(bot.getBotIndex()));

    // The projectile is at z 8, short of the tracking point at z 13, so no pass is recorded; its
    // height of 6 becomes the peak.
    m_handler.update(11, Vec3(1, 6, 8));
    // The contact is below the tracked path, so impact point, last tracked point and tracking
    // point all differ and a mix-up between them would show.
    bot.reportContact(11, nullptr, Vec3(1, 0, 9));
    EXPECT_TRUE(shot.resultPending);
    EXPECT_FALSE(shot.targetHit);
    EXPECT_TRUE(shot.readyForShot);
    EXPECT_EQ(shot.impactPoint, Vec3(1, 0, 9));
    EXPECT_EQ(shot.lastTrackedPoint, Vec3(1, 6, 8));
    EXPECT_EQ(shot.trackedPoint, Vec3(1, 2, 13));
    EXPECT_EQ(shot.peakHeight, 6.0f);
    EXPECT_FALSE(shot.passedTracking);
    EXPECT_FALSE(m_handler.isFollowing(bot.getBotIndex())) << "the record is cleared";
    // The flag is still true from nowhere but this call, so the combined condition fails only if
    // the bot agrees to follow projectile 13.
    EXPECT_FALSE(bot.reportShot(&follow, 13, Vec3()) && follow) << "a pending result blocks the next shot";
    EXPECT_FALSE(follow);

    // A new target starts over; the same target again changes nothing.
    bot.setFireTarget(int32_t(bot.getAIHandle()));
    // Results gathered against the old target say nothing about the new one, so they are dropped
    // with the change.
    EXPECT_FALSE(shot.resultPending);
    EXPECT_NE(shot.targetObject, nullptr);
    const float chosen = bot.getFireTargetTime();
    shot.aimCorrection = Vec3(4, 4, 4);
    m_main->advanceTime(1.0f);
    // The clock has moved and a correction is in place, so a needless restart would show in either
    // value.
    bot.setFireTarget(int32_t(bot.getAIHandle()));
    EXPECT_EQ(bot.getFireTargetTime(), chosen);
    EXPECT_EQ(shot.aimCorrection, Vec3(4, 4, 4));
    // A contact with the target's own object.
    bot.reportShot(&follow, 14, Vec3());
    ASSERT_TRUE(follow);
    // Projectile 99 is not the one followed, but touching the target's object is enough to count
    // as a hit.
    bot.reportContact(99, shot.targetObject, Vec3());
    EXPECT_TRUE(shot.targetHit);
    EXPECT_TRUE(shot.readyForShot);
    bot.setFireTarget(-1);
    EXPECT_EQ(shot.targetObject, nullptr);
}

// Covers a shot that flies past its tracking point without touching anything. The handler notes
// the pass, and the next act step moves it into the bot's feedback and clears the handler's flag.
TEST_F(BotMainTest, TheActStepTakesAPassResultFromTheCollisionHandler) {
    BotMain& bot = readyBot("carAI");
    bool follow = false;
    bot.reportShot(&follow, 21, Vec3(0, 1, 0));
    ASSERT_TRUE(follow);
    m_handler.follow(bot.getBotIndex(), 21, Vec3(0, 1, 0), Vec3(0, 1, 10));
    m_handler.update(21, Vec3(0, 4, 6));
    // The tracking point is at z 10, so the step from z 6 to z 12 is the pass. The later update to
    // height 9 must be ignored: the peak stays at 4 and the pass point at (0, 3, 12).
    m_handler.update(21, Vec3(0, 3, 12));
    m_handler.update(21, Vec3(0, 9, 20));
    EXPECT_TRUE(m_handler.getBotRecordFlag(bot.getBotIndex()));
    EXPECT_EQ(*m_handler.getBotRecordVec2(bot.getBotIndex()), Vec3(0, 3, 12)) << "the pass stops the tracking";
    bot.act();
    const ShotFeedback& shot = bot.getShotFeedback();
    EXPECT_TRUE(shot.passedTracking);
    EXPECT_TRUE(shot.resultPending);
    EXPECT_EQ(shot.lastTrackedPoint, Vec3(0, 4, 6));
    EXPECT_EQ(shot.passPoint, Vec3(0, 3, 12));
    EXPECT_EQ(shot.peakHeight, 4.0f);
    EXPECT_FALSE(m_handler.getBotRecordFlag(bot.getBotIndex()));
}

// One behaviour is evaluated in full even when there is no time at all, so a decision step still
// makes progress. Later groups get a cheap evaluation and move one group down, which brings them
// nearer to a full one next time.
TEST_F(BotMainTest, ABudgetOfZeroEvaluatesOneBehaviourFullyAndMovesLaterGroupsDown) {
    FakeBehaviour& a = behaviour(0, 0, 0.5f);
    FakeBehaviour& b = behaviour(1, 0, 0.4f);
    FakeBehaviour& c = behaviour(2, 1, 0.3f);
    FakeBehaviour& d = behaviour(3, 2, 0.2f);
    FakeBehaviour& zero = behaviour(4, 1, 0.9f);
    const std::vector<float> base = {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    // Built by hand because this bot needs its own base weights; the vehicle update must come
    // before the behaviours are set up, as they are chosen for the vehicle.
    BotMain& bot = makeBot(seatedBot("carAI"), nullptr, base.data());
    bot.updateVehicle(nullptr);
    ASSERT_TRUE(bot.setupBehaviours());
    ASSERT_EQ(bot.getBehaviourGroups().size(), 3u);
    // Drops whatever the setup wrote, so the journal holds this one step. A full evaluation is
    // logged as the id, a cheap one as -1 - id, so behaviour 2 appears as -3.
    m_journal.clear();
    double budget = 0.0;
    EXPECT_EQ(bot.makeDecision(&budget), 1u);
    // Full for a, cheap for c and d; b waits; the weight-0 behaviour is never asked.
    EXPECT_EQ(m_journal, (std::vector<int>{0, -1 - 2, -1 - 3}));
    EXPECT_TRUE(zero.updates.empty());
    // The leftover 1 keeps its place at the front, 2 and 4 arrive from group 1, and the evaluated
    // 0 returns to its home group behind them. The order matters because the next step starts with
    // the one that waited.
    EXPECT_EQ(bot.getBehaviourGroups()[0], (std::vector<uint16_t>{1, 2, 4, 0})) << "b stays first; a back home";
    EXPECT_EQ(bot.getBehaviourGroups()[1], (std::vector<uint16_t>{3}));
    EXPECT_TRUE(bot.getBehaviourGroups()[2].empty());
    EXPECT_EQ(a.updates, (std::vector<std::pair<bool, float>>{{true, 1.0f}}));
    EXPECT_TRUE(b.updates.empty());
    EXPECT_EQ(c.updates.size(), 1u);
    EXPECT_EQ(d.updates.size(), 1u);

    // With time enough every behaviour is evaluated fully; the weight-0 one still only rotates.
    m_journal.clear();
    budget = 1e9;
    EXPECT_EQ(bot.makeDecision(&budget), 4u);
    // The order follows the regrouped lists: 1, 2 and 0 from group 0, then 3. After a full
    // evaluation each goes back to its home group, which undoes the moves of the step before.
    EXPECT_EQ(m_journal, (std::vector<int>{1, 2, 0, 3}));
    EXPECT_TRUE(zero.updates.empty());
    EXPECT_EQ(bot.getBehaviourGroups()[0], (std::vector<uint16_t>{1, 0}));
    EXPECT_EQ(bot.getBehaviourGroups()[1], (std::vector<uint16_t>{2, 4}));
    EXPECT_EQ(bot.getBehaviourGroups()[2], (std::vector<uint16_t>{3}));
}

// A commit happens when a behaviour's urgency has left its band. Until then the running plan
// stays, though each step refreshes the record's time; after it the new winner's plan replaces the
// old one, which the bot deletes.
TEST_F(BotMainTest, TheWinnerCommitsWithinTheBandAndItsPlanIsTakenOver) {
    FakeBehaviour& idle = behaviour(0, 0, 0.5f);
    FakeBehaviour& move = behaviour(1, 0, 0.2f);
    int deletions = 0;
    FakePlan* idlePlan = new FakePlan(&deletions);
    idle.plan = idlePlan;
    BotMain& bot = readyBot("carAI");
    double budget = 1e9;
    m_main->advanceTime(3.0f);
    bot.makeDecision(&budget);
    EXPECT_TRUE(bot.hasPlan());
    EXPECT_EQ(bot.getCurrentPlan(), idlePlan);
    EXPECT_EQ(idlePlan->getOwner(), &bot);
    EXPECT_EQ(bot.getBehaviourRecord()->m_behaviourId, 0);
    EXPECT_EQ(bot.getBehaviourRecord()->m_time, m_main->getTime());
    const int commits = idle.commits;

    // Nothing moved out of the band: no commit, yet the record's time is rewritten.
    m_main->advanceTime(1.0f);
    bot.makeDecision(&budget);
    EXPECT_EQ(idle.commits, commits);
    EXPECT_EQ(bot.getBehaviourRecord()->m_time, m_main->getTime());
    EXPECT_EQ(bot.getCurrentPlan(), idlePlan);
    EXPECT_EQ(deletions, 0);

    // The move behaviour's urgency changed: a commit, a new winner, the old plan deleted.
    move.urgency = 0.9f;
    // The fake reports a change through this flag; the new urgency of 0.9 beats the 0.5 of
    // behaviour 0 in the commit that follows.
    move.changed = true;
    FakePlan* movePlan = new FakePlan(&deletions);
    move.plan = movePlan;
    press(bot, {c_PIFire});
    bot.makeDecision(&budget);
    EXPECT_EQ(bot.getCurrentPlan(), movePlan);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(bot.getBehaviourRecord()->m_behaviourId, 1);
    EXPECT_EQ(value(bot, c_PIFire), 0.0f) << "a new plan starts from released inputs";
    // Setting the plan to null lets go of it without deleting it. The test deletes it here because
    // the plan refers to the local counter, which is gone by the time the fixture destroys the
    // bot.
    bot.setCurrentPlan(nullptr);
    delete movePlan;
}

// While behaviour 0 runs, its curve scales its own weight, 1 * 3 = 3, and its modifiers scale the
// others, 1 * 0.25 for behaviour 1.
TEST_F(BotMainTest, ARunningBehavioursCurveAndModifiersScaleTheWeights) {
    FakeBehaviour& idle = behaviour(0, 0, 0.5f);
    FakeBehaviour& move = behaviour(1, 0, 0.2f);
    testsupport::FakeUrgeCurve curve(3.0f);
    idle.setUrgeCurve(&curve);
    const std::vector<float> modifiers = {1.0f, 0.25f, 1.0f, 1.0f, 1.0f, 1.0f};
    idle.setModifiers(modifiers.data());
    idle.freshPlans = true;
    BotMain& bot = readyBot("carAI");
    double budget = 1e9;
    m_main->advanceTime(1.0f);
    bot.makeDecision(&budget);
    ASSERT_TRUE(bot.hasPlan());
    // The clock then reads 3 since the start but 2 since the last step, which tells the two
    // possible arguments of the curve apart.
    m_main->advanceTime(2.0f);
    bot.makeDecision(&budget);
    EXPECT_EQ(idle.updates.back().second, 3.0f) << "its own curve";
    EXPECT_FLOAT_EQ(curve.asked.back(), 2.0f) << "at the time since the last step";
    EXPECT_EQ(move.updates.back().second, 0.25f) << "the running behaviour's modifier";
    delete bot.getCurrentPlan();
    bot.setCurrentPlan(nullptr);
}

// The bot is made without a vehicle update, so the decision step itself discovers the change. It
// evaluates nothing, forgets its object and installs a built-in trigger plan, which does not count
// as a plan of its own.
TEST_F(BotMainTest, AVehicleChangeInstallsTheBuiltInPlanUntilTheBehavioursAreSetUp) {
    behaviour(0, 0, 0.5f);
    kesk::orn2::world::IObject* first = nullptr;
    VDPlayer* player = seatedBot("carAI", {}, &first);
    BotMain& bot = makeBot(player);
    double budget = 1e9;
    // The counter is global and other tests destroy statements too, so only the difference is
    // compared.
    const uint32_t destroyed = statementsDestroyed;
    EXPECT_EQ(bot.makeDecision(&budget), 0u);
    auto* trigger = dynamic_cast<BAPATrigger*>(bot.getCurrentPlan());
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->getInput(), 14u);
    // The mask has the bit of the plan's input set: 1 << 14 is 0x4000.
    EXPECT_EQ(trigger->getResourceMask(), 0x4000u);
    EXPECT_EQ(trigger->getBehaviourId(), -1);
    EXPECT_EQ(trigger->getStartCondition()->getType(), BAPCTTrue);
    EXPECT_EQ(trigger->getStopCondition()->getType(), BAPCTFalse);
    EXPECT_EQ(trigger->getOwner(), &bot);
    EXPECT_FALSE(bot.hasPlan());
    EXPECT_EQ(bot.getAIHandle(), c_noHandle);
    EXPECT_TRUE(bot.isDefaultPlanActive());
    bot.act();
    EXPECT_EQ(statementsDestroyed, destroyed + 1) << "dropped unrun";
    EXPECT_EQ(bot.getCurrentPlan(), nullptr);
    EXPECT_TRUE(m_interpreter->plans.empty());

    // The manager's own vehicle update gives the handle back; the next step finds it unchanged.
    bot.updateVehicle(nullptr);
    EXPECT_NE(bot.getAIHandle(), c_noHandle);
    // With the handle back and the vehicle unchanged, this step can set up the behaviours, which
    // ends the default plan state and the pending vehicle check.
    bot.makeDecision(&budget);
    EXPECT_FALSE(bot.isDefaultPlanActive());
    EXPECT_FALSE(bot.isVehicleCheckRequested());
    EXPECT_NE(bot.getBehaviour(0), nullptr);
}

// The answer is false because the vehicle is the same, yet the plan flag is dropped, so the next
// decision step looks for a new plan.
TEST_F(BotMainTest, AnUnchangedVehicleUpdateStillAsksForANewPlan) {
    BotMain& bot = readyBot("carAI");
    const uint32_t handle = bot.getAIHandle();
    // Starts at the opposite of the expected value, so the check shows that the call wrote it.
    bool noVehicle = true;
    EXPECT_FALSE(bot.updateVehicle(&noVehicle));
    EXPECT_FALSE(noVehicle);
    EXPECT_FALSE(bot.hasPlan());
    EXPECT_EQ(bot.getAIHandle(), handle);
    // The next decision step hears of it through the changed flag.
    FakeBehaviour& idle = behaviour(0, 0, 0.5f);
    bot.setupBehaviours();
    double budget = 1e9;
    bot.makeDecision(&budget);
    EXPECT_EQ(idle.updates.back().second, 1.0f) << "plain weight: a new plan is asked for";
}

// Taking a vehicle multiplies its object's weight by 4/3 and leaving multiplies it by 3/4, so the
// two cancel out. A new factor on one side needs its inverse on the other, or the weight drifts
// with each change of vehicle.
TEST_F(BotMainTest, TakingAVehicleMovesTheObjectsWeightsAndLeavingItResetsThePaths) {
    kesk::orn2::world::IObject* seat = nullptr;
    VDPlayer* player = seatedBot("carAI", {}, &seat);
    BotMain& bot = makeBot(player);
    Information* car = m_table.resolve(aiObjectOf(seat)->getInformationHandle(int32_t(c_side)));
    ASSERT_NE(car, nullptr);
    const float weight = car->getWeight();
    EXPECT_TRUE(bot.updateVehicle(nullptr));
    EXPECT_FLOAT_EQ(car->getWeight(), weight * 1.3333334f);
    kesk::orn2::world::IObject* other = nullptr;
    seatedBot("planeAI", {}, &other);
    player->setVehicle(other, 0);
    // The player has already moved to the plane, but the car's weight changes back only now, when
    // the bot compares vehicles.
    EXPECT_TRUE(bot.updateVehicle(nullptr));
    EXPECT_FLOAT_EQ(car->getWeight(), weight * 1.3333334f * 0.75f);
    player->setVehicle(nullptr, 0);
    bool noVehicle = false;
    EXPECT_TRUE(bot.updateVehicle(&noVehicle));
    EXPECT_TRUE(noVehicle);
    EXPECT_EQ(bot.getAIHandle(), c_noHandle);
}

// Setup fails and leaves no behaviours when the controlled object has no unit plug-in. Otherwise
// it keeps the applicable ones, resets them, cancels plans still on request and has the merger
// commit once.
TEST_F(BotMainTest, SettingUpBehavioursNeedsAUnitAndKeepsOnlyApplicableOnes) {
    FakeBehaviour& kept = behaviour(0, 0, 0.5f);
    FakeBehaviour& refused = behaviour(1, 0, 0.5f);
    refused.applicable = false;
    testsupport::FakePlanGenerator generator;
    kept.setPlanGenerator(&generator);
    generator.requested = true;

    kesk::orn2::world::IObject* seat = nullptr;
    VDPlayer* player = seatedBot("carAI", {}, &seat);
    vdtest::ArmouredSeat& plain = addSeat("plain");
    m_main->attachAIData(&plain, "seatAI");
    player->setVehicle(&plain, 0);
    BotMain& bot = makeBot(player);
    bot.updateVehicle(nullptr);
    EXPECT_FALSE(bot.setupBehaviours()) << "no unit plug-in";
    EXPECT_EQ(bot.getBehaviour(0), nullptr);

    player->setVehicle(seat, 0);
    bot.updateVehicle(nullptr);
    ASSERT_TRUE(bot.setupBehaviours());
    EXPECT_EQ(bot.getBehaviour(0), &kept);
    EXPECT_EQ(bot.getBehaviour(1), nullptr);
    EXPECT_EQ(m_children[0], &kept);
    // A refused behaviour leaves a null at its own index in the merger's children; the list is not
    // closed up, so an index remains a behaviour id.
    EXPECT_EQ(m_children[1], nullptr);
    EXPECT_EQ(kept.resets, 1);
    EXPECT_FALSE(generator.requested);
    EXPECT_EQ(kept.commits, 1) << "the merger commits once";
    EXPECT_EQ(bot.getInterpreter(), m_interpreter);
    EXPECT_EQ(bot.getBehaviourRecord()->m_behaviourId, 0);
}

// The act step answers true while the plan goes on. When the interpreter reports the end, the plan
// is given up, the turn lock is lifted and the inputs are released.
TEST_F(BotMainTest, AnActStepRunsThePlanAndAFinishedPlanReleasesTheInputs) {
    FakeBehaviour& idle = behaviour(0, 0, 0.5f);
    idle.freshPlans = true;
    BotMain& bot = readyBot("carAI");
    double budget = 1e9;
    bot.makeDecision(&budget);
    ASSERT_TRUE(bot.hasPlan());
    m_interpreter->writes = {{c_PIThrottle, 1.0f}, {c_PIFire, 1.0f}, {40, 1.0f}};
    EXPECT_TRUE(bot.act());
    EXPECT_EQ(value(bot, c_PIThrottle), 1.0f);
    // Input 40 is not among those the bot writes, so the interpreter's value for it is not taken
    // over.
    EXPECT_EQ(value(bot, 40), 0.0f) << "not the bot's input";
    bot.setTurnLock(true);
    m_interpreter->answerFinished = true;
    EXPECT_FALSE(bot.act());
    EXPECT_FALSE(bot.hasPlan());
    EXPECT_FALSE(bot.isTurnLocked());
    EXPECT_EQ(value(bot, c_PIThrottle), 0.0f);
    EXPECT_EQ(value(bot, c_PIFire), 0.0f);
    EXPECT_EQ(m_interpreter->plans.size(), 2u);
}

// No decision step is run here. The act step finds no plan, looks up behaviour 2 as the default
// for vehicle kind 0, requests a plan from its generator once and runs it at once.
TEST_F(BotMainTest, WithoutAPlanTheActStepTakesTheVehicleKindsDefault) {
    FakeBehaviour& fallback = behaviour(2, 0, 0.0f);
    testsupport::FakePlanGenerator generator;
    fallback.setPlanGenerator(&generator);
    fallback.freshPlans = true;
    m_settings->setVehicleDefaultBehaviour(0, 2);
    BotMain& bot = readyBot("carAI");
    bot.act();
    EXPECT_EQ(generator.requests, 1);
    EXPECT_TRUE(bot.hasPlan());
    EXPECT_TRUE(bot.isPlanFromVehicleDefault());
    EXPECT_EQ(bot.getCurrentPlan()->getOwner(), &bot);
    EXPECT_EQ(m_interpreter->plans.size(), 1u) << "and runs it in the same step";
}

// A reset clears the keys with two exceptions: an aircraft keeps its throttle, and a living
// soldier keeps its crouch and lie keys. A dead soldier loses them like any other key.
TEST_F(BotMainTest, ResettingInputsKeepsAnAircraftsThrottleAndALivingSoldiersPose) {
    struct Case {
        const char* aiTemplate;
        bool alive;
        float throttle;
        float pose;
    };
    const Case cases[] = {
        {"planeAI", true, 1.0f, 0.0f},
        {"carAI", true, 0.0f, 0.0f},
        {"soldierAI", true, 0.0f, 1.0f},
        {"soldierAI", false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.aiTemplate) + (c.alive ? " alive" : " dead"));
        BotMain& bot = readyBot(c.aiTemplate);
        if (!c.alive) static_cast<VDPlayer*>(bot.getPlayerRef()->getPlayer())->setAlive(false);
        press(bot, {c_PIThrottle, c_PIYaw, c_PICrouch, c_PILie, c_PIMenuSelect1, c_PIMenuSelect7, c_PIUse});
        bot.resetInputs(true, true, true);
        EXPECT_EQ(value(bot, c_PIThrottle), c.throttle);
        EXPECT_EQ(value(bot, c_PICrouch), c.pose);
        EXPECT_EQ(value(bot, c_PILie), c.pose);
        EXPECT_EQ(value(bot, c_PIYaw), 0.0f);
        EXPECT_EQ(value(bot, c_PIMenuSelect1), 0.0f);
        EXPECT_EQ(value(bot, c_PIUse), 0.0f);
        EXPECT_EQ(value(bot, c_PIMenuSelect7), 1.0f) << "never cleared here";
    }
}

// Each commit appends one record to the player's actions, so the two pops read the commits in the
// order they were made: first the one with triggers, then the one with triggers cleared.
TEST_F(BotMainTest, CommittedInputsReachThePlayersActionsWithTriggersClearedOnRequest) {
    BotMain& bot = readyBot("carAI");
    VDPlayer* player = static_cast<VDPlayer*>(bot.getPlayerRef()->getPlayer());
    kesk::vd::ActionBuffer& actions = player->getActionBuffer();
    kesk::vd::PlayerAction action;
    // Empties the buffer of anything queued while the player was set up, or the pops below would
    // read the wrong records.
    while (actions.pop(action)) {
    }
    press(bot, {c_PIFire, c_PIAltFire, c_PIReload, c_PILie, c_PIThrottle});
    bot.commitInputs(false);
    bot.commitInputs(true);
    kesk::vd::PlayerInput sent;
    ASSERT_TRUE(actions.pop(action));
    kesk::vd::unpackPlayerInput(action.m_input, sent);
    EXPECT_EQ(sent.m_values[c_PIFire], 1.0f) << "unchanged";
    ASSERT_TRUE(actions.pop(action));
    kesk::vd::unpackPlayerInput(action.m_input, sent);
    for (uint32_t id : {c_PIFire, c_PIAltFire, c_PIReload, c_PILie}) EXPECT_EQ(sent.m_values[id], 0.0f) << id;
    // The throttle is no trigger and survives the clearing; the check leaves a margin because the
    // value has been packed and unpacked.
    EXPECT_GT(sent.m_values[c_PIThrottle], 0.9f);
}

// The parachute key goes down when the soldier is found high in the air and stays down after the
// landing; taking another vehicle is what releases it.
TEST_F(BotMainTest, AFallingSoldierHoldsTheParachuteUntilTheBotLeavesIt) {
    BotMain& bot = readyBot("soldierAI", Vec3(0, 100, 0));
    bot.act();
    EXPECT_EQ(value(bot, c_PIMenuSelect9), 1.0f);
    kesk::orn2::world::IObject* soldier = bot.getPlayerRef()->getPlayer()->getVehicle();
    soldier->setPosition(Vec3(0, 0, 0));
    bot.act();
    EXPECT_EQ(value(bot, c_PIMenuSelect9), 1.0f) << "landed, still held";
    kesk::orn2::world::IObject* car = nullptr;
    seatedBot("carAI", {}, &car);
    bot.getPlayerRef()->getPlayer()->setVehicle(car, 0);
    bot.updateVehicle(nullptr);
    bot.act();
    EXPECT_EQ(value(bot, c_PIMenuSelect9), 0.0f);
}

// Pose 3 is lying, 2 crouching and 1 standing. A request is turned into a key by the act step, and
// new requests are dropped until the soldier's stance shows that the change has happened.
TEST_F(BotMainTest, PoseRequestsPressTheKeysAndWaitWhileAChangeIsPending) {
    BotMain& bot = readyBot("soldierAI");
    // This is the seat of the bot just made, so it is fetched before another soldier is added. The
    // test sets its stance by hand, in place of a body that would react to the keys.
    auto& soldier = *m_stanceSeats.back();
    // Gets past the hold time that follows a pose change, so that the first request is acted on at
    // once.
    m_main->advanceTime(20.0f);
    bot.requestPose(3);
    bot.act();
    EXPECT_EQ(value(bot, c_PILie), 1.0f);
    EXPECT_EQ(value(bot, c_PICrouch), 0.0f);
    EXPECT_TRUE(bot.isPoseChangePending());
    bot.requestPose(2);
    EXPECT_EQ(bot.getRequestedPose(), 3u) << "dropped while pending";
    soldier.stance = 2;
    m_main->advanceTime(0.1f);
    bot.act();
    EXPECT_EQ(value(bot, c_PILie), 0.0f);
    EXPECT_FALSE(bot.isPoseChangePending());
    // Prone is exempt from the hold time: the table keeps being applied.
    soldier.stance = 0;
    // Only 0.1 has passed since the last change, but a soldier that should lie and stands has its
    // lie key pressed again without waiting.
    m_main->advanceTime(0.1f);
    bot.act();
    EXPECT_EQ(value(bot, c_PILie), 1.0f);
    soldier.stance = 2;
    bot.act();
    bot.requestPose(2);
    EXPECT_EQ(bot.getRequestedPose(), 2u) << "accepted once the soldier lies";
    m_main->advanceTime(0.1f);
    press(bot, {c_PILie});
    bot.act();
    EXPECT_EQ(value(bot, c_PILie), 0.0f) << "within the hold time only the lie key is released";
    EXPECT_EQ(value(bot, c_PICrouch), 0.0f);
    // Once the hold time is over, the crouch request that was accepted earlier is carried out
    // without being repeated.
    m_main->advanceTime(10.0f);
    bot.act();
    EXPECT_EQ(value(bot, c_PICrouch), 1.0f);
    EXPECT_TRUE(bot.isPoseChangePending());

    BotMain& driver = readyBot("carAI");
    driver.requestPose(2);
    driver.act();
    EXPECT_EQ(driver.getRequestedPose(), 1u) << "no soldier: standing";
}

// Pose 7 does not exist. The bot warns of it for a crouching or lying soldier but not for a
// standing one, and in each case leaves the pressed keys as they are.
TEST_F(BotMainTest, AnUnknownPoseIsWarnedOfAndPressesNothing) {
    BotMain& bot = readyBot("soldierAI");
    auto& soldier = *m_stanceSeats.back();
    m_main->advanceTime(20.0f);
    struct Case {
        int32_t stance;
        size_t warnings;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}}) {
        SCOPED_TRACE(c.stance);
        soldier.stance = c.stance;
        bot.requestPose(7);
        press(bot, {c_PICrouch, c_PILie});
        // Capturing starts after the request, so only warnings from the act step are counted.
        vdtest::LogCapture log;
        bot.act();
        EXPECT_EQ(log.count(kesk::orn2::c_DTWarning), c.warnings);
        EXPECT_EQ(log.count(kesk::orn2::c_DTError), 0u);
        EXPECT_EQ(value(bot, c_PICrouch), 1.0f);
        EXPECT_EQ(value(bot, c_PILie), 1.0f);
        EXPECT_FALSE(bot.isPoseChangePending());
    }
    BotMain& driver = readyBot("carAI");
    vdtest::LogCapture log;
    // The driver's object has no soldier's stance to read, so the aim point falls back to the
    // plain position and a message is logged.
    EXPECT_EQ(bot.poseAimPoint(own(driver)->getObject()), own(driver)->getPosition());
    EXPECT_TRUE(log.contains({"Unknown pose"}));
}

// The aim point is lowered by 0.7 for a lying soldier, here from 2.0 to 1.3, and is the object's
// own position for a standing one.
TEST_F(BotMainTest, APoseAimPointDropsForALyingSoldierOnly) {
    BotMain& bot = readyBot("soldierAI", Vec3(1, 2, 3));
    AIObject* object = own(bot)->getObject();
    auto& soldier = *m_stanceSeats.back();
    EXPECT_EQ(bot.poseAimPoint(object), Vec3(1, 2, 3));
    soldier.stance = 2;
    EXPECT_FLOAT_EQ(bot.poseAimPoint(object).y, 2.0f - 0.7f);
}

// The call has a side effect: the first call after a respawn still answers true and uses up the
// memory of the death, the next answers false. Asking twice in one step would therefore skip that
// pause.
TEST_F(BotMainTest, ABotCannotActWhileDeadAndOnceMoreAfterRespawning) {
    BotMain& bot = readyBot("carAI");
    VDPlayer* player = static_cast<VDPlayer*>(bot.getPlayerRef()->getPlayer());
    EXPECT_FALSE(bot.cannotAct());
    player->setAlive(false);
    EXPECT_TRUE(bot.isDead());
    EXPECT_TRUE(bot.cannotAct());
    EXPECT_TRUE(bot.cannotAct());
    player->setAlive(true);
    EXPECT_TRUE(bot.cannotAct());
    EXPECT_FALSE(bot.cannotAct());
    // A deactivated bot counts as dead although its player is alive.
    bot.setDeactivated(true);
    EXPECT_TRUE(bot.isDead());
}

// Everything that belonged to the lost life goes: the plan is deleted by the bot itself, the order
// with its targets is withdrawn, a plan still on request is cancelled and the shared list is
// emptied.
TEST_F(BotMainTest, AResetAfterDeathDropsThePlanAndTheOrdersTargets) {
    FakeBehaviour& idle = behaviour(0, 0, 0.5f);
    testsupport::FakePlanGenerator generator;
    idle.setPlanGenerator(&generator);
    int deletions = 0;
    idle.plan = new FakePlan(&deletions);
    BotMain& bot = readyBot("carAI");
    double budget = 1e9;
    bot.makeDecision(&budget);
    ASSERT_TRUE(bot.hasPlan());
    bot.setOrderWithTargets(BotOrder{m_unitOrder.data(), 0}, {5});
    generator.requested = true;
    bot.getSharedList().push_back(3);
    bot.resetAfterDeath();
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(bot.getCurrentPlan(), nullptr);
    EXPECT_FALSE(bot.hasPlan());
    EXPECT_TRUE(bot.getOrderTargets(0).empty());
    EXPECT_FALSE(bot.isOrderBehaviour(0));
    EXPECT_FALSE(generator.requested);
    EXPECT_TRUE(bot.getSharedList().empty());
}

// A bot takes its player out of the game when it is destroyed, but the moral table is shared
// between bots and must outlive them; here it is a local object that no bot may delete.
TEST_F(BotMainTest, DestroyingABotDropsItsPlayerFromTheGameAndLeavesTheMoralTable) {
    const std::vector<float> moral(c_behaviours, 1.0f);
    FakeMoralTable table(moral.data(), true);
    VDPlayer* first = newPlayer();
    // The id is saved beforehand, because the player pointer must not be used once the bot is
    // gone.
    const int32_t id = first->getId();
    makeBot(first, &table);
    makeBot(newPlayer(), &table);
    m_bots.clear();
    EXPECT_EQ(kesk::orn2::world::playerManager->getPlayer(id), nullptr);
    BotMain& again = makeBot(newPlayer(), &table);
    EXPECT_EQ(again.getMoralWeights(), moral.data()) << "the shared table still serves";
}

// Enabling twice keeps the first debugger, so pointers to it stay valid until it is switched off,
// which deletes it.
TEST_F(BotMainTest, TheScriptDebuggerIsMadeOnceAndDeletedOnRequest) {
    BotMain& bot = makeBot(newPlayer());
    bot.enableScriptDebugger(true);
    BAPDebugger* made = bot.getScriptDebugger();
    ASSERT_NE(made, nullptr);
    bot.enableScriptDebugger(true);
    EXPECT_EQ(bot.getScriptDebugger(), made);
    bot.enableScriptDebugger(false);
    EXPECT_EQ(bot.getScriptDebugger(), nullptr);
}

}  // namespace
}  // namespace botmaintest
