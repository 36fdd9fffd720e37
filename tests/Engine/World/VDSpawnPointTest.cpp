/*
 * Exercises a game spawn point and its template: the script text the template writes, the group a
 * point joins and leaves, where a spawned object is put, the free test and the choice of a vehicle
 * to enter. Tests make points from templates, set the shared fakes to the situation wanted, and
 * then read the answer or the groups held by the spawn manager. A point enters its group at init,
 * not at creation, and must be taken out when it is destroyed. The fakes are read when a question
 * is asked, so they can be changed after the point is made.
 */
#include "Engine/World/VDSpawnPoint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpawnFakes.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace vdspawnpointtest {
namespace {

// Adds the game and vehicle fakes to the common fixture and owns the entries made by vehicleAt. A
// test that builds its own entry must destroy it itself.
class VDSpawnPointTest : public SpawnFixture {
protected:
    SimpleObjectTemplate* vehicleTemplate() {
        // One template serves all the entries of a test and is made at the first request, so a
        // test without vehicles never makes it.
        if (!m_vehicles) m_vehicles = simple("Entry");
        return m_vehicles;
    }
    // A vehicle's entry point at the place, of the team.
    IObject* vehicleAt(const Vec3& at, int32_t team, bool takeable = true) {
        SimpleObject* entry = make(vehicleTemplate());
        entry->setPosition(at);
        // The search's list may be cleared between rows while the entries still exist. This second
        // list keeps them until the fixture ends.
        m_made.push_back(entry);
        vehicles.vehicles.push_back({entry, team, takeable});
        return entry;
    }
    // A derived destructor runs before its members and its base are torn down, so the fakes and
    // the common fixture still exist while the entries are destroyed.
    ~VDSpawnPointTest() override {
        for (IObject* object : m_made) destroy(object);
    }

    // Tests set its server or client role, combat area, damaging material and clock directly.
    FakeSpawnPointGame game;
    // The inner list holds what a search can find; asked records the radius and team of the
    // searches made.
    FakeVehicleSearch vehicles;

private:
    SimpleObjectTemplate* m_vehicles = nullptr;
    std::vector<IObject*> m_made;
};

TEST_F(VDSpawnPointTest, TheTemplateAnswersItsClassesAndWritesItsLines) {
    VDSpawnPointTemplate* t = pointTemplate("Base", 1);
    ASSERT_NE(t, nullptr) << "the type name makes the game's template";
    EXPECT_EQ(t->getClassId(), 38045u);
    for (uint32_t kind : {38045u, 38014u, 37999u}) EXPECT_EQ(t->queryClass(kind), t) << kind;
    EXPECT_EQ(t->queryClass(38026), nullptr) << "the engine spawn point's commands stay off";

    // With the height at 3 the text still has no line for it, while zero values such as the spawn
    // id do get one. A height set by script is therefore not carried over by the saved text.
    t->m_group = -1;
    t->m_minSpawnHeight = 3.0f;
    RecordingStream defaults;
    ASSERT_TRUE(t->saveAsScript(&defaults));
    // The whole text is expected in the last write, so the order of the lines and the closing
    // newline count too.
    EXPECT_EQ(defaults.writes.back(),
              "ObjectTemplate.setSpawnRotation 0/0/0\nObjectTemplate.setSpawnPositionOffset 0/0/0\n"
              "ObjectTemplate.setSpawnPreventionDelay 0\nObjectTemplate.setSpawnId 0\nObjectTemplate.setGroup -1\n"
              "ObjectTemplate.setEnterOnSpawn 0\nObjectTemplate.setAIEnterOnSpawn 0\n"
              "ObjectTemplate.setSpawnAsParaTroper 0\n")
        << "no line for the least height";

    // The bot flag stays off while the general enter flag goes on, which shows that the two lines
    // are written from separate fields. The height is still 3 from above and still gets no line.
    t->m_spawnRotation = Vec3(0, 90, 0);
    t->m_spawnPreventionDelay = 2.5f;
    t->m_spawnId = 7;
    t->m_group = 12;
    t->m_enterOnSpawn = true;
    t->m_spawnAsParaTroper = true;
    RecordingStream set;
    ASSERT_TRUE(t->saveAsScript(&set));
    EXPECT_EQ(set.writes.back(),
              "ObjectTemplate.setSpawnRotation 0/90/0\nObjectTemplate.setSpawnPositionOffset 0/0/0\n"
              "ObjectTemplate.setSpawnPreventionDelay 2.5\nObjectTemplate.setSpawnId 7\nObjectTemplate.setGroup 12\n"
              "ObjectTemplate.setEnterOnSpawn 1\nObjectTemplate.setAIEnterOnSpawn 0\n"
              "ObjectTemplate.setSpawnAsParaTroper 1\n");
}

// Only full-access scripts name a template's group, so a bad one stays fatal; the statement after the report
// still leaves no point and no group behind.
TEST_F(VDSpawnPointTest, ABadGroupIsReportedAndMakesNothing) {
    // The made field tells whether createObject returns a point; a bad group can also get through
    // creation and fail to join.
    struct Case {
        const char* name;
        int32_t group;
        const char* report;
        bool made;
    };
    // Groups -1 and 128 are refused by createObject, each with its own report. Group -5 matches
    // neither refusal: it yields an object, which after init still belongs to no group.
    const Case cases[] = {
        {"NoGroup", -1, "No SpawnGroup set", false},
        {"Far", 128, "Spawngroup to big Far", false},
        {"Below", -5, "QRN: group nr out of range!", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each row keeps earlier reports out, so the comparison below demands
        // exactly one report.
        vdtest::LogCapture log({c_DTError});
        VDSpawnPointTemplate* t = pointTemplate(c.name, c.group);
        IObject* made = t->createObject();
        EXPECT_EQ(made != nullptr, c.made);
        if (made) made->init();
        EXPECT_EQ(log.texts(c_DTError), std::vector<std::string>{c.report});
        EXPECT_TRUE(spawns->getGroups().empty());
        EXPECT_TRUE(spawns->getSpawnPoints().empty());
        // This point never joined a group, so its destruction must cope with having nothing to
        // leave.
        if (made) destroy(made);
    }
    // The highest group number accepted: 127 makes a point without a report, where 128 was refused
    // above.
    VDSpawnPointTemplate* last = pointTemplate("Last", 127);
    vdtest::LogCapture log({c_DTError});
    VDSpawnPoint* p = point(last, Vec3());
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(log.empty());
    destroy(p);
}

TEST_F(VDSpawnPointTest, APointIsInItsGroupFromInitToDestroy) {
    VDSpawnPointTemplate* t = pointTemplate("Base", 4, {"ObjectTemplate.setSpawnId 9"});
    // Created directly because the fixture's point helper also runs init, and the state between
    // the two steps is what matters here.
    auto* p = static_cast<VDSpawnPoint*>(t->createObject());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(spawns->findGroup(4), nullptr) << "not before its init";
    p->init();
    SpawnGroup* group = spawns->findGroup(4);
    ASSERT_NE(group, nullptr) << "made with the defaults when no script made it";
    EXPECT_EQ(group->team, -1);
    EXPECT_EQ(group->spawnPoints, std::vector<ISpawnPoint*>{p});
    // Joining also makes the group current, so the group commands of a script that follow would
    // act on it.
    EXPECT_EQ(spawns->getCurrentGroupNumber(), 4u);
    EXPECT_EQ(p->getSpawnId(), 9u);
    EXPECT_EQ(p->m_flags & visible, visible) << "a game spawn point keeps its template's flags";
    // The group pointer is read after this, which relies on an emptied group staying in the
    // manager when its last point leaves.
    p->destroy();
    EXPECT_TRUE(group->spawnPoints.empty());
    EXPECT_TRUE(spawns->getSpawnPoints().empty());
}

// A script may move a template to another group once its points exist; a point must not stay behind in the
// group it joined, where it would be read after it is gone.
TEST_F(VDSpawnPointTest, APointLeavesTheGroupItJoinedWhenItsTemplateMoved) {
    VDSpawnPointTemplate* t = pointTemplate("Base", 1);
    VDSpawnPoint* p = point(t, Vec3(5, 20, 5));
    VDSpawnPoint* other = point(pointTemplate("Other", 2), Vec3(6, 20, 6));
    // The point joined group 1. If leaving went by the template's present value, it would search
    // group 2, find nothing to remove and keep a dead pointer in group 1. The other point shows
    // that group 2 is left as it was.
    t->m_group = 2;
    destroy(p);
    EXPECT_TRUE(spawns->findGroup(1)->spawnPoints.empty());
    EXPECT_EQ(spawns->findGroup(2)->spawnPoints, std::vector<ISpawnPoint*>{other});
    destroy(other);
}

// Shutdown removes the templates before the objects, and the points still read their group as they go.
TEST_F(VDSpawnPointTest, APointOutlivingItsTemplatesListStillLeavesItsGroup) {
    VDSpawnPoint* p = point(pointTemplate("Base", 3), Vec3());
    manager->removeAllTemplates();
    // The manager has dropped its templates by now, so the point must know its group without
    // finding its template through the manager.
    EXPECT_EQ(p->getGroup(), 3);
    destroy(p);
    EXPECT_TRUE(spawns->findGroup(3)->spawnPoints.empty());
    EXPECT_TRUE(spawns->getSpawnPoints().empty());
}

TEST_F(VDSpawnPointTest, MovesAndFlagChangesMarkTheGroupPositionStale) {
    VDSpawnPointTemplate* t = pointTemplate("Base", 1);
    VDSpawnPoint* a = point(t, Vec3(0, 20, 0));
    VDSpawnPoint* b = point(t, Vec3(10, 20, 0));
    SpawnGroup* group = spawns->findGroup(1);
    // The group position is the mean of its points: x is (0 + 10) / 2 = 5. Asking for it works it
    // out and clears the stale mark.
    EXPECT_EQ(group->getPosition(), Vec3(5, 20, 0));
    EXPECT_FALSE(group->positionDirty);
    // A move only sets the mark; the new mean, (0 + 30) / 2 = 15, is worked out at the next
    // request.
    b->setPosition(Vec3(30, 20, 0));
    EXPECT_TRUE(group->positionDirty);
    EXPECT_EQ(group->getPosition(), Vec3(15, 20, 0));
    // No point moves here, so the mark can come only from the flag change.
    a->setFlags(0, visible);
    EXPECT_TRUE(group->positionDirty);
    destroy(a);
    destroy(b);
}

TEST_F(VDSpawnPointTest, ASpawnPutsTheObjectAtThePointAndNoDelayHolds) {
    // The template's rotation and delay are both set to values that would show if spawning used
    // them. The soldier is expected to keep its own 0/0/30 rotation and take only the point's
    // position.
    VDSpawnPoint* p = point(pointTemplate("Base", 1, {"ObjectTemplate.setSpawnRotation 90/0/0",
                                                      "ObjectTemplate.setSpawnPreventionDelay 5"}),
                            Vec3(100, 20, 50));
    SimpleObject* soldier = make(simple("Soldier"));
    soldier->setTransform(placement(Vec3(1, 2, 3), Vec3(0, 0, 30)));
    EXPECT_FALSE(p->spawnObject(nullptr, 0.0f));
    ASSERT_TRUE(p->spawnObject(soldier, 0.0f));
    ASSERT_TRUE(p->spawnObject(soldier, 0.0f)) << "no delay is kept";
    expectSameMatrix(soldier->getTransform(), placement(Vec3(100, 20, 50), Vec3(0, 0, 30)), "moved, not turned");
    EXPECT_FALSE(p->isSpawnBlocked(0.0f));
    // The clock is now at 1, still short of the delay of 5, and the point is not blocked.
    game.gameTime = 1.0;
    EXPECT_FALSE(p->isSpawnBlocked(0.0f));
    destroy(soldier);
    destroy(p);
}

// One row per step of the free test: the world's and the combat area's edges, the damaging ground, the least
// height over ground and water, and the vehicle a soldier spawned here must find.
TEST_F(VDSpawnPointTest, IsFreeTakesItsStepsInOrder) {
    struct Vehicle {
        float distance;  // along x from the point
        int32_t team;
        bool takeable = true;
    };
    // The defaults describe a spot that passes: a point at height 20 stands over ground at 10 and
    // water at 5, on material 0 where 7 does damage, with no vehicle needed. A row names only what
    // differs.
    struct Case {
        const char* name;
        Vec3 at;
        bool free;
        bool isAI = false;
        int32_t team = 1;
        std::vector<std::string> lines = {};
        bool server = true;
        bool area = false;
        float areaX = 100.0f;  // the area runs 200 from here along x, and over 100 to 300 along z
        float ground = 10.0f;
        float water = 5.0f;
        int material = 0;
        int32_t damaging = 7;
        std::vector<Vehicle> vehicles = {};
        float radiusAsked = 0.0f;  // 0 when no vehicle is looked for
    };
    // The edges belong to the allowed range: x = 1024 is free and 1024.01 is not. With a combat
    // area in use, its bounds replace the world's, so x = 1100 is free when the area runs from
    // 1000 to 1200, though the world ends at 1024.
    const Case cases[] = {
        {.name = "on the world's near edge", .at = Vec3(0, 20, 0), .free = true},
        {.name = "on the world's far edge", .at = Vec3(1024, 20, 1024), .free = true},
        {.name = "0.01 beyond x", .at = Vec3(1024.01f, 20, 500), .free = false},
        {.name = "0.01 before z", .at = Vec3(500, 20, -0.01f), .free = false},
        {.name = "in the world, outside the combat area", .at = Vec3(50, 20, 150), .free = false, .area = true},
        {.name = "on the combat area's far edge", .at = Vec3(300, 20, 300), .free = true, .area = true},
        {.name = "beyond the world inside the combat area", .at = Vec3(1100, 20, 200), .free = true, .area = true,
         .areaX = 1000.0f},
        {.name = "on damaging ground", .at = Vec3(500, 20, 500), .free = false, .material = 7},
        {.name = "the damaging material's low byte", .at = Vec3(500, 20, 500), .free = false, .material = 7,
         .damaging = 263},
        {.name = "no damaging ground on a client", .at = Vec3(500, 20, 500), .free = true, .server = false,
         .material = 7},
        {.name = "least height 0, under water over deep ground", .at = Vec3(500, 9, 500), .free = false,
         .lines = {"ObjectTemplate.setMinSpawnHeight 0"}, .ground = 0.0f, .water = 10.0f},
        {.name = "least height -1 is no test", .at = Vec3(500, 9, 500), .free = true,
         .lines = {"ObjectTemplate.setMinSpawnHeight -1"}, .ground = 0.0f, .water = 10.0f},
        {.name = "least height -2, 1.5 under the surface", .at = Vec3(500, 8.5f, 500), .free = true,
         .lines = {"ObjectTemplate.setMinSpawnHeight -2"}, .ground = 0.0f, .water = 10.0f},
        {.name = "least height -2, 2.5 under the surface", .at = Vec3(500, 7.5f, 500), .free = false,
         .lines = {"ObjectTemplate.setMinSpawnHeight -2"}, .ground = 0.0f, .water = 10.0f},
        {.name = "least height 2, exactly 2 over high ground", .at = Vec3(500, 22, 500), .free = true,
         .lines = {"ObjectTemplate.setMinSpawnHeight 2"}, .ground = 20.0f, .water = 5.0f},
        {.name = "enter on spawn: a bot finds a vehicle 10 away", .at = Vec3(500, 20, 500), .free = true,
         .isAI = true, .lines = {"ObjectTemplate.setEnterOnSpawn 1"}, .vehicles = {{10, 1}}, .radiusAsked = 15},
        {.name = "enter on spawn: a human does not", .at = Vec3(500, 20, 500), .free = false,
         .lines = {"ObjectTemplate.setEnterOnSpawn 1"}, .vehicles = {{10, 1}}, .radiusAsked = 5},
        {.name = "bots enter: a human needs no vehicle", .at = Vec3(500, 20, 500), .free = true,
         .lines = {"ObjectTemplate.setAIEnterOnSpawn 1"}},
        {.name = "bots enter: a bot without a vehicle", .at = Vec3(500, 20, 500), .free = false, .isAI = true,
         .lines = {"ObjectTemplate.setAIEnterOnSpawn 1"}, .radiusAsked = 15},
        {.name = "a team-0 vehicle serves team 2", .at = Vec3(500, 20, 500), .free = true, .team = 2,
         .lines = {"ObjectTemplate.setEnterOnSpawn 1"}, .vehicles = {{3, 0}}, .radiusAsked = 5},
        {.name = "the other team's vehicle does not", .at = Vec3(500, 20, 500), .free = false, .team = 2,
         .lines = {"ObjectTemplate.setEnterOnSpawn 1"}, .vehicles = {{3, 1}}, .radiusAsked = 5},
        {.name = "a taken vehicle does not", .at = Vec3(500, 20, 500), .free = false,
         .lines = {"ObjectTemplate.setEnterOnSpawn 1"}, .vehicles = {{3, 1, false}}, .radiusAsked = 5},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a template with a name of its own, so script lines from one row do not
        // reach the next.
        VDSpawnPointTemplate* t = pointTemplate(("Point" + std::to_string(++n)).c_str(), 1, c.lines);
        VDSpawnPoint* p = point(t, c.at);
        // Height is measured from the higher of ground and water. At y 9 over water at 10 it is
        // -1, which fails a least height of 0. With a least height of -2, y 8.5 gives -1.5 and
        // passes, y 7.5 gives -2.5 and fails. Exactly the least height passes: 22 - 20 = 2. The
        // value -1 switches the test off.
        ground.height = c.ground;
        ground.waterLevel = c.water;
        ground.material = c.material;
        // Only the low byte of the damaging material is compared: 263 is 256 + 7, so it matches
        // ground of material 7.
        game.damagingMaterial = c.damaging;
        game.useArea = c.area;
        // The first two numbers are the area's near corner in x and z, the last two its extent, so
        // z runs from 100 to 300.
        game.area[0] = c.areaX;
        game.area[1] = 100.0f;
        game.area[2] = game.area[3] = 200.0f;
        vehicles.vehicles.clear();
        vehicles.asked.clear();
        // Vehicles are placed relative to the row's point, so a distance of 10 is outside a
        // human's radius of 5 and inside a bot's 15.
        for (const Vehicle& v : c.vehicles) vehicleAt(Vec3(c.at.x + v.distance, c.at.y, c.at.z), v.team, v.takeable);
        {
            // The client role covers only the question itself; the point's removal and the next
            // row run as server again.
            game.serverPart = c.server;
            EXPECT_EQ(p->isFree(c.isAI, c.team), c.free);
            game.serverPart = true;
        }
        // A needed vehicle must be looked for exactly once, with the asker's radius and team.
        // Where none is needed, as for a human when only bots enter, there must be no search at
        // all.
        if (c.radiusAsked > 0.0f) {
            ASSERT_EQ(vehicles.asked.size(), 1u);
            EXPECT_EQ(vehicles.asked[0].radius, c.radiusAsked);
            EXPECT_EQ(vehicles.asked[0].team, c.team);
        } else {
            EXPECT_TRUE(vehicles.asked.empty());
        }
        destroy(p);
    }
}

// The first armour up from the point decides: the point's own mount, not what carries that mount.
TEST_F(VDSpawnPointTest, TheNearestArmourAboveThePointDecides) {
    ScopedPhysicsFakes physics;
    std::vector<std::string> log;
    FakeArmorServer damage(&log);
    // The later damage of 6 is enough to make this armour critical.
    SimpleObjectTemplate* armoured =
        simple("Armoured", {"ObjectTemplate.hasArmor 1", "ObjectTemplate.criticalDamage 5"});
    VDSpawnPointTemplate* t = pointTemplate("Deck", 1);

    SimpleObject* carrier = make(armoured);
    carrier->setPosition(Vec3(500, 20, 500));
    SimpleObject* turret = make(armoured);
    carrier->addChild(turret);
    // One point hangs on the turret and one on the carrier, at the same place, so only their
    // parents can make the answers differ.
    VDSpawnPoint* onTurret = point(t, Vec3(500, 20, 500), turret);
    VDSpawnPoint* onCarrier = point(t, Vec3(500, 20, 500), carrier);
    EXPECT_TRUE(onCarrier->isFree(false, 1));
    carrier->addDamage(6.0f);
    // Without this, a carrier that took no critical damage would make the checks below test the
    // wrong thing.
    ASSERT_TRUE(carrier->m_isCriticallyDamaged);
    EXPECT_FALSE(onCarrier->isFree(false, 1));
    EXPECT_FALSE(onCarrier->isFree(true, 1));
    // Going up from this point, the turret is met first and is undamaged, so the carrier's
    // critical state above it does not count.
    EXPECT_TRUE(onTurret->isFree(false, 1)) << "its own mount is sound";
    turret->addDamage(6.0f);
    EXPECT_FALSE(onTurret->isFree(false, 1));
    // The turret and both points hang below the carrier, so they go with it and are not destroyed
    // separately.
    destroy(carrier);
}

TEST_F(VDSpawnPointTest, TheVehicleToEnterIsTheRootOfTheNearestEntry) {
    ScopedPhysicsFakes physics;
    VDSpawnPoint* everyone = point(pointTemplate("Everyone", 1, {"ObjectTemplate.setEnterOnSpawn 1"}),
                                   Vec3(500, 20, 500));
    VDSpawnPoint* bots = point(pointTemplate("Bots", 1, {"ObjectTemplate.setAIEnterOnSpawn 1"}), Vec3(500, 20, 500));
    VDSpawnPoint* nobody = point(pointTemplate("Nobody", 1), Vec3(500, 20, 500));
    SimpleObject* jeep = make(simple("Jeep"));
    jeep->setPosition(Vec3(508, 20, 500));
    SimpleObject* door = make(vehicleTemplate());
    jeep->addChild(door);
    door->setPosition(Vec3(508, 20, 500));
    // Listed by hand because the door is a child of the jeep and goes with it; vehicleAt would
    // also have the fixture destroy it.
    vehicles.vehicles.push_back({door, 1, true});

    // The search finds the door, but the answer is the root of its tree, the jeep. At 8 away it
    // lies within a bot's 15.
    EXPECT_EQ(everyone->findVehicleToEnter(true, 1), jeep);
    EXPECT_EQ(everyone->findVehicleToEnter(false, 1), nullptr) << "8 away is beyond a human's 5";
    EXPECT_EQ(bots->findVehicleToEnter(true, 1), jeep);
    EXPECT_EQ(bots->findVehicleToEnter(false, 1), nullptr);
    // Earlier questions left their searches in the record; after clearing it, an empty record
    // shows that this point never searches.
    vehicles.asked.clear();
    EXPECT_EQ(nobody->findVehicleToEnter(true, 1), nullptr);
    EXPECT_TRUE(vehicles.asked.empty());
    destroy(jeep);
    destroy(everyone);
    destroy(bots);
    destroy(nobody);
}

}  // namespace
}  // namespace vdspawnpointtest
}  // namespace worldtest
