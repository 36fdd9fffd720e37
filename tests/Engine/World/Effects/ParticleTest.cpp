/*
 * Configures particle templates through script lines, then checks what they save, read back, draw
 * at random and push onto a physics node or a mesh. A test makes a template with particle(), which
 * also runs its lines, and gets an initialised object from spawn(). One update both applies the
 * curves and marks the particle killed, but its pool slot and node come back only when the killed
 * objects are deleted, so values must be inspected between those two steps. The fixture's
 * destructor repeats that cleanup and counts what is still out, so a leak fails the test that
 * caused it.
 */
#include "Engine/World/Effects/Particle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EffectsFixture.h"
#include "Engine/Geom/IScaleable.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace particletest {
namespace {

// A mesh that scales and fades, and keeps each scale and alpha it is sent.
class ScaledMesh final : public testsupport::StandardMeshFake, public geom::IScaleable {
public:
    // The count is kept but release deletes nothing, because the mesh lives on the test's stack.
    // It starts at 1 for the test's own hold, so balanced calls leave it above 0.
    uint32_t addRef() override { return ++refs; }
    uint32_t release() override { return --refs; }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IBase || iid == geom::IID_IGeometry || iid == geom::IID_IStandardMesh)
            return interfaceOf<geom::IStandardMesh>(this);
        // With scaleable off the query falls through to null, which is how a mesh that cannot be
        // scaled looks to the particle.
        if (iid == geom::IID_IScaleable && scaleable) return interfaceOf<geom::IScaleable>(this);
        return nullptr;
    }
    void setAlpha(uint8_t value) override { alphas.push_back(value); }
    // Kept as text, so a case can state the expected vector in script form, such as 6/1/1.
    void setScale(const Vec3& scale) override { scales.push_back(text(scale)); }
    Vec3 getScale() override { return Vec3(1, 1, 1); }
    // Goes through IStandardMesh, as queryInterface does for IID_IBase, so both hand out the same
    // pointer although the class has a second interface base.
    IBase* base() { return interfaceOf<geom::IStandardMesh>(this); }

    bool scaleable = true;
    uint32_t refs = 1;
    // Widened from uint8_t, so that a failed comparison prints numbers and not characters.
    std::vector<int> alphas;
    std::vector<std::string> scales;
};

class ParticleTest : public EffectsFixture {
protected:
    // A destructor's body runs before its members and base are destroyed, so world and the
    // fixture's managers can still be used here. Only EXPECT checks fit: the ASSERT macros return
    // from the function, which googletest does not support in a destructor.
    ~ParticleTest() override {
        // The particles go before the node pool and manager they hold nodes of.
        objects->removeAllObjects();
        // Removing an object does not free it yet; the two counts below can reach 0 only after
        // this call.
        objects->deleteKilledObjects();
        EXPECT_EQ(world.nodesOut(), 0) << "a node was not given back";
        EXPECT_EQ(usedOf(particlePool), 0) << "a particle was not given back";
    }

    // The lines address ObjectTemplate without a name, so they must run straight after the
    // creation, while the new template is the one the script works on. The result is null when the
    // creation failed, and the lines are then skipped.
    ParticleTemplate* particle(const char* name, const std::vector<std::string>& lines = {}) {
        auto* t = made<ParticleTemplate>("Particle", name);
        if (t) runAll(lines);
        return t;
    }
    // The caller gets a plain pointer and must not delete it. The particle ends through an update
    // or kill() and is destroyed by the next deleteKilledObjects.
    Particle* spawn(ParticleTemplate* t) {
        auto* p = static_cast<Particle*>(t->createObject());
        p->init();
        return p;
    }
    // The cast is unchecked and relies on particles having point nodes. A null node stays null
    // through it, so a caller can still test the result.
    static PointPhysicsNode* pointNode(Particle* p) { return static_cast<PointPhysicsNode*>(p->getNode()); }

    // Being a member, it is built after the fixture's base and destroyed before it. It counts the
    // nodes handed out and lists those registered with the manager.
    ParticleWorld world;
};

TEST_F(ParticleTest, TheTemplateWritesOnlyTheValuesThatDifferFromANewOnesInItsOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* written;  // after the base line
    };
    // A distribution is written kind/a/b/sign. A lifetime of CRD_NONE/10/3/1 still has the default
    // kind and a, so it is not saved, while a changed kind saves the whole value. "tall" sets one
    // axis, yet all three are written as 0/2/0. "everything" gives its lines in exactly the
    // reverse of the expected output, which shows that the order comes from the writer and not
    // from the script.
    const Case cases[] = {
        {"fresh", {}, ""},
        {"meshed", {"ObjectTemplate.mesh rock"}, "ObjectTemplate.geometry MRMMesh:rock\n"},
        {"named", {"ObjectTemplate.geometry crate"}, "ObjectTemplate.geometry crate\n"},
        {"colliding", {"ObjectTemplate.hasCollisionPhysics 1"}, "ObjectTemplate.hasCollisionPhysics 1\n"},
        {"responding", {"ObjectTemplate.hasResponsePhysics 1"}, ""},
        // Only the kind and a are compared with the default.
        {"lifetimeB", {"ObjectTemplate.timeToLive CRD_NONE/10/3/1"}, ""},
        {"lifetime",
         {"ObjectTemplate.timeToLive CRD_UNIFORM/10/20/0"},
         "ObjectTemplate.timeToLive CRD_UNIFORM/10/20/0\n"},
        {"sized", {"ObjectTemplate.size CRD_NONE/2/0/0"}, "ObjectTemplate.size CRD_NONE/2/0/0\n"},
        {"normal",
         {"ObjectTemplate.gravityModifier CRD_NORMAL/1/0.5/0"},
         "ObjectTemplate.gravityModifier CRD_NORMAL/1/0.5/0\n"},
        {"dragged", {"ObjectTemplate.drag CRD_NONE/0.5/0/0"}, "ObjectTemplate.drag CRD_NONE/0.5/0/0\n"},
        {"tall", {"ObjectTemplate.sizeModifierY 2"}, "ObjectTemplate.sizeModifier 0/2/0\n"},
        {"fading", {"ObjectTemplate.alphaOverTime 0/1|100/0"}, "ObjectTemplate.alphaOverTime 0/1|100/0\n"},
        {"everything",
         {"ObjectTemplate.alphaOverTime 50/0", "ObjectTemplate.dragOverTime 0/0",
          "ObjectTemplate.gravityModifierOverTime 0/2", "ObjectTemplate.sizeOverTime 100/3",
          "ObjectTemplate.sizeModifier 1/0/0", "ObjectTemplate.drag CRD_UNIFORM/0/1/0",
          "ObjectTemplate.gravityModifier CRD_NONE/0.5/0/0", "ObjectTemplate.size CRD_EXPONENTIAL/1/0/0",
          "ObjectTemplate.timeToLive CRD_NONE/3/0/0", "ObjectTemplate.hasCollisionPhysics 1",
          "ObjectTemplate.mesh rock"},
         "ObjectTemplate.geometry MRMMesh:rock\nObjectTemplate.hasCollisionPhysics 1\n"
         "ObjectTemplate.timeToLive CRD_NONE/3/0/0\nObjectTemplate.size CRD_EXPONENTIAL/1/0/0\n"
         "ObjectTemplate.gravityModifier CRD_NONE/0.5/0/0\nObjectTemplate.drag CRD_UNIFORM/0/1/0\n"
         "ObjectTemplate.sizeModifier 1/0/0\nObjectTemplate.sizeOverTime 100/3\n"
         "ObjectTemplate.gravityModifierOverTime 0/2\nObjectTemplate.dragOverTime 0/0\n"
         "ObjectTemplate.alphaOverTime 50/0\n"},
    };
    for (const Case& c : cases) {
        ParticleTemplate* t = particle(c.name, c.lines);
        ASSERT_NE(t, nullptr) << c.name;
        // Keeps each write call as its own entry, so the test can check how the text was split as
        // well as what it says.
        RecordingStream out;
        ASSERT_TRUE(t->saveAsScript(&out)) << c.name;
        const std::string base = std::string("ObjectTemplate.create Particle ") + c.name + "\n";
        // Stops the test here when nothing was written, since front() on an empty vector is
        // undefined.
        ASSERT_FALSE(out.writes.empty());
        EXPECT_EQ(out.writes.front(), base) << c.name;
        EXPECT_EQ(saved(t), base + c.written) << c.name;
        // An empty expected text starts with its terminator, so *c.written is 0 and only the base
        // line's write may appear; otherwise exactly one more follows.
        EXPECT_EQ(out.writes.size(), *c.written ? 2u : 1u) << c.name << ": the particle lines are one write";
    }
}

// Every property reads back as set; "mesh" and "geometry" share one field and the response physics answers 1.
TEST_F(ParticleTest, ThePropertiesReadBackWhatWasSetFromANewTemplatesValues) {
    // Each row holds the property, its value on a new template, the value to set and the value
    // expected back. The last two differ for "mesh", which gains a prefix, and for
    // "hasResponsePhysics", where a 0 is ignored.
    expectPropertiesReadBack("Particle", {
        {"mesh", "", "rock", "MRMMesh:rock"},
        {"geometry", "", "crate", "crate"},
        {"hasCollisionPhysics", "0", "1", "1"},
        {"hasResponsePhysics", "1", "0", "1"},
        {"timeToLive", "CRD_NONE/10/0/0", "CRD_NONE/10/5/1", "CRD_NONE/10/5/1"},
        {"size", "CRD_NONE/1/0/0", "CRD_UNIFORM/1/2/0", "CRD_UNIFORM/1/2/0"},
        {"gravityModifier", "CRD_NONE/1/0/0", "CRD_NORMAL/0/1/1", "CRD_NORMAL/0/1/1"},
        {"drag", "CRD_NONE/0/0/0", "CRD_NONE/0.3/0/0", "CRD_NONE/0.3/0/0"},
        {"sizeModifierX", "0", "1.5", "1.5"},
        {"sizeModifierY", "0", "2", "2"},
        {"sizeModifierZ", "0", "-1", "-1"},
        {"sizeModifier", "0/0/0", "1/2/3", "1/2/3"},
        {"sizeOverTime", "", "50/2", "50/2"},
        {"gravityModifierOverTime", "", "0/2", "0/2"},
        {"dragOverTime", "", "0/0|100/1", "0/0|100/1"},
        {"alphaOverTime", "", "0/1|100/0", "0/1|100/0"},
    });
    ASSERT_NE(particle("both", {"ObjectTemplate.mesh rock"}), nullptr);
    // A property line without an argument reads the value, here from "both", the template made
    // last. A setter answers with an empty string.
    EXPECT_EQ(run("ObjectTemplate.geometry"), "MRMMesh:rock");
    EXPECT_EQ(run("ObjectTemplate.sizeModifierY 4"), "");
    // Setting Y alone leaves X and Z at their initial 0, and the combined getter shows the same
    // three numbers.
    EXPECT_EQ(run("ObjectTemplate.getSizeModifier"), "0/4/0");
}

// Each draw, its sign included, ends before the next begins; constant values take no step.
TEST_F(ParticleTest, AParticleDrawsLifetimeSizeGravityAndDragInThatOrder) {
    ParticleTemplate* plain = particle("plain");
    // Three values vary and gravity does not, so a draw that wrongly moved the generator for a
    // constant would shift the drag that follows it.
    ParticleTemplate* drawn = particle("drawn", {"ObjectTemplate.timeToLive CRD_UNIFORM/1/2/0",
                                                 "ObjectTemplate.size CRD_UNIFORM/3/4/0",
                                                 "ObjectTemplate.gravityModifier CRD_NONE/0.5/0/0",
                                                 "ObjectTemplate.drag CRD_UNIFORM/0.2/0.4/1"});
    ASSERT_NE(drawn, nullptr);
    globalRandom.setSeed(12345);
    // Spawned first on purpose: it must leave the seed untouched, or the second generator below
    // would no longer run in step with the global one.
    Particle* constant = spawn(plain);
    EXPECT_EQ(globalRandom.state(), 12345u) << "a template of constants moves nothing";
    EXPECT_EQ(constant->getTimeToLive(), 10.0f);
    EXPECT_EQ(constant->getSize(), 1.0f);
    EXPECT_EQ(constant->getGravityModifier(), 1.0f);
    EXPECT_EQ(constant->getDrag(), 0.0f);

    // Repeats the expected draws on a separate generator with the same seed. A range is a + (b -
    // a) * u, so u = 0.25 would give a lifetime of 1.25, a size of 3.25 and a drag of 0.25. The
    // comparisons are exact, so these expressions must keep the same order of float operations as
    // the code under test.
    RandomGenerator expected(12345);
    const float lifetime = 1.0f + (2.0f - 1.0f) * expected.uniform();
    const float size = 3.0f + (4.0f - 3.0f) * expected.uniform();
    float drag = 0.2f + (0.4f - 0.2f) * expected.uniform();
    // The sign takes a draw of its own, after the value. Only a draw above 0.5 keeps the drag
    // positive; exactly 0.5 negates it.
    if (!(expected.uniform() > 0.5f)) drag = -drag;
    Particle* p = spawn(drawn);
    EXPECT_EQ(p->getTimeToLive(), lifetime);
    EXPECT_EQ(p->getSize(), size);
    EXPECT_EQ(p->getGravityModifier(), 0.5f);
    EXPECT_EQ(p->getDrag(), drag);
    EXPECT_EQ(globalRandom.state(), expected.state()) << "four steps: two draws, drag and its sign";
    EXPECT_EQ(pointNode(p)->getDrag(), drag) << "the node starts with the drawn drag";
    // The drawn 0.5 is not on the node yet, because gravity reaches it with the first update while
    // drag is there from the start.
    EXPECT_EQ(pointNode(p)->getGravityModifier(), 1.0f) << "and the gravity modifier of a new node";
}

TEST_F(ParticleTest, ItsOneUpdateAppliesTheCurvesToItsNodeAndKillsIt) {
    struct Case {
        std::vector<std::string> lines;
        float dragBefore;
        float gravityAfter;
        float dragAfter;
    };
    // The node gets the particle's value times the curve at birth: gravity 0.5 x 2 = 1, and drag
    // 0.3 x 0 = 0. With its only key at 100, the gravity curve still counts as 1, so 0.5 stays
    // 0.5.
    const Case cases[] = {
        {{}, 0.0f, 1.0f, 0.0f},
        {{"ObjectTemplate.gravityModifier CRD_NONE/0.5/0/0", "ObjectTemplate.gravityModifierOverTime 0/2"},
         0.0f, 1.0f, 0.0f},
        {{"ObjectTemplate.drag CRD_NONE/0.3/0/0"}, 0.3f, 1.0f, 0.3f},
        {{"ObjectTemplate.drag CRD_NONE/0.3/0/0", "ObjectTemplate.dragOverTime 0/0"}, 0.3f, 1.0f, 0.0f},
        // The curves are read at birth: a key later in life changes nothing yet.
        {{"ObjectTemplate.gravityModifier CRD_NONE/0.5/0/0", "ObjectTemplate.gravityModifierOverTime 100/4"},
         0.0f, 0.5f, 0.0f},
        // A lifetime of 0 is read at birth too, not at a fraction that is not a number.
        {{"ObjectTemplate.timeToLive CRD_NONE/0/0/0", "ObjectTemplate.gravityModifierOverTime 0/3"},
         0.0f, 3.0f, 0.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // The counter gives each case a template name of its own.
        ParticleTemplate* t = particle(("curves" + std::to_string(n++)).c_str(), c.lines);
        ASSERT_NE(t, nullptr);
        Particle* p = spawn(t);
        PointPhysicsNode* node = pointNode(p);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(p->getComponent(IID_IPhysicsNode, IID_IPhysicsNode), static_cast<IPhysicsNode*>(node));
        // The particle keeps one reference beside the one its object base holds as a component,
        // and both must be released before the node can go back.
        EXPECT_EQ(node->refCount(), 2) << "the particle's reference and the object's";
        EXPECT_EQ(node->getOwner(), p);
        EXPECT_EQ(node->getDrag(), c.dragBefore);
        EXPECT_TRUE(p->m_flags & hasUpdate);
        EXPECT_FALSE(p->m_flags & hasCollision);
        // Runs the update through the manager, which also deletes the killed particle, so p and
        // node dangle from here on.
        objects->updateObjects(1.0f / 30.0f, p->getUpdateCategory(), 3);
        // The manager deleted the particle after the update: what it set stays on the node only while it lives,
        // so the values are checked on a second particle that is updated but not yet deleted.
        Particle* q = spawn(t);
        // Even a step of zero time ends the particle: its life is one update, whatever lifetime it
        // has drawn.
        q->update(0.0f, 0);
        EXPECT_TRUE(q->isKilled());
        EXPECT_EQ(pointNode(q)->getGravityModifier(), c.gravityAfter);
        EXPECT_EQ(pointNode(q)->getDrag(), c.dragAfter);
        objects->deleteKilledObjects();
    }
    // Covers both routes, the particles the manager deleted by itself and those updated directly.
    EXPECT_EQ(usedOf(particlePool), 0) << "each update ended its particle";
}

// The node is listed from construction to destruction, also for a particle never updated (pre-caching).
TEST_F(ParticleTest, TheNodeIsListedWithTheManagerUntilTheParticleIsDestroyed) {
    ParticleTemplate* t = particle("debris");
    ASSERT_NE(t, nullptr);
    Particle* updated = spawn(t);
    IPhysicsNode* node = updated->getNode();
    EXPECT_EQ(world.listed(), (std::vector<IPhysicsNode*>{node}));
    updated->update(0.0f, 0);
    EXPECT_EQ(world.listed(), (std::vector<IPhysicsNode*>{node})) << "killed, not yet destroyed";
    objects->deleteKilledObjects();
    EXPECT_TRUE(world.listed().empty());

    // Being used does not clear the pre-cache flag; the two bits stand side by side, and the used
    // one is what keeps "debris" out of the pre-caching below.
    EXPECT_EQ(t->getFlags() & (preCacheObject | templateHasBeenUsed), preCacheObject | templateHasBeenUsed)
        << "a particle's init marked the template used";
    ParticleTemplate* fresh = particle("fresh");
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->getFlags() & preCacheObject);
    manager->preCacheTemplates();
    EXPECT_EQ(world.listed().size(), 1u) << "pre-caching made one particle, of the template not used yet";
    EXPECT_TRUE(fresh->getFlags() & templateHasBeenUsed);
    // No update or kill is needed first, because pre-caching leaves its particle already killed.
    objects->deleteKilledObjects();
    EXPECT_TRUE(world.listed().empty());
    EXPECT_EQ(world.nodesOut(), 0);
}

TEST_F(ParticleTest, SizeAndAlphaReachAMeshOnlyWhereTheTemplateAsksForThem) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool scaleable;
        bool sphereDrag;  // the owner flag that skips both
        std::vector<std::string> scales;
        std::vector<int> alphas;
    };
    // In "scaled", the positive X modifier gives 2 x 3 = 6, while the 0 and -1 axes stay at 1. A
    // size curve without a modifier sends no scale. Alpha is sent only below 1: 0.5 x 255 = 127.5
    // is cut to 127, while "opaque" and "late" both read 1 at birth and send nothing.
    const Case cases[] = {
        {"none", {"ObjectTemplate.sizeOverTime 0/5"}, true, false, {}, {}},
        // s = 2 (curve) x 1.5 (size); only the positive modifiers scale their axes.
        {"scaled", {"ObjectTemplate.sizeModifier 2/0/-1", "ObjectTemplate.size CRD_NONE/1.5/0/0",
                    "ObjectTemplate.sizeOverTime 0/2"},
         true, false, {"6/1/1"}, {}},
        {"unscaleable", {"ObjectTemplate.sizeModifier 1/1/1"}, false, false, {}, {}},
        {"opaque", {"ObjectTemplate.alphaOverTime 0/1"}, true, false, {}, {}},
        {"half", {"ObjectTemplate.alphaOverTime 0/0.5"}, true, false, {}, {127}},
        {"late", {"ObjectTemplate.alphaOverTime 10/0"}, true, false, {}, {}},
        {"skipped", {"ObjectTemplate.sizeModifier 1/1/1", "ObjectTemplate.alphaOverTime 0/0.5"}, true, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleTemplate* t = particle(c.name, c.lines);
        ASSERT_NE(t, nullptr);
        // Declared inside the loop, so each case starts with empty records. The particle must let
        // go of it before the iteration ends.
        ScaledMesh mesh;
        mesh.scaleable = c.scaleable;
        Particle* p = spawn(t);
        p->setComponent(IID_IGeometryComponent, mesh.base());
        if (c.sphereDrag) p->setFlags(c_sphereDragFlag, 0);
        p->update(0.0f, 0);
        EXPECT_EQ(mesh.scales, c.scales);
        EXPECT_EQ(mesh.alphas, c.alphas);
        if (c.sphereDrag) {
            EXPECT_EQ(pointNode(p)->getGravityModifier(), 1.0f) << "the curves still reach the node";
        }
        // Detaches the stack mesh while it still exists; the killed particle lives on until the
        // deletion on the next line.
        p->setComponent(IID_IGeometryComponent, nullptr);
        objects->deleteKilledObjects();
    }
}

TEST_F(ParticleTest, WithoutANodeManagerTheParticleReportsItFatally) {
    ParticleTemplate* t = particle("lonely");
    ASSERT_NE(t, nullptr);
    // The template was made beforehand, so only the particle's creation meets the missing manager.
    vdtest::RestoreGlobal<IPhysicsNodeManager*> none(physicsNodeManager, nullptr);
    vdtest::LogCapture log({c_DTError});
    Particle* p = spawn(t);
    EXPECT_TRUE(log.contains("No physicsNodeManager allocated."));
    EXPECT_NE(p->getNode(), nullptr) << "the node stays with the particle";
    // No update runs here, so the kill is explicit. Deleting the particle inside this scope also
    // takes its destruction through the case without a manager, and the fixture still expects the
    // node back.
    p->kill();
    objects->deleteKilledObjects();
}

TEST_F(ParticleTest, ParticlesComeFromTheirPoolWhichChainsBeyond4096) {
    ParticleTemplate* t = particle("swarm");
    ASSERT_NE(t, nullptr);
    const int32_t before = usedOf(particlePool);
    std::vector<Particle*> made;
    // One more than a single pool holds, so the last particle has to come from a chained pool.
    for (int i = 0; i < 4097; ++i) made.push_back(spawn(t));
    EXPECT_EQ(usedOf(particlePool), before + 4097);
    ASSERT_NE(static_cast<MemoryPool*>(particlePool)->chainedPool(), nullptr);
    EXPECT_EQ(pool.used(), 0) << "none came from the world's pool";
    // The update is what kills each particle. The slots return at the deletion below, from the
    // chained pool as well as the first.
    for (Particle* p : made) p->update(0.0f, 0);
    objects->deleteKilledObjects();
    EXPECT_EQ(usedOf(particlePool), before);
    EXPECT_EQ(world.nodesOut(), 0);
}

}  // namespace
}  // namespace particletest
}  // namespace worldtest
