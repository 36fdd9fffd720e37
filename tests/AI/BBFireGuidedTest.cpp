// The guided fire: which enemy within 850 m a tank bot's launcher takes, in which class, with which slot and how
// urgently, against a recording fire builder (the builders the scripts give it: tests/AI/BBFireLargeBoreTest.cpp).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AI/AIObjectPlugIns.h"
#include "AI/AIRadio.h"
#include "AI/BBFireGuided.h"
#include "AI/GunFireFixture.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/ResponseCurve.h"
#include "Engine/Core/Vec2.h"
#include "support/RecordingFire.h"

namespace bbfireguidedtest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using testsupport::RecordingFire;

// The launcher's score against a target: strength 1 over 65536 rounds.
const float c_score = 1.0f / (10.0f / 65536.0f + 1.0f);
// A search type the level has no map for: no ground is passable for it.
constexpr int32_t c_noGround = 7;

// The candidates are the handles a test passes to nearby, and each call replaces the former list,
// so strangers left from earlier cases don't compete. The usual order is tank, fire, stranger,
// nearby and then updateUrge.
class BBFireGuidedTest : public vdtest::GunFireFixture {
protected:
    void SetUp() override {
        GunFireFixture::SetUp();
        // The kinds are shared by all objects made from them. Tests change them through these
        // pointers before making the bot of a case and put them back when the loop is over.
        m_soldier = m_templates.findTemplate("soldierAI");
        m_carMobile = static_cast<AITemplateMobile*>(
            m_templates.findTemplate("carAI")->getPlugIn(AIObjectPlugInType::Mobile));
    }
    // The behaviour under id 3 with a recording builder; the settings own both.
    BBFireGuided& fire() {
        m_builder = new RecordingFire(c_id, 6);
        auto* made = new BBFireGuided(c_id, 0, m_builder, {}, nullptr, nullptr);
        m_settings->setVehicleBehaviour(0, c_id, made);
        return *made;
    }
    // A nearby threat's value at the distance from the tank: 0.75 × (1 - d / 900) × score, the unit worth 1.
    static float threatAt(float distance, float score = c_score) {
        // The 900 is one and a half times the launcher's reach of 600. At 450 the value is 0.75 *
        // 0.5 = 0.375 times the score. The cap of 0.9 on the range factor isn't applied here, so
        // cases nearer than 90 have to write it out.
        return 0.75f * (1.0f - distance / 900.0f) * score;
    }

    RecordingFire* m_builder = nullptr;
    AITemplate* m_soldier = nullptr;
    AITemplateMobile* m_carMobile = nullptr;
};

TEST_F(BBFireGuidedTest, TheRoundsTheMarksAndTheDistanceValueAThreatFoundNearby) {
    struct Case {
        const char* what;
        int32_t ammo;
        InformationType mark;
        float distance;
        float value;
    };
    // Stands for no mark at all; the loop compares with it before it adds a type.
    const InformationType none = InformationType(-1);
    // With 10 rounds the score is 1 / (10 / 10 + 1) = 0.5. At 90 the range factor is 1 - 90 / 900
    // = 0.9; at 40 it would be about 0.956 and is held at 0.9, so both distances expect the same
    // value.
    const Case cases[] = {
        {"-1 rounds count as 65536", -1, none, 450.0f, threatAt(450.0f)},
        {"10 rounds score half the strength", 10, none, 450.0f, threatAt(450.0f, 0.5f)},
        {"no rounds score nothing", 0, none, 450.0f, 0.0f},
        {"no temperature", -1, ITNoTemperature, 450.0f, 0.0f},
        {"vegetation", -1, ITVegetation, 450.0f, 0.0f},
        {"low priority", -1, ITLowPriority, 450.0f, 0.0f},
        {"the range factor stops at 0.9 from 0.1 of 1.5 reaches", -1, none, 90.0f, 0.75f * 0.9f * c_score},
        {"and below", -1, none, 40.0f, 0.75f * 0.9f * c_score},
    };
    // addType adds to the template, so the marks would pile up from case to case if the types were
    // not reset to this copy.
    const int32_t types = m_soldier->m_types;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_cannon.ammo = c.ammo;
        m_soldier->m_types = types;
        if (c.mark != none) m_soldier->addType(c.mark);
        BotMain& bot = tank();
        BBFireGuided& behaviour = fire();
        const uint32_t target = stranger(Vec3(c.distance, 0, 0));
        nearby({target});
        // Compared with the count after the update: a full update looks around exactly once.
        const int queries = m_nearby.queries;
        // At weight 1 a threat bids the curve of twice its value. The bid is compared within 1e-6,
        // since the value is worked out here by a different route.
        EXPECT_NEAR(behaviour.updateUrge(&bot, true, 1.0f), fastRiseCurve(2.0f * c.value), 1e-6f);
        EXPECT_EQ(m_nearby.queries, queries + 1);
        EXPECT_EQ(m_nearby.lastRadius, 850.0f);
        const bool scored = c.value > 0.0f;
        EXPECT_EQ(uint32_t(behaviour.getTargetSlot(&bot)), scored ? target : uint32_t(-1));
        EXPECT_EQ(uint32_t(bot.getFireTarget()), scored ? target : uint32_t(-1));
        EXPECT_EQ(m_builder->isPlanRequested(&bot), scored);
        EXPECT_EQ(behaviour.getFlag(&bot), true) << "a new target, or none, asks for a decision";
    }
    m_soldier->m_types = types;
}

TEST_F(BBFireGuidedTest, BeyondTheLineOnlyGroundTheBotCannotEnterKeepsACandidate) {
    ASSERT_NE(aiPathfinding, nullptr);
    ASSERT_FALSE(aiPathfinding->isPositionValid(c_noGround, Vec2(540, 0)));
    struct Case {
        const char* what;
        bool fixed;
        int32_t searchType;
        float reaches;
        bool scored;
    };
    // With a reach of 500, 0.88 is 440 and 0.9 is 450, and the line runs between them. Beyond it a
    // tank keeps a candidate if it cannot drive on that ground; the fixed launcher has no such
    // exception. At 1.5 reaches, 750, the range factor is 1 - 750 / 750 = 0 and nothing is left to
    // bid.
    const Case cases[] = {
        {"a tank at 0.9 reaches on passable ground", false, -1, 0.9f, false},
        {"a tank at 0.9 reaches on ground it cannot pass", false, c_noGround, 0.9f, true},
        {"a tank at 0.88 reaches on passable ground", false, -1, 0.88f, true},
        {"a tank at 1.5 reaches, where the range factor ends", false, c_noGround, 1.5f, false},
        {"a fixed launcher at 0.88 reaches", true, -1, 0.88f, true},
        {"a fixed launcher at 0.9 reaches", true, c_noGround, 0.9f, false},
        {"a fixed launcher to its side, where no mount's yaw test applies", true, -1, 0.5f, true},
    };
    fixedMount();
    // A reach of 500, so that 1.5 reaches lie within 850.
    m_cannon.weaponTemplate.m_maxRange = 500.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set on the car's template before tank makes the bot. It has no bearing on the fixed
        // launcher, which has no mobile plug-in.
        m_carMobile->m_vehicleNumber = c.searchType;
        BotMain* bot = nullptr;
        if (c.fixed) {
            bot = &seatedIn(vehicle("emplacementAI", Vec3(), int32_t(c_side)));
            ASSERT_EQ(own(*bot)->getMobile(), nullptr);
            own(*bot)->getArmament()->getSource().setWeapons({&m_cannon});
        } else {
            bot = &tank();
        }
        BBFireGuided& behaviour = fire();
        nearby({stranger(Vec3(500.0f * c.reaches, 0, 0))});
        EXPECT_EQ(behaviour.updateUrge(bot, true, 1.0f) > 0.0f, c.scored);
    }
    m_carMobile->m_vehicleNumber = -1;
}

TEST_F(BBFireGuidedTest, AircraftAreForALauncherWithoutAntiAircraftArmsOnlyWithinHalfItsReach) {
    struct Case {
        const char* what;
        bool antiAircraft;
        float distance;
        float speed;
        bool scored;
    };
    // Half the launcher's reach of 600 is 300, so 290 and 310 fall on either side. The third case
    // keeps the 290 of the first and adds speed, which alone is enough to lose the candidate.
    const Case cases[] = {
        {"at 290", false, 290.0f, 0.0f, true},
        {"at 310", false, 310.0f, 0.0f, false},
        {"at 290 flying 16", false, 290.0f, 16.0f, false},
        {"at 310 by anti-aircraft arms, which still look nearby", true, 310.0f, 16.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_carArmament->setIsAntiAircraft(c.antiAircraft);
        BotMain& bot = tank();
        BBFireGuided& behaviour = fire();
        const uint32_t plane = stranger(Vec3(c.distance, 0, 0), true);
        // The aircraft lies along x from the tank and moves along z, so it flies across the line
        // of fire.
        move(Vec3(0, 0, c.speed));
        nearby({plane});
        EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f) > 0.0f, c.scored);
    }
    m_carArmament->setIsAntiAircraft(false);

    // A bot that flies makes no such test.
    AITemplate& planeKind = *m_templates.findTemplate("planeAI");
    planeKind.addPlugIn(std::make_shared<AITemplateArmament>());
    BotMain& pilot = seatedIn(vehicle("planeAI", Vec3(), int32_t(c_side)));
    ASSERT_TRUE(own(pilot)->hasType(ITAir));
    own(pilot)->getArmament()->getSource().setWeapons({&m_cannon});
    BBFireGuided& behaviour = fire();
    nearby({stranger(Vec3(310, 0, 0), true)});
    // The same 310 that gave the tank on the ground no bid.
    EXPECT_GT(behaviour.updateUrge(&pilot, true, 1.0f), 0.0f);
}

// Bot and behaviour stay the same through the loop, since the test is about a target already held.
// At 450 the previous one has a range factor of 0.5.
TEST_F(BBFireGuidedTest, AHeavyTargetStaysUntilAnotherIsWorth1Point2TimesAsMuch) {
    BotMain& bot = tank();
    BBFireGuided& behaviour = fire();
    const uint32_t previous = stranger(Vec3(450, 0, 0));
    nearby({previous});
    ASSERT_GT(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    ASSERT_EQ(m_builder->getTarget(&bot), previous);
    EXPECT_EQ(m_builder->getWeaponIndex(&bot), -1) << "a new heavy target comes with the stored slot";
    struct Case {
        float ratio;
        bool switched;
    };
    // 1.2 itself lies on the float's edge: 1.201 stands for it.
    for (const Case& c : {Case{1.19f, false}, Case{1.201f, true}}) {
        SCOPED_TRACE(c.ratio);
        // Solves for the distance whose range factor is ratio * 0.5: 1.19 gives 0.595 at 364.5,
        // 1.201 gives 0.6005 at about 359.6. All else being equal, the values then stand in that
        // ratio.
        const uint32_t challenger = stranger(Vec3(0, 0, 900.0f * (1.0f - 0.5f * c.ratio)));
        // Lists just these two, so the challenger refused in the first case isn't in the running
        // in the second.
        nearby({previous, challenger});
        ASSERT_GT(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
        EXPECT_EQ(uint32_t(behaviour.getTargetSlot(&bot)), c.switched ? challenger : previous);
        EXPECT_EQ(m_builder->getTarget(&bot), c.switched ? challenger : previous);
        EXPECT_EQ(behaviour.getFlag(&bot), c.switched);
        EXPECT_EQ(m_builder->getWeaponIndex(&bot), c.switched ? -1 : 0)
            << "a kept target comes with the best heavy candidate's slot";
        // After a switch the challenger holds the target, and a further case would no longer be
        // measured against the previous one. The case that switches therefore has to come last.
        if (c.switched) break;
    }
}

TEST_F(BBFireGuidedTest, HeatTargetsAndThreatsBidByTheWeightOtherUnitsByTheirValue) {
    // A unit at 450 worth 1 (its strength against the tank, its warmth, or the tank's against it).
    const float v = threatAt(450.0f);
    struct Case {
        const char* what;
        int32_t strength;
        bool heatTarget;
        int32_t tankStrength;
        float weight;
        float expected;
    };
    // The heavy ones bid weight * curve(2 v), here half the curve. The light one bids curve(2 v) *
    // v, in which the weight of 0.5 doesn't appear. v is 0.375 times the score.
    const Case cases[] = {
        {"a threat", 1, false, 0, 0.5f, 0.5f * fastRiseCurve(2.0f * v)},
        {"a weak warm unit is light", 0, false, 0, 0.5f, fastRiseCurve(2.0f * v) * v},
        {"a heat target is heavy however weak", 0, true, 1, 0.5f, 0.5f * fastRiseCurve(2.0f * v)},
    };
    AITemplateUnit& tankUnit = unitOf(*m_templates.findTemplate("carAI"));
    const int32_t types = m_soldier->m_types;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unitOf(*m_soldier).m_battleStrength[CSTInfantry] = c.strength;
        // Warm where it has no strength, so that the unit is worth 1 in each case and v holds for
        // all of them.
        m_soldier->m_basicTemp = c.strength > 0 ? 0.0f : 1.0f;
        m_soldier->m_types = types;
        if (c.heatTarget) m_soldier->addType(ITTargetTemperature);
        tankUnit.m_battleStrength[CSTInfantry] = c.tankStrength;
        BotMain& bot = tank();
        BBFireGuided& behaviour = fire();
        const uint32_t target = stranger(Vec3(450, 0, 0));
        nearby({target});
        // The sum is compared by its rise, which must equal the bid returned.
        const float before = bot.getFireUrgencySum();
        EXPECT_NEAR(behaviour.updateUrge(&bot, true, c.weight), c.expected, 1e-6f);
        EXPECT_NEAR(bot.getFireUrgencySum() - before, c.expected, 1e-6f) << "the fire urgency";
        EXPECT_EQ(m_builder->getTarget(&bot), target);
        EXPECT_NEAR(behaviour.updateUrge(&bot, false, c.weight), c.expected, 1e-6f) << "a short update keeps it";
    }
    m_soldier->m_types = types;
}

TEST_F(BBFireGuidedTest, HoldFireSilencesTheBidYetHandsTheTargetOverAndNothingNearbyWithdrawsIt) {
    BotMain& bot = tank();
    BBFireGuided& behaviour = fire();
    const uint32_t target = stranger(Vec3(450, 0, 0));
    nearby({target});
    hear(bot, RMLocalHoldFire, 1.0f);
    EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(m_builder->handOvers, 1);
    EXPECT_EQ(m_builder->getTarget(&bot), target);
    // The request stands although the bid is 0: hold fire silences the bid and leaves the target
    // and its plan in place.
    EXPECT_TRUE(m_builder->isPlanRequested(&bot));

    // An empty surrounding, by contrast, clears the target of both the behaviour and the bot and
    // takes the request back.
    nearby({});
    EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(behaviour.getTargetSlot(&bot), -1);
    EXPECT_EQ(bot.getFireTarget(), -1);
    EXPECT_FALSE(m_builder->isPlanRequested(&bot));
    EXPECT_TRUE(behaviour.getFlag(&bot));
    EXPECT_EQ(behaviour.updateUrge(&bot, false, 1.0f), 0.0f) << "no request, no bid";

    // Without a builder nothing is valued.
    BBFireGuided unplanned(c_id, 0, nullptr, {}, nullptr, nullptr);
    nearby({target});
    EXPECT_EQ(unplanned.updateUrge(&bot, true, 1.0f), 0.0f);
    // A bid of 0 could also come from the held fire, but under that the target was still taken;
    // the empty slot is what shows that nothing was valued.
    EXPECT_EQ(unplanned.getTargetSlot(&bot), -1);
}

}  // namespace
}  // namespace bbfireguidedtest
