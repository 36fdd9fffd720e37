/*
 * Checks the decal manager and its emitters: one manager behind the global decalManager, a fixed
 * number of records per emitter, and a square built from position and normal. The fixture gets its
 * manager from the class manager, and making it fills the global. Emitters come straight from the
 * manager or from an object whose template asks for one. Teardown deletes the objects first and
 * releases the manager last.
 */
#include "Engine/World/Effects/Decal.h"

#include <gtest/gtest.h>

#include <string>

#include "EffectsFixture.h"

namespace worldtest {
namespace decaltest {
namespace {

// The manager as the class manager makes it, released at the end.
class DecalTest : public EffectsFixture {
protected:
    DecalTest() {
        EXPECT_EQ(decalManager, nullptr) << "no start-up step makes a manager";
        made = static_cast<DecalManager*>(
            static_cast<IDecalManager*>(classManager->createInstance(CID_DecalManager, IID_IDecalManager, 0)));
    }
    // The objects go while the manager still exists, since their emitters are counted by it. A
    // test that has already released the manager leaves made null, and the release is then
    // skipped.
    ~DecalTest() override {
        objects->removeAllObjects();
        objects->deleteKilledObjects();
        if (made) made->release();
        EXPECT_EQ(decalManager, nullptr) << "the manager's end empties the holder";
    }

    DecalEmitter* newEmitter() { return static_cast<DecalEmitter*>(made->createDecalEmitter()); }

    DecalManager* made = nullptr;
};

TEST_F(DecalTest, TheClassMakesTheOneManager) {
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(decalManager, static_cast<IDecalManager*>(made));
    EXPECT_EQ(made->queryInterface(IID_IBase), made->queryInterface(IID_IDecalManager));
    EXPECT_EQ(made->queryInterface(IID_IDecalEmitter), nullptr);
    EXPECT_EQ(classManager->createInstance(CID_DecalManager, IID_IDecalManager, 1), nullptr) << "no outer object";
    // Asking for an interface the class lacks still builds a second manager, whose end clears the
    // global although the first lives on. The test therefore puts the pointer back by hand before
    // it goes on.
    EXPECT_EQ(classManager->createInstance(CID_DecalManager, IID_IObjectTemplate, 0), nullptr);
    EXPECT_EQ(decalManager, nullptr) << "the refused one took the holder with it";
    decalManager = made;
    DecalEmitter* emitter = newEmitter();
    EXPECT_EQ(made->getEmitterCount(), 1u);
    EXPECT_EQ(emitter->getManager(), made);
    EXPECT_EQ(emitter->queryInterface(IID_IDecalEmitter), emitter->queryInterface(IID_IBase));
    EXPECT_NE(emitter->queryInterface(IID_IObjectComponent), nullptr);
}

TEST_F(DecalTest, The129thDecalOverwritesTheFirstRecordAndTheOthersStay) {
    DecalEmitter* emitter = newEmitter();
    // 130 calls for 128 records: values 1 to 128 fill records 0 to 127, then 129 and 130 both land
    // in record 0. Records 1 to 127 must still hold 2 to 128.
    for (uint32_t value = 1; value <= 130; ++value) emitter->addDecal(Vec3(float(value), 0, 0), Vec3(1, 0, 0), value);
    const auto& decals = emitter->getDecals();
    ASSERT_EQ(decals.size(), 128u);
    EXPECT_EQ(decals[0].value, 130u) << "the 129th and then the 130th went into the first record";
    EXPECT_EQ(decals[0].vertices[1].position.x, 130.0f);
    for (size_t i = 1; i < decals.size(); ++i) ASSERT_EQ(decals[i].value, uint32_t(i + 1)) << i;
}

TEST_F(DecalTest, TheSquareFollowsTheNormalWithoutNormalising) {
    struct Case {
        Vec3 position;
        Vec3 normal;
        Vec3 corners[3];
    };
    // A unit normal along x gives half-sides of 1 and 1. A normal straight up leaves the checked
    // corners on the position itself. The normal of length 2 gives half-sides of 2 along x and 4
    // along y.
    const Case cases[] = {
        {Vec3(0, 0, 0), Vec3(1, 0, 0), {Vec3(0, 1, -1), Vec3(0, 1, 1), Vec3(0, -1, 1)}},
        {Vec3(2, 3, 4), Vec3(0, 1, 0), {Vec3(2, 3, 4), Vec3(2, 3, 4), Vec3(2, 3, 4)}},
        // Twice as long a normal lays a square four times as wide.
        {Vec3(0, 0, 0), Vec3(0, 0, 2), {Vec3(2, 4, 0), Vec3(-2, 4, 0), Vec3(-2, -4, 0)}},
    };
    DecalEmitter* emitter = newEmitter();
    for (const Case& c : cases) emitter->addDecal(c.position, c.normal, 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const DecalRecord& record = emitter->getDecals()[i];
        for (int v = 0; v < 3; ++v) EXPECT_EQ(record.vertices[v].position, cases[i].corners[v]) << i << " " << v;
        const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(record.vertices[v].colour, 0xFFFFFFFFu);
            EXPECT_EQ(record.vertices[v].u, uv[v][0]);
            EXPECT_EQ(record.vertices[v].v, uv[v][1]);
        }
    }
}

// An object whose template asks for an emitter gets one only while a manager exists; the emitter stays with the
// manager when the object goes.
TEST_F(DecalTest, ASimpleObjectGetsAnEmitterOnlyWhileAManagerExists) {
    SimpleObjectTemplate* marked = simple("marked", {"ObjectTemplate.hasDecalEmitter 1"});
    ASSERT_NE(marked, nullptr);
    SimpleObject* object = make(marked);
    auto* emitter = static_cast<IDecalEmitter*>(object->getComponent(IID_IDecalEmitter, IID_IDecalEmitter));
    ASSERT_NE(emitter, nullptr);
    EXPECT_TRUE(object->m_hasDecalEmitter);
    EXPECT_EQ(static_cast<DecalEmitter*>(emitter)->getOwner(), object);
    EXPECT_EQ(made->getEmitterCount(), 1u);
    // The test's own reference keeps the emitter valid after the object is deleted, so that the
    // count returned by release can be read.
    emitter->addRef();
    object->kill();
    objects->deleteKilledObjects();
    EXPECT_EQ(made->getEmitterCount(), 1u);
    EXPECT_EQ(emitter->release(), 1u) << "the manager's reference is the one left";

    SimpleObject* plain = make(simple("plain"));
    EXPECT_EQ(plain->getComponent(IID_IDecalEmitter, IID_IDecalEmitter), nullptr);
    made->release();
    made = nullptr;
    SimpleObject* later = make(marked);
    EXPECT_EQ(later->getComponent(IID_IDecalEmitter, IID_IDecalEmitter), nullptr) << "no manager, no emitter";
    EXPECT_FALSE(later->m_hasDecalEmitter);
}

}  // namespace
}  // namespace decaltest
}  // namespace worldtest
