#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/NetTestClient.h"
#include "support/ServerProcess.h"
#include "support/StagedLevel.h"
#include "support/UdpPeer.h"

// The level the server hosts, as its scripts build it: what the administrator finds in the world.
namespace levelloadtest {
namespace {

using namespace std::chrono_literals;

const std::string c_settings = "mods/vd2740/settings/serversettings.con";

const std::string c_autoexec = "mods/vd2740/settings/serverautoexec.con";

// What the server's autoexec script, run once the level is loaded, reads from the world: two console values,
// saved through the server settings as the server name and password.
struct WorldProbe {
    const char* name;
    const char* lines;
    const char* serverName;
    const char* serverPassword;
};

class LevelLoadTest : public ::testing::TestWithParam<WorldProbe> {};

// The sample level's object scripts made its templates and its static objects used them; the script of its
// "ai" folder did not run, as the level is not an AI level.
TEST_P(LevelLoadTest, SampleLevelBuildsItsWorld) {
    vdtest::Installation install;
    install.write(c_settings, install.read(c_settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                  std::to_string(vdtest::freeLoopbackUdpPort()) + "\ngame.serverInternet 0\n");
    install.write(c_autoexec, std::string(GetParam().lines) +
                                  "game.serverName v_first\ngame.serverPassword v_second\n"
                                  "game.saveServerSettings\nquit\n");
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 30s);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    const std::string saved = install.read(c_settings);
    EXPECT_NE(saved.find(std::string("game.serverName \"") + GetParam().serverName + "\"\n"), std::string::npos)
        << saved << r.out << r.err;
    EXPECT_NE(saved.find(std::string("game.serverPassword \"") + GetParam().serverPassword + "\"\n"),
              std::string::npos)
        << saved;
}

INSTANTIATE_TEST_SUITE_P(
    Probes, LevelLoadTest,
    ::testing::Values(WorldProbe{"PropsPlaced",
                                 "ObjectTemplate.active crate\nObjectTemplate.templateHasBeenUsed -> v_first\n"
                                 "ObjectTemplate.active rock\nObjectTemplate.templateHasBeenUsed -> v_second\n",
                                 "1", "1"},
                      WorldProbe{"SpawnPointsOfBothTeamsPlaced",
                                 "ObjectTemplate.active spawnpoint_team1\nObjectTemplate.name -> v_first\n"
                                 "ObjectTemplate.active spawnpoint_team2\n"
                                 "ObjectTemplate.templateHasBeenUsed -> v_second\n",
                                 "spawnpoint_team1", "1"},
                      // The ground's carrier loaded the patch terrain, whose settings the terrain commands reach.
                      WorldProbe{"TerrainLoaded",
                                 "Terrain.textureLodFactor -> v_first\nObjectTemplate.active terrain_carrier\n"
                                 "ObjectTemplate.templateHasBeenUsed -> v_second\n",
                                 "1900", "1"},
                      // The level's soldier was made once while it loaded.
                      WorldProbe{"SoldierPrecached",
                                 "ObjectTemplate.active USSoldier\nObjectTemplate.templateHasBeenUsed -> v_first\n"
                                 "ObjectTemplate.healFactor -> v_second\n",
                                 "1", "0.1"},
                      // No "aihint" to make active leaves nothing to name, and the server keeps its name.
                      WorldProbe{"AiFolderSkipped",
                                 "ObjectTemplate.active aihint\nObjectTemplate.name -> v_first\n"
                                 "ObjectTemplate.active crate\nObjectTemplate.name -> v_second\n",
                                 "vd2740 sample server", "crate"}),
    [](const ::testing::TestParamInfo<WorldProbe>& param) { return param.param.name; });

// A level without its init script is refused with the reasons a host should check, and the server goes on.
TEST(LevelInitTest, MissingLevelInitScriptIsReportedAndTheServerGoesOn) {
    vdtest::Installation install;
    install.write(c_settings, install.read(c_settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                  std::to_string(vdtest::freeLoopbackUdpPort()) + "\ngame.serverInternet 0\n");
    install.write("mods/vd2740/settings/maplist.con",
                  "game.addLevel nowhere GPM_CQ vd2740\ngame.setCurrentLevel nowhere GPM_CQ vd2740\n");
    install.write(c_autoexec, "quit\n");
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 30s);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1) << "ended by the autoexec's quit\n" << r.out << r.err;
    EXPECT_EQ(r.err.find("Fatal error"), std::string::npos) << r.err;
    const std::string log = install.read("mods/vd2740/logs/vdlog_local.log");
    for (const char* line : {"Level init.con file not found: vd2740/levels/nowhere/Init.con",
                             "This is usually caused by a missing map.",
                             "Please make sure the level exists and is spelled correctly in maplist.con.",
                             "For Linux servers also make sure all paths are lower-case."})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

#ifdef VD_OKRPACK
// A level whose terrain names a height map the level does not have ends the server with the height map's own
// report while the level loads: the mod's level data is broken, and nothing of it could be hosted.
TEST(LevelTerrainTest, AMissingHeightMapEndsTheServerWithItsReport) {
    vdtest::Installation install;
    install.write(c_settings, install.read(c_settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                  std::to_string(vdtest::freeLoopbackUdpPort()) + "\ngame.serverInternet 0\n");
    install.write("stage/init.con",
                  "GeometryTemplate.create PatchTerrain Terrain\nGeometryTemplate.file nomap\n"
                  "GeometryTemplate.worldSize 1024\n");
    install.write("stage/staticobjects.con",
                  "ObjectTemplate.create SimpleObject carrier\nObjectTemplate.geometry Terrain\nObject.create carrier\n");
    const std::string pack = std::string(VD_OKRPACK) + " -z '" + (install.root() / "mods/vd2740/archives").string() +
                             "' vd2740/levels/broken.okr '" + (install.root() / "stage").string() + "'";
    ASSERT_EQ(std::system((pack + " > /dev/null").c_str()), 0) << pack;
    install.write("mods/vd2740/settings/maplist.con",
                  "game.addLevel broken GPM_CQ vd2740\ngame.setCurrentLevel broken GPM_CQ vd2740\n");
    install.write(c_autoexec, "quit\n");
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 30s);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_NE(r.err.find("Fatal error: HeightMap::load, nomap.raw does not exist"), std::string::npos)
        << r.out << r.err;
    EXPECT_NE(r.err.find("Current confile:vd2740/levels/broken/StaticObjects.con"), std::string::npos) << r.err;
}
#endif

#ifdef VD_OKRPACK
// A client's ghost ids are its own: a level whose always replicated objects would pass them at the server's player
// limit says so once as it loads, naming their templates. The sample kit as shipped is scoped, so a full server of
// armed players needs no more of them than the level's own; with its rifle and rounds always replicated and the
// rounds flying twice as long (a reserve of 22), each player would bring 24 of them, and 64 players 1,536.
TEST(LevelGhostIdsTest, ALevelWhosePermanentObjectsPassTheGhostIdsAtThePlayerLimitSaysSoOnce) {
    struct Case {
        const char* what;
        bool permanentKit;
        int maxPlayers;
        bool warns;
    };
    const Case cases[] = {
        {"the kit as shipped, 64 players", false, 64, false},
        {"an always replicated kit, 64 players", true, 64, true},
        {"an always replicated kit, 16 players", true, 16, false},
    };
    const std::string warning = "Always replicated objects pass the 1023 ghost ids of a client";
    for (const Case& c : cases) {
        vdtest::Installation install;
        vdtest::hostOnLoopback(install);
        install.write(c_settings, install.read(c_settings) + "game.serverMaxPlayers " + std::to_string(c.maxPlayers) +
                                      "\n");
        std::filesystem::copy(VD_SAMPLE_LEVEL_STAGE, install.root() / "stage",
                              std::filesystem::copy_options::recursive);
        if (c.permanentKit) {
            std::string kits = install.read("stage/objects/kits/kits.con");
            for (const std::string& line : {std::string("NetworkableInfo.setBasePriority 1\n"),
                                            std::string("ObjectTemplate.timeToLive CRD_NONE/1/0/0\n")}) {
                for (size_t at = kits.find(line); at != std::string::npos; at = kits.find(line, at + 1))
                    kits.replace(at, line.size(), line == "NetworkableInfo.setBasePriority 1\n"
                                                      ? "NetworkableInfo.setBasePriority -1\n"
                                                      : "ObjectTemplate.timeToLive CRD_NONE/2/0/0\n");
            }
            install.write("stage/objects/kits/kits.con", kits);
        }
        ASSERT_TRUE(vdtest::hostStagedLevel(install, "armed")) << c.what;
        install.write(c_autoexec, "quit\n");
        const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 60s);
        ASSERT_TRUE(r.finished) << c.what << r.out << r.err;
        EXPECT_EQ(r.err.find("Fatal error"), std::string::npos) << c.what << r.err;
        const std::string log = install.read("mods/vd2740/logs/vdlog_local.log");
        size_t count = 0;
        for (size_t at = log.find(warning); at != std::string::npos; at = log.find(warning, at + 1)) ++count;
        EXPECT_EQ(count, c.warns ? 1u : 0u) << c.what << "\n" << log;
        if (c.warns) {
            const size_t start = log.find(warning);
            const std::string line = log.substr(start, log.find('\n', start) - start);
            EXPECT_NE(line.find("at 64 players"), std::string::npos) << line;
            EXPECT_NE(line.find("sample_rifle, sample_rifle_round"), std::string::npos) << line;
        }
    }
}
#endif

}  // namespace
}  // namespace levelloadtest
