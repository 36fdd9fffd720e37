// The info wrappers: each label's kind and what it keeps, the wrapped statement owned and run as the wrapper's own
// step (its flags and resource mask are the wrapper's), and the cover label behind an object taking the object's
// position when it is made.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIObject.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "support/AIWorld.h"
#include "support/PlanBot.h"
#include "support/ScriptedStatement.h"

namespace bapinfowrappertest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
using testsupport::ScriptedStatement;
using testsupport::stepPlan;

using Log = std::vector<std::string>;

// Holds the interpreter, the bot and the log that the scripted statements write to. Googletest
// makes a new fixture for each test, so run counts, log entries and bot state don't carry over
// from one test to the next. The bot keeps a plain pointer to the interpreter, which is declared
// first and therefore destroyed last.
class BAPInfoWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::enableAllDefaults(m_interpreter);
        m_bot.interpreter = &m_interpreter;
    }

    BAPInterpreter m_interpreter;
    testsupport::PlanBot m_bot;
    Log m_log;
};

TEST_F(BAPInfoWrapperTest, EachLabelRunsTheStatementItOwnsAsItsOwnStep) {
    const Vec3 at(3.0f, 4.0f, 5.0f);
    struct Case {
        int32_t kind;
        std::function<BAPInfoWrapper*(BAPStatement*)> make;
    };
    // Every row builds its wrapper around the statement handed in, with behaviour id 2, so the
    // checks in the loop are the same for all kinds. Some lambdas hold the position by reference,
    // which is valid because they run before this test returns.
    const Case cases[] = {
        {BAPInfoWrapper::c_fire, [](BAPStatement* s) { return new BAPIWFire(77, true, false, 5, 6, s, 2); }},
        {BAPInfoWrapper::c_moveTo, [&](BAPStatement* s) { return new BAPIWMoveTo(at, s, 2); }},
        {BAPInfoWrapper::c_idle, [&](BAPStatement* s) { return new BAPIWIdle(at, s, 2); }},
        {BAPInfoWrapper::c_roam, [](BAPStatement* s) { return new BAPIWRoam(9, s, 2); }},
        {BAPInfoWrapper::c_scout, [&](BAPStatement* s) { return new BAPIWScout(at, s, 2); }},
        {BAPInfoWrapper::c_takeCover, [&](BAPStatement* s) { return new BAPIWTakeCover(at, s, 2); }},
        {BAPInfoWrapper::c_change, [](BAPStatement* s) { return new BAPIWChange(11, s, 2); }},
    };
    for (const Case& c : cases) {
        m_log.clear();
        // The scripted statement finishes on its second run. Its mask has bits 0, 2 and 32 set, so
        // a wrapper that passed on just the low 32 bits would answer 5 and fail the mask check.
        auto* inner = new ScriptedStatement("inner", &m_log, 2, 0x1'0000'0005ull);
        // The wrapper takes the statement over, so inner must not be deleted here, and it may be
        // used only while the wrapper lives.
        std::unique_ptr<BAPInfoWrapper> wrapper(c.make(inner));
        EXPECT_EQ(wrapper->getInfoKind(), c.kind);
        EXPECT_EQ(wrapper->getType(), BAPSTInfoWrapper);
        EXPECT_TRUE(wrapper->executesItself());
        EXPECT_EQ(wrapper->getBehaviourId(), 2);
        EXPECT_EQ(wrapper->getWrapped(), inner);
        EXPECT_EQ(inner->getOwner(), wrapper.get());
        EXPECT_EQ(wrapper->getResourceMask(), 0x1'0000'0005ull) << c.kind;

        const auto first = stepPlan(*wrapper, m_bot);
        EXPECT_TRUE(first.ok);
        EXPECT_FALSE(first.finished);
        const auto second = stepPlan(*wrapper, m_bot);
        EXPECT_TRUE(second.ok);
        EXPECT_TRUE(second.finished) << c.kind;
        // Runs are counted over the statement's whole life, so 3 means the very next step. A
        // failing step is expected to report itself finished as well.
        inner->failAt = 3;
        const auto third = stepPlan(*wrapper, m_bot);
        EXPECT_FALSE(third.ok);
        EXPECT_TRUE(third.finished);
        // Three entries for three steps: one run of the inner statement per wrapper step, with the
        // failed one included.
        EXPECT_EQ(m_log, (Log{"inner", "inner", "inner"})) << c.kind;
        // The wrapper's deletion takes the inner statement with it (a leak fails the sanitized run).
    }
}

TEST_F(BAPInfoWrapperTest, TheLabelsKeepWhatTheirBuildersStore) {
    BAPIWFire fire(77, true, false, 5, 6, nullptr, 1);
    EXPECT_EQ(fire.getTarget(), 77u);
    EXPECT_TRUE(fire.getFlagA());
    EXPECT_FALSE(fire.getFlagB());
    EXPECT_EQ(fire.getValueA(), 5u);
    EXPECT_EQ(fire.getValueB(), 6u);
    EXPECT_EQ(fire.m_fireMode, -1) << "the fire builders store their mode after construction";
    EXPECT_EQ(BAPIWRoam(9, nullptr, 1).getValue(), 9u);
    EXPECT_EQ(BAPIWChange(11, nullptr, 1).getValue(), 11u);
    EXPECT_EQ(BAPIWScout(Vec3(1, 2, 3), nullptr, 1).getPosition(), Vec3(1, 2, 3));
    // Without a statement the step fails and finishes.
    const auto empty = stepPlan(fire, m_bot);
    EXPECT_FALSE(empty.ok);
    EXPECT_TRUE(empty.finished);
    // With nothing wrapped there is no mask to pass on, so the label claims no resources.
    EXPECT_EQ(fire.getResourceMask(), 0u);
}

TEST_F(BAPInfoWrapperTest, CoverBehindAnObjectTakesItsPositionWhenMadeAndNoneForAGoneHandle) {
    testsupport::AIWorld w;
    w.kind("wall", {AIObjectPlugInType::Physical});
    // The wall stands away from the origin on all three axes, so a position left at its default
    // can't pass for the wall's.
    const uint32_t wall = testsupport::AIWorld::ai(w.place("wall", Vec3(12.0f, 1.0f, -7.0f), 1))
                              ->getInformationHandle(1);
    const BAPIWTakeCover behind(wall, nullptr, 1);
    EXPECT_TRUE(behind.hasObject());
    EXPECT_EQ(behind.getObject(), wall);
    // No step has been run on the wrapper, so the position must come from the constructor's lookup
    // of the handle.
    EXPECT_EQ(behind.getPosition(), Vec3(12.0f, 1.0f, -7.0f));

    const BAPIWTakeCover gone(c_noHandle, nullptr, 1);
    // True even for a handle that leads nowhere: it tells that the label was made from an object
    // handle, not that the object exists. Code that needs a real position can't rely on this
    // answer alone.
    EXPECT_TRUE(gone.hasObject());
    EXPECT_EQ(gone.getPosition(), Vec3());

    const BAPIWTakeCover atPoint(Vec3(1, 2, 3), nullptr, 1);
    EXPECT_FALSE(atPoint.hasObject());
    EXPECT_EQ(atPoint.getPosition(), Vec3(1, 2, 3));
}

}  // namespace
}  // namespace bapinfowrappertest
