/*
 * Checks the active kit part from its console settings to its behaviour tick by tick. Most tests
 * create a template with console lines, make a part from it, feed player input through update and
 * compare the resulting states, heat, acceleration or animation calls. Others cover replicated
 * firing through updateFromState, the messages sent to child objects, and the predicate behind the
 * headroom test. The expected numbers follow from a tick of 1/30 second, so a change of the tick
 * rate or of the order of steps inside update shows up here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/Io/Input/PlayerInputMap.h"
#include "KitFixture.h"

namespace worldtest {
namespace activekitparttest {
namespace {

constexpr uint32_t c_fire = io::c_PIFire;
constexpr uint32_t c_use = io::c_PIUse;

// What the part asks of its animation, in order: "r" a restart, a digit a state played.
class RecordingAnimation final : public IKitPartAnimation {
public:
    void restart() override { calls += "r"; }
    void play(int32_t state) override { calls += std::to_string(state); }
    std::string calls;
};

// Marks each id as present and stores its value, since an input needs both to count as pressed.
// The id indexes the value array directly, so it must be a valid input id.
kesk::vd::PlayerInput pressing(std::initializer_list<std::pair<uint32_t, float>> values) {
    kesk::vd::PlayerInput input;
    for (const auto& [id, value] : values) {
        input.setPresent(id, true);
        input.m_values[id] = value;
    }
    return input;
}

class ActiveKitPartTest : public KitFixture {
protected:
    ActiveKitPart* part(const std::vector<std::string>& lines) {
        // The counter gives each template a name of its own, so a test can make several parts.
        auto* t = dynamic_cast<ActiveKitPartTemplate*>(plain("ActiveKitPart", "part" + std::to_string(++m_made), lines));
        EXPECT_NE(t, nullptr);
        ActiveKitPart* p = make<ActiveKitPart>(t);
        // All parts of a test write to the same recording. Tests that check the calls clear it
        // first, so that earlier entries are not counted.
        if (p) p->setAnimation(&animation);
        return p;
    }
    // The states after each tick of the same input.
    std::vector<int32_t> ticks(ActiveKitPart* p, const kesk::vd::PlayerInput& input, int32_t count, uint32_t flags = 0) {
        // Runs real updates one after the other, so heat, burst timing and the on or off state
        // carry over between ticks and between calls.
        std::vector<int32_t> seen;
        for (int32_t i = 0; i < count; ++i) {
            p->update(input, flags, &player);
            seen.push_back(p->getState());
        }
        return seen;
    }

    RecordingAnimation animation;
    TestGamePlayer player{3, "p"};
    int32_t m_made = 0;
};

// Rates per second are kept per tick, seconds as ticks and the frequency as its period; each answers in the
// console's unit.
TEST_F(ActiveKitPartTest, TheConsoleUnitsAreKeptPerTick) {
    struct Case {
        const char* command;
        const char* value;
        // A pointer to member, so one loop can check a different field for each row.
        float ActiveKitPartTemplate::*field;
        float stored;
    };
    // At 30 ticks a second, 15 per second is kept as 0.5 per tick and 0.5 seconds as 15 ticks,
    // while a frequency of 10 becomes a period of 0.1 seconds. Damping and burstTime are kept as
    // typed.
    const Case cases[] = {
        {"activeHeatIncrement", "15", &ActiveKitPartTemplate::m_activeHeatIncrement, 0.5f},
        {"passiveHeatIncrement", "3", &ActiveKitPartTemplate::m_passiveHeatIncrement, 0.1f},
        {"coolingFactor", "6", &ActiveKitPartTemplate::m_coolingFactor, 0.2f},
        {"activeEffectPersistance", "0.5", &ActiveKitPartTemplate::m_activeEffectPersistance, 15.0f},
        {"burstFrequency", "10", &ActiveKitPartTemplate::m_burstPeriod, 0.1f},
        {"damping", "0.25", &ActiveKitPartTemplate::m_damping, 0.25f},
        {"burstTime", "2", &ActiveKitPartTemplate::m_burstTime, 2.0f},
    };
    auto* t = dynamic_cast<ActiveKitPartTemplate*>(plain("ActiveKitPart", "jet"));
    ASSERT_NE(t, nullptr);
    // The default, read before the loop below sets damping to 0.25.
    EXPECT_EQ(run("ObjectTemplate.damping"), "1");
    for (const Case& c : cases) {
        EXPECT_EQ(run(std::string("ObjectTemplate.") + c.command + " " + c.value), "") << c.command;
        EXPECT_FLOAT_EQ(t->*c.field, c.stored) << c.command;
        // Reading back must undo the conversion and give the very text that was typed.
        EXPECT_EQ(run(std::string("ObjectTemplate.") + c.command), c.value) << c.command;
    }
    EXPECT_EQ(run("ObjectTemplate.setActiveAcceleration 1/2/3"), "");
    EXPECT_EQ(t->m_activeAcceleration, Vec3(1, 2, 3));
    EXPECT_EQ(run("ObjectTemplate.setTrigger PIFire"), "");
    EXPECT_EQ(t->m_trigger, io::c_PIFire);
    EXPECT_EQ(run("ObjectTemplate.addToPossitiveMask IsLying"), "");
    EXPECT_EQ(run("ObjectTemplate.addToPossitiveMask IsCrouching"), "");
    // The two calls add up instead of replacing each other: 0x40 for lying and 0x20 for crouching.
    EXPECT_EQ(t->m_positiveMask, 0x60u);
    EXPECT_EQ(run("ObjectTemplate.boneName"), "Invalid bone name index") << "the kit part commands serve it too";
    EXPECT_TRUE(t->isActive());
}

// The pose is chosen from the state bits first, then lying before crouching; "Empty" names no animation.
TEST_F(ActiveKitPartTest, TheAnimationOverridesFollowThePose) {
    // No plain lying animations are set, only a lying fallback, so that the lying row can show the
    // two lookups working apart.
    auto* t = dynamic_cast<ActiveKitPartTemplate*>(plain(
        "ActiveKitPart", "jet",
        {"ObjectTemplate.setDefaultAnims Empty someAnim", "ObjectTemplate.setInAirAnims up down",
         "ObjectTemplate.setCrouchingAnims low empty", "ObjectTemplate.setLyingFallbackAnimOverride flat",
         "ObjectTemplate.setInAirFallbackAnimOverride Empty"}));
    ASSERT_NE(t, nullptr);
    struct Case {
        uint32_t flags;
        uint32_t stateBits;
        // A bit set of the names found: 1 for the first, 2 for the second, 3 for both and 0 for
        // none.
        int32_t anims;
        const char* first;
        const char* second;
        const char* fallback;  // null: none
    };
    // State bits of 0x4000 alone choose the in-air pair, even with both pose flags set. With 0x10
    // or 0x2000 added, the pose decides again. When lying and crouching are both set, lying wins.
    // The word Empty is dropped from a pair in either case of its first letter, but comes back
    // unchanged as a fallback.
    const Case cases[] = {
        {0, 0, 2, "", "someAnim", nullptr},
        {0x40 | 0x20, 0x4000, 3, "up", "down", "Empty"},
        {0, 0x4010, 2, "", "someAnim", nullptr},
        {0x20, 0x6000, 1, "low", "", nullptr},
        {0x40 | 0x20, 0, 0, "", "", "flat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(c.stateBits));
        // The preset text shows that getFallbackAnim leaves its output alone when it returns
        // false.
        std::string first, second, fallback = "untouched";
        EXPECT_EQ(t->getAnims(first, second, c.flags, c.stateBits), c.anims);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        EXPECT_EQ(t->getFallbackAnim(fallback, c.flags, c.stateBits), c.fallback != nullptr);
        EXPECT_EQ(fallback, c.fallback ? c.fallback : "untouched");
    }
}

// Only a present id with a value above 0.5 presses; an unknown name is stored as -1 and never presses.
TEST_F(ActiveKitPartTest, ATriggerFiresOnlyWhenPressedAboveAHalf) {
    struct Case {
        const char* trigger;
        kesk::vd::PlayerInput input;
        int32_t state;
    };
    kesk::vd::PlayerInput absent;
    // The value is stored without marking the id as present, so even a full 1.0 must not press.
    absent.m_values[c_fire] = 1.0f;
    const Case cases[] = {
        {"PIFire", pressing({{c_fire, 0.51f}}), AKPSFiring},
        {"PIFire", pressing({{c_fire, 0.5f}}), AKPSReady},
        {"PIFire", pressing({{c_fire, 0.0f}}), AKPSReady},
        {"PIFire", absent, AKPSReady},
        {"PIBogus", pressing({{c_fire, 1.0f}, {c_use, 1.0f}}), AKPSReady},
    };
    for (const Case& c : cases) {
        ActiveKitPart* p = part({std::string("ObjectTemplate.setTrigger ") + c.trigger});
        // A new part reports blocked until its first update works out the real state.
        EXPECT_EQ(p->getState(), AKPSBlocked) << "no activater: on from the start";
        EXPECT_EQ(ticks(p, c.input, 1), std::vector<int32_t>{c.state}) << c.trigger;
    }
    ActiveKitPart* p = part({"ObjectTemplate.setTrigger PIBogus"});
    EXPECT_EQ(p->getActiveTemplate()->m_trigger, static_cast<io::PlayerInputMap>(-1));
}

// 0.5 heat a firing: two firings, then blocked and shown overheated every tick until cooling takes heat below 1.
TEST_F(ActiveKitPartTest, HeatBlocksAfterTwoFiringsUntilCooled) {
    // 15 per second is 0.5 heat per firing tick, so heat goes 0, 0.5, 1.0 and the third tick finds
    // the limit reached.
    ActiveKitPart* p = part({"ObjectTemplate.setTrigger PIFire", "ObjectTemplate.activeHeatIncrement 15"});
    // Drops whatever was recorded while the part was being made.
    animation.calls.clear();
    const kesk::vd::PlayerInput fire = pressing({{c_fire, 1.0f}});
    EXPECT_EQ(ticks(p, fire, 4), (std::vector<int32_t>{AKPSFiring, AKPSFiring, AKPSBlocked, AKPSBlocked}));
    EXPECT_FLOAT_EQ(p->getHeat(), 1.0f);
    // The part's state is only blocked; the reason, overheating, shows in the animation state
    // alone.
    EXPECT_EQ(p->getAnimationState(), AKPSOverheated);
    EXPECT_EQ(animation.calls, "r0r0r2r2") << "the overheated state is played again each tick";
    EXPECT_EQ(p->getAcceleration(), Vec3());

    // Set on the template of a living part and effective from the next tick. 6 per second is 0.2
    // per tick. The first tick still sees heat 1.0, stays blocked and cools to 0.8. The second
    // fires, which gives 0.8 + 0.5 - 0.2 = 1.1. The state is therefore chosen before the cooling
    // is applied.
    p->getActiveTemplate()->setCoolingFactor(6.0f);
    EXPECT_EQ(ticks(p, fire, 2), (std::vector<int32_t>{AKPSBlocked, AKPSFiring}));
    // Compared with a tolerance because the value is built up from several rounded float steps.
    EXPECT_NEAR(p->getHeat(), 1.1f, 1e-5f);
}

TEST_F(ActiveKitPartTest, ABurstFrequencyOfTenFiresAgainOnTheFourthTick) {
    // The period is 0.1 seconds, or three ticks. After a firing three ticks are only ready and the
    // fourth fires, so shots lie four ticks apart while the trigger is held.
    ActiveKitPart* p = part({"ObjectTemplate.setTrigger PIFire", "ObjectTemplate.burstFrequency 10",
                             "ObjectTemplate.setActiveAcceleration 0/9/0",
                             "ObjectTemplate.setPassiveAcceleration 0/1/0"});
    const kesk::vd::PlayerInput fire = pressing({{c_fire, 1.0f}});
    EXPECT_EQ(ticks(p, fire, 1), std::vector<int32_t>{AKPSFiring});
    // The active acceleration applies in the firing tick itself.
    EXPECT_EQ(p->getAcceleration(), Vec3(0, 9, 0));
    EXPECT_EQ(ticks(p, fire, 4), (std::vector<int32_t>{AKPSReady, AKPSReady, AKPSReady, AKPSFiring}));
    // With the trigger released and nothing overhead, the passive acceleration takes over.
    p->update(kesk::vd::PlayerInput(), 0, &player);
    EXPECT_TRUE(p->hasHeadroom());
    EXPECT_EQ(p->getAcceleration(), Vec3(0, 1, 0));
}

// Every bit of the positive mask must be set and none of the negative one.
TEST_F(ActiveKitPartTest, TheMasksBlockThePosesTheyExclude) {
    struct Case {
        const char* line;
        uint32_t flags;
        int32_t state;
    };
    // 0x40 is lying and 0x20 crouching. The extra 0x8 shows that bits outside the positive mask do
    // no harm, and 0x20 with 0x40 that one bit of the negative mask is enough to block.
    const Case cases[] = {
        {"ObjectTemplate.addToPossitiveMask IsLying", 0x40, AKPSFiring},
        {"ObjectTemplate.addToPossitiveMask IsLying", 0x40 | 0x8, AKPSFiring},
        {"ObjectTemplate.addToPossitiveMask IsLying", 0x20, AKPSBlocked},
        {"ObjectTemplate.addToPossitiveMask IsLying", 0, AKPSBlocked},
        {"ObjectTemplate.addToNegativeMask IsCrouching", 0x20, AKPSBlocked},
        {"ObjectTemplate.addToNegativeMask IsCrouching", 0x20 | 0x40, AKPSBlocked},
        {"ObjectTemplate.addToNegativeMask IsCrouching", 0x40, AKPSFiring},
    };
    for (const Case& c : cases) {
        ActiveKitPart* p = part({"ObjectTemplate.setTrigger PIFire", c.line});
        EXPECT_EQ(ticks(p, pressing({{c_fire, 1.0f}}), 1, c.flags), std::vector<int32_t>{c.state})
            << c.line << " with " << c.flags;
    }
}

// With an activater a part starts off; a press switches it on, a press while on switches it off. An activater the
// reader does not know starts it off for good.
TEST_F(ActiveKitPartTest, TheActivaterSwitchesThePartOffAndOn) {
    ActiveKitPart* p = part({"ObjectTemplate.setTrigger PIFire", "ObjectTemplate.setActivater PIUse"});
    EXPECT_EQ(p->getState(), AKPSSwitchedOff);
    const kesk::vd::PlayerInput fire = pressing({{c_fire, 1.0f}});
    // While the part is off the trigger is ignored and the state does not change.
    EXPECT_EQ(ticks(p, fire, 2), (std::vector<int32_t>{AKPSSwitchedOff, AKPSSwitchedOff}));
    // The tick that switches the part on leaves it blocked; it can fire from the next tick on.
    EXPECT_EQ(ticks(p, pressing({{c_use, 1.0f}}), 1), std::vector<int32_t>{AKPSBlocked});
    EXPECT_EQ(ticks(p, fire, 1), std::vector<int32_t>{AKPSFiring});
    animation.calls.clear();
    // Both inputs in one tick: the trigger is handled first and the activater last, so the part
    // fires once and still ends switched off.
    EXPECT_EQ(ticks(p, pressing({{c_fire, 1.0f}, {c_use, 1.0f}}), 1), std::vector<int32_t>{AKPSSwitchedOff});
    EXPECT_EQ(animation.calls, "r0r4") << "it fired, then went off";

    ActiveKitPart* never = part({"ObjectTemplate.setTrigger PIFire", "ObjectTemplate.setActivater PIBogus"});
    EXPECT_EQ(never->getState(), AKPSSwitchedOff);
    kesk::vd::PlayerInput everything;
    // Presses each valid id at full value, so no input at all can switch this part on.
    for (uint32_t id = 0; id < kesk::vd::c_playerInputCount; ++id) {
        everything.setPresent(id, true);
        everything.m_values[id] = 1.0f;
    }
    EXPECT_EQ(ticks(never, everything, 3), (std::vector<int32_t>(3, AKPSSwitchedOff)));
}

// A replicated firing holds for one state-driven tick, then the part is ready; without a controlling player
// nothing happens.
TEST_F(ActiveKitPartTest, TheStateDrivenUpdateAppliesAReplicatedFiringOnce) {
    // 3 per second is 0.1 heat per firing tick. The passive increment is 0 so that any heat seen
    // comes from firing.
    ActiveKitPart* p = part({"ObjectTemplate.activeHeatIncrement 3", "ObjectTemplate.passiveHeatIncrement 0"});
    // Stands for a state received by replication; no input is involved.
    p->setState(AKPSFiring);
    p->updateFromState();
    // Without a player above the part the call returns without using up the firing, which is still
    // there for the next one.
    EXPECT_EQ(p->getState(), AKPSFiring);
    EXPECT_FLOAT_EQ(p->getHeat(), 0.0f) << "no player above it";

    CarryingSoldier* soldier = carrier();
    soldier->addChild(p);
    // Once the player controls the soldier above the part, the same call takes effect.
    ASSERT_TRUE(soldier->enter(&player, false));
    animation.calls.clear();
    p->updateFromState();
    EXPECT_EQ(p->getState(), AKPSFiring);
    EXPECT_FLOAT_EQ(p->getHeat(), 0.1f);
    p->updateFromState();
    EXPECT_EQ(p->getState(), AKPSReady);
    // One entry for two updates: the tick that returns to ready plays nothing.
    EXPECT_EQ(animation.calls, "r0");
    EXPECT_FLOAT_EQ(p->getHeat(), 0.1f);
    EXPECT_FALSE(p->isEffectOn()) << "replication sets the effect flag, not this update";
}

// A part that writes each message it gets as its template's name and the message.
class RecordingPart final : public Bundle {
public:
    RecordingPart(BundleTemplate* t, std::vector<std::string>& log) : Bundle(t), m_log(log) {}
    void handleMessage(uint32_t message, uint32_t) override {
        // The template smoke getting message 1 is logged as smoke1.
        m_log.push_back(m_template->getName() + std::to_string(message));
    }

private:
    std::vector<std::string>& m_log;
};

// The child of the effect template is switched on by a firing and stays on for the persistence's ticks and one
// more; the other children get the opposite message.
TEST_F(ActiveKitPartTest, TheEffectChildStaysOnForItsPersistence) {
    auto* smoke = dynamic_cast<BundleTemplate*>(plain("Bundle", "smoke"));
    auto* flame = dynamic_cast<BundleTemplate*>(plain("Bundle", "flame"));
    auto* t = dynamic_cast<ActiveKitPartTemplate*>(plain(
        "ActiveKitPart", "jet", {"ObjectTemplate.setTrigger PIFire", "ObjectTemplate.defaultEffectTemplate smoke"}));
    ASSERT_TRUE(smoke && flame && t);
    // Written straight to the field, which counts ticks, so no conversion from seconds takes
    // place.
    t->m_activeEffectPersistance = 1.0f;
    std::vector<std::string> log;
    auto* p = dynamic_cast<ActiveKitPart*>(t->createObject());
    ASSERT_NE(p, nullptr);
    // Flame is added first, so the effect child has to be found by its template and not by its
    // place among the children.
    p->addChild(new RecordingPart(flame, log));
    p->addChild(new RecordingPart(smoke, log));
    adopt(p);
    ASSERT_NE(p->getEffectChild(), nullptr);
    EXPECT_EQ(p->getEffectChild()->m_template, smoke);

    const kesk::vd::PlayerInput fire = pressing({{c_fire, 1.0f}});
    // This local hides the fixture's ticks helper, so the loop below calls update itself.
    std::vector<std::vector<std::string>> ticks;
    for (const kesk::vd::PlayerInput& input : {fire, kesk::vd::PlayerInput(), kesk::vd::PlayerInput(),
                                               kesk::vd::PlayerInput()}) {
        log.clear();
        p->update(input, 0, &player);
        // Sorted so that the check does not depend on the order in which the children are told.
        std::sort(log.begin(), log.end());
        ticks.push_back(log);
        if (ticks.size() == 1) {
            EXPECT_TRUE(p->isEffectOn());
        }
    }
    // Message 1 switches a child on and 0 off. The firing tick turns smoke on and flame off. Smoke
    // is told again for one tick of persistence and one more, and flame hears nothing. The fourth
    // tick swaps them back.
    EXPECT_EQ(ticks, (std::vector<std::vector<std::string>>{
                         {"flame0", "smoke1"}, {"smoke1"}, {"smoke1"}, {"flame1", "smoke0"}}));
    EXPECT_FALSE(p->isEffectOn());
}

// Only colliding root objects other than the soldier's own root block the headroom; with nothing above it is clear.
TEST_F(ActiveKitPartTest, TheHeadroomTestSeesCollidingRootsOtherThanTheOwnOne) {
    ItemTemplate* t = item("crate", 1);
    Item* own = make<Item>(t);
    Item* other = make<Item>(t);
    Item* part = make<Item>(t);
    // Makes own the root of part, so the headroom test at the end starts from a child object.
    own->addChild(part);
    forget(part);  // goes with its root
    struct Case {
        IObject* object;
        uint32_t flags;
        bool accepted;
    };
    // The first three rows show that both flags are needed. The last shows that the soldier's own
    // root is refused even with both.
    const Case cases[] = {
        {other, hasCollision | root, true},
        {other, hasCollision, false},
        {other, root, false},
        {own, hasCollision | root, false},
    };
    ObjectAbovePredicator above(own);
    for (const Case& c : cases) {
        const uint32_t saved = c.object->m_flags;
        // The flags are replaced outright for the check and put back afterwards, so later steps
        // and the teardown see the real ones.
        c.object->m_flags = c.flags;
        EXPECT_EQ(above.accept(c.object), c.accepted) << std::hex << c.flags;
        c.object->m_flags = saved;
    }
    // Callers can use this mask to filter objects, so it has to name the same two flags that
    // accept demands.
    EXPECT_EQ(above.getFlags(), hasCollision | root);
    EXPECT_TRUE(isHeadroomClear(part->getPosition(), part)) << "nothing collides above";
}

}  // namespace
}  // namespace activekitparttest
}  // namespace worldtest
