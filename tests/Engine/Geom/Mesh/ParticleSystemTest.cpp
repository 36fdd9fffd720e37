/*
 * Tests particle system templates and the systems made from them: defaults, preparing, drawing
 * state, listing, lifetime and pools. The class manager makes a template, whose createGeometry
 * makes a system; that system holds a reference to its template and stays in the template's and
 * the process's lists until its last release. The first geometry also prepares the template, which
 * changes its lifetime setting, so the order of setters and creation matters. The fixture loads
 * the base module for each test, and the pools are checked through it.
 */
#include "Engine/Geom/Mesh/ParticleSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Engine/Geom/BaseModule.h"
#include "Engine/Geom/IScaleable.h"
#include "support/ScopedModules.h"

namespace particlesystemtest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;

// The base module's classes and its pools for the life of a test.
class ParticleSystemTest : public ::testing::Test {
protected:
    RefPtr<ParticleSystemTemplate> makeTemplate() {
        // The result must be cast to the very interface that was asked for, and only then down to
        // the class.
        auto* made = static_cast<IGeometryTemplate*>(
            classManager->createInstance(CID_ParticleSystemTemplate, IID_IGeometryTemplate, 0));
        // Adopts the reference that came with the new object instead of adding one; a second count
        // would keep the template alive after the test.
        return RefPtr<ParticleSystemTemplate>::adopt(static_cast<ParticleSystemTemplate*>(made));
    }
    static RefPtr<ParticleSystem> makeSystem(ParticleSystemTemplate& t) {
        return RefPtr<ParticleSystem>::adopt(static_cast<ParticleSystem*>(t.createGeometry()));
    }
    // Follows the list from element to element and copies the pointers in list order, without
    // taking references. The result is good only while the systems live.
    static std::vector<ParticleSystem*> listed(const ParticleSystemList& list) {
        std::vector<ParticleSystem*> out;
        for (ParticleSystem* s = list.front(); s; s = list.next(s)) out.push_back(s);
        return out;
    }

    // As a member it outlasts the locals of a test body, so their references are released before
    // the module and its pools go.
    vdtest::ScopedModules modules{new BaseModule()};
};

TEST_F(ParticleSystemTest, TheClassMakesATemplateWithTheSettingsScriptsExpect) {
    // A last argument other than 0, or an interface that the class does not have, yields null
    // rather than an object.
    EXPECT_EQ(classManager->createInstance(CID_ParticleSystemTemplate, IID_IGeometryTemplate, 1), nullptr);
    EXPECT_EQ(classManager->createInstance(CID_ParticleSystemTemplate, IID_IGeometry, 0), nullptr);
    RefPtr<ParticleSystemTemplate> t = makeTemplate();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getClassId(), 0x08855400u);
    for (uint32_t iid : {IID_IBase, IID_IPersist, IID_IGeometryTemplate})
        EXPECT_EQ(t->queryInterface(iid), static_cast<IBase*>(static_cast<IGeometryTemplate*>(t.get()))) << iid;
    EXPECT_EQ(t->queryInterface(IID_IGeometry), nullptr);

    std::ostringstream text;
    // Prints five settings into one string, so a single comparison covers kind and figures and a
    // failure shows them side by side.
    text << t->m_timeToLive << ' ' << t->m_size << ' ' << t->m_drag << ' ' << t->m_initRotation << ' '
         << t->m_alphaTestRef;
    EXPECT_EQ(text.str(), "CRD_NONE/10/0/0 CRD_NONE/1/0/0 CRD_NONE/0/0/0 CRD_NONE/1/0/0 CRD_NONE/0/0/0");
    EXPECT_EQ(t->m_timeToLive.generator.state(), RandomGenerator::c_defaultSeed);
    EXPECT_EQ(t->getSrcBlendMode(), rend::BMSourceAlpha);
    EXPECT_EQ(t->getDestBlendMode(), rend::BMInvSourceAlpha);
    EXPECT_EQ(t->getTexture(), "");
    for (const OverTimeDistribution* colour : {&t->m_colorRGBAOverTime.x, &t->m_colorRGBAOverTime.y,
                                               &t->m_colorRGBAOverTime.z, &t->m_colorRGBAOverTime.w}) {
        // Without keys a channel gives the same value at both times, 0 and 100.
        EXPECT_EQ(colour->sample(0), 255.0f);
        EXPECT_EQ(colour->sample(100), 255.0f);
        EXPECT_FALSE(colour->hasKeys());
    }
    EXPECT_EQ(t->m_sizeOverTime.sample(50), 1.0f);
    EXPECT_EQ(t->getCornerCount(), 1u);
    EXPECT_FALSE(t->isPrepared());
    EXPECT_FALSE(t->isAnimated());
    EXPECT_EQ(t->getFrameMode(), 2u);
    EXPECT_EQ(t->getFrameLayout(), nullptr);
}

// The first geometry and the three setters that prepare all fold the lifetime once; the other setters do not.
TEST_F(ParticleSystemTest, PreparingFoldsTheLifetimeOnceWhicheverCallComesFirst) {
    struct Case {
        const char* call;
        std::function<void(ParticleSystemTemplate&)> run;
        bool prepares;
    };
    // Declared before the cases because the first lambda captures it by reference. It keeps the
    // systems, and so their templates, to the end of the test.
    std::vector<RefPtr<ParticleSystem>> kept;
    const Case cases[] = {
        {"createGeometry", [&](ParticleSystemTemplate& t) { kept.push_back(makeSystem(t)); }, true},
        {"setSrcBlendMode", [](ParticleSystemTemplate& t) { t.setSrcBlendMode(rend::BMOne); }, true},
        {"setDestBlendMode", [](ParticleSystemTemplate& t) { t.setDestBlendMode(rend::BMOne); }, true},
        {"setUseUVRotation", [](ParticleSystemTemplate& t) { t.setUseUVRotation(false); }, true},
        {"setTexture", [](ParticleSystemTemplate& t) { t.setTexture("smoke"); }, false},
        {"setNumAnimationFrames", [](ParticleSystemTemplate& t) { t.setNumAnimationFrames(4); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        RefPtr<ParticleSystemTemplate> t = makeTemplate();
        // Folding turns 2, 4 with a random sign into 2, 2 without one; a stays as it is. The
        // checks below read b and the sign to see whether it has happened.
        t->m_timeToLive = RandomDistribution(CRD_UNIFORM, 2.0f, 4.0f, true);
        c.run(*t);
        EXPECT_EQ(t->isPrepared(), c.prepares);
        EXPECT_EQ(t->m_timeToLive.b, c.prepares ? 2.0f : 4.0f);
        EXPECT_EQ(t->m_timeToLive.randomSign, !c.prepares);
        EXPECT_EQ(t->m_timeToLive.a, 2.0f);
        // A prepared template keeps what is set afterwards.
        t->m_timeToLive = RandomDistribution(CRD_UNIFORM, 2.0f, 4.0f, true);
        c.run(*t);
        // For a setter that does not prepare, this system is the first preparing call, and so b
        // drops from 4 to 2 only here.
        kept.push_back(makeSystem(*t));
        EXPECT_EQ(t->m_timeToLive.b, c.prepares ? 4.0f : 2.0f) << "folded once, at the first preparing call";
        t->unprepare();
        kept.push_back(makeSystem(*t));
        // For the setters that do not prepare, the lifetime was already folded to 2, 2, and
        // folding it once more leaves b at 2.
        EXPECT_EQ(t->m_timeToLive.b, 2.0f) << "unprepared, the next geometry folds again";
        EXPECT_FALSE(t->m_timeToLive.randomSign);
    }
}

TEST_F(ParticleSystemTest, FrameCountsAndUVRotationSetTheirDrawingState) {
    RefPtr<ParticleSystemTemplate> t = makeTemplate();
    t->setNumAnimationFrames(0);
    EXPECT_FALSE(t->isAnimated()) << "a count of 0 on a new template switches nothing on";
    t->setNumAnimationFrames(4);
    EXPECT_TRUE(t->isAnimated());
    t->setNumAnimationFrames(0);
    EXPECT_TRUE(t->isAnimated()) << "a later 0 leaves the animation on";
    EXPECT_EQ(t->getNumAnimationFrames(), 0u);
    // The largest 32-bit count is kept as given, with no upper limit applied.
    t->setNumAnimationFrames(4294967295u);
    EXPECT_EQ(t->getNumAnimationFrames(), 4294967295u);

    t->setUseUVRotation(true);
    EXPECT_TRUE(t->getUseUVRotation());
    // A corner count of 4 goes with UV rotation and 1 with none; switching it off returns to 1.
    EXPECT_EQ(t->getCornerCount(), 4u);
    t->setUseUVRotation(false);
    EXPECT_EQ(t->getCornerCount(), 1u);

    t->setUsesFrameBlock(true);
    // The layout is null unless the frame block is in use, so this must hold before an element is
    // read.
    ASSERT_NE(t->getFrameLayout(), nullptr);
    EXPECT_EQ(t->getFrameLayout()[1], 64.0f);
    EXPECT_EQ(t->getFrameMode(), 8u);
    t->setUsesFrameBlock(false);
    EXPECT_EQ(t->getFrameLayout(), nullptr);
    EXPECT_EQ(t->getFrameMode(), 8u) << "the mode stays once the block was used";
}

TEST_F(ParticleSystemTest, ASystemHoldsNoParticlesAndStaysAsMadeWhateverItIsTold) {
    RefPtr<ParticleSystemTemplate> t = makeTemplate();
    RefPtr<ParticleSystem> s = makeSystem(*t);
    ASSERT_TRUE(s);
    for (uint32_t iid : {IID_IBase, IID_IGeometry, IID_IRenderable})
        EXPECT_EQ(s->queryInterface(iid), static_cast<IBase*>(static_cast<IGeometry*>(s.get()))) << iid;
    EXPECT_EQ(s->queryInterface(IID_IScaleable), nullptr);
    EXPECT_EQ(s->getTemplate(), static_cast<IGeometryTemplate*>(t.get()));
    const Mat4 identity = Mat4::identity();
    // The first pass checks the system as made, the second checks it again after particles were
    // emitted, time passed and a transform was set.
    for (int step = 0; step < 2; ++step) {
        EXPECT_EQ(s->getNumParticles(), 0u) << step;
        EXPECT_EQ(s->getRadius(), 0.0f) << step;
        // Compares the bytes of the whole matrix, so even a zero with its sign changed would be
        // noticed.
        EXPECT_EQ(std::memcmp(&s->getTransform(), &identity, sizeof identity), 0) << step;
        EXPECT_EQ(s->getBoundingBox().max, Vec3()) << step;
        Mat4 moved = identity;
        // Makes the matrix differ from the identity, so a system that stored it would fail the
        // second pass.
        moved.m[3][0] = 5.0f;
        s->emitParticle(Vec3(1, 2, 3), Vec3(0, 1, 0), 1.0f);
        s->update(0.1f);
        s->setTransform(&moved);
    }
    EXPECT_EQ(s->getRenderKind(), 3u);
    EXPECT_FALSE(s->acceptsRenderPass(nullptr));
}

TEST_F(ParticleSystemTest, SystemsAreListedInTheirTemplateAndTheProcessWhileTheyLive) {
    // These two lists belong to the process, not to the test, so later sizes are compared with the
    // counts at the start.
    const size_t before = ParticleSystem::all().size();
    const size_t registeredBefore = ParticleSystem::registered().size();
    RefPtr<ParticleSystemTemplate> plain = makeTemplate();
    RefPtr<ParticleSystemTemplate> registered = makeTemplate();
    // Set before the template makes its system: b joins the registered list, while a and c from
    // the plain template do not.
    registered->setRegistered(true);
    RefPtr<ParticleSystem> a = makeSystem(*plain);
    RefPtr<ParticleSystem> b = makeSystem(*registered);
    RefPtr<ParticleSystem> c = makeSystem(*plain);
    // Systems are listed in the order they were made, and b does not appear among those of the
    // other template.
    EXPECT_EQ(listed(plain->instances()), (std::vector<ParticleSystem*>{a.get(), c.get()}));
    EXPECT_EQ(listed(registered->instances()), (std::vector<ParticleSystem*>{b.get()}));
    EXPECT_EQ(ParticleSystem::all().size(), before + 3);
    EXPECT_EQ(ParticleSystem::registered().size(), registeredBefore + 1);
    EXPECT_EQ(vdtest::ScopedModules::used(particleSystemPool), 3);

    a.reset();
    // The list closes up around the released system, and c stays reachable from the front.
    EXPECT_EQ(listed(plain->instances()), (std::vector<ParticleSystem*>{c.get()}));
    b.reset();
    EXPECT_TRUE(registered->instances().size() == 0);
    EXPECT_EQ(ParticleSystem::registered().size(), registeredBefore);
    c.reset();
    EXPECT_EQ(ParticleSystem::all().size(), before);
    EXPECT_EQ(vdtest::ScopedModules::used(particleSystemPool), 0) << "every system went back to its pool";
    EXPECT_EQ(vdtest::ScopedModules::used(particleRecordPool), 0);
}

// The sprite template lets go of its settings while its objects still show them: the system keeps them alive, so
// reading them is no read of freed memory, and the last system's release ends the template.
TEST_F(ParticleSystemTest, AGivenUpTemplateLivesOnUntilItsLastSystemGoes) {
    // Takes the raw pointer with its reference, so that the test can release by hand and read the
    // remaining count.
    ParticleSystemTemplate* t = makeTemplate().detach();
    t->m_size = RandomDistribution(CRD_NONE, 3.0f, 0.0f, false);
    auto* s = static_cast<ParticleSystem*>(t->createGeometry());
    // The 1 left is the system's reference. From here on the template lives only as long as s.
    EXPECT_EQ(t->release(), 1u) << "the system holds the template";
    ASSERT_EQ(s->getParticleTemplate(), t);
    EXPECT_EQ(s->getParticleTemplate()->m_size.a, 3.0f);
    EXPECT_EQ(s->getParticleTemplate()->instances().size(), 1u);
    // The last reference to the system also drops the one on the template, so neither pointer may
    // be used after this line.
    EXPECT_EQ(s->release(), 0u);
    EXPECT_EQ(vdtest::ScopedModules::used(particleSystemPool), 0);
}

TEST_F(ParticleSystemTest, ThePoolsHold1024ElementsABlockAndChainBeyond) {
    for (IMemoryPool* pool : {particleSystemPool, particleRecordPool}) {
        // The holders are typed as the interface; the capacity can be read only if the pool is of
        // the concrete class.
        auto* concrete = dynamic_cast<MemoryPool*>(pool);
        ASSERT_NE(concrete, nullptr);
        EXPECT_EQ(concrete->capacity(), 1024);
    }
    EXPECT_GE(static_cast<MemoryPool*>(particleSystemPool)->elementSize(), sizeof(ParticleSystem));
    RefPtr<ParticleSystemTemplate> t = makeTemplate();
    std::vector<RefPtr<ParticleSystem>> systems;
    // One more than the 1024 that a block holds, so the last system needs a chained pool.
    for (int i = 0; i < 1025; ++i) systems.push_back(makeSystem(*t));
    ASSERT_NE(static_cast<MemoryPool*>(particleSystemPool)->chainedPool(), nullptr);
    EXPECT_EQ(t->instances().size(), 1025u);
    // Releases all 1025 while the template is still held, so its list must empty itself across
    // both blocks.
    systems.clear();
    EXPECT_EQ(t->instances().size(), 0u);
}

}  // namespace
}  // namespace particlesystemtest
