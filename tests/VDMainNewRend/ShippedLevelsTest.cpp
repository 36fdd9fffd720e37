// The shipped sample mod's map list, entry by entry, as the server hosts it in this process: its level's scripts
// (the game-mode script among them) carry no line the console refuses, and nothing warns while the level loads
// and the server starts hosting. What the main console prints is kept on a console of the test's own (every other
// console receives a copy), since the level load clears the main console's history and warnings never reach the
// text log. The map list holds the modes the shipped levels play.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Io/Console/OldConsole.h"
#include "VDMainNewRend/Setup.h"
#include "support/NetTestClient.h"
#include "support/SampleVehicles.h"
#include "support/ServerProcess.h"

namespace shippedlevelstest {
namespace {

constexpr const char* c_clean = "the level loaded without a refused line or a warning";

struct Entry {
    std::string level;
    std::string mode;
};

void PrintTo(const Entry& entry, std::ostream* out) { *out << entry.level << " " << entry.mode; }

// The "game.addLevel" entries of the shipped map list, in its order.
std::vector<Entry> shippedEntries() {
    std::ifstream in(std::string(VD_SOURCE_DIR) + "/mods/vd2740/settings/maplist.con");
    std::vector<Entry> entries;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string command;
        Entry entry;
        if (words >> command >> entry.level >> entry.mode && command == "game.addLevel") entries.push_back(entry);
    }
    return entries;
}

// Hosts the entry (the sample level places its own vehicles; on the levels laid over it they are placed as the
// README has the administrator place them there), and ends the process:
// 0 when the copy of the main console shows no refused line ("Error") and no warning ("Warning["), else 1 with the
// lines on the error stream.
[[noreturn]] void hostAndLook(const Entry& entry) {
    int code = 2;
    {
        kesk::orn2::io::OldConsole copy(false);
        copy.setMaxHistorySize(1u << 20);
        vdtest::Installation install;
        install.write("mods/vd2740/settings/maplist.con", "game.addLevel " + entry.level + " " + entry.mode +
                                                              " vd2740\ngame.setCurrentLevel " + entry.level + " " +
                                                              entry.mode + " vd2740\n");
        if (entry.level != "sample")
            install.write("mods/vd2740/settings/serverautoexec.con", vdtest::c_sampleVehicleSpawners);
        const std::string settings = "mods/vd2740/settings/serversettings.con";
        install.write(settings, install.read(settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                    std::to_string(vdtest::freeLoopbackUdpPort()) + "\ngame.serverInternet 0\n");
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(install.root());
        auto setup = std::make_unique<kesk::vd::Setup>();
        if (!setup->applyCommandLineOptions("+dedicated 1") || !setup->init() || !setup->startGame() ||
            !setup->getGameServer()) {
            std::cerr << "the level was not hosted\n";
        } else {
            code = 0;
            for (const std::string& line : copy.getOutputLines())
                if (line.find("Error") != std::string::npos || line.find("Warning[") != std::string::npos) {
                    std::cerr << line << "\n";
                    code = 1;
                }
        }
        std::filesystem::current_path(before);
        if (code == 0) std::cerr << c_clean << "\n";
        std::cerr.flush();
    }
    // What the set-up leaves in the process's globals is the process's end's to take.
    std::_Exit(code);
}

class ShippedLevelsTest : public ::testing::TestWithParam<Entry> {};

TEST_P(ShippedLevelsTest, LoadsWithoutARefusedLineOrAWarning) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostAndLook(GetParam()), ::testing::ExitedWithCode(0), c_clean);
}

INSTANTIATE_TEST_SUITE_P(MapList, ShippedLevelsTest, ::testing::ValuesIn(shippedEntries()),
                         [](const ::testing::TestParamInfo<Entry>& item) {
                             return item.param.level + "_" + item.param.mode;
                         });

// Every mode but the objective mode, which no shipped level plays yet.
TEST(ShippedMapListTest, HoldsTheModesOfTheShippedLevels) {
    std::set<std::string> modes;
    for (const Entry& entry : shippedEntries()) modes.insert(entry.mode);
    EXPECT_EQ(modes, (std::set<std::string>{"GPM_CQ", "GPM_CTF", "GPM_TDM", "GPM_OBJECTIVEMODE", "GPM_COOP"}));
}

}  // namespace
}  // namespace shippedlevelstest
