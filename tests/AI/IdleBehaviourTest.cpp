// Idle, every bot's fallback: its urgency is the bot's weight whatever the bot's situation, a fresh idle never asks
// for a decision, its builders hand back the running loop that releases the controls, the behaviour manager builds
// it from the scripts' keys, and a bot takes up the idle loop once its vehicle's behaviours are set up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBIdle.h"
#include "AI/BBPIdle.h"
#include "AI/BotBehaviourManager.h"
#include "AI/BotMain.h"
#include "Engine/Core/LogMessage.h"
#include "support/BehaviourFixture.h"
#include "support/LogCapture.h"

namespace idlebehaviourtest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;

class IdleBehaviourTest : public vdtest::BehaviourFixture {
protected:
    // An idle behaviour under id 0 of kind 0, which the settings own, with a builder of the class.
    BBIdle& idle(const std::string& builder) {
        auto* made = new BBIdle(0, 0, BBPIdle::build(builder, 0), nullptr, nullptr);
        m_settings->setVehicleBehaviour(0, 0, made);
        return *made;
    }
};

TEST_F(IdleBehaviourTest, ItBidsTheBotsWeightWhateverTheBotsSituationAndRaisesItsRequestEachUpdate) {
    BBIdle& behaviour = idle("BBPIdleInfantery");
    PlanGenerator& builder = *behaviour.getPlanGenerator();
    enum Situation { None, Contact, ShotAt, Ordered, Claimed, LightDetail };
    struct Case {
        const char* what;
        Situation situation;
    };
    const Case cases[] = {{"nothing around", None},        {"an enemy in sight", Contact},
                          {"shot at", ShotAt},             {"ordered elsewhere", Ordered},
                          {"its vehicle claimed", Claimed}, {"at light detail", LightDetail}};
    for (const Case& c : cases) {
        BotMain& bot = botIn(Vehicle::Soldier);
        switch (c.situation) {
            case None: break;
            case Contact: ASSERT_NE(bot.getMemoryEntry(contact(bot, Vec3(5, 0, 5))), nullptr); break;
            case ShotAt:
                fireEvent(bot, Vec3(20, 1, 0), Vec3(0, 1, 0), 5.0f, 7);
                ASSERT_EQ(bot.getFireEvents().size(), 1u);
                break;
            case Ordered:
                order(bot, 3, {0.5f, 2.0f});
                ASSERT_TRUE(bot.isOrderBehaviour(3));
                break;
            case Claimed: claim(bot); break;
            case LightDetail: detail(bot, BLLLight); break;
        }
        for (const bool full : {true, false}) {
            builder.clearPlanRequest(&bot);
            EXPECT_FLOAT_EQ(behaviour.updateUrge(&bot, full, 0.3f), 0.3f) << c.what << " full " << full;
            EXPECT_FLOAT_EQ(behaviour.getUrgency(&bot), 0.3f) << c.what;
            EXPECT_TRUE(builder.isPlanRequested(&bot)) << c.what;
            EXPECT_FALSE(behaviour.getFlag(&bot)) << c.what << ": idle never asks for a decision";
        }
    }
}

TEST_F(IdleBehaviourTest, AFreshIdleIsNeverReadyAndItsResetOnlyPutsTheUrgencyBack) {
    BBIdle& behaviour = idle("BBPIdle2d");
    BotMain& bot = botIn(Vehicle::Car);
    // The set-up reset it: urgency 1.0, before any update; the committed urgency is that of the set-up's commit.
    EXPECT_FLOAT_EQ(behaviour.getUrgency(&bot), 1.0f);
    EXPECT_FALSE(behaviour.needsEvaluation(&bot, 0.87f, 1.15f));
    behaviour.updateUrge(&bot, true, 0.3f);
    behaviour.commitUrgency(&bot);
    behaviour.reset(&bot);
    EXPECT_FLOAT_EQ(behaviour.getUrgency(&bot), 1.0f);
    EXPECT_FLOAT_EQ(behaviour.getCommittedUrgency(&bot), 0.3f) << "the reset leaves the commit";
    EXPECT_TRUE(behaviour.getPlanGenerator()->isPlanRequested(&bot)) << "and the request";
    EXPECT_FALSE(behaviour.getFlag(&bot));

    // Built anew, before any bot has set up with it.
    BBIdle fresh(1, 0, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(fresh.getUrgency(&bot), 1.0f);
    EXPECT_FALSE(fresh.needsEvaluation(&bot, 0.87f, 1.15f));
    // Without a plan generator (an unknown pattern) it bids nothing and hands over no plan.
    EXPECT_EQ(fresh.updateUrge(&bot, true, 0.3f), 0.0f);
    EXPECT_EQ(fresh.getUrgency(&bot), 0.0f);
}

TEST_F(IdleBehaviourTest, TheGroundAndFootBuildersHandTheRunningLoopBackToTheBotRunningIt) {
    struct Case {
        const char* builder;
        Vehicle vehicle;
        int32_t kind;
    };
    const Case cases[] = {{"BBPIdle2d", Vehicle::Car, 1}, {"BBPIdleInfantery", Vehicle::Soldier, 3}};
    for (const Case& c : cases) {
        BBIdle& behaviour = idle(c.builder);
        EXPECT_EQ(static_cast<BBPIdle*>(behaviour.getPlanGenerator())->getKind(), c.kind);
        BotMain& bot = botIn(c.vehicle);
        double budget = 1e9;
        bot.makeDecision(&budget);
        BAPStatement* root = bot.getCurrentPlan();
        ASSERT_NE(root, nullptr) << c.builder;
        EXPECT_TRUE(bot.hasPlan());
        EXPECT_EQ(root->getOwner(), &bot);
        EXPECT_EQ(tree(root, bot), (std::vector<std::string>{"BAPSTWhile", "BAPSTResetControls"})) << c.builder;
        auto& loop = static_cast<BAPFlowCWhile&>(*root);
        EXPECT_EQ(loop.getCondition()->getType(), BAPCTTrue);
        auto& body = static_cast<BAPAResetControls&>(*loop.getBody());
        EXPECT_TRUE(body.resetsSteering() && body.resetsLook() && body.resetsButtons());
        EXPECT_FALSE(body.isSingleInput());
        EXPECT_EQ(root->getBehaviourId(), 0);
        EXPECT_EQ(body.getBehaviourId(), 0);
        // The next step's decision and a direct ask both get the same root.
        bot.makeDecision(&budget);
        EXPECT_EQ(bot.getCurrentPlan(), root);
        EXPECT_EQ(behaviour.getPlan(&bot), root);
    }
}

// The aircraft's idle: reset once, then (airborne or moving) fly on to where it was, at the flight value the idle
// behaviour set. The car stands still on the ground: the reset alone.
TEST_F(IdleBehaviourTest, TheAircraftBuilderFliesOnToWhereTheBotWasOnlyWhenAirborneOrMoving) {
    for (const char* name : {"planeAI", "carAI"}) {
        auto mobile = std::make_shared<AITemplateMobile>();
        mobile->m_maxSpeed = 60.0f;
        m_templates.findTemplate(name)->addPlugIn(mobile);
        auto control = std::make_shared<AITemplateControlInfo3d>();
        control->m_driveThrottleControl.id = 3;
        control->m_driveTurnControl.id = 5;
        control->m_driveRollControl.id = 6;
        control->m_drivePitchControl.id = 7;
        m_templates.findTemplate(name)->addPlugIn(control);
    }
    struct Case {
        Vehicle vehicle;
        bool moves;
    };
    for (const Case& c : {Case{Vehicle::Aircraft, true}, Case{Vehicle::Car, false}}) {
        BBIdle& behaviour = idle("BBPIdle3d");
        auto& builder = static_cast<BBPIdle3d&>(*behaviour.getPlanGenerator());
        EXPECT_EQ(builder.getKind(), 2);
        const Vec3 at(10.0f, 120.0f, -30.0f);
        BotMain& bot = botIn(c.vehicle, at);
        // As the flight control refreshes it: airborne while the bot's record has the air type.
        bot.updateAirFlag();
        EXPECT_FLOAT_EQ(builder.getFlightValue(&bot), 100.0f);
        EXPECT_FALSE(builder.isPlanRequested(&bot));
        double budget = 1e9;
        bot.makeDecision(&budget);
        EXPECT_FLOAT_EQ(builder.getFlightValue(&bot), 50.0f);
        EXPECT_TRUE(builder.isPlanRequested(&bot));
        BAPStatement* root = bot.getCurrentPlan();
        ASSERT_NE(root, nullptr) << c.moves;
        std::vector<std::string> outline{"BAPSTSerial", "BAPSTResetControls"};
        if (c.moves) outline.push_back("BAPSTMoveTo");
        EXPECT_EQ(tree(root, bot), outline);
        ASSERT_EQ(root->getType(), BAPSTInfoWrapper);
        auto& wrapper = static_cast<BAPIWIdle&>(*root);
        EXPECT_EQ(wrapper.getInfoKind(), BAPInfoWrapper::c_idle);
        EXPECT_EQ(wrapper.getPosition(), at);
        EXPECT_EQ(root->getBehaviourId(), 0);
        auto& serial = static_cast<BAPCombinerSerial&>(*wrapper.getWrapped());
        ASSERT_EQ(serial.getChildren().size(), c.moves ? 2u : 1u);
        auto& reset = static_cast<BAPAResetControls&>(*serial.getChildren()[0]);
        EXPECT_FALSE(reset.resetsSteering());
        EXPECT_TRUE(reset.resetsLook() && reset.resetsButtons());
        if (c.moves) {
            auto& move = static_cast<BAPAMoveTo3d&>(*serial.getChildren()[1]);
            EXPECT_EQ(*move.getTarget(), at);
            EXPECT_FLOAT_EQ(move.getMaxSpeed(), 60.0f);
            EXPECT_FLOAT_EQ(move.getCruiseSpeed(), 60.0f);
            EXPECT_FLOAT_EQ(move.getMinimumAltitude(), 50.0f);
            ASSERT_NE(move.getEndCondition(), nullptr);
            EXPECT_EQ(move.getEndCondition()->getType(), BAPCTFalse);
            EXPECT_EQ(move.getResourceMask(), (1u << 3) | (1u << 5) | (1u << 6) | (1u << 7));
        }
        // The running idle plan is handed back, not rebuilt.
        bot.makeDecision(&budget);
        EXPECT_EQ(bot.getCurrentPlan(), root);
        EXPECT_EQ(behaviour.getPlan(&bot), root);

        // Without its own information the bot gets no tree.
        bot.setAIHandle(c_noHandle);
        bot.setCurrentPlan(nullptr);
        delete root;
        EXPECT_EQ(builder.generatePlan(&bot), nullptr);
    }
}

TEST_F(IdleBehaviourTest, TheManagerBuildsIdleFromTheScriptsKeysForEachKindOfVehicle) {
    BotBehaviourManager manager;
    manager.setBehaviour(2, "Idle");
    manager.createUCConstant("One", 1.0f);
    std::vector<float> modifiers(c_behaviours, 1.0f);
    struct Case {
        const char* pattern;
        int32_t kind;  // 0: no generator
        bool warned;
    };
    const Case cases[] = {{"BBPIdle2d", 1, false}, {"BBPIdleInfantery", 3, false}, {"BBPIdle3d", 2, false},
                          {"BBPRoam2d", 0, true}};
    for (const Case& c : cases) {
        vdtest::LogCapture log;
        std::string error;
        std::unique_ptr<BotBehaviour> made(
            manager.constructBehaviour("Idle", "BBIdle", c.pattern, 4, 0, "One", modifiers.data(), error));
        ASSERT_NE(dynamic_cast<BBIdle*>(made.get()), nullptr) << c.pattern << error;
        EXPECT_EQ(made->getId(), 2);
        EXPECT_EQ(made->getGroup(), 4);
        EXPECT_EQ(made->getUrgeCurve(), manager.getUrgeCurve("One"));
        EXPECT_EQ(made->getModifiers(), modifiers.data());
        auto* builder = dynamic_cast<BBPIdle*>(made->getPlanGenerator());
        EXPECT_EQ(builder ? builder->getKind() : 0, c.kind) << c.pattern;
        if (builder) {
            EXPECT_EQ(builder->getBehaviourId(), 2);
        }
        EXPECT_EQ(log.count(kesk::orn2::c_DTWarning) > 0, c.warned) << c.pattern;
    }
}

// As landed, a vehicle change installs the built-in plan, one press of the first menu key, which the next act
// step deletes before it runs; the behaviours are set up at the decision after, and the act step that follows
// runs the idle loop.
TEST_F(IdleBehaviourTest, AfterAVehicleChangeTheFirstActStepAfterTheSetUpRunsTheIdleLoop) {
    idle("BBPIdle2d");
    m_settings->setVehicleDefaultBehaviour(0, 0);
    BotMain& bot = makeBot(seatedBot("carAI"));
    double budget = 1e9;
    bot.makeDecision(&budget);
    ASSERT_NE(dynamic_cast<BAPATrigger*>(bot.getCurrentPlan()), nullptr) << "the built-in plan";
    bot.act();
    EXPECT_TRUE(m_interpreter->plans.empty()) << "the built-in plan never ran";
    EXPECT_EQ(bot.getCurrentPlan(), nullptr);

    bot.updateVehicle(nullptr);
    bot.makeDecision(&budget);
    ASSERT_NE(bot.getBehaviour(0), nullptr) << "set up";
    bot.act();
    ASSERT_EQ(m_interpreter->plans.size(), 1u);
    EXPECT_EQ(m_interpreter->plans[0]->getType(), BAPSTWhile);
    EXPECT_EQ(m_interpreter->plans[0]->getBehaviourId(), 0);

    // A bot whose plan finished takes the default behaviour's plan in its next act step, no decision between.
    m_interpreter->answerFinished = true;
    bot.act();
    m_interpreter->answerFinished = false;
    bot.act();
    ASSERT_EQ(m_interpreter->plans.size(), 3u);
    EXPECT_EQ(m_interpreter->plans[2]->getType(), BAPSTWhile);
    EXPECT_TRUE(bot.isPlanFromVehicleDefault());
}

}  // namespace
}  // namespace idlebehaviourtest
