/*
 * Checks sprite particle templates and their objects: the script text they save, the properties
 * they read back, when their settings are prepared, and how long an object and its geometry live.
 * Template, object and geometry share one settings object, which the first geometry or certain
 * setters prepare. Unlike a plain particle, a sprite object is not updated until its update flag
 * is set, and after requestKill() it ends only at its next update. That update gives up the
 * geometry, while the pool slot returns when the killed objects are deleted.
 */
#include "Engine/World/Effects/SpriteParticle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EffectsFixture.h"
#include "Engine/Geom/Mesh/ParticleSystem.h"
#include "Engine/Fx/EffectBundleTemplate.h"
#include "Engine/World/ViewModifierWalk.h"

namespace worldtest {
namespace spriteparticletest {
namespace {

// The two lines a sprite template writes whatever its values are. An empty colour curve leaves a
// space before the newline, and that space is part of the expected text.
constexpr const char* c_freshLines =
    "ObjectTemplate.initRotation CRD_NONE/1/0/0\nObjectTemplate.colorRGBAOverTime \n";

class SpriteParticleTest : public EffectsFixture {
protected:
    // Several tests leave objects alive on purpose and rely on this cleanup. Removal has to come
    // before the deletion, and the pool count after both.
    ~SpriteParticleTest() override {
        objects->removeAllObjects();
        objects->deleteKilledObjects();
        EXPECT_EQ(usedOf(spriteParticlePool), 0) << "a sprite object was not given back";
    }

    // As the lines name no template, they must follow the creation directly. A failed creation
    // gives null and runs none of them.
    SpriteParticleNewTemplate* sprite(const char* name, const std::vector<std::string>& lines = {}) {
        auto* t = made<SpriteParticleNewTemplate>("SpriteParticle", name);
        if (t) runAll(lines);
        return t;
    }
    // Creating and initialising are separate steps, and the tests want an object that has had
    // both. It belongs to the object manager, so tests end it with a kill and never delete it
    // themselves.
    SpriteParticleNew* spawn(SpriteParticleNewTemplate* t) {
        auto* object = static_cast<SpriteParticleNew*>(t->createObject());
        object->init();
        return object;
    }
    // Counts the geometries of the whole process, so tests compare it with a count taken
    // beforehand and not with 0.
    static size_t liveSystems() { return geom::ParticleSystem::all().size(); }
};

TEST_F(SpriteParticleTest, TheWriterPutsEachLineUnderItsConditionInTheOrderOfTheList) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* written;  // after the base line
    };
    // Most lines appear only for a changed value, with some extra conditions. A mip map setting of
    // 0 is dropped without a texture and follows the texture line when there is one, although the
    // script set it first. With 4 frames the whole animation group is written, its default values
    // included; with 1 frame none of it is, not even a set speed curve. The count -1 wraps to 2^32
    // - 1 and is saved as 4294967295. Blend modes go between the rotation and the colour line.
    const Case cases[] = {
        {"fresh", {}, c_freshLines},
        {"colliding",
         {"ObjectTemplate.hasCollisionPhysics 1", "ObjectTemplate.hasResponsePhysics 1"},
         "ObjectTemplate.hasCollisionPhysics 1\nObjectTemplate.hasResponsePhysics 1\n"
         "ObjectTemplate.initRotation CRD_NONE/1/0/0\nObjectTemplate.colorRGBAOverTime \n"},
        // Only kind and a are compared: b and the sign of a default lifetime are not saved.
        {"lifetimeB", {"ObjectTemplate.timeToLive CRD_NONE/10/5/1"}, c_freshLines},
        {"moving",
         {"ObjectTemplate.drag CRD_NONE/0.5/0/0", "ObjectTemplate.gravityModifier CRD_UNIFORM/1/2/0",
          "ObjectTemplate.size CRD_NONE/3/0/0", "ObjectTemplate.timeToLive CRD_NONE/4/0/0",
          "ObjectTemplate.dragOverTime 0/0", "ObjectTemplate.gravityModifierOverTime 50/2",
          "ObjectTemplate.sizeOverTime 100/3"},
         "ObjectTemplate.timeToLive CRD_NONE/4/0/0\nObjectTemplate.size CRD_NONE/3/0/0\n"
         "ObjectTemplate.gravityModifier CRD_UNIFORM/1/2/0\nObjectTemplate.drag CRD_NONE/0.5/0/0\n"
         "ObjectTemplate.sizeOverTime 100/3\nObjectTemplate.gravityModifierOverTime 50/2\n"
         "ObjectTemplate.dragOverTime 0/0\n"
         "ObjectTemplate.initRotation CRD_NONE/1/0/0\nObjectTemplate.colorRGBAOverTime \n"},
        // Mip maps are written only right after a texture.
        {"mipMapsAlone", {"ObjectTemplate.useMipMaps 0"}, c_freshLines},
        {"textured",
         {"ObjectTemplate.useMipMaps 0", "ObjectTemplate.texture smoke"},
         "ObjectTemplate.texture smoke\nObjectTemplate.useMipMaps 0\n"
         "ObjectTemplate.initRotation CRD_NONE/1/0/0\nObjectTemplate.colorRGBAOverTime \n"},
        {"turned",
         {"ObjectTemplate.turnsInMovingDirection 1", "ObjectTemplate.useUVRotation 1",
          "ObjectTemplate.initRotation CRD_UNIFORM/0/360/0", "ObjectTemplate.XYSizeRatio CRD_NONE/2/0/0",
          "ObjectTemplate.rotationSpeed CRD_NONE/0.5/0/0", "ObjectTemplate.XYSizeRatioOverTime 0/2",
          "ObjectTemplate.rotationSpeedOverTime 100/0"},
         "ObjectTemplate.turnsInMovingDirection 1\nObjectTemplate.initRotation CRD_UNIFORM/0/360/0\n"
         "ObjectTemplate.useUVRotation 1\nObjectTemplate.XYSizeRatio CRD_NONE/2/0/0\n"
         "ObjectTemplate.rotationSpeed CRD_NONE/0.5/0/0\nObjectTemplate.XYSizeRatioOverTime 0/2\n"
         "ObjectTemplate.rotationSpeedOverTime 100/0\nObjectTemplate.colorRGBAOverTime \n"},
        // The default blend modes are not written; any other is, by name.
        {"defaultBlends",
         {"ObjectTemplate.srcBlendMode BMSourceAlpha", "ObjectTemplate.destBlendMode BMInvSourceAlpha"},
         c_freshLines},
        {"destOne",
         {"ObjectTemplate.destBlendMode BMOne"},
         "ObjectTemplate.initRotation CRD_NONE/1/0/0\nObjectTemplate.destBlendMode BMOne\n"
         "ObjectTemplate.colorRGBAOverTime \n"},
        {"srcOne",
         {"ObjectTemplate.srcBlendMode BMOne"},
         "ObjectTemplate.initRotation CRD_NONE/1/0/0\nObjectTemplate.srcBlendMode BMOne\n"
         "ObjectTemplate.colorRGBAOverTime \n"},
        {"coloured",
         {"ObjectTemplate.colorRGBAOverTime 0/255/255/255/255|100/255/0/0/0",
          "ObjectTemplate.alphaTestRef CRD_NONE/0.5/0/0", "ObjectTemplate.alphaTestRefOverTime 0/1|100/0",
          "ObjectTemplate.hasStaticColor 1"},
         "ObjectTemplate.initRotation CRD_NONE/1/0/0\n"
         "ObjectTemplate.colorRGBAOverTime 0/255/255/255/255|100/255/0/0/0\n"
         "ObjectTemplate.alphaTestRef CRD_NONE/0.5/0/0\nObjectTemplate.alphaTestRefOverTime 0/1|100/0\n"
         "ObjectTemplate.hasStaticColor 1\n"},
        // The animation group only above one frame, the speed curve only with a key.
        {"oneFrame",
         {"ObjectTemplate.numAnimationFrames 1", "ObjectTemplate.animationSpeedOverTime 0/2"},
         c_freshLines},
        {"fourFrames",
         {"ObjectTemplate.numAnimationFrames 4"},
         "ObjectTemplate.initRotation CRD_NONE/1/0/0\nObjectTemplate.colorRGBAOverTime \n"
         "ObjectTemplate.numAnimationFrames 4\nObjectTemplate.initAnimationFrame CRD_NONE/1/0/0\n"
         "ObjectTemplate.animationSpeed CRD_NONE/1/0/0\n"},
        {"animated",
         {"ObjectTemplate.numAnimationFrames 4", "ObjectTemplate.animationSpeedOverTime 0/2",
          "ObjectTemplate.initAnimationFrame CRD_UNIFORM/0/3/0", "ObjectTemplate.animationSpeed CRD_NONE/2/0/0"},
         "ObjectTemplate.initRotation CRD_NONE/1/0/0\nObjectTemplate.colorRGBAOverTime \n"
         "ObjectTemplate.numAnimationFrames 4\nObjectTemplate.initAnimationFrame CRD_UNIFORM/0/3/0\n"
         "ObjectTemplate.animationSpeed CRD_NONE/2/0/0\nObjectTemplate.animationSpeedOverTime 0/2\n"},
        // -1 frames is the largest unsigned count.
        {"allFrames",
         {"ObjectTemplate.numAnimationFrames -1"},
         "ObjectTemplate.initRotation CRD_NONE/1/0/0\nObjectTemplate.colorRGBAOverTime \n"
         "ObjectTemplate.numAnimationFrames 4294967295\nObjectTemplate.initAnimationFrame CRD_NONE/1/0/0\n"
         "ObjectTemplate.animationSpeed CRD_NONE/1/0/0\n"},
    };
    for (const Case& c : cases) {
        SpriteParticleNewTemplate* t = sprite(c.name, c.lines);
        ASSERT_NE(t, nullptr) << c.name;
        RecordingStream out;
        ASSERT_TRUE(t->saveAsScript(&out)) << c.name;
        const std::string base = std::string("ObjectTemplate.create SpriteParticle ") + c.name + "\n";
        // Two writes even for a fresh template, because its fixed lines are never empty. The
        // assertion also guards the indexing below.
        ASSERT_EQ(out.writes.size(), 2u) << c.name << ": the base lines and the sprite's, each one write";
        EXPECT_EQ(out.writes[0], base) << c.name;
        EXPECT_EQ(out.writes[1], c.written) << c.name;
    }
}

TEST_F(SpriteParticleTest, ThePropertiesReadBackWhatWasSetFromANewTemplatesValues) {
    // Each row gives the property, its initial value, the value set and the value read back. Here
    // the response physics starts at 0 and keeps what it is given. Blend mode names are matched
    // without regard to case and read back in their proper spelling. A frame count of -1 reads
    // back as -1, although the saved script shows it unsigned.
    expectPropertiesReadBack("SpriteParticle", {
        {"hasCollisionPhysics", "0", "1", "1"},
        {"hasResponsePhysics", "0", "1", "1"},
        {"timeToLive", "CRD_NONE/10/0/0", "CRD_NONE/10/5/1", "CRD_NONE/10/5/1"},
        {"size", "CRD_NONE/1/0/0", "CRD_UNIFORM/1/2/0", "CRD_UNIFORM/1/2/0"},
        {"gravityModifier", "CRD_NONE/1/0/0", "CRD_NONE/0.5/0/0", "CRD_NONE/0.5/0/0"},
        {"drag", "CRD_NONE/0/0/0", "CRD_NORMAL/1/2/0", "CRD_NORMAL/1/2/0"},
        {"sizeOverTime", "", "50/2", "50/2"},
        {"gravityModifierOverTime", "", "0/2", "0/2"},
        {"dragOverTime", "", "100/0", "100/0"},
        {"texture", "", "smoke", "smoke"},
        {"useMipMaps", "1", "0", "0"},
        {"turnsInMovingDirection", "0", "1", "1"},
        {"useUVRotation", "0", "1", "1"},
        {"initRotation", "CRD_NONE/1/0/0", "CRD_UNIFORM/0/360/1", "CRD_UNIFORM/0/360/1"},
        {"srcBlendMode", "BMSourceAlpha", "bminvsourcealpha", "BMInvSourceAlpha"},
        {"destBlendMode", "BMInvSourceAlpha", "BMOne", "BMOne"},
        {"initAnimationFrame", "CRD_NONE/1/0/0", "CRD_UNIFORM/0/3/0", "CRD_UNIFORM/0/3/0"},
        {"numAnimationFrames", "0", "-1", "-1"},
        {"animationSpeed", "CRD_NONE/1/0/0", "CRD_NONE/2/0/0", "CRD_NONE/2/0/0"},
        {"animationSpeedOverTime", "", "0/2", "0/2"},
        {"XYSizeRatioOverTime", "", "0/2|100/1", "0/2|100/1"},
        {"rotationSpeedOverTime", "", "100/0", "100/0"},
        {"XYSizeRatio", "CRD_NONE/1/0/0", "CRD_NONE/2/0/0", "CRD_NONE/2/0/0"},
        {"rotationSpeed", "CRD_NONE/1/0/0", "CRD_EXPONENTIAL/1/0/0", "CRD_EXPONENTIAL/1/0/0"},
        {"colorRGBAOverTime", "", "0/255/255/255/255|100/255/0/0/0", "0/255/255/255/255|100/255/0/0/0"},
        {"alphaTestRef", "CRD_NONE/0/0/0", "CRD_NONE/0.5/0/0", "CRD_NONE/0.5/0/0"},
        {"alphaTestRefOverTime", "", "0/1|100/0", "0/1|100/0"},
        {"hasStaticColor", "0", "1", "1"},
    });
    SpriteParticleNewTemplate* t = sprite("rotated", {"ObjectTemplate.useUVRotation 1"});
    ASSERT_NE(t, nullptr);
    // UV rotation acts on the shared settings as well as on the property, and shows there as four
    // corners per particle.
    EXPECT_EQ(t->getParticleSystemTemplate()->getCornerCount(), 4u);
    // The order matters: 4 turns the animation on, and the 0 after it must not turn it off.
    runAll({"ObjectTemplate.numAnimationFrames 4", "ObjectTemplate.numAnimationFrames 0"});
    EXPECT_TRUE(t->getParticleSystemTemplate()->isAnimated()) << "a later 0 leaves the animation on";
    // An unknown name is answered with an error text, and the mode read afterwards is still the
    // default.
    EXPECT_EQ(run("ObjectTemplate.srcBlendMode bmnothing"), "Argument 1 is not a valid kesk::orn2::rend::BlendMode!");
    EXPECT_EQ(run("ObjectTemplate.srcBlendMode"), "BMSourceAlpha") << "a word that names no mode changes nothing";
}

// A blend mode or UV rotation set first prepares the settings, which folds the lifetime's ends together once; a
// texture or a frame count does not, and neither does anything on a template already prepared.
TEST_F(SpriteParticleTest, APreparingSetterFoldsTheLifetimeOnlyOnAnUnpreparedTemplate) {
    struct Case {
        // Run straight after the lifetime line, so it meets a template whose lifetime is set but
        // whose settings may not be prepared.
        const char* setter;
        const char* unprepared;  // timeToLive afterwards on a new template
    };
    // Folding copies a over b and clears the sign while the kind stays, so 2/4/1 becomes 2/2/0 and
    // a uniform draw can then give only 2. The UV rotation folds even when it is set to 0, the
    // value it already has: the call itself prepares, not the change.
    const Case cases[] = {
        {"ObjectTemplate.srcBlendMode BMOne", "CRD_UNIFORM/2/2/0"},
        {"ObjectTemplate.destBlendMode BMOne", "CRD_UNIFORM/2/2/0"},
        {"ObjectTemplate.useUVRotation 0", "CRD_UNIFORM/2/2/0"},
        {"ObjectTemplate.texture smoke", "CRD_UNIFORM/2/4/1"},
        {"ObjectTemplate.numAnimationFrames 4", "CRD_UNIFORM/2/4/1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setter);
        // The returned pointer is needed only for the check, since the next line reads the
        // lifetime from the template made last.
        ASSERT_NE(sprite(("fresh" + std::to_string(n)).c_str(),
                         {"ObjectTemplate.timeToLive CRD_UNIFORM/2/4/1", c.setter}),
                  nullptr);
        EXPECT_EQ(run("ObjectTemplate.timeToLive"), c.unprepared);
        // An object prepares the template: the same pair then leaves the lifetime as set.
        SpriteParticleNewTemplate* t = sprite(("prepared" + std::to_string(n++)).c_str());
        ASSERT_NE(t, nullptr);
        // Creating the geometry prepares the settings, so the folding has already happened, on the
        // default lifetime. The killed object can wait for the fixture's cleanup.
        spawn(t)->kill();
        // The lifetime is set after the preparation, so none of the setters may fold it any more,
        // and 2/4 must come back unchanged.
        runAll({"ObjectTemplate.timeToLive CRD_UNIFORM/2/4/0", c.setter});
        EXPECT_EQ(run("ObjectTemplate.timeToLive"), "CRD_UNIFORM/2/4/0");
    }
}

TEST_F(SpriteParticleTest, ANewObjectHoldsOneEmptyGeometryOfItsTemplate) {
    SpriteParticleNewTemplate* t = sprite("puff");
    ASSERT_NE(t, nullptr);
    const size_t before = liveSystems();
    SpriteParticleNew* object = spawn(t);
    geom::ParticleSystem* system = object->getParticleSystem();
    ASSERT_NE(system, nullptr);
    // The cast gives the address of the interface part, which is what the component lookup
    // returns.
    EXPECT_EQ(object->getComponent(geom::IID_IGeometry, geom::IID_IGeometry), static_cast<geom::IGeometry*>(system));
    EXPECT_EQ(system->getParticleTemplate(), t->getParticleSystemTemplate());
    EXPECT_EQ(system->getNumParticles(), 0u);
    EXPECT_EQ(liveSystems(), before + 1);
    // addRef answers the new count, so 2 means that one reference existed before. The release
    // after it restores that count; without it the geometry would outlive its object.
    EXPECT_EQ(system->addRef(), 2u) << "the object holds one reference";
    system->release();
    EXPECT_EQ(object->getRadius(), 1.0f);
    EXPECT_TRUE(object->m_flags & ownPhysicsNode);
    EXPECT_TRUE(object->m_flags & visible) << "as init leaves it";
    EXPECT_FALSE(object->m_flags & hasUpdate) << "not updated until somebody asks";
    EXPECT_TRUE(t->getParticleSystemTemplate()->isPrepared()) << "the first geometry prepared the settings";
    // An absolute count works here because each test's fixture checks that it left the pool empty.
    EXPECT_EQ(usedOf(spriteParticlePool), 1);
    EXPECT_EQ(pool.used(), 0) << "not from the world's pool";
}

TEST_F(SpriteParticleTest, AnObjectWithoutParticlesIdlesAndEndsAtTheFirstUpdateAfterAKillRequest) {
    SpriteParticleNewTemplate* t = sprite("puff");
    ASSERT_NE(t, nullptr);
    const size_t before = liveSystems();
    SpriteParticleNew* object = spawn(t);

    // A new object has this flag off, so it is set first to let the check below see the update
    // clear it.
    object->setFlags(hasUpdate, 0);
    object->update(0.1f, 3);
    // The masked value is zero only when all three flags are off, so one check covers them.
    EXPECT_FALSE(object->m_flags & (visible | inGrid | hasUpdate)) << "idle: hidden, out of the grid, not updated";
    EXPECT_FALSE(object->isKilled());
    // Going idle is not ending: the object keeps its geometry and can still take particles.
    ASSERT_NE(object->getParticleSystem(), nullptr);

    object->requestKill();
    EXPECT_FALSE(object->isKilled()) << "a request alone ends nothing";
    // The idle update cleared the flag, so it must be set again or the manager's pass would not
    // reach the object and the kill request would stay open.
    object->setFlags(hasUpdate, 0);
    // The object is deleted inside this call and the pointer dangles afterwards; its update
    // category is read before the call starts.
    objects->updateObjects(0.1f, object->getUpdateCategory(), 3);
    EXPECT_EQ(liveSystems(), before) << "the geometry was given up at that update";
    EXPECT_EQ(usedOf(spriteParticlePool), 0) << "and the manager deleted the object after it";

    // The end also runs on an object the manager does not delete yet: a second update finds nothing to do.
    SpriteParticleNew* second = spawn(t);
    second->requestKill();
    second->setFlags(hasUpdate, 0);
    // Called directly and not through the manager, so the killed object stays in memory and its
    // state can be examined.
    second->update(0.1f, 3);
    EXPECT_TRUE(second->isKilled());
    EXPECT_EQ(second->getParticleSystem(), nullptr);
    EXPECT_EQ(second->getComponent(geom::IID_IGeometry, geom::IID_IGeometry), nullptr);
    EXPECT_EQ(liveSystems(), before);
    second->update(0.1f, 3);
    // With the geometry gone there is nowhere to put a particle, and the call must not create a
    // new one; the count below confirms it.
    second->addParticle(Vec3(1, 2, 3), Vec3(), 1.0f);
    EXPECT_EQ(liveSystems(), before);
    objects->deleteKilledObjects();
    // The geometry was already released by the ending update, so the destructor has to cope with a
    // null one.
    EXPECT_EQ(usedOf(spriteParticlePool), 0) << "its destruction released nothing twice";
}

TEST_F(SpriteParticleTest, PreCachingMakesAndKillsOneObjectWhoseDestructionReleasesItsGeometry) {
    SpriteParticleNewTemplate* t = sprite("cached");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->getFlags() & preCacheObject);
    const size_t before = liveSystems();
    // The object is killed without having been updated, so its geometry is still there and only
    // the destructor can release it.
    manager->preCacheTemplates();
    EXPECT_TRUE(t->getFlags() & templateHasBeenUsed);
    EXPECT_EQ(usedOf(spriteParticlePool), 1) << "killed, not yet deleted";
    EXPECT_EQ(liveSystems(), before + 1);
    objects->deleteKilledObjects();
    EXPECT_EQ(liveSystems(), before);
    EXPECT_EQ(usedOf(spriteParticlePool), 0);
    // The used flag set by the first pass is what skips the template, although its pre-cache flag
    // was set too.
    manager->preCacheTemplates();
    EXPECT_EQ(usedOf(spriteParticlePool), 0) << "a used template is not pre-cached again";
}

// The template goes (a level's templates are removed) while its object still shows its geometry: the geometry's
// settings stay readable until the object gives the geometry up.
TEST_F(SpriteParticleTest, ATemplateRemovedWhileAnObjectHoldsItsGeometryLeavesTheSettingsAlive) {
    SpriteParticleNewTemplate* t = sprite("gone", {"ObjectTemplate.size CRD_NONE/3/0/0"});
    ASSERT_NE(t, nullptr);
    SpriteParticleNew* object = spawn(t);
    // A borrowed pointer: it takes no reference and stays valid only while the object holds the
    // geometry.
    geom::ParticleSystem* system = object->getParticleSystem();
    // From here on t must not be used. The settings are reached through the geometry instead,
    // where the size of 3 is still readable.
    manager->removeTemplate(t);
    EXPECT_EQ(manager->getTemplate("gone"), nullptr);
    EXPECT_EQ(system->getParticleTemplate()->m_size.a, 3.0f);
    EXPECT_EQ(system->getParticleTemplate()->instances().size(), 1u);
    object->requestKill();
    object->setFlags(hasUpdate, 0);
    // Ends the object without its template in the manager. The geometry loses its last reference
    // here, so system dangles after this line.
    object->update(0.1f, 3);
    EXPECT_EQ(object->getParticleSystem(), nullptr);
    objects->deleteKilledObjects();
}

TEST_F(SpriteParticleTest, ObjectsComeFromTheirPoolWhichChainsBeyond4096) {
    SpriteParticleNewTemplate* t = sprite("cloud");
    ASSERT_NE(t, nullptr);
    const size_t before = liveSystems();
    // Killing at once does not free a slot, so the objects still pile up to 4097, one more than a
    // single pool holds.
    for (int i = 0; i < 4097; ++i) spawn(t)->kill();
    EXPECT_EQ(usedOf(spriteParticlePool), 4097);
    ASSERT_NE(static_cast<MemoryPool*>(spriteParticlePool)->chainedPool(), nullptr);
    EXPECT_EQ(liveSystems(), before + 4097);
    // One pass returns the slots of both pools and releases the geometries, which had seen no
    // update.
    objects->deleteKilledObjects();
    EXPECT_EQ(usedOf(spriteParticlePool), 0);
    EXPECT_EQ(liveSystems(), before);
}

// An effect bundle's stand-in: it answers its one part as its first child, as a bundle's tree would.
class BundleStandIn final : public PooledObject<BundleStandIn, BObject<IObject>> {
public:
    using PooledObject::PooledObject;
    // Answers the object interface and nothing else, so a query for a view modifier gets null from
    // the bundle itself.
    IBase* queryInterface(uint32_t iid) override { return iid == IID_IObject ? interfaceOf<IObject>(this) : nullptr; }
    IObject* getFirstChild() override { return part; }

    // A plain pointer that holds no reference; the test sets it after construction, and until then
    // the bundle has no child.
    IObject* part = nullptr;
};

// The walk over an effect bundle hands its parts the value, which the sprite object keeps.
TEST_F(SpriteParticleTest, TheViewModifierWalkOverABundleReachesTheSpriteObject) {
    SpriteParticleNewTemplate* t = sprite("spark");
    ASSERT_NE(t, nullptr);
    SpriteParticleNew* object = spawn(t);
    // Starts at 0, so the 7 found later can only have come from the walk.
    EXPECT_EQ(object->getViewModifier(), 0u);
    auto* modifier = static_cast<geom::IViewModifier*>(object->queryInterface(geom::IID_IViewModifier));
    ASSERT_NE(modifier, nullptr);
    EXPECT_EQ(modifier->getFov(), geom::c_noFov);

    // Answers the class id of an effect bundle's template, so that the walk takes the object made
    // from it for a bundle.
    struct EffectBundleTemplateId final : FakeTemplate {
        EffectBundleTemplateId() : FakeTemplate("bundle") {}
        uint32_t getClassId() override { return fx::CID_EffectBundleTemplate; }
    } bundleTemplate;
    auto* bundle = new BundleStandIn(&bundleTemplate);
    bundle->part = object;
    // The value is given to the bundle and read from its part, so the check passes only if the
    // walk went down to the child.
    setViewModifierOfTree(bundle, 7);
    EXPECT_EQ(object->getViewModifier(), 7u);
    bundle->kill();
    // The bundle was built with the address of a template on this function's stack, so it has to
    // be destroyed before the test returns and not in the fixture's cleanup.
    objects->deleteKilledObjects();
}

}  // namespace
}  // namespace spriteparticletest
}  // namespace worldtest
