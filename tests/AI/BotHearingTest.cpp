// A bot's hearing in a real world: which reports it takes, the gunfire and movement tests with their odds on the
// hearing generator, and the noise records it keeps and forgets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/AIObjectPlugIns.h"
#include "AI/NoiseRecord.h"
#include "AI/Weapon.h"
#include "Engine/Core/RandomGenerator.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IGameSoldier.h"
#include "Game/GameServer/RoundRuleFakes.h"
#include "Game/Players/PlayerFakes.h"
#include "AI/BotSensesFixture.h"
#include "support/NeutralWeapon.h"

namespace bothearingtest {
namespace {

using namespace botsenses;
using kesk::vd::ai::AIObjectPlugInType;
using kesk::vd::ai::BotMain;

// A weapon the test can fire by hand: writing a time into lastFired is the whole shot, and the
// gunfire checks then depend on how far the clock has moved on from it. The noise radius stays at
// 50, which the turret distances in the odds test are laid out against.
class FakeWeapon final : public testsupport::NeutralWeapon {
public:
    float getLastFireTime() const override { return lastFired; }
    float getNoiseRadius() const override { return 50.0f; }
    void setAimDeviation(float, float, float) override {}
    float getAmmoRefillRate() const override { return 0.0f; }
    int32_t addAmmo(int32_t rounds) override { return rounds; }
    // Far enough in the past to count as silent: at the fixture's clock of 100 the last shot is
    // 1100 s old, well outside the 3 s in which gunfire is heard.
    float lastFired = -1000.0f;
};

// A soldier to the game's rules, in the stance the test sets.
class StanceBody final : public playertest::LoggedObject, public kesk::orn2::world::IGameSoldier {
public:
    explicit StanceBody(kesk::orn2::world::IObjectTemplate* objectTemplate)
        : LoggedObject(objectTemplate, "soldier", nullptr) {}
    int32_t getStance() override { return stance; }
    // 0 standing, 1 crouching, 2 lying.
    int32_t stance = 0;
};

class BotHearingTest : public BotSensesTest {
protected:
    // The two extra kinds separate the two ways of being heard. A post has no mobile plug-in, so
    // as a listener it is subject to the odds. A turret has weapons but no mobile plug-in, so its
    // gunfire is all there is to hear. The base set-up has to run first, because the jeep's
    // template is looked up here and used without a null check.
    void SetUp() override {
        BotSensesTest::SetUp();
        w.kind("post", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
        w.kind("turret", {AIObjectPlugInType::Physical, AIObjectPlugInType::Armament});
        w.aiTemplate("riflemanAI", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile,
                                    AIObjectPlugInType::Unit, AIObjectPlugInType::Armament})
            .m_types = int32_t(1u << kesk::vd::ai::ITSoldier);
        // Standing still a jeep is heard within 10, at its top speed of 20 within 100.
        auto* jeep = w.templates.findTemplate("jeepAI");
        // The cast is unchecked, so it relies on the plug-in filed under Mobile being an
        // AITemplateMobile.
        static_cast<kesk::vd::ai::AITemplateMobile&>(*jeep->getPlugIn(AIObjectPlugInType::Mobile)).m_maxSpeed = 20.0f;
        // Well past the first 3 s of AI time, in which a bot takes no reports; tests that need
        // that period set the clock back themselves.
        clock.time = 100.0f;
    }
    // The bodies go while their template and the weapon they point to still exist.
    void TearDown() override { m_bodies.clear(); }

    // A soldier body of side 2 at the position, armed with the test's weapon.
    StanceBody& rifleman(const Vec3& at) {
        // The vector owns the bodies through pointers, so a reference returned earlier stays valid
        // when a later call makes the vector grow.
        m_bodies.push_back(std::make_unique<StanceBody>(&m_soldierClass));
        StanceBody& body = *m_bodies.back();
        body.setPosition(at);
        w.main.attachAIData(&body, "riflemanAI");
        ai(&body)->setSide(2);
        // Every rifleman gets the address of the one fixture weapon, so setting its lastFired
        // makes all of them fire at once.
        ai(&body)->getArmament()->setWeapons({&weapon});
        return body;
    }
    BotMain& listener(const std::string& kind, const Vec3& at = Vec3(0, 12, 0)) {
        IObject* body = boxed(kind, at, 1);
        face(body, 0, 1);
        return addBot(body, 1);
    }
    // The handle is the one side 1 has for the source, matching the side of the listeners.
    void hear(BotMain& bot, IObject* source) { bot.reportNoise(handle(source, 1)); }
    // The budget is passed by address from a local copy, so each call starts with a full one. A
    // budget of 0 still rebuilds the heard list but tests no record.
    static void passNoise(BotMain& bot, double budget = 1.0) { bot.updateNoiseMemory(&budget); }

    FakeWeapon weapon;
    // Declared before m_bodies so that it is destroyed after them, since each body is constructed
    // with its address.
    vdtest::DamageableTemplate m_soldierClass{"stanceSoldier", kesk::orn2::world::CID_VDSoldierTemplate};
    std::vector<std::unique_ptr<StanceBody>> m_bodies;
};

TEST_F(BotHearingTest, AReportIsTakenOnlyFromAMovingObjectOnceAndNotWhileTheBotIsDeafFromItsShot) {
    BotMain& bot = listener("soldier");
    IObject* crate = boxed("crate", Vec3(0, 12, 5), 2);
    // Both jeeps are sqrt(3*3 + 4*4) = 5 from the listener, inside the still radius of 10, so
    // distance can't be the reason for a refusal.
    IObject* jeep = boxed("jeep", Vec3(3, 12, 4), 2);
    IObject* other = boxed("jeep", Vec3(-3, 12, 4), 2);

    clock.time = 2.9f;
    hear(bot, jeep);
    EXPECT_EQ(bot.getNoiseRecordCount(), 0u) << "the first 3 s of the AI's time count as after a shot";
    clock.time = 10.0f;
    hear(bot, crate);
    EXPECT_EQ(bot.getNoiseRecordCount(), 0u) << "an object without a mobile plug-in";
    hear(bot, jeep);
    ASSERT_EQ(bot.getNoiseRecordCount(), 1u);
    EXPECT_FLOAT_EQ(info(jeep, 1)->getLastHeardTime(), 10.0f);
    EXPECT_FLOAT_EQ(info(jeep, 1)->getHeardWeight(), 0.5f);
    clock.time = 11.0f;
    hear(bot, jeep);
    EXPECT_EQ(bot.getNoiseRecordCount(), 1u) << "a second report changes nothing";
    EXPECT_FLOAT_EQ(info(jeep, 1)->getLastHeardTime(), 10.0f);

    bool follow = false;
    // The shot falls at 11, so at 13.9 only 2.9 s have passed and the report is refused, while at
    // 14.0 the full 3 s are over. The second jeep is used because a repeat report of the first
    // would leave the count unchanged in either case.
    bot.reportShot(&follow, 1, Vec3(0, 12, 0));
    clock.time = 13.9f;
    hear(bot, other);
    EXPECT_EQ(bot.getNoiseRecordCount(), 1u) << "deaf for 3 s after its own shot";
    clock.time = 14.0f;
    hear(bot, other);
    EXPECT_EQ(bot.getNoiseRecordCount(), 2u);
    hear(bot, boxed("jeep", Vec3(0, 12, 20), 2));
    EXPECT_EQ(bot.getNoiseRecordCount(), 2u) << "moving at no speed it is heard within its still radius of 10 only";
}

// Asks canHear directly, so no record is made and the cases can't affect one another. The listener
// is mobile, which keeps the random miss out of the results.
TEST_F(BotHearingTest, ACrouchingOrLyingSoldierIsHeardOnlyWhenItFired) {
    BotMain& bot = listener("soldier");
    StanceBody& source = rifleman(Vec3(0, 12, 5));
    struct Case {
        const char* name;
        int32_t stance;
        float firedAgo;
        bool heard;
    };
    const Case cases[] = {
        {"standing still, silent", 0, 1000.0f, true},  {"crouching, silent", 1, 1000.0f, false},
        {"lying, silent", 2, 1000.0f, false},          {"crouching, fired 1 s ago", 1, 1.0f, true},
        {"lying, fired 2.9 s ago", 2, 2.9f, true},      {"lying, fired 3 s ago", 2, 3.0f, false},
    };
    // Both stance and firing time are set anew for each case, as all share one source. The window
    // excludes its end: at clock 100 a shot at 97 is no longer heard, one at about 97.1 is.
    for (const Case& c : cases) {
        source.stance = c.stance;
        weapon.lastFired = clock.time - c.firedAgo;
        EXPECT_EQ(bot.canHear(handle(&source, 1), info(&source, 1)), c.heard) << c.name;
    }
}

TEST_F(BotHearingTest, AListenerThatCannotMoveMissesByTheNearAndFarValuesOnTheSeededGenerator) {
    BotMain& still = listener("post");
    // Placed 100 from the other listener so that the turret at 50 is exactly at sound range for
    // both, leaving mobility as the difference between the two cases.
    BotMain& mobile = listener("soldier", Vec3(0, 12, 100));
    IObject* atRange = boxed("turret", Vec3(0, 12, 50), 2);
    IObject* atZero = boxed("turret", Vec3(0, 12, 0), 2);
    IObject* beyond = boxed("turret", Vec3(0, 12, -50.5f), 2);
    for (IObject* turret : {atRange, atZero, beyond}) ai(turret)->getArmament()->setWeapons({&weapon});
    weapon.lastFired = clock.time - 1.0f;

    struct Case {
        const char* name;
        BotMain* bot;
        IObject* source;
        // The chance that a shot in range goes unheard; 1 and 0 stand for certain outcomes.
        float miss;
    };
    const Case cases[] = {
        {"at the sound range", &still, atRange, 0.15f},
        {"at distance 0", &still, atZero, 0.01f},
        {"beyond the range", &still, beyond, 1.0f},
        {"a mobile listener at the range", &mobile, atRange, 0.0f},
    };
    constexpr int c_draws = 4000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reseeded for each case so that the bot's generator and the replay start level. A further
        // draw inside canHear would put them out of step and break the exact count below.
        BotMain::hearingRandom().setSeed(1973272912u);
        kesk::orn2::RandomGenerator replay(1973272912u);
        int missed = 0, expected = 0;
        for (int i = 0; i < c_draws; ++i) {
            missed += c.bot->canHear(handle(c.source, 1), info(c.source, 1)) ? 0 : 1;
            // A draw equal to the miss chance counts as a miss. The certain cases are judged
            // without the replay, so it isn't advanced for them.
            if (c.miss > 0.0f && c.miss < 1.0f) expected += replay.uniform() > c.miss ? 0 : 1;
        }
        if (c.miss >= 1.0f) {
            EXPECT_EQ(missed, c_draws);
        } else if (c.miss <= 0.0f) {
            EXPECT_EQ(missed, 0) << "its speed factor is at least 1: it hears all in range";
        } else {
            EXPECT_EQ(missed, expected) << "one draw of the hearing generator a test";
            // Guards the odds themselves, which the replay alone takes from the table. At 0.15
            // about 600 of 4000 are missed, with a standard deviation near 0.006, so 0.02 leaves
            // ample room.
            EXPECT_NEAR(double(missed) / c_draws, c.miss, 0.02);
        }
    }
}

TEST_F(BotHearingTest, ARecordNoLongerHeardStaysListedAndIsForgottenMoreThanThirtySecondsLater) {
    BotMain& bot = listener("soldier");
    IObject* jeep = boxed("jeep", Vec3(0, 12, 5), 2);
    hear(bot, jeep);
    ASSERT_EQ(bot.getNoiseRecordCount(), 1u);
    EXPECT_TRUE(bot.getHeardList().empty()) << "the list comes with the pass";

    // A pass without time tests no record but rebuilds the list.
    clock.time = 105.0f;
    // Moved before the pass without budget, so the old position in the record shows that nothing
    // was tested.
    jeep->setPosition(Vec3(0, 12, 40));
    double none = 0.0;
    bot.updateNoiseMemory(&none);
    ASSERT_EQ(bot.getHeardList().size(), 1u);
    const kesk::vd::ai::NoiseRecord& record = *bot.getHeardList()[0];
    EXPECT_TRUE(record.heard);
    EXPECT_FLOAT_EQ(record.time, 100.0f);
    EXPECT_EQ(record.position, Vec3(0, 12, 5));

    // Out of earshot now.
    passNoise(bot);
    ASSERT_EQ(bot.getHeardList().size(), 1u);
    EXPECT_FALSE(bot.getHeardList()[0]->heard);
    // The first failed test stamps the record with its own time, and the thirty seconds run from
    // there: 135 - 105 = 30 keeps it.
    EXPECT_FLOAT_EQ(bot.getHeardList()[0]->time, 105.0f);
    clock.time = 135.0f;
    passNoise(bot);
    EXPECT_EQ(bot.getHeardList().size(), 1u) << "thirty seconds is not more than thirty";
    // Heard again, it is heard where it is now.
    jeep->setPosition(Vec3(0, 12, 6));
    clock.time = 136.0f;
    passNoise(bot);
    ASSERT_EQ(bot.getHeardList().size(), 1u);
    EXPECT_TRUE(bot.getHeardList()[0]->heard);
    EXPECT_EQ(bot.getHeardList()[0]->position, Vec3(0, 12, 6));
    // A successful pass renews the last heard time, which a repeated report does not.
    EXPECT_FLOAT_EQ(info(jeep, 1)->getLastHeardTime(), 136.0f);

    jeep->setPosition(Vec3(0, 12, 40));
    clock.time = 137.0f;
    passNoise(bot);
    // The record was stamped at 137 when the jeep went out of earshot, so it is now 30.5 s old and
    // dropped.
    clock.time = 167.5f;
    passNoise(bot);
    EXPECT_TRUE(bot.getHeardList().empty());
    EXPECT_EQ(bot.getNoiseRecordCount(), 0u);
    // At 40 the jeep is beyond its still radius, so it is the report from 6 that makes the new
    // record.
    hear(bot, jeep);
    jeep->setPosition(Vec3(0, 12, 6));
    hear(bot, jeep);
    EXPECT_EQ(bot.getNoiseRecordCount(), 1u) << "a forgotten object can be recorded anew";
}

TEST_F(BotHearingTest, TheRecordsOfSeveralObjectsKeepTheOrderOfTheirReportsAndAreForgottenEachOnItsOwn) {
    BotMain& bot = listener("soldier");
    IObject* first = boxed("jeep", Vec3(3, 12, 4), 2);
    IObject* second = boxed("jeep", Vec3(-3, 12, 4), 2);
    IObject* third = boxed("jeep", Vec3(0, 12, 5), 2);
    // Reads the list as the last pass left it, so a report shows up here only after another
    // passNoise.
    const auto heard = [&] {
        std::vector<uint32_t> handles;
        for (const kesk::vd::ai::NoiseRecord* record : bot.getHeardList()) handles.push_back(record->handle);
        return handles;
    };
    const uint32_t h1 = handle(first, 1), h2 = handle(second, 1), h3 = handle(third, 1);

    clock.time = 10.0f;
    for (IObject* source : {third, first, second}) hear(bot, source);
    ASSERT_EQ(bot.getNoiseRecordCount(), 3u);
    passNoise(bot);
    EXPECT_EQ(heard(), (std::vector<uint32_t>{h3, h1, h2}));

    // Now about 40 away. The pass at 11 stamps it as unheard, and by 41.5 that is 30.5 s ago,
    // while the other two are heard again at each pass.
    first->setPosition(Vec3(3, 12, 40));
    clock.time = 11.0f;
    passNoise(bot);
    clock.time = 41.5f;
    passNoise(bot);
    EXPECT_EQ(heard(), (std::vector<uint32_t>{h3, h2})) << "only the one out of earshot is forgotten";
    for (IObject* source : {second, third}) hear(bot, source);
    EXPECT_EQ(bot.getNoiseRecordCount(), 2u) << "the others are still recorded";
    first->setPosition(Vec3(3, 12, 4));
    hear(bot, first);
    ASSERT_EQ(bot.getNoiseRecordCount(), 3u) << "the forgotten one is recorded anew";
    passNoise(bot);
    // The renewed record goes to the end, behind those that were kept, and does not return to its
    // earlier place in the middle.
    EXPECT_EQ(heard(), (std::vector<uint32_t>{h3, h2, h1}));
}

TEST_F(BotHearingTest, ARecordWhoseHandleStopsResolvingIsForgotten) {
    BotMain& bot = listener("soldier");
    IObject* jeep = boxed("jeep", Vec3(0, 12, 5), 2);
    hear(bot, jeep);
    ASSERT_EQ(bot.getNoiseRecordCount(), 1u);
    jeep->destroy();
    // The clock stays at 100 throughout, so the thirty-second limit can't be what removes the
    // record.
    w.world.objects->updateCullers();
    passNoise(bot);
    EXPECT_EQ(bot.getNoiseRecordCount(), 0u);
    EXPECT_TRUE(bot.getHeardList().empty());
}

}  // namespace
}  // namespace bothearingtest
