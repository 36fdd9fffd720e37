// A bot's memory in a real world: one entry per object, the cyclic re-test within the budget, lost and forgotten,
// the lists by side, and the danger that fire events make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "AI/AIFireEvent.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/BotSensesFixture.h"

namespace botmemorytest {
namespace {

using namespace botsenses;
using kesk::vd::ai::AIFireEvent;
using kesk::vd::ai::BotMain;
using kesk::vd::ai::MemoryEntry;

class BotMemoryTest : public BotSensesTest {
protected:
    void SetUp() override {
        BotSensesTest::SetUp();
        me = boxed("soldier", Vec3(0, 12, 0), 1);
        face(me, 0, 1);
        bot = &addBot(me, 1);
        // The view the memory pass tests against is set by sight.
        sense(*bot);
    }
    // The bot saw the object at its origin.
    void sight(IObject* object) { bot->reportSighting(handle(object, 1), Vec3(), -1, info(object, 1)); }
    // Null when the bot holds no entry. Tests ask again after each pass instead of keeping the
    // pointer, because a pass may forget the entry.
    MemoryEntry* entry(IObject* object) { return bot->getMemoryEntry(handle(object, 1)); }
    // Counts over the enemy list alone, so a neutral entry that is lost does not show here.
    size_t lostCount() const {
        size_t lost = 0;
        for (MemoryEntry* e : bot->getEnemyEntries()) lost += e->lost ? 1 : 0;
        return lost;
    }
    // The six values are all different and add up to 21, and the value at index i is i + 1, so a
    // result shows which value was picked. Tests that pass the event to addFireEvent do not delete
    // it afterwards.
    AIFireEvent* event(float time, bool flag, float decay = 0.5f) {
        const float values[6] = {1, 2, 3, 4, 5, 6};
        return AIFireEvent::create(Vec3(), Vec3(0, 0, 1), values, 6, flag, time, decay);
    }

    IObject* me = nullptr;
    BotMain* bot = nullptr;
};

TEST_F(BotMemoryTest, AnObjectSightedTwiceInAFrameHasOneEntryWithTheFirstPoint) {
    IObject* enemy = boxed("jeep", Vec3(0, 12, 20), 2);
    clock.time = 5.0f;
    bot->reportSighting(handle(enemy, 1), Vec3(0, 0.5f, 0), 3, info(enemy, 1));
    // Both the point and the bone differ from the first report, so taking over either one would
    // show below.
    bot->reportSighting(handle(enemy, 1), Vec3(1, 1, 1), 4, info(enemy, 1));
    EXPECT_EQ(bot->getMemorySize(), 1u);
    MemoryEntry* e = entry(enemy);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->localPoint, Vec3(0, 0.5f, 0));
    EXPECT_EQ(e->boneIndex, 3);
    EXPECT_EQ(e->worldPoint, Vec3(0, 12.5f, 20)) << "the point in the object's frame, in the world";
    EXPECT_FALSE(e->lost);
    EXPECT_FLOAT_EQ(info(enemy, 1)->getLastSeenTime(), 5.0f);
    EXPECT_EQ(bot->getMemoryEntry(handle(me, 1)), nullptr);
}

// What a plan tells the bot of an object (its notify statement) is counted on the object's entry while the bot
// remembers it, kept through later sightings, and gone with the entry.
TEST_F(BotMemoryTest, NotificationsCountOnTheEntryOfARememberedObjectOnly) {
    IObject* enemy = boxed("jeep", Vec3(0, 12, 20), 2);
    EXPECT_FALSE(bot->addSensedNotification(handle(enemy, 1), 2)) << "not sensed yet";
    sight(enemy);
    ASSERT_NE(entry(enemy), nullptr);
    // The 2 refused before the sighting was not kept anywhere: the entry starts at 0.
    EXPECT_EQ(entry(enemy)->notifications, 0);
    EXPECT_TRUE(bot->addSensedNotification(handle(enemy, 1), 2));
    EXPECT_TRUE(bot->addSensedNotification(handle(enemy, 1), -5));
    sight(enemy);
    EXPECT_EQ(entry(enemy)->notifications, -3);
    // Plan values may add up past the word: it wraps as a 32-bit counter does (an overflow would be undefined).
    EXPECT_TRUE(bot->addSensedNotification(handle(enemy, 1), INT32_MAX));
    // From -3, adding INT32_MAX gives 2147483644; 4 more is 2147483648, one past the maximum,
    // which wraps to INT32_MIN.
    EXPECT_TRUE(bot->addSensedNotification(handle(enemy, 1), 4));
    EXPECT_EQ(entry(enemy)->notifications, INT32_MIN);
    bot->resetAfterDeath();
    EXPECT_FALSE(bot->addSensedNotification(handle(enemy, 1), 1)) << "the memory went with the death";
    sight(enemy);
    EXPECT_EQ(entry(enemy)->notifications, 0) << "a new entry starts again";
}

TEST_F(BotMemoryTest, AHiddenObjectIsLostAtItsFirstFailedTestAndForgottenMoreThanSixtySecondsLater) {
    IObject* enemy = boxed("jeep", Vec3(0, 12, 20), 2);
    sight(enemy);
    updateMemory(*bot);
    ASSERT_NE(entry(enemy), nullptr);
    EXPECT_FALSE(entry(enemy)->lost) << "in plain sight";
    ASSERT_EQ(bot->getEnemyEntries().size(), 1u);

    env.blockAll = true;
    // Cleared so that the count below covers the next pass alone.
    env.lines.clear();
    clock.time = 1.0f;
    updateMemory(*bot);
    ASSERT_NE(entry(enemy), nullptr);
    EXPECT_TRUE(entry(enemy)->lost);
    EXPECT_FLOAT_EQ(entry(enemy)->lostTime, 1.0f);
    EXPECT_EQ(env.lines.size(), 3u) << "its position, the point last seen and a new point";
    for (const SenseEnvironment::Line& line : env.lines) EXPECT_FLOAT_EQ(line.threshold, 0.75f);

    // Lost at 1, so 61 - 1 is exactly 60 and the limit is not yet passed.
    clock.time = 61.0f;
    updateMemory(*bot);
    EXPECT_NE(entry(enemy), nullptr) << "sixty seconds lost is not yet more than sixty";
    // Sighted again while lost, it is revived with the new point.
    bot->reportSighting(handle(enemy, 1), Vec3(0, 1, 0), 2, info(enemy, 1));
    ASSERT_NE(entry(enemy), nullptr);
    EXPECT_FALSE(entry(enemy)->lost);
    EXPECT_EQ(entry(enemy)->boneIndex, 2);
    // The lines are still blocked, so the revived entry is lost anew at 62. Had it kept its old
    // lost time of 1, it would already go here; instead it goes at 122.5, after 60.5 s.
    clock.time = 62.0f;
    updateMemory(*bot);
    clock.time = 122.5f;
    updateMemory(*bot);
    EXPECT_EQ(entry(enemy), nullptr);
    EXPECT_TRUE(bot->getEnemyEntries().empty());
}

TEST_F(BotMemoryTest, ASoldierThatBoardsAVehicleIsForgottenAtItsSecondFailedTest) {
    IObject* soldier = boxed("soldier", Vec3(0, 12, 20), 2);
    IObject* standing = boxed("soldier", Vec3(5, 12, 20), 2);
    sight(soldier);
    sight(standing);
    env.blockAll = true;
    // In a vehicle it has a parent: its object is no root any more.
    soldier->setFlags(0, kesk::orn2::world::root);
    clock.time = 1.0f;
    updateMemory(*bot);
    ASSERT_NE(entry(soldier), nullptr);
    EXPECT_TRUE(entry(soldier)->lost);
    // One second lost is far short of sixty. Both soldiers share the same times and blocked lines,
    // so the cleared root flag alone explains why one goes and the other stays.
    clock.time = 2.0f;
    updateMemory(*bot);
    EXPECT_EQ(entry(soldier), nullptr) << "forgotten regardless of time";
    ASSERT_NE(entry(standing), nullptr) << "one on the ground waits its sixty seconds";
    EXPECT_TRUE(entry(standing)->lost);
    soldier->setFlags(kesk::orn2::world::root, 0);
}

TEST_F(BotMemoryTest, TheListsGoBySideAndAFriendIsForgottenAtTheRebuild) {
    // The bot is on side 1: sides 2 and 3 both count as enemies, side 0 as neutral.
    IObject* enemy = boxed("jeep", Vec3(0, 12, 20), 2);
    IObject* neutral = boxed("jeep", Vec3(5, 12, 20), 0);
    IObject* turncoat = boxed("jeep", Vec3(-5, 12, 20), 3);
    for (IObject* object : {enemy, neutral, turncoat}) sight(object);
    updateMemory(*bot);
    EXPECT_EQ(bot->getEnemyEntries().size(), 2u);
    ASSERT_EQ(bot->getNeutralEntries().size(), 1u);
    EXPECT_EQ(bot->getNeutralEntries()[0], entry(neutral));

    ai(turncoat)->setSide(1);
    // With no budget at most one entry is re-tested, and in plain sight that would not forget it,
    // so the change of side must be what removes the turncoat.
    double none = 0.0;
    bot->updateMemory(&none);
    EXPECT_EQ(entry(turncoat), nullptr);
    ASSERT_EQ(bot->getEnemyEntries().size(), 1u);
    EXPECT_EQ(bot->getEnemyEntries()[0], entry(enemy));
    EXPECT_EQ(bot->getMemorySize(), 2u);
}

TEST_F(BotMemoryTest, APassWithoutTimeRetestsOneEntryInTurnAndStillRebuildsTheLists) {
    IObject* enemies[] = {boxed("jeep", Vec3(-5, 12, 20), 2), boxed("jeep", Vec3(0, 12, 20), 2),
                          boxed("jeep", Vec3(5, 12, 20), 2)};
    for (IObject* object : enemies) sight(object);
    env.blockAll = true;
    // One pass more than there are entries: the lost count goes 1, 2, 3 and stays at 3 as the turn
    // comes round to an entry already lost. The clock stands still, so none is forgotten.
    for (size_t pass = 1; pass <= 4; ++pass) {
        env.lines.clear();
        double none = 0.0;
        bot->updateMemory(&none);
        EXPECT_EQ(lostCount(), std::min<size_t>(pass, 3)) << "pass " << pass;
        EXPECT_EQ(env.lines.size(), 3u) << "at most three line tests an entry";
        EXPECT_EQ(bot->getEnemyEntries().size(), 3u);
    }
}

TEST_F(BotMemoryTest, AnObjectWhoseHandleStopsResolvingIsForgotten) {
    IObject* enemy = boxed("jeep", Vec3(0, 12, 20), 2);
    sight(enemy);
    // Taken while the object still exists; the look-up at the end needs it after the destroy.
    const uint32_t gone = handle(enemy, 1);
    enemy->destroy();
    w.world.objects->updateCullers();
    updateMemory(*bot);
    EXPECT_EQ(bot->getMemoryEntry(gone), nullptr);
    // A look-up by a dead handle could fail with the entry still held, so the size is checked too.
    EXPECT_EQ(bot->getMemorySize(), 0u);
}

// ---- danger ----

TEST_F(BotMemoryTest, DangerSumsEachEventWeightedByItsFlagAndFadingWithItsAge) {
    updateMemory(*bot);
    EXPECT_EQ(bot->getDanger(), 0.0f);
    EXPECT_EQ(bot->getDangerOwnType(), 0.0f);
    EXPECT_EQ(bot->getDangerRecent(), 0.0f);

    // Used as an index into the event's six values, hence the range checks; the value expected
    // there is own + 1.
    const int32_t own = info(me, 1)->getPhysical()->getStrengthType();
    ASSERT_GE(own, 0);
    ASSERT_LT(own, 6);
    struct Case {
        bool flag;
        float weight;
    };
    // A set flag weighs ten times as much: the sum 21, halved by age, gives 105 with the flag and
    // 10.5 without.
    for (const Case& c : {Case{true, 10.0f}, Case{false, 1.0f}}) {
        SCOPED_TRACE(c.flag);
        // Removes the event of the case before, which would otherwise add to this one's danger.
        bot->resetAfterDeath();
        clock.time = 100.0f;
        bot->addFireEvent(event(98.0f, c.flag), 7);
        ASSERT_EQ(bot->getFireEvents().size(), 1u);
        updateMemory(*bot);
        // Aged 2 s at a decay of 0.5: the values count half.
        EXPECT_FLOAT_EQ(bot->getDanger(), c.weight * 21.0f / 2.0f);
        EXPECT_FLOAT_EQ(bot->getDangerOwnType(), c.weight * float(own + 1) / 2.0f);
        EXPECT_FLOAT_EQ(bot->getDangerRecent(), float(own + 1) / 2.0f) << "the newest of each key, unweighted";
        float time = 0.0f;
        EXPECT_TRUE(bot->getLastFireTime(7, &time));
        EXPECT_EQ(time, 98.0f);
    }
    float time = 0.0f;
    // For a key without events the call returns false and still writes the time, as -1000.
    EXPECT_FALSE(bot->getLastFireTime(8, &time));
    EXPECT_EQ(time, -1000.0f);
    bot->resetAfterDeath();
    EXPECT_TRUE(bot->getFireEvents().empty());
    EXPECT_EQ(bot->getDanger(), 0.0f);
    EXPECT_FALSE(bot->getLastFireTime(7, &time));
}

TEST_F(BotMemoryTest, TwentyEventsAreKeptThreeSecondsUnlessTheNewestOfTheirKey) {
    clock.time = 0.5f;
    // Eighteen of key 9 and one of key 5 at 0, the newest of key 9 at 0.5.
    for (int i = 0; i < 18; ++i) bot->addFireEvent(event(0.0f, false), 9);
    AIFireEvent* lone = event(0.0f, false);
    bot->addFireEvent(lone, 5);
    AIFireEvent* newest = event(0.5f, false);
    bot->addFireEvent(newest, 9);
    updateMemory(*bot);
    EXPECT_EQ(bot->getFireEvents().size(), 20u) << "all fresh";

    // The events from 0 are now 3.5 s old and over the limit; the newest of key 9 is exactly 3 s
    // old. The lone event stays only because it is the newest of key 5.
    clock.time = 3.5f;
    updateMemory(*bot);
    // Sixty seconds over twenty events: older than 3 s goes, but for the newest of each key.
    const std::vector<kesk::vd::ai::FireEventRef>& kept = bot->getFireEvents();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].event, lone);
    EXPECT_EQ(kept[0].key, 5u);
    EXPECT_EQ(kept[1].event, newest);
    float time = 0.0f;
    EXPECT_TRUE(bot->getLastFireTime(9, &time));
    EXPECT_EQ(time, 0.5f);

    // Two keys keep their newest event 150 s; past that the key goes, and its event at the next pass.
    clock.time = 150.4f;
    // Key 5's event is 150.4 s old and key 9's 149.9 s, so only key 5 goes. Its event outlives
    // this pass and needs a second one to be dropped.
    updateMemory(*bot);
    EXPECT_TRUE(bot->getLastFireTime(9, &time));
    EXPECT_FALSE(bot->getLastFireTime(5, &time));
    EXPECT_EQ(bot->getFireEvents().size(), 2u);
    updateMemory(*bot);
    EXPECT_EQ(bot->getFireEvents().size(), 1u);
}

TEST_F(BotMemoryTest, AFireEventKeepsAtLeastSixValues) {
    const float two[2] = {4, 5};
    AIFireEvent* short_ = AIFireEvent::create(Vec3(), Vec3(), two, 2, true, 0.0f, 1.0f);
    ASSERT_NE(short_, nullptr);
    // Two values were given, so indexes 2 to 5 are filled with zero; index 6 lies past the count
    // and also answers 0.
    EXPECT_EQ(short_->getValueCount(), 6u);
    EXPECT_EQ(short_->getValue(1), 5.0f);
    EXPECT_EQ(short_->getValue(5), 0.0f);
    EXPECT_EQ(short_->getValue(6), 0.0f);
    EXPECT_EQ(short_->m_flag, 1);
    // This event was never handed to a bot, so the test deletes it itself.
    delete short_;
}

}  // namespace
}  // namespace botmemorytest
