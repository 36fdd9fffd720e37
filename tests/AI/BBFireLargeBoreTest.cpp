// The large-bore fire: which enemy a tank bot's cannon takes (sensed ones, and the manned ones the nearby-enemy
// query finds), with which slot and how urgently, against a recording fire builder or the real 2-D one.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIObjectPlugIns.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/BBFireGuided.h"
#include "AI/BBFireLargeBore.h"
#include "AI/BBFireUnarmed.h"
#include "AI/BBFireArtilleryDriver.h"
#include "AI/BBPFire.h"
#include "AI/BBPFire2d.h"
#include "AI/BotBehaviourManager.h"
#include "AI/MemoryEntry.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/ResponseCurve.h"
#include "AI/SAI.h"
#include "AI/SAIUnit.h"
#include "Engine/Core/Vec2.h"
#include "AI/GunFireFixture.h"
#include "support/RecordingFire.h"

namespace bbfirelargeboretest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using testsupport::RecordingFire;
using vdtest::ChangeSeat;

// The cannon's score against a target no shot has missed: strength 1 over 65536 rounds.
const float c_score = 1.0f / (10.0f / 65536.0f + 1.0f);

// Drives the large-bore fire behaviour through updateUrge and checks what it leaves behind: the
// returned urge, the behaviour's target slot and decision flag, the bot's fire target, and the
// target, weapon index and plan request held by the builder. A test seats a tank or a fixed gun,
// installs a behaviour through fire() or gunnerFire(), then offers enemies by one of two routes:
// sensed() puts them in the bot's memory, while stranger() plus nearby() leaves them to the nearby
// query. Both helpers install under the same id and overwrite the builder pointer, so m_builder
// and m_gunner refer to the latest one made.
class BBFireLargeBoreTest : public vdtest::GunFireFixture {
protected:
    // The behaviour under id 3 with a recording builder of the fire type; the settings own both.
    BBFireLargeBore& fire(int32_t fireType = 5) {
        // The raw pointer is kept only for looking at what was handed over; ownership goes on to
        // the behaviour and the settings, so a test must not delete it.
        m_builder = new RecordingFire(c_id, fireType);
        auto* made = new BBFireLargeBore(c_id, 0, m_builder, {}, nullptr, nullptr);
        m_settings->setVehicleBehaviour(0, c_id, made);
        return *made;
    }
    // The same with the real 2-D vehicle fire builder.
    BBFireLargeBore& gunnerFire() {
        m_gunner = new BBPFire2d(c_id);
        auto* made = new BBFireLargeBore(c_id, 0, m_gunner, {}, nullptr, nullptr);
        m_settings->setVehicleBehaviour(0, c_id, made);
        return *made;
    }

    RecordingFire* m_builder = nullptr;
    BBPFire2d* m_gunner = nullptr;
    // A deque keeps its elements in place when it grows at the end, so the Weapon pointers given
    // to earlier bots stay valid while later cases add more.
    std::deque<testsupport::NeutralWeapon> m_spare;
};

// The two passes fade differently. A sensed target is worth 1 - 1.5 × d / 600: at 390 that leaves
// 0.025, at 410 it is -0.025 and the target drops out. A nearby one is worth 1 - d / 900 and is
// cut at 0.89 of the reach, 534, so 530 still counts.
TEST_F(BBFireLargeBoreTest, SensedContactsFadeOutAtTwoThirdsOfTheReachWhileNearbyUnitsReachFurther) {
    struct Case {
        const char* what;
        float distance;
        bool sense;
        bool lost;
        bool scored;
    };
    const Case cases[] = {
        {"sensed at 390", 390.0f, true, false, true},
        {"sensed at 410, beyond two thirds of 600", 410.0f, true, false, false},
        {"remembered at 410", 410.0f, true, true, false},
        {"remembered at 300", 300.0f, true, true, true},
        {"found nearby at 410", 410.0f, false, false, true},
        {"found nearby at 530", 530.0f, false, false, true},
    };
    for (const Case& c : cases) {
        BotMain& bot = tank();
        BBFireLargeBore& behaviour = fire();
        const Vec3 at(c.distance, 0, 0);
        const uint32_t target = c.sense ? sensed(bot, at) : stranger(at);
        // The fixture's nearby list outlives a case, so it is set again each time. Sensed cases
        // get an empty one, which leaves the memory pass as the sole source of a score.
        nearby(c.sense ? std::vector<uint32_t>{} : std::vector<uint32_t>{target});
        if (c.lost) {
            bot.getMemoryEntry(target)->lost = true;
            // The contact was lost 10 s ago, and at 300 it still scores: being remembered rather
            // than seen does not rule a target out for a gun that can move.
            bot.getMemoryEntry(target)->lostTime = m_main->getTime() - 10.0f;
        }
        // The counter runs on through the cases, so the check compares it with its value just
        // before the update.
        const int queries = m_nearby.queries;
        const float urgency = behaviour.updateUrge(&bot, true, 1.0f);
        EXPECT_EQ(urgency > 0.0f, c.scored) << c.what;
        EXPECT_EQ(m_nearby.queries, queries + 1) << c.what << ": one query per full update";
        EXPECT_EQ(m_nearby.lastRadius, 850.0f);
        // The slot reads -1 when there is no target. The casts let that and the unsigned handles
        // be compared in one expression.
        EXPECT_EQ(uint32_t(behaviour.getTargetSlot(&bot)), c.scored ? target : uint32_t(-1)) << c.what;
        EXPECT_EQ(m_builder->isPlanRequested(&bot), c.scored) << c.what;
    }
}

// The reach that fades a sensed target comes from the longest weapon, even an empty one, while the
// slot comes from the weapon that scores. With an empty 600 and a loaded 100 weapon, a target at
// 90 is worth 1 - 1.5 × 90 / 600 = 0.775 and goes to slot 1. By the short weapon alone the fade
// would end at about 67.
TEST_F(BBFireLargeBoreTest, RoundsAndEqualScoresDecideTheSlotHandedOver) {
    struct Slot {
        int32_t ammo;
        float reach;
    };
    struct Case {
        const char* what;
        std::vector<Slot> slots;
        bool scored;
        int32_t slot;
    };
    const Case cases[] = {
        {"-1 rounds count as 65536", {{-1, 600.0f}}, true, 0},
        {"no rounds score nothing", {{0, 600.0f}}, false, -1},
        {"an empty slot still lends its reach", {{0, 600.0f}, {-1, 100.0f}}, true, 1},
        {"the first of equal weapons", {{-1, 600.0f}, {-1, 600.0f}}, true, 0},
    };
    for (const Case& c : cases) {
        std::vector<Weapon*> weapons;
        for (const Slot& s : c.slots) {
            testsupport::NeutralWeapon& w = m_spare.emplace_back();
            w.weaponTemplate.setStrength(CSTInfantry, 1);
            w.weaponTemplate.m_maxRange = s.reach;
            w.ammo = s.ammo;
            weapons.push_back(&w);
        }
        BotMain& bot = tank(Vec3(), weapons);
        BBFireLargeBore& behaviour = fire();
        // Within 100 of the short weapon, not within two thirds of its reach alone.
        const uint32_t target = sensed(bot, Vec3(90, 0, 0));
        EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f) > 0.0f, c.scored) << c.what;
        // An unscored case hands nothing to the builder, so there is no target or slot to read,
        // and the -1 in its row is just a placeholder.
        if (!c.scored) continue;
        EXPECT_EQ(m_builder->getTarget(&bot), target) << c.what;
        // A sensed soldier is an ordinary target here and arrives with its winning slot at the
        // first hand-over, unlike a new nearby threat, which arrives with -1.
        EXPECT_EQ(m_builder->getWeaponIndex(&bot), c.slot) << c.what;
    }
}

// Both enemies stand 200 off and are of the same kind, so their values are equal. A later
// candidate has to be worth more than the best so far to replace it, which makes the order of the
// list decide.
TEST_F(BBFireLargeBoreTest, OfTwoEqualCandidatesTheFirstStaysInEitherPass) {
    for (const bool sense : {true, false}) {
        BotMain& bot = tank();
        BBFireLargeBore& behaviour = fire();
        const uint32_t first = sense ? sensed(bot, Vec3(200, 0, 0)) : stranger(Vec3(200, 0, 0));
        const uint32_t second = sense ? sensed(bot, Vec3(0, 0, 200)) : stranger(Vec3(0, 0, 200));
        nearby(sense ? std::vector<uint32_t>{} : std::vector<uint32_t>{first, second});
        ASSERT_GT(behaviour.updateUrge(&bot, true, 1.0f), 0.0f) << sense;
        // The bot's memory lists its contacts in its own order.
        const uint32_t earlier = sense ? bot.getEnemyEntries().front()->handle : first;
        // Two entries show that both sensed enemies reached the memory; none in the other round
        // shows that strangers come from the nearby query alone.
        ASSERT_EQ(bot.getEnemyEntries().size(), sense ? 2u : 0u);
        EXPECT_TRUE(earlier == first || earlier == second);
        EXPECT_EQ(uint32_t(behaviour.getTargetSlot(&bot)), earlier) << sense;
    }
}

// Half of 600 is 300, hence the pairs at 290 and 310. The sensed plane at 310 would still be worth
// 1 - 1.5 × 310 / 600 = 0.225 by distance, so it is the aircraft limit that drops it. For nearby
// aircraft speed counts as well: 15 passes and 16 does not.
TEST_F(BBFireLargeBoreTest, AircraftAreForAGunWithoutAntiAircraftArmsOnlyWithinHalfItsReach) {
    struct Case {
        const char* what;
        bool antiAircraft;
        bool sense;
        float distance;
        float speed;
        bool scored;
    };
    const Case cases[] = {
        {"found nearby at 290", false, false, 290.0f, 0.0f, true},
        {"found nearby at 310", false, false, 310.0f, 0.0f, false},
        {"found nearby at 290 flying 15", false, false, 290.0f, 15.0f, true},
        {"found nearby at 290 flying 16", false, false, 290.0f, 16.0f, false},
        {"sensed at 310", false, true, 310.0f, 0.0f, false},
        {"sensed at 310 by anti-aircraft arms", true, true, 310.0f, 0.0f, true},
        {"found nearby by anti-aircraft arms", true, false, 290.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        // The armament knowledge belongs to the fixture and not to one bot, so each case states
        // the flag afresh instead of inheriting the previous case's value.
        m_carArmament->setIsAntiAircraft(c.antiAircraft);
        BotMain& bot = tank();
        BBFireLargeBore& behaviour = fire();
        const Vec3 at(c.distance, 0, 0);
        const uint32_t plane = c.sense ? sensed(bot, at, true) : stranger(at, true);
        // It flies across the line of fire.
        move(Vec3(0, 0, c.speed));
        ASSERT_TRUE(m_table.resolve(plane)->hasType(ITAir));
        nearby(c.sense ? std::vector<uint32_t>{} : std::vector<uint32_t>{plane});
        const int queries = m_nearby.queries;
        EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f) > 0.0f, c.scored) << c.what;
        // With anti-aircraft arms the second pass is skipped altogether, which is why the plane at
        // 290 in the last case goes unnoticed although it is well within range.
        EXPECT_EQ(m_nearby.queries, queries + (c.antiAircraft ? 0 : 1))
            << c.what << ": anti-aircraft arms never look for nearby units";
    }
}

// The two passes check different things for a gun that cannot move. A sensed target in sight must
// lie within the mount's yaw and have a free line; a lost one passes without the yaw check; a
// nearby one needs the yaw and 0.89 of the reach, but no free line. At 540 it is past 534 and is
// left out.
TEST_F(BBFireLargeBoreTest, AFixedGunFiresOnlyWithinItsMountsYawAndAtSensedTargetsOnlyAlongAFreeLine) {
    fixedMount();
    struct Case {
        const char* what;
        Vec3 at;
        bool sense;
        bool lost;
        bool blocked;
        bool scored;
    };
    const Case cases[] = {
        {"sensed ahead", Vec3(0, 0, 200), true, false, false, true},
        {"sensed to the side", Vec3(200, 0, 0), true, false, false, false},
        {"remembered to the side", Vec3(200, 0, 0), true, true, false, true},
        {"sensed ahead behind cover", Vec3(0, 0, 200), true, false, true, false},
        {"found ahead, behind cover", Vec3(0, 0, 200), false, false, true, true},
        {"found to the side", Vec3(200, 0, 0), false, false, false, false},
        {"found ahead beyond 0.89 of the reach", Vec3(0, 0, 540), false, false, false, false},
    };
    for (const Case& c : cases) {
        ChangeSeat& gun = vehicle("emplacementAI", Vec3(), int32_t(c_side));
        BotMain& bot = seatedIn(gun);
        // Having no mobile knowledge is what makes this a fixed gun to the behaviour; with it, the
        // looser rules of a movable gun would apply and the cases would prove nothing.
        ASSERT_EQ(own(bot)->getMobile(), nullptr);
        own(bot)->getArmament()->getSource().setWeapons({&m_cannon});
        BBFireLargeBore& behaviour = fire();
        const uint32_t target = c.sense ? sensed(bot, c.at) : stranger(c.at);
        nearby(c.sense ? std::vector<uint32_t>{} : std::vector<uint32_t>{target});
        if (c.lost) {
            bot.getMemoryEntry(target)->lost = true;
            bot.getMemoryEntry(target)->lostTime = m_main->getTime();
        }
        // The blocked line is switched on just for the update under test and off again after it,
        // so that it cannot affect how the next case's bot and contact are set up.
        m_nearby.blocked = c.blocked;
        EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f) > 0.0f, c.scored) << c.what;
        m_nearby.blocked = false;
    }
}

// A kept target protects the bot from swinging between near-equal threats. The test also follows
// the signals that go with a switch: a new target sets the decision flag and comes with slot -1,
// while a kept one clears the flag and comes with the best weapon's slot, 0.
TEST_F(BBFireLargeBoreTest, AThreatStaysTheTargetUntilAnotherIsWorth1Point2TimesAsMuch) {
    BotMain& bot = tank();
    BBFireLargeBore& behaviour = gunnerFire();
    // Nearby threats are worth (1 - d / 900) times the same: 0.5 at 450.
    const uint32_t previous = stranger(Vec3(450, 0, 0));
    nearby({previous});
    ASSERT_GT(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(uint32_t(behaviour.getTargetSlot(&bot)), previous);
    EXPECT_EQ(uint32_t(bot.getFireTarget()), previous);
    EXPECT_EQ(m_gunner->getTarget(&bot), previous);
    EXPECT_EQ(m_gunner->getWeaponIndex(&bot), -1) << "a new threat comes with the stored slot";
    EXPECT_TRUE(m_gunner->getAimFallback(&bot)) << "a threat is aimed at where it is known to be";
    EXPECT_TRUE(behaviour.getFlag(&bot));
    struct Case {
        float ratio;
        bool switched;
    };
    for (const Case& c : {Case{1.15f, false}, Case{1.201f, true}}) {
        // Solves 1 - d / 900 = 0.5 × ratio for the distance. Ratio 1.15 gives 382.5 and a worth of
        // 0.575, under the 0.6 needed to displace the previous target; ratio 1.201 gives 359.55
        // and 0.6005, just over it.
        const uint32_t challenger = stranger(Vec3(0, 0, 900.0f * (1.0f - 0.5f * c.ratio)));
        nearby({previous, challenger});
        ASSERT_GT(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
        EXPECT_EQ(uint32_t(behaviour.getTargetSlot(&bot)), c.switched ? challenger : previous) << c.ratio;
        EXPECT_EQ(m_gunner->getTarget(&bot), c.switched ? challenger : previous) << c.ratio;
        EXPECT_EQ(behaviour.getFlag(&bot), c.switched) << c.ratio;
        EXPECT_EQ(m_gunner->getWeaponIndex(&bot), c.switched ? -1 : 0)
            << c.ratio << ": a kept target comes with the best threat's slot";
        // The slot stored in the behaviour itself stays -1 whether or not the target changes; the
        // 0 seen above lives in the builder.
        EXPECT_EQ(behaviour.getWeaponSlot(&bot), -1);
        if (c.switched) break;
    }
}

// Weights enter at different places. For a threat the order weight multiplies the value inside the
// curve and the behaviour weight multiplies the result. For an ordinary target the behaviour
// weight has no effect, and the order weight multiplies the finished bid but not the fire urgency
// reported to the bot, so those two differ in the last case.
TEST_F(BBFireLargeBoreTest, ThreatsBidByTheirCurveAndWeightOtherTargetsByTheirValueWithoutTheWeight) {
    // A nearby threat at 450: 0.75 × (1 - 450 / 900) × score × 1; a sensed soldier at 300, an ordinary target
    // of the first pass: (1 - 1.5 × 300 / 600) × score × 1.
    const float threat = 0.75f * 0.5f * c_score;
    // At 300 the fade leaves 1 - 1.5 × 300 / 600 = 0.25. The curve then sees about 0.5, and its
    // result is multiplied by the value once more, so ordinary targets bid far lower than threats.
    const float ordinary = 0.25f * c_score;
    struct Case {
        const char* what;
        bool isThreat;
        float weight;
        float orderWeight;
        float expected;
        float reported;
    };
    const Case cases[] = {
        {"a threat", true, 1.0f, 1.0f, fastRiseCurve(2 * threat), fastRiseCurve(2 * threat)},
        {"a threat at weight 0.5", true, 0.5f, 1.0f, 0.5f * fastRiseCurve(2 * threat), 0.5f * fastRiseCurve(2 * threat)},
        {"an ordered threat", true, 1.0f, 2.0f, fastRiseCurve(4 * threat), fastRiseCurve(4 * threat)},
        {"an ordinary target", false, 1.0f, 1.0f, fastRiseCurve(2 * ordinary) * ordinary,
         fastRiseCurve(2 * ordinary) * ordinary},
        {"an ordinary target at weight 0.5", false, 0.5f, 1.0f, fastRiseCurve(2 * ordinary) * ordinary,
         fastRiseCurve(2 * ordinary) * ordinary},
        {"an ordered ordinary target", false, 1.0f, 2.0f, 2.0f * fastRiseCurve(2 * ordinary) * ordinary,
         fastRiseCurve(2 * ordinary) * ordinary},
    };
    for (const Case& c : cases) {
        BotMain& bot = tank();
        BBFireLargeBore& behaviour = fire();
        if (c.isThreat) nearby({stranger(Vec3(450, 0, 0))});
        else sensed(bot, Vec3(300, 0, 0));
        // Clears the threat that an earlier case left in the nearby list; otherwise the query
        // would offer it here and it could win over the sensed soldier.
        if (!c.isThreat) nearby({});
        // An order for the behaviour that names no target weighs the whole bid.
        order(bot, c_id, {});
        bot.getBehaviourRecord()->m_orderWeight = c.orderWeight;
        // Without an enabled order for this very behaviour the order weight would not be in play,
        // and the ordered cases would fail for the wrong reason.
        ASSERT_TRUE(bot.isOrderBehaviour(c_id) && bot.ordersEnabled()) << c.what;
        // The bot's fire urgency is a running sum, so the share this update adds is taken as a
        // difference.
        const float before = bot.getFireUrgencySum();
        EXPECT_NEAR(behaviour.updateUrge(&bot, true, c.weight), c.expected, 1e-6f) << c.what;
        EXPECT_NEAR(bot.getFireUrgencySum() - before, c.reported, 1e-6f) << c.what << ": the fire urgency";
        EXPECT_NEAR(behaviour.getUrgency(&bot), c.expected, 1e-6f) << c.what;
        // A short update keeps the bid while the target resolves.
        EXPECT_NEAR(behaviour.updateUrge(&bot, false, c.weight), c.expected, 1e-6f) << c.what;
    }
}

// One factor of 0.75 applies when the target is outside the assigned area and another when the bot
// is outside it too. The tank at the origin, on the corner of "Here", counts as inside, so that
// area costs 0.75; "Away" costs 0.5625, bringing a value of about 0.25 down to about 0.14.
TEST_F(BBFireLargeBoreTest, TheAreaTheSidesStrategicAIAssignedWeighsTargetsOutsideIt) {
    AIStrategicObjectManager areas;
    // Around the tank at the origin, and away from it and from the target.
    ASSERT_TRUE(areas.createArea("Here", Vec2(-50, -50), Vec2(0, 0), 1.0f, ""));
    ASSERT_TRUE(areas.createArea("Away", Vec2(1000, 1000), Vec2(1050, 1050), 1.0f, ""));
    const int32_t here = areas.findArea("Here")->getId();
    const int32_t away = areas.findArea("Away")->getId();
    m_settings->setNSides(2);
    m_main->createSAI();
    SAI* sai = m_main->getSAI(int32_t(c_side));
    ASSERT_NE(sai, nullptr);
    // A sensed soldier at 300, an ordinary target of the first pass worth (1 - 1.5 × 300 / 600) × score × area.
    const float value = 0.25f * c_score;
    struct Case {
        const char* what;
        int32_t assigned;
        float factor;
    };
    const Case cases[] = {
        {"no area", -1, 1.0f},
        {"the tank's own area, the target outside it", here, 0.75f},
        {"an area away from both", away, 0.75f * 0.75f},
    };
    // One bot serves all three cases because the strategic AI's unit is tied to it; between cases
    // nothing but the assigned area changes.
    BotMain& bot = tank();
    BBFireLargeBore& behaviour = fire();
    sensed(bot, Vec3(300, 0, 0));
    sai->addBot(&bot);
    // A slice no step outlasts: the first cycle registers the bot.
    sai->update(100.0f);
    SAIUnit* unit = sai->getUnit(int32_t(bot.getBotIndex()));
    ASSERT_NE(unit, nullptr);
    for (const Case& c : cases) {
        unit->target = c.assigned;
        const float v = value * c.factor;
        EXPECT_NEAR(behaviour.updateUrge(&bot, true, 1.0f), fastRiseCurve(2.0f * v) * v, 1e-6f) << c.what;
    }
    // Undoes the addBot above, so the strategic AI no longer lists this bot when the test ends.
    sai->removeBot(&bot);
}

// At 200 a target is well inside the limits of both passes, worth 0.5 when sensed, so the stamp's
// age is what decides. The boundary belongs to the free side: 19.9 s still blocks, exactly 20 s
// does not.
TEST_F(BBFireLargeBoreTest, ATargetStampedUnder20sAgoIsLeftAloneInBothPasses) {
    struct Case {
        float age;
        bool sense;
        bool scored;
    };
    const Case cases[] = {{19.9f, true, false}, {20.0f, true, true}, {19.9f, false, false}, {20.0f, false, true}};
    for (const Case& c : cases) {
        BotMain& bot = tank();
        BBFireLargeBore& behaviour = fire();
        const uint32_t target = c.sense ? sensed(bot, Vec3(200, 0, 0)) : stranger(Vec3(200, 0, 0));
        nearby(c.sense ? std::vector<uint32_t>{} : std::vector<uint32_t>{target});
        // The first lookup creates the entry with the fresh value, which holds nothing back. The
        // next lookup returns the same entry, so writing through it sets the stamp that the update
        // reads.
        EXPECT_EQ(*behaviour.findOrCreateValue(target), FireStamps::c_freshStamp);
        *behaviour.findOrCreateValue(target) = m_main->getTime() - c.age;
        EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f) > 0.0f, c.scored) << c.age << " " << c.sense;
    }
}

// The fallback aim follows the pass that found the target and not its threat: a nearby unit of
// strength 0 that is worth something only by its temperature gets it too, while a sensed one does
// not.
TEST_F(BBFireLargeBoreTest, OnlyA2dVehicleFireBuilderIsToldToAimAtWhereTheTargetIsKnownToBe) {
    struct Case {
        const char* what;
        bool sense;
        int32_t strength;
        bool fallback;
    };
    const Case cases[] = {
        {"a threat found nearby", false, 1, true},
        {"a weak but warm unit found nearby", false, 0, true},
        {"a sensed unit", true, 1, false},
    };
    AITemplate& soldier = *m_templates.findTemplate("soldierAI");
    for (const Case& c : cases) {
        // This changes the shared soldier template, so the values last beyond the case. The final
        // case leaves strength 1 and temperature 0, which makes the stranger after the loop a
        // threat again.
        unitOf(soldier).m_battleStrength[CSTInfantry] = c.strength;
        // Worth its temperature alone when it is no threat.
        soldier.m_basicTemp = c.strength > 0 ? 0.0f : 1.0f;
        BotMain& bot = tank();
        BBFireLargeBore& behaviour = gunnerFire();
        const uint32_t target = c.sense ? sensed(bot, Vec3(200, 0, 0)) : stranger(Vec3(200, 0, 0));
        nearby(c.sense ? std::vector<uint32_t>{} : std::vector<uint32_t>{target});
        ASSERT_GT(behaviour.updateUrge(&bot, true, 1.0f), 0.0f) << c.what;
        EXPECT_EQ(m_gunner->getTarget(&bot), target) << c.what;
        EXPECT_EQ(m_gunner->getAimFallback(&bot), c.fallback) << c.what;
        EXPECT_FALSE(m_gunner->getFirstFlag());
        EXPECT_FALSE(m_gunner->getSecondFlag());
    }
    // Another builder takes the target and both flags only.
    BotMain& bot = tank();
    BBFireLargeBore& behaviour = fire(5);
    const uint32_t target = stranger(Vec3(200, 0, 0));
    nearby({target});
    ASSERT_GT(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    // A single update hands over exactly once.
    EXPECT_EQ(m_builder->handOvers, 1);
    EXPECT_EQ(m_builder->getTarget(&bot), target);
}

// A tank bot whose cannon reaches 600 and an enemy that only the nearby query finds, 700 m off and within 0.89 of
// the reach: beyond that line a gun that can move keeps only a candidate on ground its own tank cannot enter (a
// search type the level has no map for), within it any ground will do; and only a manned one counts, wherever it
// stands.
TEST_F(BBFireLargeBoreTest, BeyondTheLineAMovableGunKeepsOnlyAMannedEnemyOnGroundItCannotEnter) {
    constexpr int32_t noGround = 7;
    ASSERT_NE(aiPathfinding, nullptr);
    ASSERT_FALSE(aiPathfinding->isPositionValid(noGround, Vec2(700, 0)));
    auto* mobile = static_cast<AITemplateMobile*>(
        m_templates.findTemplate("carAI")->getPlugIn(AIObjectPlugInType::Mobile));
    ASSERT_NE(mobile, nullptr);
    struct Case {
        const char* what;
        float distance;
        int32_t searchType;
        bool manned;
        bool scored;
    };
    const Case cases[] = {
        {"700 m off on ground the tank cannot enter", 700.0f, noGround, true, true},
        {"the same enemy with nobody in it", 700.0f, noGround, false, false},
        {"700 m off on ground the tank can enter", 700.0f, -1, true, false},
        {"at 0.88 of the reach on ground the tank can enter", 528.0f, -1, true, true},
        {"the same enemy with nobody in it", 528.0f, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The search type sits in the tank's shared template, so it is set before the tank is made
        // and put back to -1 after the loop.
        mobile->m_vehicleNumber = c.searchType;
        BotMain& bot = tank();
        BBFireLargeBore& behaviour = fire();
        const uint32_t target = stranger(Vec3(c.distance, 0, 0));
        // The stranger just created has the last seat in the list; emptying it makes the vehicle
        // unmanned while its position and kind stay the same.
        m_stanceSeats.back()->occupied = c.manned;
        nearby({target});
        EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f) > 0.0f, c.scored);
        EXPECT_EQ(uint32_t(bot.getFireTarget()), c.scored ? target : uint32_t(-1));
        EXPECT_EQ(m_builder->isPlanRequested(&bot), c.scored);
    }
    mobile->m_vehicleNumber = -1;
}

// Covers three ways to end up without a target: the enemy leaves the nearby list, its handle stops
// resolving, or there is no builder. The first two must also undo an engagement already under way,
// clearing the target on both the behaviour and the bot, withdrawing the plan request and setting
// the decision flag.
TEST_F(BBFireLargeBoreTest, NothingToFireAtOrNothingToPlanWithHandsNothingOver) {
    BotMain& bot = tank();
    BBFireLargeBore& behaviour = fire();
    const uint32_t target = stranger(Vec3(200, 0, 0));
    nearby({target});
    ASSERT_GT(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    // The threat goes: the target is dropped, the request withdrawn and a decision asked for.
    nearby({});
    EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(behaviour.getTargetSlot(&bot), -1);
    EXPECT_EQ(bot.getFireTarget(), -1);
    EXPECT_FALSE(m_builder->isPlanRequested(&bot));
    EXPECT_TRUE(behaviour.getFlag(&bot));
    EXPECT_EQ(behaviour.updateUrge(&bot, false, 1.0f), 0.0f) << "no request, no bid";

    // A target whose handle no longer resolves ends the engagement at the next short step.
    const uint32_t gone = stranger(Vec3(0, 0, 200));
    nearby({gone});
    ASSERT_GT(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    // Confirms that a request is standing, so that its absence below is the work of the short
    // update and not left over from the step before.
    ASSERT_TRUE(m_builder->isPlanRequested(&bot));
    // Only the handle goes; the nearby list still names it. A short update does not value targets
    // anew, yet it must notice that its own no longer resolves.
    m_table.release(gone);
    EXPECT_EQ(behaviour.updateUrge(&bot, false, 1.0f), 0.0f);
    EXPECT_EQ(behaviour.getUrgency(&bot), 0.0f);
    EXPECT_EQ(behaviour.getTargetSlot(&bot), -1);
    EXPECT_EQ(bot.getFireTarget(), -1);
    EXPECT_FALSE(m_builder->isPlanRequested(&bot));
    EXPECT_TRUE(behaviour.getFlag(&bot));

    // Without a builder nothing is valued.
    BotMain& other = tank();
    // This behaviour lives on the stack and is never given to the settings, which would otherwise
    // own it. A separate bot keeps state from the engagements above out of the result.
    BBFireLargeBore unplanned(c_id, 0, nullptr, {}, nullptr, nullptr);
    nearby({target});
    EXPECT_EQ(unplanned.updateUrge(&other, true, 1.0f), 0.0f);
    EXPECT_EQ(other.getFireTarget(), -1);
    EXPECT_EQ(unplanned.getTargetSlot(&other), -1);
}

// The class name and the key are independent choices: the same key gives the same fire type under
// either gun behaviour. A type of -1 stands for a behaviour whose plan generator is absent or not
// a fire builder.
TEST_F(BBFireLargeBoreTest, TheScriptsBuildTheGunFireBehavioursWithTheBuildersTheirKeysName) {
    BotBehaviourManager manager;
    // Ties the name "Fire" to the id; constructBehaviour looks the name up, which is where the id
    // checked below comes from.
    manager.setBehaviour(c_id, "Fire");
    struct Case {
        const char* kind;
        const char* key;
        int32_t fireType;
    };
    const Case cases[] = {
        {"BBFireLargeBore", "BBPFire2d", 2},
        {"BBFireLargeBore", "BBPFireInfantery", 5},
        {"BBFireLargeBore", "BBPFire3d", -1},
        {"BBFireGuided", "BBPFireGuided", 6},
        {"BBFireGuided", "BBPFire2d", 2},
        {"BBFireGuided", "BBPFireInfantery", 5},
        {"BBFireGuided", "BBPFire3d", -1},
        {"BBFireUnarmed", "", -1},
        {"BBFireDriver", "BBPFire2dDriver", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.key);
        std::string error;
        std::unique_ptr<BotBehaviour> made(manager.constructBehaviour("Fire", c.kind, c.key, 2, 0, "", nullptr, error));
        ASSERT_NE(made, nullptr) << error;
        EXPECT_EQ(made->getId(), c_id);
        EXPECT_EQ(made->getGroup(), 2);
        const std::string kind = c.kind;
        // The guided fire is the large-bore valuation in its guided form.
        EXPECT_EQ(dynamic_cast<BBFireLargeBore*>(made.get()) != nullptr,
                  kind == "BBFireLargeBore" || kind == "BBFireGuided");
        EXPECT_EQ(dynamic_cast<BBFireGuided*>(made.get()) != nullptr, kind == "BBFireGuided");
        EXPECT_EQ(dynamic_cast<BBFireUnarmed*>(made.get()) != nullptr, kind == "BBFireUnarmed");
        EXPECT_EQ(dynamic_cast<BBFireArtilleryDriver*>(made.get()) != nullptr, kind == "BBFireDriver");
        auto* generator = dynamic_cast<BBPFire*>(made->getPlanGenerator());
        // The cast gives null for a missing generator as well as for one of another kind, so both
        // read as -1.
        EXPECT_EQ(generator ? generator->getFireType() : -1, c.fireType);
        EXPECT_EQ(generator ? generator->getBehaviour() : made.get(), made.get()) << "the builder knows its owner";
    }
}

}  // namespace
}  // namespace bbfirelargeboretest
