// Hits, collisions and blasts: the shares a blast queues by distance, stance and cover, the crews it reaches,
// its push; a projectile's direct hit and the blast that spares what it hit; falls and crashes, and who is blamed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Engine/World/IAICollisionHandler.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/ObjectFlagPredicator.h"
#include "Engine/World/Weapons/Projectile.h"
#include "Engine/World/WorldFakes.h"
#include "Game/GameServer/DebugLines.h"
#include "Game/GameServer/ExplosionPredicator.h"
#include "Game/GameServer/HitWorld.h"
#include "Game/GameServer/ProjectileList.h"

namespace kesk::vd {
namespace combathitstest {
namespace {

namespace world = orn2::world;

using orn2::Vec3;
using vdtest::HitTarget;

// What the AI hears of impacts, hits and damage.
struct HeardByAI : world::IAICollisionHandler {
    HeardByAI() : previous(world::aiCollisionHandler) { world::aiCollisionHandler = this; }
    ~HeardByAI() override { world::aiCollisionHandler = previous; }
    void onProjectileImpact(int32_t attackerId, uint32_t, const Vec3& point) override {
        impacts.push_back(std::to_string(attackerId) + " at " + std::to_string(point.y));
    }
    void onProjectileHit(world::IObject*, world::IObject* other, const Vec3&) override { hits.push_back(other); }
    void onDamage(world::IObject*, float damage, int32_t, int32_t weaponId, const Vec3&) override {
        damages.push_back(std::to_string(weaponId) + ": " + std::to_string(damage));
    }
    world::IAICollisionHandler* previous;
    std::vector<std::string> impacts;
    std::vector<world::IObject*> hits;
    std::vector<std::string> damages;
};

class CombatHitsTest : public vdtest::HitWorld {
protected:
    void SetUp() override {
        HitWorld::SetUp();
        rocketTemplate = static_cast<world::ProjectileTemplate*>(
            static_cast<world::IObjectTemplate*>(world::ProjectileTemplate::create(world::IID_IObjectTemplate, 0)));
        rocketTemplate->m_damageType = 1;
        rocketTemplate->m_hasCollisionEffect = true;
        // Taken as a whole number.
        rocketTemplate->m_radius = 10.7f;
        rocketTemplate->m_material2 = 5;
        setMaterialDamage(5, 100.0f);
    }
    void TearDown() override {
        rocketTemplate->release();
        HitWorld::TearDown();
    }
    world::ProjectileTemplate* rocketTemplate = nullptr;

    // A grenade's blast at the centre: radius 10, damage 100, no push.
    void grenade(const Vec3& centre, int32_t team = 2, float yMod = 1.0f, float radius = 10.0f) {
        game->getCombat().handleExplosion(centre, radius, 0, 100.0f, -1, nullptr, team, -1, 0.0f, nullptr, yMod, true,
                                          false);
    }
};

TEST_F(CombatHitsTest, ABlastQueuesItsShareByDistanceStanceAndCoverForTheNextTick) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Kind kind;
        int32_t stance;
        Vec3 at;
        Vec3 centre;
        float yMod;
        float radius;
        float lost;
    };
    // Soldiers stand with their sample points 0.1 to 0.7 below their position.
    const std::vector<Case> cases = {
        {"barrel at 5", Barrel, 0, Vec3(5, 1, 0), Vec3(0, 1, 0), 1.0f, 10.0f, 50.0f},
        {"standing soldier in full view: at most half", Soldier, 0, Vec3(5, 2, 0), Vec3(0, 2, 0), 1.0f, 10.0f, 25.0f},
        {"crouching soldier", Soldier, 1, Vec3(5, 2, 0), Vec3(0, 2, 0), 1.0f, 10.0f, 50.0f},
        {"lying soldier", Soldier, 2, Vec3(5, 2, 0), Vec3(0, 2, 0), 1.0f, 10.0f, 50.0f},
        // Three of the nine points lie below the ground; the blast above does not see them.
        {"standing soldier, feet in the ground", Soldier, 0, Vec3(5, 0.5f, 0), Vec3(0, 0.5f, 0), 1.0f, 10.0f,
         50.0f * 6.0f / 18.0f},
        {"soldier over a blast under the ground", Soldier, 1, Vec3(5, 2, 0), Vec3(0, -1, 0), 1.0f, 10.0f, 0.0f},
        {"yMod 0: 8 below counts as the centre", Barrel, 0, Vec3(0, 9, 0), Vec3(0, 1, 0), 0.0f, 10.0f, 100.0f},
        {"yMod 1: 8 below", Barrel, 0, Vec3(0, 9, 0), Vec3(0, 1, 0), 1.0f, 10.0f, 20.0f},
        {"at the edge", Barrel, 0, Vec3(10, 1, 0), Vec3(0, 1, 0), 1.0f, 10.0f, 0.0f},
        {"radius 0", Barrel, 0, Vec3(0, 1, 0), Vec3(0, 1, 0), 1.0f, 0.0f, 0.0f},
        {"negative radius", Barrel, 0, Vec3(0, 1, 0), Vec3(0, 1, 0), 1.0f, -5.0f, 0.0f},
        {"radius not a number", Barrel, 0, Vec3(0, 1, 0), Vec3(0, 1, 0), 1.0f, nan, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        HitTarget& target = add(c.kind, c.at);
        target.stance = c.stance;
        grenade(c.centre, 2, c.yMod, c.radius);
        EXPECT_FLOAT_EQ(target.lost(), 0.0f) << "blast damage waits for the next playing tick";
        nextTick();
        EXPECT_NEAR(target.lost(), c.lost, 1e-3f);
    }
}

TEST_F(CombatHitsTest, ABlastHurtsTheCrewInsideAndCountsOneEnemyHitForTheWeapon) {
    VDPlayer* attacker = addPlayer(1);
    VDPlayer* driver = addPlayer(2);
    HitTarget& jeep = add(Vehicle, Vec3(5, 1, 0));
    // The crew sits inside, out of the grid; a disabled one is not hurt.
    HitTarget& crew = add(Soldier, Vec3(5, 1, 0));
    crew.stance = 2;
    crew.setFlags(0, world::inGrid);
    objects().queueCullerUpdate(&crew);
    objects().updateCullers();
    jeep.occupant = driver;
    jeep.crew = &crew;
    game->getCombat().handleExplosion(Vec3(0, 1, 0), 10.0f, 0, 100.0f, attacker->getId(), nullptr, 1, 7, 0.0f, nullptr,
                                      1.0f, true, false);
    nextTick();
    EXPECT_FLOAT_EQ(jeep.lost(), 50.0f);
    EXPECT_NEAR(crew.lost(), 50.0f, 1e-3f) << "lying in full view";
    EXPECT_EQ(attacker->getBulletsGivingDamage().at(7), 1) << "once for the whole blast";
    EXPECT_EQ(crew.armor->getLastAttacker(), attacker->getId());

    crew.setFlags(world::disabled, 0);
    game->getCombat().handleExplosion(Vec3(0, 1, 0), 10.0f, 0, 10.0f, attacker->getId(), nullptr, 1, 7, 0.0f, nullptr,
                                      1.0f, true, true);
    nextTick();
    EXPECT_NEAR(crew.lost(), 50.0f, 1e-3f) << "a disabled crew member";
    EXPECT_FLOAT_EQ(jeep.lost(), 55.0f);
    EXPECT_EQ(attacker->getBulletsGivingDamage().at(7), 1) << "no statistics asked";

    // Friendly fire on splash scales; the own side's vehicle counts as no enemy hit.
    jeep.occupant = attacker;
    game->setRule<&GameRules::vehicleFFRatioOnSplash>(0.5f);
    game->getCombat().handleExplosion(Vec3(0, 1, 0), 10.0f, 0, 10.0f, attacker->getId(), nullptr, 1, 7, 0.0f, nullptr,
                                      1.0f, true, false);
    nextTick();
    EXPECT_FLOAT_EQ(jeep.lost(), 57.5f);
    EXPECT_EQ(attacker->getBulletsGivingDamage().at(7), 1);
}

// A grenade's fuse running out blasts through the game's rules credited as the throw was: its thrower's team
// scales the splash on his own side's jeep, and the enemy's jeep counts one enemy hit for the weapon that threw it.
TEST_F(CombatHitsTest, AFuseEndBlastIsCreditedToTheThrowersTeamAndWeapon) {
    worldtest::ScopedProjectilePool pool;
    VDPlayer* thrower = addPlayer(1);
    VDPlayer* friendDriver = addPlayer(1);
    VDPlayer* enemyDriver = addPlayer(2);
    HitTarget& friendJeep = add(Vehicle, Vec3(5, 1, 0));
    HitTarget& enemyJeep = add(Vehicle, Vec3(-5, 1, 0));
    friendJeep.occupant = friendDriver;
    enemyJeep.occupant = enemyDriver;
    game->setRule<&GameRules::vehicleFFRatioOnSplash>(0.5f);
    rocketTemplate->m_damageType = 4;
    rocketTemplate->m_hasCollisionEffect = false;
    rocketTemplate->m_hasOnTimeEffect = true;
    auto* grenade = dynamic_cast<world::Projectile*>(rocketTemplate->createObject());
    ASSERT_NE(grenade, nullptr);
    grenade->init();
    grenade->activate();
    grenade->m_ownerPlayerId = thrower->getId();
    grenade->m_ownerTeam = 1;
    grenade->m_firingTemplateId = 7;
    grenade->setPosition(Vec3(0, 1, 0));
    grenade->explode();
    nextTick();
    // Radius 10.7 at the end (not cut), 5 away: (10.7 - 5) / 10.7 of 100.
    const float share = 100.0f * (10.7f - 5.0f) / 10.7f;
    EXPECT_NEAR(enemyJeep.lost(), share, 1e-3f);
    EXPECT_NEAR(friendJeep.lost(), 0.5f * share, 1e-3f) << "the thrower's own side";
    EXPECT_EQ(enemyJeep.armor->getLastAttacker(), thrower->getId());
    EXPECT_EQ(thrower->getBulletsGivingDamage().count(7), 1u) << "the throwing weapon's statistics";
    world::objectManager->deleteKilledObjects();
}

// A destroyed armour with explosion values blasts its neighbours through the game's rules, credited to the one who
// destroyed it.
TEST_F(CombatHitsTest, ADestroyedArmourBlastsItsNeighbours) {
    VDPlayer* attacker = addPlayer(1);
    HitTarget& crate = add(Barrel, Vec3(0, 1, 0));
    HitTarget& neighbour = add(Barrel, Vec3(5, 1, 0));
    crate.armor->setExplosionRadius(10.0f);
    crate.armor->setExplosionDamage(80.0f);
    game->getCombat().damageObject(&crate, 1000.0f, attacker->getId(), 1, 3, Vec3(), -1, false, true);
    ASSERT_TRUE(crate.armor->isDestroyed());
    EXPECT_FLOAT_EQ(neighbour.lost(), 0.0f);
    nextTick();
    EXPECT_FLOAT_EQ(neighbour.lost(), 40.0f);
    EXPECT_EQ(neighbour.armor->getLastAttacker(), attacker->getId());
}

// The push: blast push factor × push / radius, capped, along the object's axis that points most towards it plus the
// way away from the centre; soldiers close by are thrown up, those further off not pushed.
TEST_F(CombatHitsTest, ABlastPushesObjectsOfTheirOwnAlongTheirNearestAxis) {
    const float r = std::sqrt(0.5f);
    struct Case {
        const char* name;
        Kind kind;
        Vec3 at;
        float forceMax;
        float stateValue;
        Vec3 force;
    };
    // The centre is (0, 1, 0); the objects face +z with +x to their right.
    const std::vector<Case> cases = {
        {"to the right", Barrel, Vec3(5, 1, 0), 1000.0f, 0.0f, Vec3(10, 0, 0)},
        {"to the left: the right axis reversed", Barrel, Vec3(-5, 1, 0), 1000.0f, 0.0f, Vec3(-10, 0, 0)},
        {"right and forward tie: right", Barrel, Vec3(3, 1, 3), 1000.0f, 0.0f,
         Vec3(10 * (1 + r) / std::sqrt((1 + r) * (1 + r) + r * r), 0, 10 * r / std::sqrt((1 + r) * (1 + r) + r * r))},
        {"above", Barrel, Vec3(0, 6, 0), 1000.0f, 0.0f, Vec3(0, 10, 0)},
        {"capped", Barrel, Vec3(5, 1, 0), 4.0f, 0.0f, Vec3(4, 0, 0)},
        // Standing in full view: half the push; at 0.3 of the radius thrown up by (1 - 0.3) × 5.
        {"soldier close by", Soldier, Vec3(3, 1, 0), 1000.0f, 0.0f,
         Vec3(5 * 2 / std::sqrt(4 + 3.5f * 3.5f), 5 * 3.5f / std::sqrt(4 + 3.5f * 3.5f), 0)},
        {"soldier close by, state value set: a tenth", Soldier, Vec3(3, 1, 0), 1000.0f, 1.0f,
         Vec3(0.5f * 2 / std::sqrt(4 + 3.5f * 3.5f), 0.5f * 3.5f / std::sqrt(4 + 3.5f * 3.5f), 0)},
        {"soldier beyond half the radius", Soldier, Vec3(6, 1, 0), 1000.0f, 0.0f, Vec3()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        HitTarget& target = add(c.kind, c.at);
        target.givePhysics();
        target.node.stateValue = c.stateValue;
        target.armor->setExplosionForceMod(1.0f);
        target.armor->setExplosionForceMax(c.forceMax);
        game->getCombat().handleExplosion(Vec3(0, 1, 0), 10.0f, 0, 100.0f, -1, nullptr, 2, -1, 100.0f, nullptr, 1.0f,
                                          true, false);
        EXPECT_EQ(target.node.wakeUps, 1);
        EXPECT_NEAR(target.node.pushForce.x, c.force.x, 1e-4f);
        EXPECT_NEAR(target.node.pushForce.y, c.force.y, 1e-4f);
        EXPECT_NEAR(target.node.pushForce.z, c.force.z, 1e-4f);
        EXPECT_EQ(target.explosionTimes, c.kind == Soldier ? 1 : 0);
    }
    // At the centre the push follows the ground's normal, at the point where the object's sphere holds the centre.
    restart();
    terrain.normal = Vec3(0, 0, 1);
    HitTarget& onIt = add(Barrel, Vec3(0, 1, 0));
    onIt.givePhysics();
    onIt.armor->setExplosionForceMod(1.0f);
    onIt.armor->setExplosionForceMax(1000.0f);
    game->getCombat().handleExplosion(Vec3(0, 1, 0), 10.0f, 0, 100.0f, -1, nullptr, 2, -1, 100.0f, nullptr, 1.0f, true,
                                      false);
    EXPECT_EQ(onIt.node.pushForce, Vec3(0, 0, 10));
    EXPECT_EQ(onIt.node.pushPoint, Vec3(0, 1, 0));
}

// A rocket hits a tank: the hit scales with the tank's angle factor and the materials' damage mod; its blast then
// reaches the neighbour a tick later but leaves the tank out.
TEST_F(CombatHitsTest, ARocketHitsDirectlyThenBlastsAllButWhatItHit) {
    struct Case {
        const char* name;
        Vec3 velocity;
        float angleMod;
        float materialMod;
        float damageAt;
        float lost;
    };
    const float c = std::sqrt(0.5f);
    const std::vector<Case> cases = {
        {"head-on", Vec3(0, -30, 0), 0.5f, 1.0f, 40.0f, 40.0f},
        {"at 45 degrees", Vec3(30, -30, 0), 0.5f, 1.0f, 40.0f, 40.0f * (0.5f + 0.5f * std::sin(c * 1.5707964f))},
        {"armour-piercing mod", Vec3(0, -30, 0), 0.0f, 0.5f, 40.0f, 20.0f},
        {"too little to count", Vec3(0, -30, 0), 0.0f, 1.0f, 0.01f, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        restart();
        HeardByAI ai;
        VDPlayer* gunner = addPlayer(1);
        HitTarget& tank = add(Vehicle, Vec3(0, 1, 0));
        HitTarget& neighbour = add(Barrel, Vec3(3, 1, 0));
        tank.armor->setAngleMod(k.angleMod);
        materials->selectMaterial(2);
        materials->getCurrentMaterial()->attackGroup = 20;
        materials->selectMaterial(3);
        materials->getCurrentMaterial()->defenceGroup = 30;
        materials->getOrCreateCell(20, 30)->damageFactor = k.materialMod;
        vdtest::FakeProjectile rocket(rocketTemplate);
        rocket.setPosition(Vec3(0, 3, 0));
        rocket.attackerId = gunner->getId();
        rocket.attackerTeam = 1;
        rocket.weaponId = 9;
        rocket.launch = Vec3(0, 50, 0);
        rocket.damage = k.damageAt;
        game->getCombat().handleProjectileCollision(&rocket, &tank, k.velocity, Vec3(0, 1, 0), Vec3(0, -1, 0), 2, 3);
        EXPECT_NEAR(tank.lost(), k.lost, 1e-3f) << "at once";
        EXPECT_EQ(tank.armor->getLastAttacker(), k.lost > 0.0f ? gunner->getId() : -1);
        EXPECT_FLOAT_EQ(neighbour.lost(), 0.0f);
        EXPECT_EQ(ai.hits, std::vector<world::IObject*>{&tank});
        EXPECT_EQ(ai.damages.size(), k.lost > 0.0f ? 1u : 0u);
        nextTick();
        EXPECT_NEAR(tank.lost(), k.lost, 1e-3f) << "no share of its own blast";
        // From 0.1 off the surface it hit, radius 10.
        EXPECT_NEAR(neighbour.lost(), 100.0f * (10.0f - std::sqrt(9.0f + 1.1f * 1.1f)) / 10.0f, 1e-3f);
    }
}

TEST_F(CombatHitsTest, ARocketOnTheGroundBlastsEverythingAndOnItsOwnTreeDoesNothing) {
    HeardByAI ai;
    HitTarget& tank = add(Vehicle, Vec3(0, 1, 0));
    vdtest::FakeProjectile rocket(rocketTemplate);
    rocket.setPosition(Vec3(0, 5, 0));
    rocket.attackerId = 4;
    rocket.damage = 40.0f;
    game->getCombat().handleProjectileCollision(&rocket, nullptr, Vec3(0, -30, 0), Vec3(0, 1, 0), Vec3(0, -5, 0), 2, 3);
    EXPECT_EQ(ai.impacts, std::vector<std::string>{"4 at 0.000000"});
    EXPECT_TRUE(ai.hits.empty());
    nextTick();
    EXPECT_NEAR(tank.lost(), 91.0f, 1e-3f) << "the blast 0.1 above the ground";

    // Fired from the tank itself, the rocket touches its own tree: nothing happens at all.
    attach(tank, rocket);
    game->getCombat().handleProjectileCollision(&rocket, &tank, Vec3(0, -30, 0), Vec3(0, 1, 0), Vec3(), 2, 3);
    nextTick();
    EXPECT_NEAR(tank.lost(), 91.0f, 1e-3f);
    EXPECT_TRUE(ai.hits.empty());
    detach(rocket);

    // A rocket that does not explode on contact only hits.
    rocketTemplate->m_hasCollisionEffect = false;
    HitTarget& barrel = add(Barrel, Vec3(2, 1, 0));
    game->getCombat().handleProjectileCollision(&rocket, nullptr, Vec3(0, -30, 0), Vec3(0, 1, 0), Vec3(0, -5, 0), 2, 3);
    nextTick();
    EXPECT_FLOAT_EQ(barrel.lost(), 0.0f);
}

TEST_F(CombatHitsTest, DrawDebugRecordsEachHitFromItsLaunchRedOrGreen) {
    HitTarget& tank = add(Vehicle, Vec3(0, 0, 0));
    vdtest::FakeProjectile bullet(rocketTemplate);
    rocketTemplate->m_damageType = 0;
    bullet.setPosition(Vec3(0, 2, 0));
    bullet.launch = Vec3(0, 50, 0);
    game->getCombat().handleProjectileCollision(&bullet, &tank, Vec3(0, -30, 0), Vec3(0, 1, 0), Vec3(0, -1, 0), 2, 3);
    EXPECT_TRUE(game->getCombat().getDebugLines().getLines().empty()) << "only with game.drawDebug";

    game->setRule<&GameRules::drawDebug>(true);
    game->getCombat().handleProjectileCollision(&bullet, &tank, Vec3(0, -30, 0), Vec3(0, 1, 0), Vec3(0, -1, 0), 2, 3);
    game->getCombat().handleProjectileCollision(&bullet, nullptr, Vec3(0, -30, 0), Vec3(0, 1, 0), Vec3(0, -2, 0), 2, 3);
    tank.armor->setHitPoints(0.0f);
    ASSERT_TRUE(tank.armor->isDestroyed());
    game->getCombat().handleProjectileCollision(&bullet, &tank, Vec3(0, -30, 0), Vec3(0, 1, 0), Vec3(0, -1, 0), 2, 3);
    const auto& lines = game->getCombat().getDebugLines().getLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].from, Vec3(0, 50, 0));
    EXPECT_EQ(lines[0].to, Vec3(0, 1, 0));
    EXPECT_EQ(lines[0].colour, DebugLines::c_green) << "live armour";
    EXPECT_EQ(lines[1].to, Vec3(0, 0, 0));
    EXPECT_EQ(lines[1].colour, DebugLines::c_red) << "the ground";
    EXPECT_EQ(lines[2].colour, DebugLines::c_red) << "destroyed armour";
    game->getCombat().clearDebugLines();
    EXPECT_TRUE(game->getCombat().getDebugLines().getLines().empty());

    // Left on, the list keeps only its newest lines.
    DebugLines kept;
    for (int i = 0; i < 4100; ++i) kept.add(Vec3(static_cast<float>(i), 0, 0), Vec3(), DebugLines::c_red);
    ASSERT_EQ(kept.getLines().size(), DebugLines::c_maxLines);
    EXPECT_EQ(kept.getLines().front().from.x, 4.0f);
    EXPECT_EQ(kept.getLines().back().from.x, 4099.0f);
}

// Falls and crashes onto the ground: soldiers shrug off the first 8 of speed, glancing impacts count less (by the
// cube, in water by the square), a soldier's fall height and speed make the whole impact count, and the ground
// only hurts past a bump where water always does.
TEST_F(CombatHitsTest, TheGroundHurtsByTheSpeedTheAngleAndTheFall) {
    const float sin60 = std::sqrt(3.0f) / 2.0f;
    struct Case {
        const char* name;
        Kind kind;
        Vec3 velocity;
        int32_t material;
        float speedMod;
        bool waterDamage;
        float fallHeight;
        float lost;
    };
    const std::vector<Case> cases = {
        {"soldier at 9: only the speed past 8", Soldier, Vec3(0, -9, 0), 3, 10.0f, false, 0.0f, 10.0f},
        {"soldier at 7", Soldier, Vec3(0, -7, 0), 3, 10.0f, false, 0.0f, 0.0f},
        {"barrel at 9", Barrel, Vec3(0, -9, 0), 3, 1.0f, false, 0.0f, 81.0f},
        {"barrel at 4, 60 degrees off: a cube of a half", Barrel, Vec3(4 * sin60, -2, 0), 3, 10.0f, false, 0.0f, 20.0f},
        {"a bump of 1 is nothing", Barrel, Vec3(0, -1, 0), 3, 1.0f, false, 0.0f, 0.0f},
        {"water hurts at any strength", Barrel, Vec3(0, -1, 0), 1, 0.5f, true, 0.0f, 0.5f},
        {"water, 60 degrees off: a square of a half", Barrel, Vec3(4 * sin60, -2, 0), 1, 1.0f, true, 0.0f, 4.0f},
        {"water without the switch", Barrel, Vec3(0, -9, 0), 1, 1.0f, false, 0.0f, 0.0f},
        // h = 5 - 1 = 4: the whole share, and 4 × the soldier's factor 0.5 = 2, squared.
        {"soldier after a fall of 5, glancing", Soldier, Vec3(9 * sin60, -4.5f, 0), 3, 10.0f, false, 5.0f, 40.0f},
        {"soldier at 40, glancing: past 30 counts whole", Soldier, Vec3(40 * sin60, -20, 0), 3, 1.0f, false, 0.0f,
         32.0f * 32.0f},
    };
    setMaterialDamage(1, 1.0f);
    setMaterialDamage(3, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HitTarget& target = add(c.kind, Vec3(0, 1, 0), 5000.0f);
        target.armor->setSpeedMod(c.speedMod);
        target.armor->setDamageFromWater(c.waterDamage);
        target.armor->setHighestPointSinceContact(1.0f + c.fallHeight);
        target.collisionDamageFactor = 0.5f;
        game->getCombat().handleCollision(nullptr, &target, c.velocity, Vec3(0, 1, 0), Vec3(0, -1, 0), c.material, 4);
        EXPECT_NEAR(target.lost(), c.lost, 1e-2f);
    }
    // A velocity or normal that is not a number counts as none.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    HitTarget& barrel = add(Barrel, Vec3(0, 1, 0), 5000.0f);
    game->getCombat().handleCollision(nullptr, &barrel, Vec3(nan, -9, 0), Vec3(0, 1, 0), Vec3(), 3, 4);
    game->getCombat().handleCollision(nullptr, &barrel, Vec3(0, -9, 0), Vec3(0, nan, 0), Vec3(), 3, 4);
    EXPECT_FLOAT_EQ(barrel.lost(), 0.0f);
}

// Who a crash is credited to: the driver of the other object, or the one who left it under 2 seconds ago; a
// friendly driver only when he was the faster one, and then his kill is a team kill.
TEST_F(CombatHitsTest, ACrashIsCreditedToTheDriverWhoCausedIt) {
    struct Case {
        const char* name;
        int32_t victimTeam;
        float victimSpeed;
        bool driverInside;
        double leftBefore;
        bool credited;
        float lost;
    };
    const std::vector<Case> cases = {
        // The soldier's share: the jeep's 10 plus what the soldier's own speed has past 8; a friend's at the
        // friendly-fire ratio 0.3.
        {"jeep faster than a friendly soldier", 1, 2.0f, true, 0.0, true, 30.0f},
        {"jeep slower than a friendly soldier", 1, 12.0f, true, 0.0, false, 196.0f},
        {"jeep slower than an enemy soldier", 2, 12.0f, true, 0.0, true, 196.0f},
        {"driver left 1.5 s before", 2, 0.0f, false, 1.5, true, 100.0f},
        {"driver left 2.0 s before", 2, 0.0f, false, 2.0, false, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        setMaterialDamage(4, 1.0f);
        VDPlayer* driver = addPlayer(1);
        VDPlayer* victim = addPlayer(c.victimTeam);
        HitTarget& jeep = add(Vehicle, Vec3(0, 1, 0));
        jeep.givePhysics();
        jeep.node.velocity = Vec3(10, 0, 0);
        if (c.driverInside) {
            jeep.occupant = driver;
        } else {
            jeep.lastPlayerId = driver->getId();
            jeep.lastExitTime = static_cast<double>(game->getTickCounter()) / 30.0 - c.leftBefore;
        }
        HitTarget& soldier = add(Soldier, Vec3(2, 1, 0), 1000.0f);
        soldier.givePhysics();
        soldier.node.velocity = Vec3(c.victimSpeed, 0, 0);
        soldier.occupant = victim;
        victim->setVehicle(&soldier, 0);
        victim->setDefaultVehicle(&soldier);
        victim->setAlive(true);
        game->getCombat().handleCollision(&jeep, &soldier, Vec3(10, 0, 0), Vec3(-1, 0, 0), Vec3(), 4, 5);
        EXPECT_NEAR(soldier.lost(), c.lost, 1e-3f);
        EXPECT_EQ(soldier.armor->getLastAttacker(), c.credited ? driver->getId() : -1);
    }

    // Run over by a friend who was faster: a team kill.
    restart();
    setMaterialDamage(4, 1.0f);
    VDPlayer* driver = addPlayer(1);
    VDPlayer* victim = addPlayer(1);
    HitTarget& jeep = add(Vehicle, Vec3(0, 1, 0));
    jeep.givePhysics();
    jeep.node.velocity = Vec3(10, 0, 0);
    jeep.occupant = driver;
    HitTarget& soldier = add(Soldier, Vec3(2, 1, 0), 25.0f);
    soldier.givePhysics();
    soldier.occupant = victim;
    victim->setVehicle(&soldier, 0);
    victim->setDefaultVehicle(&soldier);
    victim->setAlive(true);
    game->getCombat().handleCollision(&jeep, &soldier, Vec3(10, 0, 0), Vec3(-1, 0, 0), Vec3(), 4, 5);
    EXPECT_TRUE(soldier.armor->isDestroyed());
    EXPECT_FALSE(victim->isAlive());
    EXPECT_EQ(driver->getTotalTeamKills(), 1);
}

TEST_F(CombatHitsTest, ACrashBetweenObjectsScalesByBothArmoursAndSparesItsOwnTree) {
    setMaterialDamage(4, 2.0f);
    HitTarget& truck = add(Vehicle, Vec3(0, 1, 0));
    HitTarget& wall = add(Barrel, Vec3(2, 1, 0), 1000.0f);
    truck.armor->setDamageMod(0.5f);
    wall.armor->setSpeedMod(0.1f);
    // o × k × speedMod × s² × mod × md = 0.5 × 1 × 0.1 × 100 × 1 × 2.
    game->getCombat().handleCollision(&truck, &wall, Vec3(10, 0, 0), Vec3(-1, 0, 0), Vec3(), 4, 5);
    EXPECT_NEAR(wall.lost(), 10.0f, 1e-4f);
    // Past a destroyed armour, and within one tree, a crash hurts nothing.
    HitTarget& part = add(Barrel, Vec3(1, 1, 0));
    attach(truck, part);
    game->getCombat().handleCollision(&truck, &part, Vec3(10, 0, 0), Vec3(-1, 0, 0), Vec3(), 4, 5);
    EXPECT_FLOAT_EQ(part.lost(), 0.0f);
    detach(part);
    wall.armor->setHitPoints(0.0f);
    game->getCombat().handleCollision(&truck, &wall, Vec3(10, 0, 0), Vec3(-1, 0, 0), Vec3(), 4, 5);
    EXPECT_TRUE(wall.armor->isDestroyed());
}

TEST_F(CombatHitsTest, ExplosionCoverIsAnyCollidingObjectOutsideTheSoldiersTreeButSoldiers) {
    HitTarget& soldier = add(Soldier, Vec3(0, 1, 0));
    HitTarget& carried = add(Barrel, Vec3(0, 1, 0));
    attach(soldier, carried);
    HitTarget& otherSoldier = add(Soldier, Vec3(3, 1, 0));
    HitTarget& wall = add(Barrel, Vec3(5, 1, 0));
    HitTarget& smoke = add(Barrel, Vec3(6, 1, 0));
    smoke.setFlags(0, world::hasCollision);
    ExplosionPredicator cover(&soldier);
    EXPECT_FALSE(cover.accept(&soldier));
    EXPECT_FALSE(cover.accept(&carried)) << "its own tree";
    EXPECT_FALSE(cover.accept(&otherSoldier));
    EXPECT_TRUE(cover.accept(&wall));
    EXPECT_FALSE(cover.accept(&smoke)) << "nothing to collide with";
    EXPECT_EQ(cover.getFlags(), world::hasCollision);
    detach(carried);
}

TEST(ProjectileListTest, KeepsEachProjectileOnceInTheOrderItLastJoined) {
    playertest::LoggedObject first(nullptr, "first", nullptr);
    playertest::LoggedObject second(nullptr, "second", nullptr);
    ProjectileList list;
    list.add(&first);
    list.add(&second);
    list.add(&first);
    EXPECT_EQ(list.get(), (std::list<world::IObject*>{&second, &first}));
    EXPECT_TRUE(list.remove(&second));
    EXPECT_FALSE(list.remove(&second));
    EXPECT_EQ(list.get(), std::list<world::IObject*>{&first});
}

// The sum over signed characters is taken modulo 255 as an unsigned byte after every character.
TEST_F(CombatHitsTest, TheTemplateChecksumSumsTheNamesModulo255) {
    world::objectTemplateManager->removeAllTemplates();
    EXPECT_EQ(Game::computeTemplateChecksum(), 0);
    world::objectTemplateManager->createTemplateByTypeName("SimpleObject", "ab");
    world::objectTemplateManager->createTemplateByTypeName("SimpleObject", "c");
    EXPECT_EQ(Game::computeTemplateChecksum(), (97 + 98 + 99) % 255);
    world::objectTemplateManager->removeAllTemplates();
    // -61, then -87: 194, then 107.
    world::objectTemplateManager->createTemplateByTypeName("SimpleObject", "\xC3\xA9");
    EXPECT_EQ(Game::computeTemplateChecksum(), 107);
}

}  // namespace
}  // namespace combathitstest
}  // namespace kesk::vd
