// The AI's console vocabulary as a running server offers it: the declarations a settings script reads through
// the console's introspection, the remote console's end-user level refused by every AI object but the developer
// codes while the round and its bots go on, and the plain sample level, where no AI command is found.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/EventLogFiles.h"
#include "support/HostedServerTest.h"
#include "support/ServerProcess.h"

namespace aiconsoledeclarationstest {
namespace {

using namespace std::chrono_literals;

constexpr const char* c_unknown = "Unknown object or method!";

// Each answer goes into a text setting that the server writes back.
TEST(AIDeclarationsScriptTest, ASettingsScriptReadsTheDeclarationsThroughTheConsole) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(
        install,
        "Console.isDynamic AI reset -> v_reset\n"
        "Console.isDynamic AI init -> v_init\n"
        "Console.getReturnType AI getBotKit -> v_kit\n"
        "echo v_reset , v_init , v_kit -> v_all\n"
        "game.serverPassword v_all\n"
        "Console.getArgumentTypes AI addSearchMap -> v_map\n"
        "game.setServerWelcomeMessage 0 v_map\n"
        "Console.getArgumentTypes aiSettings addInterpreterEntry -> v_entry\n"
        "game.serverReservedPassword v_entry\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    const std::string& saved = r.saved;
    EXPECT_NE(saved.find("game.serverPassword \"0,1,KitType\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"std::string bool float float float float float bool int int\"\n"), std::string::npos)
        << saved;
    EXPECT_NE(saved.find("game.serverReservedPassword \"std::string std::string BotLodLevel\"\n"), std::string::npos)
        << saved;
}

class AIDeclarationsLevelTest : public vdtest::HostedServerTest {
protected:
    void playLevel(const std::string& level) {
        install.write("mods/vd2740/settings/maplist.con", "game.addLevel " + level + " GPM_CQ vd2740\n" +
                                                              "game.setCurrentLevel " + level + " GPM_CQ vd2740\n");
    }
    size_t spawns() {
        const std::filesystem::path file = vdtest::eventLogOf(install.root());
        return file.empty() ? size_t(0) : occurrencesIn(vdtest::fileBytes(file), "<vd:event name=\"spawnEvent\"");
    }
};

// Every AI object is registered and active on the AI level, and refuses a remote line by its access; none of
// the lines stops the round or the bots.
TEST_F(AIDeclarationsLevelTest, TheAILevelRefusesTheRemoteConsoleEveryAIObjectButTheDeveloperCodes) {
    playLevel("ai_sample");
    // The round starts after the lines, so the bot's spawn comes after them.
    install.write(c_settings, install.read(c_settings) +
                                  "game.serverGameStartDelay 20\n"
                                  "game.serverEventLogging 1\ngame.serverEventLogCompression 0\n");
    install.write(c_autoexec,
                  "game.createUnspawnedAIPlayer bob 1\n"
                  "Player.spawnGroup 1\n"
                  "AI.addUnspawnedBot bob 1 default Basic\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    // The level's scripts have started the AI once the developer codes are found.
    std::string cheat;
    const auto started = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < started && server.running()) {
        cheat = ask("aiCheats.code x");
        if (cheat != c_unknown) break;
        std::this_thread::sleep_for(250ms);
    }
    ASSERT_EQ(cheat, "Error, could not find local player.") << server.err();
    const size_t spawnsBefore = spawns();

    for (const char* line : {"aiSettings.getViewDistance", "AI.reset", "AI.kill", "AI.init 0", "AI.getAllBots",
                             "aiStrategy.listStrategies", "AIStrategicArea.list", "AILandingZone.activeZone",
                             "AITemplate.addPlugIn x", "AITemplatePlugIn.active"})
        EXPECT_EQ(ask(line), "Unauthorised method!") << line << "\n" << server.err();

    // The AI still runs and the bot is put into the round after the lines.
    size_t spawnsAfter = spawnsBefore;
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    while (std::chrono::steady_clock::now() < deadline && server.running() && spawnsAfter == spawnsBefore) {
        std::this_thread::sleep_for(500ms);
        spawnsAfter = spawns();
    }
    EXPECT_GT(spawnsAfter, spawnsBefore) << server.out() << server.err();
    EXPECT_EQ(ask("aiCheats.code x"), "Error, could not find local player.") << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

TEST_F(AIDeclarationsLevelTest, ThePlainSampleLevelFindsNoAICommand) {
    playLevel("sample");
    ASSERT_TRUE(server.start(install.root(), {}));
    EXPECT_EQ(ask("game.serverPort"), "Unauthorised method!") << "the console answers" << server.err();
    for (const char* line : {"AI.getBotCount", "AIBotManager.getLodLevelFullTicks", "aiStrategy.aggression",
                             "Object.aiSide", "aiCheats.code x"})
        EXPECT_EQ(ask(line), c_unknown) << line << "\n" << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

}  // namespace
}  // namespace aiconsoledeclarationstest
