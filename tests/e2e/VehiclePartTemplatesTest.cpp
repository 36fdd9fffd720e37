#include <gtest/gtest.h>

#include <string>

#include "support/ServerProcess.h"

namespace vehicleparttemplatestest {
namespace {

// A settings script fills in an engine and a wheel spring, passing an engine type by its constant and settings
// out of range, and reads them back; the answers go into settings that the server writes back, where the test
// reads them.
TEST(VehiclePartTemplatesTest, AScriptSetsAndReadsBackEngineAndSpringSettings) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                  "ObjectTemplate.create Engine motor\n"
                  "ObjectTemplate.numberOfGears 9\n"
                  "ObjectTemplate.numberOfGears -> v_gears\n"
                  "ObjectTemplate.setEngineType c_ETShip\n"
                  "ObjectTemplate.engineType 27\n"
                  "ObjectTemplate.engineType -> v_type\n"
                  "ObjectTemplate.setTorque 80\n"
                  "ObjectTemplate.torque -> v_torque\n"
                  "ObjectTemplate.setHeatBarType g\n"
                  "ObjectTemplate.getHeatBarType -> v_bar\n"
                  "ObjectTemplate.create Spring wheel\n"
                  "ObjectTemplate.damping 0.3\n"
                  "ObjectTemplate.damping -> v_damping\n"
                  "Sound.startEngines 1\n"
                  "game.serverName v_gears\n"
                  "game.serverPassword v_type\n"
                  "game.serverReservedPassword v_bar\n"
                  "game.serverIP v_damping\n"
                  "game.serverUnpureMods v_torque\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    const std::string& saved = r.saved;
    EXPECT_NE(saved.find("game.serverName \"5\"\n"), std::string::npos) << "nine gears are five\n" << saved;
    EXPECT_NE(saved.find("game.serverPassword \"9\"\n"), std::string::npos) << "27 is no type\n" << saved;
    EXPECT_NE(saved.find("game.serverReservedPassword \"5\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverIP 0.3\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverUnpureMods \"80\"\n"), std::string::npos) << saved;
    EXPECT_EQ(r.result.err.find("Method is not active"), std::string::npos) << r.result.err;
    EXPECT_EQ(r.result.err.find("Unknown object or method"), std::string::npos) << r.result.err;
}

// A settings script sets the four landing-gear values, with and without the "set" prefix, and gives a wing two
// children; what it reads back of them, and the wing's list of them, goes into settings that the server writes back.
TEST(VehiclePartTemplatesTest, AScriptReadsBackTheGearValuesAndAWingsChildren) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                  "ObjectTemplate.create LandingGear gear\n"
                  "ObjectTemplate.setGearDownHeight 35\n"
                  "ObjectTemplate.gearUpHeight 12.5\n"
                  "ObjectTemplate.gearDownEngineInput 0.5\n"
                  "ObjectTemplate.setGearUpEngineInput 0.9\n"
                  "ObjectTemplate.gearDownHeight -> v_down\n"
                  "ObjectTemplate.gearUpHeight -> v_up\n"
                  "ObjectTemplate.gearDownEngineInput -> v_downInput\n"
                  "ObjectTemplate.gearUpEngineInput -> v_upInput\n"
                  "ObjectTemplate.create Wing wing\n"
                  "ObjectTemplate.addTemplate flap\n"
                  "ObjectTemplate.addTemplate rudder\n"
                  "ObjectTemplate.listTemplates -> v_children\n"
                  "game.serverPassword v_down\n"
                  "game.serverReservedPassword v_up\n"
                  "game.serverKickBack v_downInput\n"
                  "game.serverIP v_upInput\n"
                  "game.serverName v_children\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    const std::string& saved = r.saved;
    EXPECT_NE(saved.find("game.serverPassword \"35\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverReservedPassword \"12.5\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverKickBack 0.500000\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverIP 0.9\n"), std::string::npos) << saved;
    // The two lines of the list; a server name keeps no line breaks.
    EXPECT_NE(saved.find("game.serverName \"0 flap1 rudder\"\n"), std::string::npos) << saved;
    EXPECT_EQ(r.result.err.find("Method is not active"), std::string::npos) << r.result.err;
    EXPECT_EQ(r.result.err.find("Unknown object or method"), std::string::npos) << r.result.err;
}

}  // namespace
}  // namespace vehicleparttemplatestest
