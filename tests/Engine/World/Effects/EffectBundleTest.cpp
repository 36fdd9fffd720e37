/*
 * Tests effect bundles: objects that own child parts and start or stop them by messages, by input
 * or by their depth under water, until their lifetime runs out. Script lines set up a template,
 * the template makes a bundle, and the bundle passes numbered messages to its parts. Recording
 * parts append their name and the message number to partMessages, so a test clears that list, acts
 * and compares. Message 0 starts a part and message 1 stops it. Several tests set a life of 1000
 * seconds so that the bundle does not end midway.
 */
#include "Engine/World/Effects/EffectBundle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EffectsFixture.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/World/Effects/Emitter.h"
#include "Engine/World/ISoundInstance.h"
#include "support/TestTerrain.h"

namespace worldtest {
namespace effectbundletest {
namespace {

constexpr float c_tick = 1.0f / 30.0f;
constexpr const char* c_separator = "rem -------------------------------------\n";

// Registers the recording part class and lays water at height 70, so a bundle's depth is 70 minus
// its height: 3 at height 67, -1 at height 71.
class EffectBundleTest : public EffectsFixture {
protected:
    EffectBundleTest() {
        registerRecordingPart(*manager);
        water.waterLevel = 70.0f;
    }
    // This body runs before the members are destroyed, so the bundles are deleted while the water
    // and the physics fakes still exist. The bundle pool must then be empty, whatever the test
    // did.
    ~EffectBundleTest() override {
        objects->removeAllObjects();
        objects->deleteKilledObjects();
        EXPECT_EQ(usedOf(effectBundlePool), 0) << "a bundle was not given back";
    }

    // The script lines act on the template created last, so they run straight after the creation.
    // The tests make the parts named by addTemplate beforehand. Null comes back when the template
    // could not be made.
    EffectBundleTemplate* bundleTemplate(const char* name, const std::vector<std::string>& lines = {}) {
        auto* t = made<EffectBundleTemplate>("EffectBundle", name);
        if (t) runAll(lines);
        return t;
    }
    // Places the bundle before init, so that init already finds it at its position. The default
    // height of 100 is 30 above the water, outside a range that starts at 0. Callers do not delete
    // the result; the object list does.
    EffectBundle* bundle(EffectBundleTemplate* t, const Vec3& at = Vec3(0, 100, 0)) {
        auto* b = static_cast<EffectBundle*>(t->createObject());
        b->setTransform(placement(at, Vec3()));
        b->init();
        return b;
    }
    // Updates of one tick until the bundle is killed, at most `limit`; the count.
    static int updatesUntilKilled(EffectBundle* b, int limit) {
        for (int n = 1; n <= limit; ++n) {
            b->update(c_tick, 3);
            if (b->isKilled()) return n;
        }
        return -1;
    }
    static kesk::vd::PlayerInput pressing(uint32_t id) {
        kesk::vd::PlayerInput input;
        input.setPresent(id, true);
        input.m_values[id] = 1.0f;
        return input;
    }

    ScopedPhysicsFakes physics;
    testsupport::TestTerrain water;
    // Points the global terrain at the water. Members are destroyed in reverse order, so this one
    // goes before the water it refers to.
    vdtest::RestoreGlobal<geom::ITerrain*> m_ground{geom::terrain, &water};
};

TEST_F(EffectBundleTest, TheWriterAddsTheWaterRangeMaterialsAndALifetimeAfterEachPart) {
    ASSERT_NE(made<RecordingPartTemplate>("RecordingPart", "spark"), nullptr);
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> pieces;  // the writes after the simple-object ones, in order
    };
    // The pieces are single writes, so the boundaries count too: deep expects its three lines in
    // one write. In twoParts the masks 8 and 16 belong to the first spark; the second has none and
    // writes no mask lines, yet the bundle's lifetime follows both. The separator stands before
    // the first part and after the last.
    const Case cases[] = {
        {"bare", {}, {}},
        // Written with a small w; -1 is no range and writes nothing.
        {"shallow",
         {"ObjectTemplate.minDistanceUnderWaterSurface -0.5", "ObjectTemplate.maxDistanceUnderWaterSurface -1"},
         {"ObjectTemplate.minDistanceUnderwaterSurface -0.5\n"}},
        {"deep",
         {"ObjectTemplate.maxDistanceUnderWaterSurface 5", "ObjectTemplate.addWorkOnMaterial 7",
          "ObjectTemplate.addWorkOnMaterial 3"},
         {"ObjectTemplate.maxDistanceUnderwaterSurface 5\nObjectTemplate.addWorkOnMaterial 7\n"
          "ObjectTemplate.addWorkOnMaterial 3\n"}},
        {"twoParts",
         {"ObjectTemplate.timeToLive CRD_UNIFORM/1/2/0", "ObjectTemplate.addTemplate spark",
          "ObjectTemplate.setStartOnEffects 8", "ObjectTemplate.setStopOnEffects 16",
          "ObjectTemplate.addTemplate spark"},
         {c_separator, "ObjectTemplate.addTemplate spark\n",
          "ObjectTemplate.setStartOnEffects 8\nObjectTemplate.setStopOnEffects 16\n"
          "ObjectTemplate.timeToLive CRD_UNIFORM/1/2/0\n",
          "ObjectTemplate.addTemplate spark\n", "ObjectTemplate.timeToLive CRD_UNIFORM/1/2/0\n", c_separator}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectBundleTemplate* t = bundleTemplate(c.name, c.lines);
        ASSERT_NE(t, nullptr);
        RecordingStream out;
        ASSERT_TRUE(t->saveAsScript(&out));
        ASSERT_FALSE(out.writes.empty());
        EXPECT_EQ(out.writes.front(), std::string("ObjectTemplate.create EffectBundle ") + c.name + "\n");
        // One write more than the pieces, for the create line, keeps the subtraction below from
        // stepping before the start of the list.
        ASSERT_GE(out.writes.size(), c.pieces.size() + 1);
        const std::vector<std::string> tail(out.writes.end() - static_cast<long>(c.pieces.size()), out.writes.end());
        EXPECT_EQ(tail, c.pieces);
        // An empty list of pieces matches whatever was written, so the bare template needs a check
        // of its own on the saved text.
        if (c.pieces.empty()) {
            EXPECT_EQ(saved(t).find("timeToLive"), std::string::npos) << "no part, no lifetime";
        }
    }
}

TEST_F(EffectBundleTest, TheMaskCommandsActOnTheCurrentPartOrTheOneNamed) {
    ASSERT_NE(made<RecordingPartTemplate>("RecordingPart", "spark"), nullptr);
    EffectBundleTemplate* t = bundleTemplate("masked", {"ObjectTemplate.addTemplate spark"});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(run("ObjectTemplate.setStartOnEffects 8"), "");
    // The second addTemplate makes part 1 current, so the stop mask 16 goes there. The last line
    // has the value first and the index second: it replaces the 8 of part 0 with 1.
    runAll({"ObjectTemplate.addTemplate spark", "ObjectTemplate.setStopOnEffects 16",
            "ObjectTemplate.setStartOnEffects 1 0"});
    EXPECT_EQ(run("ObjectTemplate.getStartOnEffects 0"), "1") << "the index given wins over the current part";
    EXPECT_EQ(run("ObjectTemplate.getStopOnEffects"), "16") << "without an index, the part added last";
    EXPECT_EQ(run("ObjectTemplate.getStartOnEffects"), "0");
    EXPECT_EQ(run("ObjectTemplate.getStartOnEffects 99"), "0");
    EXPECT_EQ(run("ObjectTemplate.setStartOnEffects 4 99"), "") << "an index outside the list is ignored";
    EXPECT_EQ(run("ObjectTemplate.setStopOnEffects 4 -1"), "");
    EXPECT_EQ(t->getStartOnEffects(0), 1);
    EXPECT_EQ(t->getStopOnEffects(0), 0);
    EXPECT_EQ(t->getStopOnEffects(1), 16);
    // Defaults, as no line has set them: a life of 1 second, and -1 for no water distance.
    EXPECT_EQ(run("ObjectTemplate.timeToLive"), "CRD_NONE/1/0/0");
    EXPECT_EQ(run("ObjectTemplate.minDistanceUnderWaterSurface"), "-1");
    EXPECT_EQ(run("ObjectTemplate.addWorkOnMaterial 12"), "");
    EXPECT_TRUE(t->hasMaterial(12));
    EXPECT_FALSE(t->hasMaterial(11));
    // A bundle template is a bundle and a simple-object template too.
    EXPECT_EQ(run("ObjectTemplate.getTemplate 1"), "spark");
    EXPECT_EQ(run("ObjectTemplate.mass"), "1");
}

// The drawn life runs out by the updates; a life of 0 without a water range disables the bundle, and a negative
// one lives half a second as a root and for ever as a part.
TEST_F(EffectBundleTest, ALifeRunsOutByTheUpdatesFromItsDrawnLength) {
    struct Case {
        const char* name;
        const char* lifetime;
        bool disabled;
        int minUpdates;
        int maxUpdates;  // -1: not killed within 100 updates
    };
    // At 30 updates a second a life of 1 takes 30 updates and half a second takes 15. One more is
    // allowed because 1/30 has no exact float value, and counting down in such steps may leave a
    // small rest.
    const Case cases[] = {
        {"second", "CRD_NONE/1/0/0", false, 30, 31},
        {"none", "CRD_NONE/0/0/0", true, -1, -1},
        {"negative", "CRD_NONE/-1/0/0", false, 15, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectBundle* b = bundle(bundleTemplate(c.name, {std::string("ObjectTemplate.timeToLive ") + c.lifetime}));
        EXPECT_EQ((b->m_flags & disabled) != 0, c.disabled);
        EXPECT_EQ((b->m_flags & hasUpdate) != 0, !c.disabled);
        const int n = updatesUntilKilled(b, 100);
        if (c.maxUpdates < 0) {
            EXPECT_EQ(n, -1);
        } else {
            EXPECT_GE(n, c.minUpdates);
            EXPECT_LE(n, c.maxUpdates);
        }
    }
    // A part with a negative life never counts down.
    bundleTemplate("inner", {"ObjectTemplate.timeToLive CRD_NONE/-1/0/0"});
    // The root gets a long life of its own, and the updates below go straight to the part. The
    // part's life stays -1 instead of becoming the half second a root is given.
    EffectBundleTemplate* outer = bundleTemplate("outer", {"ObjectTemplate.timeToLive CRD_NONE/1000/0/0",
                                                           "ObjectTemplate.addTemplate inner"});
    EffectBundle* root = bundle(outer);
    auto* part = dynamic_cast<EffectBundle*>(root->getFirstChild());
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->m_timeToLive, -1.0f);
    EXPECT_EQ(updatesUntilKilled(part, 100), -1);
}

TEST_F(EffectBundleTest, TheWaterRangeStartsAndStopsThePartsOnce) {
    ASSERT_NE(made<RecordingPartTemplate>("RecordingPart", "bubbles"), nullptr);
    EffectBundleTemplate* t = bundleTemplate("underwater", {"ObjectTemplate.minDistanceUnderWaterSurface 0",
                                                            "ObjectTemplate.maxDistanceUnderWaterSurface 5",
                                                            "ObjectTemplate.timeToLive CRD_NONE/1000/0/0",
                                                            "ObjectTemplate.addTemplate bubbles"});
    EffectBundle* b = bundle(t, Vec3(0, 67, 0));
    // Drops whatever the parts heard while the bundle was being made.
    partMessages.clear();
    // At height 67 the depth is 3, inside 0 to 5. The second update finds the parts already
    // started and sends nothing more.
    b->update(c_tick, 3);
    b->update(c_tick, 3);
    EXPECT_EQ(partMessages, (std::vector<std::string>{"bubbles 0"})) << "3 under the surface: started once";
    EXPECT_TRUE(b->m_waterActive);
    for (uint32_t message = 0; message <= 5; ++message) b->handleMessage(message, 0);
    EXPECT_EQ(partMessages.size(), 1u) << "the water drives the parts: messages change nothing";
    b->setTransform(placement(Vec3(0, 71, 0), Vec3()));
    b->update(c_tick, 3);
    b->update(c_tick, 3);
    EXPECT_EQ(partMessages, (std::vector<std::string>{"bubbles 0", "bubbles 1"})) << "above it: stopped once";
    // Depth 10 is past the maximum of 5, but the parts were already stopped at height 71, so no
    // second stop follows.
    b->setTransform(placement(Vec3(0, 60, 0), Vec3()));
    b->update(c_tick, 3);
    EXPECT_EQ(partMessages.size(), 2u) << "10 under is out of range";
    // Back in range, an update of the physics only neither counts the life down nor starts the parts.
    b->setTransform(placement(Vec3(0, 67, 0), Vec3()));
    const float life = b->m_timeToLive;
    b->update(c_tick, 4);
    EXPECT_EQ(partMessages.size(), 2u);
    EXPECT_FALSE(b->m_waterActive);
    EXPECT_EQ(b->m_timeToLive, life);
}

// The masks choose a start or a stop, and the message then reaches every part as a bundle's does.
TEST_F(EffectBundleTest, PartsStartAndStopByTheirMasks) {
    ASSERT_NE(made<RecordingPartTemplate>("RecordingPart", "exhaust"), nullptr);
    ASSERT_NE(made<RecordingPartTemplate>("RecordingPart", "flash"), nullptr);
    EffectBundleTemplate* t = bundleTemplate("vehicleFx", {"ObjectTemplate.timeToLive CRD_NONE/1000/0/0",
                                                           "ObjectTemplate.addTemplate exhaust",
                                                           "ObjectTemplate.setStartOnEffects 8",
                                                           "ObjectTemplate.setStopOnEffects 16",
                                                           "ObjectTemplate.addTemplate flash",
                                                           "ObjectTemplate.setStartOnEffects 1",
                                                           "ObjectTemplate.setStopOnEffects 1"});
    EffectBundle* b = bundle(t);
    struct Step {
        const char* what;
        std::function<void()> run;
        std::vector<std::string> heard;
    };
    // The steps share one bundle and run in order. Message 2 matches the start mask 8 of exhaust,
    // which hears 0 and then the message itself; message 3 matches its stop mask 16 in the same
    // way. Message 4 matches neither part's masks and is just passed on. Input sends the start or
    // stop alone, without a message of its own, so fire yields a single 0 for flash.
    const Step steps[] = {
        {"enter", [&] { b->handleMessage(2, 0); }, {"exhaust 0", "exhaust 2", "flash 2"}},
        {"leave", [&] { b->handleMessage(3, 0); }, {"exhaust 1", "exhaust 3", "flash 3"}},
        {"after enter", [&] { b->handleMessage(4, 0); }, {"exhaust 4", "flash 4"}},
        // The start test comes first: a part whose masks both hold the fire bit is started.
        {"fire", [&] { b->handleInput(pressing(io::c_PIFire)); }, {"flash 0"}},
        {"use", [&] { b->handleInput(pressing(io::c_PIUse)); }, {}},
        {"start", [&] { b->handleMessage(0, 0); }, {"exhaust 0", "flash 0"}},
    };
    for (const Step& s : steps) {
        partMessages.clear();
        s.run();
        EXPECT_EQ(partMessages, s.heard) << s.what;
    }
    // With particles off the input does nothing and messages reach only the spawn effects.
    particlesDisabled = true;
    partMessages.clear();
    // Both calls had an effect in the steps above, fire starting flash and message 2 starting
    // exhaust, so the silence comes from the switch.
    b->handleInput(pressing(io::c_PIFire));
    b->handleMessage(2, 0);
    EXPECT_TRUE(partMessages.empty());
}

// The emitters on the chain of first children give the template their largest reach and may start the bundle.
TEST_F(EffectBundleTest, EmittersAmongThePartsSetTheReachAndTheStart) {
    ASSERT_NE(made<RecordingPartTemplate>("RecordingPart", "glow"), nullptr);
    ASSERT_NE(made<EmitterTemplate>("Emitter", "far"), nullptr);
    runAll({"ObjectTemplate.lodDistance 800", "ObjectTemplate.startAtCreation 1"});
    EffectBundleTemplate* plain = bundleTemplate("plain", {"ObjectTemplate.addTemplate glow"});
    EffectBundleTemplate* reaching = bundleTemplate("reaching", {"ObjectTemplate.timeToLive CRD_NONE/1000/0/0",
                                                                 "ObjectTemplate.addTemplate far",
                                                                 "ObjectTemplate.addTemplate glow"});
    // The reach is read after a bundle has been made, because making one is what works it out from
    // the parts.
    bundle(plain);
    EXPECT_EQ(plain->getVisibleDistance(), 501.0f) << "no emitter: the default reach";
    partMessages.clear();
    bundle(reaching);
    EXPECT_EQ(reaching->getVisibleDistance(), 800.0f);
    EXPECT_EQ(partMessages, (std::vector<std::string>{"glow 0"})) << "an emitter that starts at creation started it";
    // The object grid finds the reach of a class-38004 template through its effect side.
    IObjectTemplate* asTemplate = reaching;
    auto* effect = dynamic_cast<fx::IEffectBundleTemplate*>(asTemplate);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getVisibleDistance(), 800.0f);
    // Only the chain of first children counts: an emitter behind another part is not on it, one that is the first
    // part of the first part is.
    EffectBundleTemplate* behind = bundleTemplate("behind", {"ObjectTemplate.timeToLive CRD_NONE/1000/0/0",
                                                             "ObjectTemplate.addTemplate glow",
                                                             "ObjectTemplate.addTemplate far"});
    EffectBundleTemplate* nested = bundleTemplate("nested", {"ObjectTemplate.timeToLive CRD_NONE/1000/0/0",
                                                             "ObjectTemplate.addTemplate reaching"});
    partMessages.clear();
    bundle(behind);
    EXPECT_EQ(behind->getVisibleDistance(), 501.0f);
    EXPECT_TRUE(partMessages.empty()) << "nothing started the bundle";
    auto* far = dynamic_cast<EmitterTemplate*>(manager->getTemplate("far"));
    ASSERT_NE(far, nullptr);
    // A value other than 800 shows that the reach is worked out anew when a bundle is made, not
    // kept from the one found earlier.
    far->m_lodDistance = 900.0f;
    bundle(nested);
    EXPECT_EQ(nested->getVisibleDistance(), 900.0f) << "the emitter is the first part of the first part";
}

// A sound the bundle's object holds (nothing on the server gives it one) starts with the parts, handed both
// parameters, by the water range and by the start message alike.
TEST_F(EffectBundleTest, TheObjectsSoundStartsWithThePartsAndTakesBothParameters) {
    // The reference counts are fixed numbers and nothing is deleted, because the sounds below live
    // on the stack. Each call is noted as text, with the value cut to a whole number.
    struct Sound final : ISoundInstance {
        uint32_t addRef() override { return 2; }
        uint32_t release() override { return 1; }
        IBase* queryInterface(uint32_t iid) override {
            return iid == IID_IBase || iid == IID_ISoundInstance ? this : nullptr;
        }
        void start() override { calls.push_back("start"); }
        void stop() override { calls.push_back("stop"); }
        void setParameter(int32_t index, float value) override {
            calls.push_back(std::to_string(index) + "=" + std::to_string(int(value)));
        }
        std::vector<std::string> calls;
    };
    Sound byMessage;
    Sound byWater;
    EffectBundle* plain = bundle(bundleTemplate("loud", {"ObjectTemplate.timeToLive CRD_NONE/1000/0/0"}));
    plain->m_sound = &byMessage;
    // Unequal values show which goes where: sound parameter 0 takes the second entry, 5, and
    // parameter 1 the first, 3.
    plain->m_soundParameters[0] = 3;
    plain->m_soundParameters[1] = 5;
    plain->handleMessage(2, 0);
    EXPECT_TRUE(byMessage.calls.empty()) << "only the start message";
    plain->handleMessage(0, 0);
    EXPECT_EQ(byMessage.calls, (std::vector<std::string>{"start", "0=5", "1=3"}));
    // At height 68 the depth is 2, inside the range, so the first update starts the sound and the
    // second adds no call. Its parameters were left alone and read 0.
    EffectBundle* wet = bundle(bundleTemplate("wet", {"ObjectTemplate.timeToLive CRD_NONE/1000/0/0",
                                                      "ObjectTemplate.minDistanceUnderWaterSurface 0",
                                                      "ObjectTemplate.maxDistanceUnderWaterSurface 5"}),
                               Vec3(0, 68, 0));
    wet->m_sound = &byWater;
    wet->update(c_tick, 3);
    wet->update(c_tick, 3);
    EXPECT_EQ(byWater.calls, (std::vector<std::string>{"start", "0=0", "1=0"})) << "once, as the parts start";
    // The sounds go before the bundles, which would release them.
    plain->m_sound = nullptr;
    wet->m_sound = nullptr;
}

TEST_F(EffectBundleTest, BundlesComeFromTheirPoolWhichChainsBeyond4096) {
    EffectBundleTemplate* t = bundleTemplate("many", {"ObjectTemplate.timeToLive CRD_NONE/0/0/0"});
    ASSERT_NE(t, nullptr);
    // One more than 4096, to force a chained pool. A killed bundle keeps its place until
    // deleteKilledObjects runs, so all 4097 count as used at once.
    for (int i = 0; i < 4097; ++i) bundle(t)->kill();
    EXPECT_EQ(usedOf(effectBundlePool), 4097);
    ASSERT_NE(static_cast<MemoryPool*>(effectBundlePool)->chainedPool(), nullptr);
    EXPECT_EQ(pool.used(), 0) << "none from the world's pool";
    objects->deleteKilledObjects();
    EXPECT_EQ(usedOf(effectBundlePool), 0);
}

}  // namespace
}  // namespace effectbundletest
}  // namespace worldtest
