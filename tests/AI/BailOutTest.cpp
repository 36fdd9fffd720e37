// The bail-out behaviour and its plan: how urgently a bot in a damaged car (or a wounded one on foot) bids to get
// out, and the two-step plan that gets it out, on real bots in fake cars whose armour the test sets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPBookkeeping.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIGeometry.h"
#include "AI/BBBailOut.h"
#include "AI/BBPBailOut.h"
#include "AI/BotBehaviourManager.h"
#include "AI/VehicleChangeFixture.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/Armor.h"
#include "support/PlanBot.h"

namespace bailouttest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;
using vdtest::ChangeSeat;

// Tests here work on a behaviour registered in the settings and on bots seated in fake cars. The
// damage is chosen through the armour alone, so a bid can be worked out by hand from the share of
// hit points left.
class BailOutTest : public vdtest::VehicleChangeFixture {
protected:
    static constexpr uint8_t c_id = 2;

    // The behaviour under id 2 for the car's vehicle type, with its plan unless told otherwise; the settings own it.
    BBBailOut& bailOut(bool withPlan = true) {
        // A null plan is a case of its own: the behaviour is still registered and usable, but has
        // no generator to ask. The returned reference is borrowed from the settings, so a test
        // must not delete it.
        auto* made = new BBBailOut(c_id, 0, withPlan ? new BBPBailOut(c_id) : nullptr, nullptr, nullptr);
        m_settings->setVehicleBehaviour(0, c_id, made);
        return *made;
    }
    // An armour of 100 hit points holding the share of them (the one the object has, or a new one).
    static void armour(kesk::orn2::world::IObject& object, float health) {
        namespace world = kesk::orn2::world;
        // An object that already has an armour keeps it and only its hit points change, so a test
        // can damage or repair the same car twice. The maximum is left alone here, so the share
        // comes out right only if that maximum is 100.
        if (void* held = object.getComponent(world::IID_IArmor, world::IID_IArmor)) {
            // The void pointer is read as an IBase first and then narrowed, since a direct cast
            // from void to IArmor would skip any pointer adjustment between the two.
            static_cast<world::IArmor*>(static_cast<kesk::orn2::IBase*>(held))->setHitPoints(100.0f * health);
            return;
        }
        auto* made = new world::Armor(nullptr);
        made->setMaxHitPoints(100.0f);
        made->setHitPoints(100.0f * health);
        object.setComponent(kesk::orn2::world::IID_IArmor, made);
        // Gives up the reference held since the creation; the object has the armour now, and this
        // pointer is not to be used afterwards.
        made->release();
    }
    // Each call makes another car at the same place, armoured before the bot sits down. The
    // optional out pointer lets a test change that car's armour later.
    BotMain& inCar(float health, ChangeSeat** carOut = nullptr) {
        ChangeSeat& car = vehicle("carAI", Vec3(100, 0, 100), int32_t(c_side));
        armour(car, health);
        if (carOut) *carOut = &car;
        return seatedIn(car);
    }
};

TEST_F(BailOutTest, TheBidGrowsWithTheDamageOfThePlaceAndTheOrderWeight) {
    BBBailOut& behaviour = bailOut();
    struct Case {
        const char* what;
        // The share of hit points left, so the damage is one minus this.
        float health;
        // The order names this behaviour (with a target, which plays no part) or another one; its weight.
        bool ordered;
        float orderWeight;
        float expected;  // at weight 1.5
    };
    // The bid is not linear. No damage gives 0, yet a destroyed car gives (1 + 1) * 1.5 = 3. The
    // order weight acts before the curve, not on the finished bid: at 0.005 scaling the bid would
    // give 3 * 0.005 = 0.015, while the row expects 0.015625 * 1.5 = 0.0234375.
    const Case cases[] = {
        {"whole", 1.0f, false, 1.0f, 0.0f},
        {"a tenth off", 0.9f, false, 1.0f, (1.0f + sigmoidCurve(0.1f)) * 1.5f},
        {"destroyed", 0.0f, false, 1.0f, 2.0f * 1.5f},
        // s = 0.005: (100 s)^6 = 0.5^6.
        {"destroyed, ordered at 0.005", 0.0f, true, 0.005f, 0.015625f * 1.5f},
        {"destroyed, ordered at 0", 0.0f, true, 0.0f, 0.0f},
        {"destroyed, another behaviour ordered at 0", 0.0f, false, 0.0f, 2.0f * 1.5f},
    };
    for (const Case& c : cases) {
        BotMain& bot = inCar(c.health);
        order(bot, c.ordered ? c_id : uint8_t(c_id + 1), {}, {bot.getAIHandle()});
        // The weight is read from the bot's record during a full update, so it has to be in place
        // before updateUrge. A weight of 0 silences only the behaviour the order names; the last
        // row still bids 3.
        bot.getBehaviourRecord()->m_orderWeight = c.orderWeight;
        bot.setOrdersEnabled(true);
        EXPECT_NEAR(behaviour.updateUrge(&bot, true, 1.5f), c.expected, 1e-5f) << c.what;
        EXPECT_NEAR(behaviour.getUrgency(&bot), c.expected, 1e-5f) << c.what;
        // Holds for the rows that bid 0 as well: the request does not depend on the urgency.
        EXPECT_TRUE(behaviour.getBailOutGenerator()->isPlanRequested(&bot)) << c.what << ": requested at once";
    }
}

TEST_F(BailOutTest, ALightUpdateAnswersTheLastFullBidAndOnlyAFullOneRaisesTheRequest) {
    BBBailOut& behaviour = bailOut();
    ChangeSeat* car = nullptr;
    BotMain& bot = inCar(0.5f, &car);
    const float full = behaviour.updateUrge(&bot, true, 1.0f);
    EXPECT_NEAR(full, 1.5f, 1e-5f) << "sigmoidCurve(0.5) is 0.5";
    armour(*car, 1.0f);
    // Cleared by hand, so that a request found further down can only come from the later full
    // update.
    behaviour.getBailOutGenerator()->clearPlanRequest(&bot);
    // Compared exactly, because the stored bid is handed back and not worked out again from the
    // repaired car.
    EXPECT_EQ(behaviour.updateUrge(&bot, false, 1.0f), full) << "a light update reads nothing";
    EXPECT_FALSE(behaviour.getBailOutGenerator()->isPlanRequested(&bot));
    EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f), 0.0f) << "repaired";
    EXPECT_TRUE(behaviour.getBailOutGenerator()->isPlanRequested(&bot)) << "raised whatever the bid";
}

TEST_F(BailOutTest, ABotOnFootIsJudgedByItsSoldiersHealth) {
    BBBailOut& behaviour = bailOut();
    BotMain& bot = botIn(Vehicle::Soldier);
    ASSERT_NE(own(bot)->getPhysical(), nullptr);
    EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    // The armour goes on the owner of the soldier's object, the place where the behaviour looks
    // for the health of a bot on foot.
    armour(*own(bot)->getObject()->getOwner(), 0.9f);
    // A wounded soldier bids at least its weight: the curve leaves its table at a hundredth of damage.
    EXPECT_NEAR(behaviour.updateUrge(&bot, true, 1.0f), 1.0f + sigmoidCurve(0.1f), 1e-5f);
}

TEST_F(BailOutTest, WithoutItsPlanTheBehaviourBidsNothing) {
    BBBailOut& behaviour = bailOut(false);
    // A destroyed car would bid 2 at this weight if the plan were there, so the 0 below comes from
    // the missing plan and not from a lack of damage.
    BotMain& bot = inCar(0.0f);
    EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(behaviour.getPlanGenerator(), nullptr);
}

TEST_F(BailOutTest, TheKindBuildsTheBehaviourWithItsPlanAndRefusesAnotherFamily) {
    BotBehaviourManager manager;
    // Ties the name to the id; the behaviour built from that name below answers with this id.
    manager.setBehaviour(c_id, "BailOut");
    std::string error;
    std::unique_ptr<BotBehaviour> built(
        manager.constructBehaviour("BailOut", "BBBailOut", "BBPBailOut", 0, 0, "", nullptr, error));
    ASSERT_NE(dynamic_cast<BBBailOut*>(built.get()), nullptr) << error;
    EXPECT_NE(dynamic_cast<BBPBailOut*>(built->getPlanGenerator()), nullptr);
    EXPECT_EQ(built->getId(), c_id);
    // A plan class of another family does not fail the construction. The result has no generator,
    // and such a behaviour bids 0 even in a destroyed car.
    std::unique_ptr<BotBehaviour> other(
        manager.constructBehaviour("BailOut", "BBBailOut", "BBPChange", 0, 0, "", nullptr, error));
    ASSERT_NE(dynamic_cast<BBBailOut*>(other.get()), nullptr) << "built without a plan";
    EXPECT_EQ(other->getPlanGenerator(), nullptr);
}

// The bot of a burning car decides for the bail-out, runs its plan, and keeps running the same one.
TEST_F(BailOutTest, TheChosenPlanPressesUseOnceThenUpdatesTheVehicleAndIsKeptWhileItRuns) {
    BBBailOut& behaviour = bailOut();
    BotMain& bot = inCar(0.2f);
    // Set to something other than 0 beforehand, so that the 0 read after the decision proves a
    // reset.
    bot.getInput().m_values[kesk::orn2::io::c_PIYaw] = 1.0f;
    double budget = 1e9;
    m_main->advanceTime(1.0f);
    bot.makeDecision(&budget);
    BAPStatement* root = bot.getCurrentPlan();
    ASSERT_TRUE(bot.hasPlan());
    ASSERT_NE(root, nullptr);
    // A tree fresh from generatePlan belongs to its builder; it is the bot's only once
    // makeDecision has taken it over.
    EXPECT_EQ(root->getOwner(), &bot);
    EXPECT_EQ(bot.getInput().m_values[kesk::orn2::io::c_PIYaw], 0.0f) << "the inputs were reset for the build";
    EXPECT_EQ(tree(root, bot)[0].substr(0, 11), "BAPSTSerial");
    auto* serial = dynamic_cast<BAPCombinerSerial*>(root);
    ASSERT_NE(serial, nullptr);
    ASSERT_EQ(serial->getChildren().size(), 2u);
    auto* use = dynamic_cast<BAPATrigger*>(serial->getChildren()[0]);
    ASSERT_NE(use, nullptr) << "the press first";
    EXPECT_EQ(use->getInput(), uint32_t(kesk::orn2::io::c_PIUse));
    EXPECT_EQ(use->getResourceMask(), 0x400u);
    // The press can begin at once and is not already over, so the serial does not skip to the
    // vehicle update.
    EXPECT_TRUE(use->getStartCondition()->evaluate(&bot));
    EXPECT_FALSE(use->getStopCondition()->evaluate(&bot));
    EXPECT_NE(dynamic_cast<BAPAUpdateVehicle*>(serial->getChildren()[1]), nullptr);
    EXPECT_EQ(root->getBehaviourId(), c_id);

    // Asked again while the bot runs it: the same root, and the inputs left alone.
    bot.getInput().m_values[kesk::orn2::io::c_PIYaw] = 1.0f;
    // The yaw was put back to 1 just before, so a hidden rebuild would show as a 0 even if the
    // root looked the same.
    EXPECT_EQ(behaviour.getBailOutGenerator()->generatePlan(&bot), root);
    EXPECT_EQ(bot.getInput().m_values[kesk::orn2::io::c_PIYaw], 1.0f);
}

TEST_F(BailOutTest, TheBuilderResetsTheBotsInputsWhenItBuildsAndOnlyThen) {
    BBPBailOut builder(c_id);
    BotMain& bot = inCar(0.5f);
    bot.getInput().m_values[kesk::orn2::io::c_PIYaw] = 1.0f;
    EXPECT_EQ(builder.generatePlan(&bot), nullptr) << "no request";
    EXPECT_EQ(bot.getInput().m_values[kesk::orn2::io::c_PIYaw], 1.0f) << "nothing built, nothing reset";
    builder.requestBailOut(&bot);
    // No bot takes this tree over, so the test owns it. Declared after the builder, it is
    // destroyed first, while its owner still exists.
    std::unique_ptr<BAPStatement> root(builder.generatePlan(&bot));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(bot.getInput().m_values[kesk::orn2::io::c_PIYaw], 0.0f);
}

// Drives the builder against a bare bot whose plan, running flag and variables are plain fields,
// so each state of a running plan can be set directly without a car or a decision.
class BailOutPlanFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_settings.setMaxNBots(4);
        m_bot.index = 1;
    }
    void TearDown() override {
        // The plan field is a raw pointer that the test has to free. The plan goes before the
        // variables, which it may still read.
        delete m_bot.plan;
        m_bot.plan = nullptr;
        m_bot.getVariables().clear();
    }
    // The bot runs a plan of the behaviour id with one variable.
    void running(int32_t behaviourId) {
        delete m_bot.plan;
        m_bot.plan = new BAPAUpdateVehicle(behaviourId);
        m_bot.running = true;
        m_bot.getVariables().push_back(std::make_unique<BAPVariable<int>>(&m_bot.getVariables(), 5));
    }

    AISettings m_settings;
    testsupport::PlanBot m_bot;
};

TEST_F(BailOutPlanFrameTest, WithoutARequestAnyRunningPlanIsKeptWithItsVariables) {
    BBPBailOut builder(2);
    for (const int32_t behaviour : {2, 5}) {
        running(behaviour);
        BAPStatement* held = m_bot.plan;
        // Null here means that there is nothing new to run, not that the bot should drop what it
        // has, whether the plan is the builder's own (2) or another's (5).
        EXPECT_EQ(builder.generatePlan(&m_bot), nullptr) << behaviour;
        EXPECT_EQ(m_bot.plan, held) << behaviour;
        EXPECT_EQ(m_bot.getVariables().size(), 1u) << behaviour << ": a kept fire plan may read them";
        m_bot.getVariables().clear();
    }
}

TEST_F(BailOutPlanFrameTest, AnotherBehavioursPlanIsReplacedAndTheNewTreeReusedWhileItRuns) {
    BBPBailOut builder(2);
    builder.requestBailOut(&m_bot);
    running(5);
    BAPStatement* root = builder.generatePlan(&m_bot);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(m_bot.plan, nullptr) << "the fire plan is gone";
    EXPECT_TRUE(m_bot.getVariables().empty());
    EXPECT_NE(dynamic_cast<BAPCombinerSerial*>(root), nullptr);
    EXPECT_EQ(root->getOwner(), &builder);
    // Plays the bot's part of taking the tree over; generatePlan only returns it and leaves the
    // plan field null.
    m_bot.plan = root;
    EXPECT_EQ(builder.generatePlan(&m_bot), root) << "running: handed back";
    m_bot.running = false;
    // The finished tree leaves the bot during this call, so the old root serves only as an address
    // to compare and must not be read.
    BAPStatement* fresh = builder.generatePlan(&m_bot);
    EXPECT_NE(fresh, root) << "finished: a fresh tree";
    EXPECT_EQ(m_bot.plan, nullptr);
    // Never put into the bot, so TearDown would not free it.
    delete fresh;
    EXPECT_TRUE(builder.isPlanRequested(&m_bot)) << "a build leaves the request";
}

}  // namespace
}  // namespace bailouttest
