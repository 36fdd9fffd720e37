// The ground fire behaviour: which remembered enemy a bot fires at, with which weapon slot preferred, and how
// urgently, on real bots in fake soldiers with a rifle of strength 10 against infantry, against a recording fire
// plan builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/AIPlanInterpreter/EntryBookkeeping.h"
#include "AI/AIPlanInterpreter/EntryInfantery.h"
#include "AI/AIPlanInterpreter/EntryTrigger.h"
#include "AI/AIPlanInterpreter/EntryTurret.h"
#include "AI/AIRadio.h"
#include "AI/BBFire.h"
#include "AI/BBIdle.h"
#include "AI/BBPFire.h"
#include "AI/BBPFireInfantery.h"
#include "AI/BBPIdle.h"
#include "AI/BotBehaviourManager.h"
#include "AI/BotManager.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/ResponseCurve.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Geom/Terrain/ITerrain.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Game/PlayerActions/ActionBuffer.h"
#include "Game/PlayerActions/PlayerInput.h"
#include "Game/Players/VDPlayer.h"
#include "support/BehaviourFixture.h"
#include "support/BotFakes.h"
#include "support/NeutralWeapon.h"
#include "support/PhysicsNodeFake.h"
#include "support/RecordingFire.h"
#include "support/RestoreGlobal.h"
#include "support/ScriptedStatement.h"
#include "support/SoldierControls.h"
#include "support/TestTerrain.h"

namespace bbfiretest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;

using testsupport::RecordingFire;

class BBFireTest : public vdtest::BehaviourFixture {
protected:
    static constexpr uint8_t c_id = 3;

    void SetUp() override {
        BehaviourFixture::SetUp();
        AITemplate& soldier = *m_templates.findTemplate("soldierAI");
        m_soldierMobile = std::make_shared<AITemplateMobile>();
        soldier.addPlugIn(m_soldierMobile);
        soldier.addPlugIn(std::make_shared<AITemplateArmament>());
        // Soldiers fight soldiers: a threat above the bots' threshold of 0.
        static_cast<AITemplateUnit*>(soldier.getPlugIn(AIObjectPlugInType::Unit))->m_battleStrength[CSTInfantry] = 10;
        m_rifle.weaponTemplate.setStrength(CSTInfantry, 10);
        m_rifle.weaponTemplate.m_maxRange = 100.0f;
        m_rifle.ammo = -1;
        m_ground.height = 10.0f;
        m_ground.waterLevel = 0.0f;
        m_main->advanceTime(100.0f);
    }

    // A soldier bot at the position carrying the weapons.
    BotMain& shooter(const Vec3& at = {}, std::vector<Weapon*> weapons = {}) {
        BotMain& made = botIn(Vehicle::Soldier, at);
        // Its body moves as the test sets.
        m_stanceSeats.back()->m_physicsNode = &m_bodyNode;
        m_bodyNode.addRef();
        if (weapons.empty()) weapons = {&m_rifle};
        own(made)->getArmament()->getSource().setWeapons(std::move(weapons));
        return made;
    }
    // An enemy soldier, played by someone, that the bot remembers, at the position.
    uint32_t enemy(BotMain& bot, const Vec3& at) {
        const uint32_t handle = contact(bot, at);
        m_stanceSeats.back()->occupied = true;
        remember(bot);
        return handle;
    }
    static void remember(BotMain& bot) {
        double budget = 0.0;
        bot.updateMemory(&budget);
    }
    // The behaviour under id 3 with a recording builder; the settings own both.
    BBFire& fire() {
        m_builder = new RecordingFire(c_id);
        auto* made = new BBFire(c_id, 0, m_builder, {}, nullptr, nullptr);
        m_settings->setVehicleBehaviour(0, c_id, made);
        return *made;
    }

    std::shared_ptr<AITemplateMobile> m_soldierMobile;
    testsupport::NeutralWeapon m_rifle;
    std::deque<std::deque<testsupport::NeutralWeapon>> m_spare;
    testsupport::PhysicsNodeFake m_bodyNode;
    // What a soldier's camera is: its eye, which a test places.
    playertest::LoggedObject m_eye{nullptr, "eye", nullptr};
    testsupport::TestTerrain m_ground;
    vdtest::RestoreGlobal<kesk::orn2::geom::ITerrain*> m_keepGround{kesk::orn2::geom::terrain, &m_ground};
    RecordingFire* m_builder = nullptr;
};

TEST_F(BBFireTest, ASensedEnemyAt30mIsHandedOverWithTheRifleAndOutbidsIdle) {
    BotMain& bot = shooter();
    BBFire& behaviour = fire();
    EXPECT_EQ(m_builder->getBehaviour(), &behaviour) << "the builder knows its owner";
    auto* idle = new BBIdle(0, 0, nullptr, nullptr, nullptr);
    m_settings->setVehicleBehaviour(0, 0, idle);
    const uint32_t target = enemy(bot, Vec3(30, 0, 0));

    const float before = bot.getFireUrgencySum();
    const float first = behaviour.updateUrge(&bot, true, 1.0f);
    EXPECT_GT(first, 0.1f) << "more than an idle of weight 0.1";
    EXPECT_EQ(uint32_t(behaviour.getTargetSlot(&bot)), target);
    EXPECT_EQ(uint32_t(bot.getFireTarget()), target);
    EXPECT_TRUE(m_builder->isPlanRequested(&bot));
    EXPECT_EQ(m_builder->getTarget(&bot), target);
    EXPECT_EQ(m_builder->getWeaponIndex(&bot), -1) << "a new target comes without a preference";
    EXPECT_TRUE(behaviour.getFlag(&bot)) << "a new target asks for a decision";
    EXPECT_FLOAT_EQ(bot.getFireUrgencySum() - before, first) << "the urgency feeds the bot's fire urgency";

    // The same target again: kept, with the slot of the best weapon, and no new decision.
    const float second = behaviour.updateUrge(&bot, true, 1.0f);
    EXPECT_FLOAT_EQ(second, first);
    EXPECT_EQ(m_builder->getTarget(&bot), target);
    EXPECT_EQ(m_builder->getWeaponIndex(&bot), 0);
    EXPECT_FALSE(behaviour.getFlag(&bot));
    EXPECT_FALSE(m_builder->getFirstFlag());
    EXPECT_FALSE(m_builder->getSecondFlag());

    // A light update keeps the bid while the target resolves.
    EXPECT_FLOAT_EQ(behaviour.updateUrge(&bot, false, 1.0f), first);

    // A rifle of strength 0 against infantry gives nothing to fire at.
    m_rifle.weaponTemplate.setStrength(CSTInfantry, 0);
    const int handOvers = m_builder->handOvers;
    EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(m_builder->handOvers, handOvers);
    EXPECT_FALSE(m_builder->isPlanRequested(&bot));
    EXPECT_EQ(behaviour.getTargetSlot(&bot), -1);
    EXPECT_EQ(bot.getFireTarget(), -1);
}

TEST_F(BBFireTest, InTheBotsDecisionStepTheFireBehaviourBeatsAnIdleOfWeightPoint1OnlyWithAStrongWeapon) {
    // Idle (id 0) weighs 0.1 for the bots, fire (id 3) 1.
    std::vector<float> weights(c_behaviours, 1.0f);
    weights[0] = 0.1f;
    BotMain::setBasicWeights(weights.data());
    m_settings->setVehicleBehaviour(0, 0, new BBIdle(0, 0, new BBPIdleInfantery(0), nullptr, nullptr));
    BBFire& behaviour = fire();
    for (int32_t strength : {10, 0}) {
        m_rifle.weaponTemplate.setStrength(CSTInfantry, strength);
        BotMain& bot = shooter();
        const uint32_t target = enemy(bot, Vec3(30, 0, 0));
        double budget = 1e9;
        bot.makeDecision(&budget);
        if (strength > 0) {
            EXPECT_EQ(bot.getCurrentBehaviour(), &behaviour) << "fire outbids idle";
            EXPECT_EQ(m_builder->getTarget(&bot), target);
            EXPECT_TRUE(m_builder->isPlanRequested(&bot));
        } else {
            EXPECT_NE(dynamic_cast<BBIdle*>(bot.getCurrentBehaviour()), nullptr) << "nothing to fire at";
            EXPECT_FALSE(m_builder->isPlanRequested(&bot));
        }
    }
    BotMain::setBasicWeights(nullptr);
}

TEST_F(BBFireTest, NoTargetOrNoUsableSelfTakesTheNoTargetExit) {
    struct Case {
        const char* what;
        float waterAboveGround;
        std::vector<int32_t> ammo;
        bool withEnemy;
        bool expectTarget;
    };
    const Case cases[] = {
        {"no contacts", 0.0f, {-1}, false, false},
        {"water 0.8 above the ground", 0.8f, {-1}, true, false},
        {"water 0.75 above the ground", 0.75f, {-1}, true, true},
        {"a weapon of -1 rounds counts as full", 0.0f, {-1}, true, true},
        {"no rounds in the only slot", 0.0f, {0}, true, false},
        {"every slot scores 0", 0.0f, {0, 0, 0}, true, false},
        {"the second slot scores", 0.0f, {0, 5}, true, true},
    };
    for (const Case& c : cases) {
        m_ground.waterLevel = m_ground.height + c.waterAboveGround;
        std::deque<testsupport::NeutralWeapon>& weapons = m_spare.emplace_back();
        std::vector<Weapon*> list;
        for (int32_t rounds : c.ammo) {
            testsupport::NeutralWeapon& w = weapons.emplace_back();
            w.weaponTemplate.setStrength(CSTInfantry, 10);
            w.weaponTemplate.m_maxRange = 100.0f;
            w.ammo = rounds;
            list.push_back(&w);
        }
        BotMain& bot = shooter(Vec3(), list);
        BBFire& behaviour = fire();
        if (c.withEnemy) enemy(bot, Vec3(30, 0, 0));
        m_builder->requestPlan(&bot);
        const float urgency = behaviour.updateUrge(&bot, true, 1.0f);
        EXPECT_EQ(urgency > 0.0f, c.expectTarget) << c.what;
        EXPECT_EQ(m_builder->isPlanRequested(&bot), c.expectTarget) << c.what;
        if (!c.expectTarget) {
            EXPECT_EQ(behaviour.getTargetSlot(&bot), -1) << c.what;
            EXPECT_TRUE(behaviour.getFlag(&bot)) << c.what << ": the decision flag is set";
            EXPECT_EQ(bot.getFireTarget(), -1) << c.what;
        }
    }
}

TEST_F(BBFireTest, AStampUnder20sHoldsASlowPairBackButNotAFastOne) {
    BotMain& bot = shooter();
    BBFire& behaviour = fire();
    const uint32_t target = enemy(bot, Vec3(30, 0, 0));
    EXPECT_EQ(*behaviour.findOrCreateValue(target), BBFire::c_freshStamp);
    ASSERT_NE(own(bot)->getMobile(), nullptr);
    struct Case {
        float age;
        Vec3 velocity;
        bool scored;
    };
    const Case cases[] = {
        {19.9f, Vec3(1.9f, 0, 0), false},
        {19.9f, Vec3(2.0f, 0, 0), true},
        {20.0f, Vec3(), true},
    };
    for (const Case& c : cases) {
        *behaviour.findOrCreateValue(target) = m_main->getTime() - c.age;
        m_bodyNode.setVelocity(c.velocity);
        bot.setPrecisionTime(-1.0f);
        EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f) > 0.0f, c.scored) << c.age << " " << c.velocity.x;
        // Only a stamped target that the pair's speed lets through marks the bot's aim as precise.
        EXPECT_EQ(bot.getPrecisionTime(), c.age < 20.0f && c.scored ? m_main->getTime() : -1.0f) << c.age;
    }
}

TEST_F(BBFireTest, TheMarksAndTheRadioDecideWhatIsHandedOverAndHowUrgently) {
    BotMain& bot = shooter();
    BBFire& behaviour = fire();
    const uint32_t target = enemy(bot, Vec3(30, 0, 0));
    MemoryEntry* entry = bot.getMemoryEntry(target);
    ASSERT_NE(entry, nullptr);
    // An engagement mark with a negative counter keeps the bot off the target; without its flag it does not.
    entry->flag = true;
    entry->engagement = -100;
    EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    entry->flag = false;
    const float free = behaviour.updateUrge(&bot, true, 1.0f);
    EXPECT_GT(free, 0.0f);

    // Hold fire at 1: no urgency, yet the target is handed over.
    hear(bot, RMLocalHoldFire, 1.0f);
    const int handOvers = m_builder->handOvers;
    EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(m_builder->handOvers, handOvers + 1);
    EXPECT_EQ(m_builder->getTarget(&bot), target);
    EXPECT_TRUE(m_builder->isPlanRequested(&bot));
}

TEST_F(BBFireTest, ThePreviousTargetStaysUntilAnotherIsWorth1Point2TimesAsMuch) {
    BotMain& bot = shooter();
    BBFire& behaviour = fire();
    const uint32_t previous = enemy(bot, Vec3(30, 0, 0));
    ASSERT_GT(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    ASSERT_EQ(uint32_t(behaviour.getTargetSlot(&bot)), previous);
    const uint32_t challenger = enemy(bot, Vec3(0, 0, 30));
    // Both at 30 m with the same rifle: their values differ by their preference draws and their scores, which the
    // shots fired at each set (rounds 65536: a score of 10 / ((20 f + 10) / 65536 + 1)).
    const float prefPrevious =
        behaviour.getPreferenceCurve().evaluate(behaviour.drawPreference(bot.getAIHandle(), previous), true);
    const float prefChallenger =
        behaviour.getPreferenceCurve().evaluate(behaviour.drawPreference(bot.getAIHandle(), challenger), true);
    auto score = [](float fired) { return 10.0f / ((20.0f * fired + 10.0f) / 65536.0f + 1.0f); };
    // The fired sum that makes the challenger's value `ratio` times the previous one's, with 60000 fired at the
    // previous target.
    auto firedFor = [&](float ratio) {
        const float wanted = ratio * score(60000.0f) * prefPrevious / prefChallenger;
        return ((10.0f / wanted - 1.0f) * 65536.0f - 10.0f) / 20.0f;
    };
    struct Case {
        float ratio;
        bool switched;
    };
    for (const Case& c : {Case{1.19f, false}, Case{1.201f, true}}) {
        bot.getMemoryEntry(previous)->fired[0] = 60000.0f;
        const float fired = firedFor(c.ratio);
        ASSERT_GE(fired, 0.0f) << "the challenger needs a score its rifle can reach";
        bot.getMemoryEntry(challenger)->fired[0] = fired;
        ASSERT_GT(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
        EXPECT_EQ(uint32_t(behaviour.getTargetSlot(&bot)), c.switched ? challenger : previous) << c.ratio;
        EXPECT_EQ(behaviour.getFlag(&bot), c.switched) << c.ratio;
        EXPECT_EQ(m_builder->getWeaponIndex(&bot), c.switched ? -1 : 0) << c.ratio;
    }
}

TEST_F(BBFireTest, AFixedGunIgnoresLostContactsAndContactsBeyondItsReach) {
    // A gun that cannot move: no mobile knowledge of its own; the ground lies below the line of fire.
    kind("gunAI", 0);
    AITemplate& gun = *m_templates.findTemplate("gunAI");
    gun.addPlugIn(std::make_shared<AITemplateArmament>());
    static_cast<AITemplateUnit*>(gun.getPlugIn(AIObjectPlugInType::Unit))->m_battleStrength[CSTInfantry] = 10;
    m_ground.height = -10.0f;
    m_ground.waterLevel = -20.0f;
    struct Case {
        const char* what;
        Vec3 at;
        bool lost;
        bool scored;
    };
    const Case cases[] = {
        {"in reach and in sight", Vec3(30, 0, 0), false, true},
        {"lost", Vec3(30, 0, 0), true, false},
        {"beyond its reach", Vec3(120, 0, 0), false, false},
    };
    for (const Case& c : cases) {
        BotMain& bot = readyBot("gunAI");
        ASSERT_EQ(own(bot)->getMobile(), nullptr);
        own(bot)->getArmament()->getSource().setWeapons({&m_rifle});
        BBFire& behaviour = fire();
        const uint32_t target = enemy(bot, c.at);
        bot.getMemoryEntry(target)->lost = c.lost;
        EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f) > 0.0f, c.scored) << c.what;
        // A soldier bot beside it fires at a lost contact, and at one 20 beyond its reach when it runs 4 a second
        // (it may close 5 times its top speed).
        if (c.scored) continue;
        m_soldierMobile->m_maxSpeed = 4.0f;
        BotMain& walker = shooter();
        BBFire& other = fire();
        const uint32_t same = enemy(walker, c.at);
        walker.getMemoryEntry(same)->lost = c.lost;
        EXPECT_GT(other.updateUrge(&walker, true, 1.0f), 0.0f) << c.what << ": a soldier fires at it";
    }
}

TEST_F(BBFireTest, ThePreferenceDependsOnTheTwoHandlesOnly) {
    BBFire& behaviour = fire();
    const float a = behaviour.drawPreference(7, 11);
    behaviour.drawPreference(8, 3);
    EXPECT_EQ(behaviour.drawPreference(7, 11), a);
    EXPECT_GT(a, 0.0f);
    EXPECT_LE(a, 1.0f);
    EXPECT_NE(behaviour.drawPreference(7, 12), a);
    // Samples of the preference curve: 34 of them, about 0.655 at 0, 1.0 at 0.475 and 3.82 at 1.
    const CustomCurve& curve = behaviour.getPreferenceCurve();
    EXPECT_EQ(curve.getIntervalCount(), 33);
    EXPECT_NEAR(curve.evaluate(0.0f, true), 0.655f, 0.001f);
    EXPECT_NEAR(curve.evaluate(0.475f, true), 1.0f, 0.001f);
    EXPECT_NEAR(curve.evaluate(1.0f, true), 3.82f, 0.01f);
    for (float x = 0.1f; x <= 0.85f; x += 0.05f) EXPECT_NEAR(curve.evaluate(x, true), 1.0f, 0.03f) << x;
    EXPECT_FLOAT_EQ(curve.getSample(33), BBFire::preferenceFunction(1.0f)) << "the last sample at 1 exactly";
    EXPECT_FLOAT_EQ(curve.getSample(32), BBFire::preferenceFunction(0.96f));
}

TEST_F(BBFireTest, StampsOfGoneHandlesArePurgedAtMostOnceAMinute) {
    BotMain& bot = shooter();
    BBFire& behaviour = fire();
    const uint32_t kept = enemy(bot, Vec3(30, 0, 0));
    behaviour.findOrCreateValue(kept);
    behaviour.findOrCreateValue(0xABCD0001u);
    EXPECT_EQ(behaviour.getStampCount(), 2u);
    behaviour.updateUrge(&bot, true, 1.0f);
    EXPECT_EQ(behaviour.getStampCount(), 1u) << "100 s after the last purge at 0";
    EXPECT_EQ(behaviour.getLastPurgeTime(), m_main->getTime());
    behaviour.findOrCreateValue(0xABCD0002u);
    m_main->advanceTime(60.0f);
    behaviour.updateUrge(&bot, true, 1.0f);
    EXPECT_EQ(behaviour.getStampCount(), 2u) << "60 s is not more than a minute";
    m_main->advanceTime(0.5f);
    behaviour.updateUrge(&bot, true, 1.0f);
    EXPECT_EQ(behaviour.getStampCount(), 1u);
}

TEST_F(BBFireTest, TheScriptsBuildBothClassesWithTheFireBuilderTheirKeyNames) {
    BotBehaviourManager manager;
    manager.setBehaviour(c_id, "Fire");
    for (const char* kind : {"BBFire", "BBFireInfantery"}) {
        for (const char* key : {"BBPFireInfantery", "BBPFire2d"}) {
            SCOPED_TRACE(std::string(kind) + " " + key);
            const bool soldiers = std::string(key) == "BBPFireInfantery";
            // The soldiers' kind takes no gunner's key.
            if (!soldiers && std::string(kind) == "BBFireInfantery") continue;
            std::string error;
            std::unique_ptr<BotBehaviour> made(manager.constructBehaviour("Fire", kind, key, 0, 0, "", nullptr, error));
            ASSERT_NE(made, nullptr) << error;
            EXPECT_NE(dynamic_cast<BBFire*>(made.get()), nullptr);
            auto* fire = dynamic_cast<BBPFire*>(made->getPlanGenerator());
            ASSERT_NE(fire, nullptr);
            EXPECT_EQ(fire->getFireType(), soldiers ? 5 : 2);
            EXPECT_EQ(fire->getBehaviour(), made.get());
            EXPECT_EQ(fire->getBehaviourId(), c_id);
        }
    }
}

// The triggers of a plan, depth first.
void collectTriggers(BAPStatement* statement, std::vector<BAPATrigger*>& out) {
    if (!statement) return;
    if (auto* trigger = dynamic_cast<BAPATrigger*>(statement)) out.push_back(trigger);
    if (auto* combiner = dynamic_cast<BAPCombiner*>(statement))
        for (BAPStatement* child : combiner->getChildren()) collectTriggers(child, out);
    if (auto* branch = dynamic_cast<BAPFlowCIf*>(statement)) {
        collectTriggers(branch->getThen(), out);
        collectTriggers(branch->getElse(), out);
    }
    if (auto* wrapper = dynamic_cast<BAPInfoWrapper*>(statement)) collectTriggers(wrapper->getWrapped(), out);
}

TEST_F(BBFireTest, ASoldierThatOutbidsIdleGetsTheFirePlanOfTheRealBuilderForItsSensedEnemy) {
    std::vector<float> weights(c_behaviours, 1.0f);
    weights[0] = 0.1f;
    BotMain::setBasicWeights(weights.data());
    m_templates.findTemplate("soldierAI")->addPlugIn(testsupport::numberedControls());
    m_settings->setVehicleBehaviour(0, 0, new BBIdle(0, 0, new BBPIdleInfantery(0), nullptr, nullptr));
    auto* builder = static_cast<BBPFireInfantery*>(BBPFire::build("BBPFireInfantery", c_id));
    auto* behaviour = new BBFire(c_id, 0, builder, {}, nullptr, nullptr);
    m_settings->setVehicleBehaviour(0, c_id, behaviour);
    m_rifle.weaponTemplate.m_weaponFire.id = kesk::orn2::io::c_PIFire;
    m_rifle.magazines = {30, 30};
    BotMain& bot = shooter();
    const uint32_t target = enemy(bot, Vec3(30, 0, 0));
    double budget = 1e9;
    bot.makeDecision(&budget);
    ASSERT_EQ(bot.getCurrentBehaviour(), behaviour);

    // The bot's plan step asks its behaviour as the bot does, and the bot owns the answer.
    BAPStatement* plan = behaviour->getPlan(&bot);
    ASSERT_NE(plan, nullptr);
    if (plan != bot.getCurrentPlan()) {
        delete bot.getCurrentPlan();
        bot.setCurrentPlan(plan);
    }
    auto* wrapper = dynamic_cast<BAPIWFire*>(plan);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->getTarget(), target);
    EXPECT_EQ(builder->getModeState(&bot)->mode, FMFire);
    const InfanteryFireChoice& choice = *builder->getChoice(&bot);
    EXPECT_EQ(choice.weaponIndex, 0);
    EXPECT_GE(choice.fireCount, 2);
    EXPECT_LE(choice.fireCount, 4);
    std::vector<BAPATrigger*> triggers;
    collectTriggers(plan, triggers);
    std::vector<uint32_t> inputs;
    for (BAPATrigger* trigger : triggers) inputs.push_back(trigger->getInput());
    // The reload presses at the plan's start, and the rifle's fire input in the firing block.
    EXPECT_EQ(std::count(inputs.begin(), inputs.end(), uint32_t(kesk::orn2::io::c_PIFire)), 1);
    EXPECT_EQ(std::count(inputs.begin(), inputs.end(), 24u), 2);
    BotMain::setBasicWeights(nullptr);
}

// The bot manager drives a soldier bot whose plan comes from the real fire builder, through the real interpreter
// and the entries the shipped soldiers use, for an enemy 30 m off in the open, which the soldier's eye faces; the
// bot's player's action list is read step by step. The soldier lies down first, as the line from lying is clear.
// The test swings the rifle across the enemy twice, first 0.15 rad too high, then level: the fire input is pressed
// only on the level pass, and only right after the muzzle has passed its closest to the enemy.
TEST_F(BBFireTest, OnTheBotManagersStepsTheSoldierLiesDownAndFiresOnlyWhileHisAimHolds) {
    namespace io = kesk::orn2::io;
    std::vector<float> weights(c_behaviours, 1.0f);
    weights[0] = 0.1f;
    BotMain::setBasicWeights(weights.data());
    auto controls = testsupport::mouseLookControls(5.0f);
    controls->m_driveThrottleControl.id = io::c_PIThrottle;
    controls->m_driveTurnControl.id = io::c_PIMouseLookX;
    controls->m_aimHorizontalControl.id = io::c_PIMouseLookX;
    controls->m_aimVerticalControl.id = io::c_PIMouseLookY;
    m_templates.findTemplate("soldierAI")->addPlugIn(controls);
    m_soldierMobile->m_maxSpeed = 4.0f;
    m_soldierMobile->m_vehicleNumber = 0;
    auto* interpreter = new BAPInterpreter;
    testsupport::enableAllDefaults(*interpreter);
    EntryTrigger trigger;
    EntryInfanteryMoveTo walk;
    EntryInfanteryMoveToObject approach;
    EntryMouseTurretAimAt aim;
    EntryMouseTurretLookAt look;
    EntrySoldierPose pose;
    for (BAPEntry* entry : std::vector<BAPEntry*>{&trigger, &walk, &approach, &aim, &look, &pose})
        ASSERT_TRUE(interpreter->addEntry(0, entry));
    m_settings->setInterpreter(0, interpreter);
    m_settings->setVehicleBehaviour(0, 0, new BBIdle(0, 0, new BBPIdleInfantery(0), nullptr, nullptr));
    auto* builder = static_cast<BBPFireInfantery*>(BBPFire::build("BBPFireInfantery", c_id));
    auto* behaviour = new BBFire(c_id, 0, builder, {}, nullptr, nullptr);
    m_settings->setVehicleBehaviour(0, c_id, behaviour);
    m_rifle.weaponTemplate.m_weaponActivate.id = PlayerInputBinding::c_none;
    m_rifle.weaponTemplate.m_weaponFire.id = io::c_PIFire;
    // The sample rifle's muzzle speed.
    m_rifle.weaponTemplate.m_exitVelocity = 100.0f;
    m_rifle.magazines = {30, 30};

    // On the ground, which stands 10 high, with its eye 1.6 above it looking along +x, at the enemy.
    kesk::vd::VDPlayer* player = seatedBot("soldierAI", Vec3(100, 10, 100));
    vdtest::StanceSeat& body = *m_stanceSeats.back();
    body.m_physicsNode = &m_bodyNode;
    m_bodyNode.addRef();
    m_eye.setTransform(kesk::orn2::Mat4::fromRows(Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0)));
    m_eye.setPosition(Vec3(100, 11.6f, 100));
    body.camera().view = &m_eye;
    BotMain& bot = managedBot(player);
    ASSERT_EQ(bot.getInterpreter(), interpreter);
    own(bot)->getArmament()->getSource().setWeapons({&m_rifle});
    const uint32_t target = enemy(bot, Vec3(130, 10, 100));
    // Past the hold time of a pose change.
    m_main->advanceTime(20.0f);

    // The rifle held at the heading (0 along +z, the enemy at pi/2) and pitch.
    const auto holdRifle = [&](float heading, float pitch) {
        const Vec3 forward(std::sin(heading) * std::cos(pitch), std::sin(pitch), std::cos(heading) * std::cos(pitch));
        const Vec3 up(-std::sin(heading) * std::sin(pitch), std::cos(pitch), -std::cos(heading) * std::sin(pitch));
        m_rifle.muzzle = kesk::orn2::Mat4::fromRows(Vec3(std::cos(heading), 0.0f, -std::sin(heading)), up, forward);
        m_rifle.muzzle.setRow(3, Vec3(100, 10, 100));
    };
    constexpr float c_toEnemy = 1.5707964f;
    constexpr float c_swing = 0.25f;
    constexpr int c_swingSteps = 50;
    BotManager& manager = *m_main->getBotManager();
    kesk::vd::ActionBuffer& actions = player->getActionBuffer();
    kesk::vd::PlayerAction action;
    while (actions.pop(action)) {
    }
    bool lay = false;
    struct Press {
        int pass;
        float heading;
    };
    std::vector<Press> presses;
    const auto step = [&](int pass, float heading, float pitch) {
        holdRifle(heading, pitch);
        manager.action(1.0);
        m_main->advanceTime(0.05f);
        kesk::vd::PlayerInput input;
        while (actions.pop(action)) {
            kesk::vd::unpackPlayerInput(action.m_input, input);
            if (input.m_values[io::c_PILie] == 1.0f) {
                lay = true;
                // The soldier takes the pose its key asks for.
                body.stance = 2;
            }
            if (input.m_values[io::c_PIFire] != 0.0f) presses.push_back({pass, heading});
        }
    };
    // Settling: the bot decides and starts its plan with the rifle held away from the enemy.
    for (int i = 0; i < 10; ++i) step(0, 0.0f, 0.0f);
    ASSERT_EQ(bot.getCurrentBehaviour(), behaviour);
    auto* wrapper = dynamic_cast<BAPIWFire*>(bot.getCurrentPlan());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->getTarget(), target);
    const InfanteryFireChoice& choice = *builder->getChoice(&bot);
    EXPECT_EQ(builder->getModeState(&bot)->mode, FMFire);
    EXPECT_EQ(choice.weaponIndex, 0);
    EXPECT_GE(choice.fireCount, 2);
    EXPECT_LE(choice.fireCount, 4);
    EXPECT_TRUE(choice.changePose);
    EXPECT_EQ(choice.pose, 3) << "lying, the first pose tried, sees the enemy in the open";
    EXPECT_TRUE(lay) << "the lie-down key was pressed";
    EXPECT_TRUE(presses.empty()) << "fired with the rifle held away";

    for (int pass : {1, 2}) {
        const float pitch = pass == 1 ? 0.15f : 0.0f;
        for (int i = 0; i <= c_swingSteps; ++i)
            step(pass, c_toEnemy - c_swing + 2.0f * c_swing * float(i) / float(c_swingSteps), pitch);
    }
    ASSERT_FALSE(presses.empty()) << "never fired on the level pass";
    for (const Press& press : presses) {
        EXPECT_EQ(press.pass, 2) << "fired high, at heading " << press.heading;
        // A step is 0.01 rad: the press follows the closest pass by a step or two.
        EXPECT_LT(std::fabs(press.heading - c_toEnemy), 0.035f) << "fired off the enemy";
    }
    BotMain::setBasicWeights(nullptr);
}

}  // namespace
}  // namespace bbfiretest
