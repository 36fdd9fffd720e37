#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/ServerProcess.h"
#include "support/StagedLevel.h"

// Items, kits and kit parts, and the area-object commands, as a level's scripts, a settings script and a remote
// administrator meet them.
namespace kitse2etest {
namespace {

using namespace std::chrono_literals;

const std::string c_unknown = "Unknown object or method!";
const std::string c_unauthorised = "Unauthorised method!";

#ifdef VD_OKRPACK
// A level whose init script precaches a kit: broken kit data ends the server with the kit's report (status 1), a
// sound kit lets it run on to the autoexec's quit.
TEST(KitsTest, ALevelsBrokenKitEndsTheServerAndASoundOneRunsOn) {
    struct Case {
        const char* level;
        const char* templates;
        const char* report;  // null: none, the server runs on
    };
    const Case cases[] = {
        {"emptykit", "ObjectTemplate.create Kit K0\nObjectTemplate.preCacheObject 1\n", "No objects in Kit!"},
        {"twinkit",
         "ObjectTemplate.create Item I1\nObjectTemplate.create Item I2\n"
         "ObjectTemplate.create Kit K3\nObjectTemplate.addTemplate I1\nObjectTemplate.addTemplate I2\n"
         "ObjectTemplate.preCacheObject 1\n",
         "K3 Kit error, index conflic. Two or more weapons use the same item index:-1 checked KitPart:I1"},
        {"onekit",
         "ObjectTemplate.create Item I1\n"
         "ObjectTemplate.create Kit K1\nObjectTemplate.addTemplate I1\nObjectTemplate.preCacheObject 1\n",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        vdtest::Installation install;
        vdtest::hostOnLoopback(install);
        install.write("stage/init.con", std::string("rem A level of kit templates alone.\n") + c.templates);
        install.write("stage/staticobjects.con", "rem Nothing is placed.\n");
        ASSERT_TRUE(vdtest::hostStagedLevel(install, c.level));
        // Reached only when the level loaded: the kit's template is there and a kit template by its class.
        install.write("mods/vd2740/settings/serverautoexec.con",
                      "ObjectTemplate.active K1\nObjectTemplate.timeToLiveAftherDeath -> v_life\n"
                      "game.serverName v_life\ngame.saveServerSettings\nquit\n");
        const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 30s);
        ASSERT_TRUE(r.finished) << r.out << r.err;
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        const std::string saved = install.read("mods/vd2740/settings/serversettings.con");
        if (c.report) {
            EXPECT_NE((r.out + r.err).find(c.report), std::string::npos) << r.out << r.err;
            EXPECT_EQ(saved.find("game.serverName \"30\"\n"), std::string::npos) << "the autoexec never ran";
        } else {
            EXPECT_EQ((r.out + r.err).find("Kit"), std::string::npos) << r.out << r.err;
            EXPECT_NE(saved.find("game.serverName \"30\"\n"), std::string::npos) << saved << r.out << r.err;
        }
    }
}
#endif

// What a settings script reads back: a kit type the reader does not know is none, written as nothing, and an area's
// trigger radius is kept without its sign.
TEST(KitsTest, AScriptReadsAnUnknownKitTypeAsEmptyAndARadiusWithoutItsSign) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                                                          "ObjectTemplate.create Kit script_kit\n"
                                                          "ObjectTemplate.type Medic\n"
                                                          "ObjectTemplate.type -> v_medic\n"
                                                          "ObjectTemplate.type medic\n"
                                                          "ObjectTemplate.type -> v_none\n"
                                                          "ObjectTemplate.create AreaObject script_area\n"
                                                          "ObjectTemplate.triggerRadius -3\n"
                                                          "ObjectTemplate.triggerRadius -> v_radius\n"
                                                          "game.setServerWelcomeMessage 0 v_medic\n"
                                                          "game.setServerWelcomeMessage 1 v_none\n"
                                                          "game.setServerWelcomeMessage 2 v_radius\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    EXPECT_NE(r.saved.find("game.setServerWelcomeMessage 0 \"KTMedic\"\n"
                           "game.setServerWelcomeMessage 1 \"\"\n"
                           "game.setServerWelcomeMessage 2 \"3\"\n"),
              std::string::npos)
        << r.saved;
}

// A remote administrator reaches none of the commands of the template the start-up left active, and a name no
// family of that template has is unknown to it.
class KitsHostedTest : public vdtest::HostedServerTest {
protected:
    struct Case {
        const char* line;
        const std::string& answer;
    };
    void expectAnswers(const char* type, const std::vector<Case>& cases) {
        install.write(c_autoexec, std::string("ObjectTemplate.create ") + type + " remote_" + type + "\n");
        ASSERT_TRUE(server.start(install.root(), {}));
        for (const Case& c : cases) EXPECT_EQ(ask(c.line), c.answer) << c.line << "\n" << server.err();
        EXPECT_TRUE(server.running()) << server.err();
    }
};

TEST_F(KitsHostedTest, TheRemoteConsoleReachesNoItemCommand) {
    expectAnswers("Item", {{"ObjectTemplate.yawSpeed", c_unauthorised}, {"ObjectTemplate.type", c_unknown}});
}

TEST_F(KitsHostedTest, TheRemoteConsoleReachesNoKitCommand) {
    expectAnswers("Kit", {{"ObjectTemplate.type", c_unauthorised}, {"ObjectTemplate.yawSpeed", c_unauthorised}});
}

TEST_F(KitsHostedTest, TheRemoteConsoleReachesNoKitPartOrAreaCommand) {
    expectAnswers("KitPart", {{"ObjectTemplate.boneName", c_unauthorised},
                              {"ObjectTemplate.setTrigger PIFire", c_unknown},
                              {"Object.renderLines", c_unauthorised},
                              {"Object.addAbsolutePoint", c_unknown}});
}

}  // namespace
}  // namespace kitse2etest
