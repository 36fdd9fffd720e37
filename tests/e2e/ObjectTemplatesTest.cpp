#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/ServerProcess.h"

namespace objecttemplatestest {
namespace {

// A settings script makes templates and objects through the console; what the commands print is stored in
// settings that the server writes back, so the saved file shows the results.
TEST(ObjectTemplatesTest, AScriptMakesTemplatesAndObjects) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                  "ObjectTemplate.create SimpleObject Tree -> v_tree\n"
                  "ObjectTemplate.create simpleobject TREE -> v_again\n"
                  "ObjectTemplate.create Simple Rock\n"
                  "ObjectTemplate.createInvisible 1\n"
                  "Object.create tree\n"
                  "Object.name oak\n"
                  "Object.absolutePosition 4/5/6\n"
                  "Object.create Rock\n"
                  "Object.active oak\n"
                  "Object.absolutePosition -> v_where\n"
                  "Object.template -> v_of\n"
                  "game.serverName v_tree\n"
                  "game.serverPassword v_again\n"
                  "game.serverReservedPassword v_of\n"
                  "game.serverIP v_where\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    const std::string& saved = r.saved;
    EXPECT_NE(saved.find("game.serverName \"Tree\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverPassword \"NoObjectTemplate\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverReservedPassword \"Tree\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverIP 4/5/6\n"), std::string::npos) << saved;
}

}  // namespace
}  // namespace objecttemplatestest
