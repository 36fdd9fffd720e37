/*
 * Checks SpawnPointManager through its public calls: which spawn points it accepts, how it
 * replaces and removes them, and which one it offers for a position and time. The fake points
 * carry an id and a time until which they are blocked, so a test steers the choice by writing one
 * field. The fixture makes a fresh manager through the class's factory and owns the points; the
 * manager is handed plain pointers to them.
 */
#include "Engine/World/SpawnPointManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Engine/Core/IModule.h"
#include "GridFakes.h"
#include "RecordingObjectManager.h"

namespace worldtest {
namespace spawnpointmanagertest {
namespace {

// A spawn point whose object side is a ball at its position; one without a ball answers no object.
class FakeSpawnPoint : public ISpawnPoint {
public:
    FakeSpawnPoint(uint32_t id, IObject* object) : m_id(id), m_object(object) {}
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    // A point made with a null object answers null for IID_IObject, which is how a test offers
    // something that is not an object.
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IBase || iid == IID_ISpawnPoint) return this;
        if (iid == IID_IObject && m_object) return m_object;
        return nullptr;
    }
    uint32_t getSpawnId() override { return m_id; }
    bool spawnObject(IObject*, float) override { return false; }
    // The limit is exclusive: with freeFrom 5 the point is blocked at 1 and free again at exactly
    // 5.
    bool isSpawnBlocked(float time) override { return time < freeFrom; }

    float freeFrom = 0.0f;

private:
    uint32_t m_id;
    IObject* m_object;
};

class SpawnPointManagerTest : public ::testing::Test {
protected:
    SpawnPointManagerTest()
        : manager(static_cast<SpawnPointManager*>(
              static_cast<ISpawnPointManager*>(SpawnPointManager::create(IID_ISpawnPointManager, 0)))) {}
    // Runs before the members are destroyed, so the points and balls still exist while the manager
    // lets go.
    ~SpawnPointManagerTest() override { manager->release(); }

    FakeSpawnPoint& spawnPoint(uint32_t id, const Vec3& at) {
        // Held by pointer so that references handed out earlier stay valid when the vector grows.
        m_points.push_back(std::make_unique<FakeSpawnPoint>(id, balls.make(at)));
        return *m_points.back();
    }

    RecordingObjectManager objects;
    Balls balls;
    SpawnPointManager* manager;
    std::vector<std::unique_ptr<FakeSpawnPoint>> m_points;
};

TEST_F(SpawnPointManagerTest, OneSpawnPointPerIdTheLastAddedKept) {
    FakeSpawnPoint& first = spawnPoint(7, Vec3());
    FakeSpawnPoint& second = spawnPoint(7, Vec3());
    FakeSpawnPoint never(8, nullptr);
    EXPECT_FALSE(manager->addSpawnPoint(nullptr));
    EXPECT_FALSE(manager->addSpawnPoint(&never)) << "not an object";
    EXPECT_TRUE(manager->addSpawnPoint(&first));
    EXPECT_TRUE(manager->addSpawnPoint(&second));
    EXPECT_EQ(manager->getCount(), 1u);
    // Removal goes by the point itself, not just by its id: id 7 now belongs to second, so first
    // is no longer known.
    EXPECT_EQ(manager->removeSpawnPoint(&first), nullptr);
    EXPECT_EQ(manager->findSpawnPoint(7), &second);
    EXPECT_EQ(manager->removeSpawnPoint(&never), nullptr);
    EXPECT_EQ(manager->removeSpawnPoint(nullptr), nullptr);
    EXPECT_EQ(manager->removeSpawnPoint(&second), &second);
    EXPECT_EQ(manager->getCount(), 0u);
    EXPECT_EQ(manager->findSpawnPoint(7), nullptr);

    EXPECT_TRUE(manager->addSpawnPoint(&first));
    manager->clear();
    EXPECT_EQ(manager->removeSpawnPoint(&first), nullptr);
    EXPECT_EQ(manager->getCount(), 0u);
}

TEST_F(SpawnPointManagerTest, NearestAndRandomTakeOnlyUsableSpawnPoints) {
    FakeSpawnPoint& near = spawnPoint(1, Vec3(10, 0, 0));
    FakeSpawnPoint& far = spawnPoint(2, Vec3(100, 0, 0));
    for (FakeSpawnPoint* p : {&near, &far}) manager->addSpawnPoint(p);
    EXPECT_EQ(manager->getNearestSpawnPoint(Vec3(), 0.0f), &near);
    near.freeFrom = 5.0f;
    // At time 1 the near point is blocked (1 < 5), so the choice falls on the one at distance 100.
    EXPECT_EQ(manager->getNearestSpawnPoint(Vec3(), 1.0f), &far);
    EXPECT_EQ(manager->getRandomSpawnPoint(1.0f), &far);
    EXPECT_EQ(manager->getNearestSpawnPoint(Vec3(), 5.0f), &near);
    far.freeFrom = 50.0f;
    EXPECT_EQ(manager->getRandomSpawnPoint(1.0f), nullptr);
    EXPECT_EQ(manager->getNearestSpawnPoint(Vec3(), 1.0f), nullptr);
    EXPECT_EQ(manager->removeSpawnPointById(2), &far);
    EXPECT_EQ(manager->removeSpawnPointById(2), nullptr);
}

TEST(SpawnPointManagerFactoryTest, AnswersItsInterfaceOnly) {
    // The right interface with a second argument of 1 is refused, and so is an interface the class
    // does not have.
    EXPECT_EQ(SpawnPointManager::create(IID_ISpawnPointManager, 1), nullptr);
    EXPECT_EQ(SpawnPointManager::create(IID_ISpawnPoint, 0), nullptr);
    IBase* made = SpawnPointManager::create(IID_IBase, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->queryInterface(IID_ISpawnPointManager), made);
    made->release();
}

}  // namespace
}  // namespace spawnpointmanagertest
}  // namespace worldtest
