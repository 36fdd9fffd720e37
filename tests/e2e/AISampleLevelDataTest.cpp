// The AI sample level's data as the build ships it, hosted from a copy of its own in a scratch install: its AI
// script has made the AI templates its crates and soldiers name and its landing zone, which the administrator's
// script reads back into the saved settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/HostedServerTest.h"
#include "support/StagedLevel.h"

namespace aisampleleveldatatest {
namespace {

#ifdef VD_OKRPACK

class AISampleLevelDataTest : public vdtest::HostedServerTest {};

TEST_F(AISampleLevelDataTest, ACopyOfTheLevelHostsARoundWithItsTemplatesAndItsLandingZone) {
    namespace fs = std::filesystem;
    fs::copy(VD_AI_SAMPLE_LEVEL_STAGE, install.root() / "stage", fs::copy_options::recursive);
    ASSERT_TRUE(vdtest::hostStagedLevel(install, "ai_copy"));
    install.write(c_settings, install.read(c_settings) + "game.serverGameStartDelay 0\n");
    // A second create of a template the level made is refused with the reply that names it.
    install.write(c_autoexec,
                  "AILandingZone.listZones -> v_zones\n"
                  "echo < v_zones > -> v_listed\n"
                  "game.serverName v_listed\n"
                  "AITemplate.create crate -> v_crate\n"
                  "game.serverPassword v_crate\n"
                  "AITemplate.create USSoldier -> v_soldier\n"
                  "game.serverReservedPassword v_soldier\n"
                  "game.saveServerSettings\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    const std::string saved = install.read(c_settings);
    // The zone's name, its corners and its beach (LZXMin).
    EXPECT_NE(saved.find("game.serverName \"<Shore 700/100 900/300 0>\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverPassword \"Error: Template 'crate' already exists\"\n"), std::string::npos)
        << saved;
    EXPECT_NE(saved.find("game.serverReservedPassword \"Error: Template 'USSoldier' already exists\"\n"),
              std::string::npos)
        << saved;
    EXPECT_TRUE(server.running()) << server.err();
}

#endif

}  // namespace
}  // namespace aisampleleveldatatest
