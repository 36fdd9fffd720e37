/*
 * Runs an armour against fakes and checks hit points, messages, effects and timers. Damage takes a
 * round trip: the armour's own losses go to the fake server, which logs them and calls addDamage
 * on the same armour, and that may report a new state to the owner. Everything the fakes see lands
 * in one log, so its entries also prove the order of events. Most timing tests tick in steps of
 * 0.25, which a float holds exactly, so the number of ticks can be worked out by hand. The last
 * tests cover creation through the class system and the life of the memory pool.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ArmorFakes.h"
#include "Engine/Core/ClassManager.h"
#include "Engine/World/VDMaterialSystemModule.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace armortest {
namespace {

// The class id for owners that are no soldiers. Several rules branch on the soldier's class id, so
// this one has to differ from it.
constexpr uint32_t c_plainClass = 37999;

// One owner with a physics node, a game server that sends damage back, and a log of everything that reaches the
// fakes. Error reports are captured (they would end the process) and must be expected by the test.
class ArmorTest : public ::testing::Test {
protected:
    // The log pointer is set first because the effect maker is static and reaches the log only
    // through it. The owner's id of 500 stays clear of the effect ids, which start above 9000.
    ArmorTest() {
        s_log = &log;
        owner = new LoggingObject(&ownerTemplate, "owner", &log);
        owner->m_id = 500;
        owner->m_physicsNode = &node;
    }
    // The armour goes first, while its owner is still alive. The node is a member of the fixture,
    // so the owner lets go of it before its own release. Effects are released before the owner
    // that may still list them as children.
    ~ArmorTest() override {
        if (armor) armor->release();
        owner->m_physicsNode = nullptr;
        for (IObject* effect : s_effects) effect->release();
        s_effects.clear();
        owner->release();
        s_log = nullptr;
    }
    // Runs before the destructor, so only reports made during the test body are compared. The
    // lists must match exactly, in order and in number; a test that expects none leaves
    // expectedErrors empty.
    void TearDown() override { EXPECT_EQ(errors.texts(), expectedErrors); }

    // Hands the new armour to the owner and to the server as well. The owner needs it to see
    // whether a message arrives during a report, the server to send damage back. The previous
    // armour is not released here, so a test that calls this again releases it first.
    Armor* make(const ArmorDamageLevelTable* table = nullptr) {
        armor = new Armor(table);
        armor->setOwner(owner);
        owner->armor = armor;
        server.armor = armor;
        return armor;
    }
    // Runs ticks of dt until `seconds` have passed, calling `each` before every tick.
    template <typename F>
    void run(float seconds, float dt, F each) {
        // The number of ticks is rounded, not cut off, so a quotient that lands just below a whole
        // number does not lose a tick.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / dt)); i < n; ++i) {
            each();
            armor->update(dt);
        }
    }
    void run(float seconds, float dt) {
        run(seconds, dt, [] {});
    }

    // Effects made by the templates of the damage-level tables: objects named after their template.
    static IObject* makeEffect(IObjectTemplate* t) {
        // The effect starts with one reference, and s_effects owns it. Killing an effect only
        // unhooks it from its parent, so it can still be inspected until the list is released.
        auto* effect = new LoggingObject(t, t->getName(), s_log);
        effect->m_id = ++s_nextEffectId;
        s_effects.push_back(effect);
        return effect;
    }
    // Builds one damage level. The positions are 1/2/3, 2/2/3, 3/2/3 and so on, so the x of a
    // started effect tells which entry it came from. Each template also gets the effect maker,
    // replacing whatever it had.
    static std::unique_ptr<ArmorDamageLevel> level(std::vector<FakeTemplate*> templates) {
        auto record = std::make_unique<ArmorDamageLevel>();
        float x = 1.0f;
        for (FakeTemplate* t : templates) {
            t->make = &makeEffect;
            record->templates.push_back(t);
            record->positions.push_back(Vec3(x++, 2.0f, 3.0f));
        }
        return record;
    }

    static inline std::vector<std::string>* s_log = nullptr;
    static inline std::vector<IObject*> s_effects;
    // Never reset between tests, so no two effects of a run share an id.
    static inline ObjectId s_nextEffectId = 9000;

    // Declared first and therefore destroyed last, so reports made while the other members go down
    // are still captured.
    vdtest::LogCapture errors{c_DTError};
    std::vector<std::string> expectedErrors;
    std::vector<std::string> log;
    // Its destructor checks that every armour came back. That happens after the fixture's
    // destructor body has released the last one.
    ScopedArmorPool pool;
    // The 42 is the template id that appears in the "count 7 42" entries.
    IdTemplate ownerTemplate{"tank", c_plainClass, 42};
    SleepyPhysicsNode node;
    LoggingObject* owner = nullptr;
    FakeArmorServer server{&log};
    Armor* armor = nullptr;
};

TEST_F(ArmorTest, MaximumCapsAt128AndHitPointsRaiseIt) {
    const struct {
        float max;
        float hitPoints;
        float wantMax;
        float wantHitPoints;
    } cases[] = {
        {200.0f, 5.0f, 128.0f, 5.0f},
        {200.0f, 200.0f, 200.0f, 200.0f},  // the template's hit points above its maximum win
        {50.0f, 60.0f, 60.0f, 60.0f},
        {50.0f, 0.0005f, 50.0f, 0.0f},
        {50.0f, 0.001f, 50.0f, 0.0f},
        {50.0f, 0.0011f, 50.0f, 0.0011f},
    };
    for (const auto& c : cases) {
        // This armour has no owner, so hit points can fall to zero here with nobody to report to.
        auto* a = new Armor(nullptr);
        a->setMaxHitPoints(c.max);
        a->setHitPoints(c.hitPoints);
        // The cap of 128 applies only to setMaxHitPoints. For 200 and 200 the maximum is first cut
        // to 128, then raised to 200 by the hit points.
        EXPECT_FLOAT_EQ(a->getMaxHitPoints(), c.wantMax) << c.max << " " << c.hitPoints;
        // Values up to and including 0.001 become 0, while 0.0011 is kept.
        EXPECT_FLOAT_EQ(a->getHitPoints(), c.wantHitPoints) << c.max << " " << c.hitPoints;
        EXPECT_EQ(a->isDestroyed(), c.wantHitPoints == 0.0f);
        a->release();
    }
}

TEST_F(ArmorTest, DamageStateTransitionsSendTheirMessages) {
    // A set goes straight to setHitPoints, whereas damage and repair pass the server check first.
    enum Op { set, damage, repair };
    const struct {
        const char* name;
        float start;
        Op op;
        float amount;
        // Message 20 reports critical, 19 sound again and 21 destroyed. A change that stays within
        // one state sends nothing. With the level at 5, 10 - 5 = 5 is already critical, and a
        // destroyed armour counts as critical too.
        std::vector<std::string> messages;
        float hitPoints;
        bool critical;
        bool destroyed;
    } cases[] = {
        {"sound to critical", 10, damage, 6, {"owner message 20 0"}, 4, true, false},
        {"critical stays", 4, damage, 2, {}, 2, true, false},
        {"critical to sound", 2, repair, 4, {"owner message 19 0"}, 6, false, false},
        {"sound stays", 10, damage, 1, {}, 9, false, false},
        {"at the level is critical", 10, damage, 5, {"owner message 20 0"}, 5, true, false},
        {"repair capped at the maximum", 8, repair, 5, {}, 10, false, false},
        {"sound to destroyed", 10, damage, 10, {"owner message 21 0"}, 0, true, true},
        {"critical to destroyed", 3, set, 0.0005f, {"owner message 21 0"}, 0, true, true},
    };
    for (const auto& c : cases) {
        log.clear();
        if (armor) armor->release();
        make();
        armor->setMaxHitPoints(10);
        armor->setCriticalDamage(5);
        armor->setHitPoints(c.start);
        armor->setHitPoints(c.start);  // a second time: sets up the state without the messages of the first
        log.clear();
        if (c.op == set) armor->setHitPoints(c.amount);
        if (c.op == damage) armor->addDamage(c.amount);
        if (c.op == repair) armor->repair(c.amount);
        // The fake owner adds "unreported" to a message that arrives while the reporting flag is
        // off. These exact matches therefore prove that the flag was on during each message, and
        // the last check of the loop proves it is off again afterwards.
        EXPECT_EQ(log, c.messages) << c.name;
        EXPECT_FLOAT_EQ(armor->getHitPoints(), c.hitPoints) << c.name;
        EXPECT_EQ(armor->isCriticallyDamaged(), c.critical) << c.name;
        EXPECT_EQ(armor->isDestroyed(), c.destroyed) << c.name;
        EXPECT_FALSE(armor->isReportingDamageState()) << c.name;
    }
}

TEST_F(ArmorTest, DestructionCountsMarksTheLookReportsAndExplodesInThatOrder) {
    IdTemplate lodTemplate("lod", CID_LodObjectTemplate);
    auto* lod = new LodChild(&lodTemplate, &log, CID_DistCompareLodSelector2);
    // addChild takes no reference, so the child stays the test's to release.
    owner->addChild(lod);
    owner->setPosition(Vec3(1, 2, 3));
    make();
    armor->setExplosionDamage(30);
    armor->setExplosionRadius(8);
    armor->setExplosionMaterial(6);
    armor->setExplosionForce(4);
    armor->setLastAttacker(7);
    armor->setCountTeamKill(false);
    armor->addDamage(20);
    // The kill is counted while the attacker is known, the look changes before the owner hears of
    // it, and the explosion comes last. It carries the owner's position, attacker 7 and tk0 from
    // setCountTeamKill(false).
    const std::vector<std::string> destroyed = {
        "count 7 42", "lod destroyed 1", "owner message 21 0",
        "explosion 1/2/3 r8 m6 d30 a7 0 -1 -1 f4 s1 tk0 0"};
    EXPECT_EQ(log, destroyed);

    // Brought back above the critical level: the look goes first, then the report.
    log.clear();
    armor->setHitPoints(8);
    EXPECT_EQ(log, (std::vector<std::string>{"lod destroyed 0", "owner message 19 0"}));
    EXPECT_FALSE(armor->isDestroyed());
    // Unhooked before the release, because the release deletes the child and the owner would keep
    // a pointer to it.
    owner->removeChild(lod);
    lod->release();
}

TEST_F(ArmorTest, DestructionWithoutAttackerSelectorOrExplosionOnlyReports) {
    IdTemplate lodTemplate("lod", CID_LodObjectTemplate);
    auto* lod = new LodChild(&lodTemplate, &log, CID_DistCompareLodSelector);  // not the destroyable kind
    owner->addChild(lod);
    make();
    // An explosion damage of 0.001 counts as none, so no explosion entry is expected. No attacker
    // is set either, which leaves nobody to count the kill for.
    armor->setExplosionDamage(0.001f);
    armor->addDamage(20);
    EXPECT_EQ(log, (std::vector<std::string>{"owner message 21 0"}));
    owner->removeChild(lod);
    lod->release();
}

TEST_F(ArmorTest, ASoldierIsNotCountedAsADestroyedObject) {
    IdTemplate soldier("soldier", CID_SoldierTemplate, 43);
    // Only the template changes. An attacker is set, so the missing count entry comes from the
    // owner's class.
    owner->m_template = &soldier;
    make();
    armor->setLastAttacker(7);
    armor->addDamage(20);
    EXPECT_EQ(log, (std::vector<std::string>{"owner message 21 0"}));
    // The soldier template ends with this test while the owner lives on into the fixture's
    // destructor, so the owner gets its longer-lived template back.
    owner->m_template = &ownerTemplate;
}

TEST_F(ArmorTest, DamageAndRepairActOnlyOnTheServerAndOnlyWhenAllowed) {
    make();
    armor->setHitPoints(8);
    // Without a server part both calls leave the 8 hit points as they are.
    server.serverPart = false;
    armor->addDamage(3);
    armor->repair(1);
    EXPECT_FLOAT_EQ(armor->getHitPoints(), 8);
    armor->setHitPoints(6);  // the template's path works everywhere
    EXPECT_FLOAT_EQ(armor->getHitPoints(), 6);
    server.serverPart = true;

    // Amounts that are no number would stay in the hit points for ever.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        // Adding NaN to a number gives NaN, and comparisons with it are false, so a clamp would
        // not catch it later.
        armor->addDamage(bad);
        armor->repair(bad);
    }
    EXPECT_FLOAT_EQ(armor->getHitPoints(), 6);

    armor->addDamage(10);
    ASSERT_TRUE(armor->isDestroyed());
    // Damage to a destroyed armour leaves no debt behind: the repair of 1 that follows ends at
    // exactly 1.
    armor->addDamage(1);
    armor->repair(1);
    EXPECT_FLOAT_EQ(armor->getHitPoints(), 1);  // a destroyed armour that may be repaired comes back
    armor->addDamage(5);
    // From here on a destroyed armour stays destroyed. Both repair and setHitPoints are refused,
    // and neither sends a message.
    armor->setCanBeRepairedAndDestroyed(false);
    log.clear();
    armor->repair(5);
    armor->setHitPoints(5);
    EXPECT_TRUE(armor->isDestroyed());
    EXPECT_FLOAT_EQ(armor->getHitPoints(), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(ArmorTest, OnceDestroyedTheAttackerMaterialAndCriticalLossStay) {
    make();
    armor->setLastAttacker(3);
    armor->setCollisionMaterial(9);
    armor->setHpLostWhileCriticalDamage(2);
    armor->addDamage(50);
    // The armour is destroyed now, so these three setters must leave the values that led to its
    // end.
    armor->setLastAttacker(4);
    armor->setCollisionMaterial(12);
    armor->setHpLostWhileCriticalDamage(7);
    EXPECT_EQ(armor->getLastAttacker(), 3);
    EXPECT_EQ(armor->getCollisionMaterial(), 9);
    EXPECT_FLOAT_EQ(armor->getHpLostWhileCriticalDamage(), 2);
    // Clearing the attacker with -1 is refused in the same way as naming a new one.
    armor->setLastAttacker(-1);
    EXPECT_EQ(armor->getLastAttacker(), 3);
}

TEST_F(ArmorTest, GroundMaterialKeepsOnlyIdsUpTo15) {
    make();
    armor->setCollisionMaterial(15);
    // 16 is still taken as the collision material, but the ground material keeps the last id that
    // was in range.
    armor->setCollisionMaterial(16);
    EXPECT_EQ(armor->getCollisionMaterial(), 16);
    EXPECT_EQ(armor->getGroundMaterial(), 15);
}

// Levels 25 and 50 with one effect each, and the destroyed levels the test adds.
class ArmorLevelsTest : public ArmorTest {
protected:
    ArmorLevelsTest() {
        table[25] = level({&t25});
        table[50] = level({&t50});
    }
    // Names the current level by finding its record in the table. Records are compared by address,
    // so two levels with the same content stay distinct. A record from outside the table gives
    // "?", and no level at all gives "none".
    std::string current() {
        const ArmorDamageLevel* now = armor->getCurrentDamageLevel();
        for (const auto& [key, record] : table)
            if (record.get() == now && now) return std::to_string(key);
        return now ? "?" : "none";
    }

    // The effects go before the templates they were made from.
    ~ArmorLevelsTest() override {
        // Runs before the template members are destroyed, which the base destructor would be too
        // late for. Emptying the list leaves the base's own loop with nothing to release twice.
        for (IObject* effect : s_effects) effect->release();
        s_effects.clear();
    }

    FakeTemplate t25{"fx25"}, t50{"fx50"}, t0{"fx0"}, tm1{"fx-1"}, tm3{"fx-3"};
    ArmorDamageLevelTable table;
};

TEST_F(ArmorLevelsTest, HitPointsRoundedUpPickTheSmallestLevelAtOrAbove) {
    // 25.2 rounds up to 26, and the smallest key at or above that is 50. 0.01 rounds up to 1 and
    // gives 25. 60 is above every key and gives no level. The last value does not fit an integer,
    // so a plain conversion would be undefined.
    const struct {
        float hitPoints;
        const char* level;
    } cases[] = {{60, "none"}, {50, "50"},  {49.5f, "50"},  {25.2f, "50"},
                 {25, "25"},   {1, "25"},   {0.01f, "25"},  {3.0e38f, "none"}};  // far beyond any whole number
    make(&table);
    armor->setMaxHitPoints(100);
    for (const auto& c : cases) {
        armor->setHitPoints(c.hitPoints);
        armor->update(0.01f);
        EXPECT_EQ(current(), c.level) << c.hitPoints;
    }
}

TEST_F(ArmorLevelsTest, DestroyedLevelsFollowMaterialAndWater) {
    const struct {
        const char* name;
        // Key 0 is the general destroyed level, -1 the one for water, and any other negative key
        // belongs to the material with that number, so -3 goes with material 3.
        std::vector<int32_t> levels;
        int32_t material;
        bool water;
        const char* level;
    } cases[] = {
        {"own material's level", {0, -3}, 3, false, "-3"},
        {"material without level", {0}, 3, false, "0"},
        {"no destroyed levels", {}, 3, false, "none"},
        {"no collision", {0, -1}, -1, false, "0"},
        {"water before 0", {0, -1, -3}, 3, true, "-1"},
        {"water without -1", {0, -3}, 3, true, "0"},
    };
    for (const auto& c : cases) {
        table.erase(0);
        table.erase(-1);
        table.erase(-3);
        for (int32_t key : c.levels) table[key] = level({key == 0 ? &t0 : key == -1 ? &tm1 : &tm3});
        if (armor) armor->release();
        make(&table);
        // -1 stands for no collision, so the setter is not called and the armour keeps its initial
        // material.
        if (c.material != -1) armor->setCollisionMaterial(c.material);
        if (c.water) {
            // Material 1 marks the water contact, and that mark stays when the real material is
            // set right after it. The order matters, since the last call decides the collision
            // material.
            armor->setCollisionMaterial(1);
            armor->setCollisionMaterial(c.material);
        }
        armor->addDamage(100);
        armor->update(0.01f);
        EXPECT_EQ(current(), c.level) << c.name;
        // Frozen: the choice stays while the armour stays destroyed.
        armor->update(0.01f);
        EXPECT_EQ(current(), c.level) << c.name;
    }
}

TEST_F(ArmorLevelsTest, EffectsStartAsChildrenAndStopOnTheNextLevel) {
    FakeTemplate second{"fx50b"};
    FakeTemplate empty{"nothing"};  // makes no object: skipped
    table[50] = level({&t50, &empty, &second});
    // Done after level, which gives every template the effect maker.
    empty.make = nullptr;
    make(&table);
    armor->setMaxHitPoints(100);
    armor->setHitPoints(40);
    armor->update(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"init fx50", "fx50 message 0 0", "init fx50b", "fx50b message 0 0"}));
    ASSERT_EQ(armor->getRunningEffectCount(), 2);
    IObject* first = owner->getFirstChild();
    ASSERT_NE(first, nullptr);
    // The armour remembers its effects by object id, in the order they were started.
    EXPECT_EQ(first->m_id, armor->getRunningEffects()[0]);
    EXPECT_EQ(static_cast<LoggingObject*>(first)->relative.row(3), Vec3(1, 2, 3));
    // The skipped template still uses up its position, so the second effect sits at x = 3 and not
    // at 2.
    EXPECT_EQ(static_cast<LoggingObject*>(first->m_nextSibling)->relative.row(3), Vec3(3, 2, 3));
    EXPECT_EQ(static_cast<LoggingObject*>(first)->relative.row(0), Vec3(1, 0, 0));

    // A state change within the same level restarts nothing.
    log.clear();
    // 40 - 10 = 30 is below the critical level of 35 but still above key 25, so the owner gets a
    // message while level 50 and its effects go on.
    armor->setCriticalDamage(35);
    armor->addDamage(10);
    armor->update(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"owner message 20 0"}));

    log.clear();
    armor->addDamage(10);
    armor->update(0.01f);
    // 30 - 10 = 20 moves to level 25. All effects of the old level stop before the first of the
    // new one starts.
    EXPECT_EQ(log, (std::vector<std::string>{"kill fx50", "kill fx50b", "init fx25", "fx25 message 0 0"}));
    EXPECT_EQ(armor->getRunningEffectCount(), 1);
}

TEST_F(ArmorLevelsTest, AnEffectGoneBeforeItsStopIsSkipped) {
    make(&table);
    armor->setMaxHitPoints(100);
    armor->setHitPoints(40);
    armor->update(0.01f);
    // The effect object is still alive, held by the fixture's list, but it is no longer a child of
    // the owner. That is enough for the armour to pass it over without a kill.
    owner->removeChild(owner->getFirstChild());
    log.clear();
    armor->setHitPoints(20);
    armor->update(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"init fx25", "fx25 message 0 0"}));
}

TEST_F(ArmorLevelsTest, A33rdEffectOnOneLevelIsReportedAndNotStarted) {
    // The same template 33 times is enough, because each entry makes an object of its own.
    std::vector<FakeTemplate*> many(33, &t50);
    table[50] = level(many);
    make(&table);
    armor->setMaxHitPoints(100);
    armor->setHitPoints(40);
    armor->update(0.01f);
    EXPECT_EQ(armor->getRunningEffectCount(), 32);
    // TearDown makes the comparison, so it is early enough to set this after the report.
    expectedErrors = {"QRN: can't have more then 32 damage Effects on the same damage level"};
}

TEST_F(ArmorTest, WaterTimersCountFromTheDelayThenEverySecond) {
    make();
    armor->setMaxHitPoints(100);
    armor->setHitPoints(100);
    armor->setDamageFromWater(true);
    armor->setWaterDamageDelay(3);
    armor->setHpLostWhileDamageFromWater(5);
    // Zero keeps the upside-down check from adding entries of its own. Other timing tests do the
    // same.
    armor->setHpLostWhileUpSideDown(0);
    float now = 0.0f;
    std::vector<float> damagedAt;
    // Contact has to be renewed before every tick, because a tick with an awake node clears it.
    const auto wet = [&] {
        armor->setCollisionMaterial(1);
        now += 0.25f;
    };
    // Called before the clock moves on, so an entry is dated with the tick that wrote it.
    const auto track = [&] {
        if (!log.empty()) damagedAt.push_back(now);
        log.clear();
    };
    run(6.0f, 0.25f, [&] {
        track();
        wet();
    });
    // Picks up the last tick, which no further callback follows.
    track();
    // The first loss after the 3 seconds of delay, then one each second (counted from 1.0 down below zero).
    EXPECT_EQ(damagedAt, (std::vector<float>{3.25f, 4.5f, 5.75f}));
    EXPECT_FLOAT_EQ(armor->getHitPoints(), 85);

    // Out of the water the countdown starts over at the delay.
    armor->update(0.25f);
    EXPECT_FLOAT_EQ(armor->getWaterDamageTimer(), 3);
}

TEST_F(ArmorTest, DeepWaterComesFromTheSurfaceAboveTheLevel) {
    FakeGround ground;
    ground.water = 10.0f;
    make();
    armor->setMaxHitPoints(100);
    armor->setHitPoints(100);
    armor->setHpLostWhileUpSideDown(0);
    armor->setDamageFromDeepWater(true);
    armor->setDeepWaterDamageDelay(0.5f);
    armor->setHpLostWhileDamageFromDeepWater(7);
    armor->setDeepWaterLevel(2.0f);
    owner->setPosition(Vec3(0, 11.0f, 0));  // 10 > 11 - 2: deep
    armor->update(0.25f);
    EXPECT_TRUE(armor->isInDeepWater());
    // The owner is above the surface, at 11 against 10, yet deep water counts as water too.
    EXPECT_TRUE(armor->isInWater());
    // The delay of 0.5 falls to 0.25 on the tick above, to 0 on the next and below zero on the
    // third, so there is exactly one loss.
    run(0.5f, 0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"damage 7 -1 -1 -1 1"}));
    // 12.5 - 2 = 10.5 is above the surface at 10. That ends the deep water and puts the timer back
    // to its delay.
    owner->setPosition(Vec3(0, 12.5f, 0));
    armor->update(0.25f);
    EXPECT_FALSE(armor->isInDeepWater());
    EXPECT_FLOAT_EQ(armor->getDeepWaterDamageTimer(), 0.5f);
}

TEST_F(ArmorTest, IsInWaterComparesWithTheSurfaceWhenNoContactSaidSo) {
    FakeGround ground;
    ground.water = 5.0f;
    make();
    owner->setPosition(Vec3(0, 6, 0));
    EXPECT_FALSE(armor->isInWater());
    owner->setPosition(Vec3(0, 4, 0));
    // Asking is what sets the flag here: the owner at 4 is below the surface at 5, and the answer
    // is remembered even after the owner has moved up again.
    EXPECT_TRUE(armor->isInWater());
    owner->setPosition(Vec3(0, 6, 0));
    EXPECT_TRUE(armor->isInWater());  // the flag stays for the tick
}

TEST_F(ArmorTest, ASleepingNodeKeepsTheWaterContactForTheNextTick) {
    make();
    armor->setHpLostWhileUpSideDown(0);
    armor->setCollisionMaterial(1);
    // The contact is reported once only. While the node sleeps, ticks keep it; once the node is
    // awake, they clear it.
    node.sleeping = true;
    armor->update(0.1f);
    armor->update(0.1f);
    EXPECT_TRUE(armor->isInWater());
    node.sleeping = false;
    armor->update(0.1f);
    armor->update(0.1f);
    EXPECT_FALSE(armor->isInWater());
}

TEST_F(ArmorTest, CriticalLossOncePerSecondButNotForSoldiers) {
    make();
    armor->setCriticalDamage(5);
    armor->setHpLostWhileCriticalDamage(2);
    armor->setHpLostWhileUpSideDown(0);
    armor->setHitPoints(4);
    log.clear();
    // Three ticks make 0.75, one short of the full second. The fourth brings the loss, and 4 - 2 =
    // 2 hit points remain.
    run(0.75f, 0.25f);
    EXPECT_TRUE(log.empty());
    armor->update(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"damage 2 -1 -1 -1 1"}));
    EXPECT_FLOAT_EQ(armor->getHitPoints(), 2);

    // The armour is still critical with 2 hit points left, so three quiet seconds can only come
    // from the owner's class.
    IdTemplate soldier("soldier", CID_SoldierTemplate);
    owner->m_template = &soldier;
    log.clear();
    run(3.0f, 0.25f);
    EXPECT_TRUE(log.empty());
    owner->m_template = &ownerTemplate;
}

TEST_F(ArmorTest, UpsideDownLossNeedsContactAndATurnedUpAxis) {
    FakeGround ground;
    ground.ground = 0.0f;
    make();
    armor->setHpLostWhileUpSideDown(3);
    Mat4 turned = Mat4::identity();
    // Row 1 of the matrix is the up axis and row 3 the position, so the owner hangs upside down
    // half a unit above the ground at 0.
    turned.m[1][1] = -1.0f;  // up axis pointing down
    turned.m[3][1] = 0.5f;
    owner->setTransform(turned);
    armor->setHitPoints(10);
    log.clear();
    run(1.0f, 0.25f);  // no collision and awake: no test
    EXPECT_TRUE(log.empty());
    // Contact is marked before each tick because it does not last beyond one.
    run(1.0f, 0.25f, [&] { armor->markCollision(); });
    EXPECT_EQ(log, (std::vector<std::string>{"damage 3 -1 -1 -1 1"}));

    // Upright on the ground: nothing.
    log.clear();
    owner->setTransform(Mat4::identity());
    run(1.0f, 0.25f, [&] { armor->markCollision(); });
    EXPECT_TRUE(log.empty());
}

TEST_F(ArmorTest, UpsideDownTestWithoutPhysicsNodeIsReported) {
    // The loss for lying upside down is left at its initial value here, so the check runs. Four
    // ticks make one second and give one report, not four.
    owner->m_physicsNode = nullptr;
    make();
    run(1.0f, 0.25f);
    expectedErrors = {"No physicsNodeComp!"};
}

TEST_F(ArmorTest, AttackerMemoryLastsTwoSecondsAndForAnAirborneSoldierLonger) {
    const struct {
        const char* name;
        uint32_t classId;
        bool colliding;
        float seconds;
        int32_t attacker;
    } cases[] = {
        {"object remembers", c_plainClass, false, 1.75f, 7},
        {"object forgets", c_plainClass, false, 2.25f, -1},
        {"airborne soldier remembers", CID_SoldierTemplate, false, 10.0f, 7},
        {"soldier on the ground forgets", CID_SoldierTemplate, true, 2.25f, -1},
        {"soldier on the ground remembers", CID_SoldierTemplate, true, 1.75f, 7},
    };
    for (const auto& c : cases) {
        // A template for each case, alive only for that pass, so the owner gets the fixture's
        // template back after the loop.
        IdTemplate kind("kind", c.classId);
        owner->m_template = &kind;
        if (armor) armor->release();
        make();
        armor->setHpLostWhileUpSideDown(0);
        armor->setLastAttacker(7);
        armor->setCountTeamKill(false);
        // The limit of two seconds is tested one tick either side, at 1.75 and 2.25. A soldier
        // without contact still remembers after 10 seconds.
        run(c.seconds, 0.25f, [&] {
            if (c.colliding) armor->markCollision();
        });
        EXPECT_EQ(armor->getLastAttacker(), c.attacker) << c.name;
        // The team-kill flag goes with the attacker: it stays false as long as the attacker is
        // remembered and returns to true when the attacker is forgotten.
        EXPECT_EQ(armor->getCountTeamKill(), c.attacker == -1) << c.name;
    }
    owner->m_template = &ownerTemplate;
}

TEST_F(ArmorTest, EnvironmentalDamageIsCreditedToTheRememberedAttacker) {
    make();
    armor->setHpLostWhileUpSideDown(0);
    armor->setCriticalDamage(20);
    armor->setHpLostWhileCriticalDamage(50);
    armor->setLastAttacker(7);
    run(1.0f, 0.25f);
    EXPECT_TRUE(armor->isDestroyed());
    // The damage itself names no attacker, only -1, but the kill is counted for player 7. One
    // second is within the two that the memory lasts.
    EXPECT_EQ(log, (std::vector<std::string>{"damage 50 -1 -1 -1 1", "count 7 42", "owner message 21 0"}));
}

TEST_F(ArmorTest, RecentCollidersLastAtLeastASecondByObjectId) {
    make();
    armor->setHpLostWhileUpSideDown(0);
    LoggingObject* a = new LoggingObject(nullptr, "a", &log);
    // Partners are told apart by this id, so each needs its own.
    a->m_id = 1;
    LoggingObject* b = new LoggingObject(nullptr, "b", &log);
    b->m_id = 2;
    armor->addRecentCollider(a);
    run(0.5f, 0.25f);
    armor->addRecentCollider(b);
    EXPECT_TRUE(armor->isRecentCollider(a));
    run(0.5f, 0.25f);
    EXPECT_TRUE(armor->isRecentCollider(a));  // exactly one second: still there
    armor->update(0.25f);
    // a came at 0 and is gone at 1.25. b came at 0.5, and its own second starts only there.
    EXPECT_FALSE(armor->isRecentCollider(a));
    EXPECT_TRUE(armor->isRecentCollider(b));
    armor->update(0.25f);
    EXPECT_TRUE(armor->isRecentCollider(b));  // one second after it came, behind a's second
    armor->update(0.25f);
    EXPECT_FALSE(armor->isRecentCollider(b));
    b->release();

    // A new object in a destroyed partner's memory is a new partner.
    armor->addRecentCollider(a);
    // Same address, new id: this stands for another object placed in the old one's memory, which
    // must not pass for the old partner.
    a->m_id = 3;
    EXPECT_FALSE(armor->isRecentCollider(a));
    a->release();
}

TEST_F(ArmorTest, RecentColliderRingDropsTheOldestOfSixteen) {
    make();
    std::vector<std::unique_ptr<LoggingObject, void (*)(LoggingObject*)>> partners;
    for (ObjectId id = 1; id <= 16; ++id) {
        // The destructor of the fake is protected, so the pointer needs a deleter that calls
        // release.
        partners.emplace_back(new LoggingObject(nullptr, "p", &log), [](LoggingObject* o) { o->release(); });
        partners.back()->m_id = id;
        armor->addRecentCollider(partners.back().get());
    }
    // Sixteen were added and the first is already gone, so at most fifteen are remembered at a
    // time.
    EXPECT_FALSE(armor->isRecentCollider(partners[0].get()));
    for (size_t i = 1; i < partners.size(); ++i) EXPECT_TRUE(armor->isRecentCollider(partners[i].get())) << i;
    armor->clearRecentColliders();
    EXPECT_FALSE(armor->isRecentCollider(partners[5].get()));
}

TEST_F(ArmorTest, HighestPointRisesOnlyBetweenContacts) {
    make();
    armor->setHpLostWhileUpSideDown(0);
    owner->setPosition(Vec3(0, 5, 0));
    armor->update(0.1f);
    EXPECT_FLOAT_EQ(armor->getHighestPointSinceContact(), 5);
    owner->setPosition(Vec3(0, 9, 0));
    // With a contact the height of 9 is not taken over. The lower height of 2 afterwards does not
    // pull the value down either.
    armor->markCollision();
    armor->update(0.1f);
    EXPECT_FLOAT_EQ(armor->getHighestPointSinceContact(), 5);
    owner->setPosition(Vec3(0, 2, 0));
    armor->update(0.1f);
    EXPECT_FLOAT_EQ(armor->getHighestPointSinceContact(), 5);
}

TEST(ArmorClass, TheClassManagersArmourReportsAndHasNoLevels) {
    vdtest::LogCapture errors{c_DTError};
    ScopedArmorPool pool;
    auto* created = static_cast<IArmor*>(Armor::create(IID_IArmor, 0));
    ASSERT_NE(created, nullptr);
    // The report does not stop the creation: an armour is returned all the same, without levels,
    // and it can be ticked without an owner.
    EXPECT_EQ(errors.texts(), (std::vector<std::string>{"QRN: Not in use any more!"}));
    EXPECT_EQ(pool.used(), 1);
    EXPECT_TRUE(created->update(0.1f));
    EXPECT_EQ(static_cast<Armor*>(created)->getCurrentDamageLevel(), nullptr);
    created->release();
    EXPECT_EQ(pool.used(), 0);

    errors.clear();
    EXPECT_EQ(Armor::create(IID_IObject, 0), nullptr);  // asked for what it is not: given back
    // The armour made for the failed request went back to the pool, so the caller has nothing to
    // release.
    EXPECT_EQ(pool.used(), 0);
    EXPECT_EQ(Armor::create(IID_IArmor, 1), nullptr);
    // The capture was cleared before both failing calls, so this one report is all that the two
    // produced together.
    EXPECT_EQ(errors.count(c_DTError), 1u);
}

TEST(ArmorClass, WithoutPoolNoArmourIsMade) {
    vdtest::LogCapture errors{c_DTError};
    // A precondition for this test: no earlier one may have left a pool behind.
    ASSERT_EQ(armorPool, nullptr);
    // The allocation gives null and the constructor is not run, so code that makes an armour gets
    // a null pointer and no exception.
    EXPECT_EQ(new Armor(nullptr), nullptr);
    EXPECT_EQ(errors.texts(), (std::vector<std::string>{"mem err"}));
}

TEST(ArmorClass, TheModuleOwnsThePoolFromInitToShutdown) {
    vdtest::LogCapture errors{c_DTError};
    // Once for the process, and not where an earlier test registered the pool classes already.
    static const bool poolsRegistered = [] {
        uint32_t poolClass = 0;
        if (classManager->getDefaultClass(IID_IMemoryPool, poolClass)) return true;
        struct Pools : ModuleBase {
            void getClasses(std::vector<ClassInfo>& c) override { getMemoryPoolClasses(c); }
        };
        auto* pools = new Pools();
        classManager->registerModule(pools);
        pools->release();
        classManager->setDefaultClass(IID_IMemoryPool, CID_MemoryPool);
        return true;
    }();
    ASSERT_TRUE(poolsRegistered);
    auto* module = new VDMaterialSystemModule();
    std::vector<ClassInfo> classes;
    module->getClasses(classes);
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].classId, CID_Armor);
    EXPECT_EQ(classes[0].className, "kesk.orn2.world.Armor");
    EXPECT_EQ(classes[1].classId, CID_MaterialManager);
    EXPECT_EQ(classes[1].className, "kesk.orn2.world.MaterialManager");

    ASSERT_TRUE(module->init());
    // The concrete type is needed for the block size and the chained pool, which are checked
    // below.
    auto* pool = dynamic_cast<MemoryPool*>(armorPool);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->elementSize(), sizeof(Armor));
    EXPECT_EQ(pool->blockBytes(), 128 * sizeof(Armor));
    std::vector<IArmor*> armours;
    // One block holds 128 armours, so one more forces a second block.
    for (int i = 0; i < 129; ++i) armours.push_back(new Armor(nullptr));
    EXPECT_NE(pool->chainedPool(), nullptr);  // the 129th went to a second block
    // Every armour goes back before shutdown, which takes the pool away.
    for (IArmor* a : armours) a->release();
    EXPECT_TRUE(module->shutdown());
    EXPECT_EQ(armorPool, nullptr);
    module->release();
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace armortest
}  // namespace worldtest
