// A merger of urgency generators: its winner by strict maximum, its flag, change and evaluation answers over its
// children, and nesting.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "AI/UrgencyMerger.h"
#include "support/BotFakes.h"

namespace urgencymergertest {
namespace {

using kesk::vd::ai::UrgencyGenerator;
using kesk::vd::ai::UrgencyMerger;
using testsupport::FakeBehaviour;

// Sets up mergers over fake children whose urgency, flag and change answers are given by hand,
// then compares the merger's answers, and the counters the fakes keep, with what is expected. A
// merger is built from a count and an array of child pointers, in which null stands for an empty
// slot. The urgency getters are read after a commit, because the winner they report is the one
// that commit chose. The counters show which children were asked or committed, so the tests pin
// the order of the questions and where they stop as well as the answers.
constexpr float c_nan = std::numeric_limits<float>::quiet_NaN();

TEST(UrgencyMergerTest, TheStrictlyGreatestUrgencyAboveZeroWinsAndTheLowestSlotOnATie) {
    struct Case {
        const char* what;
        std::vector<float> urgencies;
        std::vector<bool> empty;
        int winner;  // -1 for none
        float result;
    };
    // In the first case slot 1 takes the lead with 0.7, and slot 2's equal 0.7 is not greater, so
    // slot 1 keeps it. The lead starts at zero, which is why zero and negative urgencies yield no
    // winner. A comparison with NaN is false, so 0.2 wins from slot 1.
    const Case cases[] = {
        {"0.3 0.7 0.7", {0.3f, 0.7f, 0.7f}, {false, false, false}, 1, 0.7f},
        {"all zero", {0.0f, 0.0f, 0.0f}, {false, false, false}, -1, 0.0f},
        {"all negative", {-0.5f, -1.0f}, {false, false}, -1, 0.0f},
        {"a NaN never wins", {c_nan, 0.2f}, {false, false}, 1, 0.2f},
        {"empty slots between", {0.0f, 0.4f, 0.0f, 0.9f}, {true, false, true, false}, 3, 0.9f},
        {"every slot empty", {0.0f, 0.0f}, {true, true}, -1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fake is made for an empty slot too, so an index means the same child in both lists and
        // the empty slot's fake can be checked for zero commits.
        std::vector<std::unique_ptr<FakeBehaviour>> owned;
        std::vector<UrgencyGenerator*> slots;
        for (size_t i = 0; i < c.urgencies.size(); ++i) {
            owned.push_back(std::make_unique<FakeBehaviour>(uint8_t(i), 0));
            owned.back()->urgency = c.urgencies[i];
            // No case expects 0.5, so an answer taken from this old committed value would fail.
            owned.back()->committed = 0.5f;
            slots.push_back(c.empty[i] ? nullptr : owned.back().get());
        }
        auto behaviours = [&](size_t i) -> FakeBehaviour& { return *owned[i]; };
        UrgencyMerger merger(int32_t(slots.size()), slots.data());
        EXPECT_EQ(merger.commitUrgency(nullptr), c.result);
        EXPECT_EQ(merger.getSelected(), c.winner < 0 ? nullptr : &behaviours(size_t(c.winner)));
        // The losers are committed as well as the winner, the one with the NaN urgency included.
        for (size_t i = 0; i < owned.size(); ++i) EXPECT_EQ(behaviours(i).commits, c.empty[i] ? 0 : 1) << i;
        if (c.winner < 0) {
            EXPECT_EQ(merger.getUrgency(nullptr), 0.0f);
            EXPECT_EQ(merger.getCommittedUrgency(nullptr), 0.0f);
        } else {
            // Raising the winner after the commit separates the two getters: the current urgency
            // follows to 2, the committed one stays at the case's result.
            behaviours(size_t(c.winner)).urgency = 2.0f;
            EXPECT_EQ(merger.getUrgency(nullptr), 2.0f) << "the winner's current urgency";
            EXPECT_EQ(merger.getCommittedUrgency(nullptr), c.result);
        }
        // Committed again with nothing changed: the same winner.
        if (c.winner >= 0) behaviours(size_t(c.winner)).urgency = c.result;
        merger.commitUrgency(nullptr);
        EXPECT_EQ(merger.getSelected(), c.winner < 0 ? nullptr : &behaviours(size_t(c.winner)));
    }
}

TEST(UrgencyMergerTest, FlagAndChangeAreConjunctionsThatStopAtTheFirstFalse) {
    FakeBehaviour a(0, 0), b(1, 0), c(2, 0);
    // The null entry must be passed over, not counted as false, or the flag could not become true
    // below.
    UrgencyGenerator* slots[] = {&a, nullptr, &b, &c};
    UrgencyMerger merger(4, slots);
    a.flag = c.flag = true;
    EXPECT_FALSE(merger.getFlag(nullptr));
    EXPECT_EQ(c.flagAsks, 0) << "asked after the first false";
    b.flag = true;
    EXPECT_TRUE(merger.getFlag(nullptr));
    a.changed = true;
    EXPECT_FALSE(merger.hasChanged(nullptr, 0.87f, 1.15f));
    EXPECT_EQ(c.changeAsks, 0);
    b.changed = c.changed = true;
    EXPECT_TRUE(merger.hasChanged(nullptr, 0.87f, 1.15f));

    // With no child to say no, both conjunctions hold; with no child to say yes, no evaluation is
    // needed.
    UrgencyGenerator* emptySlots[] = {nullptr, nullptr};
    UrgencyMerger none(2, emptySlots);
    EXPECT_TRUE(none.getFlag(nullptr));
    EXPECT_TRUE(none.hasChanged(nullptr, 0.87f, 1.15f));
    EXPECT_FALSE(none.needsEvaluation(nullptr, 0.87f, 1.15f));
    EXPECT_EQ(none.commitUrgency(nullptr), 0.0f);
}

TEST(UrgencyMergerTest, EvaluationIsNeededAsSoonAsOneChildChangedOrHasItsFlag) {
    struct Case {
        const char* what;
        bool changed[3];
        bool flag[3];
        bool needed;
        // Questions each child was asked: change, then flag.
        int changeAsks[3];
        int flagAsks[3];
    };
    // A child is asked for its change first and for its flag if that was false, and the first yes
    // ends the walk. In the second case child 0 answers no twice, child 1 says no and then yes,
    // and child 2 is left alone: 1, 1, 0 for both questions.
    const Case cases[] = {
        {"nothing", {false, false, false}, {false, false, false}, false, {1, 1, 1}, {1, 1, 1}},
        {"a flag without a change", {false, false, false}, {false, true, false}, true, {1, 1, 0}, {1, 1, 0}},
        {"a change, its flag unasked", {true, false, false}, {false, false, false}, true, {1, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case so that the counts start from zero.
        FakeBehaviour children[] = {{0, 0}, {1, 0}, {2, 0}};
        UrgencyGenerator* slots[] = {&children[0], &children[1], &children[2]};
        for (int i = 0; i < 3; ++i) {
            children[i].changed = c.changed[i];
            children[i].flag = c.flag[i];
        }
        UrgencyMerger merger(3, slots);
        EXPECT_EQ(merger.needsEvaluation(nullptr, 0.87f, 1.15f), c.needed);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(children[i].changeAsks, c.changeAsks[i]) << i;
            EXPECT_EQ(children[i].flagAsks, c.flagAsks[i]) << i;
        }
    }
}

TEST(UrgencyMergerTest, ANestedMergerReportsItsLeafWinnerAndResetsReachEveryChild) {
    FakeBehaviour inner1(0, 0), inner2(1, 0), outer1(2, 0);
    inner1.urgency = 0.4f;
    inner2.urgency = 0.8f;
    outer1.urgency = 0.6f;
    UrgencyGenerator* innerSlots[] = {&inner1, &inner2};
    UrgencyMerger inner(2, innerSlots);
    UrgencyGenerator* outerSlots[] = {&outer1, &inner};
    UrgencyMerger outer(2, outerSlots);
    // The outer commit commits the inner merger, which commits both its leaves and offers 0.8
    // against the 0.6 of slot 0.
    EXPECT_EQ(outer.commitUrgency(nullptr), 0.8f);
    EXPECT_EQ(outer.getSelected(), &inner2) << "the leaf, not the inner merger";
    EXPECT_EQ(inner1.commits, 1);
    EXPECT_EQ(inner2.commits, 1);
    // The count is of the merger's own slots, not of the three leaves.
    EXPECT_EQ(outer.getCount(), 2);
    outer.reset(nullptr);
    EXPECT_EQ(inner1.resets + inner2.resets + outer1.resets, 3);
}

}  // namespace
}  // namespace urgencymergertest
