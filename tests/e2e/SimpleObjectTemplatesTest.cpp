/*
 * Runs one settings script through the server and checks the text of the settings saved
 * afterwards. Values travel from a template property into a script variable, from there into a
 * game setting, and so into the saved file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/ServerProcess.h"

namespace simpleobjecttemplatestest {
namespace {

// A settings script fills in a simple-object template and reads its settings back; the answers go into settings
// that the server writes back, where the test reads them.
TEST(SimpleObjectTemplatesTest, AScriptSetsAndReadsBackTemplateSettings) {
    vdtest::Installation install;
    // The four game settings are only carriers for the variables, so their values mean nothing as
    // server settings. Each read must follow the write it checks.
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                  "ObjectTemplate.create SimpleObject Crate\n"
                  "ObjectTemplate.hasArmor 1\n"
                  "ObjectTemplate.hitPoints 7.2\n"
                  "ObjectTemplate.hitPoints -> v_hp\n"
                  "ObjectTemplate.inertiaModifier 2/1/1\n"
                  "ObjectTemplate.inertiaModifier -> v_inertia\n"
                  "ObjectTemplate.mesh crate\n"
                  "ObjectTemplate.geometry -> v_geometry\n"
                  "ObjectTemplate.maxHitPoints -3\n"
                  "ObjectTemplate.maxHitPoints -> v_max\n"
                  "Object.create Crate\n"
                  "game.serverName v_hp\n"
                  "game.serverPassword v_geometry\n"
                  "game.serverReservedPassword v_max\n"
                  "game.serverIP v_inertia\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    const std::string& saved = r.saved;
    // 7.2 reads back as 8: the fraction is rounded up, where cutting off or rounding to nearest
    // would give 7.
    EXPECT_NE(saved.find("game.serverName \"8\"\n"), std::string::npos) << saved;
    // The geometry answers with a type prefix before the mesh name that was set.
    EXPECT_NE(saved.find("game.serverPassword \"MRMMesh:crate\"\n"), std::string::npos) << saved;
    // The negative maximum of -3 is held at 0.
    EXPECT_NE(saved.find("game.serverReservedPassword \"0\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverIP 2/1/1\n"), std::string::npos) << saved;
}

}  // namespace
}  // namespace simpleobjecttemplatestest
