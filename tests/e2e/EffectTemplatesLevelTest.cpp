#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/ServerProcess.h"
#include "support/StagedLevel.h"

// Effect templates as a level's "Init.con" makes them: created, set and pre-cached at the level's load, and read
// back by the server's autoexec script, which stores what it reads in the server settings for the test.
namespace effecttemplatesleveltest {
namespace {

using namespace std::chrono_literals;

#ifdef VD_OKRPACK
namespace fs = std::filesystem;

const std::string c_settings = "mods/vd2740/settings/serversettings.con";
const std::string c_autoexec = "mods/vd2740/settings/serverautoexec.con";

// The sample level with its "Init.con" ending in the level's effect templates.
void stageLevelWith(const vdtest::Installation& install, const std::string& templates) {
    fs::copy(VD_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive);
    install.write("stage/init.con", install.read("stage/init.con") + templates);
}

// What the autoexec script stored as the server name, password and reserved-slot password.
struct Stored {
    std::string first, second, third;
};

void expectStored(const vdtest::Installation& install, const Stored& stored) {
    const std::string saved = install.read(c_settings);
    for (const auto& [setting, value] : {std::pair{"game.serverName", stored.first},
                                         std::pair{"game.serverPassword", stored.second},
                                         std::pair{"game.serverReservedPassword", stored.third}})
        EXPECT_NE(saved.find(std::string(setting) + " \"" + value + "\"\n"), std::string::npos)
            << setting << " " << value << "\n" << saved;
}

const std::string c_storeAndQuit =
    "game.serverName v_first\ngame.serverPassword v_second\ngame.serverReservedPassword v_third\n"
    "game.saveServerSettings\nquit\n";

// The level makes a particle template, three sprite templates, an emitter of the first sprite and an effect
// bundle of two such emitters. The level's load pre-caches them: each makes one object and kills it, a particle
// with its point node, a sprite with its geometry, whose making prepares the sprite's settings, and the emitter
// one object of its child.
const std::string c_levelTemplates =
    "ObjectTemplate.create Particle rockBits\n"
    "ObjectTemplate.mesh rock\n"
    "ObjectTemplate.timeToLive CRD_UNIFORM/1/2/0\n"
    "ObjectTemplate.gravityModifierOverTime 0/2\n"
    "ObjectTemplate.sizeModifier 1/1/1\n"
    "ObjectTemplate.alphaOverTime 0/0.5\n"
    "ObjectTemplate.create SpriteParticle smoke\n"
    "ObjectTemplate.texture smoke\n"
    "ObjectTemplate.srcBlendMode bminvsourcealpha\n"
    "ObjectTemplate.numAnimationFrames 4\n"
    "ObjectTemplate.colorRGBAOverTime 0/255/255/255/255|100/255/0/0/0\n"
    "ObjectTemplate.create SpriteParticle dust\n"
    "ObjectTemplate.timeToLive CRD_UNIFORM/2/4/0\n"
    "ObjectTemplate.destBlendMode BMOne\n"
    "ObjectTemplate.create SpriteParticle haze\n"
    "ObjectTemplate.timeToLive CRD_UNIFORM/3/5/1\n"
    "ObjectTemplate.create Emitter sparks\n"
    "ObjectTemplate.template smoke\n"
    "ObjectTemplate.intensityOverTime 50/2\n"
    "ObjectTemplate.delay crd_uniform/1/2/0\n"
    "ObjectTemplate.create EffectBundle exhaustFx\n"
    "ObjectTemplate.timeToLive CRD_NONE/0/0/0\n"
    "ObjectTemplate.addTemplate sparks\n"
    "ObjectTemplate.setStartOnEffects 8\n"
    "ObjectTemplate.setStopOnEffects 16\n"
    "ObjectTemplate.addTemplate sparks\n";

struct LevelProbe {
    const char* name;
    const char* reads;  // the autoexec lines that set v_first, v_second and v_third
    Stored stored;
};

class EffectTemplatesLevelTest : public ::testing::TestWithParam<LevelProbe> {};

TEST_P(EffectTemplatesLevelTest, ALevelMakesAndPreCachesEffectTemplatesAndTheAutoexecReadsThemBack) {
    vdtest::Installation install;
    vdtest::hostOnLoopback(install);
    stageLevelWith(install, c_levelTemplates);
    ASSERT_TRUE(vdtest::hostStagedLevel(install, "effects"));
    install.write(c_autoexec, std::string(GetParam().reads) + c_storeAndQuit);
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 60s);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1) << "ended by the script's quit\n" << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("Fatal error"), std::string::npos) << r.out << r.err;
    expectStored(install, GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Probes, EffectTemplatesLevelTest,
    ::testing::Values(
        // The particle's mesh as stored, a blend mode by its name, and a lifetime folded by the blend-mode set
        // that prepared its template.
        LevelProbe{"MeshBlendModeAndPreparedLifetime",
                   "ObjectTemplate.active rockBits\nObjectTemplate.geometry -> v_first\n"
                   "ObjectTemplate.active smoke\nObjectTemplate.srcBlendMode -> v_second\n"
                   "ObjectTemplate.active dust\nObjectTemplate.timeToLive -> v_third\n",
                   {"MRMMesh:rock", "BMInvSourceAlpha", "CRD_UNIFORM/2/2/0"}},
        // Nothing but the pre-cached object prepared "haze": its lifetime folded, its sign gone. A template
        // prepared before keeps a lifetime set afterwards.
        LevelProbe{"PreCachingPreparedTheSprite",
                   "ObjectTemplate.active haze\nObjectTemplate.timeToLive -> v_first\n"
                   "ObjectTemplate.active rockBits\nObjectTemplate.alphaOverTime -> v_second\n"
                   "ObjectTemplate.active dust\nObjectTemplate.timeToLive CRD_UNIFORM/2/4/0\n"
                   "ObjectTemplate.srcBlendMode BMOne\nObjectTemplate.timeToLive -> v_third\n",
                   {"CRD_UNIFORM/3/3/0", "0/0.5", "CRD_UNIFORM/2/4/0"}},
        // The emitter's lifetime as a new one has it, a curve as set, and a distribution whose kind is read with
        // its case (so "crd_uniform" is none of the four).
        LevelProbe{"EmitterValues",
                   "ObjectTemplate.active sparks\nObjectTemplate.timeToLive -> v_first\n"
                   "ObjectTemplate.intensityOverTime -> v_second\nObjectTemplate.delay -> v_third\n",
                   {"CRD_NONE/10/0/0", "50/2", "CRD_NONE/1/2/0"}},
        // A mask set answers the empty text (a refused line would leave the variable as it was); the level's
        // masks of the first part read back.
        LevelProbe{"BundleMasks",
                   "ObjectTemplate.active exhaustFx\necho unset -> v_answer\n"
                   "ObjectTemplate.setStartOnEffects 8 -> v_answer\necho [ v_answer ] -> v_first\n"
                   "ObjectTemplate.getStartOnEffects 0 -> v_second\nObjectTemplate.getStopOnEffects 0 -> v_third\n",
                   {"[]", "8", "16"}}),
    [](const ::testing::TestParamInfo<LevelProbe>& param) { return param.param.name; });

class EffectBundleHostedTest : public vdtest::HostedServerTest {};

// The level places the effect bundle with its two emitters; hosted, a client joins and plays on while the
// server's ticks update the bundle (its life of 0 and no water range keep it, disabled, for good).
TEST_F(EffectBundleHostedTest, ALevelPlacesAnEffectBundleAndAJoinedClientPlaysBesideIt) {
    stageLevelWith(install, c_levelTemplates);
    install.write("stage/staticobjects.con", install.read("stage/staticobjects.con") +
                                                 "Object.create exhaustFx\nObject.absolutePosition 500/20/500\n");
    ASSERT_TRUE(vdtest::hostStagedLevel(install, "effects"));
    // A template is marked used when an object of it is initialised: the placed bundle and its emitter parts.
    install.write(c_autoexec,
                  "ObjectTemplate.active exhaustFx\nObjectTemplate.templateHasBeenUsed -> v_placed\n"
                  "if v_placed == 1\nadmin.votingTime 41\nendIf\n"
                  "ObjectTemplate.active sparks\nObjectTemplate.templateHasBeenUsed -> v_parts\n"
                  "if v_parts == 1\nadmin.voteMapMajority 0.42\nendIf\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_EQ(ask("admin.votingTime"), "41") << server.err();
    EXPECT_EQ(ask("admin.voteMapMajority"), "0.42") << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    vdtest::GameTestClient client;
    Events received;
    ASSERT_GE(join(client, "watcher", 1, received), 0) << server.err();
    // Some 40 of the server's packets, two seconds of its ticks at a new client's rate.
    const uint32_t joinedAt = client.transport().lastReceivedSequence();
    EXPECT_TRUE(client.runUntil([&] { return client.transport().lastReceivedSequence() >= joinedAt + 40; }, 20s))
        << server.err();
    EXPECT_TRUE(server.running()) << server.err();
    EXPECT_EQ(server.err().find("Fatal error"), std::string::npos) << server.err();
}

#endif

}  // namespace
}  // namespace effecttemplatesleveltest
