/*
 * Tests how a point body, a shell or grenade moving in a straight line, meets walls, soldiers,
 * ground and water. A test places the body where its tick ended and gives it the velocity that
 * brought it there, so the tested path runs backwards from that place. respondToObject and
 * collideWithTerrain gather the nearest contact, and applyContacts then delivers it, which is why
 * the calls come in that order. What was delivered is read from the object's told list. The
 * fixture puts its own response manager and player manager into the globals and restores the old
 * ones afterwards.
 */
#include <gtest/gtest.h>

#include "../TestGamePlayer.h"
#include "CollisionFixture.h"
#include "Engine/World/PlayerManager.h"
#include "Engine/World/Physics/ResponsePhysicsManager.h"

namespace physicstest {
namespace pointresponsephysicstest {
namespace {

// At this step a speed of 30 covers 1 unit per tick and a speed of 15 covers 0.5, which the start
// points and expected contacts below rely on.
constexpr float c_tick = 1.0f / 30.0f;

// A projectile that knows who fired it.
class Shell : public CollisionObject, public IFiredByPlayer {
public:
    Shell() : CollisionObject(CID_ProjectileTemplate) {}
    int32_t getShooterPlayerId() override { return shooter; }
    // -1 stands for no shooter; the fixture's gunner answers to 7.
    int32_t shooter = -1;
};

// A soldier that says where a viewer saw it.
class SeenSoldier : public CollisionObject, public ILagCompensatedTarget {
public:
    SeenSoldier() : CollisionObject(CID_VDSoldierTemplate) {}
    Vec3 getLagCompensatedPosition(IPlayer* viewer) override {
        // Kept so that a test can check which player's view was asked for, not just that the seen
        // position was used.
        askedBy = viewer;
        return seen;
    }
    Vec3 seen;
    IPlayer* askedBy = nullptr;
};

// The player with id 7. A test sets vehicle to whatever he is to control, and null means he
// controls nothing.
class Shooter : public worldtest::TestGamePlayer {
public:
    Shooter() : TestGamePlayer(7, "gunner") {}
    IObject* getVehicle() override { return vehicle; }
    IObject* vehicle = nullptr;
};

// A shell at x 1 that flew from the origin this tick, and a manager for the terrain collider.
class PointResponseTest : public CollisionTest {
protected:
    // The old globals are saved in the initializer list, before the body overwrites them. The body
    // runs after all members exist, so gunner can be registered although it is declared after
    // players.
    PointResponseTest()
        : m_previousManager(responsePhysicsManager),
          m_previousPlayers(playerManager),
          manager(static_cast<IResponsePhysicsManager*>(
              ResponsePhysicsManager::create(IID_IResponsePhysicsManager, 0))),
          players(new PlayerManager()) {
        responsePhysicsManager = manager;
        playerManager = players;
        players->addPlayer(&gunner);
        // Ground and water lie far below a shell flying at y 0, so the wall and soldier tests meet
        // neither. Tests about terrain set their own heights.
        terrain.height = -100.0f;
        terrain.waterLevel = -50.0f;
    }
    ~PointResponseTest() override {
        // The globals are put back before the managers are released, so they don't point at
        // released objects. The gunner is a member and still exists while he is being removed.
        responsePhysicsManager = m_previousManager;
        playerManager = m_previousPlayers;
        players->removePlayer(&gunner);
        players->release();
        manager->release();
    }

    // The position is the end of the tick's path, not its start: at x 1 with speed 30 the path
    // began at 1 - 30 * 1/30 = 0.
    PointResponsePhysics* fire(const Vec3& at, const Vec3& velocity) {
        shell.place(at);
        makeFreeBody(shell)->setVelocity(velocity);
        return point(shell);
    }
    // A thin wall across the shell's path.
    StaticResponsePhysics* wallAt(CollisionObject& wall, BoxCollisionMesh& shape, float x) {
        wall.setShape(&shape);
        wall.place(Vec3(x, 0, 0));
        return fixed(wall);
    }

    IResponsePhysicsManager* m_previousManager;
    IPlayerManager* m_previousPlayers;
    IResponsePhysicsManager* manager;
    PlayerManager* players;
    Shooter gunner;
    Shell shell;
};

// The walls are offered in both orders, because the result must depend on distance along the path
// and not on which object was tested first.
TEST_F(PointResponseTest, ThroughTwoWallsOnlyTheFirstReachedIsReported) {
    for (bool nearFirst : {true, false}) {
        shell.told.clear();
        CollisionObject first, second;
        BoxCollisionMesh thin(Vec3(0.05f, 1, 1));
        thin.faceMaterial = 6;
        wallAt(first, thin, 0.3f);
        wallAt(second, thin, 0.7f);
        PointResponsePhysics* r = fire(Vec3(1, 0, 0), Vec3(30, 0, 0));
        if (nearFirst) {
            r->respondToObject(&shell, &first, c_tick, 1.0f);
            r->respondToObject(&shell, &second, c_tick, 1.0f);
        } else {
            r->respondToObject(&shell, &second, c_tick, 1.0f);
            r->respondToObject(&shell, &first, c_tick, 1.0f);
        }
        // The terrain test comes after a wall is already pending and must not replace it, as the
        // ground is out of reach here.
        r->collideWithTerrain(c_tick);
        EXPECT_TRUE(shell.told.empty());
        r->applyContacts(nullptr);
        // The first call uses up the pending contact, so the second has nothing to report and the
        // count stays at 1.
        r->applyContacts(nullptr);
        ASSERT_EQ(shell.told.size(), 1u) << nearFirst;
        const Told& t = shell.told[0];
        EXPECT_EQ(t.other, &first) << nearFirst;
        // The wall's near face is at 0.3 - 0.05 = 0.25, and the position is relative to the shell
        // at x 1, giving -0.75.
        EXPECT_NEAR(t.contact.relativePosition.x, -0.75f, 1e-5f);
        EXPECT_EQ(t.contact.speed, Vec3(30, 0, 0));
        EXPECT_EQ(t.contact.normal, Vec3(-1, 0, 0));
        EXPECT_EQ(t.contact.material, 0);
        EXPECT_EQ(t.contact.otherMaterial, 6);
        // A negative pending distance means that no contact is waiting.
        EXPECT_LT(r->getPendingDistance(), 0.0f);
    }
}

TEST_F(PointResponseTest, AMaterial90FaceIsPassedAndTheFaceBehindItReported) {
    CollisionObject glass, wall;
    BoxCollisionMesh pane(Vec3(0.05f, 1, 1)), brick(Vec3(0.05f, 1, 1));
    pane.faceMaterial = c_passThroughMaterial;
    wallAt(glass, pane, 0.3f);
    wallAt(wall, brick, 0.7f);
    PointResponsePhysics* r = fire(Vec3(1, 0, 0), Vec3(30, 0, 0));
    r->respondToObject(&shell, &glass, c_tick, 1.0f);
    // The pane is crossed first, but it must leave nothing pending; otherwise its smaller distance
    // would win over the wall behind it.
    EXPECT_LT(r->getPendingDistance(), 0.0f);
    r->respondToObject(&shell, &wall, c_tick, 1.0f);
    r->applyContacts(nullptr);
    ASSERT_EQ(shell.told.size(), 1u);
    EXPECT_EQ(shell.told[0].other, &wall);
}

// The soldier is a child of the jeep in every case, so only the shooter id and what the gunner
// controls decide the outcome. With id -1 or the unregistered 99 no player is found, and even the
// gunner's own soldier is hit.
TEST_F(PointResponseTest, AShooterNeverHitsTheSoldierHeControlsNorOneInHisVehicle) {
    const struct {
        const char* name;
        int32_t shooter;
        bool controlsSoldier, controlsJeep;
        bool hit;
    } cases[] = {
        {"his own soldier", 7, true, false, false},
        {"a soldier in his vehicle", 7, false, true, false},
        {"another's soldier", 7, false, false, true},
        {"nobody fired it", -1, true, false, true},
        {"an unknown player fired it", 99, true, false, true},
    };
    for (const auto& c : cases) {
        shell.told.clear();
        shell.shooter = c.shooter;
        SeenSoldier soldier;
        CollisionObject jeep;
        BoxCollisionMesh body(Vec3(0.3f, 1, 0.3f));
        soldier.setShape(&body);
        jeep.adopt(soldier);
        soldier.place(Vec3(0.5f, 0, 0));
        // Seen and real position are the same, so lag compensation can't be what makes a case hit
        // or miss.
        soldier.seen = Vec3(0.5f, 0, 0);
        fixed(soldier);
        gunner.vehicle = c.controlsSoldier ? static_cast<IObject*>(&soldier) : c.controlsJeep ? &jeep : nullptr;
        PointResponsePhysics* r = fire(Vec3(1, 0, 0), Vec3(30, 0, 0));
        r->respondToObject(&shell, &soldier, c_tick, 1.0f);
        r->applyContacts(nullptr);
        EXPECT_EQ(shell.told.size(), c.hit ? 1u : 0u) << c.name;
        if (!c.hit) {
            // An excluded soldier is dropped before his shape is queried, not after a hit has been
            // found.
            EXPECT_EQ(body.queries, 0) << c.name;
        }
    }
}

TEST_F(PointResponseTest, ASoldierIsTestedWhereTheShooterSawHim) {
    const struct {
        const char* name;
        int32_t shooter;
        bool hit;
    } cases[] = {
        {"the shooter saw him on the path", 7, true},
        {"no shooter: where he is", -1, false},
    };
    for (const auto& c : cases) {
        shell.told.clear();
        shell.shooter = c.shooter;
        SeenSoldier soldier;
        BoxCollisionMesh body(Vec3(0.3f, 1, 0.3f));
        soldier.setShape(&body);
        // He stands at x 10, well past the path from 0 to 1, so a hit can come only from the seen
        // position at 0.5.
        soldier.place(Vec3(10, 0, 0));
        soldier.seen = Vec3(0.5f, 0, 0);
        fixed(soldier);
        PointResponsePhysics* r = fire(Vec3(1, 0, 0), Vec3(30, 0, 0));
        r->respondToObject(&shell, &soldier, c_tick, 1.0f);
        r->applyContacts(nullptr);
        ASSERT_EQ(shell.told.size(), c.hit ? 1u : 0u) << c.name;
        // The test at the seen position must not leave the soldier moved there.
        EXPECT_EQ(soldier.position, Vec3(10, 0, 0)) << c.name;
        if (!c.hit) continue;
        EXPECT_EQ(soldier.askedBy, &gunner);
        // His near face is at 0.5 - 0.3 = 0.2, and the shell ended at 1.0, so the contact lies at
        // -0.8.
        EXPECT_NEAR(shell.told[0].contact.relativePosition.x, 0.2f - 1.0f, 1e-5f);
    }
}

TEST_F(PointResponseTest, AGrenadeCrossingTheWaterSurfaceReportsTheSurface) {
    terrain.waterLevel = 0.0f;
    // The path starts at -0.2 + 0.5 = 0.3 and ends 0.2 under the surface at 0, so it crosses the
    // water. Those 0.2 are both the depth and the height of the contact above the grenade.
    PointResponsePhysics* r = fire(Vec3(0, -0.2f, 0), Vec3(0, -15, 0));
    r->collideWithTerrain(c_tick);
    auto* node = queryAs<IPhysicsNode>(shell.m_physicsNode, IID_IPhysicsNode);
    EXPECT_FLOAT_EQ(node->getWaterDepth(), 0.2f);
    r->applyContacts(node);
    ASSERT_EQ(shell.told.size(), 1u);
    const Told& t = shell.told[0];
    // Water is reported without a partner object; the material tells it apart.
    EXPECT_EQ(t.other, nullptr);
    EXPECT_EQ(t.contact.normal, Vec3(0, 1, 0));
    EXPECT_EQ(t.contact.otherMaterial, c_waterMaterial);
    EXPECT_NEAR(t.contact.relativePosition.y, 0.2f, 1e-5f);
    EXPECT_EQ(t.contact.speed, Vec3(0, -15, 0));
    // The next tick, under water and not crossing, leaves the depth at 0.
    shell.place(Vec3(0, -0.8f, 0));
    // This path runs from -0.3 to -0.8, with both ends below the surface.
    r->collideWithTerrain(c_tick);
    EXPECT_FLOAT_EQ(node->getWaterDepth(), 0.0f);
}

TEST_F(PointResponseTest, GroundAboveTheWaterEndsTheTestAndQuietTicksReportNothing) {
    const struct {
        const char* name;
        float groundHeight, startHeight;
        uint32_t groups;
        size_t told;
        int otherMaterial;
    } cases[] = {
        {"ground hit above the water", 5.0f, 5.2f, 0, 1, 8},
        {"falling through the air", -100.0f, 50.0f, 0, 0, 0},
        {"ignores the terrain", 5.0f, 5.2f, 1, 0, 0},
    };
    for (const auto& c : cases) {
        CollisionObject grenade;
        terrain.height = c.groundHeight;
        terrain.material = 8;
        terrain.waterLevel = 0.0f;
        // The table holds the height at the start of the tick, while place takes the end, 15 / 30
        // = 0.5 lower. From 5.2 the grenade ends at 4.7 and passes the ground at 5.
        grenade.place(Vec3(0, c.startHeight - 0.5f, 0));
        makeFreeBody(grenade)->setVelocity(Vec3(0, -15, 0));
        PointResponsePhysics* r = point(grenade);
        // Group bit 1 takes the body out of the terrain test; the same fall with 0 hits the
        // ground.
        r->addToCollisionGroup(c.groups);
        r->collideWithTerrain(c_tick);
        r->applyContacts(nullptr);
        ASSERT_EQ(grenade.told.size(), c.told) << c.name;
        if (c.told) {
            EXPECT_EQ(grenade.told[0].contact.otherMaterial, c.otherMaterial) << c.name;
        }
    }
}

TEST_F(PointResponseTest, ATerrainWithoutColliderGivesNoGroundHit) {
    terrain.hasCollider = false;
    terrain.height = 5.0f;
    terrain.waterLevel = 0.0f;
    // The same fall from 5.2 to 4.7 through ground at 5 that reports a hit in the test above; only
    // the missing collider differs.
    PointResponsePhysics* r = fire(Vec3(0, 4.7f, 0), Vec3(0, -15, 0));
    r->collideWithTerrain(c_tick);
    r->applyContacts(nullptr);
    EXPECT_TRUE(shell.told.empty());
}

}  // namespace
}  // namespace pointresponsephysicstest
}  // namespace physicstest
