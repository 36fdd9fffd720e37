/*
 * Tests SpawnPoint and SpawnPointTemplate, from making a template to saving it as script. A
 * template is created by type name, filled in, and then makes points; spawnObject on a point
 * either refuses or moves the given object and records the time. The delay is measured against
 * that recorded time, so the order of the calls and their times decide each result. Objects made
 * in a test are given back with destroy at its end.
 */
#include "Engine/World/SpawnPoint.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "SimpleObjectFakes.h"

namespace worldtest {
namespace spawnpointtest {
namespace {

class SpawnPointTest : public SimpleObjectFixture {
protected:
    SpawnPointTemplate* pointTemplate(const char* name, float delay, const Vec3& rotation = Vec3()) {
        auto* t = dynamic_cast<SpawnPointTemplate*>(create("SpawnPoint", name));
        if (!t) return nullptr;
        t->m_spawnPreventionDelay = delay;
        t->m_spawnRotation = rotation;
        return t;
    }
    SpawnPoint* point(SpawnPointTemplate* t, const Vec3& at) {
        auto* made = static_cast<SpawnPoint*>(make(t));
        if (made) made->setPosition(at);
        return made;
    }
};

TEST_F(SpawnPointTest, TheTemplateNamesItsClassAndMakesInvisiblePoints) {
    SpawnPointTemplate* t = pointTemplate("Spawn", 0.0f);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getClassId(), 38026u);
    for (uint32_t kind : {38026u, 38014u, 37999u}) EXPECT_EQ(t->queryClass(kind), t) << kind;
    EXPECT_EQ(t->queryClass(38045), nullptr);
    t->m_spawnId = 12;
    SpawnPoint* p = point(t, Vec3(1, 2, 3));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_flags & visible, 0u) << "an engine spawn point is never drawn";
    auto* asPoint = static_cast<ISpawnPoint*>(p->queryInterface(IID_ISpawnPoint));
    ASSERT_NE(asPoint, nullptr);
    EXPECT_EQ(asPoint->getSpawnId(), 12u);
    // The cast goes through IObject to reach the IBase of that side; both pointers must name the
    // same base subobject to compare equal.
    EXPECT_EQ(p->queryInterface(IID_IObject), static_cast<IBase*>(static_cast<IObject*>(p)));
    t->m_spawnId = 13;
    EXPECT_EQ(asPoint->getSpawnId(), 12u) << "copied when the point was made";
    destroy(p);
}

// The prevention delay counts from the last spawn; the first may come at once. A refused spawn moves nothing.
TEST_F(SpawnPointTest, SpawnsKeepThePreventionDelay) {
    struct Step {
        float time;
        bool spawned;
        float lastSpawnTime;  // after the step
    };
    struct Case {
        const char* name;
        float delay;
        std::vector<Step> steps;
    };
    // If infinity were stored as the last spawn time, no finite time could lie a delay after it,
    // and ordered comparisons with NaN are false. Both are refused, and the start value of -5, one
    // delay before 0, stays.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // With delay 5 the spawn at 0 is recorded, 4.9 is too early, 5.0 is exactly one delay later
    // and allowed, and 9.99 is refused because it is 4.99 after that one.
    const Case cases[] = {
        {"delay 5", 5.0f, {{0.0f, true, 0.0f}, {4.9f, false, 0.0f}, {5.0f, true, 5.0f}, {9.99f, false, 5.0f}}},
        {"delay 0 spawns every time", 0.0f, {{3.0f, true, 3.0f}, {3.0f, true, 3.0f}, {3.5f, true, 3.5f}}},
        {"times that are no number", 5.0f, {{nan, false, -5.0f}, {inf, false, -5.0f}, {0.0f, true, 0.0f}}},
    };
    SimpleObjectTemplate* crates = simple("Crate");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new point for each case, so that no last spawn time carries over.
        SpawnPoint* p = point(pointTemplate(c.name, c.delay), Vec3(100, 5, 50));
        for (const Step& step : c.steps) {
            SimpleObject* crate = make(crates);
            EXPECT_EQ(p->spawnObject(crate, step.time), step.spawned) << step.time;
            EXPECT_EQ(p->getLastSpawnTime(), step.lastSpawnTime) << step.time;
            const Vec3 at = crate->getPosition();
            // A refused crate must still be at the default position it was made with.
            EXPECT_EQ(at, step.spawned ? Vec3(100, 5, 50) : Vec3()) << step.time;
            destroy(crate);
        }
        destroy(p);
    }
}

TEST_F(SpawnPointTest, ASpawnBlocksUntilTheDelayHasRun) {
    SpawnPoint* p = point(pointTemplate("Spawn", 2.0f), Vec3());
    EXPECT_FALSE(p->isSpawnBlocked(0.0f)) << "the last spawn time starts a delay back";
    // Time 1 is already free, so it is the null object that causes the refusal.
    EXPECT_FALSE(p->spawnObject(nullptr, 1.0f));
    SimpleObject* crate = make(simple("Crate"));
    ASSERT_TRUE(p->spawnObject(crate, 10.0f));
    EXPECT_TRUE(p->isSpawnBlocked(10.0f));
    // Last spawn 10 plus delay 2 gives 12: a time 1.9 after the spawn is still blocked, exactly 2
    // after it is free.
    EXPECT_TRUE(p->isSpawnBlocked(11.9f));
    EXPECT_FALSE(p->isSpawnBlocked(12.0f));
    destroy(crate);
    destroy(p);
}

// The spawned object stands at the point's own position, turned by the spawn rotation: absolutely at the root,
// relative to its parent below one.
TEST_F(SpawnPointTest, TheSpawnRotationIsRelativeUnderAParent) {
    ScopedPhysicsFakes physics;
    SpawnPoint* p = point(pointTemplate("Spawn", 0.0f, Vec3(90, 0, 0)), Vec3(100, 5, 50));
    SimpleObject* loose = make(simple("Loose"));
    // Starts with a position and a turn of its own, so the check shows that the spawn replaces
    // both instead of adding to them.
    loose->setTransform(placement(Vec3(1, 1, 1), Vec3(0, 0, 30)));
    ASSERT_TRUE(p->spawnObject(loose, 0.0f));
    expectSameMatrix(loose->getTransform(), placement(Vec3(100, 5, 50), Vec3(90, 0, 0)), "at the root");

    SimpleObject* hull = make(simple("Hull"));
    hull->setPosition(Vec3(10, 0, 0));
    SimpleObject* rider = make(simple("Rider"));
    hull->addChild(rider);
    ASSERT_TRUE(p->spawnObject(rider, 0.0f));
    // The hull stands unrotated at x 10, so the point's x of 100 becomes 100 - 10 = 90 relative to
    // it; the world position checked next is still the point's.
    expectSameMatrix(rider->getRelativeTransform(), placement(Vec3(90, 5, 50), Vec3(90, 0, 0)), "below the hull");
    const Vec3 at = rider->getPosition();
    EXPECT_NEAR(at.x, 100.0f, 1e-4f);
    EXPECT_NEAR(at.y, 5.0f, 1e-4f);
    EXPECT_NEAR(at.z, 50.0f, 1e-4f);
    destroy(loose);
    // The rider goes with its parent and is not destroyed on its own.
    destroy(hull);
    destroy(p);
}

TEST_F(SpawnPointTest, TheTemplateAlwaysWritesItsFourLines) {
    SpawnPointTemplate* t = pointTemplate("Spawn", 0.0f);
    RecordingStream defaults;
    ASSERT_TRUE(t->saveAsScript(&defaults));
    ASSERT_GE(defaults.writes.size(), 2u) << "the simple object's lines come first";
    // The four lines arrive together as the last write, so back() is compared with the whole
    // block.
    EXPECT_EQ(defaults.writes.back(),
              "ObjectTemplate.setSpawnRotation 0/0/0\nObjectTemplate.setSpawnPositionOffset 0/0/0\n"
              "ObjectTemplate.setSpawnPreventionDelay 0\nObjectTemplate.setSpawnId 0\n");

    t->m_spawnRotation = Vec3(90, 0, -45);
    t->m_spawnPositionOffset = Vec3(1, 2.5f, 3);
    t->m_spawnPreventionDelay = 1.0f / 3.0f;
    // Above 2147483647, so a conversion through a signed 32-bit number would print a negative id.
    t->m_spawnId = 4000000000u;
    RecordingStream set;
    ASSERT_TRUE(t->saveAsScript(&set));
    EXPECT_EQ(set.writes.back(),
              "ObjectTemplate.setSpawnRotation 90/0/-45\nObjectTemplate.setSpawnPositionOffset 1/2.5/3\n"
              "ObjectTemplate.setSpawnPreventionDelay 0.333333\nObjectTemplate.setSpawnId 4000000000\n");
}

}  // namespace
}  // namespace spawnpointtest
}  // namespace worldtest
