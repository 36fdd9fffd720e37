// The path-finding service as the AI scripts and the host meet it: a settings script declaring maps and vehicles
// before and after the AI starts, and the sample mod's AI level, whose own script declares its soldiers' map and
// loads the maps the build shipped in the level's archive, and whose "AI.createAllMaps" writes them again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "support/ServerProcess.h"

namespace pathfindingtest {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Each answer goes into a setting the server writes back; a refused command leaves its variable as it was, and
// the unsupported compile changes nothing, so the script runs on to its end.
TEST(PathfindingScriptTest, AScriptDeclaresMapsAndVehiclesOnceTheAIHasStarted) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                                                          "echo refused -> v_brush\n"
                                                          "AI.setBrush 0 1 -> v_brush\n"
                                                          "echo refused -> v_check\n"
                                                          "AI.checkStrategicPositionForAll 5/0/5 -> v_check\n"
                                                          "AI.getNVehicles -> v_before\n"
                                                          "aiSettings.setWorldMapSize 1024 1024\n"
                                                          "AI.init 0\n"
                                                          "AI.addSearchMap Land 0 1 45 1 0.5 1.5 1\n"
                                                          "AI.getSearchMapMaxSlope 0 -> v_slope\n"
                                                          "AI.addSearchType Tank 0 0 -> v_added\n"
                                                          "AI.addSearchType Jeep 0 0 -> v_shared\n"
                                                          "AI.getNVehicles -> v_vehicles\n"
                                                          "AI.getNSearchTypes -> v_types\n"
                                                          "AI.getVehicleName 5 -> v_name\n"
                                                          "AI.numAStarResources 2\n"
                                                          "AI.numAStarResources -> v_resources\n"
                                                          "AI.compileAIMeshes\n"
                                                          "AI.getVehicleStrategicMapName 1 -> v_strategic\n"
                                                          "AI.checkStrategicPositionForAll 5/0/5 -> v_unbuilt\n"
                                                          "echo v_brush , v_before , v_slope , v_added -> v_first\n"
                                                          "echo v_shared , v_vehicles , v_types , v_resources"
                                                          " -> v_second\n"
                                                          "echo v_first , v_second -> v_all\n"
                                                          "game.serverName v_all\n"
                                                          "echo < v_name > v_strategic -> v_named\n"
                                                          "game.serverPassword v_named\n"
                                                          "echo v_check , v_unbuilt -> v_checks\n"
                                                          "game.serverReservedPassword v_checks\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    EXPECT_NE(r.saved.find("game.serverName \"refused,0,0.785398,1,0,2,1,2\"\n"), std::string::npos) << r.saved;
    EXPECT_NE(r.saved.find("game.serverPassword \"<Invalid vehicle id>Tank\"\n"), std::string::npos) << r.saved;
    // Before "AI.init" the position check is refused; after it, with no strategic map built, no region is found.
    EXPECT_NE(r.saved.find("game.serverReservedPassword \"refused,0\"\n"), std::string::npos) << r.saved;
}

// Only where the build packs the sample mod's levels (and stages them).
#ifdef VD_AI_SAMPLE_LEVEL_STAGE
// The map files of the AI sample level under a folder, by lower-cased name.
std::map<std::string, std::string> mapFiles(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::is_directory(folder)) return files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string name = entry.path().filename().string();
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        files[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// The level's AI script declares one land map of 45 degrees, one vehicle and two search resources and loads the
// shipped maps, whose strategic map gives the open ground a region and none to a point off the map; after the
// unsupported compile the server goes on; rebuilt on the running level, the maps come out as the build shipped
// them.
TEST(PathfindingLevelTest, TheAILevelsMapsRebuiltOnTheLevelEqualTheShippedOnes) {
    vdtest::Installation install;
    install.write("mods/vd2740/settings/maplist.con",
                  "game.addLevel ai_sample GPM_CQ vd2740\ngame.setCurrentLevel ai_sample GPM_CQ vd2740\n");
    install.write("mods/vd2740/settings/serverautoexec.con",
                  "AI.getNVehicles -> v_vehicles\n"
                  "AI.numAStarResources -> v_resources\n"
                  "AI.getSearchMapMaxSlope 0 -> v_slope\n"
                  "AI.getVehicleLocalMapName 0 -> v_map\n"
                  "AI.checkStrategicPositionForAll 100/0/100 -> v_open\n"
                  "AI.checkStrategicPositionForAll 2000/0/2000 -> v_off\n"
                  "echo v_vehicles , v_resources , v_slope , v_map , v_open , v_off -> v_all\n"
                  "game.serverName v_all\n"
                  "AI.getVehicleName 5 -> v_name\n"
                  "echo < v_name > -> v_named\n"
                  "game.serverPassword v_named\n"
                  "game.saveServerSettings\n"
                  "AI.compileAIMeshes\n"
                  "AI.createAllMaps\n"
                  "quit\n");
    // The unsupported compile runs before the build: the server goes on to rebuild the maps and quit.
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 240s);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    const std::string saved = install.read("mods/vd2740/settings/serversettings.con");
    EXPECT_NE(saved.find("game.serverName \"1,2,0.785398,Soldier,1,0\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverPassword \"<Invalid vehicle id>\"\n"), std::string::npos) << saved;

    const auto shipped = mapFiles(fs::path(VD_AI_SAMPLE_LEVEL_STAGE) / "Pathfinding");
    // The level's path, from the installation's folder.
    const auto rebuilt = mapFiles(install.root() / "vd2740/levels/ai_sample/pathfinding");
    // Levels 0 to 3, each its tiled map and its image, and the strategic map with its Info map.
    ASSERT_EQ(shipped.size(), 10u);
    for (const char* name : {"soldierlevel0map.raw", "soldierlevel3map8bit.raw", "soldier.raw", "soldierinfo.raw"})
        EXPECT_EQ(shipped.count(name), 1u) << name;
    // The 1,024 world's 16 × 16 strategic cells, after their two counts.
    EXPECT_EQ(shipped.at("soldier.raw").size(), 8u + 16u * 256u);
    // The image of level 0, a byte a cell: the level's objects blocked, the open ground free.
    const std::string& image = shipped.at("soldierlevel0map8bit.raw");
    EXPECT_EQ(image.size(), 1024u * 1024u);
    EXPECT_NE(image.find('\xff'), std::string::npos) << "nothing blocked";
    EXPECT_NE(image.find('\0'), std::string::npos) << "nothing free";
    ASSERT_EQ(rebuilt.size(), shipped.size());
    for (const auto& [name, bytes] : shipped) {
        ASSERT_EQ(rebuilt.count(name), 1u) << name;
        EXPECT_TRUE(rebuilt.at(name) == bytes) << name << " differs from the shipped file";
    }
}

#endif

}  // namespace
}  // namespace pathfindingtest
