/*
 * Drives emitter templates and emitters through the console, then reads back their script, fields
 * and spawn requests. Commands create and fill a template, the template makes an emitter, and
 * hand-made updates advance its age against its next spawn time. A fake game, put into the global
 * game pointer for the length of a test, records what the emitter asks for and may make the child.
 * Most timing tests first let one update start a cycle, then set the age or the spawn clock by
 * hand to bring about the moment they need. Template commands act on the template created last, so
 * the order of creation and property lines matters.
 */
#include "Engine/World/Effects/Emitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EffectsFixture.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/Effects/SpriteParticle.h"
#include "support/NeutralSimpleObjectGame.h"
#include "support/TestTerrain.h"

namespace worldtest {
namespace emittertest {
namespace {

// The networked game the spawn effects need: it makes each child it is asked for, placed as asked (or none while
// `refuse` is raised), and keeps the requests.
class SpawningGame final : public testsupport::NeutralSimpleObjectGame {
public:
    // What the emitter asked for, kept apart from what was made, so placement can be checked even
    // when no child comes out.
    struct Request {
        std::string templateName;
        Vec3 position;
        Vec3 rotation;
    };

    // Tests flip this between updates; when it is false a spawn effect neither keeps time nor
    // obeys the stop message.
    bool isNetworked() override { return networked; }
    // The request is written down before the refusal is looked at, so a refused child still counts
    // in `requests` but not in `made`. A null template is recorded under an empty name. The
    // transform is set before init(), so the child is already in place when it initialises.
    IObject* createObjectAt(IObjectTemplate* t, const Vec3& position, const Vec3& rotation) override {
        requests.push_back({t ? t->getName() : "", position, rotation});
        if (refuse || !t) return nullptr;
        IObject* object = t->createObject();
        if (!object) return nullptr;
        object->setTransform(placement(position, rotation));
        object->init();
        made.push_back(object);
        return object;
    }

    // True at the start because the emitters under test act only in a networked game; the offline
    // cases lower it themselves.
    bool networked = true;
    bool refuse = false;
    // Grows over the whole test and is not cleared between emitters, so sizes and indexes count
    // from the start of the test.
    std::vector<Request> requests;
    // Plain pointers in order of creation, valid only until the objects are deleted.
    std::vector<IObject*> made;
};

// Adds to the effects fixture a game that can make children, faked physics and the recording part,
// with helpers that go from a bare template to an emitter in mid-cycle.
class EmitterTest : public EffectsFixture {
protected:
    // The type name has to be put on each test's own template manager, and the same call empties
    // the list of messages left by an earlier test.
    EmitterTest() { registerRecordingPart(*manager); }
    // This body runs before the members and the base fixture are torn down, so the emitters die
    // while the fake game and physics still stand. Deleting them here rather than leaving it to
    // the base also lets the pool be counted: a count above 0 means an emitter outlived its
    // deletion.
    ~EmitterTest() override {
        objects->removeAllObjects();
        objects->deleteKilledObjects();
        EXPECT_EQ(usedOf(emitterPool), 0) << "an emitter was not given back";
    }

    // The lines are run straight after the creation, while the new template is still the one the
    // commands act on. Gives null when the created template is not an emitter template, and the
    // lines are then not run.
    EmitterTemplate* emitterTemplate(const char* name, const std::vector<std::string>& lines = {}) {
        auto* t = made<EmitterTemplate>("Emitter", name);
        if (t) runAll(lines);
        return t;
    }
    // Initialised but not yet updated: its lifetime and age are both 0, which the first update
    // takes as a finished cycle.
    Emitter* emitter(const char* name, const std::vector<std::string>& lines = {}) {
        EmitterTemplate* t = emitterTemplate(name, lines);
        if (!t) return nullptr;
        auto* e = static_cast<Emitter*>(t->createObject());
        e->init();
        return e;
    }
    // A looping spawn effect whose first update has started a cycle of 10 s (or the lifetime given).
    Emitter* running(const char* name, std::vector<std::string> lines = {}) {
        // Put in front of the caller's lines, so a line of the caller that sets the same property
        // comes later and wins.
        lines.insert(lines.begin(), {"ObjectTemplate.isSpawnEffect 1", "ObjectTemplate.looping 1"});
        Emitter* e = emitter(name, lines);
        // This update only restarts the cycle. Its 1/30 s is not added to the age, so the emitter
        // is handed over at age 0 with its delay whole and its first spawn time drawn.
        if (e) e->update(1.0f / 30.0f, 3);
        return e;
    }
    // Makes the new template the one that commands act on, so it must not come between an emitter
    // template's creation and its property lines.
    IObjectTemplate* childTemplate(const char* type, const char* name, const std::vector<std::string>& lines = {}) {
        EXPECT_EQ(run(std::string("ObjectTemplate.create ") + type + " " + name), name);
        runAll(lines);
        return manager->getTemplate(name);
    }

    ScopedPhysicsFakes physics;
    SpawningGame game;
    // Declared after `game`, so on destruction the global pointer is put back before the game it
    // points to goes.
    vdtest::RestoreGlobal<ISimpleObjectGame*> m_game{simpleObjectGame, &game};
};

// Compares the emitter's part of the script as a single text, so a missing line, an extra line or
// a changed order fails alike.
TEST_F(EmitterTest, TheWriterPutsTheEmittersLinesAfterTheSimpleObjectsInTheirOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* written;  // the emitter's own write
    };
    // Two lines appear in each case: the template name, even when empty, and startRotation, even
    // at its fresh value. Other properties show up once they differ from a new template's:
    // timeToLive 10 is left out and 5 is written, while a rotationalSpeedInDof of 0 is written
    // because a new template has 1. The case "everything" sets its properties in the reverse of
    // the written order, so the order of the output cannot come from the order of the input.
    const Case cases[] = {
        {"fx1", {}, "ObjectTemplate.template \nObjectTemplate.startRotation CRD_NONE/1/0/0\n"},
        {"named",
         {"ObjectTemplate.template spark"},
         "ObjectTemplate.template spark\nObjectTemplate.startRotation CRD_NONE/1/0/0\n"},
        // The scale is written only with the speed it scales, right after it.
        {"scaleAlone",
         {"ObjectTemplate.emitterSpeedScale 2"},
         "ObjectTemplate.template \nObjectTemplate.startRotation CRD_NONE/1/0/0\n"},
        {"speedy",
         {"ObjectTemplate.emitterSpeedScale 2", "ObjectTemplate.addEmitterSpeed 1"},
         "ObjectTemplate.template \nObjectTemplate.addEmitterSpeed 1\nObjectTemplate.emitterSpeedScale 2\n"
         "ObjectTemplate.startRotation CRD_NONE/1/0/0\n"},
        // A probability outside 0 to 1 is not taken.
        {"unlikely",
         {"ObjectTemplate.startProbability 1.5"},
         "ObjectTemplate.template \nObjectTemplate.startRotation CRD_NONE/1/0/0\n"},
        {"never",
         {"ObjectTemplate.startProbability 0"},
         "ObjectTemplate.template \nObjectTemplate.startProbability 0\nObjectTemplate.startRotation CRD_NONE/1/0/0\n"},
        // A delay differs by its kind, a or b, never by its sign alone.
        {"signedDelay",
         {"ObjectTemplate.delay CRD_NONE/0/0/1"},
         "ObjectTemplate.template \nObjectTemplate.startRotation CRD_NONE/1/0/0\n"},
        {"uniformDelay",
         {"ObjectTemplate.delay CRD_UNIFORM/0/0/0"},
         "ObjectTemplate.template \nObjectTemplate.delay CRD_UNIFORM/0/0/0\nObjectTemplate.startRotation "
         "CRD_NONE/1/0/0\n"},
        {"delayB",
         {"ObjectTemplate.delay CRD_NONE/0/0.5/0"},
         "ObjectTemplate.template \nObjectTemplate.delay CRD_NONE/0/0.5/0\nObjectTemplate.startRotation "
         "CRD_NONE/1/0/0\n"},
        {"defaultLife",
         {"ObjectTemplate.timeToLive CRD_NONE/10/0/0"},
         "ObjectTemplate.template \nObjectTemplate.startRotation CRD_NONE/1/0/0\n"},
        {"shortLife",
         {"ObjectTemplate.timeToLive CRD_NONE/5/0/0"},
         "ObjectTemplate.template \nObjectTemplate.timeToLive CRD_NONE/5/0/0\nObjectTemplate.startRotation "
         "CRD_NONE/1/0/0\n"},
        {"pulsing",
         {"ObjectTemplate.intensityOverTime 0/2|100/0"},
         "ObjectTemplate.template \nObjectTemplate.intensityOverTime 0/2|100/0\n"
         "ObjectTemplate.startRotation CRD_NONE/1/0/0\n"},
        // Written with a capital letter; the line reads back into the same property.
        {"spawning",
         {"ObjectTemplate.isSpawnEffect 1"},
         "ObjectTemplate.template \nObjectTemplate.startRotation CRD_NONE/1/0/0\nObjectTemplate.IsSpawnEffect 1\n"},
        {"everything",
         {"ObjectTemplate.isSpawnEffect 1",
          "ObjectTemplate.moveToWaterSurface 1",
          "ObjectTemplate.showInThirdPerson 1",
          "ObjectTemplate.showInFirstPerson 1",
          "ObjectTemplate.addChild 1",
          "ObjectTemplate.noPhysics 1",
          "ObjectTemplate.hasOverDamage 1",
          "ObjectTemplate.startRotation CRD_UNIFORM/0/360/0",
          "ObjectTemplate.rotationalSpeedInRight CRD_NONE/3/0/0",
          "ObjectTemplate.rotationalSpeedInUp CRD_NONE/2/0/0",
          "ObjectTemplate.rotationalSpeedInDof CRD_NONE/0/0/0",
          "ObjectTemplate.positionalSpeedInRight CRD_NONE/1/0/0",
          "ObjectTemplate.positionalSpeedInUp CRD_NONE/2/0/0",
          "ObjectTemplate.positionalSpeedInDof CRD_NONE/3/0/0",
          "ObjectTemplate.relativePositionInRight CRD_NONE/4/0/0",
          "ObjectTemplate.relativePositionInUp CRD_NONE/5/0/0",
          "ObjectTemplate.relativePositionInDof CRD_NONE/6/0/0",
          "ObjectTemplate.useCameraOrientation 1",
          "ObjectTemplate.intensityAtSpeed 10",
          "ObjectTemplate.intensityOverTime 50/2",
          "ObjectTemplate.intensity CRD_NONE/4/0/0",
          "ObjectTemplate.timeToLive CRD_NONE/2/0/0",
          "ObjectTemplate.delay CRD_NONE/1/0/0",
          "ObjectTemplate.lodDistance 800",
          "ObjectTemplate.startProbability 0.5",
          "ObjectTemplate.addEmitterSpeed 1",
          "ObjectTemplate.startAtCreation 1",
          "ObjectTemplate.looping 1",
          "ObjectTemplate.template spark"},
         "ObjectTemplate.template spark\nObjectTemplate.looping 1\nObjectTemplate.startAtCreation 1\n"
         "ObjectTemplate.addEmitterSpeed 1\nObjectTemplate.emitterSpeedScale 1\n"
         "ObjectTemplate.startProbability 0.5\nObjectTemplate.lodDistance 800\nObjectTemplate.delay CRD_NONE/1/0/0\n"
         "ObjectTemplate.timeToLive CRD_NONE/2/0/0\nObjectTemplate.intensity CRD_NONE/4/0/0\n"
         "ObjectTemplate.intensityOverTime 50/2\nObjectTemplate.IntensityAtSpeed 10\n"
         "ObjectTemplate.useCameraOrientation 1\nObjectTemplate.relativePositionInDof CRD_NONE/6/0/0\n"
         "ObjectTemplate.relativePositionInUp CRD_NONE/5/0/0\nObjectTemplate.relativePositionInRight CRD_NONE/4/0/0\n"
         "ObjectTemplate.positionalSpeedInDof CRD_NONE/3/0/0\nObjectTemplate.positionalSpeedInUp CRD_NONE/2/0/0\n"
         "ObjectTemplate.positionalSpeedInRight CRD_NONE/1/0/0\nObjectTemplate.rotationalSpeedInDof CRD_NONE/0/0/0\n"
         "ObjectTemplate.rotationalSpeedInUp CRD_NONE/2/0/0\nObjectTemplate.rotationalSpeedInRight CRD_NONE/3/0/0\n"
         "ObjectTemplate.startRotation CRD_UNIFORM/0/360/0\nObjectTemplate.hasOverDamage 1\n"
         "ObjectTemplate.noPhysics 1\nObjectTemplate.addChild 1\nObjectTemplate.showInFirstPerson 1\n"
         "ObjectTemplate.showInThirdPerson 1\nObjectTemplate.moveToWaterSurface 1\nObjectTemplate.IsSpawnEffect 1\n"},
    };
    for (const Case& c : cases) {
        EmitterTemplate* t = emitterTemplate(c.name, c.lines);
        ASSERT_NE(t, nullptr) << c.name;
        RecordingStream out;
        ASSERT_TRUE(t->saveAsScript(&out)) << c.name;
        // With two writes or more, the first and the last are different ones: the creation line
        // and the emitter's own block. Whatever the simple object writes between them is not
        // compared.
        ASSERT_GE(out.writes.size(), 2u) << c.name;
        EXPECT_EQ(out.writes.front(), std::string("ObjectTemplate.create Emitter ") + c.name + "\n") << c.name;
        EXPECT_EQ(out.writes.back(), c.written) << c.name;
    }
    // The capital letter reads back.
    EmitterTemplate* t =
        emitterTemplate("readBack", {"ObjectTemplate.IsSpawnEffect 1", "ObjectTemplate.IntensityAtSpeed 3"});
    ASSERT_NE(t, nullptr);
    // The fields are read directly, since a command that was accepted but went to another property
    // would not show otherwise.
    EXPECT_TRUE(t->m_isSpawnEffect);
    EXPECT_EQ(t->m_intensityAtSpeed, 3.0f);
}

// The text form and the fresh values are both fixed here; the writer's test relies on the same
// fresh values when it expects a line to be left out.
TEST_F(EmitterTest, ThePropertiesReadBackWhatWasSetFromANewTemplatesValues) {
    // Each row gives the property, its fresh text, the text set and the text then read. Two rows
    // do not return what was set: startProbability keeps 1 when given 1.5, and the delay's
    // lower-case "crd_uniform" is not recognised, so its kind reads CRD_NONE although its numbers
    // 1 and 2 are taken.
    expectPropertiesReadBack("Emitter", {
        {"template", "", "spark", "spark"},
        {"useCameraOrientation", "0", "1", "1"},
        {"looping", "0", "1", "1"},
        {"startAtCreation", "0", "1", "1"},
        {"intensityAtSpeed", "0", "10", "10"},
        {"addEmitterSpeed", "0", "1", "1"},
        {"emitterSpeedScale", "1", "2.5", "2.5"},
        {"startProbability", "1", "1.5", "1"},
        {"lodDistance", "300", "800", "800"},
        {"intensityOverTime", "", "50/2", "50/2"},
        {"delay", "CRD_NONE/0/0/0", "crd_uniform/1/2/0", "CRD_NONE/1/2/0"},
        {"timeToLive", "CRD_NONE/10/0/0", "CRD_UNIFORM/1/2/0", "CRD_UNIFORM/1/2/0"},
        {"intensity", "CRD_NONE/1/0/0", "CRD_NONE/4/0/1", "CRD_NONE/4/0/1"},
        {"relativePositionInDof", "CRD_NONE/0/0/0", "CRD_NONE/1/0/0", "CRD_NONE/1/0/0"},
        {"relativePositionInUp", "CRD_NONE/0/0/0", "CRD_NONE/2/0/0", "CRD_NONE/2/0/0"},
        {"relativePositionInRight", "CRD_NONE/0/0/0", "CRD_NONE/3/0/0", "CRD_NONE/3/0/0"},
        {"positionalSpeedInDof", "CRD_NONE/0/0/0", "CRD_NORMAL/1/2/0", "CRD_NORMAL/1/2/0"},
        {"positionalSpeedInUp", "CRD_NONE/0/0/0", "CRD_NONE/5/0/0", "CRD_NONE/5/0/0"},
        {"positionalSpeedInRight", "CRD_NONE/0/0/0", "CRD_NONE/6/0/0", "CRD_NONE/6/0/0"},
        {"rotationalSpeedInDof", "CRD_NONE/1/0/0", "CRD_NONE/0/0/0", "CRD_NONE/0/0/0"},
        {"rotationalSpeedInUp", "CRD_NONE/1/0/0", "CRD_NONE/2/0/0", "CRD_NONE/2/0/0"},
        {"rotationalSpeedInRight", "CRD_NONE/1/0/0", "CRD_NONE/3/0/0", "CRD_NONE/3/0/0"},
        {"startRotation", "CRD_NONE/1/0/0", "CRD_UNIFORM/0/360/0", "CRD_UNIFORM/0/360/0"},
        {"hasOverDamage", "0", "1", "1"},
        {"noPhysics", "0", "1", "1"},
        {"showInFirstPerson", "0", "1", "1"},
        {"showInThirdPerson", "0", "1", "1"},
        {"addChild", "0", "1", "1"},
        {"moveToWaterSurface", "0", "1", "1"},
        {"isSpawnEffect", "0", "1", "1"},
    });
    // Creating "probable" makes it the template the next commands act on. It starts from 0.25
    // rather than the fresh 1, so a value that was kept can be told from one that was reset.
    ASSERT_NE(emitterTemplate("probable", {"ObjectTemplate.startProbability 0.25"}), nullptr);
    EXPECT_EQ(run("ObjectTemplate.startProbability -0.5"), "");
    EXPECT_EQ(run("ObjectTemplate.startProbability"), "0.25") << "a probability below 0 is not taken either";
    // An emitter template is a simple-object template too.
    EXPECT_EQ(run("ObjectTemplate.mass"), "1");
}

// Pre-caching an emitter template is worth doing for the child it will emit, so the pools are
// counted for both kinds of object.
TEST_F(EmitterTest, PreCachingMakesOneChildNotTheEmitter) {
    IObjectTemplate* puff = childTemplate("SpriteParticle", "puff");
    ASSERT_NE(puff, nullptr);
    EmitterTemplate* smoke = emitterTemplate("smoke", {"ObjectTemplate.template puff"});
    // The child is named only by text, and a name without a template is accepted here; it matters
    // first when the child is looked up.
    EmitterTemplate* lost = emitterTemplate("lost", {"ObjectTemplate.template nothing"});
    ASSERT_NE(smoke, nullptr);
    ASSERT_NE(lost, nullptr);
    EXPECT_TRUE(smoke->getFlags() & preCacheObject);
    // Taken before any sprite exists, as the base line that shows the child's geometry going away
    // with it.
    const size_t systems = geom::ParticleSystem::all().size();

    // The child is made and killed in the same call, but its memory stays out until the killed
    // objects are deleted, hence a count of 1 and not 0.
    smoke->preCache();
    EXPECT_EQ(usedOf(spriteParticlePool), 1) << "one sprite object, killed and waiting for deletion";
    EXPECT_EQ(usedOf(emitterPool), 0) << "no emitter";
    EXPECT_TRUE(puff->getFlags() & templateHasBeenUsed);
    EXPECT_FALSE(smoke->getFlags() & templateHasBeenUsed) << "so every pass pre-caches it again";
    objects->deleteKilledObjects();
    EXPECT_EQ(usedOf(spriteParticlePool), 0);
    EXPECT_EQ(geom::ParticleSystem::all().size(), systems);

    lost->preCache();
    EXPECT_EQ(usedOf(spriteParticlePool) + usedOf(emitterPool), 0) << "a name that names no template makes nothing";
    // The pass meets three templates and still leaves one sprite: puff is already marked as used,
    // smoke is not and makes its child once more, and lost finds no child.
    manager->preCacheTemplates();
    EXPECT_EQ(usedOf(spriteParticlePool), 1) << "the pass pre-caches the unused emitter template's child again";
    objects->deleteKilledObjects();
}

// Nothing but a spawn effect in a networked game keeps time; the particles switch does not matter.
TEST_F(EmitterTest, AnUpdateActsOnlyForASpawnEffectInANetworkedGame) {
    // `flags` goes to update() as it stands, and `acts` says whether the update should start a
    // cycle.
    struct Case {
        const char* name;
        bool spawnEffect;
        bool networked;
        uint32_t flags;
        bool particlesOff;
        bool acts;
    };
    const Case cases[] = {
        {"runs", true, true, 3, false, true},
        {"particlesOff", true, true, 3, true, true},
        {"physicsOnly", true, true, 4, false, false},
        {"notSpawning", false, true, 3, false, false},
        {"notSpawningParticlesOff", false, true, 3, true, false},
        {"offline", true, false, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Looping in each case, because an emitter that does not loop would leave its lifetime at
        // 0 even where the update acts, and the cases could not be told apart.
        Emitter* e = emitter(c.name, {"ObjectTemplate.looping 1", c.spawnEffect ? "ObjectTemplate.isSpawnEffect 1"
                                                                                : "ObjectTemplate.isSpawnEffect 0"});
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->m_flags & disabled) << "created disabled";
        // Both switches are set after init() and before the update, so only the update sees the
        // difference.
        game.networked = c.networked;
        particlesDisabled = c.particlesOff;
        e->update(0.1f, c.flags);
        // The lifetime is the sign of a restart: it jumps from 0 to the fresh timeToLive of 10.
        // The age is 0 either way, since the update that restarts does not count its own step.
        EXPECT_EQ(e->m_lifetime, c.acts ? 10.0f : 0.0f);
        EXPECT_EQ(e->m_age, 0.0f);
    }
}

// A restart draws the delay, the lifetime and the rate of its first interval, in that order; nothing is due at
// age 0, so the spawn step only notes where the emitter stands.
TEST_F(EmitterTest, ALoopingSpawnEffectRestartsAtItsFirstUpdate) {
    ASSERT_NE(childTemplate("RecordingPart", "chunk"), nullptr);
    Emitter* e = emitter("fountain", {"ObjectTemplate.isSpawnEffect 1", "ObjectTemplate.looping 1",
                                      "ObjectTemplate.delay CRD_UNIFORM/0.1/0.2/0",
                                      "ObjectTemplate.timeToLive CRD_UNIFORM/5/6/0",
                                      "ObjectTemplate.intensity CRD_UNIFORM/2/3/0"});
    ASSERT_NE(e, nullptr);
    // The emitter's template names no child, so the child is handed to the emitter directly.
    e->setChildTemplate(manager->getTemplate("chunk"));
    e->setTransform(placement(Vec3(1, 2, 3), Vec3()));
    // Seeded only now, after creation and placing, so that draws made there cannot shift the three
    // under test.
    globalRandom.setSeed(777);
    // A second generator with the same seed foretells the draws. It must be asked in the emitter's
    // order; swapping two of the lines below would give each property the other's random number.
    RandomGenerator expected(777);
    // A uniform value is a + (b - a) * u. The difference is left written out so that the float
    // rounding matches, as the delay and lifetime are compared exactly.
    const float delay = 0.1f + (0.2f - 0.1f) * expected.uniform();
    const float lifetime = 5.0f + (6.0f - 5.0f) * expected.uniform();
    const float rate = 2.0f + (3.0f - 2.0f) * expected.uniform();
    e->update(0.1f, 3);
    EXPECT_EQ(e->m_delayLeft, delay);
    EXPECT_EQ(e->m_lifetime, lifetime);
    EXPECT_EQ(e->m_age, 0.0f);
    // The first child is due one interval into the cycle, at 1 / rate: a rate of 2.5 would give
    // 0.4 s. With rates from 2 to 3 this is always above 0, so nothing is due at age 0.
    EXPECT_FLOAT_EQ(e->m_nextSpawnTime, 1.0f / rate);
    EXPECT_EQ(globalRandom.state(), expected.state()) << "three draws, no more";
    EXPECT_TRUE(game.requests.empty());
    EXPECT_EQ(e->m_lastPosition, Vec3(1, 2, 3));
}

// The end of a cycle has different results for an emitter on its own and for one that is a child
// of another object.
TEST_F(EmitterTest, ANonLoopingSpawnEffectStopsItselfAtTheEndOfItsCycle) {
    Emitter* alone = emitter("alone", {"ObjectTemplate.isSpawnEffect 1"});
    ASSERT_NE(alone, nullptr);
    // Lifetime and age are both 0, so the cycle counts as over at once, and without looping it is
    // not started again.
    alone->update(0.1f, 3);
    EXPECT_TRUE(alone->isKilled()) << "its first update finds the cycle over";

    SimpleObject* carrier = make(simple("carrier"));
    Emitter* part = emitter("part", {"ObjectTemplate.isSpawnEffect 1"});
    ASSERT_NE(part, nullptr);
    carrier->addChild(part);
    // Several updates, so that a kill delayed past the first one would be seen too.
    for (int i = 0; i < 3; ++i) part->update(0.1f, 3);
    EXPECT_FALSE(part->isKilled()) << "a part only sends itself the stop message";
    EXPECT_EQ(part->m_lifetime, 0.0f);
    // Lowered before "offline" is made and raised again below, so the same emitter hears message 1
    // in both states and only the game differs.
    game.networked = false;
    Emitter* offline = emitter("offline", {"ObjectTemplate.isSpawnEffect 1"});
    offline->handleMessage(1, 0);
    EXPECT_FALSE(offline->isKilled()) << "without a networked game the stop message does nothing";
    game.networked = true;
    // Message 0 is the start message, and must not end the emitter even in a networked game.
    offline->handleMessage(0, 0);
    EXPECT_FALSE(offline->isKilled());
    // The emitter has no parent, so the stop message kills it.
    offline->handleMessage(1, 0);
    EXPECT_TRUE(offline->isKilled());
}

// Steps are chosen around the moment the delay runs out: once past it and once exactly on it.
TEST_F(EmitterTest, TheDelayEndsWithinAStepAndALifetimeHasAFloor) {
    Emitter* late = running("late", {"ObjectTemplate.delay CRD_NONE/0.03/0/0"});
    ASSERT_NE(late, nullptr);
    EXPECT_FLOAT_EQ(late->m_delayLeft, 0.03f);
    late->update(0.05f, 3);
    EXPECT_NEAR(late->m_age, 0.03f, 1e-6f) << "the step that ends the delay counts only the delay left";
    EXPECT_EQ(late->m_delayLeft, 0.0f);

    Emitter* exact = running("exact", {"ObjectTemplate.delay CRD_NONE/0.05/0/0"});
    ASSERT_NE(exact, nullptr);
    // 0.05 - 0.05 leaves 0, and this update adds nothing to the age; the next one counts its whole
    // 0.05.
    exact->update(0.05f, 3);
    EXPECT_EQ(exact->m_age, 0.0f) << "a delay that reaches exactly 0 ends that update";
    exact->update(0.05f, 3);
    EXPECT_FLOAT_EQ(exact->m_age, 0.05f);

    // The text serves both as the template's name and as its lifetime. A lifetime too short,
    // 0.005, and a negative one, -3, are both raised to 0.01, so a looping emitter cannot get a
    // cycle without length.
    for (const char* lifetime : {"CRD_NONE/0.005/0/0", "CRD_NONE/-3/0/0"}) {
        Emitter* brief = running(lifetime, {std::string("ObjectTemplate.timeToLive ") + lifetime});
        ASSERT_NE(brief, nullptr);
        EXPECT_EQ(brief->m_lifetime, 0.01f) << lifetime;
    }
}

// Most cases call the interval's computation directly, with the speed and age given, so no update
// or random restart comes between.
TEST_F(EmitterTest, TheIntervalFollowsTheRateItsSpeedAndTheCurve) {
    // Stands in for the effect settings, so that the global intensity scale is a plain number the
    // cases can change.
    struct Scale final : IEffectSettings {
        float getIntensityScale() const override { return value; }
        float value = 1.0f;
    } scale;
    // Declared after `scale`, so the global pointer is put back before the object it points to
    // goes out of scope.
    vdtest::RestoreGlobal<IEffectSettings*> settings(effectSettings, &scale);
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        float speed;
        float ageFraction;
        float intensityScale;
        float interval;
    };
    // The interval is 1 over the size of the rate times its factors. Rate 4 gives 0.25; at speed 5
    // with intensityAtSpeed 10 the rate is halved to 2, giving 0.5; a curve value of 2 at half the
    // lifetime, or a scale of 2, raises it to 8, giving 0.125. The sign of the rate is dropped,
    // and a rate of 0, from the intensity or from standing still, gives 100 rather than a division
    // by zero.
    const Case cases[] = {
        {"four", {"ObjectTemplate.intensity CRD_NONE/4/0/0"}, 0.0f, 0.0f, 1.0f, 0.25f},
        {"negative", {"ObjectTemplate.intensity CRD_NONE/-4/0/0"}, 0.0f, 0.0f, 1.0f, 0.25f},
        {"halfSpeed",
         {"ObjectTemplate.intensity CRD_NONE/4/0/0", "ObjectTemplate.intensityAtSpeed 10"},
         5.0f,
         0.0f,
         1.0f,
         0.5f},
        {"standing",
         {"ObjectTemplate.intensity CRD_NONE/4/0/0", "ObjectTemplate.intensityAtSpeed 10"},
         0.0f,
         0.0f,
         1.0f,
         100.0f},
        {"none", {"ObjectTemplate.intensity CRD_NONE/0/0/0"}, 0.0f, 0.0f, 1.0f, 100.0f},
        // (b - a) overflows: a rate that is no finite number gives the shortest interval.
        {"endless", {"ObjectTemplate.intensity CRD_UNIFORM/-3e38/3e38/0"}, 0.0f, 0.0f, 1.0f, 0.01f},
        {"curve",
         {"ObjectTemplate.intensity CRD_NONE/4/0/0", "ObjectTemplate.intensityOverTime 50/2"},
         0.0f,
         0.5f,
         1.0f,
         0.125f},
        {"scaled", {"ObjectTemplate.intensity CRD_NONE/4/0/0"}, 0.0f, 0.0f, 2.0f, 0.125f},
    };
    for (const Case& c : cases) {
        Emitter* e = emitter(c.name, c.lines);
        ASSERT_NE(e, nullptr) << c.name;
        // Set by hand because the emitter has had no update; the curve is read at age over
        // lifetime, so the lifetime must not be 0. An age of 5 out of 10 is the curve's 50.
        e->m_lifetime = 10.0f;
        e->m_age = 10.0f * c.ageFraction;
        scale.value = c.intensityScale;
        EXPECT_FLOAT_EQ(e->computeSpawnInterval(c.speed), c.interval) << c.name;
    }
    // The speed is the root node's at the emitter.
    Emitter* carried = emitter("carried", {"ObjectTemplate.isSpawnEffect 1", "ObjectTemplate.looping 1",
                                           "ObjectTemplate.intensity CRD_NONE/4/0/0",
                                           "ObjectTemplate.intensityAtSpeed 10"});
    ASSERT_NE(carried, nullptr);
    auto* node = static_cast<IPhysicsNode*>(carried->getComponent(IID_IPhysicsNode, IID_IPhysicsNode));
    ASSERT_NE(node, nullptr);
    // A velocity of (3, 0, 4) has length 5, which is half of intensityAtSpeed: rate 4 becomes 2
    // and the first child is due at 0.5.
    node->setVelocity(Vec3(3, 0, 4));
    // The last case left the scale at 2, which would halve the expected interval to 0.25.
    scale.value = 1.0f;
    carried->update(0.1f, 3);
    EXPECT_FLOAT_EQ(carried->m_nextSpawnTime, 0.5f);
}

// Three children are due between ages 0.2 and 0.8 at a rate of 4: each placed along the emitter's speed by its
// offset within the update and turned one more degree about the forward axis than the one before.
TEST_F(EmitterTest, TheSpawnStepEmitsEveryChildDueWithinTheUpdate) {
    ASSERT_NE(childTemplate("RecordingPart", "chunk"), nullptr);
    // The forward speed of 1 makes a child's offset along z equal to its time offset, so the
    // positions below can be read as seconds.
    Emitter* e = running("burst", {"ObjectTemplate.intensity CRD_NONE/4/0/0",
                                   "ObjectTemplate.positionalSpeedInDof CRD_NONE/1/0/0"});
    ASSERT_NE(e, nullptr);
    e->setChildTemplate(manager->getTemplate("chunk"));
    // A refused child does not stop the step: the later ones are still asked for and the spawn
    // clock still moves on.
    game.refuse = true;
    EXPECT_FLOAT_EQ(e->m_nextSpawnTime, 0.25f);
    // Just short of the first child at 0.25, so none is overdue. The step of 0.6 then brings the
    // age to 0.8 and covers the children at 0.25, 0.5 and 0.75.
    e->m_age = 0.2f;
    e->update(0.6f, 3);
    ASSERT_EQ(game.requests.size(), 3u);
    // Counted from the first child of the update, not from its start: the child due at 0.25 is at
    // 0, the one at 0.5 is at 0.25 and the one at 0.75 is at 0.5.
    const float offsets[] = {0.0f, 0.25f, 0.5f};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(game.requests[i].templateName, "chunk");
        EXPECT_NEAR(game.requests[i].position.z, offsets[i], 1e-6f);
        // The size and the sign are checked apart: this line takes turns of 1, 2 and 3 degrees
        // either way, and the next one requires them all to go the same way as the first.
        EXPECT_NEAR(std::fabs(game.requests[i].rotation.z), float(i + 1), 1e-3f);
        EXPECT_NEAR(game.requests[i].rotation.z, game.requests[0].rotation.z * float(i + 1), 1e-3f);
    }
    // Three intervals of 0.25 after the first due time of 0.25; the clock stops at the first time
    // beyond the age of 0.8.
    EXPECT_FLOAT_EQ(e->m_nextSpawnTime, 1.0f);
    // The age goes to 1.1 and passes only the child due at 1.0. Its turn is 1 degree again and not
    // 4.
    e->update(0.3f, 3);
    ASSERT_EQ(game.requests.size(), 4u);
    EXPECT_NEAR(std::fabs(game.requests[3].rotation.z), 1.0f, 1e-3f) << "each update turns from the emitter's axes";
}

// Here the game really makes the child, as the push and spin can only be read from the physics
// node of a living object.
TEST_F(EmitterTest, AMadeChildGetsItsPushSpinAndStartMessage) {
    ASSERT_NE(childTemplate("RecordingPart", "chunk"), nullptr);
    Emitter* e = running("thrower", {"ObjectTemplate.positionalSpeedInUp CRD_NONE/2/0/0",
                                     "ObjectTemplate.rotationalSpeedInRight CRD_NONE/3/0/0"});
    ASSERT_NE(e, nullptr);
    e->setChildTemplate(manager->getTemplate("chunk"));
    // Emptied after the emitter is set up, so only messages caused by the spawn remain to be
    // compared.
    partMessages.clear();
    // The fresh rate of 1 puts the first child at age 1.0 and the second at 2.0, so a step of 0.01
    // from here yields exactly one.
    e->m_age = 1.0f;
    e->update(0.01f, 3);
    ASSERT_EQ(game.made.size(), 1u);
    auto* node = static_cast<testsupport::PhysicsNodeFake*>(
        static_cast<IPhysicsNode*>(game.made[0]->getComponent(IID_IPhysicsNode, IID_IPhysicsNode)));
    ASSERT_NE(node, nullptr);
    // The emitter stands still and unturned, so its up speed of 2 arrives unchanged as the child's
    // y velocity.
    EXPECT_EQ(node->velocity, Vec3(0, 2, 0));
    // Only the spin to the right was set; the 1s come from the fresh rotational speeds, which are
    // 1 and not 0.
    EXPECT_EQ(node->angularVelocity, Vec3(3, 1, 1)) << "right 3, up 1, forward 1";
    EXPECT_EQ(partMessages, (std::vector<std::string>{"chunk 0"}));

    // Without physics the child is placed and started, not pushed.
    ASSERT_NE(childTemplate("RecordingPart", "still"), nullptr);
    Emitter* calm =
        running("calm", {"ObjectTemplate.noPhysics 1", "ObjectTemplate.positionalSpeedInUp CRD_NONE/2/0/0"});
    calm->setChildTemplate(manager->getTemplate("still"));
    calm->m_age = 1.0f;
    calm->update(0.01f, 3);
    // The list still holds the first emitter's child, so this emitter's child is the second entry.
    ASSERT_EQ(game.made.size(), 2u);
    auto* still = static_cast<testsupport::PhysicsNodeFake*>(
        static_cast<IPhysicsNode*>(game.made[1]->getComponent(IID_IPhysicsNode, IID_IPhysicsNode)));
    // The template asks for an up speed of 2, so a velocity of zero shows that the push was left
    // out and not merely small.
    EXPECT_EQ(still->velocity, Vec3());
}

// Height and tilt come from the water while the heading comes from the emitter, so the emitter
// starts well below the surface and turned about all three axes.
TEST_F(EmitterTest, ChildrenOnTheWaterStandUprightJustAboveIt) {
    testsupport::TestTerrain water;
    water.waterLevel = 12.0f;
    // Declared after `water`, so the global terrain is put back before the test's terrain goes.
    vdtest::RestoreGlobal<geom::ITerrain*> ground(geom::terrain, &water);
    ASSERT_NE(childTemplate("RecordingPart", "foam"), nullptr);
    Emitter* e = running("wake", {"ObjectTemplate.moveToWaterSurface 1"});
    ASSERT_NE(e, nullptr);
    e->setChildTemplate(manager->getTemplate("foam"));
    e->setTransform(placement(Vec3(5, -10, 5), Vec3(30, 20, 10)));
    // The first update noted the place the emitter had before it was moved; without this line the
    // jump would look like movement during the next step.
    e->m_lastPosition = Vec3(5, -10, 5);
    game.refuse = true;
    e->m_age = 1.0f;
    e->update(0.01f, 3);
    ASSERT_EQ(game.requests.size(), 1u);
    // The water level of 12 plus 0.2; the emitter's own height of -10 plays no part.
    EXPECT_FLOAT_EQ(game.requests[0].position.y, 12.2f);
    EXPECT_NEAR(game.requests[0].rotation.x, 30.0f, 1e-3f) << "the heading stays";
    EXPECT_NEAR(game.requests[0].rotation.y, 0.0f, 1e-3f);
    EXPECT_NEAR(game.requests[0].rotation.z, 0.0f, 1e-3f) << "upright, the start turn included";
}

// A sprite object holds many particles, so the emitter asks the game for one object and keeps a
// pointer to it for the children that follow.
TEST_F(EmitterTest, TheFirstSpriteChildTakesEveryLaterParticle) {
    IObjectTemplate* puff = childTemplate("SpriteParticle", "puff");
    ASSERT_NE(puff, nullptr);
    Emitter* e = running("smoker", {"ObjectTemplate.intensity CRD_NONE/4/0/0"});
    ASSERT_NE(e, nullptr);
    e->setChildTemplate(puff);
    // As with the burst at the same rate, three children fall due between 0.2 and 0.8, yet only
    // the first becomes a request.
    e->m_age = 0.2f;
    e->update(0.6f, 3);
    ASSERT_EQ(game.requests.size(), 1u) << "one object; the later children are its particles";
    ASSERT_NE(e->m_spriteParticle, nullptr);
    EXPECT_EQ(static_cast<IObject*>(e->m_spriteParticle), game.made[0]);
    // The sprite object has to be shown and updated from the moment it is made; the mask checks
    // these four flags and ignores any others.
    const uint32_t shown = visible | inGrid | hasUpdate | hasDistanceUpdate;
    EXPECT_EQ(e->m_spriteParticle->m_flags & shown, shown);

    // Destroyed, the emitter asks its sprite object to end; the object then ends at its next update.
    SpriteParticleNew* sprite = e->m_spriteParticle;
    // The pointer was copied beforehand, because the emitter that holds it is gone after the
    // deletion below.
    e->kill();
    objects->deleteKilledObjects();
    // The sprite object outlives its emitter: it is only asked to end, and it keeps its update
    // flag because the update is where it does so.
    EXPECT_TRUE(sprite->isKillRequested());
    EXPECT_TRUE(sprite->m_flags & hasUpdate);
    sprite->update(0.1f, 3);
    EXPECT_TRUE(sprite->isKilled());
    // A second deletion pass is needed, as the sprite object was not yet killed during the first
    // one.
    objects->deleteKilledObjects();
    EXPECT_EQ(usedOf(spriteParticlePool), 0);
}

// A lag beyond 1.5 s is caught up without children; 1.5 s or less is left. An interval too small to move the
// clock ends the catch-up rather than the server.
TEST_F(EmitterTest, ALaggingSpawnClockIsCaughtUpWithoutChildren) {
    ASSERT_NE(childTemplate("RecordingPart", "chunk"), nullptr);
    // `next` is the spawn clock set by hand and `moves` tells whether the catch-up should change
    // it.
    struct Case {
        const char* name;
        const char* intensity;
        float age;
        float next;
        bool moves;
    };
    // "lagged" is 2 s behind and moves up in steps of 0.25; "close" is 1 s behind and stays.
    // "tiny" is 50 s behind, but its interval of 1e-9 is far below the spacing of floats near 50,
    // about 4e-6, so adding it changes nothing and a loop without a way out would not end.
    const Case cases[] = {
        {"lagged", "CRD_NONE/4/0/0", 5.0f, 3.0f, true},
        {"close", "CRD_NONE/4/0/0", 5.0f, 4.0f, false},
        {"tiny", "CRD_NONE/1e9/0/0", 100.0f, 50.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Emitter* e =
            running(c.name, {"ObjectTemplate.showInFirstPerson 1", "ObjectTemplate.timeToLive CRD_NONE/1000/0/0",
                             std::string("ObjectTemplate.intensity ") + c.intensity});
        ASSERT_NE(e, nullptr);
        e->setChildTemplate(manager->getTemplate("chunk"));
        e->m_age = c.age;
        e->m_nextSpawnTime = c.next;
        // A step of 0 leaves the age as set, so the lag is exactly the one in the table.
        e->update(0.0f, 3);
        if (c.moves) {
            // Caught up means at or past the age, but by less than one interval of 0.25: from 3.0
            // the clock must land in 5.0 up to 5.25.
            EXPECT_GE(e->m_nextSpawnTime, c.age);
            EXPECT_LT(e->m_nextSpawnTime, c.age + 0.25f);
        } else {
            EXPECT_EQ(e->m_nextSpawnTime, c.next);
        }
    }
    EXPECT_TRUE(game.requests.empty()) << "the view flag keeps every child back";
}

// The value goes in through the interface and comes out through the emitter, which shows that the
// pointer handed out belongs to this same object.
TEST_F(EmitterTest, TheViewModifierWalkValueIsKept) {
    Emitter* e = emitter("viewed");
    ASSERT_NE(e, nullptr);
    auto* modifier = static_cast<geom::IViewModifier*>(e->queryInterface(geom::IID_IViewModifier));
    ASSERT_NE(modifier, nullptr);
    modifier->setViewModifier(5);
    EXPECT_EQ(e->getViewModifier(), 5u);
    // Both sides are compared as the base reached by way of IObject, since a base reached through
    // the view modifier interface may have another address in the same object.
    EXPECT_EQ(e->queryInterface(IID_IObject), static_cast<IBase*>(static_cast<IObject*>(e)));
}

}  // namespace
}  // namespace emittertest
}  // namespace worldtest
