// The trigger entries: a press that lasts one step, a hold with its release condition, the stop conditions, and
// the weapon's inaccuracy set before a fire input from what the bot is in and what it aims at.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AISettings.h"
#include "AI/AIPlanInterpreter/EntryTrigger.h"
#include "AI/Weapon.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "support/NeutralWeapon.h"
#include "support/AIWorld.h"
#include "support/PlanBot.h"

namespace entrytriggertest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;
using testsupport::AIWorld;
using testsupport::PlanBot;

// A condition whose answer the test changes between steps.
class Switch final : public BAPCondition {
public:
    // The condition keeps a reference, not a copy, so the bool must outlive it. The tests declare
    // their bools before the statement that receives the Switch, and locals are destroyed in
    // reverse order.
    explicit Switch(bool& answer) : m_answer(answer) {}
    bool evaluate(Bot*) override { return m_answer; }
    int32_t getType() const override { return -1; }

private:
    bool& m_answer;
};

// What one step left behind: the two flags the entry set, and the input's value read after execute
// returned. The same struct serves as the expected row in the press table.
struct Step {
    bool ok;
    bool finished;
    float value;
};

// A template because the tests pass both entry classes. The flags start as ok and not finished, so
// an entry that leaves them alone reads as a step that goes on. execute must return true even when
// the step itself fails; failure shows only in ok.
template <typename E>
Step run(E& entry, BAPStatement& statement, PlanBot& bot, uint32_t input) {
    Step s{true, false, 0.0f};
    EXPECT_TRUE(entry.execute(&statement, &bot, &s.ok, &s.finished));
    s.value = bot.value(input);
    return s;
}

TEST(EntryTriggerTest, APressLastsOneStepAndAStopConditionEndsItReleasedAtOnce) {
    EntryTrigger entry;
    EXPECT_EQ(entry.getType(), BAPSTTrigger);
    struct Case {
        const char* name;
        bool start;
        bool stop;
        std::vector<Step> steps;
    };
    // Each row lists the steps run in turn on one statement. In the first, start stays true
    // throughout, yet the second step writes 0 and finishes: the press is over after one step
    // whatever the start condition says. In the last, the trigger neither presses nor finishes
    // while start is false.
    const Case cases[] = {
        {"start true, stop false", true, false, {{true, false, 1.0f}, {true, true, 0.0f}}},
        {"stop holds at once", true, true, {{true, true, 0.0f}}},
        {"waiting for its start", false, false, {{true, false, 0.0f}, {true, false, 0.0f}}},
    };
    for (const Case& c : cases) {
        PlanBot bot;
        // 5 is neither pressed nor released, so an expected 0 proves that the entry wrote the
        // input, even in a step that presses nothing.
        bot.input().m_values[14] = 5.0f;
        bool start = c.start;
        bool stop = c.stop;
        // The statement is built once per case, outside the step loop, because it carries the
        // pressed state from one step to the next. 0x4000 is 1 << 14, the bit of the input passed
        // first.
        BAPATrigger trigger(14, new Switch(start), new Switch(stop), 0x4000, 0, -1);
        bool everPressed = false;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step s = run(entry, trigger, bot, 14);
            everPressed = everPressed || s.value == 1.0f;
            EXPECT_EQ(s.ok, c.steps[i].ok) << c.name << " step " << i;
            EXPECT_EQ(s.finished, c.steps[i].finished) << c.name << " step " << i;
            EXPECT_EQ(s.value, c.steps[i].value) << c.name << " step " << i;
        }
        // With stop true from the beginning, a true start must not show as a press in any step.
        EXPECT_EQ(everPressed, c.start && !c.stop) << c.name;
    }
    // Only EntryTrigger has run in this test, so the slot at the ring's current index must hold
    // its path. Running another entry before this check would change what is found there.
    EXPECT_STREQ(planTraceRing.paths[planTraceRing.index], "AIPlanInterpreter/EntryTrigger");
}

TEST(EntryTriggerTest, AHeldInputStaysDownUntilItsReleaseConditionHolds) {
    EntryTriggerContinously entry;
    EXPECT_EQ(entry.getType(), BAPSTTriggerContinously);
    struct Phase {
        // press, release and stop are the answers the conditions give during the step; finished
        // and value are what the step must leave.
        bool press;
        bool release;
        bool stop;
        bool finished;
        float value;
    };
    struct Case {
        const char* name;
        bool withRelease;
        std::vector<Phase> phases;
    };
    // With a release condition, dropping press in the third step keeps the input at 1, and only
    // release in the fourth brings it to 0, without finishing. With none, the input follows press
    // down at once. Stopping finishes the statement but leaves the 1 in place, unlike
    // EntryTrigger, whose stop writes 0.
    const Case cases[] = {
        {"with a release condition",
         true,
         {{true, false, false, false, 1.0f},
          {true, false, false, false, 1.0f},
          {false, false, false, false, 1.0f},
          {false, true, false, false, 0.0f}}},
        {"without one", false, {{true, false, false, false, 1.0f}, {false, false, false, false, 0.0f}}},
        {"never held: the release condition does not keep it down",
         true,
         {{false, false, false, false, 0.0f}}},
        {"stopped while down stays down", true, {{true, false, false, false, 1.0f}, {true, false, true, true, 1.0f}}},
    };
    for (const Case& c : cases) {
        PlanBot bot;
        bool press = false, release = false, stop = false;
        BAPATriggerContinously held(8, new Switch(press), c.withRelease ? new Switch(release) : nullptr,
                                    new Switch(stop), 0x100, 0, -1);
        for (size_t i = 0; i < c.phases.size(); ++i) {
            const Phase& p = c.phases[i];
            // The answers are set before run because the Switches read these variables while the
            // entry executes.
            press = p.press;
            release = p.release;
            stop = p.stop;
            const Step s = run(entry, held, bot, 8);
            EXPECT_TRUE(s.ok) << c.name << " step " << i;
            EXPECT_EQ(s.finished, p.finished) << c.name << " step " << i;
            EXPECT_EQ(s.value, p.value) << c.name << " step " << i;
        }
    }
}

TEST(EntryTriggerTest, AnInputTheObjectDoesNotTakeIsNotWrittenAndTheStepGoesOn) {
    EntryTrigger entry;
    // Every bit is set except bit 14, so this bot takes all inputs but the one being triggered.
    PlanBot bot(~(uint64_t(1) << 14));
    bot.input().m_values[14] = 5.0f;
    BAPATrigger trigger(14, new BAPConTrue, new BAPConFalse, 0x4000, 0, -1);
    const Step first = run(entry, trigger, bot, 14);
    EXPECT_TRUE(first.ok);
    EXPECT_FALSE(first.finished);
    EXPECT_EQ(first.value, 5.0f);
    // The pressed state lives in the statement, not in the input. That is why the second step can
    // finish although the value never left 5.
    EXPECT_TRUE(trigger.isPressed());
    EXPECT_TRUE(run(entry, trigger, bot, 14).finished);
}

class RecordingWeapon final : public testsupport::NeutralWeapon {
public:
    float getLastFireTime() const override { return 0.0f; }
    float getNoiseRadius() const override { return 0.0f; }
    float getAmmoRefillRate() const override { return 0.0f; }
    int32_t addAmmo(int32_t rounds) override { return rounds; }
    // Keeps the arguments of each call in order, so a test can check both how often the entry set
    // the inaccuracy and with what.
    void setAimDeviation(float skill, float targetTime, float extra) override {
        calls.push_back({skill, targetTime, extra});
    }
    struct Call {
        float skill, targetTime, extra;
    };
    std::vector<Call> calls;
};

class EntryTriggerWeaponTest : public testing::Test {
protected:
    // A shooter of its own kind (information types copied when it is first seen), armed with the weapon.
    AIObject* shooter(const std::string& name, uint32_t types, bool secondary) {
        // The types and the secondary flag go on the template before the object is placed and its
        // handle is taken, since later changes would miss the copied information.
        AITemplate& made = w.kind(name, {AIObjectPlugInType::Armament});
        made.m_types = int32_t(types);
        made.m_secondary = secondary;
        AIObject* object = AIWorld::ai(w.place(name, Vec3(), 1));
        object->getArmament()->setWeapons({&weapon});
        object->getArmament()->setActiveWeapon(0, 1);
        return object;
    }
    uint32_t target(const std::string& name, uint32_t types) {
        w.kind(name, {AIObjectPlugInType::Physical}).m_types = int32_t(types);
        return AIWorld::ai(w.place(name, Vec3(10, 0, 0), 2))->getInformationHandle(1);
    }

    AIWorld w;
    AISettings settings;
    RecordingWeapon weapon;
};

TEST_F(EntryTriggerWeaponTest, AFireInputSetsTheWeaponsInaccuracyFromMountAndTarget) {
    // ITAir and ITNaval are bit positions, so they are shifted into masks before going into
    // m_types.
    const uint32_t air = 1u << ITAir;
    const uint32_t naval = 1u << ITNaval;
    const uint32_t plane = target("plane", air);
    const uint32_t truck = target("truck", 0);
    struct Case {
        const char* name;
        uint32_t input;
        uint32_t ownTypes;
        bool secondary;
        // 64 bits wide so that -1 cannot collide with an unsigned 32-bit handle.
        int64_t target;  // -1: none
        bool called;
        float trigger;
        float held;
    };
    // A secondary weapon at an aircraft gets 30 for a press and 3 for a hold; a primary one, or a
    // shooter of naval type, gets 10 and 1. A ground target or a shooter in the air still causes a
    // call, with 0. Without a target the call is made only from the air, and input 14 causes none.
    const Case cases[] = {
        {"mounted gun at an aircraft", 8, 0, true, plane, true, 30.0f, 3.0f},
        {"alternative fire too", 23, 0, true, plane, true, 30.0f, 3.0f},
        {"primary at an aircraft", 8, 0, false, plane, true, 10.0f, 1.0f},
        {"mounted on a ship at an aircraft", 8, naval, true, plane, true, 10.0f, 1.0f},
        {"at a ground target", 8, 0, true, truck, true, 0.0f, 0.0f},
        {"from the air", 8, air, true, plane, true, 0.0f, 0.0f},
        {"from the air, no target", 8, air, true, -1, true, 0.0f, 0.0f},
        {"no target", 8, 0, true, -1, false, 0.0f, 0.0f},
        {"not a fire input", 14, 0, true, plane, false, 0.0f, 0.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new name per case gives each shooter its own template, so one case's types cannot
        // carry over into the next.
        AIObject* own = shooter("shooter" + std::to_string(n++), c.ownTypes, c.secondary);
        PlanBot bot;
        bot.handle = own->getInformationHandle(1);
        bot.fireTarget = c.target < 0 ? -1 : int32_t(c.target);
        bot.fireTargetTime = 4.5f;
        EntryTrigger trigger;
        EntryTriggerContinously hold;
        BAPATrigger once(c.input, new BAPConTrue, new BAPConFalse, 0, 0, -1);
        BAPATriggerContinously held(c.input, new BAPConTrue, nullptr, new BAPConFalse, 0, 0, -1);
        // The weapon is shared by all cases of the fixture, so earlier calls must go before
        // counting.
        weapon.calls.clear();
        // The order fixes the indices below: calls[0] comes from the trigger entry, calls[1] from
        // the hold entry.
        const Step first = run(trigger, once, bot, c.input);
        const Step second = run(hold, held, bot, c.input);
        EXPECT_EQ(first.value, 1.0f) << c.name;
        EXPECT_EQ(second.value, 1.0f) << c.name;
        // An ASSERT, because the indexing below would read past the vector if a call were absent.
        ASSERT_EQ(weapon.calls.size(), c.called ? 2u : 0u) << c.name;
        if (!c.called) continue;
        EXPECT_EQ(weapon.calls[0].extra, c.trigger) << c.name;
        EXPECT_EQ(weapon.calls[1].extra, c.held) << c.name;
        EXPECT_EQ(weapon.calls[0].skill, 0.75f) << c.name;
        EXPECT_EQ(weapon.calls[0].targetTime, 4.5f) << c.name;
    }
}

TEST_F(EntryTriggerWeaponTest, ACurrentWeaponIndexWithoutAWeaponFailsWithoutPressing) {
    AIObject* own = shooter("emptyHands", 0, true);
    // Slot 0, the active one, is now empty while slot 1 holds a real weapon; the entries must fail
    // rather than fall back to it.
    own->getArmament()->setWeapons({nullptr, &weapon});
    own->getArmament()->setActiveWeapon(0, 1);
    PlanBot bot;
    bot.handle = own->getInformationHandle(1);
    bot.input().m_values[8] = 5.0f;
    BAPATrigger once(8, new BAPConTrue, new BAPConFalse, 0x100, 0, -1);
    BAPATriggerContinously held(8, new BAPConTrue, nullptr, new BAPConFalse, 0x100, 0, -1);
    EntryTrigger trigger;
    EntryTriggerContinously hold;
    // Both entries run, in this order, before the loop body starts. Each Step holds its own
    // reading of the input, so a press by either one would show.
    for (Step s : {run(trigger, once, bot, 8), run(hold, held, bot, 8)}) {
        EXPECT_FALSE(s.ok);
        EXPECT_TRUE(s.finished);
        EXPECT_EQ(s.value, 5.0f) << "nothing pressed";
    }
    // A failed step must not mark the statement as pressed or held either, as a later step would
    // act on that state.
    EXPECT_FALSE(once.isPressed());
    EXPECT_FALSE(held.isHeld());
}

}  // namespace
}  // namespace entrytriggertest
