#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/ServerProcess.h"

namespace materiallisttest {
namespace {

const std::string c_settings = "mods/vd2740/settings/";

// A settings script fills one material and one cell and dumps the table: the file ("Logs/materialList.con", in
// lower case on disk) is the table as script, and the server goes on to its normal end.
TEST(MaterialListTest, SettingsScriptDumpsTheMaterialTable) {
    vdtest::Installation install;
    install.write(c_settings + "serversettings.con",
                  "MaterialManager.material 5\n"
                  "MaterialManager.materialDefGroup 2\n"
                  "MaterialManager.materialAttGroup 3\n"
                  "MaterialManager.attGroup 3\n"
                  "MaterialManager.setCell 2 0.5\n"
                  "MaterialManager.dumpMaterialList\n" +
                      vdtest::freeServerPortLine());
    install.write(c_settings + "maplist.con",
                  "game.addLevel A GPM_CQ vd2740\ngame.setCurrentLevel A GPM_CQ vd2740\nquit\n");

    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, std::chrono::seconds(20));
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    ASSERT_TRUE(std::filesystem::exists(install.root() / "logs/materiallist.con")) << r.out << r.err;
    EXPECT_EQ(install.read("logs/materiallist.con"),
              "MaterialManager.material 5\n"
              "MaterialManager.materialDefGroup 2\n"
              "MaterialManager.materialAttGroup 3\n"
              "MaterialManager.materialDamage 0.000000\n"
              "MaterialManager.materialFriction 1.000000\n"
              "MaterialManager.materialElasticity 0.000000\n"
              "MaterialManager.materialResistance 0.010000\n"
              "MaterialManager.attGroup 3\n"
              "MaterialManager.setCell 2 0.500000\n");
}

}  // namespace
}  // namespace materiallisttest
