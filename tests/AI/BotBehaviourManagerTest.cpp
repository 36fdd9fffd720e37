#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "AI/AISettings.h"
#include "AI/BotBehaviourManager.h"
#include "AI/UrgeCurve.h"
#include "Engine/Core/LogMessage.h"
#include "support/BotFakes.h"
#include "support/LogCapture.h"

// The behaviour manager as the AI scripts drive it: the names of the behaviour ids, the factories behind the kind
// names, and the urge curves behaviours take by name.
namespace botbehaviourmanagertest {
namespace {

using namespace kesk::vd::ai;
using testsupport::FakeBehaviour;
using testsupport::FakePlanGenerator;

// What the fake builders saw last; the generators they made live until the next test.
struct Built {
    BBArguments arguments;
    std::string generatorClass;
    int generatorId = -1;
    std::vector<std::unique_ptr<FakePlanGenerator>> generators;
};
Built s_built;

BotBehaviour* buildBehaviour(const BBArguments& arguments) {
    s_built.arguments = arguments;
    auto* behaviour = new FakeBehaviour(arguments.id, 0);
    behaviour->setPlanGenerator(arguments.plan);
    behaviour->setUrgeCurve(arguments.curve);
    behaviour->setModifiers(arguments.modifiers);
    return behaviour;
}

PlanGenerator* buildPlanGenerator(const std::string& generatorClass, uint8_t id) {
    s_built.generatorClass = generatorClass;
    s_built.generatorId = id;
    s_built.generators.push_back(std::make_unique<FakePlanGenerator>());
    return s_built.generators.back().get();
}

class BotBehaviourManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_built = Built{};
        m_settings.setNBehaviours(10);
    }

    // Builds under the kind with the fake builders in place.
    std::unique_ptr<BotBehaviour> build(const std::string& name, const std::string& kind,
                                        const std::string& pattern, int mask = 0, const std::string& curve = "",
                                        float* modifiers = nullptr) {
        m_manager.setBuilders(kind, &buildBehaviour, &buildPlanGenerator);
        std::string error = "untouched";
        std::unique_ptr<BotBehaviour> behaviour(
            m_manager.constructBehaviour(name, kind, pattern, 7, mask, curve, modifiers, error));
        EXPECT_EQ(error, "untouched") << "a success leaves the caller's text";
        return behaviour;
    }

    AISettings m_settings;
    BotBehaviourManager m_manager;
};

TEST_F(BotBehaviourManagerTest, NamesIdsWithinTheCountAndForgetsThemOnClear) {
    EXPECT_EQ(botBehaviourManager, &m_manager);
    m_manager.setBehaviour(5, "X");
    for (int id = 0; id < 5; ++id) EXPECT_EQ(m_manager.getBehaviourName(id), "") << id;
    EXPECT_EQ(m_manager.getBehaviourName(5), "X");
    m_manager.setBehaviour(2, "A");
    EXPECT_EQ(m_manager.getBehaviourName(5), "X");
    EXPECT_EQ(m_manager.getBehaviourId("A"), 2);

    // Outside the count of 10 nothing changes.
    m_manager.setBehaviour(10, "Y");
    m_manager.setBehaviour(-1, "Y");
    EXPECT_EQ(m_manager.getBehaviourId("Y"), -1);
    EXPECT_EQ(m_manager.getBehaviourName(10), "");
    EXPECT_EQ(m_manager.getBehaviourName(-1), "");

    // Re-naming: the name follows to its new id, the old id keeps the name; names are case-sensitive.
    m_manager.setBehaviour(7, "X");
    EXPECT_EQ(m_manager.getBehaviourId("X"), 7);
    EXPECT_EQ(m_manager.getBehaviourName(5), "X");
    m_manager.setBehaviour(7, "Z");
    EXPECT_EQ(m_manager.getBehaviourId("X"), 7);
    EXPECT_EQ(m_manager.getBehaviourId("x"), -1);

    EXPECT_TRUE(m_manager.clear());
    for (const char* name : {"X", "A", "Z"}) EXPECT_EQ(m_manager.getBehaviourId(name), -1) << name;
    EXPECT_EQ(m_manager.getBehaviourName(5), "");
    // The factories stay.
    m_manager.setBehaviour(3, "A");
    EXPECT_NE(build("A", "BBIdle", "BBPIdle2d"), nullptr);
}

TEST_F(BotBehaviourManagerTest, NoCountSetNamesNothing) {
    AISettings fresh;  // publishes itself with no behaviour count
    m_manager.setBehaviour(0, "X");
    EXPECT_EQ(m_manager.getBehaviourId("X"), -1);
}

TEST_F(BotBehaviourManagerTest, ConstructFailuresSayWhy) {
    m_manager.setBehaviour(1, "Fire");
    struct Case {
        const char* name;
        const char* kind;
        const char* error;
    };
    const Case cases[] = {
        {"Nobody", "BBFire", "Error: Behaviour 'Nobody' doesn't exist"},
        // The name is looked up first: an unknown kind too still names the behaviour.
        {"Nobody", "NoSuchKind", "Error: Behaviour 'Nobody' doesn't exist"},
        {"Fire", "BBfire", "AIConsole::constructBehaviour, internal error"},
        {"Fire", "", "AIConsole::constructBehaviour, internal error"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(m_manager.constructBehaviour(c.name, c.kind, "BBPFire2d", 0, 0, "", nullptr, error), nullptr);
        EXPECT_EQ(error, c.error) << c.name << " " << c.kind;
    }
}

TEST_F(BotBehaviourManagerTest, AKindWithoutItsClassBuildsNothingAndSaysSo) {
    m_manager.setBehaviour(1, "Fire");
    vdtest::LogCapture log({kesk::orn2::c_DTWarning});
    std::string error = "untouched";
    // Every kind has its class now: one taken back stands for a kind still to come.
    ASSERT_TRUE(m_manager.setBuilders("BBFireGuided", nullptr, nullptr));
    EXPECT_EQ(m_manager.constructBehaviour("Fire", "BBFireGuided", "BBPFireGuided", 0, 0, "", nullptr, error),
              nullptr);
    EXPECT_TRUE(log.contains({"BBFireGuided", "cannot be built"}));
    EXPECT_FALSE(m_manager.setBuilders("BBfire", &buildBehaviour, &buildPlanGenerator));
}

TEST_F(BotBehaviourManagerTest, ThePatternPicksThePlanGeneratorOfTheKind) {
    m_manager.setBehaviour(4, "Avoid");
    m_manager.setBehaviour(6, "Go");
    struct Case {
        const char* kind;
        const char* pattern;
        const char* generatorClass;
    };
    const Case cases[] = {
        {"BBAvoid", "BBPAvoidCollision3d", "BBPAvoidCollision3d"},
        {"BBMoveTo", "BBPGotoWaypointInfantery", "BBPGotoWaypointSoldier"},
        {"BBFireGuided", "BBPFire2d", "BBPFire2d"},
    };
    for (const Case& c : cases) {
        s_built.generatorClass.clear();
        std::unique_ptr<BotBehaviour> behaviour = build("Avoid", c.kind, c.pattern);
        ASSERT_NE(behaviour, nullptr) << c.kind;
        EXPECT_EQ(s_built.generatorClass, c.generatorClass) << c.kind;
        EXPECT_EQ(s_built.generatorId, 4) << "the generator is built with the behaviour's id";
        EXPECT_EQ(behaviour->getId(), 4);
        EXPECT_EQ(s_built.arguments.flag, 7);
        EXPECT_NE(behaviour->getPlanGenerator(), nullptr);
    }

    // A pattern of another kind: built all the same, without a generator, and the typo is reported.
    vdtest::LogCapture log({kesk::orn2::c_DTWarning});
    s_built.generatorClass.clear();
    std::unique_ptr<BotBehaviour> behaviour = build("Go", "BBAvoid", "BBPIdle2d");
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->getPlanGenerator(), nullptr);
    EXPECT_EQ(s_built.generatorClass, "");
    EXPECT_TRUE(log.contains({"BBAvoid", "BBPIdle2d"}));
}

TEST_F(BotBehaviourManagerTest, TheMaskBecomesTheListForTheKindsThatTakeOne) {
    m_manager.setBehaviour(0, "B");
    m_manager.createUCConstant("Hold", 1.0f);
    float modifiers[10] = {};
    struct Case {
        const char* kind;
        int mask;
        std::list<unsigned char> list;
        bool takesCurve;
    };
    const Case cases[] = {
        {"BBFire", 5, {0, 2}, true},
        {"BBFire", 0, {}, true},
        {"BBScout", int(0x80000001u), {0, 31}, true},
        // Kinds without a list ignore the mask; the two plain kinds ignore curve and modifiers too.
        {"BBIdle", 5, {}, true},
        {"BBMoveToFixed", 5, {}, false},
        {"BBFireUnarmed", 5, {}, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<BotBehaviour> behaviour = build("B", c.kind, "", c.mask, "Hold", modifiers);
        ASSERT_NE(behaviour, nullptr) << c.kind;
        EXPECT_EQ(s_built.arguments.list, c.list) << c.kind << " " << c.mask;
        EXPECT_EQ(s_built.arguments.curve != nullptr, c.takesCurve) << c.kind;
        EXPECT_EQ(s_built.arguments.modifiers == modifiers, c.takesCurve) << c.kind;
    }
}

TEST_F(BotBehaviourManagerTest, ARecreatedCurveServesOnlyLaterBehaviours) {
    m_manager.setBehaviour(1, "Idle");
    EXPECT_EQ(m_manager.createUCConstant("Hold", 2.0f), "UCConstant created");
    std::unique_ptr<BotBehaviour> before = build("Idle", "BBIdle", "BBPIdle2d", 0, "Hold");
    EXPECT_EQ(m_manager.createUCLinear("Hold", 0.0f, 3.0f), "UCLinear created");
    std::unique_ptr<BotBehaviour> after = build("Idle", "BBIdle", "BBPIdle2d", 0, "Hold");
    ASSERT_NE(before->getUrgeCurve(), nullptr);
    ASSERT_NE(after->getUrgeCurve(), nullptr);
    // The earlier behaviour's curve is still alive and still its own.
    EXPECT_EQ(before->getUrgeCurve()->value(1.0f), 2.0f);
    EXPECT_EQ(after->getUrgeCurve()->value(1.0f), 3.0f);
    // An unregistered name gives no curve, and is no error.
    EXPECT_EQ(build("Idle", "BBIdle", "BBPIdle2d", 0, "Nope")->getUrgeCurve(), nullptr);
    EXPECT_EQ(m_manager.createUCXInverse("Inv", 1, 1, 1, 0), "UCXInverse created");
    EXPECT_NE(m_manager.getUrgeCurve("Inv"), nullptr);
    before.reset();
    after.reset();
    m_manager.clear();
    EXPECT_EQ(m_manager.getUrgeCurve("Hold"), nullptr);
}

TEST(UrgeCurveTest, ValuesHeldAtZeroFromBelowOnly) {
    struct Case {
        const UrgeCurve& curve;
        float x;
        float value;
    };
    const UCLinear linear(-1.0f, 2.0f);
    const UCXInverse inverse(1.0f, 1.0f, 1.0f, 0.0f);
    const UCXInverse shifted(1.0f, 0.0f, 1.0f, -2.0f);
    const UCConstant constant(-1.0f);
    const Case cases[] = {
        {linear, 1.0f, 1.0f},   {linear, 2.0f, 0.0f},    {linear, 3.0f, 0.0f},     {inverse, 0.0f, 1.0f},
        {inverse, 1.0f, 0.5f},  {inverse, 3.0f, 0.25f},  {shifted, 1.0f, 0.0f},    {shifted, 0.25f, 2.0f},
        {constant, 0.0f, -1.0f}, {constant, 100.0f, -1.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.curve.value(c.x), c.value) << c.x;
    // A division by zero is answered as computed, not held.
    EXPECT_TRUE(std::isinf(UCXInverse(1.0f, 0.0f, 1.0f, 0.0f).value(0.0f)));
    EXPECT_TRUE(std::isnan(UCLinear(std::numeric_limits<float>::quiet_NaN(), 0.0f).value(1.0f)));
}

}  // namespace
}  // namespace botbehaviourmanagertest
