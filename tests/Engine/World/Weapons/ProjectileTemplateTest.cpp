/*
 * Checks projectile templates from both ends: console commands go in through run, and the tests
 * compare the answers, the fields behind them, the script the template writes and the references
 * it fills when an object is constructed. Commands reach the active template, so a test makes its
 * template just before setting it up and reactivates it after creating others. One table of fresh
 * readings gives the expected defaults and the properties compared after a save and reload. Tests
 * that need a material or geometry manager swap the global pointer and put the old one back before
 * releasing their own.
 */
#include "Engine/World/Weapons/ProjectileTemplate.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Engine/Geom/GeometryTemplateManager.h"
#include "Engine/World/Bundle.h"
#include "Engine/World/MaterialManager.h"
#include "Engine/World/VDMaterialSystemModule.h"
#include "Engine/World/Weapons/Projectile.h"
#include "WeaponTemplateFixture.h"

namespace worldtest {
namespace projectiletemplatetest {
namespace {

// The exact generator state expected in a new template and again after a successful timeToLive
// command; the tests compare this state, not drawn values.
constexpr uint32_t c_seed = 1973272912u;

class ProjectileTemplateTest : public WeaponTemplateTest {
protected:
    // The base call is qualified because this method hides the fixture's template of the same
    // name.
    ProjectileTemplate* make(const std::string& name) { return WeaponTemplateTest::make<ProjectileTemplate>("Projectile", name); }
    // Leaves out what the bundle part writes, so the expected texts hold just the lines a
    // projectile template adds.
    static std::string ownLines(ProjectileTemplate* t) { return linesAfter<BundleTemplate>(t); }
};

// Pairs each property with the text the console answers for an untouched template, so the numbers
// are compared as printed. The material is not in the table, so the reload test compares that
// field by itself.
const std::vector<PropertyReading>& freshReadings() {
    static const std::vector<PropertyReading> readings = {
        {"timeToLive", "CRD_UNIFORM/3/0/0"}, {"damageType", "0"}, {"explodeNearEnemyDistance", "-1"},
        {"gravityModifier", "1"}, {"endEffectTemplate", ""}, {"startEffectTemplate", ""},
        {"hasCollisionEffect", "0"}, {"hasOnTimeEffect", "0"}, {"invisibleAtEndEffect", "0"}, {"dieAfterColl", "1"},
        {"dieAtObjectHit", "0"}, {"stopAtEndEffect", "0"}, {"invisible", "0"}, {"material2", "-1"},
        {"radius", "10"}, {"minDamage", "1"}, {"distToStartLoseDamage", "0"}, {"distToMinDamage", "0"},
        {"isSticky", "0"}, {"damageOwner", "0"}, {"detonateOnWaterCollision", "1"}, {"forceOnExplosion", "150"},
        {"tracerScaler", "0"}, {"fadeOnDist", "0"}, {"minDist", "2"}, {"maxDist", "10"}, {"minDistAlpha", "1"},
        {"maxDistAlpha", "0.2"}, {"YModOnExplosion", "1"}, {"useMMOnEndEffect", "0"}, {"noFFSound", "0"},
        {"timeToRemoveTK", "-1"}, {"addToProjectileList", "0"}, {"projectileType", "-1"},
        {"ProximityFusePrimer", "-1"},
    };
    return readings;
}

// What the constructor gives a projectile template beyond its settings, and the class ids it answers.
TEST_F(ProjectileTemplateTest, AFreshTemplateStaysOutOfTheGridWithPointPhysicsInItsCollisionGroup) {
    ProjectileTemplate* shell = make("shell");
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->getClassId(), 38037u);
    for (uint32_t own : {38037u, 38001u, 38014u, 37999u}) EXPECT_EQ(shell->queryClass(own), shell) << own;
    for (uint32_t other : {38036u, 38044u, 38034u}) EXPECT_EQ(shell->queryClass(other), nullptr) << other;

    // An exact comparison: one more flag on a fresh template, such as the one that marks it used,
    // would fail here.
    EXPECT_EQ(shell->getFlags(), createNotInGrid | preCacheObject);
    EXPECT_EQ(shell->m_drag, 0.0f);
    // Asks that these bits are set and lets others be set too, unlike the exact comparison of the
    // flags. The cast prints the bit as a number, since a uint8_t streams as a character.
    for (uint8_t bit : {mobilePhysics, collisionPhysics, responsePhysics, pointPhysics, bundable})
        EXPECT_TRUE(shell->hasPhysicsFlag(bit)) << int(bit);
    EXPECT_EQ(shell->m_collisionGroups, c_CGProjectiles);
    EXPECT_EQ(shell->m_timeToLive.generator.state(), c_seed);
    // Making a template looks nothing up; the record and the two effects are filled when an object
    // is constructed from it.
    EXPECT_EQ(shell->getMaterialRecord(), nullptr);
    EXPECT_EQ(shell->getStartEffect(), nullptr);
    EXPECT_EQ(shell->getEndEffect(), nullptr);

    // A command without an argument reads the property.
    for (const PropertyReading& r : freshReadings())
        EXPECT_EQ(run(std::string("ObjectTemplate.") + r.command), r.answer) << r.command;
}

// The radius is a whole number on the console, whatever the template holds; the life time is set whole, its
// generator back at the seed; the other families' commands do not reach a projectile template.
TEST_F(ProjectileTemplateTest, ThePropertiesConvertTheirValues) {
    ProjectileTemplate* shell = make("shell");
    EXPECT_EQ(run("ObjectTemplate.radius 7"), "");
    EXPECT_EQ(shell->m_radius, 7.0f);
    EXPECT_EQ(run("ObjectTemplate.radius"), "7");
    // The fractions go straight into the field, because the command keeps only the whole part.
    // Reading cuts toward zero and does not round: 7.9 reads 7, -7.9 reads -7 and 0.5 reads 0.
    for (const auto& [held, read] : {std::pair{7.9f, "7"}, std::pair{-7.9f, "-7"}, std::pair{0.5f, "0"}}) {
        shell->m_radius = held;
        EXPECT_EQ(run("ObjectTemplate.radius"), read) << held;
    }
    EXPECT_EQ(run("ObjectTemplate.radius 2.5"), "");
    EXPECT_EQ(shell->m_radius, 2.0f) << "the integer reading stops at the point";

    // Moves the generator off the seed first; otherwise the state check below would pass even if
    // the command left the generator alone.
    shell->m_timeToLive.generator.setSeed(99);
    EXPECT_EQ(run("ObjectTemplate.timeToLive CRD_NORMAL/2/0.5/1"), "");
    EXPECT_EQ(run("ObjectTemplate.timeToLive"), "CRD_NORMAL/2/0.5/1");
    EXPECT_EQ(shell->m_timeToLive.generator.state(), c_seed);
    // A distribution with too few parts is refused with an error, and the reading after it shows
    // that the earlier value is kept whole.
    EXPECT_EQ(run("ObjectTemplate.timeToLive CRD_UNIFORM/2"), "Argument 1 is not a valid RandomDistribution!");
    EXPECT_EQ(run("ObjectTemplate.timeToLive"), "CRD_NORMAL/2/0.5/1");

    EXPECT_EQ(run("ObjectTemplate.material2 12"), "");
    EXPECT_EQ(run("ObjectTemplate.material2"), "12");
    for (const char* line : {"ObjectTemplate.magSize", "ObjectTemplate.numOfMag 4", "ObjectTemplate.team"})
        EXPECT_EQ(run(line), "Unknown object or method!") << line;
    // The new gun becomes the active template, so the next commands are answered for it and not
    // for the shell.
    run("ObjectTemplate.create FireArms gun");
    for (const char* line : {"ObjectTemplate.timeToLive", "ObjectTemplate.ProximityFusePrimer 2"})
        EXPECT_EQ(run(line), "Unknown object or method!") << line;
    // The refused command named 2; the shell still holds the default -1.
    EXPECT_EQ(shell->m_ProximityFusePrimer, -1.0f);
}

// A fresh template writes three lines after its bundle part, in one write; the rest appear under their
// conditions.
TEST_F(ProjectileTemplateTest, TheWriterWritesEachLineUnderItsCondition) {
    // The commands come without their ObjectTemplate prefix, which the loop adds; lines is the
    // exact text expected after the bundle part.
    struct Case {
        const char* what;
        std::vector<const char*> commands;
        const char* lines;
    };
    // The life time and both materials are written in each case, even at -1. The fuse distance is
    // written from 0 up, so 0 gives a line while -0.5 and the default -1 give none. The last case
    // sets its properties in another order than the expected lines, which shows that the writer
    // keeps an order of its own.
    const Case cases[] = {
        {"a fresh template", {},
         "ObjectTemplate.timeToLive CRD_UNIFORM/3/0/0\nObjectTemplate.material -1\nObjectTemplate.material2 -1\n"},
        {"a fuse of radius 0", {"explodeNearEnemyDistance 0"},
         "ObjectTemplate.timeToLive CRD_UNIFORM/3/0/0\nObjectTemplate.material -1\nObjectTemplate.material2 -1\n"
         "ObjectTemplate.explodeNearEnemyDistance 0\n"},
        {"settings that are never written",
         {"explodeNearEnemyDistance -0.5", "startEffectTemplate flash", "invisibleAtEndEffect 1", "dieAtObjectHit 1",
          "minDamage 0.5", "distToStartLoseDamage 10", "distToMinDamage 20", "isSticky 1", "damageOwner 1",
          "forceOnExplosion 10", "tracerScaler 1", "fadeOnDist 1", "minDist 1", "maxDist 2", "minDistAlpha 0.5",
          "maxDistAlpha 0.5", "YModOnExplosion 2", "useMMOnEndEffect 1", "noFFSound 1", "timeToRemoveTK 3",
          "addToProjectileList 1", "projectileType 2", "ProximityFusePrimer 0.5"},
         "ObjectTemplate.timeToLive CRD_UNIFORM/3/0/0\nObjectTemplate.material -1\nObjectTemplate.material2 -1\n"},
        {"every written setting changed",
         {"material 3", "timeToLive CRD_NORMAL/1.5/0.25/1", "endEffectTemplate boom", "gravityModifier 0.5",
          "damageType 1", "material2 7", "radius 7", "invisible 1", "stopAtEndEffect 1", "dieAfterColl 0",
          "hasOnTimeEffect 1", "hasCollisionEffect 1", "detonateOnWaterCollision 0", "explodeNearEnemyDistance 4.5"},
         "ObjectTemplate.timeToLive CRD_NORMAL/1.5/0.25/1\nObjectTemplate.endEffectTemplate boom\n"
         "ObjectTemplate.gravityModifier 0.5\nObjectTemplate.damageType 1\nObjectTemplate.material 3\n"
         "ObjectTemplate.material2 7\nObjectTemplate.radius 7\nObjectTemplate.invisible 1\n"
         "ObjectTemplate.stopAtEndEffect 1\nObjectTemplate.dieAfterColl 0\nObjectTemplate.hasOnTimeEffect 1\n"
         "ObjectTemplate.hasCollisionEffect 1\nObjectTemplate.detonateOnWaterCollision 0\n"
         "ObjectTemplate.explodeNearEnemyDistance 4.5\n"},
    };
    // Numbers the names p1, p2 and so on, so each case starts from a fresh template and no setting
    // carries over.
    int32_t made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectileTemplate* shell = make("p" + std::to_string(++made));
        for (const char* command : c.commands) EXPECT_EQ(run(std::string("ObjectTemplate.") + command), "") << command;
        EXPECT_EQ(ownLines(shell), c.lines);
        RecordingStream out;
        ASSERT_TRUE(shell->saveAsScript(&out));
        // Compares the last write alone with the whole text: a writer that sent its lines one by
        // one would leave only the final line here.
        EXPECT_EQ(out.writes.back(), c.lines) << "the lines go in one write";
    }

    // A radius that is not whole is written as it is held.
    ProjectileTemplate* shell = make("fraction");
    // Set directly, since the command would store 7. The console would read this value as 7, but
    // the script keeps the fraction.
    shell->m_radius = 7.9f;
    EXPECT_NE(ownLines(shell).find("ObjectTemplate.radius 7.9\n"), std::string::npos);
}

// A failed write is reported whether it falls in the projectile's own lines or in the create line
// of the base part.
TEST_F(ProjectileTemplateTest, AShortWriteFailsTheScript) {
    ProjectileTemplate* shell = make("shell");
    RefusingStream own("ObjectTemplate.timeToLive");
    EXPECT_FALSE(shell->saveAsScript(&own));
    RefusingStream base("ObjectTemplate.create");
    EXPECT_FALSE(shell->saveAsScript(&base));
    // Once the base part has failed, the projectile's own lines are not attempted.
    for (const std::string& w : base.writes) EXPECT_EQ(w.find("ObjectTemplate.timeToLive"), std::string::npos) << w;
}

// Every written setting changed, saved and run again: the copy reads the same in every property.
TEST_F(ProjectileTemplateTest, ASavedTemplateRunsBackIntoAnEqualOne) {
    // Each value differs from its default, so a line lost in saving or loading would show up as a
    // default in the copy.
    ProjectileTemplate* original = make("original");
    for (const char* s : {"material 3", "timeToLive CRD_EXPONENTIAL/1.5/0/1", "endEffectTemplate boom",
                          "gravityModifier 0.5", "damageType 4", "material2 7", "radius 7", "invisible 1",
                          "stopAtEndEffect 1", "dieAfterColl 0", "hasOnTimeEffect 1", "hasCollisionEffect 1",
                          "detonateOnWaterCollision 0", "explodeNearEnemyDistance 4.5"})
        EXPECT_EQ(run(std::string("ObjectTemplate.") + s), "") << s;
    // Made after the original is set up, so that the copy is the active template when the saved
    // lines run.
    ProjectileTemplate* copy = make("copy");
    runBack(saved(original), "ObjectTemplate.create Projectile original");
    expectSameReadings(original, copy, freshReadings());
    EXPECT_EQ(copy->m_material, 3);
    EXPECT_EQ(copy->getFlags(), original->getFlags());
    EXPECT_EQ(copy->m_collisionGroups, original->m_collisionGroups);
    EXPECT_EQ(copy->m_physicsFlags, original->m_physicsFlags);
}

// Each construction looks up what is still missing: the material record until one is found, and both effects for
// as long as no start effect is found. What was found stays, whatever the names say later.
TEST_F(ProjectileTemplateTest, ConstructionsFillTheMaterialAndEffectReferences) {
    MaterialManager* materials = new MaterialManager();
    IMaterialManager* previous = materialManager;
    materialManager = materials;
    ProjectileTemplate* shell = make("shell");
    run("ObjectTemplate.material 5");
    run("ObjectTemplate.endEffectTemplate boom");
    IObjectTemplate* boom = create("SimpleObject", "boom");
    IObjectTemplate* bang = create("SimpleObject", "bang");
    IObjectTemplate* flash = create("SimpleObject", "flash");
    // Makes the shell active again after the effect templates were created, so that the commands
    // below reach it.
    manager->setActiveTemplate(shell);

    // A failed assertion in here leaves only the lambda, and the test goes on. The object can be
    // destroyed at once because the references under test are kept in the template.
    auto construct = [&] {
        IObject* made = shell->createObject();
        ASSERT_NE(made, nullptr);
        EXPECT_NE(dynamic_cast<Projectile*>(made), nullptr);
        EXPECT_EQ(made->m_template, shell);
        made->destroy();
    };
    construct();
    EXPECT_EQ(shell->getMaterialRecord(), nullptr) << "material 5 has no record yet";
    EXPECT_EQ(shell->getStartEffect(), nullptr);
    EXPECT_EQ(shell->getEndEffect(), boom);

    // Selecting material 5 gives it a record, which the next construction can find.
    materials->selectMaterial(5);
    run("ObjectTemplate.endEffectTemplate bang");
    construct();
    EXPECT_EQ(shell->getMaterialRecord(), materials->getMaterial(5));
    EXPECT_EQ(shell->getEndEffect(), bang) << "looked up again while there is no start effect";

    // The start effect is still missing before this construction, so both names are looked up once
    // more; after it neither effect changes.
    run("ObjectTemplate.startEffectTemplate flash");
    construct();
    EXPECT_EQ(shell->getStartEffect(), flash);
    EXPECT_EQ(shell->getEndEffect(), bang);

    // Material 6 now has a record and both new names belong to existing templates, so the
    // unchanged references below mean that no lookup took place, not that one failed.
    materials->selectMaterial(6);
    run("ObjectTemplate.material 6");
    run("ObjectTemplate.startEffectTemplate boom");
    run("ObjectTemplate.endEffectTemplate boom");
    construct();
    EXPECT_EQ(shell->getMaterialRecord(), materials->getMaterial(5));
    EXPECT_EQ(shell->getStartEffect(), flash);
    EXPECT_EQ(shell->getEndEffect(), bang);

    // The global goes back first, so it never points at a manager that has been released.
    materialManager = previous;
    materials->release();
}

// The level's pre-cache pass makes one object of the template and kills it again.
TEST_F(ProjectileTemplateTest, ThePreCachePassMakesAndKillsOneObject) {
    ProjectileTemplate* shell = make("shell");
    manager->preCacheTemplates();
    // Shows that the pass reached the template; the empty pools below would look the same if
    // nothing had been made.
    EXPECT_TRUE(shell->getFlags() & templateHasBeenUsed);
    // A killed object is deleted here and not at the kill, so the pool counts are read afterwards.
    objects->deleteKilledObjects();
    EXPECT_EQ(pool.used(), 0);
    EXPECT_EQ(projectiles.used(), 0);
}

// A geometry template with a name, for the lookup to find.
class NamedGeometryTemplate : public geom::IGeometryTemplate {
public:
    // The counts are fixed because the test holds this object on its stack: taking and dropping
    // references must never delete it.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t) override { return nullptr; }
    uint32_t getClassId() override { return 0; }
    void setName(const std::string& n) override { m_name = n; }
    const std::string& getName() const override { return m_name; }
    geom::IGeometry* createGeometry() override { return nullptr; }

private:
    std::string m_name;
};

// Naming the geometry also looks its template up, which marks it used.
TEST_F(ProjectileTemplateTest, SettingTheGeometryLooksItsTemplateUp) {
    auto* geometries = new geom::GeometryTemplateManager();
    geom::IGeometryTemplateManager* previous = geom::geometryTemplateManager;
    geom::geometryTemplateManager = geometries;
    NamedGeometryTemplate mesh;
    geometries->addTemplate(&mesh, "shell_mesh");
    ProjectileTemplate* shell = make("shell");
    // Registering the mesh does not mark it, so the mark seen later comes from setGeometry.
    EXPECT_FALSE(mesh.m_referenced);
    shell->setGeometry("shell_mesh");
    EXPECT_EQ(shell->getGeometry(), "shell_mesh");
    EXPECT_TRUE(mesh.m_referenced);
    // The pointer is restored before the release, and the manager is released while the local mesh
    // it was given still exists.
    geom::geometryTemplateManager = previous;
    geometries->release();
}

}  // namespace
}  // namespace projectiletemplatetest
}  // namespace worldtest
