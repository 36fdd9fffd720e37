// The AI's collision handler: one record per bot index following one projectile, its pass test against the
// tracking distance, its getters and clear, and its owner; and the game's shots as it hears them, with real bots in
// a test world: a bot's own shot followed from its launch to where it came down, and fire events for the bots of
// other teams near a shot's line.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "AI/AICollisionHandler.h"
#include "AI/AIFireEvent.h"
#include "AI/AIMain.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/BotMain.h"
#include "AI/BotSensesFixture.h"
#include "AI/IAITimer.h"
#include "Engine/World/IAIMain.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IProjectile.h"
#include "Engine/World/SimpleObject.h"
#include "Engine/World/SimpleObjectTemplate.h"
#include "AI/MemoryEntry.h"
#include "support/NeutralWeapon.h"
#include "support/RestoreGlobal.h"

namespace aicollisionhandlertest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;

// Tracking point (0, 0, 10) puts the tracking distance at 10. The update at z 5 is short of it and
// becomes the last position; the one at z 11 is beyond it, raises the flag and is stored apart as
// the passing position, leaving the earlier one in place.
TEST(AICollisionHandlerTest, ARecordFollowsItsOwnProjectileUntilItPassesTheTrackingDistance) {
    AICollisionHandler handler;
    handler.follow(3, 40, Vec3(0, 0, 0), Vec3(0, 0, 10));
    // Record 4 has a tracking distance of 1, so an update for projectile 40 that reached it by
    // mistake would be seen at once.
    handler.follow(4, 41, Vec3(0, 0, 0), Vec3(0, 0, 1));
    handler.update(40, Vec3(0, 5, 5));
    EXPECT_FALSE(handler.getBotRecordFlag(3));
    EXPECT_EQ(*handler.getBotRecordVec1(3), Vec3(0, 5, 5));
    EXPECT_EQ(*handler.getBotRecordVec1(4), Vec3(0, 0, 0)) << "another projectile";
    handler.update(40, Vec3(0, 2, 11));
    EXPECT_TRUE(handler.getBotRecordFlag(3));
    EXPECT_EQ(*handler.getBotRecordVec2(3), Vec3(0, 2, 11));
    EXPECT_EQ(*handler.getBotRecordVec1(3), Vec3(0, 5, 5)) << "the last position before the pass";
    EXPECT_EQ(*handler.getBotRecordVec3(3), Vec3(0, 0, 10));
    // The value is the height 5 of the position before the pass. Neither the pass at height 2 nor
    // the later update at height 9 changes it.
    EXPECT_EQ(handler.getBotRecordValue(3), 5.0f);
    handler.update(40, Vec3(0, 9, 30));
    EXPECT_EQ(*handler.getBotRecordVec2(3), Vec3(0, 2, 11)) << "a passed record stops";
    EXPECT_EQ(handler.getBotRecordValue(3), 5.0f);
    handler.clearBotRecord(3);
    EXPECT_FALSE(handler.getBotRecordFlag(3));
    EXPECT_FALSE(handler.isFollowing(3));
    // This position lies within the tracking distance, so a record still following would store it.
    // Clearing drops the flag and the following but leaves the old positions readable.
    handler.update(40, Vec3(0, 1, 1));
    EXPECT_EQ(*handler.getBotRecordVec1(3), Vec3(0, 5, 5)) << "a cleared record is not followed";
    EXPECT_TRUE(handler.isFollowing(4));
}

TEST(AICollisionHandlerTest, AnIndexBeyondTheRecordsIsNeverKeptAndAnswersNeutrally) {
    AICollisionHandler handler;
    // Records are numbered from 0, so the count itself is the first index out of range.
    const uint32_t beyond = AICollisionHandler::c_recordCount;
    handler.follow(beyond, 7, Vec3(1, 1, 1), Vec3(2, 2, 2));
    handler.update(7, Vec3(5, 5, 5));
    handler.clearBotRecord(beyond);
    EXPECT_FALSE(handler.isFollowing(beyond));
    EXPECT_FALSE(handler.getBotRecordFlag(beyond));
    // The getters return pointers that are dereferenced here, so even for a bad index they must
    // point at a zero vector and not be null.
    EXPECT_EQ(*handler.getBotRecordVec1(beyond), Vec3());
    EXPECT_EQ(*handler.getBotRecordVec3(beyond), Vec3());
    EXPECT_EQ(handler.getBotRecordValue(beyond), 0.0f);
}

// The guards are declared before the main object, so on leaving the test early the main object is
// destroyed first and the globals are put back after it.
TEST(AICollisionHandlerTest, TheAIMainObjectKeepsTheHandlerFromItsInitUntilItGoes) {
    vdtest::RestoreGlobal<AICollisionHandler*> keep{aiCollisionHandler, nullptr};
    vdtest::RestoreGlobal<kesk::orn2::world::IAIMain*> keepMain{kesk::orn2::world::aiMain, nullptr};
    vdtest::RestoreGlobal<IAITimer*> keepTimer{aiTimer, nullptr};
    auto main = std::make_unique<AIMain>();
    EXPECT_EQ(aiCollisionHandler, nullptr);
    // Constructing the main object publishes no handler; init makes it and sets the global, and
    // destroying the main object sets the global back to null.
    main->init(0);
    ASSERT_NE(main->getCollisionHandler(), nullptr);
    EXPECT_EQ(aiCollisionHandler, main->getCollisionHandler());
    main.reset();
    EXPECT_EQ(aiCollisionHandler, nullptr);
}


namespace world = kesk::orn2::world;

// A projectile in the world as the handler reads it: who fired it, for which team, and from where.
class TestShell final : public world::SimpleObject, public world::IProjectile {
public:
    using SimpleObject::SimpleObject;
    // This and the next getters answer from the public fields below, which fire() fills in before
    // the handler hears of the shell.
    int32_t getAttackerId() const override { return shooter; }
    int32_t getAttackerTeam() const override { return team; }
    int32_t getWeaponId() const override { return -1; }
    Vec3 getLaunchPosition() const override { return launch; }
    float getDamageAt(int32_t, const Vec3&) const override { return 0.0f; }
    float getForceOnExplosion() const override { return 0.0f; }
    bool countsForTeamKill() const override { return false; }
    world::ProjectileTemplate* getProjectileTemplate() const override { return nullptr; }

    int32_t shooter = -1;
    int32_t team = -1;
    Vec3 launch;

private:
    // The private destructor keeps tests from deleting a shell or putting one on the stack; it has
    // to go through destroy().
    ~TestShell() override = default;
};

// Fixture for shots in the test world. It keeps the shells it fires and the one template they
// share, while the handler belongs to the world's AI main object.
class ShotFeedTest : public botsenses::BotSensesTest {
protected:
    // The shells go before the template they were built from. A test that destroys a shell itself
    // must first take it out of m_shells, or it would be destroyed twice.
    ~ShotFeedTest() override {
        for (TestShell* shell : m_shells) shell->destroy();
        if (m_shellTemplate) m_shellTemplate->release();
    }

    AICollisionHandler& handler() { return *w.main.getCollisionHandler(); }

    // A shell in the world fired by the player of that id for the team, from `launch`, where it is now.
    TestShell* fire(int32_t shooter, int32_t team, const Vec3& launch) {
        // The template is made at the first shot and reused by later ones, so the destructor has a
        // single reference to release.
        if (!m_shellTemplate)
            m_shellTemplate = static_cast<world::IObjectTemplate*>(
                world::SimpleObjectTemplate::create(world::IID_IObjectTemplate, 0));
        auto* shell = new TestShell(dynamic_cast<world::SimpleObjectTemplate*>(m_shellTemplate));
        shell->shooter = shooter;
        shell->team = team;
        shell->launch = launch;
        shell->setPosition(launch);
        m_shells.push_back(shell);
        // The handler reads the shooter during this call, so the fields and the position must be
        // set by now. The call goes through the engine's global, the way the game reaches the
        // handler.
        world::aiCollisionHandler->onProjectileFired(shell);
        return shell;
    }

    world::IObjectTemplate* m_shellTemplate = nullptr;
    std::vector<TestShell*> m_shells;
};

// This is the global of the engine's world namespace, not the one of the AI namespace tested
// above; fire() depends on it leading to the same handler.
TEST_F(ShotFeedTest, TheAIMainObjectHandsTheGameItsHandler) {
    EXPECT_EQ(world::aiCollisionHandler, &handler());
}

TEST_F(ShotFeedTest, ABotsShotIsFollowedInFlightAndItsLandingIsTheBotsResult) {
    world::IObject* body = boxed("soldier", Vec3(0, c_ground, 0), 1);
    BotMain& shooter = addBot(body, 1);
    // The tracking point is 50 away, so the flight position at z 20 and the landing at z 30 both
    // stay short of it, and the result must say that tracking was not passed.
    shooter.getShotFeedback().trackingPoint = Vec3(0, c_ground, 50);

    TestShell* shell = fire(shooter.getPlayerId(), 1, Vec3(0, c_ground + 1, 0));
    EXPECT_TRUE(handler().isFollowing(shooter.getBotIndex()));
    EXPECT_EQ(shooter.getShotFeedback().projectileId, shell->m_id);
    EXPECT_FALSE(shooter.getShotFeedback().readyForShot);

    shell->setPosition(Vec3(0, c_ground + 6, 20));
    // Moving the shell tells the handler nothing; it is the main object's update that carries the
    // new position into the record.
    w.main.update();
    EXPECT_EQ(*handler().getBotRecordVec1(shooter.getBotIndex()), Vec3(0, c_ground + 6, 20))
        << "each frame's position reaches the record";
    EXPECT_EQ(handler().getBotRecordValue(shooter.getBotIndex()), c_ground + 6);

    const Vec3 landing(0, c_ground, 30);
    // The impact ends the record and hands the result to the bot. The landing is kept apart from
    // the last tracked point, which stays at the position of the last update.
    handler().onProjectileImpact(shooter.getPlayerId(), shell->m_id, landing);
    const kesk::vd::ai::ShotFeedback& shot = shooter.getShotFeedback();
    EXPECT_TRUE(shot.resultPending);
    EXPECT_EQ(shot.impactPoint, landing);
    EXPECT_EQ(shot.lastTrackedPoint, Vec3(0, c_ground + 6, 20));
    EXPECT_FALSE(shot.passedTracking);
    EXPECT_FALSE(handler().isFollowing(shooter.getBotIndex())) << "the record is taken and cleared";

    // A shot while the result waits is not followed, nor kept to be fed.
    TestShell* second = fire(shooter.getPlayerId(), 1, Vec3(0, c_ground + 1, 0));
    EXPECT_FALSE(handler().isFollowing(shooter.getBotIndex()));
    EXPECT_NE(shooter.getShotFeedback().projectileId, second->m_id);
    EXPECT_EQ(handler().getFollowedProjectileCount(), 1u) << "the first until it ends";
    // An impact alone does not take the projectile off the handler's list of followed ones; being
    // told of its end does.
    handler().onProjectileEnded(shell);
    EXPECT_EQ(handler().getFollowedProjectileCount(), 0u);
}

TEST_F(ShotFeedTest, AShotThatEndsOrLeavesTheWorldLetsItsBotGo) {
    BotMain& shooter = addBot(boxed("soldier", Vec3(0, c_ground, 0), 1), 1);
    TestShell* ended = fire(shooter.getPlayerId(), 1, Vec3(0, c_ground + 1, 0));
    ASSERT_TRUE(handler().isFollowing(shooter.getBotIndex()));
    handler().onProjectileEnded(ended);
    EXPECT_FALSE(handler().isFollowing(shooter.getBotIndex()));
    EXPECT_EQ(handler().getFollowedProjectileCount(), 0u);

    // Another bot's shot whose projectile is taken out of the world with no end told.
    BotMain& other = addBot(boxed("soldier", Vec3(5, c_ground, 0), 1), 1);
    TestShell* gone = fire(other.getPlayerId(), 1, Vec3(5, c_ground + 1, 0));
    ASSERT_TRUE(handler().isFollowing(other.getBotIndex()));
    // The fixture must forget this shell before it is destroyed here, since its destructor
    // destroys whatever is still in m_shells.
    m_shells.erase(std::find(m_shells.begin(), m_shells.end(), gone));
    gone->destroy();
    // Nobody reported an end, so it is this update that has to notice the missing projectile and
    // release both the record and the list entry.
    w.main.update();
    EXPECT_FALSE(handler().isFollowing(other.getBotIndex()));
    EXPECT_EQ(handler().getFollowedProjectileCount(), 0u);
}

TEST_F(ShotFeedTest, BotsOfOtherTeamsNearAShotsLineTakeAFireEvent) {
    // The shooter, a bot of side 1 with its unit strengths, fires from the origin along +z to (0, ground, 100).
    w.kind("rifleman", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile, AIObjectPlugInType::Unit});
    auto* unit = static_cast<kesk::vd::ai::AITemplateUnit*>(
        w.templates.findTemplate("riflemanAI")->getPlugIn(AIObjectPlugInType::Unit));
    ASSERT_NE(unit, nullptr);
    // One strength for each of six target kinds, infantry first. The two that are not zero, 4 and
    // 2, make up the danger of 6 checked at the end.
    unit->m_battleStrength = {4, 0, 0, 0, 0, 2};
    BotMain& shooter = addBot(boxed("rifleman", Vec3(0, c_ground, 0), 1), 1);
    // Cases around a warning distance of 10, measured to the stretch flown and not to an endless
    // line: z 108 is 8 past the end at 100 and is warned, while z 111 is 11 past it and is not,
    // though it lies straight ahead.
    struct Case {
        const char* name;
        Vec3 at;
        uint32_t side;
        bool warned;
    } cases[] = {
        {"an enemy beside the line", Vec3(9.5f, c_ground, 50), 2, true},
        {"an enemy just beyond 10", Vec3(10.5f, c_ground, 50), 2, false},
        {"a friend on the line", Vec3(0, c_ground, 60), 1, false},
        {"an enemy near where it came down", Vec3(0, c_ground, 108), 2, true},
        {"an enemy beyond the end", Vec3(0, c_ground, 111), 2, false},
        {"a neutral bot on the line", Vec3(0, c_ground, 40), 0, true},
    };
    std::vector<BotMain*> bots;
    // Bots are added in the order of the cases, so bots[i] stands for cases[i] in the loop below.
    for (const Case& c : cases) bots.push_back(&addBot(boxed("soldier", c.at, int32_t(c.side)), c.side));
    // The clock is set before the shot because the events carry its time.
    clock.time = 12.5f;

    TestShell* shell = fire(shooter.getPlayerId(), 1, Vec3(0, c_ground, 0));
    handler().onProjectileImpact(shooter.getPlayerId(), shell->m_id, Vec3(0, c_ground, 100));
    for (size_t i = 0; i < bots.size(); ++i) {
        const auto& events = bots[i]->getFireEvents();
        ASSERT_EQ(events.size(), cases[i].warned ? 1u : 0u) << cases[i].name;
        if (!cases[i].warned) continue;
        const kesk::vd::ai::AIFireEvent& event = *events[0].event;
        EXPECT_EQ(events[0].key, 0xFFFFFFFFu) << "no shooter handle";
        EXPECT_EQ(event.m_flag, 0);
        EXPECT_EQ(event.m_time, 12.5f);
        EXPECT_EQ(event.m_decayRate, 1.0f);
        EXPECT_EQ(event.m_start, Vec3(0, c_ground, 0));
        EXPECT_EQ(event.m_end, Vec3(0, c_ground, 100));
        EXPECT_EQ(event.getValue(0), 4.0f) << "the shooter's strength against infantry";
        EXPECT_EQ(event.getValue(5), 2.0f);
    }
    EXPECT_TRUE(shooter.getFireEvents().empty()) << "nobody is warned of his own shot";

    // The warned bot's danger comes of it: 4 + 2 at age 0.
    updateMemory(*bots[0]);
    EXPECT_FLOAT_EQ(bots[0]->getDanger(), 6.0f);
}

TEST_F(ShotFeedTest, AHitOrAShotOfNoLengthWarnsFromWhereItWasFired) {
    BotMain& target = addBot(boxed("soldier", Vec3(0, c_ground, 20), 2), 2);
    // A shooter without a bot (a human) whose shell strikes an object at the target.
    TestShell* shell = fire(7, 1, Vec3(0, c_ground, 0));
    // The shell flew from z 0 to z 20, where the target stands, so a reported hit warns just as an
    // impact does, even with no struck object given.
    handler().onProjectileHit(shell, nullptr, Vec3(0, c_ground, 20));
    ASSERT_EQ(target.getFireEvents().size(), 1u);
    EXPECT_EQ(target.getFireEvents()[0].event->getValue(0), 0.0f) << "no strengths known of a shooter without one";
    // A shot that comes down where it was fired is that point.
    TestShell* dud = fire(7, 1, Vec3(0, c_ground, 15));
    // Start and end are the same point, so the distance is taken to that point: z 15 is 5 from the
    // target at z 20 and warns it.
    handler().onProjectileImpact(7, dud->m_id, Vec3(0, c_ground, 15));
    EXPECT_EQ(target.getFireEvents().size(), 2u);
    TestShell* far = fire(7, 1, Vec3(0, c_ground, 40));
    handler().onProjectileImpact(7, far->m_id, Vec3(0, c_ground, 40));
    // At z 40 the shot is 20 from the target, beyond 10, so the count stays at 2.
    EXPECT_EQ(target.getFireEvents().size(), 2u);
}

// A weapon whose last shot the test dates.
class DatedWeapon final : public testsupport::NeutralWeapon {
public:
    float getLastFireTime() const override { return firedAt; }
    // The default lies far in the past, so a weapon the test gives no date counts as fired before
    // one dated 5.
    float firedAt = -1000.0f;
};

// Fired and hit tallies are kept per weapon slot in the shooter's memory entry for its fire
// target, in units of the weapon's strength against that target's kind.
TEST_F(ShotFeedTest, AShotAtTheFireTargetIsTalliedForItsSlotAndItsHitNeverPastWhatWasFired) {
    // A tank of side 1 with two weapons; the second fired last. Its target, a soldier of side 2, fights as infantry.
    world::IObject* tank = boxed("tank", Vec3(0, c_ground, 0), 1);
    BotMain& shooter = addBot(tank, 1);
    DatedWeapon cannon;
    DatedWeapon gun;
    cannon.weaponTemplate.setStrength(CSTInfantry, 3);
    gun.weaponTemplate.setStrength(CSTInfantry, 10);
    gun.firedAt = 5.0f;
    // The order here sets the slots: the cannon is slot 0 and the gun slot 1. The gun was dated 5
    // and the cannon left at its default, so shots are credited to slot 1.
    ai(tank)->getArmament()->setWeapons({&cannon, &gun});
    world::IObject* enemy = boxed("soldier", Vec3(0, c_ground, 40), 2);
    world::IObject* crate = boxed("crate", Vec3(5, c_ground, 20), 0);
    const uint32_t target = handle(enemy, 1);
    // The enemy is reported as seen first, so that the shooter has a memory entry in which the
    // tallies can be kept.
    shooter.reportSighting(target, Vec3(), -1, info(enemy, 1));
    MemoryEntry* entry = shooter.getMemoryEntry(target);
    ASSERT_NE(entry, nullptr);

    // Without a fire target nothing is tallied.
    fire(shooter.getPlayerId(), 1, Vec3(0, c_ground + 1, 0));
    EXPECT_EQ(entry->fired[1], 0.0f);

    shooter.setFireTarget(int32_t(target));
    TestShell* first = fire(shooter.getPlayerId(), 1, Vec3(0, c_ground + 1, 0));
    TestShell* second = fire(shooter.getPlayerId(), 1, Vec3(0, c_ground + 1, 0));
    // Two shots at the gun's strength of 10 make 20; credited to the cannon they would have made 6
    // in slot 0.
    EXPECT_EQ(entry->fired[1], 20.0f) << "the last fired weapon's strength against infantry, twice";
    EXPECT_EQ(entry->fired[0], 0.0f);
    // The second shell strikes something other than the fire target, so its 10 stays in the fired
    // tally and adds nothing to the hits.
    handler().onProjectileHit(second, crate, Vec3(5, c_ground, 20));
    EXPECT_EQ(entry->hit[1], 0.0f) << "a miss";
    handler().onProjectileHit(first, enemy, Vec3(0, c_ground, 40));
    EXPECT_EQ(entry->hit[1], 10.0f);
    // Reporting the same projectile again must not raise the tally to 20.
    handler().onProjectileHit(first, enemy, Vec3(0, c_ground, 40));
    EXPECT_EQ(entry->hit[1], 10.0f) << "one hit a projectile";

    // Never more hit than fired.
    entry->fired[1] = 12.0f;
    TestShell* third = fire(shooter.getPlayerId(), 1, Vec3(0, c_ground + 1, 0));
    // The third shot added its own 10 to the fired tally, so it is set to 12 again. The hit would
    // bring the hit tally from 10 to 20, and is held at the 12 fired.
    entry->fired[1] = 12.0f;
    handler().onProjectileHit(third, enemy, Vec3(0, c_ground, 40));
    EXPECT_EQ(entry->hit[1], 12.0f);
}

}  // namespace
}  // namespace aicollisionhandlertest
