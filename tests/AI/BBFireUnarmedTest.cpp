// The unarmed fire wish and the artillery driver's fire: what a bot without a gun of its own would like to fire
// at, and how the driver of a vehicle whose gun another bot mans bids for the gunner's target.
#include <gtest/gtest.h>

#include <vector>

#include "AI/BBFireArtilleryDriver.h"
#include "AI/BBFireLargeBore.h"
#include "AI/BBFireUnarmed.h"
#include "AI/ResponseCurve.h"
#include "AI/GunFireFixture.h"
#include "support/RecordingFire.h"

namespace bbfireunarmedtest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;
using testsupport::RecordingFire;
using vdtest::ChangeSeat;

class BBFireUnarmedTest : public vdtest::GunFireFixture {
protected:
    BBFireUnarmed& wish() {
        auto* made = new BBFireUnarmed(c_id, 0);
        m_settings->setVehicleBehaviour(0, c_id, made);
        return *made;
    }
};

TEST_F(BBFireUnarmedTest, TheWishReachesTheFireUrgencyWithin250AndTheBehaviourNeverBids) {
    struct Case {
        float distance;
        bool wished;
    };
    for (const Case& c : {Case{250.0f, true}, Case{250.1f, false}}) {
        BotMain& bot = tank();
        BBFireUnarmed& behaviour = wish();
        const uint32_t target = sensed(bot, Vec3(c.distance, 0, 0));
        const float before = bot.getFireUrgencySum();
        EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f), 0.0f) << c.distance;
        EXPECT_EQ(behaviour.getUrgency(&bot), 0.0f) << c.distance;
        // (1 + 0) × w 1 × area 1 / (dist × 0.3), then 0.33 for a unit of strength 1 against a threshold of 0: no.
        const float value = 1.0f / (c.distance * 1.5f * 0.2f);
        const float expected = c.wished ? fastRiseCurve(2.0f * value) : 0.0f;
        EXPECT_NEAR(behaviour.getFireWish(&bot), expected, 1e-7f) << c.distance;
        EXPECT_NEAR(bot.getFireUrgencySum() - before, expected, 1e-7f) << c.distance;
        EXPECT_EQ(uint32_t(behaviour.getTargetSlot(&bot)), c.wished ? target : uint32_t(-1)) << c.distance;
        EXPECT_EQ(bot.getFireTarget(), -1) << "the wish sets no target on the bot";
        if (!c.wished) continue;
        // A short update repeats the wish while the target resolves.
        EXPECT_EQ(behaviour.updateUrge(&bot, false, 1.0f), 0.0f);
        EXPECT_NEAR(bot.getFireUrgencySum() - before, 2.0f * expected, 1e-6f);
    }
}

TEST_F(BBFireUnarmedTest, AnOrderWithOneTargetWeighsThatTargetAlone) {
    for (const bool ordered : {false, true}) {
        BotMain& bot = tank();
        BBFireUnarmed& behaviour = wish();
        const uint32_t first = sensed(bot, Vec3(100, 0, 0));
        const uint32_t second = sensed(bot, Vec3(0, 0, 100));
        if (ordered) {
            order(bot, c_id, {}, {bot.getEnemyEntries().back()->handle});
            bot.getBehaviourRecord()->m_orderWeight = 3.0f;
        }
        behaviour.updateUrge(&bot, true, 1.0f);
        // Unordered, the earlier of the two equal ones in the bot's memory; ordered, the one named.
        const uint32_t earlier = bot.getEnemyEntries().front()->handle;
        ASSERT_TRUE(earlier == first || earlier == second);
        const uint32_t later = earlier == first ? second : first;
        EXPECT_EQ(uint32_t(behaviour.getTargetSlot(&bot)), ordered ? later : earlier) << ordered;
        const float value = (ordered ? 3.0f : 1.0f) / (100.0f * 1.5f * 0.2f);
        EXPECT_NEAR(behaviour.getFireWish(&bot), fastRiseCurve(2.0f * value), 1e-6f) << ordered;
    }
}

TEST_F(BBFireUnarmedTest, WithNoCandidateTheBotsTargetIsClearedAndTheBehavioursOwnStays) {
    BotMain& bot = tank();
    BBFireUnarmed& behaviour = wish();
    const uint32_t target = sensed(bot, Vec3(100, 0, 0));
    behaviour.updateUrge(&bot, true, 1.0f);
    ASSERT_GT(behaviour.getFireWish(&bot), 0.0f);
    ASSERT_EQ(uint32_t(behaviour.getTargetSlot(&bot)), target);
    // The enemy changes sides: nothing is left to value.
    aiObjectOf(m_enemies.back())->setSide(int32_t(c_side));
    bot.setFireTarget(int32_t(target));
    const float before = bot.getFireUrgencySum();
    EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(behaviour.getFireWish(&bot), 0.0f);
    EXPECT_EQ(bot.getFireUrgencySum(), before);
    EXPECT_EQ(bot.getFireTarget(), -1);
    EXPECT_EQ(uint32_t(behaviour.getTargetSlot(&bot)), target);
    EXPECT_TRUE(behaviour.getFlag(&bot)) << "with the target gone from the candidates a decision is asked for";
}

class BBFireArtilleryDriverTest : public vdtest::GunFireFixture {
protected:
    // A truck of the bot's side with a gun part, and its driver; the gun carries the cannon.
    BotMain& truck() {
        ChangeSeat& body = vehicle("carAI", Vec3(), int32_t(c_side));
        m_gunSeat = &gunnerSeat(body);
        BotMain& driver = seatedIn(body);
        info(*m_gunSeat)->getArmament()->getSource().setWeapons({&m_cannon});
        return driver;
    }
    BBFireArtilleryDriver& driverFire() {
        m_builder = new RecordingFire(c_id, 3);
        auto* made = new BBFireArtilleryDriver(c_id, 0, m_builder, {}, nullptr, nullptr);
        m_settings->setVehicleBehaviour(0, c_id, made);
        return *made;
    }

    ChangeSeat* m_gunSeat = nullptr;
    RecordingFire* m_builder = nullptr;
};

TEST_F(BBFireArtilleryDriverTest, AnEmptyGunLeavesOnlyTheFireWishAndAMannedOneBidsForTheGunnersTarget) {
    BotMain& driver = truck();
    BBFireArtilleryDriver& behaviour = driverFire();
    EXPECT_EQ(m_builder->getBehaviour(), &behaviour) << "the plan is the driver's";
    const uint32_t near = sensed(driver, Vec3(100, 0, 0));
    const uint32_t far = sensed(driver, Vec3(0, 0, 200));

    // The gun part is empty: no bid, no decision, only the wish for the nearer enemy.
    float before = driver.getFireUrgencySum();
    EXPECT_EQ(behaviour.updateUrge(&driver, true, 1.0f), 0.0f);
    EXPECT_FALSE(behaviour.getFlag(&driver));
    EXPECT_GT(driver.getFireUrgencySum() - before, 0.0f);
    EXPECT_EQ(uint32_t(behaviour.getUnarmed().getTargetSlot(&driver)), near);
    EXPECT_FALSE(m_builder->isPlanRequested(&driver));

    // A second bot takes the gun: the driver bids as the gun's own large-bore fire would for that bot.
    BotMain& gunner = seatedIn(*m_gunSeat);
    auto* recording = new RecordingFire(c_id + 1, 2);
    BBFireLargeBore gunnerFire(uint8_t(c_id + 1), 0, recording, {}, nullptr, nullptr);
    gunner.reportSighting(near, Vec3(), -1, m_table.resolve(near));
    gunner.reportSighting(far, Vec3(), -1, m_table.resolve(far));
    remember(gunner);
    const float gunnerBid = gunnerFire.updateUrge(&gunner, true, 1.0f);
    ASSERT_GT(gunnerBid, 0.0f);
    before = driver.getFireUrgencySum();
    const float bid = behaviour.updateUrge(&driver, true, 1.0f);
    EXPECT_GT(bid, 0.0f);
    EXPECT_EQ(behaviour.getUrgency(&driver), bid);
    EXPECT_EQ(m_builder->getTarget(&driver), recording->getTarget(&gunner)) << "the gunner's target";
    EXPECT_TRUE(m_builder->isPlanRequested(&driver));
    EXPECT_EQ(behaviour.getFlag(&driver), behaviour.getLargeBore().getFlag(&driver));
    EXPECT_TRUE(behaviour.getFlag(&driver)) << "a new target asks for a decision";
    EXPECT_EQ(driver.getFireUrgencySum() - before, bid) << "the bid, not the wish, reaches the fire urgency";

    // The gunner leaves: back to the wish.
    m_gunSeat->occupied = false;
    EXPECT_EQ(behaviour.updateUrge(&driver, true, 1.0f), 0.0f);
    EXPECT_FALSE(behaviour.getFlag(&driver));
}

}  // namespace
}  // namespace bbfireunarmedtest
