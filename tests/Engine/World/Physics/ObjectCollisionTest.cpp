/*
 * Checks how respondToObject turns one object's overlap with another into contacts on both sides.
 * A test places the two so that vertices of self end the tick inside the other's near face, makes
 * one call, then reads the gathered contacts from the responses, the notifications from the
 * objects and the query count from the shape. Contacts are never applied here, so bodies stay
 * where they were placed, except for a pair of soldiers, which the call itself moves. Where a test
 * walks a table, each row builds fresh objects, so no contact or notification carries over.
 */
#include <gtest/gtest.h>

#include <optional>

#include "CollisionFixture.h"
#include "Engine/World/Physics/PhysicsMath.h"

namespace physicstest {
namespace objectcollisiontest {
namespace {

// At the usual speed of 3 a tick covers 0.1, so a body standing at the origin when the call is
// made began the tick at x -0.1.
constexpr float c_tick = 1.0f / 30.0f;

// A crate of half size 0.5 at the origin driving along +x into a block of half size 1 whose near face is at
// x 0.45: the crate's four front corners end 0.05 inside it.
class ObjectCollisionTest : public CollisionTest {
protected:
    ObjectCollisionTest() : crateShape(Vec3(0.5f, 0.5f, 0.5f)), blockShape(Vec3(1, 1, 1)), crate(0), block(0) {}

    ResponsePhysics* crateAt(float speed, float mass = 1.0f) {
        return body(crate, crateShape, Vec3(), Vec3(speed, 0, 0), mass);
    }
    ResponsePhysics* blockAt(std::optional<float> mass) {
        block.setShape(&blockShape);
        block.place(Vec3(1.45f, 0, 0));
        if (mass) makeFreeBody(block)->setMass(*mass);
        return full(block);
    }

    BoxCollisionMesh crateShape, blockShape;
    CollisionObject crate, block;
};

TEST_F(ObjectCollisionTest, TheLighterBodyTakesTheLargerShareAndTheOtherSideTheOppositeSign) {
    const struct {
        const char* name;
        std::optional<float> selfMass;
        std::optional<float> otherMass;
        // The share passed to the call, then the signed parts of the contact expected on self and
        // on the other.
        float share, kA, kB;
    } cases[] = {
        {"equal", 1.0f, 1.0f, 1.0f, 0.5f, -0.5f},
        {"other 100 times heavier", 1.0f, 100.0f, 1.0f, 1.0f, 0.0f},
        {"self 100 times heavier", 100.0f, 1.0f, 1.0f, 0.0f, -1.0f},
        {"f exactly 0.95", 1.0f, 19.0f, 1.0f, 0.95f, -0.05f},
        {"half share", 1.0f, 3.0f, 0.5f, 0.375f, -0.125f},
        {"other without node", 1.0f, std::nullopt, 1.0f, 1.0f, 0.0f},
        {"self without node", std::nullopt, 1.0f, 1.0f, 0.0f, -1.0f},
    };
    for (const auto& c : cases) {
        CollisionObject self, other;
        BoxCollisionMesh selfShape(Vec3(0.5f, 0.5f, 0.5f)), otherShape(Vec3(1, 1, 1));
        ResponsePhysics* rSelf;
        if (c.selfMass) {
            rSelf = body(self, selfShape, Vec3(), Vec3(3, 0, 0), *c.selfMass);
        } else {
            // Without a node self has no velocity, yet its corners already lie inside the block,
            // so the other must still be pushed out.
            self.setShape(&selfShape);
            rSelf = full(self);
        }
        other.setShape(&otherShape);
        other.place(Vec3(1.45f, 0, 0));
        if (c.otherMass) makeFreeBody(other)->setMass(*c.otherMass);
        ResponsePhysics* rOther = full(other);
        rSelf->respondToObject(&self, &other, c_tick, c.share);
        // A part of zero adds no contact at all, so the heavy side of a 100 to 1 pair counts 0,
        // not four contacts of no effect.
        EXPECT_EQ(rSelf->getContactCount(), c.kA != 0.0f ? 4 : 0) << c.name;
        EXPECT_EQ(rOther->getContactCount(), c.kB != 0.0f ? 4 : 0) << c.name;
        // The contact pushes self back along the face normal (-x) and the other away from self.
        EXPECT_NEAR(rSelf->getPositionCorrection().x, -0.05f * c.kA, 1e-5f) << c.name;
        EXPECT_NEAR(rOther->getPositionCorrection().x, -0.05f * c.kB, 1e-5f) << c.name;
        // The expected velocities are parts of self's speed of 3, which a self without a node does
        // not have.
        if (c.selfMass) {
            EXPECT_NEAR(rSelf->getAverageVelocity().x, 3.0f * c.kA, 1e-5f) << c.name;
            EXPECT_NEAR(rOther->getAverageVelocity().x, 3.0f * c.kB, 1e-5f) << c.name;
        }
    }
}

// Telling starts somewhere between speed 0.3 and 0.4; slower contacts count without anyone being
// asked. Self is told first: if it answers false the other never hears of the contact, and if the
// other answers false both have been told. Either refusal drops the contact on both sides, hence 0
// for each.
TEST_F(ObjectCollisionTest, FastContactsAreToldToBothAndEitherSideCanCancelThem) {
    const struct {
        float speed;
        bool selfAnswer, otherAnswer;
        size_t selfTold, otherTold;
        int contacts;
    } cases[] = {
        {0.3f, true, true, 0, 0, 4},
        {0.4f, true, true, 4, 4, 4},
        {0.4f, false, true, 4, 0, 0},
        {0.4f, true, false, 4, 4, 0},
    };
    for (const auto& c : cases) {
        CollisionObject self, other;
        BoxCollisionMesh selfShape(Vec3(0.5f, 0.5f, 0.5f)), otherShape(Vec3(1, 1, 1));
        // The vertex value has a bit set above the material, and the contact must report plain 3.
        selfShape.levels[0] = BoxCollisionMesh::corners(Vec3(0.5f, 0.5f, 0.5f), 0x20003);
        otherShape.faceMaterial = 7;
        ResponsePhysics* rSelf = body(self, selfShape, Vec3(), Vec3(c.speed, 0, 0));
        ResponsePhysics* rOther = body(other, otherShape, Vec3(1.45f, 0, 0), Vec3());
        self.answer = c.selfAnswer;
        other.answer = c.otherAnswer;
        rSelf->respondToObject(&self, &other, c_tick, 1.0f);
        EXPECT_EQ(self.told.size(), c.selfTold) << c.speed;
        EXPECT_EQ(other.told.size(), c.otherTold) << c.speed;
        EXPECT_EQ(rSelf->getContactCount(), c.contacts) << c.speed;
        EXPECT_EQ(rOther->getContactCount(), c.contacts) << c.speed;
        // The slow row and the row where self refuses leave at least one list empty, so there is
        // no pair to compare. The row where the other refuses goes on, since the record is made
        // before the answer is given.
        if (self.told.empty() || other.told.empty()) continue;
        const Told& s = self.told[0];
        const Told& o = other.told[0];
        EXPECT_EQ(s.other, &other);
        EXPECT_EQ(o.other, &self);
        EXPECT_FLOAT_EQ(s.contact.speed.x, c.speed);
        EXPECT_FLOAT_EQ(o.contact.speed.x, -c.speed);
        EXPECT_EQ(s.contact.normal, Vec3(-1, 0, 0));
        // Each side gets the same point relative to its own position: the face at x 0.45 is 0.45
        // from self at the origin and 0.45 - 1.45 = -1 from the other.
        EXPECT_NEAR(s.contact.relativePosition.x, 0.45f, 1e-5f);
        EXPECT_NEAR(o.contact.relativePosition.x, -1.0f, 1e-5f);
        EXPECT_EQ(s.contact.material, 3);
        EXPECT_EQ(s.contact.otherMaterial, 7);
        EXPECT_EQ(o.contact.material, 7);
        EXPECT_EQ(o.contact.otherMaterial, 3);
    }
}

// The radius limit is exclusive: 3.9 picks level 1 and 4.0 already picks level 0. A soldier gets
// level 1 even at radius 12.
TEST_F(ObjectCollisionTest, SmallRootsAndSoldiersTestTheOthersCoarseLevel) {
    const struct {
        float radius;
        uint32_t selfClass;
        int level;
    } cases[] = {
        {3.9f, 0, 1},
        {4.0f, 0, 0},
        {12.0f, 0, 0},
        {12.0f, CID_VDSoldierTemplate, 1},
    };
    for (const auto& c : cases) {
        CollisionObject self(c.selfClass), other;
        BoxCollisionMesh selfShape(Vec3(0.5f, 0.5f, 0.5f)), otherShape(Vec3(1, 1, 1));
        otherShape.lodCount = 2;
        // The second level copies the first, so the rows differ in the level chosen and not in the
        // shape.
        otherShape.levels.push_back(otherShape.levels[0]);
        self.radius = c.radius;
        ResponsePhysics* rSelf = body(self, selfShape, Vec3(), Vec3(3, 0, 0));
        body(other, otherShape, Vec3(1.45f, 0, 0), Vec3());
        rSelf->respondToObject(&self, &other, c_tick, 1.0f);
        ASSERT_FALSE(otherShape.lodsSet.empty());
        EXPECT_EQ(otherShape.lodsSet.back(), c.level) << c.radius;
        EXPECT_GT(otherShape.queries, 0);
    }
}

// Below four vertices only the first is tested. The third vertex is also a front corner and would
// touch, so the single contact in the three-vertex row shows that it was left out. With four,
// vertices 0 and 2 at x 0.5 touch, while 1 and 3 at x -0.5 move away from the block, which gives
// four queries and two contacts.
TEST_F(ObjectCollisionTest, MissingShapesAndTinyMeshesCostLittleAndSayNothing) {
    const struct {
        const char* name;
        int selfVertices;
        bool selfMesh, otherCollider;
        int queries, contacts;
    } cases[] = {
        {"no mesh on self", 8, false, true, 0, 0},
        {"no collider on the other", 8, true, false, 0, 0},
        {"no vertices", 0, true, true, 0, 0},
        {"three vertices test the first", 3, true, true, 1, 1},
        {"four vertices test all", 4, true, true, 4, 2},
    };
    for (const auto& c : cases) {
        CollisionObject self, other;
        BoxCollisionMesh selfShape(Vec3(0.5f, 0.5f, 0.5f)), otherShape(Vec3(1, 1, 1));
        // Front corners first, so a mesh cut short still reaches the block.
        std::vector<geom::CollisionVertex> front = {
            {0.5f, -0.5f, -0.5f, 0}, {-0.5f, -0.5f, -0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0.5f, 0},
            {0.5f, 0.5f, -0.5f, 0},  {-0.5f, 0.5f, -0.5f, 0},  {0.5f, -0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0.5f, 0}};
        front.resize(static_cast<size_t>(c.selfVertices));
        selfShape.levels[0] = front;
        selfShape.hasMesh = c.selfMesh;
        otherShape.hasCollider = c.otherCollider;
        ResponsePhysics* rSelf = body(self, selfShape, Vec3(), Vec3(3, 0, 0));
        // Against a mass of 1e6 self takes the whole contact, so its count alone tells how many
        // vertices touched.
        body(other, otherShape, Vec3(1.45f, 0, 0), Vec3(), 1e6f);
        rSelf->respondToObject(&self, &other, c_tick, 1.0f);
        EXPECT_EQ(otherShape.queries, c.queries) << c.name;
        EXPECT_EQ(rSelf->getContactCount(), c.contacts) << c.name;
        EXPECT_EQ(self.told.size(), static_cast<size_t>(c.contacts)) << c.name;
    }
}

// The last two rows bound the rule: material 91 stops a projectile, and 90 stops a body that is
// not one. An ignored pair or face must also notify nobody.
TEST_F(ObjectCollisionTest, SoldiersIgnoreProjectilesAndProjectilesPassMaterial90) {
    const struct {
        const char* name;
        uint32_t selfClass, otherClass;
        int faceMaterial, contacts;
    } cases[] = {
        {"soldier against projectile", CID_VDSoldierTemplate, CID_ProjectileTemplate, 0, 0},
        {"projectile through material 90", CID_ProjectileTemplate, 0, 90, 0},
        {"projectile against other material", CID_ProjectileTemplate, 0, 91, 4},
        {"crate against material 90", 0, 0, 90, 4},
    };
    for (const auto& c : cases) {
        CollisionObject self(c.selfClass), other(c.otherClass);
        BoxCollisionMesh selfShape(Vec3(0.5f, 0.5f, 0.5f)), otherShape(Vec3(1, 1, 1));
        otherShape.faceMaterial = c.faceMaterial;
        ResponsePhysics* rSelf = body(self, selfShape, Vec3(), Vec3(3, 0, 0));
        body(other, otherShape, Vec3(1.45f, 0, 0), Vec3(), 1e6f);
        rSelf->respondToObject(&self, &other, c_tick, 1.0f);
        EXPECT_EQ(rSelf->getContactCount(), c.contacts) << c.name;
        // The heavy other takes no contact itself but is still told of each one, so four contacts
        // make eight notifications.
        EXPECT_EQ(self.told.size() + other.told.size(), static_cast<size_t>(c.contacts) * 2) << c.name;
    }
}

// From the second vertex on, a soldier's contact normal points from the contact back to where he
// began the tick, instead of along the face.
TEST_F(ObjectCollisionTest, ASoldiersLaterVerticesPushFromTheContactTowardsTheSoldier) {
    CollisionObject soldier(CID_VDSoldierTemplate);
    BoxCollisionMesh soldierShape(Vec3(0.5f, 0.5f, 0.5f));
    // Vertex 0 keeps the face normal; vertex 1 is level with the soldier, vertex 2 well above it.
    soldierShape.levels[0] = {{0.5f, 0.0f, 0.0f, 0}, {0.5f, 0.0f, 0.3f, 0}, {0.5f, 0.9f, 0.0f, 0}, {0, 0, 0, 0}};
    // The fourth vertex, at the centre, brings the mesh to the four needed for all to be tested.
    // It ends at x 0, short of the face at 0.45, so three contacts remain.
    ResponsePhysics* r = body(soldier, soldierShape, Vec3(), Vec3(3, 0, 0));
    body(block, blockShape, Vec3(1.45f, 0, 0), Vec3(), 1e6f);
    r->respondToObject(&soldier, &block, c_tick, 1.0f);
    ASSERT_EQ(r->getContactCount(), 3);
    // The mean of (-1, 0, 0), the horizontal unit vector back to the start, and the full one with its depth.
    const Vec3 start(-0.1f, 0, 0);
    // Each point is where the line from the start to the vertex's end position crosses the face:
    // 0.55 of the 0.6 travelled in x. That puts c1 at z 0.275 and c2 at y 0.825.
    const Vec3 c1(0.45f, 0, 0.3f * 0.55f / 0.6f), c2(0.45f, 0.9f * 0.55f / 0.6f, 0);
    using namespace physicsmath;
    const Vec3 n1 = scale(sub(start, c1), 1.0f / length(sub(start, c1)));
    const Vec3 n2 = scale(sub(start, c2), 1.0f / length(sub(start, c2)));
    EXPECT_NEAR(r->getAverageNormal().x, (-1.0f + n1.x + n2.x) / 3.0f, 1e-5f);
    EXPECT_NEAR(r->getAverageNormal().y, n2.y / 3.0f, 1e-5f);
    EXPECT_NEAR(r->getAverageNormal().z, n1.z / 3.0f, 1e-5f);
}

// Soldiers closer than 1 are pushed until they are 1 apart: at 0.6 the missing 0.4 is split evenly
// when both rest, and 1.2 to 0.36 when self moves at 3, about 0.308 against 0.092. At a distance
// of 0.005 the push goes along z instead, 0.995 / 2 = 0.4975 each. A height difference of 2 leaves
// both in place.
TEST_F(CollisionTest, SoldiersAreKeptApartByDistanceAlone) {
    const struct {
        const char* name;
        Vec3 other;
        Vec3 selfVelocity;
        Vec3 selfAfter, otherAfter;
    } cases[] = {
        {"0.6 apart at rest", Vec3(0.6f, 0, 0), Vec3(), Vec3(-0.2f, 0, 0), Vec3(0.8f, 0, 0)},
        {"heights apart", Vec3(0.6f, 2.0f, 0), Vec3(), Vec3(), Vec3(0.6f, 2.0f, 0)},
        {"more than 1 apart", Vec3(1.2f, 0, 0), Vec3(), Vec3(), Vec3(1.2f, 0, 0)},
        {"nearly coincident", Vec3(0.004f, 0.003f, 0), Vec3(), Vec3(0, 0, -0.4975f), Vec3(0.004f, 0.003f, 0.4975f)},
        {"the faster one moves more", Vec3(0.6f, 0, 0), Vec3(3, 0, 0), Vec3(-0.4f * 1.2f / 1.56f, 0, 0),
         Vec3(0.6f + 0.4f * 0.36f / 1.56f, 0, 0)},
    };
    for (const auto& c : cases) {
        CollisionObject self(CID_VDSoldierTemplate), other(CID_VDSoldierTemplate);
        BoxCollisionMesh shape(Vec3(0.3f, 0.9f, 0.3f));
        ResponsePhysics* r = body(self, shape, Vec3(), c.selfVelocity);
        body(other, shape, c.other, Vec3());
        r->respondToObject(&self, &other, c_tick, 1.0f);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR((&self.position.x)[axis], (&c.selfAfter.x)[axis], 1e-5f) << c.name << " axis " << axis;
            EXPECT_NEAR((&other.position.x)[axis], (&c.otherAfter.x)[axis], 1e-5f) << c.name << " axis " << axis;
        }
        // Both soldiers share this shape, so one counter shows that neither mesh was queried. The
        // positions change during the call, with no contact left to apply later.
        EXPECT_EQ(shape.queries, 0) << c.name;
        EXPECT_EQ(r->getContactCount(), 0) << c.name;
    }
}

}  // namespace
}  // namespace objectcollisiontest
}  // namespace physicstest
