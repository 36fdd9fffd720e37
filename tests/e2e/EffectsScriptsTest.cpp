#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/NetTestClient.h"
#include "support/RemoteConsoleWire.h"
#include "support/ServerProcess.h"
#include "support/UdpPeer.h"

// The effects commands as a level's or the server's own scripts use them once the network has started: what the
// autoexec script computes is stored in the server settings, which the server writes back for the test to read.
namespace effectsscriptstest {
namespace {

using namespace std::chrono_literals;

const std::string c_settings = "mods/vd2740/settings/serversettings.con";
const std::string c_autoexec = "mods/vd2740/settings/serverautoexec.con";

struct EffectsProbe {
    const char* name;
    const char* lines;
    const char* first;   // saved as the server name
    const char* second;  // as the password
    const char* third;   // as the reserved-slot password
};

class EffectsScriptsTest : public ::testing::TestWithParam<EffectsProbe> {};

TEST_P(EffectsScriptsTest, TheAutoexecScriptReadsBackWhatItSet) {
    vdtest::Installation install;
    install.write(c_settings, install.read(c_settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                  std::to_string(vdtest::freeLoopbackUdpPort()) + "\ngame.serverInternet 0\n");
    install.write(c_autoexec, std::string(GetParam().lines) +
                                  "game.serverName v_first\ngame.serverPassword v_second\n"
                                  "game.serverReservedPassword v_third\ngame.saveServerSettings\nquit\n");
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 30s);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1) << "ended by the script's quit\n" << r.out << r.err;
    EXPECT_EQ(r.err.find("Fatal error"), std::string::npos) << r.err;
    const std::string saved = install.read(c_settings);
    for (const auto& [setting, value] : {std::pair{"game.serverName", GetParam().first},
                                         std::pair{"game.serverPassword", GetParam().second},
                                         std::pair{"game.serverReservedPassword", GetParam().third}})
        EXPECT_NE(saved.find(std::string(setting) + " \"" + value + "\"\n"), std::string::npos)
            << setting << " " << value << "\n" << saved;
}

INSTANTIATE_TEST_SUITE_P(
    Probes, EffectsScriptsTest,
    ::testing::Values(
        // The network start turned particles off before the game's scripts ran; a script turns them on again.
        EffectsProbe{"ParticlesSwitch",
                     "Debug.enableParticles -> v_first\nDebug.enableParticles 1\n"
                     "Debug.enableParticles -> v_second\nDebug.enableParticles yes\n"
                     "Debug.getEnableParticles -> v_third\n",
                     "0", "1", "1"},
        EffectsProbe{"SkidMarkSettings",
                     "skidMark.numSkidMarks 7\nskidMark.numSkidMarks -> v_first\nskidMark.enable 0\n"
                     "skidMark.enable -> v_second\nskidMark.patchSize 2\nskidMark.patchSize -> v_third\n"
                     "skidMark.setMaterialTrigLevels 40 1 1 1 1\n",
                     "7", "0", "0.5"},
        // Lights and lens flares are made by their type names; the sprite particle's registry name is none.
        EffectsProbe{"TemplatesByTypeName",
                     "ObjectTemplate.create Light lamp -> v_first\nObjectTemplate.setAmbient 1/0.5/0\n"
                     "ObjectTemplate.create LensFlare sunFlare -> v_second\nObjectTemplate.setAmbient 1/1/1\n"
                     "ObjectTemplate.create SpriteParticleNew s -> v_third\n",
                     "lamp", "sunFlare", "NoObjectTemplate"}),
    [](const ::testing::TestParamInfo<EffectsProbe>& param) { return param.param.name; });

// A lens flare left active by the autoexec script answers no light command: over the remote console the lookup
// finds nothing, while a command that exists is refused for the remote user's access.
TEST(EffectsRemoteConsoleTest, ALensFlareActiveAnswersNoLightCommand) {
    vdtest::Installation install;
    const uint16_t port = vdtest::freeLoopbackTcpPort();
    ASSERT_NE(port, 0);
    install.write("mods/vd2740/settings/adminsettings.con",
                  "admin.enableRemoteConsole admin s3cret " + std::to_string(port) + "\n");
    install.write(c_autoexec, "ObjectTemplate.create Light lamp\nObjectTemplate.create LensFlare sunFlare\n");
    vdtest::ServerProcess server;
    ASSERT_TRUE(server.start(install.root(), {}));
    vdtest::RemoteConsoleTestClient admin;
    ASSERT_EQ(admin.login(port, "admin", "s3cret", 20s), vdtest::RemoteConsoleTestClient::Login::Accepted)
        << server.err();
    vdtest::rcon::Lines response;
    ASSERT_TRUE(admin.ask("ConsoleMessage", {"ObjectTemplate.setAmbient 1/1/1", "skidMark.numSkidMarks"}, response,
                          10s));
    EXPECT_EQ(response, (vdtest::rcon::Lines{"Unknown object or method!", "Unauthorised method!"}));
    EXPECT_TRUE(server.running()) << server.err();
    server.kill();
}

}  // namespace
}  // namespace effectsscriptstest
