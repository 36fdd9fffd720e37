/*
 * Tests the physics response component of a collision object: how contacts gather into
 * corrections, averages and material values, how the shape is looked up and cached, and how the
 * parts of a vehicle are linked into one chain for collision tests. A test builds objects, gives
 * them shapes and parents, and then takes a component from the fixture through full, fixed or
 * point. The chain tests share one tree, whose links are built when the root is asked for the next
 * part and taken apart when the root is marked dirty. The static and point variants and the class
 * factory come last.
 */
#include <gtest/gtest.h>

#include "CollisionFixture.h"
#include "Engine/World/Lod/ILodObject.h"
#include "Engine/World/Physics/PhysicsGripFlags.h"
#include "support/LogCapture.h"

namespace physicstest {
namespace responsephysicstest {
namespace {

// Two values of the same sign keep the one of larger size, so two contacts on the same side do not
// push twice: -0.1 with -0.4 gives -0.4. Values of opposite sign are added: 0.5 with -0.2 gives
// 0.3, and -0.3 with 0.5 gives 0.2. A zero on either side leaves the other value.
TEST(CombineCorrectionTest, SameWayKeepsTheLargestAndOppositeWaysCancel) {
    const struct {
        float accumulator, value, expected;
    } cases[] = {
        {0.0f, -0.3f, -0.3f}, {0.0f, 0.2f, 0.2f},    {0.2f, 0.5f, 0.5f},   {0.5f, 0.2f, 0.5f},
        {0.5f, -0.2f, 0.3f},  {0.5f, 0.0f, 0.5f},    {-0.3f, -0.1f, -0.3f}, {-0.1f, -0.4f, -0.4f},
        {-0.3f, 0.5f, 0.2f},  {-0.3f, 0.0f, -0.3f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(combineCorrection(c.accumulator, c.value), c.expected)
            << c.accumulator << " with " << c.value;
}

class AccumulatorTest : public CollisionTest {};

TEST_F(AccumulatorTest, ContactsCombinePushesAndCancelsAndAverageTheRest) {
    CollisionObject jeep;
    ResponsePhysics* r = full(jeep);
    // Two pushes the same way along +x: the larger stays; the approach speed is cancelled along the normal.
    r->addContact(Vec3(1, 0, 0), Vec3(-2, 0, 0), Vec3(1, 0, 0), -0.2f, 0, 0);
    // The push is the negated depth along the normal, so -0.5 gives +0.5 and beats the 0.2 before
    // it. This velocity approaches at 1 along the normal, less than the 2 of the first contact, so
    // the velocity correction stays 2. Its 4 along y runs across the normal and asks for no
    // correction.
    r->addContact(Vec3(3, 0, 0), Vec3(-1, 4, 0), Vec3(1, 0, 0), -0.5f, 0, 0);
    EXPECT_FLOAT_EQ(r->getPositionCorrection().x, 0.5f);
    EXPECT_FLOAT_EQ(r->getVelocityCorrection().x, 2.0f);
    EXPECT_FLOAT_EQ(r->getVelocityCorrection().y, 0.0f);
    EXPECT_EQ(r->getContactCount(), 2);
    // The averages weigh both contacts equally, whatever their depth: (1 + 3) / 2 = 2 for the
    // point, (-2 - 1) / 2 = -1.5 and (0 + 4) / 2 = 2 for the velocity.
    EXPECT_FLOAT_EQ(r->getAverageContactPoint().x, 2.0f);
    EXPECT_FLOAT_EQ(r->getAverageVelocity().x, -1.5f);
    EXPECT_FLOAT_EQ(r->getAverageVelocity().y, 2.0f);
    EXPECT_FLOAT_EQ(r->getAverageNormal().x, 1.0f);
    // An opposite push cancels part of it.
    r->addContact(Vec3(), Vec3(), Vec3(-1, 0, 0), -0.2f, 0, 0);
    EXPECT_FLOAT_EQ(r->getPositionCorrection().x, 0.3f);
    // The normals add up to 1 + 1 - 1 = 1 over three contacts. The average is a plain mean and is
    // not brought back to unit length.
    EXPECT_NEAR(r->getAverageNormal().x, 1.0f / 3.0f, 1e-6f);
}

TEST_F(AccumulatorTest, AZeroNormalCountsWithoutPushOrCancel) {
    CollisionObject jeep;
    ResponsePhysics* r = full(jeep);
    materials.friction[4] = 0.4f;
    // Without a direction the depth and the speed yield no correction, yet the contact still
    // enters the count, the averages and the materials. Material 9 has no friction of its own, so
    // the mean is (0.4 + 1) / 2 = 0.7.
    r->addContact(Vec3(0, 1, 0), Vec3(0, -3, 0), Vec3(), -0.5f, 4, 9);
    EXPECT_EQ(r->getPositionCorrection(), Vec3());
    EXPECT_EQ(r->getVelocityCorrection(), Vec3());
    EXPECT_EQ(r->getContactCount(), 1);
    EXPECT_FLOAT_EQ(r->getAverageVelocity().y, -3.0f);
    EXPECT_FLOAT_EQ(r->getFriction(), 0.7f);
}

// Each contact replaces the values with the means of its own two materials, a material without values of its own
// answering the sample mod's (friction 1, elasticity 0, resistance 0.01); nothing of an earlier contact's stays.
TEST_F(AccumulatorTest, MaterialsAreMeansOfTheLastContact) {
    CollisionObject jeep;
    ResponsePhysics* r = full(jeep);
    materials.friction[3] = 0.2f;
    materials.elasticity[3] = 0.6f;
    materials.resistance[5] = 0.0f;
    // Friction is (0.2 + 1) / 2 = 0.6, elasticity (0.6 + 0) / 2 = 0.3 and resistance (0.01 + 0) /
    // 2 = 0.005. The resistance of 0 set for material 5 counts as a value and does not fall back
    // to 0.01.
    r->addContact(Vec3(), Vec3(), Vec3(0, 1, 0), 0.0f, 3, 5);
    EXPECT_FLOAT_EQ(r->getFriction(), 0.6f);
    EXPECT_FLOAT_EQ(r->getElasticity(), 0.3f);
    EXPECT_FLOAT_EQ(r->getResistance(), 0.005f);
    r->addContact(Vec3(), Vec3(), Vec3(0, 1, 0), 0.0f, 77, 12345);
    EXPECT_FLOAT_EQ(r->getFriction(), 1.0f);
    EXPECT_FLOAT_EQ(r->getElasticity(), 0.0f);
    EXPECT_FLOAT_EQ(r->getResistance(), 0.01f);
    EXPECT_EQ(materials.asked.count(12345u), 1u);
}

TEST_F(AccumulatorTest, TheStickingBitSurvivesAndTheGripIsTakenAtEachContact) {
    CollisionObject jeep;
    ResponsePhysics* r = full(jeep);
    // 0x80 is the sticking bit. A contact replaces the grip beside it with the one last given to
    // setGrip, so engine grip with the bit becomes roll grip with the bit.
    r->setContactGrip(0x80 | c_PGFEngineGrip);
    r->setGrip(c_PGFRollGrip);
    r->addContact(Vec3(), Vec3(), Vec3(0, 1, 0), 0.0f, 0, 0);
    EXPECT_EQ(r->getContactGrip(), 0x80 | c_PGFRollGrip);
    // Setting the contact grip without the bit drops it, and the next contact does not bring it
    // back.
    r->setContactGrip(c_PGFEngineGrip);
    r->addContact(Vec3(), Vec3(), Vec3(0, 1, 0), 0.0f, 0, 0);
    EXPECT_EQ(r->getContactGrip(), c_PGFRollGrip);
}

TEST_F(AccumulatorTest, APartCopiesItsRootsCorrectionAndClearingKeepsMaterials) {
    CollisionObject tank, turret;
    ResponsePhysics* root = full(tank);
    ResponsePhysics* part = full(turret);
    tank.adopt(turret);
    root->addContact(Vec3(), Vec3(), Vec3(0, 1, 0), -0.25f, 0, 0);
    materials.friction[2] = 0.0f;
    // The root's correction is copied while the part takes its own contact, so the root's contact
    // comes first and the turret is adopted before both.
    part->addContact(Vec3(), Vec3(), Vec3(1, 0, 0), -0.1f, 2, 2);
    EXPECT_EQ(part->getRootPositionCorrection(), Vec3(0, 0.25f, 0));
    // A root has no parent to copy from, so this stays zero even though it has a correction of its
    // own.
    EXPECT_EQ(root->getRootPositionCorrection(), Vec3());
    part->clearContacts();
    EXPECT_EQ(part->getPositionCorrection(), Vec3());
    EXPECT_EQ(part->getRootPositionCorrection(), Vec3());
    EXPECT_EQ(part->getContactCount(), 0);
    // Both materials of the last contact had friction 0. That differs from the fallback of 1, so a
    // reset by clearContacts would show here.
    EXPECT_FLOAT_EQ(part->getFriction(), 0.0f);
}

class ShapeLookupTest : public CollisionTest {};

// With two levels, 1 selects 1, while 2, 3 and 255 select 0. With a count of zero no level is set
// at all, but the mesh is still returned.
TEST_F(ShapeLookupTest, AnIndexAtOrAboveTheCountSelectsZeroAndAMeshWithoutLevelsNothing) {
    const struct {
        int lodCount;
        uint8_t asked;
        std::vector<int> selected;
    } cases[] = {
        {2, 1, {1}}, {2, 0, {0}}, {2, 2, {0}}, {2, 3, {0}}, {2, 255, {0}}, {0, 1, {}}, {0, 3, {}},
    };
    for (const auto& c : cases) {
        CollisionObject crate;
        BoxCollisionMesh shape(Vec3(1, 1, 1));
        shape.lodCount = c.lodCount;
        shape.levels.push_back(BoxCollisionMesh::corners(Vec3(1, 1, 1)));
        crate.setShape(&shape);
        ResponsePhysics* r = full(crate);
        EXPECT_EQ(r->getCollisionMesh(c.asked), &shape) << int(c.asked);
        EXPECT_EQ(shape.lodsSet, c.selected) << c.lodCount << " levels, asked " << int(c.asked);
    }
}

TEST_F(ShapeLookupTest, LookupsAreCachedUntilTheGeometryIsDirty) {
    CollisionObject crate;
    BoxCollisionMesh first(Vec3(1, 1, 1)), second(Vec3(2, 2, 2));
    crate.setShape(&first);
    ResponsePhysics* r = full(crate);
    EXPECT_EQ(r->getVectorCollider(0), static_cast<geom::IVectorCollider*>(&first));
    // The component does not notice a new shape on its object. Code that swaps a shape has to call
    // setGeometryDirty afterwards, or the old mesh stays in use.
    crate.setShape(&second);
    EXPECT_EQ(r->getCollisionMesh(0), &first);
    r->setGeometryDirty();
    EXPECT_EQ(r->getCollisionMesh(0), &second);
    EXPECT_EQ(r->getVectorCollider(0), static_cast<geom::IVectorCollider*>(&second));
    crate.setShape(nullptr);
    r->setGeometryDirty();
    EXPECT_EQ(r->getCollisionMesh(0), nullptr);
    EXPECT_EQ(r->getVectorCollider(0), nullptr);
}

// Each case after the first takes away one condition, so a false answer can be traced to that
// condition alone.
TEST_F(ShapeLookupTest, OnlyACollidingPartWithShapeVerticesAndColliderWantsATest) {
    const struct {
        const char* name;
        bool collision, geometry, vertices, collider, wants;
    } cases[] = {
        {"complete", true, true, true, true, true},
        {"no collision flag", false, true, true, true, false},
        {"no geometry", true, false, true, true, false},
        {"no vertices", true, true, false, true, false},
        {"no collider", true, true, true, false, false},
    };
    for (const auto& c : cases) {
        CollisionObject part;
        BoxCollisionMesh shape(Vec3(1, 1, 1));
        if (!c.vertices) shape.levels[0].clear();
        shape.hasCollider = c.collider;
        if (c.geometry) part.setShape(&shape);
        if (!c.collision) part.m_flags &= ~hasCollision;
        EXPECT_EQ(full(part)->wantsCollisionTest(), c.wants) << c.name;
    }
}

// A mesh that notes whether the level-of-detail parts were told to answer for collision while it was asked.
class FlagWatchingMesh : public BoxCollisionMesh {
public:
    FlagWatchingMesh() : BoxCollisionMesh(Vec3(1, 1, 1)) {}
    uint32_t getVertexCount() override {
        // The result is latched, because the count may be asked several times and one call with
        // the global set is enough.
        flagSeen = flagSeen || forceLodLevelZero;
        return BoxCollisionMesh::getVertexCount();
    }
    bool flagSeen = false;
};

// A vehicle of three parts: a wheel with a hub of its own, and a mount without collision that carries a gun.
class ChainTest : public CollisionTest {
protected:
    // The parts are joined before their components are made. All five share one mesh, so a single
    // flagSeen covers the whole tree.
    ChainTest() {
        for (CollisionObject* o : {&root, &wheel, &hub, &mount, &gun}) o->setShape(&shape);
        mount.m_flags &= ~hasCollision;
        root.adopt(wheel);
        root.adopt(mount);
        wheel.adopt(hub);
        mount.adopt(gun);
        rRoot = full(root);
        rWheel = full(wheel);
        rHub = full(hub);
        rMount = full(mount);
        rGun = full(gun);
    }

    std::vector<IResponsePhysics*> chain() {
        std::vector<IResponsePhysics*> out;
        // The first step asks the root, which rebuilds a chain that is marked; the later steps
        // follow the stored links.
        for (IResponsePhysics* at = rRoot; at; at = at->getNextToCheck()) out.push_back(at);
        return out;
    }

    FlagWatchingMesh shape;
    CollisionObject root, wheel, hub, mount, gun;
    ResponsePhysics *rRoot, *rWheel, *rHub, *rMount, *rGun;
};

TEST_F(ChainTest, APartThenItsLaterSiblingsWithTheirSubtreesThenItsChildren) {
    // After the wheel comes its later sibling, the mount, with what hangs below it, and then the
    // wheel's own hub. The mount has no collision and gets no link, but its gun still takes part.
    EXPECT_EQ(chain(), (std::vector<IResponsePhysics*>{rRoot, rWheel, rGun, rHub}));
    EXPECT_TRUE(shape.flagSeen);
    // The flag is a global, so it has to be put back once the chain is built, or other code would
    // go on seeing it.
    EXPECT_FALSE(forceLodLevelZero);
    EXPECT_EQ(rMount->peekNextToCheck(), nullptr);
}

// A projectile stuck to a part sweeps alone: the rebuilt chain passes over its point component, which takes no
// link (its link operations are set-up errors that end the server).
TEST_F(ChainTest, AStuckProjectileTakesNoPlaceInTheChain) {
    // Builds the chain before the shell exists, so that the mark below forces a rebuild that meets
    // the shell.
    chain();
    CollisionObject shell;
    shell.setShape(&shape);
    point(shell);
    wheel.adopt(shell);
    vdtest::LogCapture log;
    rRoot->setDirtyNextToCheck();
    EXPECT_EQ(chain(), (std::vector<IResponsePhysics*>{rRoot, rWheel, rGun, rHub}));
    // Marking again takes the rebuilt links apart. A link operation on the shell, in the rebuild
    // or here, would have logged an error.
    rRoot->setDirtyNextToCheck();
    EXPECT_TRUE(log.texts(c_DTError).empty());
}

TEST_F(ChainTest, OnlyTheRootRebuildsAndOnlyAfterItWasMarked) {
    // A part below the root builds nothing when asked, and peeking at the root builds nothing
    // either.
    EXPECT_EQ(rWheel->getNextToCheck(), nullptr);
    EXPECT_EQ(rRoot->peekNextToCheck(), nullptr);
    chain();
    CollisionObject extra;
    extra.setShape(&shape);
    ResponsePhysics* rExtra = full(extra);
    root.adopt(extra);
    // Not marked: the chain stays as it was.
    EXPECT_EQ(chain(), (std::vector<IResponsePhysics*>{rRoot, rWheel, rGun, rHub}));
    rRoot->setDirtyNextToCheck();
    // Marking takes the old links apart at once and does not wait for the rebuild.
    EXPECT_EQ(rWheel->peekNextToCheck(), nullptr);
    // Later siblings come before children at each part: the mount passes to its later sibling
    // extra before its own gun, and the wheel's hub comes last.
    EXPECT_EQ(chain(), (std::vector<IResponsePhysics*>{rRoot, rWheel, rExtra, rGun, rHub}));
}

TEST_F(ChainTest, MarkingTwiceUnlinksOnce) {
    chain();
    rRoot->setDirtyNextToCheck();
    // This link is set after the first mark. The second mark finds the chain already marked and
    // has to leave it alone.
    rWheel->setNextToCheck(rHub);
    rRoot->setDirtyNextToCheck();
    EXPECT_EQ(rWheel->peekNextToCheck(), rHub);
}

TEST_F(ChainTest, AStaticRootKeepsAChainAndAStaticChildIsASetUpError) {
    CollisionObject bunker, door;
    bunker.setShape(&shape);
    door.setShape(&shape);
    bunker.adopt(door);
    StaticResponsePhysics* rBunker = fixed(bunker);
    StaticResponsePhysics* rDoor = fixed(door);
    EXPECT_EQ(rBunker->getNextToCheck(), rDoor);
    EXPECT_EQ(rDoor->getNextToCheck(), nullptr);
    vdtest::LogCapture log;
    rBunker->setDirtyNextToCheck();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(rBunker->peekNextToCheck(), nullptr);
    // On a child, setting a link passes silently and marking is the error, so the log holds one
    // entry.
    rDoor->setNextToCheck(nullptr);
    rDoor->setDirtyNextToCheck();
    EXPECT_EQ(log.texts(c_DTError), (std::vector<std::string>{"setDirtyNextToCheck on non root parent!"}));
}

TEST_F(ChainTest, AStaticComponentTestsNothingAndAnswersNeutrally) {
    CollisionObject wall;
    wall.setShape(&shape);
    // Contacts, responses and the checked frame leave no trace here, but the collision groups are
    // real state: adding 6 and removing 2 leaves 4.
    StaticResponsePhysics* r = fixed(wall);
    r->addToCollisionGroup(6);
    r->removeFromCollisionGroup(2);
    r->setCheckedFrame(12);
    r->addContact(Vec3(), Vec3(1, 1, 1), Vec3(0, 1, 0), -1.0f, 0, 0);
    r->collideWithTerrain(1.0f / 30);
    r->respondToObject(&wall, &root, 1.0f / 30, 1.0f);
    Vec3 point(5, 5, 5);
    EXPECT_FALSE(r->getTerrainContact(point));
    EXPECT_EQ(r->getCollisionGroups(), 4u);
    EXPECT_EQ(r->getCheckedFrame(), 0);
    EXPECT_EQ(r->getPositionCorrection(), Vec3());
    EXPECT_EQ(r->getTypeId(), c_staticResponsePhysicsType);
    EXPECT_EQ(r->getCollisionMesh(0), &shape);
    EXPECT_TRUE(wall.told.empty());
    EXPECT_EQ(r->getRootResponse(), r);
}

TEST_F(ChainTest, ThePointComponentRefusesTheChain) {
    CollisionObject shell;
    PointResponsePhysics* r = point(shell);
    vdtest::LogCapture log;
    EXPECT_EQ(r->getNextToCheck(), nullptr);
    r->setDirtyNextToCheck();
    EXPECT_TRUE(log.empty());
    r->setNextToCheck(rRoot);
    r->resetNextToCheck();
    EXPECT_EQ(log.texts(c_DTError), (std::vector<std::string>{"PointResponsePhysics shouldn't use setNextToCheck",
                                                              "PointResponsePhysics shouldn't use resetNextToCheck"}));
    // The shell was given no shape, so unlike the full component this one wants a test without
    // one.
    EXPECT_TRUE(r->wantsCollisionTest());
}

TEST_F(CollisionTest, TheClassFactoryRefusesAnOuterObjectAndForeignInterfaces) {
    EXPECT_EQ(ResponsePhysics::createInstance(IID_IResponsePhysics, 1), nullptr);
    EXPECT_EQ(ResponsePhysics::createInstance(IID_IPhysicsNode, 0), nullptr);
    // The made component starts with one reference, held by the caller, so a single release brings
    // the count to 0.
    IBase* made = ResponsePhysics::createInstance(IID_IResponsePhysics, 0);
    ASSERT_NE(made, nullptr);
    auto* response = static_cast<IResponsePhysics*>(made);
    EXPECT_EQ(response->getTypeId(), c_responsePhysicsType);
    EXPECT_EQ(response->getGrip(), 0);
    EXPECT_EQ(response->release(), 0u);
}

}  // namespace
}  // namespace responsephysicstest
}  // namespace physicstest
