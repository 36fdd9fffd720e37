#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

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

// The level makes a particle template and three sprite templates, which the level's load pre-caches: each makes
// one object and kills it, a particle with its point node, a sprite with its geometry, whose making prepares the
// sprite's settings.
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
    "ObjectTemplate.timeToLive CRD_UNIFORM/3/5/1\n";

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
                   {"CRD_UNIFORM/3/3/0", "0/0.5", "CRD_UNIFORM/2/4/0"}}),
    [](const ::testing::TestParamInfo<LevelProbe>& param) { return param.param.name; });

#endif

}  // namespace
}  // namespace effecttemplatesleveltest
