#include <gtest/gtest.h>

#include "CollisionFixture.h"
#include "Engine/World/Physics/ResponsePhysicsManager.h"

namespace physicstest {
namespace {

class ResponseManagerTest : public CollisionTest {
protected:
    ResponseManagerTest()
        : manager(static_cast<ResponsePhysicsManager*>(static_cast<IResponsePhysicsManager*>(
              ResponsePhysicsManager::create(IID_IResponsePhysicsManager, 0)))) {}
    ~ResponseManagerTest() override { manager->release(); }

    static std::vector<IResponsePhysics*> listed(const ResponseList& list) {
        std::vector<IResponsePhysics*> out;
        for (ResponseListEntry* e = list.head(); e; e = e->m_listNext) out.push_back(e->m_listed);
        return out;
    }

    ResponsePhysicsManager* manager;
};

TEST_F(ResponseManagerTest, FullAndPointComponentsAreListedAndStaticOnesNever) {
    CollisionObject a, b, c, shell, wall, bare;
    ResponsePhysics *ra = full(a), *rb = full(b), *rc = full(c);
    PointResponsePhysics* rs = point(shell);
    fixed(wall);
    for (IObject* o : {static_cast<IObject*>(&a), static_cast<IObject*>(&b), static_cast<IObject*>(&c),
                       static_cast<IObject*>(&shell), static_cast<IObject*>(&wall), static_cast<IObject*>(&bare)})
        manager->addObject(o);
    EXPECT_EQ(listed(manager->fullList()), (std::vector<IResponsePhysics*>{ra, rb, rc}));
    EXPECT_EQ(listed(manager->pointList()), (std::vector<IResponsePhysics*>{rs}));
    // Middle, then head, then the last one.
    manager->removeObject(&b);
    EXPECT_EQ(listed(manager->fullList()), (std::vector<IResponsePhysics*>{ra, rc}));
    manager->removeObject(&a);
    EXPECT_EQ(listed(manager->fullList()), (std::vector<IResponsePhysics*>{rc}));
    manager->removeObject(&c);
    manager->removeObject(&shell);
    manager->removeObject(&wall);
    EXPECT_EQ(manager->fullList().head(), nullptr);
    EXPECT_EQ(manager->pointList().head(), nullptr);
    manager->addObject(&b);
    EXPECT_EQ(listed(manager->fullList()), (std::vector<IResponsePhysics*>{rb}));
}

TEST_F(ResponseManagerTest, AnInconsistentListRefusesTheEntry) {
    CollisionObject a, b, c;
    ResponsePhysics *ra = full(a), *rb = full(b), *rc = full(c);
    manager->addObject(&a);
    // A tail that claims a successor.
    ra->m_listNext = rc;
    manager->addObject(&b);
    EXPECT_EQ(rb->m_listPrevious, nullptr);
    EXPECT_EQ(rb->m_listNext, nullptr);
    ra->m_listNext = nullptr;
    EXPECT_EQ(listed(manager->fullList()), (std::vector<IResponsePhysics*>{ra}));
}

TEST_F(ResponseManagerTest, FramesCountAndTheTerrainColliderIsAskedOnce) {
    const int32_t before = collisionFrame;
    manager->beginFrame();
    manager->beginFrame();
    EXPECT_EQ(collisionFrame, before + 2);
    EXPECT_FALSE(manager->isDirty());
    manager->setDirty();
    EXPECT_TRUE(manager->isDirty());
    EXPECT_EQ(manager->getTerrainCollider(), static_cast<geom::IVectorCollider*>(&terrain));
    TestTerrain other;
    geom::terrain = &other;
    EXPECT_EQ(manager->getTerrainCollider(), static_cast<geom::IVectorCollider*>(&terrain));
    geom::terrain = &terrain;
}

TEST_F(ResponseManagerTest, APassTestsTheTerrainAndAppliesWhatWasGathered) {
    CollisionObject crate, sleeper, disabledCrate;
    BoxCollisionMesh shape(Vec3(1, 1, 1));
    terrain.waterLevel = -100.0f;
    ResponsePhysics* r = body(crate, shape, Vec3(0, 10.5f, 0), Vec3());
    ResponsePhysics* asleep = body(sleeper, shape, Vec3(5, 10.5f, 0), Vec3());
    queryAs<IPhysicsNode>(sleeper.m_physicsNode, IID_IPhysicsNode)->sleep();
    ResponsePhysics* off = body(disabledCrate, shape, Vec3(9, 10.5f, 0), Vec3());
    disabledCrate.m_flags |= disabled;
    for (IObject* o : {static_cast<IObject*>(&crate), static_cast<IObject*>(&sleeper),
                       static_cast<IObject*>(&disabledCrate)})
        manager->addObject(o);
    manager->beginFrame();
    manager->update(1.0f / 30);
    Vec3 point;
    EXPECT_TRUE(r->getTerrainContact(point));
    EXPECT_EQ(r->getCheckedFrame(), collisionFrame);
    // Applied: the accumulators are empty again.
    EXPECT_EQ(r->getPositionCorrection(), Vec3());
    EXPECT_EQ(r->getContactCount(), 0);
    EXPECT_FALSE(asleep->getTerrainContact(point));
    EXPECT_FALSE(off->getTerrainContact(point));
}

}  // namespace
}  // namespace physicstest
