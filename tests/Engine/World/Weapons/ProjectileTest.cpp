#include "Engine/World/Weapons/Projectile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "Engine/Core/Mat4.h"
#include "Engine/Geom/IScaleable.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/Bundle.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/ObjectManager.h"
#include "Engine/World/ObjectTreeWalkers.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/Weapons/ProjectileTemplate.h"
#include "Engine/World/ArmorFakes.h"
#include "Engine/World/SimpleObjectFakes.h"
#include "Engine/World/VDMaterialSystemModule.h"
#include "Engine/World/Weapons/WeaponTemplateFixture.h"
#include "support/LogCapture.h"
#include "support/NeutralSimpleObjectGame.h"

namespace worldtest {
namespace projectiletest {
namespace {

// A game that tells the time the test sets and records what the projectiles ask of it.
class ProjectileGame final : public testsupport::NeutralSimpleObjectGame {
public:
    ProjectileGame() : m_previous(simpleObjectGame) { simpleObjectGame = this; }
    ~ProjectileGame() override { simpleObjectGame = m_previous; }
    double getGameTime() override { return time; }
    void handleProjectileCollision(IObject*, IObject* other, const Vec3&, const Vec3&, const Vec3&, int32_t,
                                   int32_t) override {
        calls.push_back(std::string("hit ") + (other ? "object" : "terrain"));
    }
    void removeProjectile(IObject*) override { calls.push_back("unlisted"); }
    void createEffectAt(const Vec3&, IObjectTemplate* effect, const Vec3&) override {
        calls.push_back("effect " + effect->getName());
    }

    double time = 0.0;
    std::vector<std::string> calls;

private:
    ISimpleObjectGame* m_previous;
};

// A networkable in name only: a projectile that holds one is recycled at its end.
class MarkNetworkable final : public IBase {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t) override { return nullptr; }
};

// A geometry that can be scaled and keeps its last scale.
class ScaledGeometry final : public geom::IScaleable {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override { return iid == geom::IID_IScaleable ? this : nullptr; }
    void setScale(const Vec3& s) override { scale = s; }
    Vec3 getScale() override { return scale; }
    Vec3 scale;
};

// A clock the test moves.
double g_clock = 0.0;
double testClock() { return g_clock; }

class ProjectileTest : public WeaponTemplateTest {
protected:
    ProjectileTest() { Projectile::s_clock = &testClock; }
    ~ProjectileTest() override {
        Projectile::s_clock = m_savedClock;
        for (Projectile* p : m_resting) p->destroy();
        objects->removeAllObjects();
        objects->deleteKilledObjects();
    }

    ProjectileTemplate* bullet(const std::vector<std::string>& lines = {}) {
        ProjectileTemplate* t = make<ProjectileTemplate>("Projectile", "bullet" + std::to_string(++m_count));
        for (const std::string& line : lines) EXPECT_EQ(run("ObjectTemplate." + line), "") << line;
        return t;
    }
    // A projectile of the template, initialised; a networked one is recycled at its end and destroyed by the test.
    Projectile* launchable(ProjectileTemplate* t, bool networked = false) {
        auto* p = dynamic_cast<Projectile*>(t->createObject());
        EXPECT_NE(p, nullptr);
        if (!p) return nullptr;
        if (!nodeOf(p)) p->setComponent(IID_IPhysicsNode, &m_nodes.emplace_back());
        if (networked) {
            p->m_networkable = &m_networkable;
            m_resting.push_back(p);
        }
        p->init();
        return p;
    }
    Projectile* fired(ProjectileTemplate* t, bool networked = false) {
        Projectile* p = launchable(t, networked);
        if (p) p->activate();
        return p;
    }
    testsupport::PhysicsNodeFake* nodeOf(IObject* object) {
        return dynamic_cast<testsupport::PhysicsNodeFake*>(object->m_physicsNode);
    }
    // A bundle standing at `at`, with armour, a body of `mass` and moving at `velocity`.
    IObject* vehicle(const Vec3& at, float mass, const Vec3& velocity) {
        const std::string name = "vehicle" + std::to_string(++m_count);
        EXPECT_EQ(run("ObjectTemplate.create Bundle " + name), name);
        IObject* v = manager->getTemplate(name)->createObject();
        // The physics pools a world made earlier leaves give the bundle a node of its own: the fake replaces it.
        if (!nodeOf(v)) v->setComponent(IID_IPhysicsNode, &m_nodes.emplace_back());
        nodeOf(v)->mass = mass;
        nodeOf(v)->velocity = velocity;
        fitArmor(*v, 100.0f);
        v->setPosition(at);
        v->init();
        return v;
    }
    // Messages due by then; no object of the test is in the update category.
    void deliver(float dt) { objects->updateObjects(dt, 12345, 3); }

    ScopedArmorPool armors;
    ProjectileGame game;
    std::vector<std::string> log;
    FakeArmorServer blasts{&log};
    MarkNetworkable m_networkable;
    std::list<testsupport::PhysicsNodeFake> m_nodes;
    std::vector<Projectile*> m_resting;
    double (*m_savedClock)() = Projectile::s_clock;
    int m_count = 0;
};

// From construction to its end, as the state table has it: constructed and resting disabled out of the grid;
// flying in the grid with a count of launches; a time of 0 or less ends it at the next delivery, killed without a
// networkable; a second activation changes nothing.
TEST_F(ProjectileTest, APlainProjectileFliesAndIsKilledWhenItsTimeIsOver) {
    Projectile* p = launchable(bullet({"timeToLive CRD_NONE/0/0/0"}));
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->isActive());
    EXPECT_FALSE(p->hasEnded()) << "no networkable: it does not rest ended";
    EXPECT_TRUE(p->m_flags & disabled);
    EXPECT_FALSE(p->m_flags & inGrid);

    game.time = 12.5;
    EXPECT_TRUE(p->activate());
    EXPECT_TRUE(p->isActive());
    EXPECT_FALSE(p->m_flags & disabled);
    EXPECT_TRUE(p->m_flags & inGrid);
    EXPECT_FALSE(p->m_flags & hasUpdate) << "no tracer and no fuse: the physics alone flies it";
    EXPECT_EQ(p->getActivationSerial(), 1);
    EXPECT_EQ(p->getLaunchGameTime(), 12.5f);
    EXPECT_EQ(p->m_ownerPlayerId, -1);
    EXPECT_FALSE(p->activate()) << "a flight is under way";
    EXPECT_EQ(p->getActivationSerial(), 1);
    IProjectileReplication* replica = projectileReplicationOf(p);
    ASSERT_NE(replica, nullptr);
    replica->setShooter(3, 1);
    EXPECT_EQ(p->getAttackerId(), 3);
    EXPECT_EQ(replica->getActivationCounter(), 1);

    deliver(0.0f);
    EXPECT_TRUE(p->hasEnded());
    EXPECT_TRUE(p->isKilled());
    EXPECT_TRUE(p->m_flags & disabled);
    objects->deleteKilledObjects();
    EXPECT_EQ(projectiles.used(), 0) << "its element went back to the pool";
}

// A networked projectile rests ended after init; when its time runs out with an on-time effect it explodes at
// once (effect, blast for damage type 1) and is recycled 0.2 s later with its serial unchanged; the next
// activation counts one more. Message 24 to a resting one and 22 to an ended one do nothing.
TEST_F(ProjectileTest, ANetworkedProjectileExplodesAndIsRecycledForItsNextLaunch) {
    ASSERT_EQ(run("ObjectTemplate.create SimpleObject puff"), "puff");
    ProjectileTemplate* t = bullet({"timeToLive CRD_NONE/1/0/0", "hasOnTimeEffect 1", "damageType 1",
                                    "endEffectTemplate puff", "radius 7", "material2 3"});
    Projectile* p = launchable(t, true);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->hasEnded());
    EXPECT_FALSE(p->isActive());
    p->handleMessage(c_projectileDetonateMessage, 0);
    EXPECT_FALSE(p->isKilled()) << "24 to a resting projectile";

    p->activate();
    p->m_ownerPlayerId = 4;
    p->m_ownerTeam = 2;
    p->m_firingTemplateId = 77;
    p->setPosition(Vec3(1.0f, 2.0f, 3.0f));
    deliver(0.5f);
    EXPECT_FALSE(p->hasEnded());
    deliver(0.6f);
    EXPECT_TRUE(p->hasExploded());
    EXPECT_TRUE(p->hasEnded());
    EXPECT_TRUE(p->isActive()) << "waiting the 0.2 s";
    EXPECT_EQ(game.calls, (std::vector<std::string>{"effect puff"}));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "explosion 1/2/3 r7 m3 d0 a4 0 2 77 f150 s1 tk1 0");

    p->handleMessage(c_projectileTimeOutMessage, 0);
    EXPECT_EQ(log.size(), 1u) << "22 to an ended projectile";
    deliver(0.21f);
    EXPECT_FALSE(p->isActive());
    EXPECT_FALSE(p->isKilled());
    EXPECT_TRUE(p->m_flags & disabled);
    EXPECT_FALSE(p->m_flags & (inGrid | hasUpdate));
    EXPECT_EQ(p->getActivationSerial(), 1);

    p->activate();
    EXPECT_EQ(p->getActivationSerial(), 2);
    EXPECT_FALSE(p->hasExploded());
    p->detonate();
    EXPECT_FALSE(p->isActive());
    deliver(2.0f);
    EXPECT_EQ(log.size(), 1u) << "detonating cancelled the time-to-live message";
}

// The end's side lists: the object manager's from activation to the end, the game's for damage type 3; type 4
// blasts at its end but not at a collision; an invisible one flies out of sight and out of the grid.
TEST_F(ProjectileTest, TheEndLeavesTheListsAndBlastsByDamageType) {
    Projectile* listed = fired(bullet({"addToProjectileList 1", "timeToLive CRD_NONE/5/0/0"}));
    EXPECT_EQ(objects->getProjectiles().size(), 1u);
    listed->detonate();
    EXPECT_TRUE(objects->getProjectiles().empty());

    Projectile* marker = fired(bullet({"damageType 3"}), true);
    marker->detonate();
    EXPECT_EQ(game.calls, (std::vector<std::string>{"unlisted"}));

    Projectile* late = fired(bullet({"damageType 4", "hasOnTimeEffect 1", "timeToLive CRD_NONE/1/0/0"}));
    Projectile* hit = fired(bullet({"damageType 4"}));
    hit->handleCollision(nullptr, Vec3(0.0f, -1.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), Vec3(), 0, 5);
    EXPECT_TRUE(hit->hasEnded());
    EXPECT_TRUE(log.empty()) << "a collision ends type 4 without a blast";
    deliver(1.0f);
    EXPECT_TRUE(late->hasExploded());
    EXPECT_EQ(log.size(), 1u);

    Projectile* ghost = fired(bullet({"invisible 1"}));
    EXPECT_FALSE(ghost->m_flags & (visible | inGrid));
    EXPECT_FALSE(ghost->m_flags & disabled);
}

struct FallOffCase {
    float distance;
    float factor;
};

// Full damage up to the start of the fall-off, down in a line to the least at its end, the least beyond; no
// fall-off with a least damage of 1 or no start distance.
TEST_F(ProjectileTest, DamageFallsOffWithTheDistanceFromTheLaunch) {
    Projectile* p = fired(bullet({"minDamage 0.5", "distToStartLoseDamage 10", "distToMinDamage 30"}));
    auto* materials = new MaterialManager();
    IMaterialManager* previous = materialManager;
    materialManager = materials;
    materials->selectMaterial(6);
    materials->getMaterial(6)->damage = 40.0f;
    p->m_launchPosition = Vec3(5.0f, 0.0f, 0.0f);
    for (const FallOffCase& c : std::vector<FallOffCase>{{0, 1}, {10, 1}, {20, 0.75f}, {30, 0.5f}, {45, 0.5f}})
        EXPECT_FLOAT_EQ(p->getDamage(6, Vec3(5.0f + c.distance, 0.0f, 0.0f)), 40.0f * c.factor) << c.distance;
    EXPECT_FLOAT_EQ(p->getDamageAt(6, Vec3(25.0f, 0.0f, 0.0f)), 30.0f) << "the hit rules read the same";
    EXPECT_EQ(p->getDamage(7, Vec3()), 0.0f) << "an unknown material does nothing";

    for (const char* flat : {"minDamage 1", "distToStartLoseDamage 0"}) {
        Projectile* q = fired(bullet({"minDamage 0.5", "distToStartLoseDamage 10", "distToMinDamage 30", flat}));
        EXPECT_FLOAT_EQ(q->getDamage(6, Vec3(100.0f, 0.0f, 0.0f)), 40.0f) << flat;
    }
    materialManager = previous;
    materials->release();
}

struct TeamKillCase {
    const char* window;
    double age;
    bool counts;
};

TEST_F(ProjectileTest, AHitCountsForATeamKillOnlyWithinTheWindow) {
    const std::vector<TeamKillCase> cases = {
        {"-1", 0.0, true}, {"-1", 1000.0, true}, {"2", 0.0, true}, {"2", 1.99, true}, {"2", 2.0, false},
        {"2", 3.0, false},
    };
    for (const TeamKillCase& c : cases) {
        game.time = 100.0;
        Projectile* p = fired(bullet({std::string("timeToRemoveTK ") + c.window}));
        game.time = 100.0 + c.age;
        EXPECT_EQ(p->countsForTeamKill(), c.counts) << c.window << " after " << c.age;
    }
}

struct FuseCase {
    const char* what;
    float mass;
    Vec3 velocity;
    Vec3 at;
    float ownDepth;
    bool goesOff;
};

// The fuse feels heavier moving vehicles up to 100,000 within its radius in the air, and under water the heaviest
// within its radius in height; standing vehicles, soldiers and a target without a body leave it (the last with a
// message that does not end the server); before its primer it feels nothing.
TEST_F(ProjectileTest, TheProximityFuseGoesOffNearTheTargetsItFeels) {
    const Vec3 moving(10.0f, 0.0f, 0.0f);
    const std::vector<FuseCase> cases = {
        {"a standing vehicle", 5000.0f, Vec3(1.0f, 0.0f, 1.0f), Vec3(3.0f, 0.0f, 0.0f), 0.0f, false},
        {"a moving heavier vehicle", 5000.0f, moving, Vec3(3.0f, 0.0f, 0.0f), 0.0f, true},
        {"one too heavy", 100001.0f, moving, Vec3(3.0f, 0.0f, 0.0f), 0.0f, false},
        {"one of 100,000", 100000.0f, moving, Vec3(3.0f, 0.0f, 0.0f), 0.0f, true},
        {"one lighter than the round", 0.5f, moving, Vec3(3.0f, 0.0f, 0.0f), 0.0f, false},
        {"one beyond the radius", 5000.0f, moving, Vec3(4.0f, 0.0f, 3.5f), 0.0f, false},
        {"under water, heavy enough", 50000.0f, Vec3(), Vec3(40.0f, 3.0f, 0.0f), 2.0f, true},
        {"under water, too light", 49999.0f, moving, Vec3(3.0f, 0.0f, 0.0f), 2.0f, false},
        {"under water, too far below", 90000.0f, Vec3(), Vec3(0.0f, -5.0f, 0.0f), 2.0f, false},
    };
    ProjectileTemplate* t = bullet({"explodeNearEnemyDistance 4", "ProximityFusePrimer 0.5"});
    for (const FuseCase& c : cases) {
        Projectile* p = fired(t);
        EXPECT_TRUE(p->m_flags & hasUpdate) << c.what;
        IObject* target = vehicle(c.at, c.mass, c.velocity);
        nodeOf(p)->waterDepth = c.ownDepth;
        FakeCuller::sphereAnswer = {target};
        game.time = 0.4;
        p->update(1.0f / 30.0f, 3);
        EXPECT_FALSE(p->hasEnded()) << c.what << ": before the primer";
        game.time = 0.6;
        p->update(1.0f / 30.0f, 3);
        EXPECT_EQ(p->hasExploded(), c.goesOff) << c.what;
        game.time = 0.0;
    }

    Projectile* p = fired(t);
    IObject* soldier = vehicle(Vec3(1.0f, 0.0f, 0.0f), 90.0f, moving);
    IdTemplate soldierKind("soldier", CID_VDSoldierTemplate);
    IObjectTemplate* own = soldier->m_template;
    soldier->m_template = &soldierKind;
    IObject* bodiless = vehicle(Vec3(1.0f, 0.0f, 0.0f), 5000.0f, moving);
    bodiless->m_physicsNode = nullptr;
    IObject* behind = vehicle(Vec3(2.0f, 0.0f, 0.0f), 5000.0f, moving);
    FakeCuller::sphereAnswer = {soldier, bodiless, behind};
    vdtest::LogCapture warnings;
    game.time = 1.0;
    p->update(1.0f / 30.0f, 3);
    FakeCuller::sphereAnswer.clear();
    EXPECT_TRUE(p->hasExploded()) << "the fuse goes on past the soldier and the bodiless one";
    const std::vector<std::string> said = warnings.texts();
    EXPECT_NE(std::find(said.begin(), said.end(), "No physicsNodeComp!"), said.end());
    soldier->m_template = own;
}

// Water without detonation, and dead soldiers, are passed through untouched; an object hit ends a projectile
// that dies at objects only; a collision reaches the game's hit rules.
TEST_F(ProjectileTest, ACollisionPassesThroughEndsOrReachesTheHitRules) {
    const Vec3 down(0.0f, -100.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    Projectile* swimmer = fired(bullet({"detonateOnWaterCollision 0"}));
    EXPECT_FALSE(swimmer->handleCollision(nullptr, down, up, Vec3(), 0, 1));
    EXPECT_FALSE(swimmer->hasEnded());
    EXPECT_TRUE(game.calls.empty()) << "no call to the hit rules";

    Projectile* shell = fired(bullet({"dieAfterColl 0", "dieAtObjectHit 1"}));
    EXPECT_TRUE(shell->handleCollision(nullptr, down, up, Vec3(), 0, 5));
    EXPECT_FALSE(shell->hasEnded()) << "the ground does not end it";
    IObject* truck = vehicle(Vec3(), 3000.0f, Vec3());
    EXPECT_TRUE(shell->handleCollision(truck, down, up, Vec3(), 0, 5));
    EXPECT_TRUE(shell->hasEnded());
    EXPECT_EQ(game.calls, (std::vector<std::string>{"hit terrain", "hit object"}));
    EXPECT_TRUE(shell->handleCollision(truck, down, up, Vec3(), 0, 5)) << "ended: nothing more";
    EXPECT_EQ(game.calls.size(), 2u);
}

// A sticky projectile becomes the child of what it hits, at the contact point and upright, and rides along; at
// its recycling end (or when its carrier goes) it leaves the carrier and rests for its weapon.
TEST_F(ProjectileTest, AStickyProjectileRidesOnAMovingVehicleAndLeavesItAtItsEnd) {
    IObject* truck = vehicle(Vec3(100.0f, 0.0f, 0.0f), 3000.0f, Vec3(5.0f, 0.0f, 0.0f));
    Projectile* bomb = fired(bullet({"isSticky 1", "dieAfterColl 0"}), true);
    bomb->setPosition(Vec3(99.0f, 1.0f, 0.0f));
    EXPECT_TRUE(bomb->handleCollision(truck, Vec3(-50.0f, 0.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f),
                                      Vec3(0.5f, 0.0f, 0.0f), 0, 5));
    EXPECT_FALSE(bomb->hasEnded()) << "sticking does not end it";
    EXPECT_TRUE(bomb->isStuck());
    EXPECT_EQ(bomb->getStuckTo(), truck);
    EXPECT_EQ(bomb->m_parent, truck);
    const Vec3 local = bomb->getRelativeTransform().row(3);
    EXPECT_FLOAT_EQ(local.x, -0.5f);
    EXPECT_FLOAT_EQ(local.y, 1.0f);
    truck->setPosition(Vec3(110.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(bomb->getTransform().row(3).x, 109.5f) << "carried along";

    bomb->detonate();
    EXPECT_FALSE(bomb->isStuck());
    EXPECT_EQ(bomb->m_parent, nullptr);
    EXPECT_EQ(truck->getFirstChild(), nullptr);

    Projectile* other = fired(bullet({"isSticky 1", "dieAfterColl 0"}), true);
    deactivateObjectTree(truck, true);
    other->handleCollision(truck, Vec3(), Vec3(1.0f, 0.0f, 0.0f), Vec3(), 0, 5);
    EXPECT_TRUE(isObjectDeactivated(other)) << "deactivated with its carrier";
    truck->kill();
    objects->deleteKilledObjects();
    EXPECT_EQ(other->m_parent, nullptr) << "left the carrier that went";
    EXPECT_FALSE(other->isActive());
    EXPECT_FALSE(isObjectDeactivated(other));
    EXPECT_EQ(projectiles.used(), 2) << "both rest for their weapon";
}

}  // namespace
}  // namespace projectiletest
}  // namespace worldtest

namespace worldtest {
namespace projectiletest {
namespace {

// The tracer starts at its unit length and grows ten across with the flight time and speed until the speed over
// the tracer scaler, where it stops, and with it the updates (a fuse on it included).
TEST_F(ProjectileTest, TheTracerGrowsToItsFullLengthAndStopsTheUpdates) {
    ScaledGeometry tracer;
    Projectile* p = launchable(bullet({"tracerScaler 0.5", "explodeNearEnemyDistance 4", "ProximityFusePrimer 10"}));
    p->m_geometry = &tracer;
    g_clock = 100.0;
    p->activate();
    EXPECT_EQ(tracer.scale, Vec3(1.0f, 1.0f, 1.0f));
    nodeOf(p)->velocity = Vec3(0.0f, 0.0f, 20.0f);
    g_clock = 100.05;
    p->update(1.0f / 30.0f, 3);
    EXPECT_FLOAT_EQ(tracer.scale.x, 10.0f);
    EXPECT_NEAR(tracer.scale.z, 20.0f, 1e-3f) << "0.05 s at 20 a second, twenty times";
    EXPECT_TRUE(p->m_flags & hasUpdate);
    g_clock = 100.5;
    p->update(1.0f / 30.0f, 3);
    EXPECT_FLOAT_EQ(tracer.scale.z, 40.0f) << "the speed over the scaler";
    EXPECT_FALSE(p->m_flags & hasUpdate) << "full length: no more updates, so no more fuse";
    p->update(1.0f / 30.0f, c_physicsOnlyUpdate);
    p->m_geometry = nullptr;
}

}  // namespace
}  // namespace projectiletest
}  // namespace worldtest
