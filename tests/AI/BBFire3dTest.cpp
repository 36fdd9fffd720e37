// The air fire behaviour: which enemy an aircraft bot (or a gun on the ground) fires at, with which slot preferred,
// and how urgently, on real bots against a recording fire plan builder; and the scores and factors it values a
// candidate by.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIObjectPlugIns.h"
#include "AI/AIRadio.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/BBFire3d.h"
#include "AI/BBPFire3d.h"
#include "AI/BBPTakeCover.h"
#include "AI/BBTakeCover3d.h"
#include "AI/BBPFire.h"
#include "AI/BotBehaviourManager.h"
#include "AI/FireValuation.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/ResponseCurve.h"
#include "AI/VDEnvironment.h"
#include "Engine/Geom/Terrain/ITerrain.h"
#include "support/AircraftWorld.h"
#include "support/BehaviourFixture.h"
#include "support/NeutralWeapon.h"
#include "support/RestoreGlobal.h"
#include "support/TestTerrain.h"

namespace bbfire3dtest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;

// A fire builder that records what it is handed and builds nothing.
class RecordingFire final : public BBPFire {
public:
    explicit RecordingFire(int32_t id) : BBPFire(id, "BBPFire3d") {}
    // Passes the arguments to the base's store and storeFlags, so that a test can read them back
    // with getTarget, getWeaponIndex and the two flag getters. The count tells a repeated
    // hand-over of the same target from none at all, which the stored values alone can't show.
    void setTarget(Bot* bot, uint32_t target, int32_t weaponIndex, bool first, bool second) override {
        store(bot, target, weaponIndex);
        storeFlags(first, second);
        ++handOvers;
    }
    int32_t getFireType() const override { return 4; }
    int handOvers = 0;

protected:
    // No plan comes of this builder, so tests that use it check the target, the flags and the plan
    // request; the plans themselves are checked with the real BBPFire3d further down.
    BAPStatement* build(Bot*) override { return nullptr; }
};

// The expected scores follow strength / ((20 w + 10) / rounds + 1), where w is the shots fired
// less those credited. With 2 fired and 1.5 credited, w is 0.5, and 10 rounds give 12 / (20 / 10 +
// 1) = 4; with nothing wasted they give 12 / (10 / 10 + 1) = 6.
TEST(FireWeaponsTest, AWeaponScoresByItsStrengthLessTheWasteAndItsRoundsAndTheEarlierOfEqualSlotsWins) {
    struct Case {
        const char* what;
        std::vector<int32_t> rounds;  // one weapon a slot; -2 for an empty slot
        float fired, credited;        // on every slot
        int32_t slot;
        float score;
        float reach;
    };
    // A whole number, because it goes through int32_t on its way into the template and the
    // expected scores are computed from the float.
    const float strength = 12.0f;
    // Reach is the longest range among the first eight slots, with or without rounds. In the last
    // case the ninth weapon has range 900 and the only rounds, yet the reach stays at the eighth's
    // 800 and no slot is chosen.
    const Case cases[] = {
        {"2 fired, 1.5 credited, 10 rounds", {10}, 2.0f, 1.5f, 0, strength / 3.0f, 100.0f},
        {"nothing wasted, 10 rounds", {10}, 0.0f, 0.0f, 0, strength / 2.0f, 100.0f},
        {"-1 rounds count as 65536", {-1}, 0.0f, 0.0f, 0, strength / (10.0f / 65536.0f + 1.0f), 100.0f},
        {"no rounds scores nothing yet reaches", {0}, 0.0f, 0.0f, -1, 0.0f, 100.0f},
        {"equal slots: the earlier", {10, 10}, 0.0f, 0.0f, 0, strength / 2.0f, 200.0f},
        {"an empty slot is passed over", {-2, 10}, 0.0f, 0.0f, 1, strength / 2.0f, 200.0f},
        {"only eight slots are scored", {0, 0, 0, 0, 0, 0, 0, 0, 10}, 0.0f, 0.0f, -1, 0.0f, 800.0f},
    };
    for (const Case& c : cases) {
        // A deque, since list keeps pointers to the weapons: emplace_back on a deque leaves the
        // earlier elements where they are, while a growing vector would move them and leave the
        // pointers dangling.
        std::deque<testsupport::NeutralWeapon> made;
        std::vector<Weapon*> list;
        for (int32_t rounds : c.rounds) {
            if (rounds == -2) {
                // The null keeps its place in the list, so the weapon after it is still slot 1.
                list.push_back(nullptr);
                continue;
            }
            testsupport::NeutralWeapon& w = made.emplace_back();
            w.weaponTemplate.setStrength(CSTAir, int32_t(strength));
            // The range grows with the slot, 100 for slot 0 and 200 for slot 1, so the reach shows
            // which slots were counted. It is computed before the push, hence the + 1.
            w.weaponTemplate.m_maxRange = 100.0f * float(list.size() + 1);
            w.ammo = rounds;
            list.push_back(&w);
        }
        const FireWeapons weapons(list);
        // best gets bare pointers without a length, so both arrays need an entry for each of the
        // eight slots it scores, even where the case has a single weapon.
        const std::vector<float> fired(8, c.fired), credited(8, c.credited);
        // Starts at -2, which no case expects, so that a -1 afterwards must have been written by
        // best.
        int32_t slot = -2;
        const float score = weapons.best(CSTAir, fired.data(), credited.data(), -1.0f, slot);
        EXPECT_EQ(slot, c.slot) << c.what;
        EXPECT_FLOAT_EQ(score, c.score) << c.what;
        EXPECT_FLOAT_EQ(weapons.getReach(), c.reach) << c.what;
    }
}

TEST(BBFire3dFactorsTest, TheDistanceAndFacingFactorsOfACandidate) {
    struct Distance {
        bool air;
        float dist;
        float factor;
    };
    // With a reach of 100 the ground factor rises as distance / 300, three reaches, and stays at 1
    // from there on. The air factor falls as 1 - distance / 150, one and a half reaches, and stays
    // at 0: at 75 it is 0.5.
    const float reach = 100.0f;
    for (const Distance& c : {Distance{false, 0.5f, 0.5f / 300.0f}, Distance{false, 150.0f, 0.5f},
                              Distance{false, 300.0f, 1.0f}, Distance{false, 900.0f, 1.0f}, Distance{true, 0.0f, 1.0f},
                              Distance{true, 75.0f, 0.5f}, Distance{true, 150.0f, 0.0f}, Distance{true, 400.0f, 0.0f}})
        EXPECT_FLOAT_EQ(BBFire3d::distanceFactor(c.air, c.dist, reach), c.factor) << c.air << " " << c.dist;
    struct Facing {
        Vec3 dir;
        float factor;
    };
    // The expected values fit (1 + cosine) / 2 with a floor of 0.25. Straight to the side the
    // cosine is 0 and the factor 0.5; for (0.8, 0, -0.6) the cosine is -0.6, which would give 0.2
    // and is raised to 0.25, the same as for a target right behind.
    const Vec3 forward(0, 0, 1);
    for (const Facing& c : {Facing{Vec3(0, 0, 1), 1.0f}, Facing{Vec3(1, 0, 0), 0.5f}, Facing{Vec3(0, 0, -1), 0.25f},
                            Facing{Vec3(0.8f, 0, -0.6f), 0.25f}})
        EXPECT_FLOAT_EQ(BBFire3d::facingFactor(forward, c.dir), c.factor) << c.dir.x << " " << c.dir.z;
}

// Tests make a bot with flyer, a behaviour with fire and then a target with enemy or unseen,
// before they call updateUrge and read the outcome from the behaviour, the bot and m_builder. The
// one m_gun serves as the weapon of every bot armed here, so a change to its rounds reaches them
// all.
class BBFire3dTest : public vdtest::BehaviourFixture {
protected:
    static constexpr uint8_t c_id = 3;

    void SetUp() override {
        // Must come first: the templates planeAI and soldierAI are looked up and dereferenced
        // right after it without a null check.
        BehaviourFixture::SetUp();
        AITemplate& plane = *m_templates.findTemplate("planeAI");
        m_planeMobile = std::make_shared<AITemplateMobile>();
        m_planeMobile->m_maxSpeed = 60.0f;
        plane.addPlugIn(m_planeMobile);
        // flyer calls getArmament on its aircraft and uses the result unchecked, so the template
        // gets its armament here, before a test makes a bot.
        m_planeArmament = std::make_shared<AITemplateArmament>();
        plane.addPlugIn(m_planeArmament);
        static_cast<AITemplatePhysical*>(plane.getPlugIn(AIObjectPlugInType::Physical))->setStrType(CSTAir);
        AITemplate& soldier = *m_templates.findTemplate("soldierAI");
        soldier.addPlugIn(std::make_shared<AITemplateMobile>());
        // A soldier threatens an aircraft: above the bots' threshold of 0.
        soldierUnit().m_battleStrength[CSTAir] = 5;
        static_cast<AITemplateUnit*>(plane.getPlugIn(AIObjectPlugInType::Unit))->m_battleStrength[CSTInfantry] = 5;
        kind("bunkerAI", 1u << ITStructure);
        // What the side makes of them before any bot: their templates' temperatures.
        soldier.m_basicTemp = 1.0f;
        m_templates.findTemplate("bunkerAI")->m_basicTemp = 2.0f;
        // The 10 is also the numerator of the score lambda in the test of the 1.2 ratio; change
        // both together.
        for (CombatStrengthType type : {CSTInfantry, CSTAir}) m_gun.weaponTemplate.setStrength(type, 10);
        // The distances in the tests are chosen around this range: 60 lies inside it, 45 and 55 on
        // either side of its half, 95 just short of it.
        m_gun.weaponTemplate.m_maxRange = 100.0f;
        // Counts as 65536 rounds, so that an unwasted gun scores almost its full strength: 10 /
        // (10 / 65536 + 1).
        m_gun.ammo = -1;
        // The grids of what each of two sides knows, over which the units around a bot are looked up.
        m_settings->setNSides(2);
        m_ground.height = -10.0f;
        m_ground.waterLevel = -20.0f;
        m_main->advanceTime(100.0f);
    }

    // The reference leads into the shared template, so a strength set through it holds for the
    // soldiers of the whole test, not for one of them. The cast is unchecked and relies on the
    // Unit plug-in being an AITemplateUnit.
    AITemplateUnit& soldierUnit() {
        AITemplate& soldier = *m_templates.findTemplate("soldierAI");
        return *static_cast<AITemplateUnit*>(soldier.getPlugIn(AIObjectPlugInType::Unit));
    }
    // An aircraft bot at the position, facing +z, with the gun.
    BotMain& flyer(const Vec3& at = {}) {
        BotMain& made = botIn(Vehicle::Aircraft, at);
        // The gun is the sole weapon and so slot 0, the index the tests expect for a kept target.
        // The armament gets a pointer to the fixture's member, not a gun of its own.
        own(made)->getArmament()->getSource().setWeapons({&m_gun});
        return made;
    }
    // A manned enemy of the template that the bot remembers.
    uint32_t enemy(BotMain& bot, const Vec3& at, const char* aiTemplate = "soldierAI") {
        const uint32_t handle = contact(bot, at, aiTemplate);
        // The seat that contact has just made is the last in the list. It is manned before
        // updateMemory runs, so that the bot's memory is brought up to date with a crew already in
        // it.
        m_stanceSeats.back()->occupied = true;
        double budget = 0.0;
        bot.updateMemory(&budget);
        return handle;
    }
    // A manned enemy of the template near the bot that it has not seen.
    uint32_t unseen(BotMain& bot, const Vec3& at, const char* aiTemplate) {
        // The seats are held by unique_ptr, so the reference taken next stays good when the vector
        // grows.
        m_stanceSeats.push_back(std::make_unique<vdtest::StanceSeat>(&m_soldierTemplate));
        vdtest::StanceSeat& seat = *m_stanceSeats.back();
        seat.setPosition(at);
        seat.occupied = true;
        m_main->attachAIData(&seat, aiTemplate);
        AIObject* object = aiObjectOf(&seat);
        object->setSide(int32_t(c_side) + 1);
        // Reported by hand once position and side are set, so that the grids enter it where it
        // stands and as an enemy. There is no updateMemory here, unlike in enemy: the bot can come
        // upon this one by looking around, not by remembering.
        if (vdEnvironment) vdEnvironment->objectMoved(*object);
        // Handles differ by side, so the one returned is what the bot's own side calls the object;
        // the builder's target is compared with it.
        return object->getInformationHandle(int32_t(bot.getSide()));
    }
    BBFire3d& fire() {
        // m_builder follows the newest behaviour. A test that calls fire once per case thereby
        // reads the builder of the current case, and shouldn't hold on to an earlier one, whose
        // place under the id has been taken.
        m_builder = new RecordingFire(c_id);
        auto* made = new BBFire3d(c_id, 0, m_builder, {}, nullptr, nullptr);
        m_settings->setVehicleBehaviour(0, c_id, made);
        return *made;
    }

    std::shared_ptr<AITemplateMobile> m_planeMobile;
    std::shared_ptr<AITemplateArmament> m_planeArmament;
    testsupport::NeutralWeapon m_gun;
    RecordingFire* m_builder = nullptr;
    // Ground and water well below everything, unless a test raises them.
    testsupport::TestTerrain m_ground;
    // Puts the test's terrain into the global and restores the former one at the end. It is
    // declared after m_ground, and members are destroyed in reverse order, so the global has let
    // go of m_ground before that is gone.
    vdtest::RestoreGlobal<kesk::orn2::geom::ITerrain*> m_keepGround{kesk::orn2::geom::terrain, &m_ground};
};

// One bot goes through the whole life of a target: taken, kept, kept under hold fire, and lost for
// want of rounds. Each step builds on the state left by the one before, so the order of the
// updates matters.
TEST_F(BBFire3dTest, AnEnemyAheadIsHandedOverThenKeptAndHoldFireSilencesTheBidButNotTheHandOver) {
    BotMain& bot = flyer();
    BBFire3d& behaviour = fire();
    EXPECT_EQ(m_builder->getBehaviour(), &behaviour);
    const uint32_t target = enemy(bot, Vec3(0, 0, 60));

    // The bid is added to the bot's sum, so the test compares the rise and not the total.
    const float before = bot.getFireUrgencySum();
    const float first = behaviour.updateUrge(&bot, true, 0.5f);
    EXPECT_GT(first, 0.0f);
    EXPECT_EQ(uint32_t(behaviour.getTargetSlot(&bot)), target);
    EXPECT_EQ(uint32_t(bot.getFireTarget()), target);
    EXPECT_EQ(m_builder->getTarget(&bot), target);
    EXPECT_EQ(m_builder->getWeaponIndex(&bot), -1) << "a new target comes without a preference";
    // The flag asks for a new decision: set when the target changes or is lost, cleared when an
    // update keeps it.
    EXPECT_TRUE(behaviour.getFlag(&bot));
    EXPECT_FALSE(m_builder->getFirstFlag());
    EXPECT_FALSE(m_builder->getSecondFlag());
    EXPECT_FLOAT_EQ(bot.getFireUrgencySum() - before, first);

    EXPECT_FLOAT_EQ(behaviour.updateUrge(&bot, true, 0.5f), first);
    EXPECT_EQ(m_builder->getWeaponIndex(&bot), 0) << "a kept target comes with its best slot";
    EXPECT_FALSE(behaviour.getFlag(&bot));
    EXPECT_FLOAT_EQ(behaviour.updateUrge(&bot, false, 0.5f), first) << "a light update keeps the bid";

    hear(bot, RMLocalHoldFire, 1.0f);
    // The target is the same as before, so the count alone can show that it was handed over again
    // under hold fire.
    const int handOvers = m_builder->handOvers;
    EXPECT_EQ(behaviour.updateUrge(&bot, true, 0.5f), 0.0f);
    EXPECT_EQ(m_builder->handOvers, handOvers + 1);
    EXPECT_TRUE(m_builder->isPlanRequested(&bot));

    // Without rounds nothing is left: request withdrawn, target gone, a decision asked for.
    m_gun.ammo = 0;
    EXPECT_EQ(behaviour.updateUrge(&bot, true, 0.5f), 0.0f);
    EXPECT_FALSE(m_builder->isPlanRequested(&bot));
    EXPECT_EQ(behaviour.getTargetSlot(&bot), -1);
    EXPECT_EQ(bot.getFireTarget(), -1);
    EXPECT_TRUE(behaviour.getFlag(&bot));
}

TEST_F(BBFire3dTest, ThePreviousTargetStaysUntilAnotherIsWorth1Point2TimesAsMuch) {
    // Two soldiers at the same distance and bearing off the nose: only the shots wasted on each tell them apart
    // (-1 rounds: a score of 10 / ((20 w + 10) / 65536 + 1) for w wasted).
    auto score = [](float wasted) { return 10.0f / ((20.0f * wasted + 10.0f) / 65536.0f + 1.0f); };
    // Solves score(w) = ratio * score(60000) for w. Ratio 1 gives back 60000, 1.15 about 51700 and
    // 1.21 about 49000: the fewer shots wasted on the challenger, the more it is worth. The base
    // of 60000 leaves room to go down, since an unwasted target is already near the top score of
    // 10.
    auto wastedFor = [&](float ratio) {
        return ((10.0f / (ratio * score(60000.0f)) - 1.0f) * 65536.0f - 10.0f) / 20.0f;
    };
    struct Case {
        float ratio;
        bool switched;
    };
    for (const Case& c : {Case{1.0f, false}, Case{1.15f, false}, Case{1.21f, true}}) {
        // A new bot and behaviour for each case, so that no target kept in one case has an
        // advantage in the next.
        BotMain& bot = flyer();
        BBFire3d& behaviour = fire();
        const uint32_t previous = enemy(bot, Vec3(-20, 0, 60));
        // The first soldier has to become the target before the second appears; otherwise neither
        // would be the previous one and the 1.2 would not come into play.
        ASSERT_GT(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
        ASSERT_EQ(uint32_t(behaviour.getTargetSlot(&bot)), previous);
        const uint32_t challenger = enemy(bot, Vec3(20, 0, 60));
        // Index 0 is the gun's slot. Nothing is credited, so all the shots fired count as wasted.
        bot.getMemoryEntry(previous)->fired[0] = 60000.0f;
        bot.getMemoryEntry(challenger)->fired[0] = wastedFor(c.ratio);
        ASSERT_GT(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
        EXPECT_EQ(uint32_t(behaviour.getTargetSlot(&bot)), c.switched ? challenger : previous) << c.ratio;
        EXPECT_EQ(behaviour.getFlag(&bot), c.switched) << c.ratio;
        EXPECT_EQ(m_builder->getWeaponIndex(&bot), c.switched ? -1 : 0) << c.ratio;
    }
    // Of two fresh candidates of equal value the first the bot remembers is taken.
    BotMain& bot = flyer();
    BBFire3d& behaviour = fire();
    enemy(bot, Vec3(-20, 0, 60));
    enemy(bot, Vec3(20, 0, 60));
    // Makes sure both are remembered, as the next check takes the front entry as the expected
    // target.
    ASSERT_EQ(bot.getEnemyEntries().size(), 2u);
    ASSERT_GT(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(uint32_t(behaviour.getTargetSlot(&bot)), bot.getEnemyEntries().front()->handle);
}

TEST_F(BBFire3dTest, AGunOnTheGroundLetsAFarAircraftBeWithoutAntiAircraftArmsAndOneBehindAHill) {
    // This kind gets an armament but no mobile plug-in, which is what makes its bot a gun on the
    // ground; the assertion on getMobile below holds the test to that.
    kind("gunAI", 0);
    AITemplate& gun = *m_templates.findTemplate("gunAI");
    gun.addPlugIn(std::make_shared<AITemplateArmament>());
    struct Case {
        const char* what;
        Vec3 at;
        bool antiAircraft;
        float ground;
        bool scored;
    };
    // Half of the gun's 100 is 50, so 45 and 55 fall on either side of it. The line of fire is
    // tested up to 89: ground at height 10 hides an aircraft at 45 and height 0, but not one at
    // 95.
    const Case cases[] = {
        {"within half the reach", Vec3(0, 0, 45), false, -10.0f, true},
        {"beyond half the reach", Vec3(0, 0, 55), false, -10.0f, false},
        {"beyond half the reach, anti-aircraft arms", Vec3(0, 0, 55), true, -10.0f, true},
        {"within half the reach, the ground in the line of fire", Vec3(0, 0, 45), false, 10.0f, false},
        {"within reach but beyond 0.89 of it, behind the ground: not tested", Vec3(0, 0, 95), true, 10.0f, true},
    };
    for (const Case& c : cases) {
        m_ground.height = c.ground;
        auto* arms = static_cast<AITemplateArmament*>(gun.getPlugIn(AIObjectPlugInType::Armament));
        // Set on the template before readyBot makes the bot of this case.
        arms->setIsAntiAircraft(c.antiAircraft);
        BotMain& bot = readyBot("gunAI");
        ASSERT_EQ(own(bot)->getMobile(), nullptr);
        own(bot)->getArmament()->getSource().setWeapons({&m_gun});
        BBFire3d& behaviour = fire();
        enemy(bot, c.at, "planeAI");
        EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f) > 0.0f, c.scored) << c.what;
    }
}

TEST_F(BBFire3dTest, AGroupOfNoThreatCountsFromMemoryAndIsAWeakTargetAroundAndStructuresComeLast) {
    // Soldiers of strength 0 against aircraft: a threat sum at the threshold.
    soldierUnit().m_battleStrength[CSTAir] = 0;
    struct Case {
        const char* what;
        bool remembered;
        const char* aiTemplate;
        bool weighted;  // the step's weight scales the bid
        bool flags;     // both hand-over flags
    };
    // The two groups around and the remembered one differ in how the target is found: enemy puts
    // it into the bot's memory, unseen into the grids alone. Both hand-over flags are raised for
    // the structure and for neither group of soldiers.
    const Case cases[] = {
        {"a remembered group at 0.33 of its value", true, "soldierAI", true, false},
        {"a group around, a weak target", false, "soldierAI", false, false},
        {"a structure around", false, "bunkerAI", false, true},
    };
    for (const Case& c : cases) {
        BotMain& bot = flyer(Vec3(300, 0, 300));
        BBFire3d& behaviour = fire();
        const uint32_t target =
            c.remembered ? enemy(bot, Vec3(300, 0, 360), c.aiTemplate) : unseen(bot, Vec3(300, 0, 360), c.aiTemplate);
        const float full = behaviour.updateUrge(&bot, true, 1.0f);
        ASSERT_GT(full, 0.0f) << c.what;
        // Read before the second update, which keeps the target and would clear the flag.
        EXPECT_TRUE(behaviour.getFlag(&bot)) << c.what << ": a new target";
        const float half = behaviour.updateUrge(&bot, true, 0.5f);
        // Halving the weight halves the bid for the remembered group; for a target found around
        // the bot the bid stays the same.
        EXPECT_FLOAT_EQ(half, c.weighted ? 0.5f * full : full) << c.what;
        EXPECT_EQ(m_builder->getTarget(&bot), target) << c.what;
        EXPECT_EQ(m_builder->getFirstFlag(), c.flags) << c.what;
        EXPECT_EQ(m_builder->getSecondFlag(), c.flags) << c.what;
        // Left by its crew, it is nobody's target in the next case.
        m_stanceSeats.back()->occupied = false;
    }
}

TEST_F(BBFire3dTest, AFighterChasesAJetRunsAtATankAndEvadesWithTheRealPlanBuilders) {
    m_templates.findTemplate("planeAI")->addPlugIn(testsupport::flightControls());
    kind("tankAI", 1u << ITGround);
    m_templates.findTemplate("tankAI")->addPlugIn(std::make_shared<AITemplateMobile>());
    // This strength against aircraft also sets the evasion's bid at the end, 2 * 5 = 10.
    static_cast<AITemplateUnit*>(m_templates.findTemplate("planeAI")->getPlugIn(AIObjectPlugInType::Unit))
        ->m_battleStrength[CSTAir] = 5;
    struct Case {
        const char* what;
        const char* target;
        BAPStatementType body;
    };
    const Case cases[] = {
        {"a jet ahead is chased", "planeAI", BAPSTWhile},
        {"a tank below is attacked in runs", "tankAI", BAPSTSerial},
    };
    for (const Case& c : cases) {
        BotMain& bot = flyer(Vec3(300, 200, 300));
        // A null result stays null through the static_cast, so the assertion after it still
        // catches a name that builds nothing.
        auto* builder = static_cast<BBPFire3d*>(BBPFire::build("BBPFire3d", c_id));
        ASSERT_NE(builder, nullptr);
        auto* behaviour = new BBFire3d(c_id, 0, builder, {}, nullptr, nullptr);
        m_settings->setVehicleBehaviour(0, c_id, behaviour);
        // The first letter tells planeAI from tankAI: the jet flies level with the bot at 200, the
        // tank stands at 0. That puts the tank about 209 away, beyond the gun's 100, and the
        // aircraft bids for it all the same.
        const uint32_t target = enemy(bot, Vec3(300, c.target[0] == 'p' ? 200.0f : 0.0f, 360), c.target);
        ASSERT_GT(behaviour->updateUrge(&bot, true, 1.0f), 0.0f) << c.what;
        BAPStatement* plan = behaviour->getPlan(&bot);
        // The plan comes wrapped: the wrapper knows the target, and the type of the statement
        // inside shows which attack was built, a loop for the chase and a sequence for the run.
        auto* wrapper = dynamic_cast<BAPIWFire*>(plan);
        ASSERT_NE(wrapper, nullptr) << c.what;
        bot.setCurrentPlan(plan);
        EXPECT_EQ(wrapper->getTarget(), target) << c.what;
        ASSERT_NE(wrapper->getWrapped(), nullptr) << c.what;
        EXPECT_EQ(wrapper->getWrapped()->getType(), c.body) << c.what;
    }

    // An enemy jet, a unit, on its nose: the evasion bids twice its strength and asks for the roll aside.
    m_templates.findTemplate("planeAI")->addType(ITUnit);
    BotMain& bot = flyer(Vec3(300, 200, 300));
    auto* evade = new BBTakeCover3d(4, 0, new BBPTakeCover3d(4), {}, nullptr, nullptr);
    m_settings->setVehicleBehaviour(0, 4, evade);
    enemy(bot, Vec3(300, 200, 400), "planeAI");
    EXPECT_FLOAT_EQ(evade->updateUrge(&bot, true, 1.0f), 2.0f * 5.0f);
    // This plan is not given to the bot as the fire plans above are, so the test owns it and frees
    // it.
    std::unique_ptr<BAPStatement> roll(evade->getPlan(&bot));
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->getType(), BAPSTSerial);
}

TEST_F(BBFire3dTest, TheScriptsBuildTheBehaviourForItsKey) {
    BotBehaviourManager manager;
    // Ties the name to the id first; constructBehaviour then refers to the behaviour by that name.
    // Its result belongs to the caller, hence the unique_ptr.
    manager.setBehaviour(c_id, "AirFire");
    std::string error;
    std::unique_ptr<BotBehaviour> made(manager.constructBehaviour("AirFire", "BBFire3d", "BBPFire3d", 0, 0, "", nullptr,
                                                                  error));
    ASSERT_NE(made, nullptr) << error;
    EXPECT_NE(dynamic_cast<BBFire3d*>(made.get()), nullptr);
}

}  // namespace
}  // namespace bbfire3dtest
