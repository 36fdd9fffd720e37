// The main module's player, bot and in-game commands on the running server on the sample level: typed on the
// status screen at full access, and asked over the remote console at the administrator's level, as the joined
// clients see their effects.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/GameEventType.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "support/ChatLines.h"
#include "support/EventLogFiles.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/ListedServerTest.h"
#include "support/NetTestClient.h"
#include "support/RemoteConsoleWire.h"
#include "support/ServerProcess.h"
#include "support/UdpPeer.h"

namespace ingamecommandstest {
namespace {

using namespace std::chrono_literals;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;

const kesk::vd::CreatePlayerEvent* playerNamed(const Events& events, const std::string& name) {
    for (const auto& e : events)
        if (e->getType() == kesk::vd::GECreatePlayer) {
            const auto& created = static_cast<const kesk::vd::CreatePlayerEvent&>(*e);
            if (created.getName() == name) return &created;
        }
    return nullptr;
}

bool holdsStatus(const Events& events, uint8_t status) {
    for (const auto& e : events)
        if (e->getType() == kesk::vd::GEGameStatus &&
            static_cast<const kesk::vd::GameStatusEvent&>(*e).m_status == status)
            return true;
    return false;
}

bool holdsType(const Events& events, kesk::vd::GameEventType type) {
    for (const auto& e : events)
        if (e->getType() == type) return true;
    return false;
}

class InGameCommandsTest : public vdtest::ListedServerTest {
protected:
    void SetUp() override {
        ListedServerTest::SetUp();
        if (HasFatalFailure()) return;
        // Bots need the AI's main object; a long round keeps the level running through the test.
        addSettings("game.serverGameTime 30\ngame.serverEventLogging 1\ngame.serverEventLogCompression 0\n");
        install.write(c_autoexec, "AI.init 0\n");
    }
    bool join(vdtest::GameTestClient& client, const std::string& name, Events& received) {
        return ListedServerTest::join(client, name, 1, received) >= 0;
    }
    // Types a line on the status screen; the console runs one key per frame.
    void type(const std::string& line) { server.writeStdin(line + "\r"); }
};

// A bot named from the team's name lists and made by the start-up script, which runs at full access: a joined
// client is told of it, and the player list, typed on the status screen at end-user level, shows it. Lines that
// need full access are refused there.
TEST_F(InGameCommandsTest, ABotNamedFromTheListsIsToldToClientsAndListed) {
    install.write(c_autoexec,
                  "AI.init 0\n"
                  "game.addFirstNameOnTeam 1 Alpha\n"
                  "game.addSecondNameOnTeam 1 Bravo\n"
                  "game.getRandomNameForTeam 1 -> v_botName\n"
                  "game.createAIPlayer v_botName 1 KTScout 10/20/30\n");
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 120, 40));
    ASSERT_NO_FATAL_FAILURE(awaitListing());
    vdtest::GameTestClient client;
    Events received;
    ASSERT_TRUE(join(client, "Watcher", received)) << server.out();
    const kesk::vd::CreatePlayerEvent* bot = playerNamed(received, "Alpha Bravo");
    ASSERT_NE(bot, nullptr) << server.out();
    EXPECT_TRUE(bot->m_isAI);
    EXPECT_EQ(bot->m_team, 1);

    const auto shown = [&](const std::string& text) {
        return client.runUntil([&] { return client.takeEvents(received), server.waitForOutput(text, 0ms); }, 30s);
    };
    type("game.listPlayers");
    EXPECT_TRUE(shown(" - Alpha Bravo is remote  is an AI bot.")) << server.out();
    EXPECT_TRUE(shown(" - Watcher is remote ip: ")) << server.out();
    type("game.createAIPlayer Charlie 2 KTMedic");
    EXPECT_TRUE(shown("Error : Unauthorised method!")) << server.out();

    client.transport().sendDisconnect(0);
    type("quit");
    ASSERT_TRUE(server.waitExit(30s)) << server.out();
    EXPECT_EQ(server.out().find("Fatal"), std::string::npos) << server.out();
}

// A drop ratio of 1 set by the start-up script drops every datagram the game port sends: a client's connection
// request is never answered, while the server's listing, on its own port, still is.
TEST_F(InGameCommandsTest, ADropRatioOfOneLeavesTheClientsUnanswered) {
    install.write(c_autoexec, "game.packetDropRatio 1.5\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NO_FATAL_FAILURE(awaitListing());
    vdtest::GameTestClient client;
    ASSERT_TRUE(client.open(gamePort));
    EXPECT_EQ(client.connect({}, 3000ms), vdtest::NetTestClient::ConnectOutcome::NoAnswer) << server.err();
    EXPECT_EQ(client.transport().countOfType(0xFFFFFFFFu), 0u);
    EXPECT_FALSE(vdtest::askUdp(lanPort, "\\basic\\", 10s).empty());
    EXPECT_EQ(ask("game.packetDropRatio"), "Unauthorised method!");
}

// Over the remote console: the dedicated server has no player of its own to vote, the map list answers its
// line, chat to all reaches every client, and the administrator's map restart resets every joined client's map
// and is logged.
TEST_F(InGameCommandsTest, TheAdministratorVotesListsAndRestartsTheMap) {
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NO_FATAL_FAILURE(awaitListing());
    vdtest::GameTestClient first, second;
    Events firstHeard, secondHeard;
    ASSERT_TRUE(join(first, "first", firstHeard)) << server.err();
    second.setPump([&] { first.sendPacket(), first.poll(), first.takeEvents(firstHeard); });
    ASSERT_TRUE(join(second, "second", secondHeard)) << server.err();

    EXPECT_EQ(ask("game.voteMap 0"), "0");
    EXPECT_EQ(ask("game.listMaps"), "Map:0 'sample' Mod:vd2740 GPM:GPM_CQ\nMap:1 'skirmish' Mod:vd2740 GPM:GPM_CTF\n"
                                    "Map:2 'skirmish' Mod:vd2740 GPM:GPM_TDM\n"
                                    "Map:3 'skirmish' Mod:vd2740 GPM:GPM_OBJECTIVEMODE\n"
                                    "Map:4 'ai_sample' Mod:vd2740 GPM:GPM_COOP\n");
    EXPECT_EQ(ask("game.packetDropRatio 1"), "Unauthorised method!");

    const auto both = [&] {
        first.sendPacket(), first.poll(), first.takeEvents(firstHeard);
        second.sendPacket(), second.poll(), second.takeEvents(secondHeard);
    };
    // Chat to all from the server: its first 63 characters reach every client, the whole line the information
    // feed of the administrator who follows it.
    vdtest::RemoteConsoleTestClient admin;
    ASSERT_EQ(admin.login(consolePort, "admin", "s3cret", 30s), vdtest::RemoteConsoleTestClient::Login::Accepted);
    vdtest::rcon::Lines response;
    ASSERT_TRUE(admin.ask("ConsoleMessage", {"admin.enableConsoleInfoServer"}, response, 10s));
    const std::string line(70, 'w');
    ASSERT_TRUE(admin.ask("ConsoleMessage", {"game.sayAll " + line}, response, 10s));
    vdtest::rcon::Lines fedLines = response;
    const auto heardFromServer = [&](const Events& heard) {
        for (const vdtest::HeardLine& l : vdtest::chatLinesOf(heard))
            if (l.fromServer && l.text == line.substr(0, 63)) return true;
        return false;
    };
    EXPECT_TRUE(first.runUntil([&] { return both(), heardFromServer(firstHeard) && heardFromServer(secondHeard); },
                               10s))
        << server.err();
    ASSERT_TRUE(admin.ask("ConsoleMessage", {"admin.votingTime"}, response, 10s));
    fedLines.insert(fedLines.end(), response.begin(), response.end());
    bool fed = false;
    std::string all;
    for (const std::string& l : fedLines) fed = fed || l.find("Msg : " + line) != std::string::npos, all += l + "|";
    EXPECT_TRUE(fed) << all;

    firstHeard.clear();
    secondHeard.clear();
    ASSERT_NE(ask("admin.restartMap"), "no login");
    const auto reset = [&](const Events& heard) {
        return holdsType(heard, kesk::vd::GEResetMap) && holdsStatus(heard, 3);
    };
    first.setPump(both);
    EXPECT_TRUE(first.runUntil([&] { return both(), reset(firstHeard) && reset(secondHeard); }, 20s))
        << server.err();
    EXPECT_TRUE(reset(firstHeard));
    EXPECT_TRUE(reset(secondHeard));

    const std::filesystem::path log = vdtest::eventLogOf(install.root());
    ASSERT_FALSE(log.empty());
    std::string text;
    first.runUntil([&] { return (text = vdtest::fileBytes(log)).find("restartMap") != std::string::npos; }, 10s);
    EXPECT_NE(text.find("restartMap"), std::string::npos) << text;

    first.transport().sendDisconnect(0);
    second.transport().sendDisconnect(0);
}

}  // namespace
}  // namespace ingamecommandstest
